#pragma once
// The main window's command table: every command of the menus and the tool bar with its
// caption, hint, glyph, shortcut and place, and the rules that decide when it is enabled.
// The menus and the tool bar are built from the table, and commandEnabled() is the one place
// that decides whether a command can be used now. Commands are named by the Command enum.

#include <QKeySequence>
#include <QString>

#include <span>

namespace app {

enum class Command {
    DbPath, OrmixPath, IntPath, Pack, Exit,
    Topics, Tasks, Subtasks, Facts, Values, Rules, Meta,
    Start, Results, Clean, Ormix, Internet,
    TestFull, TestConf, TestLink, TestAnalysis, Cases,
    ZoomIn, ZoomOut, ZoomReset, Rotate, OrderVertices, FindVertex,
    About, Help,
};
inline constexpr int kCommandCount = int(Command::Help) + 1;

enum class Menu { None, File, Edit, Debug, View, Help };
inline constexpr int kMenuCount = int(Menu::Help) + 1;

// What a command needs; a command without the thing it needs is disabled (NeedsEngine,
// OffInDialogue) or explains what is missing when used (NeedsTask).
enum Need : unsigned {
    NoNeed = 0,
    NeedsTask = 1,       // works on the current task: without one the user is asked to choose
    NeedsEngine = 2,     // runs or explains a consultation: needs the engine library
    OffInDialogue = 4,   // edits the knowledge base or starts a test: not while a dialogue runs
};

struct CommandSpec {
    Command id;
    const char *objectName;  // for the look of the window in tests and screenshots
    QString caption;         // menu text with its access key
    QString hint;            // tool tip and status-bar text
    QString glyph;           // tool-bar picture; empty: not on the tool bar
    quint32 colour;          // the glyph tile's colour
    QKeySequence shortcut;
    Menu menu;               // the menu it is in (in the table's order), None: tool bar only
    bool separatorBefore;    // in its menu
    int toolSlot;            // place on the tool bar: group * 10 + position; 0: not there
    unsigned needs;
    bool checkable;          // an on/off item (its state is the window's to keep)
};

// The whole table, in menu order.
std::span<const CommandSpec> commandTable();
const CommandSpec &commandSpec(Command id);

struct MenuSpec {
    Menu id;
    const char *objectName;
    QString caption;
    bool offInDialogue;  // the whole menu is disabled while a dialogue runs
};
std::span<const MenuSpec> menuTable();

// What the enabled state depends on.
struct CommandContext {
    bool available = true;     // the command's window or action is part of the program
    bool engineLoaded = true;  // the engine library was loaded at start
    bool dialogue = false;     // a consultation is running
};

bool commandEnabled(const CommandSpec &entry, const CommandContext &context);
bool menuEnabled(const MenuSpec &entry, bool dialogue);

// The message of a command that needs a current task when there is none.
QString noTaskMessage();

}  // namespace app
