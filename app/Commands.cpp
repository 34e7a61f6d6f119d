/*
 * Holds the fixed data behind the main window's commands and menus, and the two rules that decide
 * whether they can be used. makeTable() builds the command table once, table() checks it against
 * the Command enum, and commandTable() and commandSpec() serve it; commandSpec() looks a command
 * up by using its enum value as the row index. menuTable() lists the real menus. commandEnabled()
 * and menuEnabled() turn a CommandContext, or the dialogue flag, into an enabled state.
 */
#include "app/Commands.h"

#include <array>

namespace app {

namespace {

// Tile colours shared by the glyphs of one tool-bar group: the knowledge editors, the consultation
// commands, the two outside programs, the tests, and the view commands with help. A command with
// no glyph has 0.
constexpr quint32 kEdit = 0x2e6da4, kDebug = 0xb03a2e, kApps = 0x6c3483, kTest = 0x1e8449,
                  kView = 0x7f8c8d;

// Each row follows the field order of CommandSpec. toolSlot places a command on the tool bar
// independently of the row order. Start is 21, Ormix 22, Internet 23, Results 24 and Clean 25, so
// in group 2 the two outside programs sit between Start and Results, although their rows come
// after them.
std::array<CommandSpec, kCommandCount> makeTable()
{
    using C = Command;
    using M = Menu;
    // An empty key sequence, used for every command that has no shortcut.
    const QKeySequence none;
    return {{
        {C::DbPath, "actDbPath", "&Путь к базе данных", "Путь к базе данных", {}, 0, none, M::File, false, 0, OffInDialogue, false},
        {C::OrmixPath, "actOrmixPath", "Путь к программе Ormix", "Путь к программе Ormix", {}, 0, none, M::File, false, 0, NoNeed, false},
        {C::IntPath, "actIntPath", "Путь к Интернет-приложению", "Путь к Интернет-приложению", {}, 0, none, M::File, false, 0, NoNeed, false},
        {C::Pack, "actPack", "&Упаковка данных", "Упаковка данных", {}, 0, none, M::File, false, 0, NoNeed, false},
        {C::Exit, "actExit", "В&ыход", "Выход", {}, 0, none, M::File, true, 0, NoNeed, false},
        {C::Topics, "actTopics", "&Темы", "Темы", "Т", kEdit, none, M::Edit, false, 11, OffInDialogue, false},
        {C::Tasks, "actTasks", "&Задачи", "Задачи", "З", kEdit, none, M::Edit, false, 12, OffInDialogue, false},
        {C::Subtasks, "actSubtasks", "&Подзадачи", "Подзадачи", "П", kEdit, none, M::Edit, false, 13, OffInDialogue | NeedsTask, false},
        {C::Facts, "actFacts", "&Сущности", "Сущности", "С", kEdit, none, M::Edit, false, 14, OffInDialogue | NeedsTask, false},
        {C::Values, "actValues", "З&начения", "Значения", "Зн", kEdit, none, M::Edit, false, 15, OffInDialogue | NeedsTask, false},
        {C::Rules, "actRules", "П&равила", "Правила", "Пр", kEdit, none, M::Edit, false, 16, OffInDialogue | NeedsTask, false},
        {C::Meta, "actMeta", "&Метаправила", "Метаправила", "М", kEdit, none, M::Edit, false, 17, OffInDialogue | NeedsTask, false},
        {C::Start, "actStart", "&Пуск машины вывода", "Пуск машины вывода", "▶", kDebug, QKeySequence(Qt::Key_F9), M::Debug, false, 21, OffInDialogue | NeedsEngine | NeedsTask, false},
        {C::Results, "actResults", "Результаты последнего диалога", "Результаты  последнего диалога", "Рз", kDebug, none, M::Debug, false, 24, OffInDialogue | NeedsEngine, false},
        // Cleaning is plain SQL on the engine's work tables: it needs no engine, and the engine
        // rebuilds its rows from the answers, so it is harmless during a dialogue.
        {C::Clean, "actClean", "Очистка вспомогательных таблиц", "Очистка вспомогательных таблиц", "✕", kDebug, none, M::Debug, false, 25, NoNeed, false},
        {C::Ormix, "actOrmix", "Пуск программы Ormix", "Пуск программы Ormix", "Or", kApps, none, M::Debug, true, 22, NoNeed, false},
        {C::Internet, "actInternet", "Пуск Интернет-приложения", "Пуск Интернет-приложения", "@", kApps, none, M::None, false, 23, NoNeed, false},
        {C::TestFull, "actTestFull", "Тест полноты правил", "Тест полноты ", "Тп", kTest, none, M::Debug, false, 31, OffInDialogue | NeedsTask, false},
        {C::TestConf, "actTestConf", "Тест непротиворечивости правил", "Тест непротиворечивости ", "Тн", kTest, none, M::Debug, false, 32, OffInDialogue | NeedsTask, false},
        {C::TestLink, "actTestLink", "Тест связанности", "Тест связанности", "Тс", kTest, none, M::Debug, false, 33, OffInDialogue | NeedsTask, false},
        {C::TestAnalysis, "actTestAnalysis", "Анализ базы знаний", "Анализ базы знаний", "Ан", kTest, none, M::Debug, false, 34, OffInDialogue | NeedsTask, false},
        {C::Cases, "actCases", "Примеры", "Примеры консультаций задачи и их проверка", "Пм", kTest, none, M::Debug, false, 35, OffInDialogue | NeedsTask, false},
        {C::ZoomIn, "actZoomIn", "&Увеличить", "Увеличить", "+", kView, QKeySequence(Qt::CTRL | Qt::Key_Plus), M::View, false, 42, NoNeed, false},
        {C::ZoomOut, "actZoomOut", "У&меньшить", "Уменьшить", "−", kView, QKeySequence(Qt::CTRL | Qt::Key_Minus), M::View, false, 43, NoNeed, false},
        {C::ZoomReset, "actZoomReset", "&Исходный масштаб", "Исходный масштаб", {}, 0, QKeySequence(Qt::CTRL | Qt::Key_0), M::View, false, 0, NoNeed, false},
        {C::Rotate, "actRotate", "&Повернуть", "Повернуть", "↻", kView, none, M::View, false, 41, NoNeed, false},
        // Drawing only: the network's rows keep their order whichever way it is drawn.
        {C::OrderVertices, "actOrderVertices", "Упорядочить &вершины", "Упорядочить вершины внутри уровней, чтобы рёбра реже пересекались", {}, 0, none, M::View, true, 0, NoNeed, true},
        {C::FindVertex, "actFindVertex", "&Найти вершину...", "Найти вершину сети вывода по имени сущности или номеру правила", {}, 0, QKeySequence(Qt::CTRL | Qt::Key_F), M::View, false, 0, NoNeed, false},
        {C::About, "actAbout", "&О программе", "О программе", {}, 0, none, M::Help, false, 0, NoNeed, false},
        {C::Help, "actHelp", "Оглавление справочника", "Оглавление справочника", "?", kView, QKeySequence(Qt::Key_F1), M::Help, false, 51, NoNeed, false},
    }};
}

// The table is made once, on the first call, in a function-local static. The order check runs only
// in builds where Q_ASSERT is active.
const std::array<CommandSpec, kCommandCount> &table()
{
    static const std::array<CommandSpec, kCommandCount> t = [] {
        auto made = makeTable();
        // The enum and the table are kept in one order, so that a command is found by index.
        for (int i = 0; i < kCommandCount; ++i)
            Q_ASSERT(int(made[size_t(i)].id) == i);
        return made;
    }();
    return t;
}

}  // namespace

std::span<const CommandSpec> commandTable() { return table(); }

// No search is done, because the enum value is the row index that table() checks. For example,
// Command::Start has the value 12 and gives row 12.
const CommandSpec &commandSpec(Command id) { return table()[size_t(id)]; }

std::span<const MenuSpec> menuTable()
{
    // Holds one entry fewer than kMenuCount, because Menu::None is not a menu but the place of
    // tool-bar-only commands such as Internet. Only Edit and Debug are switched off as a whole
    // while a dialogue runs.
    static const std::array<MenuSpec, kMenuCount - 1> menus = {{
        {Menu::File, "mFile", "&Файл", false},
        {Menu::Edit, "mEdit", "&Редактор", true},
        {Menu::Debug, "mDebug", "&Отладка", true},
        {Menu::View, "mView", "&Вид", false},
        {Menu::Help, "mHelp", "&Справка", false},
    }};
    return menus;
}

// Each check can only refuse, and the first one that applies decides. For example, Start has
// NeedsEngine and OffInDialogue, so with engineLoaded false it is off whatever dialogue says.
// Clean, with NoNeed, stays on as long as available is true.
bool commandEnabled(const CommandSpec &entry, const CommandContext &context)
{
    if (!context.available)
        return false;
    if ((entry.needs & NeedsEngine) && !context.engineLoaded)
        return false;
    if ((entry.needs & OffInDialogue) && context.dialogue)
        return false;
    // A missing current task is not a reason to disable: the command says what to do.
    return true;
}

// For example, the Debug menu while a dialogue runs gives false, and the File menu gives true
// either way.
bool menuEnabled(const MenuSpec &entry, bool dialogue) { return !(entry.offInDialogue && dialogue); }

QString noTaskMessage()
{
    // Shared text for the commands with NeedsTask when no task is current; it sends the user to
    // the tree of topics and tasks.
    return QStringLiteral("Текущая задача не выбрана. Выберите задачу в дереве «Темы, задачи».");
}

}  // namespace app
