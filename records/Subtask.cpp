/*
 * Loads, saves, lists and removes the subtasks of a task in TSUBTASK through kb::Query.
 * saveSubtask binds named parameters and hands the statement to writeRecord, which checks that the
 * owning task still exists. subtaskList returns two statements for the list view, and
 * subtaskRemoval lists the checks that must find no rules or metarules before the delete statement
 * runs.
 */
#include "records/Subtask.h"

#include "kb/Sql.h"

namespace records {

std::optional<Subtask> loadSubtask(qint64 id)
{
    kb::Query load(QStringLiteral(" SELECT SUBTASK_ID OID, SUBTASK_NAME INAME,  COMMENTS ICOMMENTS, TASK_ID ITID, TURN ITURN  FROM TSUBTASK  WHERE SUBTASK_ID=") +
                   QString::number(id));
    load.open();
    if (load.eof())
        return std::nullopt;
    Subtask s;
    s.id = id;
    s.taskId = load.asInteger(QStringLiteral("ITID"));
    s.name = load.asString(QStringLiteral("INAME"));
    // Comments are read through kb::StreamToText rather than asString.
    s.comments = kb::StreamToText(load, QStringLiteral("ICOMMENTS"));
    s.turn = load.asString(QStringLiteral("ITURN"));
    return s;
}

// storedName is the name as it was loaded and appears in the message for an edited subtask; turn
// is bound separately from subtask.turn.
void saveSubtask(const Subtask &subtask, int turn, EditMode mode, const QString &taskName, const QString &storedName)
{
    kb::Query q;
    if (mode == EditMode::Adding) {
        q.setSql(QStringLiteral(" INSERT  INTO TSUBTASK  (SUBTASK_NAME, COMMENTS, TURN, TASK_ID)  VALUES (:P0,  :P1, :P2, :P3)"));
    } else {
        q.setSql(QStringLiteral("UPDATE TSUBTASK  SET  SUBTASK_NAME=:P0,  COMMENTS=:P1,  TURN=:P2,  TASK_ID=:P3  WHERE SUBTASK_ID=:P4"));
        // Only the update binds P4, its key; the insert lets the database assign SUBTASK_ID.
        q.setInteger(QStringLiteral("P4"), subtask.id);
    }
    q.setString(QStringLiteral("P0"), subtask.name);
    q.setMemo(QStringLiteral("P1"), subtask.comments);
    q.setFloat(QStringLiteral("P2"), turn);
    q.setFloat(QStringLiteral("P3"), double(subtask.taskId));
    // The subtask belongs to its task, which must still exist.
    writeRecord(q, mode, QStringLiteral("TSUBTASK"),
                mode == EditMode::Adding ? RecordName{QStringLiteral("новая подзадача")}
                                         : RecordName{QStringLiteral("Подзадача «%1»").arg(storedName)},
                {{QStringLiteral("TTASK"), QStringLiteral("TASK_ID"), subtask.taskId,
                  {QStringLiteral("Задача «%1»").arg(taskName)}}});
}

ListStatements subtaskList(qint64 taskId)
{
    const QString select =
        QStringLiteral("SELECT SUBTASK_ID OID, SUBTASK_NAME INAME,  COMMENTS ICOMMENTS, S.TASK_ID ITID,  TASK_NAME ITNAME , TURN ITURN  FROM TSUBTASK S, TTASK T  WHERE S.TASK_ID=T.TASK_ID  AND S.TASK_ID=") +
        QString::number(taskId);
    // The first statement gives the default order by name. The second stops after ORDER BY,
    // leaving the ordering to be added.
    return {select + QStringLiteral(" ORDER BY SUBTASK_NAME COLLATE RUSSIAN "), select + QStringLiteral(" ORDER BY ")};
}

Removal subtaskRemoval()
{
    Removal r;
    // Each check is a statement prefix ending in '=' before the subtask's key; a row found blocks
    // the removal with the message shown, the keys joined by commas.
    r.checks = {{QStringLiteral("SELECT RULE_ID FROM TRULE WHERE SUBTASK_ID="),
                 QStringLiteral("Не удалены правила этой подзадачи : "), ListFormat::Commas},
                {QStringLiteral("SELECT META_ID FROM TMETA WHERE SUBTASK_ID="),
                 QStringLiteral("Не удалены метаправила этой подзадачи : "), ListFormat::Commas},
                // A metarule that starts from the subtask would be left pointing at nothing as well.
                {QStringLiteral("SELECT META_ID FROM TMETA WHERE OLDSUBTASK_ID="),
                 QStringLiteral("Не удалены метаправила этой подзадачи : "), ListFormat::Commas}};
    r.statements = {QStringLiteral("DELETE FROM TSUBTASK WHERE SUBTASK_ID=")};
    return r;
}

}  // namespace records
