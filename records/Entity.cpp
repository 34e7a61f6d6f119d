/*
 * Loads, writes and removes entities in TFACT, and supplies the SQL and the lookups that the
 * entity, rule and condition forms use. saveEntity binds the fields by parameter name and passes
 * the statement to writeRecord. writeRecord checks that the task still exists and, when asked,
 * clears the task's goal mark in the same transaction before the statement runs. Deletion goes
 * through a Removal: entityRemoval lists the checks, deletionRefusal runs them, and removeRecord
 * deletes only when none refuses. DeleteFact performs these steps in that order.
 */
#include "records/Entity.h"

#include "kb/Sql.h"

namespace records {

std::optional<Entity> loadEntity(qint64 id)
{
    kb::Query load(QStringLiteral("SELECT FACT_NAME INAME, FACT_SHORT ISHORT, FACT_PICTURE,  FACT_QUESTION IQUESTION, GOAL IGOAL, COMPLEX ICOMPLEX, NON_DET,  ALIAS IALIAS, MULTY IMULTY, FACT_TEXT ITEXT, NORMAL INORMAL, TYPE  FROM TFACT WHERE FACT_ID=") +
                   QString::number(id));
    load.open();
    if (load.eof())
        return std::nullopt;
    Entity e;
    e.id = id;
    // COMPLEX is read as a 64-bit integer and narrowed to int.
    e.complexity = int(load.asInteger(QStringLiteral("ICOMPLEX")));
    e.shortName = load.asString(QStringLiteral("ISHORT"));
    e.alias = load.asString(QStringLiteral("IALIAS"));
    e.name = load.asString(QStringLiteral("INAME"));
    e.question = load.asString(QStringLiteral("IQUESTION"));
    // ITEXT is read through kb::StreamToText instead of asString.
    e.text = kb::StreamToText(load, QStringLiteral("ITEXT"));
    // Flags are stored as numbers; any nonzero value reads as true.
    e.goal = load.asInteger(QStringLiteral("IGOAL")) != 0;
    e.nonDet = load.asInteger(QStringLiteral("NON_DET")) != 0;
    e.multy = load.asInteger(QStringLiteral("IMULTY")) != 0;
    e.normal = load.asInteger(QStringLiteral("INORMAL")) != 0;
    e.type = load.asString(QStringLiteral("TYPE"));
    e.picture = load.asBlob(QStringLiteral("FACT_PICTURE"));
    return e;
}

bool goalHeldByAnother(qint64 taskId, qint64 factId)
{
    // Only the first marked row is compared. Example: if task 3 has the mark on fact 7, then (3,
    // 7) gives false and (3, 8) gives true.
    kb::Query goal(QStringLiteral("select fact_id from tfact where task_id=") + QString::number(taskId) +
                   QStringLiteral(" and goal>0"));
    goal.open();
    return !goal.eof() && goal.asInteger(QStringLiteral("fact_id")) != factId;
}

void saveEntity(const Entity &entity, EditMode mode, const QString &taskName, const QString &storedName, bool moveGoal)
{
    const bool adding = mode == EditMode::Adding;
    kb::Query q;
    if (adding) {
        // Parameter names do not follow the column order (ALIAS is P2, MULTY P6, COMPLEX P7).
        // Binding is by name, so the order of the set calls does not matter. TYPE is written only
        // here, so a change never alters a stored type.
        q.setSql(QStringLiteral("INSERT INTO TFACT(FACT_NAME, FACT_SHORT,FACT_QUESTION, TASK_ID, GOAL, COMPLEX, ALIAS, MULTY, FACT_TEXT, NORMAL, TYPE, FACT_PICTURE, NON_DET)VALUES (:P0, :P1, :P3, :P4 , :P5, :P7, :P2, :P6, :P8, :P9,  :P10, :P11, :P12)"));
        q.setString(QStringLiteral("P0"), entity.name);
        q.setString(QStringLiteral("P1"), entity.shortName);
        q.setString(QStringLiteral("P2"), entity.alias);
        q.setFloat(QStringLiteral("P6"), entity.multy ? 1 : 0);
        q.setFloat(QStringLiteral("P7"), entity.complexity);
        q.setString(QStringLiteral("P10"), entity.type);
    } else {
        q.setSql(QStringLiteral(" UPDATE TFACT SET  FACT_NAME=:P1, FACT_SHORT=:P2, FACT_QUESTION=:P3, TASK_ID=:P4, GOAL=:P5, COMPLEX=:P6, ALIAS=:P7, MULTY=:P8, FACT_TEXT=:P9, NORMAL=:P10, FACT_PICTURE=:P11, NON_DET=:P12  WHERE FACT_ID=:P0"));
        q.setInteger(QStringLiteral("P0"), entity.id);
        q.setString(QStringLiteral("P1"), entity.name);
        q.setString(QStringLiteral("P2"), entity.shortName);
        q.setFloat(QStringLiteral("P6"), entity.complexity);
        q.setString(QStringLiteral("P7"), entity.alias);
        q.setFloat(QStringLiteral("P8"), entity.multy ? 1 : 0);
    }
    q.setString(QStringLiteral("P3"), entity.question);
    q.setFloat(QStringLiteral("P4"), double(entity.taskId));
    q.setFloat(QStringLiteral("P5"), entity.goal ? 1 : 0);
    // From P8 on, the same name means a different column: the text is P8 on insert and P9 on
    // update, and NORMAL is P9 on insert and P10 on update.
    q.setMemo(adding ? QStringLiteral("P8") : QStringLiteral("P9"), entity.text);
    q.setFloat(adding ? QStringLiteral("P9") : QStringLiteral("P10"), entity.normal ? 1 : 0);
    // P11 and P12 are the picture and NON_DET in both statements.
    q.setBlob(QStringLiteral("P11"), entity.picture);
    q.setFloat(QStringLiteral("P12"), entity.nonDet ? 1 : 0);

    // Moving the goal mark and writing the entity succeed or fail together, also when the
    // entity or its task was deleted by another user meanwhile.
    const QString task = QString::number(entity.taskId);
    writeRecord(q, mode, QStringLiteral("TFACT"),
                adding ? RecordName{QStringLiteral("новая сущность")}
                       : RecordName{QStringLiteral("Сущность «%1»").arg(storedName)},
                {{QStringLiteral("TTASK"), QStringLiteral("TASK_ID"), entity.taskId,
                  {QStringLiteral("Задача «%1»").arg(taskName)}}},
                [&] {
                    // This runs after the task check and before the statement. It clears GOAL on
                    // every entity of the task, including this one, and the statement then writes
                    // this entity's own goal value.
                    if (moveGoal)
                        kb::execSql(QStringLiteral("UPDATE TFACT SET GOAL=0 WHERE TASK_ID=") + task);
                });
}

ListStatements entityList(qint64 taskId)
{
    const QString select =
        QStringLiteral("SELECT  FACT_ID OID, FACT_NAME INAME, FACT_SHORT ISHORT,  FACT_QUESTION IQUESTION,  GOAL IGOAL, COMPLEX ICOMPLEX, NON_DET,  ALIAS IALIAS, MULTY IMULTY, FACT_TEXT ITEXT, NORMAL INORMAL  FROM TFACT  WHERE TASK_ID>0 AND TASK_ID=") +
        QString::number(taskId);
    // The second statement ends with " ORDER BY ", and the list appends the clicked column's alias
    // to it.
    return {select + QStringLiteral(" ORDER BY FACT_NAME COLLATE RUSSIAN"), select + QStringLiteral(" ORDER BY ")};
}

QString entityDeleteFailedMessage()
{
    // QChar(13) is a carriage return that splits the message in two.
    return QStringLiteral("Удаление не прошло.Возможно данная сущность") + QChar(13) +
           QStringLiteral(" используется в заключениях или условиях правил или метаправил.");
}

Removal entityRemoval()
{
    // The knowledge base does not enforce its references, so the rules and conditions that use
    // the entity are looked up here; they refuse the deletion with the message of a refused
    // delete statement.
    const QString failed = entityDeleteFailedMessage();
    Removal r;
    // The first check lists the entity's values, separated by commas. The other two have listItems
    // false, so a single row in TRULE or TCONDITION refuses with the failed text alone.
    r.checks = {{QStringLiteral("SELECT VALUE_MEAN FROM  TVALUE  WHERE FACT_ID="),
                 QStringLiteral("Не удалены значения этой сущности: "), ListFormat::Commas},
                {QStringLiteral("SELECT RULE_ID FROM TRULE WHERE FACT_ID="), failed, ListFormat::Commas, false},
                {QStringLiteral("SELECT COND_ID FROM TCONDITION WHERE FACT_ID="), failed, ListFormat::Commas, false}};
    // removeRecord appends the FACT_ID to this prefix.
    r.statements = {QStringLiteral("DELETE FROM TFACT WHERE FACT_ID=")};
    r.failedMessage = failed;
    return r;
}

QString DeleteFact(qint64 factId)
{
    const Removal removal = entityRemoval();
    // A refusal is returned and nothing runs; empty means the delete ran, and a failing delete
    // throws instead.
    const QString refusal = deletionRefusal(removal, factId);
    if (refusal.isEmpty())
        removeRecord(removal, factId);
    return refusal;
}

QString entityName(qint64 factId)
{
    kb::Query name(QStringLiteral("SELECT FACT_NAME FROM TFACT WHERE FACT_ID=") + QString::number(factId));
    name.open();
    return name.eof() ? QString() : name.asString(QStringLiteral("FACT_NAME"));
}

QStringList numericShortNames(qint64 taskId)
{
    QStringList numeric;
    // TYPE 'N' marks a numeric entity.
    kb::Query q(QStringLiteral("SELECT FACT_SHORT FROM TFACT WHERE TYPE='N' AND TASK_ID=") + QString::number(taskId));
    q.open();
    for (; !q.eof(); q.next())
        numeric << q.asString(QStringLiteral("FACT_SHORT"));
    return numeric;
}

}  // namespace records
