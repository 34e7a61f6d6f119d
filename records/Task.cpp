/*
 * Reads, writes, lists and removes tasks in TTASK, and answers small questions about one task: its
 * name, how many entities and rules it has, and its goal entity. Loading and the list join each
 * task with its topic in TTOPIC. Saving binds the fields on a kb::Query and hands the statement to
 * writeRecord, together with a reference to the topic. The list and removal pieces are statement
 * prefixes that end at ORDER BY or at '=', for the caller to complete.
 */
#include "records/Task.h"

#include "kb/Sql.h"

namespace records {

std::optional<Task> loadTask(qint64 id)
{
    kb::Query load(QStringLiteral("SELECT  TASK_NAME INAME, TRUSTLIMIT ITRUST,  A.DESCRIPTION IDESC, A.TOPIC_ID ITID,  TOPIC_NAME ITNAME, TASK_PICTURE  IPICTURE   FROM TTASK A, TTOPIC O  WHERE O.TOPIC_ID=A.TOPIC_ID AND TASK_ID=") +
                   QString::number(id));
    load.open();
    // The statement reads the task with its topic: a task whose topic is missing is still there.
    if (load.eof() && kb::scalarInteger(QStringLiteral("SELECT COUNT(*) FROM TTASK WHERE TASK_ID=") +
                                        QString::number(id)) == 0)
        return std::nullopt;
    // When the join gave no row but the task exists, the fields below are read with no current
    // row; the header says such a task is loaded with its fields empty.
    Task task;
    task.id = id;
    task.topicId = load.asInteger(QStringLiteral("ITID"));
    task.topicName = load.asString(QStringLiteral("ITNAME"));
    task.name = load.asString(QStringLiteral("INAME"));
    task.description = kb::StreamToText(load, QStringLiteral("IDESC"));
    task.picture = load.asBlob(QStringLiteral("IPICTURE"));
    // The threshold stays the stored text here; saveTask writes its separate int argument, not
    // this field.
    task.threshold = load.asString(QStringLiteral("ITRUST"));
    return task;
}

void saveTask(const Task &task, int threshold, EditMode mode, const QString &storedName)
{
    const double topicId = double(task.topicId);
    kb::Query q;
    // The two statements number their parameters differently. On insert P4 is the topic and P5 the
    // picture; on update P4 is the picture, P5 the topic and P6 the task id. So these are bound
    // per branch, while P0 to P3 mean the same in both.
    if (mode == EditMode::Adding) {
        q.setSql(QStringLiteral("INSERT  INTO TTASK(TASK_NAME, GOALFACT_ID, TRUSTLIMIT, DESCRIPTION, TOPIC_ID, TASK_PICTURE) VALUES (:P0, :P1, :P2, :P3, :P4, :P5)"));
        q.setFloat(QStringLiteral("P4"), topicId);
        q.setBlob(QStringLiteral("P5"), task.picture);
    } else {
        q.setSql(QStringLiteral(" UPDATE TTASK  SET  TASK_NAME=:P0,  GOALFACT_ID=:P1,  TRUSTLIMIT=:P2,  DESCRIPTION=:P3,  TASK_PICTURE=:P4,  TOPIC_ID=:P5  WHERE TASK_ID=:P6 "));
        q.setBlob(QStringLiteral("P4"), task.picture);
        q.setFloat(QStringLiteral("P5"), topicId);
        q.setInteger(QStringLiteral("P6"), task.id);
    }
    q.setString(QStringLiteral("P0"), task.name);
    // GOALFACT_ID is always written as 1; taskGoal finds the goal through TFACT's GOAL column
    // instead.
    q.setFloat(QStringLiteral("P1"), 1);
    // The threshold comes from the int argument; task.threshold is not written.
    q.setFloat(QStringLiteral("P2"), threshold);
    q.setMemo(QStringLiteral("P3"), task.description);
    // A new task goes under a topic that must still exist.
    const QList<RecordRef> topic{{QStringLiteral("TTOPIC"), QStringLiteral("TOPIC_ID"), task.topicId,
                                  {QStringLiteral("Тема «%1»").arg(task.topicName)}}};
    // The topic reference goes to writeRecord in both modes. A change is named by the name as
    // loaded, not the edited one.
    writeRecord(q, mode, QStringLiteral("TTASK"),
                mode == EditMode::Adding ? RecordName{QStringLiteral("новая задача")}
                                         : RecordName{QStringLiteral("Задача «%1»").arg(storedName)},
                topic);
}

ListStatements taskList()
{
    const QString select = QStringLiteral(
        "SELECT TASK_ID OID, TASK_NAME INAME,  TRUSTLIMIT ITRUST, DESCRIPTION IDESC, O.TOPIC_ID ITID,  TOPIC_NAME ITNAME   FROM TTASK A, TTOPIC O   WHERE A.TOPIC_ID=O.TOPIC_ID AND TASK_ID>0");
    // The first statement sorts by name in Russian collation; the second ends at ORDER BY, so that
    // a clicked column can be appended. The inner join leaves out tasks whose topic is missing,
    // and TASK_ID>0 leaves out ids of zero and below.
    return {select + QStringLiteral(" ORDER BY TASK_NAME COLLATE RUSSIAN"), select + QStringLiteral("  ORDER BY ")};
}

Removal taskRemoval()
{
    Removal r;
    // Each check is a prefix ending at '=' that the task id completes. Only the TTASK row is
    // deleted, so subtasks and entities have to be gone first.
    r.checks = {{QStringLiteral("SELECT SUBTASK_NAME FROM TSUBTASK WHERE TASK_ID="),
                 QStringLiteral("Не удалены подзадачи этой задачи : "), ListFormat::QuotedLines},
                {QStringLiteral("SELECT FACT_NAME FROM TFACT WHERE TASK_ID="),
                 QStringLiteral("Не удалены сущности этой задачи : "), ListFormat::QuotedLines}};
    r.statements = {QStringLiteral("DELETE FROM TTASK WHERE TASK_ID=")};
    return r;
}

qint64 taskFactCount(qint64 taskId)
{
    return kb::scalarInteger(QStringLiteral("select count(*) from TFACT where TASK_ID=") + QString::number(taskId));
}

qint64 taskRuleCount(qint64 taskId)
{
    return kb::scalarInteger(QStringLiteral("select count(*) from TRULE where TASK_ID=") + QString::number(taskId));
}

std::optional<QString> taskName(qint64 taskId)
{
    kb::Query q(QStringLiteral("SELECT TASK_NAME FROM TTASK WHERE TASK_ID=") + QString::number(taskId));
    q.open();
    if (q.eof())
        return std::nullopt;
    return q.asString(QStringLiteral("TASK_NAME"));
}

qint64 taskGoal(qint64 taskId)
{
    // The id is bound rather than spliced into the statement. Example: entities 7 (GOAL 0), 9
    // (GOAL 1) and 12 (GOAL 2) give 9, because ORDER BY FACT_ID returns the lowest id among
    // several goals.
    kb::Query f(QStringLiteral("SELECT FACT_ID FROM TFACT WHERE TASK_ID=:P0 AND GOAL>0 ORDER BY FACT_ID"));
    f.setInteger(QStringLiteral("P0"), taskId);
    f.open();
    return f.eof() ? 0 : f.asInteger(QStringLiteral("FACT_ID"));
}

}  // namespace records
