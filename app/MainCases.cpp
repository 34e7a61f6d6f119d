// The main window and the cases: the command "Примеры", the status bar's word on the current
// task's cases (run again after every change of the knowledge, on a thread of their own), and
// a case opened as a consultation.

#include "app/MainMenu.h"

#include "cases/CaseWatcher.h"
#include "cases/CasesWindow.h"
#include "consultation/ConsultationPage.h"
#include "ui/Guard.h"
#include "ui/Modal.h"
#include "ui/PlainText.h"

#include <QPushButton>
#include <QStatusBar>

using app::Command;

void TForm1::connectCases()
{
    caseWatcher_ = new cases::CaseWatcher(this);
    casesStatus_ = new QPushButton(this);
    casesStatus_->setObjectName(QStringLiteral("CasesStatus"));
    casesStatus_->setFlat(true);
    casesStatus_->setFocusPolicy(Qt::NoFocus);
    casesStatus_->setToolTip(QStringLiteral("Открыть окно «Примеры»"));
    casesStatus_->hide();
    statusBar()->addPermanentWidget(casesStatus_);
    connect(caseWatcher_, &cases::CaseWatcher::updated, this, [this] {
        const QString text = caseWatcher_->statusText();
        casesStatus_->setText(text);
        casesStatus_->setVisible(!text.isEmpty());
        const bool broken = caseWatcher_->lastRun().count(cases::Verdict::Same) < int(caseWatcher_->lastRun().cases.size());
        casesStatus_->setStyleSheet(broken ? QStringLiteral("color: #a00000; font-weight: bold") : QString());
    });
    ui::connectGuarded(casesStatus_, &QPushButton::clicked, this, [this] {
        if (!state_.dialogue && state_.taskId)
            showCases();
    });
    handle(Command::Cases, [this] { showCases(); });
}

void TForm1::followCasesTask()
{
    if (caseWatcher_ && caseWatcher_->task() != state_.taskId)
        caseWatcher_->setTask(state_.taskId);
}

void TForm1::showCases()
{
    cases::CasesWindow window(state_.taskId, state_.taskName, this);
    if (ui::execModal(&window) != cases::CasesWindow::OpenCase || !window.caseToOpen())
        return;
    QHash<qint64, consultation::ConsultationPage::GivenAnswer> answers;
    for (const cases::CaseAnswer &a : window.caseToOpen()->answers)
        answers.insert(a.factId, {a.valueId, a.valueMean, a.trust});
    consultationPage_->replay(answers);
}
