#include "maintenance/Packing.h"

#include "consultation/UseDLL.h"
#include "dbengine/Aliases.h"
#include "dbengine/Session.h"
#include "kb/Sql.h"

namespace maintenance {

void packKnowledgeBase(bool withKnowledgeBase, const dbengine::PackProgress &packed, int busyTimeoutMs)
{
    dbengine::Session &session = dbengine::Session::instance();
    // Packing rewrites the database file of a knowledge base in a directory; a server keeps
    // its own space (its VACUUM) and is not ours to rewrite.
    const auto refuseServer = [](const dbengine::Source &s) {
        throw kb::DbError(QStringLiteral("Упаковка применяется только к базе знаний в каталоге; база знаний "
                                         "«%1» лежит на сервере PostgreSQL «%2», который сам "
                                         "освобождает место удалённых записей")
                              .arg(s.database, s.server()));
    };
    if (session.isOpen() && session.source().isServer())
        refuseServer(session.source());
    QString directory = session.directory();
    if (directory.isEmpty()) {
        try {
            if (dbengine::AliasConfig::isServer(dbengine::kAliasName))
                refuseServer(dbengine::AliasConfig::source(dbengine::kAliasName));
            directory = dbengine::AliasConfig::directory(dbengine::kAliasName);
        } catch (const dbengine::ConfigError &e) {
            throw kb::DbError(e.text());
        }
    }
    if (directory.isEmpty())
        throw kb::DbError(QStringLiteral("Псевдоним базы данных %1 не найден").arg(dbengine::kAliasName));

    // Every connection of this program lets go of the file: the engine library's, then the
    // program's own (no statement of the program is open between two commands).
    consultation::UseDLL::instance().closeBase();
    const bool wasOpen = session.isOpen();
    session.close();
    try {
        dbengine::packDatabase(directory, withKnowledgeBase, packed, busyTimeoutMs);
    } catch (...) {
        // The program goes on working on its tables; the packing error is the one to tell.
        if (wasOpen) {
            try {
                session.reopen();
            } catch (...) {
            }
        }
        throw;
    }
    if (wasOpen)
        session.reopen();
}

}  // namespace maintenance
