#include "records/Metarule.h"

#include "kb/Sql.h"

namespace records {

void saveMetarule(const Metarule &meta, EditMode mode, const MetaruleReferenceNames &names)
{
    const double source = double(meta.source);
    const double target = double(meta.target);
    kb::Query q;
    if (mode == EditMode::Changing) {
        q.setSql(QStringLiteral("UPDATE TMETA SET  SUBTASK_ID=:P1,  OLDSUBTASK_ID=:P2,  TASK_ID=:P3 WHERE meta_ID=:P0"));
        q.setInteger(QStringLiteral("P0"), meta.id);
        q.setFloat(QStringLiteral("P1"), target);
        q.setFloat(QStringLiteral("P2"), source);
        q.setFloat(QStringLiteral("P3"), double(meta.taskId));
    } else {
        q.setSql(QStringLiteral("INSERT INTO TMETA(OLDSUBTASK_ID, SUBTASK_ID, TASK_ID)  VALUES (:P0, :P1, :P2)"));
        q.setFloat(QStringLiteral("P0"), source);
        q.setFloat(QStringLiteral("P1"), target);
        q.setFloat(QStringLiteral("P2"), double(meta.taskId));
    }
    // The metarule refers to its task and its two subtasks: another user may have deleted any
    // of them since the lists were filled.
    writeRecord(q, mode, QStringLiteral("TMETA"),
                mode == EditMode::Adding ? RecordName{QStringLiteral("новое метаправило"), RecordName::Neuter}
                                         : RecordName{QStringLiteral("Метаправило № %1").arg(meta.id), RecordName::Neuter},
                {{QStringLiteral("TTASK"), QStringLiteral("TASK_ID"), meta.taskId,
                  {QStringLiteral("Задача «%1»").arg(names.taskName)}},
                 {QStringLiteral("TSUBTASK"), QStringLiteral("SUBTASK_ID"), meta.source,
                  {QStringLiteral("Подзадача «%1»").arg(names.sourceName)}},
                 {QStringLiteral("TSUBTASK"), QStringLiteral("SUBTASK_ID"), meta.target,
                  {QStringLiteral("Подзадача «%1»").arg(names.targetName)}}});
}

QString metaSubtaskChoicesSql(qint64 taskId)
{
    return QStringLiteral("SELECT SUBTASK_ID OID, SUBTASK_NAME INAME  FROM TSUBTASK WHERE TASK_ID=") +
           QString::number(taskId) + QStringLiteral(" ORDER BY SUBTASK_NAME COLLATE RUSSIAN");
}

QString metaruleListSelect(qint64 taskId)
{
    return QStringLiteral("SELECT META_ID OID, S1.SUBTASK_NAME ONAME,  M.SUBTASK_ID OSID, S2.SUBTASK_NAME ONAMEO, "
                          "M.OLDSUBTASK_ID OSIDO  FROM TMETA M, TSUBTASK S1, TSUBTASK S2  WHERE M.TASK_ID=") +
           QString::number(taskId) + QStringLiteral(" AND M.SUBTASK_ID=S1.SUBTASK_ID ") +
           QStringLiteral(" AND M.OLDSUBTASK_ID=S2.SUBTASK_ID");
}

QString metaruleListOrder() { return QStringLiteral(" ORDER BY META_ID "); }

QString metaConditionsSql(qint64 metaId)
{
    const QString meta = QString::number(metaId);
    // The second half brings the conditions on numeric entities, which join no value: the
    // engine tests them like the others, so the list and the text must show them too.
    // The union is read as one table, so that its order by name can take the Russian collation
    // (a union itself is ordered only by its bare column names).
    return QStringLiteral("SELECT * FROM (SELECT  C.FACT_ID OFID, C.VALUE_ID OVID, BOOL OBOOL, COND_ID OID, META_ID ORID, "
                          "V.VALUE_MEAN OVMEAN,  F.FACT_NAME OFNAME, F.FACT_QUESTION OFQUESTION, NOTEQUAL ONOTEQUAL   "
                          "FROM TFACT F, TVALUE V, TCONDITION C  WHERE META_ID=") +
           meta + QStringLiteral(" AND F.FACT_ID=C.FACT_ID AND ") + QStringLiteral(" V.VALUE_ID=C.VALUE_ID ") +
           QStringLiteral(" UNION ") +
           QStringLiteral(" SELECT  C.FACT_ID OFID, C.VALUE_ID OVID, BOOL OBOOL, COND_ID OID, META_ID ORID, "
                          "C.ACTION OVMEAN,  F.FACT_NAME OFNAME, F.FACT_QUESTION OFQUESTION, NOTEQUAL ONOTEQUAL ") +
           QStringLiteral(" FROM TFACT F, TCONDITION C ") + QStringLiteral(" WHERE META_ID=") + meta +
           QStringLiteral(" AND F.FACT_ID=C.FACT_ID") + QStringLiteral(" AND C.VALUE_ID=-1) U ");
}

QString metaConditionsOrder() { return QStringLiteral(" ORDER BY OFNAME COLLATE RUSSIAN"); }

Removal metaruleRemoval()
{
    Removal r;
    r.statements = {QStringLiteral("DELETE  FROM TCONDITION  WHERE META_ID="), QStringLiteral("DELETE FROM TMETA  WHERE META_ID=")};
    return r;
}

qint64 metaruleConditionCount(qint64 metaId)
{
    return kb::scalarInteger(QStringLiteral("SELECT COUNT(*) FROM TCONDITION WHERE META_ID=") + QString::number(metaId));
}

}  // namespace records
