// The main window around a consultation: loading the engine library at start, the commands
// that start one, show its results and clean the engine's tables, and switching the window's
// pages while a dialogue runs. The dialogue itself is the consultation page's.

#include "app/MainMenu.h"

#include "consultation/ConsultationPage.h"
#include "consultation/UseDLL.h"
#include "network/NetworkPage.h"
#include "ui/Guard.h"
#include "ui/PlainText.h"
#include "ui/Prompts.h"

#include <QAction>
#include <QLabel>
#include <QTabWidget>

using app::Command;

void TForm1::connectConsultation()
{
    handle(Command::Start, [this] { consultationPage_->start(); });
    handle(Command::Results, [this] {
        consultationPage_->showLastResults();
        FreshGraph();
    });
    handle(Command::Clean, [this] { consultationPage_->cleanTables(); });
    connect(consultationPage_, &consultation::ConsultationPage::started, this, [this] { StartDialog(); });
    connect(consultationPage_, &consultation::ConsultationPage::stepped, this,
            [this] { ui::guarded(this, [this] { networkPage_->freshMarks(); }); });
    connect(consultationPage_, &consultation::ConsultationPage::finished, this, [this] {
        FinishDialog();
        ui::guarded(this, [this] { networkPage_->freshMarks(); });
    });
    // Going back to the tree ends a running consultation as "Окончить" does.
    ui::connectGuarded(leftPages_, &QTabWidget::currentChanged, this, [this] {
        if (state_.dialogue && leftPages_->currentWidget() == treePage_)
            consultationPage_->finish();
    });
}

void TForm1::loadEngine()
{
    consultation::UseDLL &dll = consultation::UseDLL::instance();
    engineLoaded_ = dll.load();
    updateCommands();
    // Without the engine there is no consultation and no explanation of one. The reason is
    // said once at start-up and stays in sight in the status bar (its full text in the
    // panel's hint).
    if (!engineLoaded_) {
        const QString reason = dll.error();
        ui::Prompts::instance().warning(this, reason);
        if (statusPanels_.size() > 1) {
            statusPanels_[1]->setText(QStringLiteral("  Машина вывода не загружена: диалог недоступен"));
            statusPanels_[1]->setToolTip(ui::plainToolTip(reason));
        }
    }
}

void TForm1::StartDialog()
{
    const int dialogIndex = leftPages_->indexOf(consultationPage_);
    leftPages_->setTabVisible(dialogIndex, true);
    leftPages_->setCurrentIndex(dialogIndex);
    leftPages_->setTabVisible(leftPages_->indexOf(treePage_), false);
    updateCommands();
}

void TForm1::FinishDialog()
{
    leftPages_->setTabVisible(leftPages_->indexOf(treePage_), true);
    leftPages_->setCurrentWidget(treePage_);
    leftPages_->setTabVisible(leftPages_->indexOf(consultationPage_), false);
    updateCommands();
}
