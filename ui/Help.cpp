/*
 * Provides the manual viewer and F1 help. A page name becomes a local file URL under the manual
 * directory. helpPageFor picks the page for a widget from its own property or from a table of
 * window classes. showHelp opens or reuses one HelpWindow child per top-level window. The
 * directory override and the topic table are function-local statics that the setters replace; the
 * table is a span, so the caller's array must outlive its use. installHelpKey installs one
 * application-wide filter that sends unmodified F1 through these.
 */
#include "ui/Help.h"

#include "dbengine/Paths.h"
#include "ui/FormSize.h"
#include "ui/Prompts.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QStyle>
#include <QTextBrowser>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace ui {

namespace {

QString &manualDirectoryOverride()
{
    // Empty means no override, and the directory next to the program is used.
    static QString directory;
    return directory;
}

std::span<const HelpTopic> &topicTable()
{
    static std::span<const HelpTopic> table;
    return table;
}

const QString kContents = QStringLiteral("index.html");

// A page as "file.html#anchor" split into the file's path and the anchor.
QUrl pageUrl(const QString &page)
{
    // Example: "rules.html#goal" gives the file rules.html in the manual directory with the
    // fragment "goal".
    const qsizetype hash = page.indexOf(QLatin1Char('#'));
    const QString file = hash < 0 ? page : page.left(hash);
    QUrl url = QUrl::fromLocalFile(QDir(manualDirectory()).filePath(file));
    if (hash >= 0)
        url.setFragment(page.mid(hash + 1));
    return url;
}

// F1 anywhere: the page of the widget with the focus, in the help window of its window.
class HelpKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget)
            return false;
        QWidget *window = widget->window();
        // In the manual itself F1 leads to its contents.
        if (auto *help = qobject_cast<HelpWindow *>(window)) {
            help->showPage(kContents);
            return true;
        }
        QWidget *focus = QApplication::focusWidget();
        // The focus widget is used only when it sits in the same window as the key event's target;
        // otherwise the target itself is used.
        const QWidget *start = focus && focus->window() == window ? focus : widget;
        showHelp(window, helpPageFor(start));
        // F1 is consumed even when showHelp finds no page.
        return true;
    }
};

}  // namespace

QString manualDirectory()
{
    if (!manualDirectoryOverride().isEmpty())
        return manualDirectoryOverride();
    return dbengine::programDir() + QStringLiteral("manual");
}

void setManualDirectory(const QString &directory) { manualDirectoryOverride() = directory; }

void setHelpTopics(std::span<const HelpTopic> topics) { topicTable() = topics; }

std::span<const HelpTopic> helpTopics() { return topicTable(); }

QString helpPageFor(const QWidget *widget)
{
    // The walk goes up the parents, and the nearest widget with a page property or a listed class
    // wins; each widget's own property is checked before its classes.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QVariant own = w->property(helpPageProperty);
        if (own.isValid() && !own.toString().isEmpty())
            return own.toString();
        // The class itself first, then its bases: a test window of its own before the
        // common page of all test windows.
        for (const QMetaObject *m = w->metaObject(); m; m = m->superClass())
            for (const HelpTopic &topic : topicTable())
                if (topic.window == m)
                    return QString::fromUtf8(topic.page);
    }
    // A widget with no page anywhere up its parents gets the contents page.
    return kContents;
}

HelpWindow::HelpWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("HelpWindow"));
    // Closing destroys the window; the next showHelp creates a fresh one.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Справочник Zelmora"));
    resize(900, 700);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *tools = new QToolBar(this);
    tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    back_ = tools->addAction(style()->standardIcon(QStyle::SP_ArrowBack), QStringLiteral("Назад"));
    back_->setShortcut(QKeySequence::Back);
    back_->setToolTip(QStringLiteral("Назад (Alt+Влево)"));
    forward_ = tools->addAction(style()->standardIcon(QStyle::SP_ArrowForward), QStringLiteral("Вперёд"));
    forward_->setShortcut(QKeySequence::Forward);
    forward_->setToolTip(QStringLiteral("Вперёд (Alt+Вправо)"));
    QAction *home = tools->addAction(style()->standardIcon(QStyle::SP_DirHomeIcon), QStringLiteral("Оглавление"));
    home->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Home));
    home->setToolTip(QStringLiteral("Оглавление справочника (Alt+Home)"));
    // The action is added to the window itself, so Esc closes it wherever the focus is inside.
    QAction *close = new QAction(this);
    close->setShortcut(QKeySequence(Qt::Key_Escape));
    addAction(close);
    layout->addWidget(tools);

    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("HelpBrowser"));
    // Pages of the manual open here; an address on the Internet opens in the system's browser.
    browser_->setOpenExternalLinks(true);
    layout->addWidget(browser_, 1);

    // Both start disabled and follow the browser's history signals from then on.
    back_->setEnabled(false);
    forward_->setEnabled(false);
    connect(back_, &QAction::triggered, browser_, &QTextBrowser::backward);
    connect(forward_, &QAction::triggered, browser_, &QTextBrowser::forward);
    connect(home, &QAction::triggered, this, [this] { showPage(kContents); });
    connect(close, &QAction::triggered, this, &QWidget::close);
    connect(browser_, &QTextBrowser::backwardAvailable, back_, &QAction::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward_, &QAction::setEnabled);
    // The title follows the page's HTML title; a page without one shows the bare caption.
    connect(browser_, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = browser_->documentTitle();
        setWindowTitle(title.isEmpty() ? QStringLiteral("Справочник Zelmora")
                                       : QStringLiteral("Справочник Zelmora — ") + title);
    });
    // The help window's size is kept under its own section, "Help".
    rememberFormSize(this, QStringLiteral("Help"));
}

void HelpWindow::showPage(const QString &page) { browser_->setSource(pageUrl(page)); }

QString HelpWindow::currentPage() const
{
    const QUrl source = browser_->source();
    // Only the file name is kept, with its fragment, in the same form that showPage takes.
    QString page = QFileInfo(source.toLocalFile()).fileName();
    if (source.hasFragment())
        page += QLatin1Char('#') + source.fragment();
    return page;
}

HelpWindow *showHelp(QWidget *from, const QString &page)
{
    QWidget *window = from ? from->window() : nullptr;
    // A menu or another popup closes at the next click: the help belongs to the window that
    // opened it.
    while (window && (window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip) &&
           window->parentWidget())
        window = window->parentWidget()->window();
    const QUrl url = pageUrl(page);
    // Checking for index.html tells a missing manual apart from a single missing page, and each
    // gets its own message.
    if (!QFileInfo::exists(url.toLocalFile())) {
        const bool noManual = !QFileInfo::exists(QDir(manualDirectory()).filePath(kContents));
        Prompts::instance().warning(
            window, noManual ? QStringLiteral("Справочник не найден: нет файла %1.\nСправочник "
                                              "устанавливается вместе с программой в каталог "
                                              "«manual» рядом с ней.")
                                   .arg(QDir::toNativeSeparators(QDir(manualDirectory()).filePath(kContents)))
                             : QStringLiteral("В справочнике нет страницы %1.")
                                   .arg(QDir::toNativeSeparators(url.toLocalFile())));
        return nullptr;
    }
    HelpWindow *help = nullptr;
    // Help windows are created as children of the window, so an existing one is found among its
    // children and reused; with no window a new parentless one is made each time.
    if (window)
        for (QObject *child : window->children())
            if ((help = qobject_cast<HelpWindow *>(child)))
                break;
    if (!help)
        help = new HelpWindow(window);
    help->showPage(page);
    help->show();
    help->raise();
    help->activateWindow();
    return help;
}

void installHelpKey()
{
    static HelpKeyFilter *filter = nullptr;
    // Installed only once, and only after the QApplication exists.
    if (filter || !qApp)
        return;
    filter = new HelpKeyFilter(qApp);
    qApp->installEventFilter(filter);
}

}  // namespace ui
