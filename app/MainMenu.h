#pragma once
// The main window: the composition root of the workbench. It builds its menus and tool bar
// from the command table, hosts the pages (the topic and task tree, the dialogue, the network,
// the two listings), owns the workbench state that it hands to them, and routes every command
// to the page or window that carries it out. Pages tell the window what happened through
// signals; only the window reaches editors, views and the network together.

#include "app/Commands.h"
#include "app/TaskTreePage.h"
#include "ui/Workbench.h"

#include <QMainWindow>

#include <array>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QTabWidget;
class QToolBar;
class QComboBox;
class QScrollArea;
class TDialogPanel;

namespace ui {
class ReportPane;
}
namespace network {
class NetworkPage;
class NetworkSurface;
}
namespace consultation {
class Consultation;
class ConsultationPage;
}

namespace app {
class ListingPage;
}
namespace cases {
class CaseWatcher;
}
class QPushButton;
class NetworkPopup;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // --- The workbench state --------------------------------------------------------------
    const ui::Workbench &state() const { return state_; }
    qint64 currentTask() const { return state_.taskId; }
    QString currentTaskName() const { return state_.taskName; }
    qint64 goalFact() const { return state_.goal; }
    qint64 highlightedSubtask() const { return state_.highlightedSubtask; }
    double zoom() const { return state_.zoom; }
    bool vertical() const { return state_.vertical; }
    // The sitting of the last consultation (0 before the first of the run); it and its steps
    // stay after it ends, for the network colours and the results.
    qint64 sitting() const { return state_.sitting; }
    const consultation::Consultation &consultation() const;
    bool dialogRunning() const { return state_.dialogue; }
    // The decimal text of "Main"/"Task" as read at start: the document title of the listings.
    // A printed listing is titled with the name of the task it lists; the number of the task
    // remembered at start stands in only while no task is chosen.
    QString printTitle() const { return state_.taskName.isEmpty() ? taskSetting_ : state_.taskName; }
    // True when the database layer could not be found at start; the program then ends.
    bool engineMissing() const { return engineMissing_; }

    // --- Operations -----------------------------------------------------------------------
    void SelectTask();      // rebuild the tree
    void SelectSubTask();   // refill the subtask box
    void Fact_Value();      // rebuild the entities-and-values listing
    void Rule_Cond();       // rebuild the rules listing
    void GoalObj();         // find the goal entity; build the network when the task has none
    void FreshGraph();      // reload the drawing from the network tables and repaint it
    void StartDialog();     // the window while a consultation runs: only its page, no editing
    void FinishDialog();    // back to the tree, every command as the table decides

    // Makes a task current as a click on its tree node does.
    void selectTaskById(qint64 taskId, const QString &taskName);
    // Re-reads the current task's name (an editor may have renamed or deleted it).
    void refreshCurrentTask();

    // --- Commands -------------------------------------------------------------------------
    QAction *action(app::Command id) const { return actions_[size_t(id)]; }
    QMenu *menu(app::Menu id) const { return menus_[size_t(id)]; }
    // Decides every command's and menu's enabled state from the table.
    void updateCommands();

    // --- Parts of the window, for tests ----------------------------------------------------
    QTreeWidget *tree() const { return treePage_->tree(); }
    QTabWidget *leftPages() const { return leftPages_; }
    QTabWidget *rightPages() const { return rightPages_; }
    QWidget *treePage() const { return treePage_; }
    QWidget *dialogPage() const;
    TDialogPanel *dialogPanel() const;
    network::NetworkPage *networkPage() const { return networkPage_; }
    NetworkPopup *networkPopup() const { return popup_; }
    QComboBox *subtaskBox() const;
    QScrollArea *networkArea() const;
    network::NetworkSurface *paintBox() const;
    ui::ReportPane *factsPane() const;
    ui::ReportPane *rulesPane() const;
    QLabel *taskLabel() const { return taskLabel_; }

public slots:
    void TreeView1Click();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    void FormClose();
    // The start's goal check, once the window is on screen: a network that must first be
    // built is built with its progress in the status bar; then the network is drawn.
    void drawNetworkAtStart(qint64 taskId);

    void buildCommands();
    void buildPages();
    void buildStatusBar();
    // Connects a command to what it does; a command without a handler is not part of the
    // program yet and stays disabled. The handler runs inside the general error display, and
    // a command that needs a task asks for one first.
    void handle(app::Command id, std::function<void()> run);
    void connectCommands();
    void connectConsultation();  // MainConsultation.cpp
    void connectEditors();       // MainEditors.cpp
    void connectNetwork();       // the picture's menu and double click
    // After a change of the knowledge base: the network tables are rebuilt and drawn anew;
    // not rebuilt when a build after the mark buildsBefore (TDataModule1::builds()) left them
    // as the knowledge stands.
    void rebuildNetwork(qint64 buildsBefore);
    void connectMaintenance();   // MainMaintenance.cpp
    void connectCases();         // MainCases.cpp
    void showCases();
    void followCasesTask();      // the cases watched are those of the current task
    void loadEngine();
    void showAbout();
    void openHelp();
    void rightPageChanged(int index);

    ui::Workbench state_;
    QString taskSetting_ = QStringLiteral("0");
    bool shown_ = false;
    // The start's goal check waits for the window's first paint; a goal check made meanwhile
    // (a task chosen, a rebuild) supersedes it.
    bool startDrawPending_ = false;
    bool engineMissing_ = false;
    bool engineLoaded_ = false;

    std::array<QAction *, app::kCommandCount> actions_{};
    std::array<bool, app::kCommandCount> handled_{};
    std::array<QMenu *, app::kMenuCount> menus_{};

    QToolBar *toolBar_ = nullptr;
    QLabel *taskLabel_ = nullptr;
    QSplitter *splitter_ = nullptr;
    QTabWidget *leftPages_ = nullptr;
    QTabWidget *rightPages_ = nullptr;
    app::TaskTreePage *treePage_ = nullptr;
    consultation::ConsultationPage *consultationPage_ = nullptr;
    network::NetworkPage *networkPage_ = nullptr;
    NetworkPopup *popup_ = nullptr;
    app::ListingPage *factsPage_ = nullptr;
    app::ListingPage *rulesPage_ = nullptr;
    QList<QLabel *> statusPanels_;
    cases::CaseWatcher *caseWatcher_ = nullptr;
    QPushButton *casesStatus_ = nullptr;

public:
    // The verdicts of the current task's cases and their words in the status bar.
    cases::CaseWatcher *caseWatcher() const { return caseWatcher_; }
    QPushButton *casesStatus() const { return casesStatus_; }
};
