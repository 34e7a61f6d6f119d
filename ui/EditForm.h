#pragma once
// The edit form every record kind shares: opened with a mode (adding a new record, or changing
// the record with the given id), it loads the record when shown and has it written (records/)
// when the save button is pressed. "Отменить" and Esc close it without writing.
// A refused save (an empty name, a number box that holds no whole number) keeps the form open
// with everything typed; a failed statement is shown and the form stays open as well.
// Saving needs no mouse: the save button's access key is underlined in its caption, Ctrl+Enter
// saves from any field, and Enter saves from any field that does not take Enter itself.
// The form opens with the focus in its first field (unless FormShow() put it elsewhere), and
// Tab leaves its memos for the next field.

#include "records/Record.h"

#include <QDialog>
#include <QString>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace ui {

// The record types and messages live with the records (records/Record.h); the forms use them
// under these names too.
using records::EditMode;
using records::InputError;
using records::RecordDeleted;
using records::RecordName;
using records::RecordRef;
using records::deletedWhileEditedMessage;
using records::notFoundMessage;
using records::referenceDeletedMessage;

// A masked box for a whole number of up to `digits` digits, blank as the placeholder.
QLineEdit *numberBox(int digits, QWidget *parent);
// The whole number in a number box (blanks at both ends ignored); InputError naming the
// field when the box is empty or holds anything else.
int wholeNumber(const QLineEdit *box, const QString &fieldName);

// Makes the designed size of a form at least what its layout needs (the font decides
// how much room the captions take), keeping a fixed height fixed.
void fitToLayout(QWidget *form);

// A bold label or box.
void makeBold(QWidget *widget);

// A caption whose access key goes to the field it names.
QLabel *buddyLabel(const QString &caption, QWidget *buddy, QWidget *parent);
// A bold field the form fills and the user only reads (a record's number, a rule's
// conclusion): the keyboard passes it by, a click still selects its text to copy.
QLineEdit *shownField(const QString &objectName, QWidget *parent);

// Stops typing (and pasting) at the length of the column a field is written to, so that
// nothing is cut unseen when the record is saved.
void limitLength(QLineEdit *box, int length);
void limitLength(QPlainTextEdit *memo, int length);
// Puts a stored text into a limited field. A text longer than the column (written by another
// tool) is shown and kept whole; only typing more is stopped.
void setFieldText(QLineEdit *box, const QString &text);
void setFieldText(QPlainTextEdit *memo, const QString &text);

// Tab in a multi-line memo moves to the next field, as in every other field; Ctrl+Tab types a
// tab character. Every edit form does this for its memos.
void tabMovesFocus(QPlainTextEdit *memo);

class EditForm : public QDialog {
    Q_OBJECT
public:
    EditMode mode() const { return mode_; }
    qint64 recordId() const { return id_; }
    QPushButton *saveButton() const { return save_; }
    QPushButton *cancelButton() const { return cancel_; }

    // The save button: validate and write; closes the form when the record was written.
    void saveClicked();

    void setVisible(bool visible) override;

protected:
    EditForm(QWidget *parent, const QString &sizeSection, EditMode mode, qint64 id,
             const QString &saveCaption);

    // The bottom row: the save button on the left, "Отменить" on the right.
    QHBoxLayout *buttonRow();

    // Fills the controls (when changing: from the record) when the form is first shown.
    virtual void FormShow() = 0;
    // Validates and writes; true when the record was written and the form may close.
    virtual bool save() = 0;

    // FormShow() found no record to change: another user deleted it after the list was read. Says so (kind: "Тема", "Значение"...), and the form has nothing to save.
    void recordNotFound(const RecordName &kind);

    // The record's name as FormShow() loaded it (when changing), for the messages about it: the
    // user may have typed another one meanwhile.
    void rememberName(const QString &name) { storedName_ = name; }
    QString storedName() const { return storedName_; }

    void showEvent(QShowEvent *event) override;

private:
    void focusFirstField();

    QString sizeSection_;
    QString storedName_;
    EditMode mode_;
    qint64 id_;
    QPushButton *save_;
    QPushButton *cancel_;
    bool sizeApplied_ = false;
    bool shown_ = false;
};

}  // namespace ui
