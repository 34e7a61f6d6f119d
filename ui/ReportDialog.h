#pragma once
// A read-only window of one report: the report pane, wrapping lines to its width, and the
// buttons under it. The entity and rule views show one OK button centred under the pane; the
// results window and the test windows add a print button at the left, with OK at the right.

#include "kb/Report.h"

#include <QDialog>

class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace ui {

class ReportPane;

class ReportDialog : public QDialog {
    Q_OBJECT
public:
    // A view without printing: OK alone, centred.
    explicit ReportDialog(QWidget *parent);
    // A report that can be printed: the button printCaption ("Печать") prints the pane under
    // the title documentTitle, through the print dialog or, with no printer, to a PDF file.
    ReportDialog(QWidget *parent, const QString &printCaption, const QString &documentTitle);

    ReportPane *pane() const { return pane_; }
    QPushButton *okButton() const { return ok_; }
    // Null in a view without printing.
    QPushButton *printButton() const { return print_; }

    // "Печать": the pane as it shows its lines.
    void BitBtnPrintClick();

protected:
    // The window's rows from top to bottom: the pane, then the button row; a window adds rows
    // of its own between them.
    QVBoxLayout *rows() const { return rows_; }
    // The row of the buttons, for a window's own controls between print and OK.
    QHBoxLayout *buttonRow() const { return buttonRow_; }

private:
    void build(const QString &printCaption);

    const QString documentTitle_;
    ReportPane *pane_ = nullptr;
    QPushButton *print_ = nullptr;
    QPushButton *ok_ = nullptr;
    QVBoxLayout *rows_ = nullptr;
    QHBoxLayout *buttonRow_ = nullptr;
};

}  // namespace ui
