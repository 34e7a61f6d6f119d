// pack: packing the tables without a display, through the same code as the packing dialog.

#include "cli/Cli.h"

#include "maintenance/Packing.h"

namespace {

int packCommand(cli::Context &c)
{
    c.openKnowledgeBase();
    maintenance::packKnowledgeBase(c.flag(QStringLiteral("--all")), [&c](int, const QString &table) {
        // Each table as it is packed: a long run shows how far it has come. A packing is not
        // broken off for a line that could not be written; the end of the command reports it.
        c.out << table << '\n';
        c.out.flush();
    });
    c.out << "Упаковка завершена\n";
    return 0;
}

ZELMORA_CLI_COMMAND("pack", "[--all]",
                    "упаковать рабочие таблицы (с --all — все таблицы, начиная с таблиц знаний)", packCommand);

}  // namespace
