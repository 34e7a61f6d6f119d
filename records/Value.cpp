/*
 * Reads, writes, lists and removes admissible values in TVALUE, each belonging to an entity in
 * TFACT. The values form gets its entity and value statements as separate select and order pieces
 * to join. Removal combines a plain check for rules that name the value in TRULE with
 * usedInConditions, which looks through TCONDITION and tells rule conditions from metarule ones.
 * Refusals over rules begin with the same message, whichever check finds them.
 */
#include "records/Value.h"

#include "kb/Sql.h"

namespace records {

namespace {

// Shared by the first removal check and usedInConditions, so a value used by rules is reported the
// same way by both.
const QString kInRules = QStringLiteral("Это значение используется в правилах: ");
const QString kInMetarules = QStringLiteral("Это значение используется в метаправилах: ");

// Refuses the deletion of a value that conditions of rules or metarules use.
QString usedInConditions(const QString &oid)
{
    // `oid` is the value's id as text, spliced straight into the statement.
    kb::Query work(QStringLiteral("SELECT COND_ID, RULE_ID, META_ID FROM TCONDITION  WHERE VALUE_ID=") + oid);
    work.open();
    QStringList rules, metarules;
    for (; !work.eof(); work.next()) {
        // META_ID -1 marks a rule's condition, listed by RULE_ID; any other META_ID is a
        // metarule's, listed by META_ID.
        if (work.asInteger(QStringLiteral("META_ID")) == -1)
            rules << work.asString(QStringLiteral("RULE_ID"));
        else
            metarules << work.asString(QStringLiteral("META_ID"));
    }
    // Rules come first: metarules are named only when no rule condition uses the value. Example:
    // conditions (rule 5, meta -1) and (rule 0, meta 3) give the rules message with 5 alone. An
    // empty string is no refusal.
    if (!rules.isEmpty())
        return listMessage(kInRules, rules, ListFormat::Commas);
    if (!metarules.isEmpty())
        return listMessage(kInMetarules, metarules, ListFormat::Commas);
    return {};
}

}  // namespace

std::optional<Value> loadValue(qint64 id)
{
    kb::Query load(QStringLiteral("SELECT VALUE_MEAN OMEAN,  VALUE_TEXT OTEXT, VALUE_PICTURE OPICTURE  FROM  TVALUE  WHERE VALUE_ID=") +
                   QString::number(id));
    load.open();
    if (load.eof())
        return std::nullopt;
    Value v;
    v.id = id;
    v.mean = load.asString(QStringLiteral("OMEAN"));
    v.text = kb::StreamToText(load, QStringLiteral("OTEXT"));
    v.picture = load.asBlob(QStringLiteral("OPICTURE"));
    return v;
}

void saveValue(const Value &value, EditMode mode, const QString &factName, const QString &storedMean)
{
    kb::Query q;
    // P0 is the entity on insert but the value id on update; P1 to P3 mean the same in both. The
    // entity id is bound as floating point.
    if (mode == EditMode::Adding) {
        q.setSql(QStringLiteral("INSERT  INTO tvalue(FACT_ID, VALUE_MEAN,  VALUE_TEXT, VALUE_PICTURE)  VALUES (:P0, :P1, :P2, :P3)"));
        q.setFloat(QStringLiteral("P0"), double(value.factId));
    } else {
        q.setSql(QStringLiteral(" UPDATE TVALUE  SET  VALUE_MEAN=:P1 , VALUE_TEXT=:P2 , VALUE_PICTURE=:P3  WHERE VALUE_ID=:P0 "));
        q.setInteger(QStringLiteral("P0"), value.id);
    }
    q.setString(QStringLiteral("P1"), value.mean);
    q.setMemo(QStringLiteral("P2"), value.text);
    q.setBlob(QStringLiteral("P3"), value.picture);
    // A new value belongs to its entity, which must still exist.
    if (mode == EditMode::Adding)
        writeRecord(q, mode, QStringLiteral("TVALUE"), {QStringLiteral("новое значение"), RecordName::Neuter},
                    {{QStringLiteral("TFACT"), QStringLiteral("FACT_ID"), value.factId,
                      {QStringLiteral("Сущность «%1»").arg(factName)}}});
    else
        writeRecord(q, mode, QStringLiteral("TVALUE"),
                    {QStringLiteral("Значение «%1» сущности «%2»").arg(storedMean, factName), RecordName::Neuter});
}

QString valueEntitiesSelect(qint64 taskId, qint64 factId)
{
    QStringList lines;
    // Example: task 4 with factId 0 gives the one line ending in TASK_ID=4; factId 9 adds a second
    // line, and Fact_id=9.
    lines << QStringLiteral("SELECT  FACT_ID OID,  FACT_NAME INAME, FACT_QUESTION IQUESTION  FROM TFACT WHERE TASK_ID=") +
                 QString::number(taskId);
    if (factId != 0)
        lines << QStringLiteral("and Fact_id=") + QString::number(factId);
    // The line break is what separates the task number from "and".
    return lines.join(QLatin1Char('\n'));
}

// Starts with a line break, so it can follow the select's last number directly.
QString valueEntitiesOrder() { return QStringLiteral("\n ORDER BY  FACT_NAME COLLATE RUSSIAN "); }

QString valueListSelect(qint64 factId)
{
    return QStringLiteral(" SELECT VALUE_ID OID, VALUE_MEAN OMEAN, VALUE_TEXT OTEXT FROM TVALUE WHERE FACT_ID= ") +
           QString::number(factId);
}

// Starts with a blank for the same reason, after the FACT_ID number.
QString valueListOrder() { return QStringLiteral(" ORDER BY VALUE_MEAN COLLATE RUSSIAN "); }

Removal valueRemoval()
{
    Removal r;
    // The first check finds rules with this VALUE_ID in TRULE. The second has no statement or
    // message of its own, only usedInConditions.
    r.checks = {{QStringLiteral("SELECT RULE_ID FROM TRULE  WHERE VALUE_ID="), kInRules, ListFormat::Commas},
                {{}, {}, ListFormat::Commas, true, &usedInConditions}};
    r.statements = {QStringLiteral("DELETE FROM TVALUE WHERE VALUE_ID=")};
    // QChar(13) is a carriage return between the two sentences of the message.
    r.failedMessage = QStringLiteral("Удаление не прошло.Возможно данное значение") + QChar(13) +
                      QStringLiteral(" используется в заключениях или условиях правил или метаправил.");
    return r;
}

}  // namespace records
