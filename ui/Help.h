#pragma once
// The manual: HTML pages installed in the directory "manual" beside the program, read in a
// help window of the program's own (a QTextBrowser with back, forward and the contents), so
// that help works without a browser, offline, and the same on every desktop.
//
// F1 opens the manual at the page of the window in use. Which page belongs to which window is
// one table handed over at start (the composition root knows every window); a widget may also
// name its own page with the property helpPageProperty (pages hosted inside the main window).

#include <QMetaObject>
#include <QString>
#include <QWidget>

#include <span>

class QAction;
class QTextBrowser;
class QUrl;

namespace ui {

// A window class and its page in the manual: a file of the manual with an optional anchor,
// as "rules.html#conditions".
struct HelpTopic {
    const QMetaObject *window;
    const char *page;
};

// The page of a widget that names its own, a QString property.
inline constexpr char helpPageProperty[] = "zelmoraHelpPage";

// The manual's directory: "manual" in the program directory unless a test set another.
QString manualDirectory();
void setManualDirectory(const QString &directory);

// The table of window classes and their pages (not copied: a static table).
void setHelpTopics(std::span<const HelpTopic> topics);
std::span<const HelpTopic> helpTopics();

// The page for a widget: the nearest widget up its parents that names a page by property or
// whose class (or a base class) is in the table; "index.html" when none does.
QString helpPageFor(const QWidget *widget);

// The manual's own window.
class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget *parent = nullptr);

    // Shows a page given as "file.html#anchor" relative to the manual's directory.
    void showPage(const QString &page);
    QTextBrowser *browser() const { return browser_; }
    // The file and anchor shown, as "file.html#anchor" ("file.html" without an anchor).
    QString currentPage() const;

private:
    QTextBrowser *browser_ = nullptr;
    QAction *back_ = nullptr;
    QAction *forward_ = nullptr;
};

// Opens the manual at a page, in the help window of the window that `from` belongs to (one
// help window per window; a modal form keeps its help usable, since the help window is its
// child). When the manual or the page is missing, says so and returns nullptr.
HelpWindow *showHelp(QWidget *from, const QString &page);

// Makes F1 open the manual at the page of the window in use everywhere in the program: in
// every form, modal or not, that has no F1 command of its own. Installed once at start.
void installHelpKey();

}  // namespace ui
