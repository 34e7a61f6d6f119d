#include "editors/RuleRecords.h"

#include "kb/Codes.h"
#include "kb/Sql.h"
#include "network/DataModule.h"

namespace editors {

void DeleteRule(qint64 ruleId)
{
    const QString id = QString::number(ruleId);
    // A rule left without its conditions, or conditions left without their rule, would
    // confuse the engine: both go or neither.
    kb::Transaction transaction;
    kb::execSql(QStringLiteral("DELETE FROM TCONDITION WHERE RULE_ID=") + id);
    kb::execSql(QStringLiteral("DELETE FROM TRULE WHERE RULE_ID=") + id);
    transaction.commit();
}

void DeleteCondition(qint64 condId)
{
    kb::execSql(QStringLiteral("DELETE FROM TCONDITION WHERE COND_ID=") + QString::number(condId));
}

QString ruleConditionsSql(qint64 ruleId, const QString &orderBy)
{
    return ruleConditionsHead(ruleId) + QStringLiteral(" ORDER BY ") + orderBy;
}

QString ruleConditionsHead(qint64 ruleId)
{
    const QString rule = QString::number(ruleId);
    return QStringLiteral("SELECT  C.FACT_ID , C.VALUE_ID , BOOL , COND_ID, C.RULE_ID, V.VALUE_MEAN AS MEAN,  "
                          "F.FACT_NAME, F.FACT_QUESTION, NOTEQUAL  FROM TFACT F, TVALUE V, TCONDITION C  WHERE C.RULE_ID=") +
           rule + QStringLiteral(" AND F.FACT_ID=C.FACT_ID AND ") + QStringLiteral(" V.VALUE_ID=C.VALUE_ID ") +
           QStringLiteral(" UNION ") + QStringLiteral(" SELECT  C.FACT_ID , C.VALUE_ID , BOOL ,") +
           QStringLiteral(" COND_ID, C.RULE_ID, C.ACTION AS MEAN, ") +
           QStringLiteral(" F.FACT_NAME, F.FACT_QUESTION, NOTEQUAL ") + QStringLiteral(" FROM TFACT F, TCONDITION C ") +
           QStringLiteral(" WHERE C.RULE_ID=") + rule + QStringLiteral(" AND F.FACT_ID=C.FACT_ID") +
           QStringLiteral(" AND C.VALUE_ID=-1 ");
}

bool RebuildRuleNetwork(int taskId)
{
    TDataModule1 &module = TDataModule1::instance();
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
    return ok ? kb::relationName(n) : QStringLiteral("?");
}

}  // namespace editors
