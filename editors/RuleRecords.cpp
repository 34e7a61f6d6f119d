/*
 * SQL helpers for rules and their conditions. They delete a rule together with its conditions in
 * one transaction, or a single condition alone, and build the conditions statement. They also
 * rebuild or clear a task's network and compose the texts of deletion questions. Ids go into the
 * statements as decimal numbers.
 */
#include "editors/RuleRecords.h"

#include "kb/Codes.h"
#include "kb/Sql.h"
#include "network/DataModule.h"

namespace editors {

namespace {
QString quoted(const QString &s) { return QLatin1Char('"') + s + QLatin1Char('"'); }
}  // namespace

void DeleteRule(qint64 ruleId)
{
    const QString id = QString::number(ruleId);
    // A rule left without its conditions, or conditions left without their rule, would
    // confuse the engine: both go or neither.
    kb::Transaction transaction;
    // The conditions go first, before the rule they belong to.
    kb::execSql(QStringLiteral("DELETE FROM TCONDITION WHERE RULE_ID=") + id);
    kb::execSql(QStringLiteral("DELETE FROM TRULE WHERE RULE_ID=") + id);
    transaction.commit();
}

void DeleteCondition(qint64 condId)
{
    // Removes one condition alone; its rule stays.
    kb::execSql(QStringLiteral("DELETE FROM TCONDITION WHERE COND_ID=") + QString::number(condId));
}

QString ruleConditionsSql(qint64 ruleId, const QString &orderBy)
{
    // orderBy follows the alias U, so it names the union's columns, as in ruleConditionsSql(5,
    // "MEAN").
    return ruleConditionsHead(ruleId) + QStringLiteral(" ORDER BY ") + orderBy;
}

QString ruleConditionsHead(qint64 ruleId)
{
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

bool RebuildRuleNetwork(int taskId)
{
    TDataModule1 &module = TDataModule1::instance();
    // A task with a goal has its graph rebuilt. Without one, its TVER and TREB rows are deleted
    // together, and the false result tells the caller that nothing was built.
    if (module.GoalOfTask(taskId) != 0) {
        module.FreshGraph(taskId);
        return true;
    }
    const QString task = QString::number(taskId);
    kb::Transaction transaction;
    kb::execSql(QStringLiteral("DELETE FROM TVER WHERE TASK_ID=") + task);
    kb::execSql(QStringLiteral("DELETE FROM TREB WHERE TASK_ID=") + task);
    transaction.commit();
    return false;
}

QString relationText(const QVariant &code)
{
    bool ok = false;
    const int n = code.toInt(&ok);
    // A code that is not a number shows as "?".
    return ok ? kb::relationName(n) : QStringLiteral("?");
}

QString ruleDeletionText(qint64 ruleId)
{
    const QString id = QString::number(ruleId);
    QString what = QStringLiteral("Правило № ") + id;
    kb::Query rule(QStringLiteral("SELECT F.FACT_NAME, R.VALUE_ID, R.ACTION FROM TRULE R, TFACT F "
                                  " WHERE F.FACT_ID=R.FACT_ID AND R.RULE_ID=") +
                   id);
    rule.open();
    // With no rule row, or no fact joined to it, the text is just the number, plus the count.
    if (!rule.eof()) {
        // The conclusion as the rule's text says it: the value's text, or the expression of a
        // numeric conclusion.
        QString mean = rule.asString(QStringLiteral("ACTION"));
        const qint64 valueId = rule.asInteger(QStringLiteral("VALUE_ID"));
        // VALUE_ID -1 keeps ACTION; any other id takes the value's text, which is empty when that
        // value row is gone.
        if (valueId != -1) {
            kb::Query value(QStringLiteral("SELECT VALUE_MEAN FROM TVALUE WHERE VALUE_ID=") + QString::number(valueId));
            value.open();
            mean = value.eof() ? QString() : value.asString(QStringLiteral("VALUE_MEAN"));
        }
        what += QStringLiteral(": ") + quoted(rule.asString(QStringLiteral("FACT_NAME"))) +
                QStringLiteral(" принимает значение ") + quoted(mean);
    }
    // The conditions are counted in the table, not in any grid.
    const qint64 conditions =
        kb::scalarInteger(QStringLiteral("SELECT COUNT(*) FROM TCONDITION WHERE RULE_ID=") + id);
    if (conditions > 0)
        what += QStringLiteral("\nВместе с правилом удаляются его условия: ") + QString::number(conditions);
    return what;
}

QString conditionDeletionText(bool metarule, qint64 ownerId, const QString &factName, const QVariant &relation,
                              const QString &mean)
{
    // For example, for rule 5 the text is: Условие правила № 5: "Цвет", then the relation's name,
    // then "красный".
    return (metarule ? QStringLiteral("Условие метаправила № ") : QStringLiteral("Условие правила № ")) +
           QString::number(ownerId) + QStringLiteral(": ") + quoted(factName) + QLatin1Char(' ') +
           relationText(relation) + QLatin1Char(' ') + quoted(mean);
}

}  // namespace editors
