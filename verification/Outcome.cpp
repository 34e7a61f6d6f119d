/*
 * Defines the marker that ends a stopped report and the exception for a missing task. taskName
 * reads the task's name from TTASK and throws NoTask when no row matches.
 */
#include "verification/Outcome.h"

#include "kb/Sql.h"

namespace verification {

const QString kCutShort = QStringLiteral("Проверка прервана: отчёт неполный");

NoTask::NoTask(qint64 taskId)
    : std::runtime_error(QStringLiteral("Задача № %1 не найдена").arg(taskId).toStdString()), taskId_(taskId)
{
}

// Rebuilt from taskId_ as a QString; what() holds the same words as a std::string.
QString NoTask::text() const { return QStringLiteral("Задача № %1 не найдена").arg(taskId_); }

QString taskName(qint64 taskId)
{
    kb::Query q(QStringLiteral("SELECT TASK_NAME FROM TTASK WHERE TASK_ID=") + QString::number(taskId));
    q.open();
    // An empty result means no such task, so the caller gets NoTask rather than an empty name.
    if (q.eof())
        throw NoTask(taskId);
    return q.asString(QStringLiteral("TASK_NAME"));
}

}  // namespace verification
