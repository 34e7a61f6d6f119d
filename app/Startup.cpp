/*
 * Runs the start-up steps that need no window: registers the database alias on the sample
 * directory when it is missing, and picks the current task either by its remembered number or as
 * the first task in Russian name order.
 */
#include "app/Startup.h"

#include "dbengine/Aliases.h"
#include "dbengine/Paths.h"
#include "kb/Sql.h"

namespace app {

QString checkAlias()
{
    using namespace dbengine;
    if (AliasExists(kAliasName))
        return {};
    RegisterAlias(kAliasName, programDir() + QStringLiteral("DB_SAMPLE"), kDriverParadox);
    return QStringLiteral("Зарегистрирована База данных ") + kAliasName + u'.';
}

CurrentTask chooseCurrentTask(qint64 rememberedTask)
{
    CurrentTask task;
    // A remembered task is never replaced by another: when its row is gone only the fallback name
    // is set and id stays 0.
    if (rememberedTask != 0) {
        kb::Query q(QStringLiteral("select * from ttask where task_id=") + QString::number(rememberedTask));
        q.open();
        if (!q.eof()) {
            task.id = q.asInteger(QStringLiteral("Task_id"));
            task.name = q.asString(QStringLiteral("Task_name"));
        } else {
            task.name = QStringLiteral("Не определена");
        }
        return task;
    }
    kb::Query q(QStringLiteral("SELECT * FROM TTASK ORDER BY TASK_NAME COLLATE RUSSIAN"));
    q.open();
    if (!q.eof()) {
        task.id = q.asInteger(QStringLiteral("Task_id"));
        task.name = q.asString(QStringLiteral("Task_name"));
    }
    return task;
}

}  // namespace app
