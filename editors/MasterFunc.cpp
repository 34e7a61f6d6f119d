/*
 * A dialog of built-in function names by category. Changing the category refills the list through
 * FuncList, and moving along the list rewrites the status line. Activating an item stores its name
 * in chosen_ and accepts the dialog. Only category index 1 has functions, taken from
 * kMathematical; index 0 leaves the list empty. ShowFunctionMaster runs the dialog and returns
 * chosen(), and insertFunction writes that name with an empty argument pair into a line edit.
 */
#include "editors/MasterFunc.h"

#include "ui/Modal.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// One list entry: name is shown and inserted, and meaning goes into the status line.
struct Function {
    const char *name;
    const char *meaning;
};

// The categories in the order of the category list; the functions of each in list order.
// The names are those the engine's expressions know.
const Function kMathematical[] = {
    {"ВЫЧИТАНИЕ", "разность: a − b"},
    {"ДЕЛЕНИЕ", "частное: a / b"},
    {"СЛОЖЕНИЕ", "сумма: a + b"},
    {"УМНОЖЕНИЕ", "произведение: a × b"},
};

}  // namespace

TfMasterFunc::TfMasterFunc(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fMasterFunc"));
    setWindowTitle(QStringLiteral("Мастер функций"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);

    auto *outer = new QHBoxLayout(this);
    pages_ = new QTabWidget(this);
    pages_->setFixedWidth(193);
    auto *page = new QWidget(pages_);
    auto *v = new QVBoxLayout(page);
    auto *categoryLabel = new QLabel(QStringLiteral("Категория"), page);
    category_ = new QComboBox(page);
    category_->setObjectName(QStringLiteral("ComboBox1"));
    category_->addItem(QStringLiteral("Дата время"));
    category_->addItem(QStringLiteral("Математические"));
    categoryLabel->setBuddy(category_);
    auto *functionsLabel = new QLabel(QStringLiteral("Функции"), page);
    functions_ = new QListWidget(page);
    functions_->setObjectName(QStringLiteral("ListBox1"));
    functionsLabel->setBuddy(functions_);
    v->addWidget(categoryLabel);
    v->addWidget(category_);
    v->addWidget(functionsLabel);
    v->addWidget(functions_, 1);
    pages_->addTab(page, QStringLiteral("Функции"));
    outer->addWidget(pages_);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("StaticText1"));
    status_->setWordWrap(true);
    status_->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    outer->addWidget(status_, 1);

    connect(category_, &QComboBox::currentIndexChanged, this, [this] { FuncList(); });
    connect(functions_, &QListWidget::currentRowChanged, this, [this] { showStatus(); });
    // A double-click or Enter chooses the function.
    connect(functions_, &QListWidget::itemActivated, this,
            [this](QListWidgetItem *item) { choose(functions_->row(item)); });

    resize(600, 374);
    // The master opens at the top-left corner of the screen, clear of the editor beneath it.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().topLeft());
    category_->setCurrentIndex(1);
    // FuncList clears the list first, so calling it again after the index change still leaves one
    // copy of the functions.
    FuncList();
    functions_->setFocus();
}

void TfMasterFunc::FuncList()
{
    functions_->clear();
    if (category_->currentIndex() == 1) {
        for (const Function &f : kMathematical) {
            auto *item = new QListWidgetItem(QString::fromUtf8(f.name), functions_);
            // The meaning rides in UserRole, so showStatus reads it from the item itself.
            item->setData(Qt::UserRole, QString::fromUtf8(f.meaning));
        }
        // Row 0 is made current so the status describes the first function; the empty category has
        // no current item.
        functions_->setCurrentRow(0);
    }
    showStatus();
}

void TfMasterFunc::showStatus()
{
    QListWidgetItem *item = functions_->currentItem();
    if (!item) {
        status_->setText(QStringLiteral("В этой категории функций нет"));
        return;
    }
    // For example, ДЕЛЕНИЕ gives "ДЕЛЕНИЕ(a; b) — частное: a / b" followed by the Enter hint on a
    // second line.
    status_->setText(item->text() + QStringLiteral("(a; b) — ") + item->data(Qt::UserRole).toString() +
                     QStringLiteral("\nДвойной щелчок или Enter вставляет функцию в действие"));
}

void TfMasterFunc::choose(int row)
{
    QListWidgetItem *item = functions_->item(row);
    // A row with no item chooses nothing and leaves the dialog open.
    if (!item)
        return;
    // This is set before accept, so the caller can read it once exec returns.
    chosen_ = item->text();
    accept();
}

namespace editors {

QString ShowFunctionMaster(QWidget *parent)
{
    TfMasterFunc master(parent);
    ui::execModal(&master);
    // The result is empty when the master was closed without a choice.
    return master.chosen();
}

void insertFunction(QLineEdit *action, const QString &name)
{
    // An empty name, as from a master closed without a choice, leaves the action untouched.
    if (name.isEmpty())
        return;
    const int at = action->hasSelectedText() ? action->selectionStart() : action->cursorPosition();
    action->insert(name + QStringLiteral("(; )"));
    // insert replaces any selection, so the text starts at "at". For example, СЛОЖЕНИЕ (8
    // characters) inserted at 5 puts the cursor at 5 + 8 + 1 = 14, just after the opening
    // parenthesis.
    action->setCursorPosition(at + int(name.size()) + 1);
    action->setFocus();
}

}  // namespace editors
