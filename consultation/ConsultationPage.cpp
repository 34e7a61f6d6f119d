/*
 * Holds the dialogue panel for one Consultation and keeps the workbench's dialogue flag and
 * sitting in step with it. replay starts a consultation and may answer its questions automatically
 * from answers given per entity. When the engine has nothing left to ask, over shows the no-result
 * note and the results window, then finish resets the consultation, the flag and the panel. The
 * started, stepped and finished signals tell the rest of the window when to refresh.
 */
#include "consultation/ConsultationPage.h"

#include "consultation/Dialog.h"
#include "consultation/Result.h"
#include "ui/Guard.h"
#include "ui/Prompts.h"
#include "ui/Workbench.h"

#include <QVBoxLayout>

namespace consultation {

ConsultationPage::ConsultationPage(ui::Workbench &state, QWidget *parent)
    : QWidget(parent), state_(state)
{
    setObjectName(QStringLiteral("DialogPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    panel_ = new TDialogPanel(consultation_, this);
    layout->addWidget(panel_);

    connect(panel_, &TDialogPanel::stepped, this, &ConsultationPage::stepped);
    connect(panel_, &TDialogPanel::over, this,
            [this](bool noResult) { ui::guarded(this, [this, noResult] { over(noResult); }); });
    ui::connectGuarded(panel_, &TDialogPanel::finishRequested, this, [this] { finish(); });
}

bool ConsultationPage::running() const { return state_.dialogue; }

void ConsultationPage::start() { replay({}); }

void ConsultationPage::replay(const QHash<qint64, GivenAnswer> &answers)
{
    // While a dialogue runs, a second start does nothing, so no second sitting is opened over the
    // first.
    if (state_.dialogue)
        return;
    consultation_.cleanTable();
    state_.dialogue = true;
    emit started();
    panel_->setRunning(true);
    Consultation::Outcome out = consultation_.start(state_.taskId, state_.goal);
    state_.sitting = consultation_.sitting();
    // The count bounds the replay. For example, with three given answers at most three are sent,
    // even if the engine asks an entity again. The loop also stops at the first entity with no
    // given answer, and value id -1 marks a typed number.
    for (qsizetype left = answers.size(); !out.over && left > 0 && answers.contains(consultation_.asked()); --left) {
        const GivenAnswer a = answers.value(consultation_.asked());
        out = a.valueId == -1 ? consultation_.acceptNumber(a.number, a.trust) : consultation_.acceptValue(a.valueId, a.trust);
        // An answer the dialogue refuses leaves its question to the user.
        if (!out.refusal.isEmpty())
            break;
    }
    // The answer controls are shown only while a question remains.
    if (!out.over)
        panel_->ShowAnswer();
    emit stepped();
    // Nothing (more) to ask at all (no rules, the goal follows from rules without conditions,
    // or the answers given settle it): the consultation is over before the user's first question.
    if (out.over)
        over(out.noResult);
}

void ConsultationPage::finish()
{
    consultation_.finish();
    state_.dialogue = false;
    panel_->setRunning(false);
    panel_->clearDialog();
    emit finished();
}

void ConsultationPage::over(bool noResult)
{
    if (noResult)
        ui::Prompts::instance().info(this, noResultMessage());
    // finish runs whether or not the results window fails, so the flag and panel are reset before
    // any exception goes on.
    try {
        showLastResults();
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void ConsultationPage::showLastResults()
{
    ShowResults(window(), state_.taskId, state_.goal, consultation_.sitting(), consultation_.steps());
}

void ConsultationPage::cleanTables()
{
    // Only a yes clears the tables; a no leaves them and emits nothing.
    if (!ui::Prompts::instance().ask(window(), QStringLiteral("Вы уверены, что надо очистить вспомогательные таблицы?")))
        return;
    Consultation::cleanAuxiliaryTables();
    emit stepped();
}

}  // namespace consultation
