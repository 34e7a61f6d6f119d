/*
 * Shows a consultation's results as a printable report dialog. ReportDialog supplies the print and
 * OK buttons, and this file adds "Сохранить как пример" and "Почему не …?". FormShow fills the
 * report and remembers the sitting. Both added buttons act on that stored sitting, so FormShow
 * must run before they are used. ShowResults builds the form on the stack and runs it modally.
 */
#include "consultation/Result.h"

#include "cases/CasesWindow.h"
#include "consultation/Consultation.h"
#include "consultation/Explanations.h"
#include "ui/FormSize.h"
#include "ui/Guard.h"
#include "ui/Modal.h"
#include "ui/ReportPane.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace {
const QString kDocumentTitle = QStringLiteral("Результаты диалога");
}

// The two buttons are inserted after the print button, and the tab order runs print, save,
// why-not, OK. They are not auto-default, so Enter does not trigger them. Saving stays disabled
// until FormShow receives a positive sitting.
TfResult::TfResult(QWidget *parent) : ui::ReportDialog(parent, QStringLiteral("Печать"), kDocumentTitle)
{
    setObjectName(QStringLiteral("fResult"));
    setWindowTitle(QStringLiteral("Отчет по диалогу"));
    resize(640, 480);
    ui::ReportPane *text = pane();
    // Explanations are long sentences: they wrap to the window instead of scrolling sideways.
    text->setWordWrap(true);
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont font = text->font();
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Sans Serif")});
    font.setPointSize(10);
    text->setFont(font);

    saveCaseButton_ = new QPushButton(QStringLiteral("Сохранить как пример"), this);
    saveCaseButton_->setObjectName(QStringLiteral("BitBtnSaveCase"));
    saveCaseButton_->setAutoDefault(false);
    saveCaseButton_->setEnabled(false);
    buttonRow()->insertWidget(1, saveCaseButton_);
    whyNotButton_ = new QPushButton(QStringLiteral("Почему &не …?"), this);
    whyNotButton_->setObjectName(QStringLiteral("BitBtnWhyNot"));
    whyNotButton_->setAutoDefault(false);
    whyNotButton_->setToolTip(QStringLiteral("Почему цель не получила значение: правила, которые его выводят, и что с каждым стало"));
    buttonRow()->insertWidget(2, whyNotButton_);
    setTabOrder(printButton(), saveCaseButton_);
    setTabOrder(saveCaseButton_, whyNotButton_);
    setTabOrder(whyNotButton_, okButton());
    // Both handlers run through connectGuarded, so failures reach the general error display.
    ui::connectGuarded(saveCaseButton_, &QPushButton::clicked, this, [this] { saveAsCase(); });
    ui::connectGuarded(whyNotButton_, &QPushButton::clicked, this, [this] { WhyNotClick(); });

    ui::rememberFormSize(this, QStringLiteral("Task"));
}

// The report lines are cleared before the dialog closes.
void TfResult::accept()
{
    pane()->clearLines();
    ui::ReportDialog::accept();
}

void TfResult::setReport(const kb::Report &report)
{
    pane()->setReport(report);
}

// The report is built with the library engine. sitting_ is stored for the two added buttons, and a
// sitting of 0 or less leaves saving disabled.
void TfResult::FormShow(qint64 task, qint64 goal, qint64 sitting, const QStringList &steps)
{
    setReport(consultation::resultsReport(task, goal, sitting, steps, consultation::libraryEngine()));
    sitting_ = sitting;
    saveCaseButton_->setEnabled(sitting > 0);
}

void TfResult::saveAsCase()
{
    cases::saveSittingAsCase(this, sitting_);
}

// When the sitting's task cannot be found, sitting 0 is passed, and ShowWhyNot then reports that
// there is nothing to explain.
void TfResult::WhyNotClick()
{
    // The goal the sitting was started for, whatever task is current now.
    const std::optional<consultation::SittingTask> own = consultation::sittingTask(sitting_);
    consultation::ShowWhyNot(this, own ? sitting_ : 0, own ? own->goal : 0);
}

// The form lives on the stack and is gone once the modal run returns.
void ShowResults(QWidget *parent, qint64 task, qint64 goal, qint64 sitting, const QStringList &steps)
{
    TfResult form(parent);
    form.FormShow(task, goal, sitting, steps);
    ui::execModal(&form);
}
