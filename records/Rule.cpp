/*
 * Reads and writes the knowledge base's rule records through kb::Query, building SQL by appending
 * numeric keys to the statement text. loadRule, loadRuleHeader and ruleDeletionText join TRULE
 * with the entity table, and the subtask table where they need it. Unless VALUE_ID is -1, they
 * then look the value up in TVALUE; at -1 the conclusion's text is ACTION. saveRule binds named
 * parameters and hands the statement to writeRecord together with the records the rule refers to.
 * DeleteRule and clearTaskNetwork run their deletes inside a kb::Transaction that is committed
 * last. The choice and list functions only return SQL text.
 */
#include "records/Rule.h"

#include "kb/Sql.h"

namespace records {

namespace {
// Wraps a name in double quotes for the deletion question, so an empty value still shows as "".
QString quoted(const QString &s) { return QLatin1Char('"') + s + QLatin1Char('"'); }
// Keeps only the first character of a stored type; an empty type gives an empty string.
QString firstLetter(const QString &type) { return type.left(1); }
}  // namespace

std::optional<Rule> loadRule(qint64 id)
{
    // Inner joins with TFACT and TSUBTASK: a rule whose entity or subtask row is gone yields no
    // row, and the function returns nullopt.
    kb::Query load(QStringLiteral("select rule_id , fact_name ,  trust , r.fact_id, r.value_id , r.subtask_id , "
                                  "s.subtask_name , action , rule_source  from  tfact f, trule r, tsubtask s  "
                                  "where r.rule_id=") +
                   QString::number(id) + QStringLiteral(" and f.fact_id=r.fact_id ") +
                   QStringLiteral(" and s.subtask_id=r.subtask_id ") + QStringLiteral(" order by fact_name COLLATE RUSSIAN "));
    load.open();
    if (load.eof())
        return std::nullopt;
    Rule rule;
    rule.id = id;
    // Trust is kept as the raw QVariant, so a NULL certainty stays distinguishable from zero.
    rule.trust = load.value(QStringLiteral("trust"));
    rule.action = load.asString(QStringLiteral("action"));
    rule.source = load.asString(QStringLiteral("rule_source"));
    rule.factId = load.asInteger(QStringLiteral("fact_id"));
    rule.valueId = load.asInteger(QStringLiteral("value_id"));
    rule.subtaskId = load.asInteger(QStringLiteral("subtask_id"));
    return rule;
}

QString ruleConclusionType(qint64 ruleId)
{
    kb::Query typeQuery(QStringLiteral("SELECT TYPE FROM TFACT F, TRULE R WHERE RULE_ID=") + QString::number(ruleId) +
                        QStringLiteral(" AND R.FACT_ID=F.FACT_ID"));
    typeQuery.open();
    // No row, because the rule or its entity is missing, gives an empty string; otherwise only the
    // type's first letter is returned.
    return typeQuery.eof() ? QString() : firstLetter(typeQuery.value(0).toString());
}

QString ruleFactType(qint64 factId)
{
    kb::Query q(QStringLiteral("select type from TFact  where fact_id=") + QString::number(factId));
    q.open();
    // Same reduction as ruleConclusionType, but keyed by the entity rather than by a rule.
    return q.eof() ? QString() : firstLetter(q.asString(QStringLiteral("type")));
}

qint64 saveRule(const Rule &rule, int trust, EditMode mode, const RuleReferenceNames &names)
{
    kb::Query q;
    // Adding inserts a new row and lets the database assign RULE_ID; any other mode updates the
    // row whose key is rule.id.
    const bool insert = mode == EditMode::Adding;
    if (insert) {
        q.setSql(QStringLiteral("INSERT INTO trule(FACT_ID, VALUE_ID, TASK_ID, TRUST, SUBTASK_ID, RULE_SOURCE, ACTION)  "
                                "VALUES (:P0, :P1, :P2, :P3, :P4, :P5, :P6)"));
    } else {
        q.setSql(QStringLiteral(" UPDATE TRULE SET  FACT_ID=:P1 , VALUE_ID=:P2 , TASK_ID=:P3 , TRUST=:P4 , "
                                "SUBTASK_ID=:P5 , RULE_SOURCE=:P6,  ACTION=:P7  WHERE RULE_ID=:P0 "));
        q.setInteger(QStringLiteral("P0"), rule.id);
    }
    // The insert numbers its parameters from 0, the update from 1 (0 is the key).
    const int base = insert ? 0 : 1;
    // Maps a logical slot to its placeholder name: slot 3 (trust) is "P3" in the insert and "P4"
    // in the update.
    auto p = [base](int i) { return QStringLiteral("P") + QString::number(base + i); };
    q.setFloat(p(0), double(rule.factId));
    q.setFloat(p(1), double(rule.valueId));
    q.setFloat(p(2), double(rule.taskId));
    // The certainty bound here is the int argument typed in the form, not rule.trust.
    q.setFloat(p(3), trust);
    q.setFloat(p(4), double(rule.subtaskId));
    q.setString(p(5), rule.source);
    q.setString(p(6), rule.action);

    // The rule refers to its task, subtask, entity and value: another user may have deleted
    // any of them since the lists were filled.
    QList<RecordRef> references{
        {QStringLiteral("TTASK"), QStringLiteral("TASK_ID"), rule.taskId, {QStringLiteral("Задача «%1»").arg(names.taskName)}},
        {QStringLiteral("TSUBTASK"), QStringLiteral("SUBTASK_ID"), rule.subtaskId,
         {QStringLiteral("Подзадача «%1»").arg(names.subtaskName)}},
        {QStringLiteral("TFACT"), QStringLiteral("FACT_ID"), rule.factId,
         {QStringLiteral("Сущность «%1»").arg(names.factName)}}};
    // A conclusion with VALUE_ID -1 (or any key not above zero) has no TVALUE row, so no value
    // reference is checked for it.
    if (rule.valueId > 0)
        references.append({QStringLiteral("TVALUE"), QStringLiteral("VALUE_ID"), rule.valueId,
                           {QStringLiteral("Значение «%1» сущности «%2»").arg(names.valueMean, names.factName),
                            RecordName::Neuter}});
    // writeRecord gets the statement, the mode, the table, the name used in its messages, and the
    // references that must still exist.
    writeRecord(q, mode, QStringLiteral("TRULE"),
                insert ? RecordName{QStringLiteral("новое правило"), RecordName::Neuter}
                       : RecordName{QStringLiteral("Правило № %1").arg(rule.id), RecordName::Neuter},
                references);
    if (!insert)
        return rule.id;
    // The key this connection's insert received: with others at work, the greatest key in
    // the table may already be someone else's rule.
    return kb::scalarInteger(QStringLiteral("SELECT last_insert_rowid()"));
}

QString ruleSubtaskChoicesSql(qint64 taskId)
{
    // Column aliases OID and INAME are the ones the form's choice lists read; names sort with the
    // RUSSIAN collation.
    return QStringLiteral(" SELECT SUBTASK_ID OID, SUBTASK_NAME INAME  FROM TSUBTASK WHERE TASK_ID=") +
           QString::number(taskId) + QStringLiteral(" ORDER BY SUBTASK_NAME COLLATE RUSSIAN ");
}

QString ruleFactChoicesSql(qint64 taskId)
{
    return QStringLiteral(" SELECT FACT_ID OID, FACT_NAME INAME  FROM TFACT WHERE TASK_ID=") + QString::number(taskId) +
           QStringLiteral(" ORDER BY FACT_NAME COLLATE RUSSIAN ");
}

QString ruleValueChoicesSql(qint64 factId)
{
    // Values use the alias OMEAN instead of INAME, as the value list reads it.
    return QStringLiteral("SELECT VALUE_ID OID, VALUE_MEAN OMEAN  FROM TVALUE WHERE FACT_ID=") + QString::number(factId) +
           QStringLiteral(" ORDER BY VALUE_MEAN COLLATE RUSSIAN");
}

QString ruleListSelect(qint64 taskId)
{
    const QString taskNo = QString::number(taskId);
    // The rules with a value from the entity's list, and those whose conclusion has no value
    // (a numeric entity, or a symbolic one without values) with their action as the value;
    // read as one table, so that a title click can order names in Russian order.
    return QStringLiteral("SELECT * FROM (SELECT R.RULE_ID OID, FACT_NAME ONAME, VALUE_MEAN OMEAN,  TRUST OTRUST, R.FACT_ID OFID, "
                          "R.VALUE_ID OVID,  R.SUBTASK_ID OSID, S.SUBTASK_NAME OSNAME  FROM  TVALUE V, TFACT F, "
                          "TRULE R, TSUBTASK S  WHERE R.TASK_ID=") +
           taskNo + QStringLiteral(" AND V.VALUE_ID=R.VALUE_ID AND F.FACT_ID=R.FACT_ID ") +
           QStringLiteral(" AND S.SUBTASK_ID=R.SUBTASK_ID ") +
           QStringLiteral(" UNION SELECT R.RULE_ID, FACT_NAME, R.ACTION, TRUST, R.FACT_ID, R.VALUE_ID, "
                          "R.SUBTASK_ID, S.SUBTASK_NAME  FROM  TFACT F, TRULE R, TSUBTASK S  WHERE R.TASK_ID=") +
           taskNo + QStringLiteral(" AND R.VALUE_ID=-1 AND F.FACT_ID=R.FACT_ID  AND S.SUBTASK_ID=R.SUBTASK_ID) U ");
}

// The default order is by rule key, which is the order in which rules were added.
QString ruleListOrder() { return QStringLiteral(" ORDER BY OID"); }

void DeleteRule(qint64 ruleId)
{
    const QString id = QString::number(ruleId);
    // A rule left without its conditions, or conditions left without their rule, would
    // confuse the engine: both go or neither.
    kb::Transaction transaction;
    // Conditions are deleted before the rule they belong to; if either statement throws, commit is
    // never reached.
    kb::execSql(QStringLiteral("DELETE FROM TCONDITION WHERE RULE_ID=") + id);
    kb::execSql(QStringLiteral("DELETE FROM TRULE WHERE RULE_ID=") + id);
    transaction.commit();
}

Removal ruleRemoval()
{
    Removal r;
    // Only the operation is set: a rule has no dependants to check, because its conditions go with
    // it.
    r.operation = &DeleteRule;
    return r;
}

QString ruleDeletionText(qint64 ruleId)
{
    const QString id = QString::number(ruleId);
    QString what = QStringLiteral("Правило № ") + id;
    kb::Query rule(QStringLiteral("SELECT F.FACT_NAME, R.VALUE_ID, R.ACTION FROM TRULE R, TFACT F "
                                  " WHERE F.FACT_ID=R.FACT_ID AND R.RULE_ID=") +
                   id);
    rule.open();
    if (!rule.eof()) {
        // The conclusion as the rule's text says it: the value's text, or the expression of a
        // numeric conclusion.
        QString mean = rule.asString(QStringLiteral("ACTION"));
        const qint64 valueId = rule.asInteger(QStringLiteral("VALUE_ID"));
        // Only a rule with a value from the list needs TVALUE; if that value row is gone, mean
        // becomes empty and shows as "".
        if (valueId != -1) {
            kb::Query value(QStringLiteral("SELECT VALUE_MEAN FROM TVALUE WHERE VALUE_ID=") + QString::number(valueId));
            value.open();
            mean = value.eof() ? QString() : value.asString(QStringLiteral("VALUE_MEAN"));
        }
        // Example: rule 12 concluding value "Y" of entity "X", with 3 conditions, reads: Правило №
        // 12: "X" принимает значение "Y", then on a new line the count 3.
        what += QStringLiteral(": ") + quoted(rule.asString(QStringLiteral("FACT_NAME"))) +
                QStringLiteral(" принимает значение ") + quoted(mean);
    }
    // Counted even when the rule row itself was not found, so the question still reports any
    // conditions that will go.
    const qint64 conditions =
        kb::scalarInteger(QStringLiteral("SELECT COUNT(*) FROM TCONDITION WHERE RULE_ID=") + id);
    if (conditions > 0)
        what += QStringLiteral("\nВместе с правилом удаляются его условия: ") + QString::number(conditions);
    return what;
}

std::optional<RuleHeader> loadRuleHeader(qint64 ruleId)
{
    kb::Query header(QStringLiteral("SELECT FACT_NAME, R.VALUE_ID,  TRUST , S.SUBTASK_NAME, ACTION  FROM  TFACT F, "
                                    "TRULE R, TSUBTASK S  WHERE F.FACT_ID=R.FACT_ID  AND S.SUBTASK_ID=R.SUBTASK_ID  "
                                    "AND R.RULE_ID=") +
                     QString::number(ruleId));
    header.open();
    if (header.eof())
        return std::nullopt;
    RuleHeader h;
    h.factName = header.asString(QStringLiteral("FACT_NAME"));
    h.trust = header.value(QStringLiteral("TRUST"));
    const qint64 valueId = header.asInteger(QStringLiteral("VALUE_ID"));
    // At VALUE_ID -1 the expression is the meaning and complete stays true; only a missing value
    // row clears it.
    if (valueId == -1) {
        h.mean = header.asString(QStringLiteral("ACTION"));
    } else {
        kb::Query mean(QStringLiteral("SELECT VALUE_MEAN FROM TVALUE  WHERE VALUE_ID=") + QString::number(valueId));
        mean.open();
        h.complete = !mean.eof();
        h.mean = mean.eof() ? QString() : mean.asString(QStringLiteral("VALUE_MEAN"));
    }
    return h;
}

void clearTaskNetwork(qint64 taskId)
{
    const QString task = QString::number(taskId);
    // Both network tables are cleared together: either both deletes take effect or, on a throw
    // before commit, neither does.
    kb::Transaction transaction;
    kb::execSql(QStringLiteral("DELETE FROM TVER WHERE TASK_ID=") + task);
    kb::execSql(QStringLiteral("DELETE FROM TREB WHERE TASK_ID=") + task);
    transaction.commit();
}

}  // namespace records
