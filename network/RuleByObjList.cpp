/*
 * Reads the entity's name and the numbers of the rules that use it, each through one SQL query on
 * kb::Query.
 */
#include "network/RuleByObjList.h"

#include "kb/Sql.h"

namespace network {

QString factNameOf(qint64 factId)
{
    kb::Query q(QStringLiteral("select fact_name from tfact where fact_id=") + QString::number(factId));
    q.open();
    return q.value(0).toString();
}

QList<qint64> rulesByObj(qint64 factId, EntityRole role)
{
    const QString fact = QString::number(factId);
    // The result role reads the rule's own fact_id in trule. The premise role reads tcondition
    // with distinct, since one rule may name the entity in several conditions, and keeps only
    // rule_id above -1.
    kb::Query q(role == EntityRole::Result
                    ? QStringLiteral("select rule_id from trule  where fact_id=") + fact +
                          QStringLiteral(" order by 1")
                    : QStringLiteral("select distinct rule_id from tcondition c  where  c.rule_id>-1 "
                                     "and c.fact_id=") +
                          fact + QStringLiteral(" order by 1"));
    q.open();
    QList<qint64> rules;
    for (; !q.eof(); q.next())
        rules << q.value(0).toLongLong();
    return rules;
}

}  // namespace network
