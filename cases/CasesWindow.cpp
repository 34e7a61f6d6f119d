/*
 * The workbench's window for one task's cases. It loads the task's knowledge and runs every stored
 * case over it. It lists each case with its verdict, and beside the chosen one shows the reason, a
 * table of expected against actual certainties and the course of the run. Accepting the actual
 * results, editing by hand and deleting each save through the storage functions, announce the task
 * through CaseEvents and call checkAll() again, so the list always shows the knowledge as the
 * database now holds it. Opening a case as a consultation closes the dialog with the OpenCase code
 * and leaves the case in toOpen_ for the caller.
 */
#include "cases/CasesWindow.h"

#include "consultation/Consultation.h"
#include "engine/Engine.h"
#include "engine/Run.h"
#include "kb/Sql.h"
#include "ui/FormSize.h"
#include "ui/Guard.h"
#include "ui/Modal.h"
#include "ui/PlainText.h"
#include "ui/Prompts.h"
#include "ui/WaitCursor.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace cases {

namespace {

// Cells are selectable but have no ItemIsEditable flag, so neither table can be typed into. The
// tooltip carries the full text for names cut off by the column width.
QTableWidgetItem *cell(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    item->setToolTip(ui::plainToolTip(text));
    return item;
}

// A dash marks a goal value that is absent from that side of the comparison.
QString cfCell(const std::optional<double> &cf) { return cf ? engine::cfText(*cf) : QStringLiteral("—"); }

}  // namespace

// The constructor ends by calling checkAll(), so the window opens on results from the knowledge as
// it is at that moment, not on stored verdicts.
CasesWindow::CasesWindow(qint64 task, const QString &taskName, QWidget *parent) : QDialog(parent), task_(task)
{
    setObjectName(QStringLiteral("fCases"));
    setWindowTitle(QStringLiteral("Примеры"));
    resize(900, 600);
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Задача: ") + taskName, this);
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    layout->addWidget(title);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    list_ = new QTableWidget(0, 2, splitter);
    list_->setObjectName(QStringLiteral("CaseList"));
    list_->setHorizontalHeaderLabels({QStringLiteral("Пример"), QStringLiteral("Проверка")});
    list_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    list_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    list_->verticalHeader()->hide();
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setWordWrap(false);

    auto *detail = new QWidget(splitter);
    auto *right = new QVBoxLayout(detail);
    right->setContentsMargins(0, 0, 0, 0);
    reason_ = new QLabel(detail);
    reason_->setObjectName(QStringLiteral("CaseReason"));
    reason_->setTextFormat(Qt::PlainText);
    reason_->setWordWrap(true);
    right->addWidget(reason_);
    auto *compareTitle = new QLabel(QStringLiteral("Ожидаемые и полученные результаты:"), detail);
    right->addWidget(compareTitle);
    compare_ = new QTableWidget(0, 3, detail);
    compare_->setObjectName(QStringLiteral("CaseComparison"));
    compare_->setHorizontalHeaderLabels(
        {QStringLiteral("Значение цели"), QStringLiteral("Ожидалось, КД"), QStringLiteral("Получено, КД")});
    compare_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    compare_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    compare_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    compare_->verticalHeader()->hide();
    compare_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    right->addWidget(compare_, 1);
    auto *courseTitle = new QLabel(QStringLiteral("Ход вывода по примеру:"), detail);
    right->addWidget(courseTitle);
    course_ = new QPlainTextEdit(detail);
    course_->setObjectName(QStringLiteral("CaseCourse"));
    course_->setReadOnly(true);
    right->addWidget(course_, 2);
    splitter->addWidget(list_);
    splitter->addWidget(detail);
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 3);
    layout->addWidget(splitter, 1);

    auto *buttons = new QHBoxLayout;
    checkAll_ = new QPushButton(QStringLiteral("&Проверить все"), this);
    accept_ = new QPushButton(QStringLiteral("Принять &результат"), this);
    open_ = new QPushButton(QStringLiteral("&Открыть как консультацию"), this);
    edit_ = new QPushButton(QStringLiteral("&Изменить…"), this);
    delete_ = new QPushButton(QStringLiteral("&Удалить"), this);
    auto *close = new QPushButton(QStringLiteral("Закрыть"), this);
    // In a QDialog push buttons default to autoDefault, so without this Enter could press one of
    // these actions, such as Удалить. Only Закрыть keeps it.
    for (QPushButton *b : {checkAll_, accept_, open_, edit_, delete_}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    ui::rememberFormSize(this, QStringLiteral("Cases"));
    ui::connectGuarded(checkAll_, &QPushButton::clicked, this, [this] { checkAll(); });
    ui::connectGuarded(accept_, &QPushButton::clicked, this, [this] { acceptActual(); });
    ui::connectGuarded(open_, &QPushButton::clicked, this, [this] { openAsConsultation(); });
    ui::connectGuarded(edit_, &QPushButton::clicked, this, [this] { editCase(); });
    ui::connectGuarded(delete_, &QPushButton::clicked, this, [this] { deleteCase(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Changing the selection is the only signal that refreshes the right-hand side. fillList()
    // blocks it, and choose() calls showCase() itself.
    ui::connectGuarded(list_, &QTableWidget::itemSelectionChanged, this, [this] { showCase(); });
    ui::connectGuarded(list_, &QTableWidget::cellDoubleClicked, this, [this] { editCase(); });

    checkAll();
}

// The table's current row is trusted only while it indexes run_.cases; any other value, including
// -1 on an empty list, yields -1.
int CasesWindow::current() const
{
    const int row = list_->currentRow();
    return row >= 0 && size_t(row) < run_.cases.size() ? row : -1;
}

// The key of the chosen case is taken before run_ is replaced, so the same case stays chosen after
// a rerun even if it moved. For example, case 12 renamed so that it now sorts fourth is chosen at
// row 3. If the chosen case is gone, chosen is non-zero but matches no row, so row stays 0.
void CasesWindow::checkAll()
{
    ui::WaitCursor wait;
    const qint64 chosen = current() >= 0 ? run_.cases[size_t(current())].id : 0;
    // The knowledge is reloaded on every check, so rules changed elsewhere since the window opened
    // are what the cases run against.
    knowledge_.emplace(engine::Knowledge::load(kb::defaultDb(), task_));
    run_ = TaskRun();
    run_.task = task_;
    run_.cases = loadCases(kb::defaultDb(), task_);
    run_.outcomes = runCases(*knowledge_, run_.cases);
    fillList();
    int row = 0;
    for (size_t i = 0; i < run_.cases.size(); ++i)
        if (run_.cases[i].id == chosen)
            row = int(i);
    // The first case that does not match is what the engineer came for.
    if (!chosen)
        for (size_t i = 0; i < run_.outcomes.size(); ++i)
            if (run_.outcomes[i].verdict != Verdict::Same) {
                row = int(i);
                break;
            }
    // With no cases, choose(0) would point at a row that does not exist. showCase() then finds no
    // current row and shows the hint on how to record a case.
    if (!run_.cases.empty())
        choose(row);
    else
        showCase();
}

void CasesWindow::fillList()
{
    // This keeps each setItem and setRowCount from firing itemSelectionChanged, and with it
    // showCase(), while the table is only partly filled.
    const QSignalBlocker block(list_);
    list_->setRowCount(int(run_.cases.size()));
    for (size_t i = 0; i < run_.cases.size(); ++i) {
        list_->setItem(int(i), 0, cell(run_.cases[i].name));
        // Different is shown in dark red and Failed in brown. Same keeps the default colour.
        QTableWidgetItem *verdict = cell(verdictText(run_.outcomes[i].verdict));
        if (run_.outcomes[i].verdict == Verdict::Different)
            verdict->setForeground(QColor(0xb0, 0x00, 0x00));
        else if (run_.outcomes[i].verdict == Verdict::Failed)
            verdict->setForeground(QColor(0x80, 0x50, 0x00));
        list_->setItem(int(i), 1, verdict);
    }
}

// showCase() is called directly because the selection may already be on that row, in which case no
// selection signal would come.
void CasesWindow::choose(int row)
{
    list_->setCurrentCell(row, 0);
    list_->selectRow(row);
    showCase();
}

void CasesWindow::showCase()
{
    const int row = current();
    compare_->setRowCount(0);
    course_->clear();
    accept_->setEnabled(false);
    for (QPushButton *b : {open_, edit_, delete_})
        b->setEnabled(row >= 0);
    if (row < 0) {
        reason_->setText(run_.cases.empty() ? QStringLiteral("У задачи нет примеров. Пример сохраняется из окна "
                                                             "результатов консультации: «Сохранить как пример».")
                                            : QString());
        return;
    }
    const Case &c = run_.cases[size_t(row)];
    // The outcome is taken by reference so a rerun replaces the stored one. Its course is then
    // kept for the next time the case is shown. A case that never started (ran false) has no
    // course to rebuild.
    Outcome &o = run_.outcomes[size_t(row)];
    // The course of a matching case is not kept by a run of all: run it once more to show it.
    if (o.ran && o.run.events.empty() && knowledge_)
        o = runCase(*knowledge_, c);
    QString text = QStringLiteral("Пример «%1»: %2.").arg(c.name, verdictText(o.verdict));
    if (!o.reason.isEmpty())
        text += QStringLiteral(" ") + o.reason.left(1).toUpper() + o.reason.mid(1) + u'.';
    reason_->setText(text);
    const std::vector<CompareLine> lines = compareLines(c.expected, o.actual);
    // When expected is "no result" and the run found nothing either, compareLines() is empty. One
    // row saying so stands in for the comparison.
    compare_->setRowCount(int(lines.size()) + (lines.empty() ? 1 : 0));
    if (lines.empty()) {
        compare_->setItem(0, 0, cell(QStringLiteral("нет результата")));
        compare_->setItem(0, 1, cell(QStringLiteral("—")));
        compare_->setItem(0, 2, cell(QStringLiteral("—")));
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        compare_->setItem(int(i), 0, cell(lines[i].mean));
        compare_->setItem(int(i), 1, cell(cfCell(lines[i].expected)));
        compare_->setItem(int(i), 2, cell(cfCell(lines[i].actual)));
        // Each row whose expected and actual certainties differ is painted pink with dark red text
        // across all three columns.
        if (!lines[i].same())
            for (int col = 0; col < 3; ++col) {
                compare_->item(int(i), col)->setBackground(QColor(0xff, 0xe4, 0xe1));
                compare_->item(int(i), col)->setForeground(QColor(0x80, 0x00, 0x00));
            }
    }
    if (o.ran && knowledge_)
        course_->setPlainText(courseLines(*knowledge_, o.run).join(u'\n'));
    // Accepting is offered only for Different. A Failed case has no results of its own that could
    // become the expected ones.
    accept_->setEnabled(o.verdict == Verdict::Different);
}

// A copy of the case is changed and saved, not run_.cases itself, because checkAll() reloads
// everything from the database right after.
void CasesWindow::acceptActual()
{
    const int row = current();
    if (row < 0 || run_.outcomes[size_t(row)].verdict != Verdict::Different)
        return;
    Case c = run_.cases[size_t(row)];
    c.expected = run_.outcomes[size_t(row)].actual;
    saveCase(kb::defaultDb(), c);
    emit CaseEvents::instance().changed(task_);
    checkAll();
}

void CasesWindow::editCase()
{
    const int row = current();
    // The dialog reads and parses the answer text against the loaded knowledge, so there is
    // nothing to edit without it.
    if (row < 0 || !knowledge_)
        return;
    CaseEditDialog dialog(*knowledge_, run_.cases[size_t(row)], this);
    if (ui::execModal(&dialog) != QDialog::Accepted)
        return;
    Case c = dialog.edited();
    saveCase(kb::defaultDb(), c);
    emit CaseEvents::instance().changed(task_);
    checkAll();
}

// The reference c is used only before checkAll() replaces run_.
void CasesWindow::deleteCase()
{
    const int row = current();
    if (row < 0)
        return;
    const Case &c = run_.cases[size_t(row)];
    if (!ui::Prompts::instance().ask(this, QStringLiteral("Удалить пример «%1»?").arg(c.name)))
        return;
    // The namespace qualifier is needed because the member deleteCase() hides the storage function
    // of the same name.
    cases::deleteCase(kb::defaultDb(), c.id);
    emit CaseEvents::instance().changed(task_);
    checkAll();
}

// done() with the window's own OpenCase code tells the caller to open toOpen_ as a consultation,
// not to treat this as a plain close.
void CasesWindow::openAsConsultation()
{
    const int row = current();
    if (row < 0)
        return;
    toOpen_ = run_.cases[size_t(row)];
    done(OpenCase);
}

// --- Editing by hand ----------------------------------------------------------------------------

CaseEditDialog::CaseEditDialog(const engine::Knowledge &k, const Case &c, QWidget *parent)
    : QDialog(parent), k_(k), edited_(c)
{
    // edited_ starts as a copy of the case, so its key, task and creation time survive.
    // tryAccept() replaces only the name, answers and expectations.
    setObjectName(QStringLiteral("fCaseEdit"));
    setWindowTitle(QStringLiteral("Пример"));
    resize(560, 520);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    name_ = new QLineEdit(c.name, this);
    name_->setMaxLength(255);
    form->addRow(QStringLiteral("&Название:"), name_);
    layout->addLayout(form);
    auto *answersTitle = new QLabel(QStringLiteral("&Ответы (строки «краткое название = ответ ; достоверность»):"), this);
    answers_ = new QPlainTextEdit(answersText(k, c), this);
    answersTitle->setBuddy(answers_);
    layout->addWidget(answersTitle);
    layout->addWidget(answers_, 2);
    auto *expectedTitle =
        new QLabel(QStringLiteral("О&жидаемые результаты (строки «значение цели ; КД»; пусто — нет результата):"), this);
    expected_ = new QPlainTextEdit(expectedText(c), this);
    expectedTitle->setBuddy(expected_);
    layout->addWidget(expectedTitle);
    layout->addWidget(expected_, 1);
    error_ = new QLabel(this);
    error_->setTextFormat(Qt::PlainText);
    error_->setWordWrap(true);
    error_->setStyleSheet(QStringLiteral("color: #a00000"));
    layout->addWidget(error_);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(box);
    ui::connectGuarded(box, &QDialogButtonBox::accepted, this, [this] { tryAccept(); });
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// All three inputs are checked before edited_ is touched, so a failed attempt leaves it unchanged.
// The CaseError text appears in error_ and the dialog stays open for correction. The words passed
// as the last argument name the field in those messages.
void CaseEditDialog::tryAccept()
{
    try {
        const QString name = name_->text().trimmed();
        if (name.isEmpty())
            throw CaseError(QStringLiteral("У примера должно быть название"));
        const std::vector<engine::Answer> answers = parseAnswers(k_, answers_->toPlainText(), QStringLiteral("ответы"));
        const std::vector<Expected> expected = parseExpected(k_, expected_->toPlainText(), QStringLiteral("результаты"));
        edited_.name = name;
        // The answers are stored with the entity names of the moment, so a later deletion can
        // still be named.
        edited_.answers = caseAnswers(k_, answers);
        edited_.expected = expected;
        accept();
    } catch (const CaseError &e) {
        error_->setText(e.text());
    }
}

// --- Saving a consultation as a case ------------------------------------------------------------

std::optional<QString> askCaseName(QWidget *parent, const QString &proposed)
{
    // The dialog and its widgets live on the stack. The line edit is read after exec returns but
    // before the dialog is destroyed.
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("fCaseName"));
    dialog.setWindowTitle(QStringLiteral("Сохранить как пример"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *label = new QLabel(QStringLiteral("&Название примера:"), &dialog);
    auto *edit = new QLineEdit(proposed, &dialog);
    edit->setObjectName(QStringLiteral("CaseName"));
    edit->setMaxLength(255);
    edit->selectAll();
    edit->setMinimumWidth(360);
    label->setBuddy(edit);
    layout->addWidget(label);
    layout->addWidget(edit);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(box);
    // OK with an empty or blank name does nothing and leaves the dialog open. Only Cancel ends it
    // without a name.
    QObject::connect(box, &QDialogButtonBox::accepted, &dialog, [&dialog, edit] {
        if (!edit->text().trimmed().isEmpty())
            dialog.accept();
    });
    QObject::connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (ui::execModal(&dialog) != QDialog::Accepted)
        return std::nullopt;
    return edit->text().trimmed();
}

// The function returns true only when a case was saved. Every refusal or cancel on the way is
// reported to the user and returns false.
bool saveSittingAsCase(QWidget *parent, qint64 sitting)
{
    const std::optional<consultation::SittingTask> own = consultation::sittingTask(sitting);
    // No stored task for the sitting means no consultation has run under that key yet.
    if (!own) {
        ui::Prompts::instance().warning(parent, QStringLiteral("Консультация ещё не проводилась: сохранять нечего."));
        return false;
    }
    const engine::Knowledge k = engine::Knowledge::load(kb::defaultDb(), own->task);
    Case c;
    // A CaseError here, such as from an unfinished consultation, is shown to the user instead of
    // being passed up.
    try {
        c = caseFromSitting(kb::defaultDb(), k, sitting, QString());
    } catch (const CaseError &e) {
        ui::Prompts::instance().warning(
            parent, QStringLiteral("Консультация не доведена до конца, пример из неё не получится: %1.").arg(e.text()));
        return false;
    }
    const std::vector<Case> existing = loadCases(kb::defaultDb(), own->task);
    const std::optional<QString> name =
        askCaseName(parent, QStringLiteral("Пример %1").arg(existing.size() + 1));
    if (!name)
        return false;
    c.name = *name;
    // A matching name asks before replacing. On yes, the new case takes the old key and creation
    // time, so saveCase() replaces that case and does not insert a second one.
    for (const Case &other : existing)
        if (other.name == *name) {
            if (!ui::Prompts::instance().ask(parent, QStringLiteral("В задаче уже есть пример «%1». Заменить его?").arg(*name)))
                return false;
            c.id = other.id;
            c.created = other.created;
        }
    saveCase(kb::defaultDb(), c);
    emit CaseEvents::instance().changed(own->task);
    ui::Prompts::instance().info(parent, QStringLiteral("Пример «%1» сохранён.").arg(*name));
    return true;
}

}  // namespace cases
