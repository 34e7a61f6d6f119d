#include "app/Listings.h"

#include "kb/Dialect.h"
#include "kb/Sql.h"
#include "records/RuleText.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace app {

using kb::numberText;

kb::Report factValueListing(qint64 taskId, FactOrder order)
{
    kb::Report report;
    const QString task = QString::number(taskId);

    // The values of all the task's entities at once, in the order they were entered.
    QHash<qint64, QStringList> values;
    kb::Query v(QStringLiteral("SELECT V.FACT_ID, V.VALUE_MEAN FROM TVALUE V, TFACT F "
                               "WHERE V.FACT_ID=F.FACT_ID AND F.TASK_ID=") +
                task + QStringLiteral(" ORDER BY V.VALUE_ID"));
    v.open();
    for (; !v.eof(); v.next())
        values[v.asInteger(QStringLiteral("FACT_ID"))] << v.asString(QStringLiteral("VALUE_MEAN"));

    // Only the columns the listing shows: the pictures stay in the table.
    QString sql = QStringLiteral("SELECT FACT_ID, FACT_NAME, GOAL, COMPLEX, MULTY FROM TFACT  WHERE TASK_ID=") + task;
    sql += order == FactOrder::Entry ? QStringLiteral(" ORDER BY FACT_ID")
                                     : QStringLiteral(" ORDER BY FACT_NAME COLLATE RUSSIAN");
    kb::Query f(sql);
    f.open();
    for (; !f.eof(); f.next()) {
        QString name = f.asString(QStringLiteral("FACT_NAME"));
        // Only the mark the entities editor writes (1) makes the listing call it the result.
        if (f.asInteger(QStringLiteral("GOAL")) == 1)
            name += QStringLiteral(" /Результат/");
        report.bold(name);
        report.plain(QStringLiteral("(Сложность=") +
                     QString::number(f.asInteger(QStringLiteral("COMPLEX"))) + QStringLiteral(", ") +
                     (f.asInteger(QStringLiteral("MULTY")) == 1 ? QStringLiteral("многозначная)")
                                                                 : QStringLiteral("однозначная)")));
        for (const QString &mean : values.value(f.asInteger(QStringLiteral("FACT_ID"))))
            report.plain(QStringLiteral("   ") + mean);
        report.plain(QString());
    }
    return report;
}

namespace {

// A key column as the joins of the database compare it: a whole number, stored as an integer
// or not; a NULL or a fraction joins nothing.
std::optional<qint64> keyOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::LongLong)
        return v.toLongLong();
    if (v.isNull())
        return std::nullopt;
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        if (d != std::floor(d) || std::abs(d) >= 9.2e18)
            return std::nullopt;
    }
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

QSqlQuery rows(const QString &sql) { return kb::selectOnce(kb::defaultDb(), sql); }

// The texts of one kind of row (entity names, value means, subtask names) by key: the task's
// own, read at once, and any other asked for by its key the first time it is needed (a rule
// may name an entity of another task). A key without a row has no text, and what names it is
// left out of the listing, as a join of the tables leaves it out.
class Names {
public:
    Names(const QString &taskSql, const QString &keySql) : keySql_(keySql)
    {
        QSqlQuery q = rows(taskSql);
        while (q.next())
            if (const auto key = keyOf(q.value(0)))
                names_.insert(*key, q.value(1).toString());
    }
    const QString *find(std::optional<qint64> key)
    {
        if (!key)
            return nullptr;
        auto it = names_.constFind(*key);
        if (it == names_.cend()) {
            if (missing_.contains(*key))
                return nullptr;
            kb::Query q(keySql_);
            q.setInteger(QStringLiteral("P0"), *key);
            q.open();
            if (q.eof()) {
                missing_.insert(*key);
                return nullptr;
            }
            it = names_.insert(*key, q.value(0).toString());
        }
        return &*it;
    }

private:
    QString keySql_;
    QHash<qint64, QString> names_;
    QSet<qint64> missing_;
};

}  // namespace

kb::Report ruleCondListing(qint64 taskId, RuleOrder order, const RelationWords &relations, kb::Report::Sink sink)
{
    kb::Report report(std::move(sink));
    const QString task = QString::number(taskId);

    // Names, value means and subtask names are read once each and shared by every line that
    // shows them, instead of being joined to each of a million rows and converted there.
    Names facts(QStringLiteral("SELECT FACT_ID, FACT_NAME FROM TFACT WHERE TASK_ID=") + task,
                QStringLiteral("SELECT FACT_NAME FROM TFACT WHERE FACT_ID=:P0"));
    Names values(QStringLiteral("SELECT V.VALUE_ID, V.VALUE_MEAN FROM TVALUE V, TFACT F "
                                "WHERE V.FACT_ID=F.FACT_ID AND F.TASK_ID=") + task,
                 QStringLiteral("SELECT VALUE_MEAN FROM TVALUE WHERE VALUE_ID=:P0"));
    Names subtasks(QStringLiteral("SELECT SUBTASK_ID, SUBTASK_NAME FROM TSUBTASK WHERE TASK_ID=") + task,
                   QStringLiteral("SELECT SUBTASK_NAME FROM TSUBTASK WHERE SUBTASK_ID=:P0"));

    // What a rule concludes or a condition compares, from the row's FACT_ID, VALUE_ID and
    // expression columns. A numeric one has no value row (VALUE_ID -1): its conclusion or
    // comparand is its expression in ACTION. Nothing when its entity or value is gone.
    struct Part {
        const QString *fact;
        const QString *mean;
        QString expression;
        const QString &text() const { return mean ? *mean : expression; }
    };
    auto part = [&](const QSqlQuery &q, int column) -> std::optional<Part> {
        const QString *fact = facts.find(keyOf(q.value(column)));
        const auto valueId = keyOf(q.value(column + 1));
        if (!fact || !valueId)
            return std::nullopt;
        if (*valueId == -1)
            return Part{fact, nullptr, q.value(column + 2).toString()};
        const QString *mean = values.find(valueId);
        if (!mean)
            return std::nullopt;
        return Part{fact, mean, QString()};
    };

    // The task's rules in the order of their numbers, without those whose entity, value or
    // subtask is gone.
    struct Rule {
        qint64 id;
        qint64 subtaskId;
        const QString *subtask;
        Part conclusion;
        QString trust;
        size_t firstCondition = 0;
        size_t conditions = 0;
    };
    std::vector<Rule> rules;
    {
        // A certainty is mostly one of a few whole numbers; each is written once.
        QHash<qint64, QString> trustTexts;
        QSqlQuery q = rows(QStringLiteral(
            "SELECT RULE_ID, SUBTASK_ID, FACT_ID, VALUE_ID, "
            "CASE WHEN VALUE_ID=-1 THEN (SELECT E.ACTION FROM TRULE E WHERE E.RULE_ID=R.RULE_ID) END, TRUST "
            "FROM TRULE R WHERE TASK_ID=") + task + QStringLiteral(" ORDER BY RULE_ID"));
        while (q.next()) {
            const auto id = keyOf(q.value(0));
            const auto subtaskId = keyOf(q.value(1));
            const QString *subtask = subtasks.find(subtaskId);
            if (!id || !subtask)
                continue;
            const auto conclusion = part(q, 2);
            if (!conclusion)
                continue;
            const QVariant trust = q.value(5);
            QString trustText;
            if (trust.typeId() == QMetaType::LongLong) {
                auto known = trustTexts.constFind(trust.toLongLong());
                if (known == trustTexts.cend())
                    known = trustTexts.insert(trust.toLongLong(), numberText(trust));
                trustText = *known;
            } else {
                trustText = numberText(trust);
            }
            rules.push_back({*id, *subtaskId, subtask, *conclusion, trustText});
        }
    }

    // The conditions of those rules, in the rules' order and each rule's in the order they
    // were entered: each rule's conditions are one run of the list.
    std::vector<std::pair<Part, int>> conditions;
    conditions.reserve(rules.size() * 3);
    if (!rules.empty()) {
        // When the rule numbers lie close together (kb::sweepBetween), the conditions are read
        // along the rule index in one sweep instead of rule by rule; those of other rules in
        // between are passed over.
        const qint64 first = rules.front().id, last = rules.back().id;
        const QString columns = QStringLiteral(
            "SELECT C.RULE_ID, C.FACT_ID, C.VALUE_ID, "
            "CASE WHEN C.VALUE_ID=-1 THEN (SELECT E.ACTION FROM TCONDITION E WHERE E.COND_ID=C.COND_ID) END, "
            "C.NOTEQUAL ");
        QSqlQuery q = rows(kb::sweepBetween(first, last, qint64(rules.size()))
                               ? columns + QStringLiteral("FROM TCONDITION C WHERE C.RULE_ID BETWEEN %1 AND %2 "
                                                          "ORDER BY C.RULE_ID, C.COND_ID")
                                               .arg(first)
                                               .arg(last)
                               : columns + QStringLiteral("FROM TRULE R, TCONDITION C WHERE R.TASK_ID=") + task +
                                     QStringLiteral(" AND C.RULE_ID=R.RULE_ID ORDER BY R.RULE_ID, C.COND_ID"));
        size_t at = 0;
        while (q.next()) {
            const qint64 ruleId = kb::wholeNumber(q.value(0));
            while (at < rules.size() && rules[at].id < ruleId)
                ++at;
            if (at == rules.size())
                break;
            if (rules[at].id != ruleId)
                continue;
            const auto condition = part(q, 1);
            if (!condition)
                continue;
            if (rules[at].conditions == 0)
                rules[at].firstCondition = conditions.size();
            ++rules[at].conditions;
            conditions.emplace_back(*condition, int(kb::wholeNumber(q.value(4))));
        }
    }
    if (order == RuleOrder::BySubtask)
        std::stable_sort(rules.begin(), rules.end(),
                         [](const Rule &a, const Rule &b) { return a.subtaskId < b.subtaskId; });

    // Each code is asked of the engine library once per listing.
    QHash<int, QString> relationWords;
    const records::RuleTextBuilder builder(
        records::listingWords(order == RuleOrder::BySubtask, [&](const QVariant &code) {
            const int relation = code.toInt();
            auto words = relationWords.find(relation);
            if (words == relationWords.end())
                words = relationWords.insert(relation, relations(relation));
            return *words;
        }));
    records::RuleTextData text;
    for (const Rule &r : rules) {
        text.number = QString::number(r.id);
        text.subtask = *r.subtask;
        text.fact = *r.conclusion.fact;
        text.mean = r.conclusion.text();
        text.trust = r.trust;
        text.conditions.resize(r.conditions);
        for (size_t i = 0; i < r.conditions; ++i) {
            const auto &[c, relation] = conditions[r.firstCondition + i];
            text.conditions[i].fact = *c.fact;
            text.conditions[i].mean = c.text();
            text.conditions[i].relation = relation;
        }
        builder.append(report, text);
    }
    return report;
}

}  // namespace app
