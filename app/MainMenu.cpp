#include "app/MainMenu.h"

#include "app/HelpTopics.h"
#include "app/Info.h"
#include "app/ListingPage.h"
#include "app/Listings.h"
#include "app/NetworkPopup.h"
#include "app/Startup.h"
#include "consultation/ConsultationPage.h"
#include "consultation/UseDLL.h"
#include "dbengine/Aliases.h"
#include "dbengine/IniFile.h"
#include "dbengine/Session.h"
#include "dbengine/Settings.h"
#include "consultation/ShowObj.h"
#include "consultation/ShowRule.h"
#include "network/DataModule.h"
#include "network/NetworkPage.h"
#include "network/NetworkView.h"
#include "records/Task.h"
#include "ui/Guard.h"
#include "ui/Help.h"
#include "ui/Modal.h"
#include "ui/Prompts.h"
#include "ui/ReportPane.h"
#include "ui/WaitCursor.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QSqlDatabase>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <utility>

using app::Command;

namespace {

// Tool-bar pictures: a coloured tile with a short glyph, so that every button is told apart
// at a glance without image files.
QIcon glyphIcon(const QString &glyph, quint32 colour)
{
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor::fromRgb(colour).darker(140));
    p.setBrush(QColor::fromRgb(colour));
    p.drawRoundedRect(QRectF(1.5, 1.5, 21, 21), 4, 4);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(glyph.size() > 1 ? 10 : 14);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 24, 24), Qt::AlignCenter, glyph);
    return QIcon(pm);
}

// Runs a function once, right after a window's first paint has gone to the screen: the
// start's long work then happens behind a window the user already sees. Watching every
// widget of the window, not the window alone: a window covered by its children gets no paint
// of its own.
class AfterFirstPaint : public QObject {
public:
    AfterFirstPaint(QWidget *window, std::function<void()> run) : QObject(window), window_(window), run_(std::move(run))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (run_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->window() == window_) {
            qApp->removeEventFilter(this);
            // Queued: the paint in progress reaches the screen first.
            QTimer::singleShot(0, window_, std::exchange(run_, {}));
            deleteLater();
        }
        return false;
    }

private:
    QWidget *window_;
    std::function<void()> run_;
};

void runAfterFirstPaint(QWidget *window, std::function<void()> run)
{
    new AfterFirstPaint(window, std::move(run));
}

}  // namespace

TForm1::TForm1(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Zelmora"));
    setMinimumSize(772, 457);
    // F1 in every window opens the manual at that window's page.
    ui::setHelpTopics(app::helpTopics());
    ui::installHelpKey();
    buildCommands();
    buildPages();
    buildStatusBar();
    connectCommands();
    connectConsultation();
    connectEditors();
    connectNetwork();
    connectMaintenance();
    connectCases();
    updateCommands();
    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::buildCommands()
{
    for (const app::CommandSpec &entry : app::commandTable()) {
        auto *a = new QAction(entry.caption, this);
        a->setObjectName(QString::fromLatin1(entry.objectName));
        a->setToolTip(entry.hint);
        a->setStatusTip(entry.hint);
        if (!entry.glyph.isEmpty())
            a->setIcon(glyphIcon(entry.glyph, entry.colour));
        if (!entry.shortcut.isEmpty())
            a->setShortcut(entry.shortcut);
        a->setCheckable(entry.checkable);
        actions_[size_t(entry.id)] = a;
    }
    for (const app::MenuSpec &entry : app::menuTable()) {
        QMenu *m = menuBar()->addMenu(entry.caption);
        m->setObjectName(QString::fromLatin1(entry.objectName));
        menus_[size_t(entry.id)] = m;
        for (const app::CommandSpec &c : app::commandTable()) {
            if (c.menu != entry.id)
                continue;
            if (c.separatorBefore)
                m->addSeparator();
            m->addAction(action(c.id));
        }
    }

    toolBar_ = addToolBar(QStringLiteral("Инструменты"));
    toolBar_->setObjectName(QStringLiteral("ToolBar1"));
    toolBar_->setMovable(false);
    toolBar_->setIconSize(QSize(24, 24));
    QList<const app::CommandSpec *> tools;
    for (const app::CommandSpec &c : app::commandTable())
        if (c.toolSlot != 0)
            tools << &c;
    std::sort(tools.begin(), tools.end(),
              [](const app::CommandSpec *x, const app::CommandSpec *y) { return x->toolSlot < y->toolSlot; });
    for (qsizetype i = 0; i < tools.size(); ++i) {
        if (i > 0 && tools[i]->toolSlot / 10 != tools[i - 1]->toolSlot / 10)
            toolBar_->addSeparator();
        toolBar_->addAction(action(tools[i]->id));
    }
}

void TForm1::handle(Command id, std::function<void()> run)
{
    handled_[size_t(id)] = true;
    const bool needsTask = app::commandSpec(id).needs & app::NeedsTask;
    ui::connectGuarded(action(id), &QAction::triggered, this, [this, needsTask, run = std::move(run)] {
        // Without a current task the records of a task-owned command would belong to no task;
        // the user is asked to choose one first.
        if (needsTask && state_.taskId == 0) {
            ui::Prompts::instance().info(this, app::noTaskMessage());
            return;
        }
        run();
    });
}

void TForm1::updateCommands()
{
    for (const app::CommandSpec &entry : app::commandTable()) {
        const app::CommandContext context{handled_[size_t(entry.id)], engineLoaded_, state_.dialogue};
        action(entry.id)->setEnabled(app::commandEnabled(entry, context));
    }
    for (const app::MenuSpec &entry : app::menuTable())
        menu(entry.id)->menuAction()->setEnabled(app::menuEnabled(entry, state_.dialogue));
}

void TForm1::buildPages()
{
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);

    // The current-task strip.
    auto *strip = new QHBoxLayout;
    strip->addWidget(new QLabel(QStringLiteral("Текущая задача"), central));
    taskLabel_ = new QLabel(central);
    taskLabel_->setObjectName(QStringLiteral("TaskName"));
    taskLabel_->setTextFormat(Qt::PlainText);  // a task's name is data, never markup
    taskLabel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    QFont bold = taskLabel_->font();
    bold.setBold(true);
    taskLabel_->setFont(bold);
    taskLabel_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    strip->addWidget(taskLabel_, 1);
    layout->addLayout(strip);

    splitter_ = new QSplitter(Qt::Horizontal, central);
    layout->addWidget(splitter_, 1);

    // Left: the tree and the consultation page.
    leftPages_ = new QTabWidget(splitter_);
    leftPages_->setObjectName(QStringLiteral("PageControl2"));
    leftPages_->setMinimumWidth(169);
    treePage_ = new app::TaskTreePage;
    leftPages_->addTab(treePage_, QStringLiteral("Темы, задачи"));
    consultationPage_ = new consultation::ConsultationPage(state_);
    leftPages_->addTab(consultationPage_, QStringLiteral("Диалог"));
    leftPages_->setTabVisible(1, false);

    // Right: the network, the entities and the rules.
    rightPages_ = new QTabWidget(splitter_);
    rightPages_->setObjectName(QStringLiteral("PageControl1"));
    networkPage_ = new network::NetworkPage(state_);
    rightPages_->addTab(networkPage_, QStringLiteral("Сеть вывода"));
    factsPage_ = new app::ListingPage(
        QStringLiteral("По алфавиту"), QStringLiteral("В порядке ввода"),
        QStringLiteral("Печать сущностей и значений"),
        [this](int order) { return app::factValueListing(state_.taskId, app::FactOrder(order)); });
    rulesPage_ = new app::ListingPage(
        QStringLiteral("По номеру правила      "), QStringLiteral("По подзадачам"),
        QStringLiteral("Печать правил"), [this](int order) {
            // The relation words come from the inference engine library, as in its explanations.
            return app::ruleCondListing(state_.taskId, app::RuleOrder(order), [](int code) {
                return consultation::UseDLL::instance().Relations(code);
            });
        });
    factsPage_->setObjectName(QStringLiteral("TabSheetFacts"));
    rulesPage_->setObjectName(QStringLiteral("TabSheetRules"));
    factsPage_->setProperty(ui::helpPageProperty, QStringLiteral("main.html#facts"));
    rulesPage_->setProperty(ui::helpPageProperty, QStringLiteral("main.html#rule-listing"));
    rightPages_->addTab(factsPage_, QStringLiteral("Сущности и значения"));
    rightPages_->addTab(rulesPage_, QStringLiteral("Правила"));
    rightPages_->setCurrentIndex(0);

    splitter_->addWidget(leftPages_);
    splitter_->addWidget(rightPages_);
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setSizes({249, 1000});
    setCentralWidget(central);
}

void TForm1::buildStatusBar()
{
    const int widths[] = {135, 500, 50};
    const char *const names[] = {"StatusHelp", "StatusEngine", "StatusSpare"};
    for (int i = 0; i < 3; ++i) {
        auto *panel = new QLabel(this);
        panel->setObjectName(QString::fromLatin1(names[i]));
        // At least the designed width, wider when the font needs it to show the whole text.
        panel->setMinimumWidth(widths[i]);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        statusBar()->addWidget(panel);
        statusPanels_ << panel;
    }
    statusPanels_[0]->setText(QStringLiteral("  Alt-меню,  F1-справка"));
}

void TForm1::connectCommands()
{
    handle(Command::Exit, [this] { close(); });
    handle(Command::About, [this] { showAbout(); });
    handle(Command::Help, [this] { openHelp(); });
    handle(Command::ZoomIn, [this] { networkPage_->zoomIn(); });
    handle(Command::ZoomOut, [this] { networkPage_->zoomOut(); });
    handle(Command::ZoomReset, [this] { networkPage_->zoomReset(); });
    handle(Command::Rotate, [this] { networkPage_->rotate(); });
    handle(Command::OrderVertices, [this] {
        const bool on = action(Command::OrderVertices)->isChecked();
        networkPage_->setOrdered(on);
        if (!dbengine::writeOrderVertices(on)) {
            const QString refused = dbengine::IniFile::takeWarning();
            ui::Prompts::instance().warning(
                this, refused.isEmpty() ? QStringLiteral("Не удалось сохранить настройки в файле %1").arg(dbengine::settingsFile())
                                        : refused);
        }
    });
    handle(Command::FindVertex, [this] {
        rightPages_->setCurrentWidget(networkPage_);
        networkPage_->findVertex();
    });
    ui::connectGuarded(treePage_, &app::TaskTreePage::nodeChosen, this, [this] { TreeView1Click(); });
    ui::connectGuarded(rightPages_, &QTabWidget::currentChanged, this,
                       [this] { rightPageChanged(rightPages_->currentIndex()); });
    // The listings print under the number of the task remembered at start.
    ui::connectGuarded(factsPage_->printButton(), &QPushButton::clicked, this,
                       [this] { factsPage_->print(printTitle()); });
    ui::connectGuarded(rulesPage_->printButton(), &QPushButton::clicked, this,
                       [this] { rulesPage_->print(printTitle()); });
}

void TForm1::connectNetwork()
{
    popup_ = new NetworkPopup(state_, this);
    connect(networkPage_, &network::NetworkPage::vertexMenuRequested, this,
            [this](const network::Hit &hit, const QPoint &globalPos) {
                popup_->prepare(hit);
                popup_->popup(globalPos);
            });
    // The vertex stays in focus while its menu is open, to show what the menu acts on; the
    // focus ends with the menu, whether a command was chosen or not.
    connect(popup_, &QMenu::aboutToHide, networkPage_, &network::NetworkPage::endFocus);
    connect(popup_, &NetworkPopup::changed, this,
            [this] { ui::guarded(this, [this] { rebuildNetwork(popup_->buildsBeforeCommand()); }); });
    // A double click on a vertex opens its view.
    connect(networkPage_, &network::NetworkPage::vertexActivated, this, [this](const network::Hit &hit) {
        ui::guarded(this, [&] {
            if (hit.hitEntity())
                consultation::ShowObj(this, hit.entity, state_.sitting);
            else
                consultation::ShowRule(this, hit.rule);
        });
    });
}

void TForm1::rebuildNetwork(qint64 buildsBefore)
{
    if (state_.taskId != 0) {
        ui::WaitCursor wait;
        // A form that rebuilt on closing (the conditions form) has left the network as the
        // knowledge stands: it is not computed a second time.
        TDataModule1::instance().FreshGraphUnlessBuiltSince(state_.taskId, buildsBefore);
    }
    GoalObj();
}

void TForm1::FormCreate()
{
    // The alias check and the session password; the window still opens when they fail, and
    // every database command then reports its own error.
    QString registered;
    try {
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
            throw dbengine::ConfigError(QStringLiteral("no SQLite driver"));
        registered = app::checkAlias();
    } catch (const dbengine::ConfigError &) {
        ui::Prompts::instance().error(this, QStringLiteral("Не установлена BDE. Дальнейшая работа невозможна."));
        engineMissing_ = true;
        return;
    }
    if (!registered.isEmpty())
        ui::Prompts::instance().info(this, registered);
    dbengine::Session::instance().addPassword(dbengine::kTablePassword);
}

void TForm1::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TForm1::FormShow()
{
    if (engineMissing_)
        return;
    const dbengine::MainSettings settings = dbengine::readMainSettings();
    taskSetting_ = QString::number(settings.task);
    ui::guarded(this, [&] {
        if (!dbengine::Session::instance().isOpen())
            dbengine::Session::instance().openAlias(dbengine::kAliasName);
        // A knowledge base that cannot be written is shown all the same; the user is told
        // once, and every edit is then refused with the same clear message.
        const QString readOnly = dbengine::Session::instance().takeReadOnlyNotice();
        if (!readOnly.isEmpty())
            ui::Prompts::instance().info(this, readOnly);
        const app::CurrentTask task = app::chooseCurrentTask(settings.task);
        state_.taskId = task.id;
        state_.taskName = task.name;
    });
    // Keyboard layout: desktop platforms here have no call to switch the user's layout, and
    // Qt takes the user's own; nothing to do.

    state_.zoom = 1.0;
    state_.vertical = true;
    state_.dialogue = false;
    state_.ordered = dbengine::readOrderVertices();
    action(Command::OrderVertices)->setChecked(state_.ordered);
    taskLabel_->setText(state_.taskName);
    // The goal check loads and draws the network itself; no second load is needed after it.
    // Reading a large network takes a while, and building one seconds: the window comes on
    // screen first, with the goal known, and the network is built (with its progress shown)
    // or read and drawn right after its first paint.
    ui::guarded(this, [this] {
        if (state_.taskId == 0) {
            GoalObj();
            return;
        }
        state_.goal = TDataModule1::instance().GoalOfTask(state_.taskId);
        const qint64 task = state_.taskId;
        startDrawPending_ = true;
        runAfterFirstPaint(this, [this, task] { drawNetworkAtStart(task); });
    });
    ui::guarded(this, [this] { SelectSubTask(); });
    leftPages_->setCurrentWidget(treePage_);
    leftPages_->setTabVisible(leftPages_->indexOf(consultationPage_), false);
    ui::guarded(this, [this] { SelectTask(); });
    // The engine library last, so that its message (if any) comes over a filled window.
    loadEngine();
}

void TForm1::drawNetworkAtStart(qint64 taskId)
{
    // A task made current in the meantime had its own goal check.
    if (!startDrawPending_ || state_.taskId != taskId)
        return;
    ui::guarded(this, [this, taskId] {
        auto &dm = TDataModule1::instance();
        const qint64 goal = dm.GoalOfTask(taskId);
        if (dm.HasNetwork(taskId, goal))
            return;
        ui::WaitCursor wait;
        // Gone from the status bar however the build ends.
        const std::unique_ptr<QProgressBar> bar = std::make_unique<QProgressBar>();
        bar->setObjectName(QStringLiteral("NetworkBuildProgress"));
        bar->setFormat(QStringLiteral("Построение сети вывода: %p%"));
        bar->setRange(0, 100);
        bar->setValue(0);
        statusBar()->addPermanentWidget(bar.get(), 1);
        // The window shows what it has (the tree, the listings) and the bar moves while the
        // rows are written; what the user does meanwhile waits until the network is there.
        const auto step = [&bar](qsizetype done, qsizetype total) {
            bar->setValue(total > 0 ? int(done * 100 / total) : 0);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        };
        step(0, 0);
        dm.BuildIfMissing(taskId, goal, step);
    });
    ui::guarded(this, [this] { GoalObj(); });
}

void TForm1::closeEvent(QCloseEvent *event)
{
    FormClose();
    QMainWindow::closeEvent(event);
}

void TForm1::FormClose()
{
    if (!dbengine::writeSetting(QStringLiteral("Main"), QStringLiteral("Task"), QString::number(state_.taskId))) {
        // A settings file that could not be read is never written over; its own warning says so.
        const QString refused = dbengine::IniFile::takeWarning();
        ui::Prompts::instance().warning(
            this, refused.isEmpty() ? QStringLiteral("Не удалось сохранить настройки в файле %1").arg(dbengine::settingsFile())
                                    : refused);
    }
}

void TForm1::SelectTask() { treePage_->fill(); }

void TForm1::TreeView1Click()
{
    const std::optional<TNRec> rec = treePage_->currentNode();
    if (!rec)
        return;
    if (rec->taskId != 0)
        selectTaskById(rec->taskId, rec->taskName);
    SelectSubTask();
    if (rightPages_->currentWidget() == factsPage_)
        Fact_Value();
    else if (rightPages_->currentWidget() == rulesPage_)
        Rule_Cond();
}

void TForm1::selectTaskById(qint64 taskId, const QString &taskName)
{
    state_.taskId = taskId;
    state_.taskName = taskName;
    taskLabel_->setText(taskName);
    networkPage_->resetZoom();
    GoalObj();
}

void TForm1::refreshCurrentTask()
{
    if (state_.taskId == 0)
        return;
    const std::optional<QString> name = records::taskName(state_.taskId);
    if (!name) {
        // The current task was deleted: no task is current, as at a start without one.
        state_.taskId = 0;
        state_.taskName = QStringLiteral("Не определена");
    } else {
        state_.taskName = *name;
    }
    taskLabel_->setText(state_.taskName);
}

void TForm1::SelectSubTask() { networkPage_->SelectSubTask(); }

void TForm1::GoalObj()
{
    startDrawPending_ = false;
    followCasesTask();
    networkPage_->GoalObj();
}

void TForm1::FreshGraph() { networkPage_->FreshGraph(); }

void TForm1::rightPageChanged(int index)
{
    QWidget *page = rightPages_->widget(index);
    if (page == factsPage_)
        Fact_Value();
    else if (page == rulesPage_)
        Rule_Cond();
}

void TForm1::Fact_Value() { factsPage_->refresh(); }

void TForm1::Rule_Cond() { rulesPage_->refresh(); }

QWidget *TForm1::dialogPage() const { return consultationPage_; }
TDialogPanel *TForm1::dialogPanel() const { return consultationPage_->panel(); }
const consultation::Consultation &TForm1::consultation() const { return consultationPage_->consultation(); }
QComboBox *TForm1::subtaskBox() const { return networkPage_->subtaskBox(); }
QScrollArea *TForm1::networkArea() const { return networkPage_->area(); }
network::NetworkSurface *TForm1::paintBox() const { return networkPage_->surface(); }
ui::ReportPane *TForm1::factsPane() const { return factsPage_->pane(); }
ui::ReportPane *TForm1::rulesPane() const { return rulesPage_->pane(); }

void TForm1::showAbout()
{
    TfInfo info(this);
    ui::execModal(&info);
}

void TForm1::openHelp()
{
    // The page of what the user is working in: the widget with the focus names it (the tree,
    // the network, the dialogue); where nothing nearer does, the page set on the right shows
    // what the window is about.
    QWidget *focus = QApplication::focusWidget();
    QString page = ui::helpPageFor(focus && focus->window() == this ? focus : this);
    if (page == ui::helpPageFor(this))
        page = ui::helpPageFor(state_.dialogue ? static_cast<QWidget *>(consultationPage_) : rightPages_->currentWidget());
    ui::showHelp(this, page);
}
