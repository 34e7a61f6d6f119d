// generate: a synthetic knowledge base of a given size, the same for the same seed, for
// benchmarks of the network, the consultation and the tests.
//
// Shape: one topic, one task with a goal entity. A quarter of the entities are concluded by
// rules and stand on a few layers below the goal; the rest are leaves, asked of the user, each
// with a question and two to four values. The rules of an entity on one layer test entities of
// the next layer and leaves, so every rule can be reached from the goal; a few conditions point
// back up to an entity of the same or a higher layer and close cycles.

#include "cli/Cli.h"

#include "dbengine/Session.h"
#include "kb/BatchInsert.h"
#include "kb/Dialect.h"
#include "kb/Schema.h"
#include "kb/Sql.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace {

// splitmix64: small, fast, and the same sequence on every platform and library, unlike the
// standard distributions.
class Random {
public:
    explicit Random(quint64 seed) : state_(seed) {}
    quint64 next()
    {
        quint64 z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 .. n-1 (n > 0).
    int below(int n) { return int(next() % quint64(n)); }
    // lo .. hi inclusive.
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    // True with probability percent/100.
    bool chance(int percent) { return below(100) < percent; }

private:
    quint64 state_;
};

// The key the database gave the row just inserted (the topic, the task, its subtasks).
class LastId {
public:
    LastId() : q_(kb::defaultDb())
    {
        q_.setForwardOnly(true);
        if (!kb::prepareSql(q_, kb::defaultDb(), QStringLiteral("SELECT last_insert_rowid()")))
            throw kb::DbError(kb::errorText(q_.lastError(), kb::defaultDb()));
    }
    int operator()()
    {
        if (!q_.exec() || !q_.next())
            throw kb::DbError(kb::errorText(q_.lastError(), kb::defaultDb()));
        const int id = q_.value(0).toInt();
        q_.finish();
        return id;
    }

private:
    QSqlQuery q_;
};

// The first key after the largest in a table (1 in an empty one).
int firstFreeKey(const QString &table, const QString &key)
{
    return int(kb::scalarInteger(QStringLiteral("SELECT COALESCE(MAX(") + key + QStringLiteral("), 0) FROM ") + table)) + 1;
}

struct Entity {
    int id = 0;
    int layer = 0;  // 0 the goal; concluded entities 0..layers; leaves -1
    QList<int> values;
};

struct Plan {
    int rules, entities, conditions;
    quint64 seed;
};

void generate(const Plan &p)
{
    Random rnd(p.seed);
    kb::Transaction tx;
    LastId lastId;
    // The base is new: its largest tables are filled without their indexes, which are made
    // once the rows are in, in the same transaction. Keeping an index row by row costs a
    // search in it per row, most of the time of a large base.
    for (const char *table : {"TFact", "TValue", "TRule", "TCondition"})
        for (const kb::IndexDefinition &index : kb::indexesOf(QLatin1String(table)))
            kb::execSql(QStringLiteral("DROP INDEX IF EXISTS ") + index.name);

    kb::Query topic(QStringLiteral("INSERT INTO TTOPIC (TOPIC_NAME, TOPIC_TEXT, TOPIC_KEY) VALUES (:P0, :P1, 1)"));
    topic.setString(QStringLiteral("P0"), QStringLiteral("Синтетическая тема"));
    topic.setMemo(QStringLiteral("P1"), QStringLiteral("Создана командой zelmora-cli generate"));
    topic.exec();
    const int topicId = lastId();

    kb::Query task(QStringLiteral("INSERT INTO TTASK (TASK_NAME, GOALFACT_ID, TRUSTLIMIT, DESCRIPTION, TOPIC_ID) "
                                  "VALUES (:P0, 1, 50, :P1, :P2)"));
    task.setString(QStringLiteral("P0"), QStringLiteral("Синтетическая задача"));
    task.setMemo(QStringLiteral("P1"), QStringLiteral("%1 правил, %2 сущностей, %3 условий, зерно %4")
                                           .arg(p.rules).arg(p.entities).arg(p.conditions).arg(p.seed));
    task.setFloat(QStringLiteral("P2"), topicId);
    task.exec();
    const qint64 taskId = lastId();

    const int subtaskCount = std::clamp(p.rules / 1000 + 2, 2, 12);
    QList<int> subtasks;
    kb::Query subtask(QStringLiteral("INSERT INTO TSUBTASK (SUBTASK_NAME, COMMENTS, TURN, TASK_ID) VALUES (:P0, '', :P1, :P2)"));
    for (int i = 1; i <= subtaskCount; ++i) {
        subtask.setString(QStringLiteral("P0"), QStringLiteral("Подзадача %1").arg(i));
        subtask.setFloat(QStringLiteral("P1"), i);
        subtask.setFloat(QStringLiteral("P2"), taskId);
        subtask.exec();
        subtasks << lastId();
    }

    // Entities: the goal, the concluded ones on their layers, the leaves.
    const int concluded = p.entities <= 1 ? p.entities : std::max(1, p.entities / 4);
    const int layers = std::clamp(concluded - 1, 0, 4);  // layers below the goal
    QList<Entity> entities;
    // The entities, values, rules and conditions go many rows to a statement: a statement
    // per row costs the driver's binding, running and resetting each time, and half a
    // million of them were most of the time of a large base. That leaves no key to read
    // back row by row, so the rows carry their keys, numbered on from the largest there is
    // (none: the base is new) as the database numbers them.
    int nextFact = firstFreeKey(QStringLiteral("TFACT"), QStringLiteral("FACT_ID"));
    int nextValue = firstFreeKey(QStringLiteral("TVALUE"), QStringLiteral("VALUE_ID"));
    const QSqlDatabase db = kb::defaultDb();
    kb::BatchInsert fact(db, QStringLiteral("INSERT INTO TFACT (FACT_ID, FACT_NAME, FACT_SHORT, FACT_QUESTION, TASK_ID, GOAL, "
                                            "COMPLEX, NON_DET, ALIAS, MULTY, FACT_TEXT, NORMAL, TYPE) VALUES "),
                         QStringLiteral(":P0, :P1, :P2, :P3, :P4, :P5, :P6, 0, '', 0, :P7, 0, 'C'"), 8);
    kb::BatchInsert value(db, QStringLiteral("INSERT INTO TVALUE (VALUE_ID, FACT_ID, VALUE_MEAN, VALUE_TEXT) VALUES "),
                          QStringLiteral(":P0, :P1, :P2, ''"), 3);
    const QString leafText = QStringLiteral("Спрашивается у пользователя");
    const QString concludedText = QStringLiteral("Выводится правилами");
    QStringList variants;
    for (int v = 1; v <= 4; ++v)
        variants << QStringLiteral("вариант %1").arg(v);
    for (int i = 0; i < p.entities; ++i) {
        Entity e;
        const bool isLeaf = i >= concluded;
        e.layer = isLeaf ? -1 : (i == 0 ? 0 : 1 + (i - 1) % std::max(1, layers));
        e.id = nextFact++;
        const QString name = i == 0 ? QStringLiteral("Цель") : QStringLiteral("Сущность %1").arg(i);
        const int r = fact.row();
        fact.bind(r, 0, e.id);
        fact.bind(r, 1, name);
        fact.bind(r, 2, i == 0 ? QStringLiteral("Цель") : QStringLiteral("С%1").arg(i));
        fact.bind(r, 3, QStringLiteral("Каково значение «%1»?").arg(name));
        fact.bind(r, 4, taskId);
        fact.bind(r, 5, i == 0 ? 1 : 0);
        fact.bind(r, 6, rnd.below(5));
        fact.bind(r, 7, isLeaf ? leafText : concludedText);
        fact.endRow();
        const int valueCount = rnd.between(2, 4);
        for (int v = 0; v < valueCount; ++v) {
            const int id = nextValue++;
            const int row = value.row();
            value.bind(row, 0, id);
            value.bind(row, 1, e.id);
            value.bind(row, 2, variants[v]);
            value.endRow();
            e.values << id;
        }
        entities << e;
    }
    fact.flush();
    value.flush();
    if (entities.isEmpty()) {
        kb::createSchema(kb::defaultDb());
        return tx.commit();
    }

    // Rules: every concluded entity gets one, the rest go anywhere, the goal a little more often.
    QList<int> ruleOwner;  // index into entities of the concluded entity of each rule
    for (int r = 0; r < p.rules; ++r) {
        if (r < concluded)
            ruleOwner << r;
        else
            ruleOwner << (rnd.chance(10) ? 0 : rnd.below(concluded));
    }
    // Stable, so that equal layers keep their order with every standard library.
    std::stable_sort(ruleOwner.begin(), ruleOwner.end(),
                     [&](int a, int b) { return entities[a].layer < entities[b].layer; });

    // Conditions per rule: one each while there are enough, the rest spread at random.
    QList<QList<int>> ruleConditions(p.rules);  // entity indexes
    QList<int> byLayer[8];
    QList<int> leaves;
    for (int i = 0; i < entities.size(); ++i) {
        if (entities[i].layer < 0)
            leaves << i;
        else
            byLayer[entities[i].layer] << i;
    }
    QList<int> rulesOfLayer[8];
    for (int r = 0; r < p.rules; ++r)
        rulesOfLayer[entities[ruleOwner[r]].layer] << r;

    int left = p.conditions;
    auto addCondition = [&](int r, int e) {
        ruleConditions[r] << e;
        --left;
    };
    // Reach: every concluded entity of a layer is tested by some rule of the layer above.
    for (int layer = 1; layer <= layers && left > 0; ++layer) {
        const QList<int> &above = rulesOfLayer[layer - 1];
        for (int e : byLayer[layer]) {
            if (left <= 0 || above.isEmpty())
                break;
            addCondition(above[rnd.below(int(above.size()))], e);
        }
    }
    auto pickFor = [&](int r) {
        const int layer = entities[ruleOwner[r]].layer;
        if (rnd.chance(3) || (leaves.isEmpty() && byLayer[layer + 1].isEmpty())) {
            // Back up towards the goal: a cycle.
            const int up = rnd.below(layer + 1);
            if (!byLayer[up].isEmpty())
                return byLayer[up][rnd.below(int(byLayer[up].size()))];
        }
        if (layer < layers && !byLayer[layer + 1].isEmpty() && (leaves.isEmpty() || rnd.chance(40)))
            return byLayer[layer + 1][rnd.below(int(byLayer[layer + 1].size()))];
        if (!leaves.isEmpty())
            return leaves[rnd.below(int(leaves.size()))];
        return rnd.below(int(entities.size()));
    };
    for (int r = 0; r < p.rules && left > 0; ++r)
        if (ruleConditions[r].isEmpty())
            addCondition(r, pickFor(r));
    while (left > 0 && p.rules > 0) {
        const int r = rnd.below(p.rules);
        int e = pickFor(r);
        // A rule tests an entity once where it can.
        for (int tries = 0; tries < 4 && ruleConditions[r].contains(e); ++tries)
            e = pickFor(r);
        addCondition(r, e);
    }

    int nextRule = firstFreeKey(QStringLiteral("TRULE"), QStringLiteral("RULE_ID"));
    kb::BatchInsert rule(db, QStringLiteral("INSERT INTO TRULE (RULE_ID, FACT_ID, VALUE_ID, TASK_ID, TRUST, SUBTASK_ID, "
                                            "RULE_SOURCE, ACTION) VALUES "),
                         QStringLiteral(":P0, :P1, :P2, :P3, :P4, :P5, 'generate', ''"), 6);
    kb::BatchInsert cond(db, QStringLiteral("INSERT INTO TCONDITION (FACT_ID, VALUE_ID, BOOL, RULE_ID, META_ID, META, "
                                            "NOTEQUAL, ACTION) VALUES "),
                         QStringLiteral(":P0, :P1, 'F', :P2, -1, 'F', :P3, ''"), 4);
    for (int r = 0; r < p.rules; ++r) {
        const Entity &owner = entities[ruleOwner[r]];
        const int ruleId = nextRule++;
        const int row = rule.row();
        rule.bind(row, 0, ruleId);
        rule.bind(row, 1, owner.id);
        rule.bind(row, 2, owner.values[rnd.below(int(owner.values.size()))]);
        rule.bind(row, 3, taskId);
        rule.bind(row, 4, rnd.between(50, 100));
        rule.bind(row, 5, subtasks[rnd.below(int(subtasks.size()))]);
        rule.endRow();
        for (int e : ruleConditions[r]) {
            const Entity &tested = entities[e];
            const int c = cond.row();
            cond.bind(c, 0, tested.id);
            cond.bind(c, 1, tested.values[rnd.below(int(tested.values.size()))]);
            cond.bind(c, 2, ruleId);
            cond.bind(c, 3, rnd.chance(85) ? 2 : 5);  // "Принимает" / "Не принимает"
            cond.endRow();
        }
    }
    rule.flush();
    cond.flush();
    kb::createSchema(kb::defaultDb());
    tx.commit();
}

int generateCommand(cli::Context &c)
{
    const QString out = c.option(QStringLiteral("--out"));
    if (out.isEmpty())
        throw c.usageError(QStringLiteral("не задан обязательный параметр --out"));
    Plan p;
    p.rules = c.requiredIntOption(QStringLiteral("--rules"));
    p.entities = c.requiredIntOption(QStringLiteral("--entities"));
    p.conditions = c.requiredIntOption(QStringLiteral("--conditions"));
    p.seed = quint64(c.intOption(QStringLiteral("--seed"), 1));
    if (p.rules < 0 || p.entities < 0 || p.conditions < 0)
        throw c.usageError(QStringLiteral("параметры --rules, --entities и --conditions не могут быть отрицательными"));
    if (p.rules > 0 && p.entities == 0)
        throw c.usageError(QStringLiteral("для правил нужна хотя бы одна сущность (--entities)"));
    if (p.conditions > 0 && p.rules == 0)
        throw c.usageError(QStringLiteral("для условий нужно хотя бы одно правило (--rules)"));
    // Never add to or mix with a knowledge base that is already there.
    if (QFileInfo::exists(dbengine::databaseFile(out)))
        throw cli::UsageError(QStringLiteral("В каталоге «%1» уже есть база знаний").arg(out), 1);
    dbengine::createKnowledgeBase(out);
    c.dbDir = out;
    c.openKnowledgeBase();
    generate(p);
    c.out << "Создана база знаний в каталоге «" << QDir(out).absolutePath() << "»: правил " << p.rules
          << ", сущностей " << p.entities << ", условий " << p.conditions << "\n";
    return 0;
}

ZELMORA_CLI_COMMAND("generate", "--out КАТАЛОГ --rules R --entities E --conditions C [--seed S]",
                    "создать синтетическую базу знаний для замеров скорости (одна и та же при одном --seed)",
                    generateCommand);

}  // namespace
