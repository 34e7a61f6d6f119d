/*
 * Holds the shared field helpers and the base edit dialog. Number boxes are masked and read back
 * through displayText, so a gap between digits raises InputError. Length limits keep typing within
 * a column: a line edit through its maximum length, a memo through a MemoLimit child that cuts
 * overflow after each change. setFieldText raises either limit to fit longer stored text. EditForm
 * wires saving to the default button, Ctrl+Enter and the save button's access key. On first
 * showing it fits and restores its size, runs FormShow() once and then focuses the first field.
 */
#include "ui/EditForm.h"

#include "ui/FormSize.h"
#include "ui/Guard.h"
#include "ui/Prompts.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QShortcut>
#include <QStyle>
#include <QTextCursor>
#include <QTextDocument>

namespace ui {

QLineEdit *numberBox(int digits, QWidget *parent)
{
    auto *box = new QLineEdit(parent);
    // Digits only, each position optional, a blank for an empty position.
    box->setInputMask(QString(digits, QLatin1Char('0')) + QStringLiteral("; "));
    box->setMaxLength(digits);
    return box;
}

QLabel *buddyLabel(const QString &caption, QWidget *buddy, QWidget *parent)
{
    auto *label = new QLabel(caption, parent);
    label->setBuddy(buddy);
    return label;
}

QLineEdit *shownField(const QString &objectName, QWidget *parent)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(objectName);
    box->setReadOnly(true);
    // Click focus only: Tab skips the box, but a click can still select its text for copying.
    box->setFocusPolicy(Qt::ClickFocus);
    makeBold(box);
    return box;
}

int wholeNumber(const QLineEdit *box, const QString &fieldName)
{
    // The box's text as the user sees it: the masked box's own text() drops the blanks, and
    // "1 2" would quietly become 12.
    const QString text = box->displayText().trimmed();
    bool ok = false;
    const int value = text.toInt(&ok);
    // An empty box gives "", which toInt rejects, so an empty field also raises InputError; a
    // negative value is refused as well.
    if (!ok || value < 0)
        throw InputError(QStringLiteral("Поле \"%1\": \"%2\" не является целым числом. Введите целое "
                                        "число без пробелов между цифрами.")
                             .arg(fieldName, box->displayText()));
    return value;
}

void fitToLayout(QWidget *form)
{
    QLayout *layout = form->layout();
    if (!layout)
        return;
    // Activating first makes totalMinimumSize reflect the current font and captions rather than a
    // stale layout.
    layout->activate();
    const QSize need = layout->totalMinimumSize();
    if (form->minimumWidth() < need.width())
        form->setMinimumWidth(need.width());
    if (form->minimumHeight() < need.height()) {
        // Equal minimum and maximum heights mean a fixed-height form; raising only the minimum
        // would leave it above the maximum, so both are moved together.
        if (form->maximumHeight() == form->minimumHeight())
            form->setFixedHeight(need.height());
        else
            form->setMinimumHeight(need.height());
    }
    // The form only grows to its new minimum; a larger size is kept.
    form->resize(form->size().expandedTo(form->minimumSize()));
}

void makeBold(QWidget *widget)
{
    QFont f = widget->font();
    f.setBold(true);
    widget->setFont(f);
}

namespace {

// Dynamic property on a QLineEdit that holds its column length, so setFieldText can restore the
// limit after loading longer text.
const char *const kColumnLength = "columnLength";

// Keeps a memo within its column's length: what a change adds beyond it is taken away again,
// just before the cursor (where typing and pasting leave it), or else from the end.
class MemoLimit : public QObject {
public:
    MemoLimit(QPlainTextEdit *memo, int length) : QObject(memo), memo_(memo), length_(length)
    {
        setObjectName(name());
        connect(memo, &QPlainTextEdit::textChanged, this, [this] { trim(); });
    }
    // A stored text longer than the column is kept whole.
    void allowAtLeast(int length) { floor_ = length; }
    // The helpers have no meta-object of their own: they are found by name.
    static QString name() { return QStringLiteral("zelmoraMemoLimit"); }
    static MemoLimit *of(QPlainTextEdit *memo)
    {
        // The lookup relies on the object name alone; only MemoLimit objects carry this name.
        return static_cast<MemoLimit *>(memo->findChild<QObject *>(name(), Qt::FindDirectChildrenOnly));
    }

private:
    void trim()
    {
        // Removing text fires textChanged again; busy_ stops that nested call from trimming a
        // second time.
        if (busy_)
            return;
        QTextDocument *doc = memo_->document();
        // characterCount counts the document's final paragraph separator, hence the minus one.
        const int length = doc->characterCount() - 1;
        // Example: column 100, floor 0, a paste brings the text to 103 with the cursor at 50, so
        // the excess is 3 and the characters 47 to 50, just pasted, are removed.
        const int excess = length - std::max(length_, floor_);
        if (excess <= 0)
            return;
        int end = memo_->textCursor().position();
        int start = end - excess;
        // The cursor is closer to the start than the excess, so the overflow is cut from the end
        // instead.
        if (start < 0) {
            start = length - excess;
            end = length;
        }
        busy_ = true;
        QTextCursor cursor(doc);
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        busy_ = false;
    }

    QPlainTextEdit *memo_;
    int length_;
    // Set by allowAtLeast to a stored text's length; the active limit is the larger of the two.
    int floor_ = 0;
    bool busy_ = false;
};

class MemoTab : public QObject {
public:
    explicit MemoTab(QPlainTextEdit *memo) : QObject(memo), memo_(memo) { setObjectName(name()); }
    static QString name() { return QStringLiteral("zelmoraMemoTab"); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == memo_ && event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            // Plain Tab is left to setTabChangesFocus; Ctrl+Tab types a tab only when the memo is
            // editable.
            if (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ControlModifier) && !memo_->isReadOnly()) {
                memo_->insertPlainText(QStringLiteral("\t"));
                return true;
            }
        }
        return false;
    }

private:
    QPlainTextEdit *memo_;
};

}  // namespace

void limitLength(QLineEdit *box, int length)
{
    box->setProperty(kColumnLength, length);
    box->setMaxLength(length);
}

void limitLength(QPlainTextEdit *memo, int length)
{
    // A second call keeps the first limiter and its length.
    if (!MemoLimit::of(memo))
        new MemoLimit(memo, length);
}

void setFieldText(QLineEdit *box, const QString &text)
{
    const QVariant length = box->property(kColumnLength);
    // Unlimited boxes keep their maximum length. Example: column 20 and a stored text of 25 give a
    // maximum of 25 until the next setFieldText.
    if (length.isValid())
        box->setMaxLength(std::max(length.toInt(), int(text.size())));
    box->setText(text);
}

void setFieldText(QPlainTextEdit *memo, const QString &text)
{
    if (MemoLimit *limit = MemoLimit::of(memo))
        limit->allowAtLeast(int(text.size()));
    memo->setPlainText(text);
}

void tabMovesFocus(QPlainTextEdit *memo)
{
    memo->setTabChangesFocus(true);
    // The name check keeps repeated calls from installing a second filter.
    if (!memo->findChild<QObject *>(MemoTab::name(), Qt::FindDirectChildrenOnly))
        memo->installEventFilter(new MemoTab(memo));
}

EditForm::EditForm(QWidget *parent, const QString &sizeSection, EditMode mode, qint64 id,
                   const QString &saveCaption)
    : QDialog(parent), sizeSection_(sizeSection), mode_(mode), id_(mode == EditMode::Adding ? 0 : id)
{
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    // Saving from the keyboard: the save button's access key is shown in its caption (Alt and
    // its first letter), Ctrl+Enter saves from any field, and Enter saves as the dialog's
    // default button wherever the field does not take Enter itself (a memo types a new line).
    save_ = new QPushButton(saveCaption.contains(u'&') ? saveCaption : u'&' + saveCaption, this);
    save_->setObjectName(QStringLiteral("BitBtn1"));
    save_->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    // With autoDefault off on both buttons and save as the default, Enter goes to save even while
    // a button has focus.
    save_->setAutoDefault(false);
    save_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("Отменить"), this);
    cancel_->setObjectName(QStringLiteral("BitBtn2"));
    cancel_->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    cancel_->setAutoDefault(false);
    connect(save_, &QPushButton::clicked, this, [this] { saveClicked(); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // Both the main Return key and the keypad Enter save.
    for (const QKeySequence &keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto *shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, [this] {
            // A save button disabled by recordNotFound blocks the shortcut as well.
            if (save_->isEnabled())
                saveClicked();
        });
    }
}

QHBoxLayout *EditForm::buttonRow()
{
    auto *row = new QHBoxLayout;
    row->addWidget(save_);
    row->addStretch(1);
    row->addWidget(cancel_);
    return row;
}

void EditForm::setVisible(bool visible)
{
    // Done on the first showing only. The layout fit comes first, so the stored size is applied
    // within the new minimum. Memos added after this point do not get the Tab behaviour.
    if (visible && !sizeApplied_) {
        sizeApplied_ = true;
        fitToLayout(this);
        rememberFormSize(this, sizeSection_);
        for (QPlainTextEdit *memo : findChildren<QPlainTextEdit *>())
            tabMovesFocus(memo);
    }
    QDialog::setVisible(visible);
}

void EditForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!shown_) {
        shown_ = true;
        // FormShow() runs only on the first show; the focus then goes to the first field unless
        // FormShow() already put it in a field.
        guarded(this, [this] { FormShow(); });
        focusFirstField();
    }
}

void EditForm::focusFirstField()
{
    QWidget *focused = focusWidget();
    // The focus is already in a field, so it is left there.
    if (focused && focused != save_ && focused != cancel_)
        return;
    // The buttons were made before the fields, so the fields follow them in the tab order.
    for (QWidget *w = cancel_->nextInFocusChain(); w && w != save_; w = w->nextInFocusChain()) {
        // Only a field reachable by Tab, enabled, visible and inside this form qualifies; the walk
        // stops when it wraps round to the save button.
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(this) && isAncestorOf(w)) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

void EditForm::recordNotFound(const RecordName &kind)
{
    // With save disabled, neither the button nor Ctrl+Enter can write.
    save_->setEnabled(false);
    Prompts::instance().warning(this, notFoundMessage(kind));
}

void EditForm::saveClicked()
{
    bool written = false;
    // written is set only by save()'s own return; the dialog closes only when that is true.
    guarded(this, [this, &written] { written = save(); });
    if (written)
        accept();
}

}  // namespace ui
