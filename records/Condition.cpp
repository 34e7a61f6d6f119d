/*
 * Reads, writes and deletes rows of TCONDITION, and builds the SQL text that the condition form
 * and a rule's conditions list run. The three loaders each open one query and return an empty
 * result when no row matches. saveCondition binds the row's fields and hands the statement to
 * writeRecord together with the records the condition refers to, so those rows are checked in the
 * same transaction as the write. A valueId of -1 marks a condition on a numeric entity: its
 * expression is stored in ACTION, and the lists read that text as the condition's MEAN.
 */
#include "records/Condition.h"

#include "kb/Codes.h"
#include "kb/Sql.h"

namespace records {

namespace {
QString quoted(const QString &s) { return QLatin1Char('"') + s + QLatin1Char('"'); }
}  // namespace

std::optional<Condition> loadCondition(qint64 id)
{
    // Columns are read back by their aliases (ofid, ovid, onotequal). ACTION is not read here, and
    // owner and metarule keep their defaults of 0 and false.
    kb::Query load(QStringLiteral("select fact_id ofid, value_id ovid, notequal onotequal  from tcondition  where cond_id=") +
                   QString::number(id));
    load.open();
    // No row means no condition with this id, so the caller gets nullopt.
    if (load.eof())
        return std::nullopt;
    Condition c;
    c.id = id;
    c.valueId = load.asInteger(QStringLiteral("ovid"));
    c.relation = load.asInteger(QStringLiteral("onotequal"));
    c.factId = load.asInteger(QStringLiteral("ofid"));
    return c;
}

QString conditionAction(qint64 condId)
{
    kb::Query action(QStringLiteral("select action from tcondition  where cond_id=") + QString::number(condId));
    action.open();
    return action.eof() ? QString() : action.asString(QStringLiteral("action"));
}

QString conditionFactType(qint64 factId)
{
    kb::Query typeQuery(QStringLiteral("select type from tfact  where fact_id=") + QString::number(factId));
    typeQuery.open();
    return typeQuery.eof() ? QString() : typeQuery.asString(QStringLiteral("type"));
}

void saveCondition(const Condition &condition, EditMode mode, const ConditionReferenceNames &names)
{
    const bool metarule = condition.metarule;
    const qint64 owner = condition.owner;
    // Any valueId other than -1 means the condition names a value of a symbolic entity.
    const bool symbolic = condition.valueId != -1;
    kb::Query q;
    const bool insert = mode == EditMode::Adding;
    if (insert) {
        q.setSql(QStringLiteral("INSERT INTO TCONDITION  (fact_id, value_id, bool, rule_id, meta_id, meta, notequal, action) "
                                "VALUES (:P0,  :P1, :P2, :P3, :P4, :P5, :P6, :P7)"));
    } else {
        // P0 is kept for the key, so the fields take P1..P8, one number above their INSERT names.
        q.setSql(QStringLiteral("UPDATE TCONDITION SET  fact_id=:P1, value_id=:P2, bool=:P3, rule_id=:P4, meta_id=:P5, "
                                "meta=:P6,  notequal=:P7,   action=:P8   where cond_id=:P0"));
        q.setInteger(QStringLiteral("P0"), condition.id);
    }
    // p(i) yields the parameter name for either statement, so one series of calls binds both. For
    // example, the action is p(7): "P7" on insert and "P8" on update.
    const int base = insert ? 0 : 1;
    auto p = [base](int i) { return QStringLiteral("P") + QString::number(base + i); };
    q.setFloat(p(0), double(condition.factId));
    q.setFloat(p(1), symbolic ? double(condition.valueId) : -1.0);
    // BOOL is written as "F" on every save.
    q.setString(p(2), QStringLiteral("F"));
    // Exactly one of rule_id and meta_id holds the owner, and the other gets -1. For a metarule
    // with owner 5: rule_id -1, meta_id 5, meta "T".
    q.setFloat(p(3), metarule ? -1.0 : double(owner));
    q.setFloat(p(4), metarule ? double(owner) : -1.0);
    q.setString(p(5), metarule ? QStringLiteral("T") : QStringLiteral("F"));
    q.setFloat(p(6), double(condition.relation));
    // A symbolic condition stores an empty action; only a numeric one keeps its expression.
    q.setString(p(7), symbolic ? QString() : condition.action);

    // The condition refers to its rule (or metarule), its entity and its value: another user
    // may have deleted any of them since the form was opened.
    const RecordName ownerName{(metarule ? QStringLiteral("Метаправило № %1") : QStringLiteral("Правило № %1")).arg(owner),
                               RecordName::Neuter};
    // writeRecord counts each reference by its key inside the transaction and throws RecordDeleted
    // when a count is 0.
    QList<RecordRef> references{
        metarule ? RecordRef{QStringLiteral("TMETA"), QStringLiteral("META_ID"), owner, ownerName}
                 : RecordRef{QStringLiteral("TRULE"), QStringLiteral("RULE_ID"), owner, ownerName},
        {QStringLiteral("TFACT"), QStringLiteral("FACT_ID"), condition.factId,
         {QStringLiteral("Сущность «%1»").arg(names.factName)}}};
    // A numeric condition has no TVALUE row to check, since its valueId is -1.
    if (symbolic)
        references.append({QStringLiteral("TVALUE"), QStringLiteral("VALUE_ID"), condition.valueId,
                           {QStringLiteral("Значение «%1» сущности «%2»").arg(names.valueMean, names.factName),
                            RecordName::Neuter}});
    // When adding, the refusal reads "...: новое условие не записано"; when changing, the record
    // is named by its owner's number.
    writeRecord(q, mode, QStringLiteral("TCONDITION"),
                insert ? RecordName{QStringLiteral("новое условие"), RecordName::Neuter}
                       : RecordName{(metarule ? QStringLiteral("Условие метаправила № %1")
                                              : QStringLiteral("Условие правила № %1"))
                                        .arg(owner),
                                    RecordName::Neuter},
                references);
}

QString conditionFactChoicesSql(qint64 taskId)
{
    return QStringLiteral("SELECT FACT_ID OID, FACT_NAME INAME  FROM TFACT WHERE TASK_ID=") + QString::number(taskId) +
           QStringLiteral(" ORDER BY FACT_NAME COLLATE RUSSIAN");
}

QString conditionValueChoicesSql(qint64 factId)
{
    return QStringLiteral("SELECT VALUE_ID OID, VALUE_MEAN OMEAN  FROM TVALUE WHERE FACT_ID=") + QString::number(factId) +
           QStringLiteral(" ORDER BY VALUE_MEAN COLLATE RUSSIAN ");
}

// conditionRemoval runs this function as its operation, so a rule's condition is deleted through
// this single statement.
void DeleteCondition(qint64 condId)
{
    kb::execSql(QStringLiteral("DELETE FROM TCONDITION WHERE COND_ID=") + QString::number(condId));
}

Removal conditionRemoval()
{
    Removal r;
    // removeRecord calls this with the id inside its transaction, after the statement list, which
    // is empty here.
    r.operation = &DeleteCondition;
    return r;
}

Removal metaConditionRemoval()
{
    Removal r;
    // removeRecord appends the COND_ID to this prefix.
    r.statements = {QStringLiteral("DELETE  FROM TCONDITION  WHERE COND_ID=")};
    return r;
}

QString ruleConditionsSql(qint64 ruleId, const QString &orderBy)
{
    // orderBy is appended as it stands, with no check.
    return ruleConditionsHead(ruleId) + QStringLiteral(" ORDER BY ") + orderBy;
}

// This is the same order as ruleConditionsSql's default.
QString ruleConditionsOrder() { return QStringLiteral(" ORDER BY ") + kConditionsOrder; }

QString ruleConditionsHead(qint64 ruleId)
{
    // The rule number is inserted into both halves of the union.
    const QString rule = QString::number(ruleId);
    // The union is read as one table, so that it can be ordered by any of its columns with
    // the Russian collation (a union itself is ordered only by its bare column names).
    return QStringLiteral("SELECT * FROM (SELECT  C.FACT_ID , C.VALUE_ID , BOOL , COND_ID, C.RULE_ID, V.VALUE_MEAN AS MEAN,  "
                          "F.FACT_NAME, F.FACT_QUESTION, NOTEQUAL  FROM TFACT F, TVALUE V, TCONDITION C  WHERE C.RULE_ID=") +
           rule + QStringLiteral(" AND F.FACT_ID=C.FACT_ID AND ") + QStringLiteral(" V.VALUE_ID=C.VALUE_ID ") +
           QStringLiteral(" UNION ") + QStringLiteral(" SELECT  C.FACT_ID , C.VALUE_ID , BOOL ,") +
           QStringLiteral(" COND_ID, C.RULE_ID, C.ACTION AS MEAN, ") +
           QStringLiteral(" F.FACT_NAME, F.FACT_QUESTION, NOTEQUAL ") + QStringLiteral(" FROM TFACT F, TCONDITION C ") +
           QStringLiteral(" WHERE C.RULE_ID=") + rule + QStringLiteral(" AND F.FACT_ID=C.FACT_ID") +
           QStringLiteral(" AND C.VALUE_ID=-1) U ");
}

QString relationText(const QVariant &code)
{
    bool ok = false;
    // A value that does not convert to an int shows as "?"; an int is passed to kb::relationName.
    const int n = code.toInt(&ok);
    return ok ? kb::relationName(n) : QStringLiteral("?");
}

QString conditionDeletionText(bool metarule, qint64 ownerId, const QString &factName, const QVariant &relation,
                              const QString &mean)
{
    // Example: (false, 12, "Температура", 1, "высокая") gives: Условие правила № 12:
    // "Температура", then the name of relation 1, then "высокая".
    return (metarule ? QStringLiteral("Условие метаправила № ") : QStringLiteral("Условие правила № ")) +
           QString::number(ownerId) + QStringLiteral(": ") + quoted(factName) + QLatin1Char(' ') +
           relationText(relation) + QLatin1Char(' ') + quoted(mean);
}

}  // namespace records
