// The knowledge base's records without a window: each kind loads what it saved, a change to a
// record another user deleted meanwhile is refused whole, a record still referred to is not
// deleted (with the text the forms show), and a deletion runs in one transaction.

#include "TestKb.h"

#include "kb/Sql.h"
#include "records/Condition.h"
#include "records/Entity.h"
#include "records/Metarule.h"
#include "records/Rule.h"
#include "records/Subtask.h"
#include "records/Task.h"
#include "records/Topic.h"
#include "records/Value.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QRegularExpression>

#include <functional>

using namespace testing_kb;
using records::EditMode;

namespace {

// Shortens the number-to-text conversions that build SQL text and the one-line record dumps;
// because it takes qint64, the int keys and the bool flags pass through it as well, with true
// printing as "1" and false as "0".
QString n(qint64 v) { return QString::number(v); }

// Gives the key of the row added last, taken as the largest key in the table; the Adding branches
// use it to find the record they just inserted, so they rely on a new key being larger than every
// existing one.
qint64 newest(const QString &table, const QString &key)
{
    // arg(key, table) fills %1 with the key and %2 with the table, so newest("TTOPIC", "TOPIC_ID")
    // runs SELECT MAX(TOPIC_ID) FROM TTOPIC; both names are spliced into the text, so only fixed
    // names may be passed.
    return kb::scalarInteger(QStringLiteral("SELECT MAX(%1) FROM %2").arg(key, table));
}

}  // namespace

// Every test of this fixture starts from KbTest's knowledge base with one small task added in
// SetUp; the tests then build on these keys and take away records to reach the state they check.
class Records : public KbTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first so that the knowledge base exists before any record is
        // inserted into it.
        KbTest::SetUp();
        topicId = topic("Медицина");
        taskId = task(topicId, "Ангина", 40);
        // Subtasks get turns 1 and 2; the metarules below run from first to second, and the
        // deletion test relies on this.
        first = subtask(taskId, "Осмотр", 1);
        second = subtask(taskId, "Анализы", 2);
        // The trailing 1 makes Диагноз the task's goal: the goal test expects it to be the only
        // row with GOAL>0 at the start.
        diagnosis = fact(taskId, "Диагноз", "diag", "C", 1);
        // flu is the only value of diagnosis at the start; rules, conditions and the deletion
        // cases refer to it.
        flu = value(diagnosis, "Грипп");
        // Температура is of type "N" and has no values, so the rules and conditions that use it
        // pass -1 as the value key.
        temperature = fact(taskId, "Температура", "t", "N");
    }

    // Keys of the fixture records, filled in by SetUp; they are ints, while the record functions
    // take qint64.
    int topicId = 0, taskId = 0, first = 0, second = 0, diagnosis = 0, flu = 0, temperature = 0;
};

// Each kind: a record added, read back, changed and read back again, field by field.
TEST_F(Records, EachKindLoadsWhatItSaved)
{
    // Each case pairs a save with a load for one kind, so that one add, change and reload sequence
    // runs over all eight kinds.
    struct Case {
        const char *kind;
        std::function<qint64(EditMode, qint64 id, const QString &name)> save;  // returns the key
        std::function<QString(qint64 id)> load;  // the record as one line, empty when not found
    };
    // The length 10 is given explicitly so the bytes after the embedded zero byte are kept; the
    // loaders compare against it and print 1 when the stored picture came back unchanged.
    const QByteArray picture("\x89PNG\r\n\x1a\n\0\1", 10);
    const Case cases[] = {
        {"topic",
         [&](EditMode mode, qint64 id, const QString &name) {
             // Only the name varies between saves, so the name is what tells the added line from
             // the changed one.
             records::saveTopic({id, name, "строка 1\nстрока 2", picture}, mode, "старое");
             return mode == EditMode::Adding ? newest("TTOPIC", "TOPIC_ID") : id;
         },
         [&](qint64 id) {
             const auto t = records::loadTopic(id);
             // The picture is compared rather than printed, so a lost or cut-short picture shows
             // up as 0 in the line.
             return t ? t->name + "|" + t->text + "|" + QString::number(t->picture == picture) : QString();
         }},
        {"task",
         [&](EditMode mode, qint64 id, const QString &name) {
             records::Task t;
             t.id = id;
             t.name = name;
             t.topicId = topicId;
             t.topicName = "Медицина";
             t.description = "описание";
             // The threshold 55 is passed separately from the record; the end of the test checks
             // that it loads back as the text "55".
             records::saveTask(t, 55, mode, "старое");
             return mode == EditMode::Adding ? newest("TTASK", "TASK_ID") : id;
         },
         [&](qint64 id) {
             const auto t = records::loadTask(id);
             return t ? QStringList{t->name, t->topicName, t->threshold, t->description}.join('|') : QString();
         }},
        {"subtask",
         [&](EditMode mode, qint64 id, const QString &name) {
             records::saveSubtask({id, taskId, name, "комментарий", {}}, 7, mode, "Ангина", "старое");
             return mode == EditMode::Adding ? newest("TSUBTASK", "SUBTASK_ID") : id;
         },
         [&](qint64 id) {
             const auto s = records::loadSubtask(id);
             return s ? QStringList{s->name, s->comments, s->turn, n(s->taskId)}.join('|') : QString();
         }},
        {"entity",
         [&](EditMode mode, qint64 id, const QString &name) {
             records::Entity e;
             e.id = id;
             e.taskId = taskId;
             e.name = name;
             e.shortName = "kr";
             e.alias = "алиас";
             e.question = "Какой?";
             e.text = "текст";
             e.type = "N";
             e.complexity = 3;
             e.multy = true;
             e.normal = true;
             e.nonDet = true;
             records::saveEntity(e, mode, "Ангина", "старое", false);
             return mode == EditMode::Adding ? newest("TFACT", "FACT_ID") : id;
         },
         [&](qint64 id) {
             const auto e = records::loadEntity(id);
             // Every field and flag goes into the line, so any field that is dropped on save or on
             // load changes the text the test compares.
             return e ? QStringList{e->name, e->shortName, e->alias, e->question, e->text, e->type,
                                    n(e->complexity), n(e->goal), n(e->multy), n(e->normal), n(e->nonDet)}
                            .join('|')
                      : QString();
         }},
        {"value",
         [&](EditMode mode, qint64 id, const QString &name) {
             // The value's owner is diagnosis; its name, Диагноз, goes along as the text the
             // refusal messages use.
             records::saveValue({id, diagnosis, name, "пояснение", picture}, mode, "Диагноз", "старое");
             return mode == EditMode::Adding ? newest("TVALUE", "VALUE_ID") : id;
         },
         [&](qint64 id) {
             const auto v = records::loadValue(id);
             return v ? v->mean + "|" + v->text + "|" + QString::number(v->picture == picture) : QString();
         }},
        {"rule",
         [&](EditMode mode, qint64 id, const QString &name) {
             records::Rule r;
             r.id = id;
             r.taskId = taskId;
             r.subtaskId = second;
             r.factId = temperature;
             // -1 stands for "no value": temperature is numeric, and the deletion test frees rules
             // the same way with VALUE_ID=-1.
             r.valueId = -1;
             r.action = name;
             r.source = "учебник";
             // Unlike the other kinds, saveRule returns the key itself, so no lookup of the newest
             // row is needed.
             return records::saveRule(r, 80, mode, {"Ангина", "Анализы", "Температура", {}});
         },
         [&](qint64 id) {
             const auto r = records::loadRule(id);
             return r ? QStringList{r->action, r->source, kb::numberText(r->trust), n(r->factId), n(r->valueId),
                                    n(r->subtaskId)}
                            .join('|')
                      : QString();
         }},
        {"condition",
         [&](EditMode mode, qint64 id, const QString &name) {
             // A condition needs a rule to own it, and it takes the newest one; the rule case runs
             // earlier in the array, so that rule normally exists already, and COALESCE turns an
             // empty table into 0, in which case a rule is made here.
             const int r = int(kb::scalarInteger("SELECT COALESCE(MAX(RULE_ID), 0) FROM TRULE"));
             const qint64 owner = r != 0 ? r : rule(taskId, first, diagnosis, flu, 90);
             records::Condition c;
             c.id = id;
             c.owner = owner;
             c.factId = temperature;
             c.relation = 5;
             c.action = name;
             records::saveCondition(c, mode, {"Температура", {}});
             return mode == EditMode::Adding ? newest("TCONDITION", "COND_ID") : id;
         },
         [&](qint64 id) {
             const auto c = records::loadCondition(id);
             // The action is read through conditionAction and not from a field of the loaded
             // record.
             return c ? QStringList{n(c->factId), n(c->valueId), n(c->relation), records::conditionAction(id)}.join('|')
                      : QString();
         }},
        {"metarule",
         [&](EditMode mode, qint64 id, const QString &name) {
             // The name picks the direction: the metarule itself has no text.
             const bool forward = name.endsWith("1");
             // "запись 1" ends in 1 and gives first→second, while "запись 2" reverses it, so
             // changing the record swaps both subtasks and the loaded row differs.
             records::saveMetarule({id, taskId, forward ? first : second, forward ? second : first}, mode,
                                   {"Ангина", "Осмотр", "Анализы"});
             return mode == EditMode::Adding ? newest("TMETA", "META_ID") : id;
         },
         [&](qint64 id) {
             // This reads TMETA directly; row.value(0) yields an empty QString when no row
             // matches, which meets the rule that a missing record loads as empty.
             const QStringList row = rows("SELECT OLDSUBTASK_ID, SUBTASK_ID, TASK_ID FROM TMETA WHERE META_ID=" + n(id));
             return row.value(0);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        // A new record is saved with key 0, and the case returns the key it actually got.
        const qint64 id = c.save(EditMode::Adding, 0, "запись 1");
        const QString added = c.load(id);
        // An ASSERT inside the loop returns from the whole test, so if one kind fails to load, the
        // kinds after it are not run.
        ASSERT_FALSE(added.isEmpty());
        c.save(EditMode::Changing, id, "запись 2");
        const QString changed = c.load(id);
        // The change from "запись 1" to "запись 2" must show in the loaded line.
        EXPECT_NE(changed, added);
        // Read back exactly: saving what was loaded changes nothing.
        c.save(EditMode::Changing, id, "запись 2");
        // A second identical save must leave the line as it was, so nothing is left unread or
        // changed on the way back.
        EXPECT_EQ(c.load(id), changed);
        // id + 1000 is assumed to be unused; loading a missing key must give an empty line.
        EXPECT_TRUE(c.load(id + 1000).isEmpty()) << "a missing record is not found";
    }
    // After the loop, the newest topic is the one saved under "запись 2", looked up again by its
    // largest key.
    EXPECT_EQ(records::loadTopic(newest("TTOPIC", "TOPIC_ID"))->name, "запись 2");
    // The threshold was given as the int 55 and comes back as the text "55".
    EXPECT_EQ(records::loadTask(newest("TTASK", "TASK_ID"))->threshold, "55");
    EXPECT_EQ(records::loadEntity(newest("TFACT", "FACT_ID"))->type, "N");
}

// A record another user deleted meanwhile is not written, and neither is a record whose
// reference is gone; the message names both, as the forms show it.
TEST_F(Records, SavesRefusedWhenTheRecordOrItsReferenceIsGone)
{
    // No row in the fixture base has the key 99999; the metarule messages print it as its number.
    const qint64 gone = 99999;
    struct Case {
        const char *kind;
        std::function<void()> save;
        const char *message;
    };
    const Case cases[] = {
        {"topic changed", [&] { records::saveTopic({gone, "Т", {}, {}}, EditMode::Changing, "Медицина"); },
         "Тема «Медицина» удалена другим пользователем, пока вы её изменяли: изменения не сохранены."},
        {"task under a deleted topic",
         [&] {
             records::Task t;
             t.name = "Новая";
             t.topicId = gone;
             t.topicName = "Хирургия";
             records::saveTask(t, 0, EditMode::Adding, {});
         },
         "Тема «Хирургия» удалена другим пользователем: новая задача не записана."},
        {"subtask of a deleted task",
         [&] { records::saveSubtask({0, gone, "П", {}, {}}, 1, EditMode::Adding, "Черновик", {}); },
         "Задача «Черновик» удалена другим пользователем: новая подзадача не записана."},
        {"entity changed",
         [&] {
             records::Entity e;
             e.id = gone;
             e.taskId = taskId;
             e.name = "Вес";
             records::saveEntity(e, EditMode::Changing, "Ангина", "Вес", false);
         },
         "Сущность «Вес» удалена другим пользователем, пока вы её изменяли: изменения не сохранены."},
        {"value of a deleted entity",
         [&] { records::saveValue({0, gone, "Да", {}, {}}, EditMode::Adding, "Кашель", {}); },
         "Сущность «Кашель» удалена другим пользователем: новое значение не записано."},
        {"rule with a deleted value",
         [&] {
             records::Rule r;
             r.taskId = taskId;
             r.subtaskId = first;
             r.factId = diagnosis;
             r.valueId = gone;
             records::saveRule(r, 50, EditMode::Adding, {"Ангина", "Осмотр", "Диагноз", "Ангина"});
         },
         "Значение «Ангина» сущности «Диагноз» удалено другим пользователем: новое правило не записано."},
        {"condition of a deleted metarule",
         [&] {
             records::Condition c;
             c.owner = gone;
             c.metarule = true;
             c.factId = diagnosis;
             c.valueId = flu;
             records::saveCondition(c, EditMode::Adding, {"Диагноз", "Грипп"});
         },
         "Метаправило № 99999 удалено другим пользователем: новое условие не записано."},
        {"metarule changed",
         [&] { records::saveMetarule({gone, taskId, first, second}, EditMode::Changing, {"Ангина", "Осмотр", "Анализы"}); },
         "Метаправило № 99999 удалено другим пользователем, пока вы его изменяли: изменения не сохранены."},
    };
    const QString tables = "TTOPIC, TTASK, TSUBTASK, TFACT, TVALUE, TRULE, TCONDITION, TMETA";
    // All eight tables' row counts are summed into one number; comparing the sum after the loop
    // shows that no refused save added or removed rows anywhere.
    const QStringList before = rows("SELECT (SELECT COUNT(*) FROM TTOPIC) + (SELECT COUNT(*) FROM TTASK) + "
                                    "(SELECT COUNT(*) FROM TSUBTASK) + (SELECT COUNT(*) FROM TFACT) + "
                                    "(SELECT COUNT(*) FROM TVALUE) + (SELECT COUNT(*) FROM TRULE) + "
                                    "(SELECT COUNT(*) FROM TCONDITION) + (SELECT COUNT(*) FROM TMETA)");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        // Each save must throw RecordDeleted; any other exception leaves the loop and fails the
        // test.
        try {
            c.save();
            // This line is reached only when the save returned normally, that is, when it wrote
            // where it should have refused.
            ADD_FAILURE() << "saved";
        } catch (const records::RecordDeleted &e) {
            // what() carries UTF-8 bytes, which fromStdString reads as UTF-8, so the Russian text
            // compares equal to the literal.
            EXPECT_EQ(QString::fromStdString(e.what()), QString::fromUtf8(c.message));
        }
    }
    EXPECT_EQ(rows("SELECT (SELECT COUNT(*) FROM TTOPIC) + (SELECT COUNT(*) FROM TTASK) + "
                   "(SELECT COUNT(*) FROM TSUBTASK) + (SELECT COUNT(*) FROM TFACT) + "
                   "(SELECT COUNT(*) FROM TVALUE) + (SELECT COUNT(*) FROM TRULE) + "
                   "(SELECT COUNT(*) FROM TCONDITION) + (SELECT COUNT(*) FROM TMETA)"),
              before)
        << "nothing written in " << tables.toStdString();
}

// Each kind's deletion is refused while other records refer to it, with the text the forms
// show; once they are gone the record is deleted. The cases run in order on one knowledge
// base, each taking away what refused it.
TEST_F(Records, ReferencesRefuseADeletion)
{
    // Простуда is a second value of diagnosis; it outlives the deletion of flu and is what later
    // refuses the entity's deletion.
    value(diagnosis, "Простуда");
    // Rule r refers to diagnosis and to flu, so it blocks both the value's deletion and the
    // entity's deletion.
    const int r = rule(taskId, first, diagnosis, flu, 90);
    const int m = meta(taskId, first, second);
    // This condition belongs to metarule m (rule -1) and refers to flu, so flu stays blocked after
    // the rules are freed.
    condition(-1, diagnosis, flu, 1, {}, m);
    struct Case {
        const char *kind;
        records::Removal removal;
        qint64 id;
        QString refusal;
        QString freeIt;  // the statement that takes the references away
        QString count;   // counts the record after its deletion; empty: not deleted yet
    };
    // Trace: the topic is refused over Ангина; flu is refused over r, then over m, and deleted
    // once the conditions go; diagnosis is refused over Простуда, then over r, and is deleted;
    // second is deleted once m goes; the task is refused over Осмотр, then over Температура, and
    // is deleted; finally the empty topic is deleted.
    const Case cases[] = {
        {"topic with tasks", records::topicRemoval(), topicId, "Не удалены задачи этой темы : \n\r\"Ангина\"", {}, {}},
        {"value in a rule", records::valueRemoval(), flu, "Это значение используется в правилах: " + n(r),
         "UPDATE TRULE SET VALUE_ID=-1", {}},
        {"value in a metarule's condition", records::valueRemoval(), flu,
         "Это значение используется в метаправилах: " + n(m), "DELETE FROM TCONDITION",
         "SELECT COUNT(*) FROM TVALUE WHERE VALUE_ID=" + n(flu)},
        {"entity with values", records::entityRemoval(), diagnosis, "Не удалены значения этой сущности: Простуда",
         "DELETE FROM TVALUE", {}},
        {"entity in a rule", records::entityRemoval(), diagnosis, records::entityDeleteFailedMessage(),
         "DELETE FROM TRULE", "SELECT COUNT(*) FROM TFACT WHERE FACT_ID=" + n(diagnosis)},
        {"subtask a metarule goes to", records::subtaskRemoval(), second,
         "Не удалены метаправила этой подзадачи : " + n(m), "DELETE FROM TMETA",
         "SELECT COUNT(*) FROM TSUBTASK WHERE SUBTASK_ID=" + n(second)},
        {"task with subtasks", records::taskRemoval(), taskId, "Не удалены подзадачи этой задачи : \n\r\"Осмотр\"",
         "DELETE FROM TSUBTASK", {}},
        {"task with entities", records::taskRemoval(), taskId,
         "Не удалены сущности этой задачи : \n\r\"Температура\"", "DELETE FROM TFACT",
         "SELECT COUNT(*) FROM TTASK WHERE TASK_ID=" + n(taskId)},
        {"topic without tasks", records::topicRemoval(), topicId, {}, {},
         "SELECT COUNT(*) FROM TTOPIC WHERE TOPIC_ID=" + n(topicId)},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.kind);
        // The refusal is checked before the references are freed; an empty refusal means the
        // deletion is allowed.
        EXPECT_EQ(records::deletionRefusal(k.removal, k.id), k.refusal);
        if (!k.freeIt.isEmpty())
            kb::execSql(k.freeIt);
        // An empty count means another reference is still left for the next case, so no deletion
        // is tried yet.
        if (k.count.isEmpty())
            continue;
        // Once the references are freed, the refusal must be empty; removeRecord then deletes the
        // record, and the count query must find no row.
        EXPECT_EQ(records::deletionRefusal(k.removal, k.id), QString());
        records::removeRecord(k.removal, k.id);
        EXPECT_EQ(rows(k.count), QStringList{"0"});
    }
}

// A failed statement of a deletion leaves everything as it was: a metarule's conditions go
// with it or not at all.
TEST_F(Records, ADeletionRunsInOneTransaction)
{
    const int m = meta(taskId, first, second);
    condition(-1, diagnosis, flu, 1, {}, m);
    // TMETA deletes are refused from here on, so the metarule row itself cannot go.
    refuseRows("keep_metas", "TMETA", "DELETE", "1=1", "запрещено");
    EXPECT_THROW(records::removeRecord(records::metaruleRemoval(), m), kb::DbError);
    // The condition count stays at 1 after the failed removal, so nothing of that removal remained
    // in the base.
    EXPECT_EQ(records::metaruleConditionCount(m), 1);
    allowRowsAgain("keep_metas", "TMETA");
    // With deletes allowed again, the same removal takes the condition and the metarule together.
    records::removeRecord(records::metaruleRemoval(), m);
    EXPECT_EQ(records::metaruleConditionCount(m), 0);
    // m was the only metarule, so TMETA must now be empty.
    EXPECT_TRUE(rows("SELECT META_ID FROM TMETA").isEmpty());
}

// The entity deletion other windows share (the network's menu): the list's checks, nothing
// asked.
TEST_F(Records, DeleteFactChecksFirst)
{
    const int g = fact(taskId, "Вес", "w");
    value(g, "лёгкий");
    // DeleteFact returns the refusal text instead of throwing, and the entity stays, as the next
    // line checks.
    EXPECT_EQ(records::DeleteFact(g), QString("Не удалены значения этой сущности: лёгкий"));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM TFACT WHERE FACT_ID=" + n(g)), QStringList{"1"});
    kb::execSql("DELETE FROM TVALUE WHERE FACT_ID=" + n(g));
    // An empty text means the checks passed and the entity was deleted.
    EXPECT_EQ(records::DeleteFact(g), QString());
    EXPECT_EQ(rows("SELECT COUNT(*) FROM TFACT WHERE FACT_ID=" + n(g)), QStringList{"0"});
}

// The goal mark moves with the entity saved, in the same transaction: a refused save leaves it
// where it was.
TEST_F(Records, TheGoalMarkMovesWithTheEntity)
{
    // diagnosis holds the mark, so for temperature another entity holds it; for diagnosis itself,
    // none does.
    EXPECT_TRUE(records::goalHeldByAnother(taskId, temperature));
    EXPECT_FALSE(records::goalHeldByAnother(taskId, diagnosis));
    // temperature exists from SetUp, so the returned optional can be dereferenced here.
    records::Entity e = *records::loadEntity(temperature);
    e.taskId = taskId;
    e.goal = true;
    // Inserts into TFACT are refused, so adding a new goal entity must fail.
    refuseRows("keep_facts", "TFACT", "INSERT", "1=1", "запрещено");
    records::Entity added = e;
    added.id = 0;
    added.name = "Новая цель";
    EXPECT_THROW(records::saveEntity(added, EditMode::Adding, "Ангина", {}, true), kb::DbError);
    allowRowsAgain("keep_facts", "TFACT");
    // Only Диагноз has GOAL>0 after the failed add, so any clearing of its mark was undone along
    // with the refused insert.
    EXPECT_EQ(rows("SELECT FACT_NAME FROM TFACT WHERE GOAL>0"), QStringList{"Диагноз"}) << "the mark stayed";
    // Changing temperature with the goal set moves the mark: afterwards Температура alone has
    // GOAL>0.
    records::saveEntity(e, EditMode::Changing, "Ангина", "Температура", true);
    EXPECT_EQ(rows("SELECT FACT_NAME FROM TFACT WHERE GOAL>0"), QStringList{"Температура"});
}

TEST_F(Records, DeletingARuleTakesItsConditionsInOneTransaction)
{
    const int cough = fact(taskId, "Кашель", "cough", "C");
    const int coughYes = value(cough, "Есть");
    const int coughNo = value(cough, "Нет");
    const int r = rule(taskId, first, diagnosis, flu, 80);
    const int other = rule(taskId, first, diagnosis, flu, 70);
    // Rule r gets two conditions, the second one on the numeric temperature, with -1 as its value
    // and 38 as its text.
    condition(r, cough, coughYes, 2);
    condition(r, temperature, -1, 3, "38");
    // This condition belongs to the other rule and must survive the deletion of r.
    const int kept = condition(other, cough, coughNo, 2);
    // A metarule condition that happens to carry the same number as META_ID stays.
    const int ofMeta = condition(-1, cough, coughYes, 2, {}, r);
    // The text counts 2 conditions, so the metarule condition numbered like r is not counted as
    // one of r's.
    EXPECT_EQ(records::ruleDeletionText(r),
              "Правило № " + n(r) + ": \"Диагноз\" принимает значение \"Грипп\"\nВместе с правилом удаляются его условия: 2");

    // When the rule cannot be deleted, its conditions stay as well.
    refuseRows("keep_rules", "TRULE", "DELETE", "1=1", "запрещено");
    // While rule deletes are refused, DeleteRule throws and both of r's conditions remain.
    EXPECT_THROW(records::DeleteRule(r), kb::DbError);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM TCONDITION WHERE RULE_ID=" + n(r)), QStringList{"2"});
    allowRowsAgain("keep_rules", "TRULE");

    records::DeleteRule(r);
    EXPECT_TRUE(rows("SELECT RULE_ID FROM TRULE WHERE RULE_ID=" + n(r)).isEmpty());
    // Only kept and ofMeta remain; they were made in that order, so ordering by COND_ID lists kept
    // first.
    EXPECT_EQ(rows("SELECT COND_ID FROM TCONDITION ORDER BY COND_ID"), (QStringList{n(kept), n(ofMeta)}));
}

TEST_F(Records, TheTreeListsTopicsWithTheirTasksInRussianOrder)
{
    // Бронхит is added after Ангина but must be listed after it, by name.
    task(topicId, "Бронхит");
    // Автомобиль has no tasks, yet it is still listed, ahead of Медицина, by Russian alphabetical
    // order.
    topic("Автомобиль");
    QStringList lines;
    for (const records::TreeTopic &t : records::topicTree()) {
        lines << t.name;
        for (const records::TreeTask &k : t.tasks)
            lines << "  " + k.taskName;
    }
    EXPECT_EQ(lines, (QStringList{"Автомобиль", "Медицина", "  Ангина", "  Бронхит"}));
    EXPECT_EQ(records::taskName(taskId), std::optional<QString>("Ангина"));
    EXPECT_EQ(records::taskName(99999), std::nullopt);
    // The fixture's task has two entities, diagnosis and temperature, and no rules.
    EXPECT_EQ(records::taskFactCount(taskId), 2);
    EXPECT_EQ(records::taskRuleCount(taskId), 0);
}

TEST(RecordTexts, RelationTextAndConditionStatement)
{
    // Codes 0 to 6 have texts, and a double such as 6.0 maps like the int 6; 7, -1 and an empty
    // QVariant all give "?".
    EXPECT_EQ(records::relationText(0), "Не определено");
    EXPECT_EQ(records::relationText(6), "Меньше или равно");
    EXPECT_EQ(records::relationText(6.0), "Меньше или равно");
    EXPECT_EQ(records::relationText(7), "?");
    EXPECT_EQ(records::relationText(-1), "?");
    EXPECT_EQ(records::relationText(QVariant()), "?");
    // By default the conditions are sorted by FACT_NAME with the RUSSIAN collation; a second
    // argument replaces the sort column.
    EXPECT_TRUE(records::ruleConditionsSql(12).endsWith(" AND C.VALUE_ID=-1) U  ORDER BY FACT_NAME COLLATE RUSSIAN"));
    EXPECT_TRUE(records::ruleConditionsSql(12, "NOTEQUAL").endsWith(" ORDER BY NOTEQUAL"));
    // The rule key is written into the statement twice, once per part of the union aliased U.
    EXPECT_EQ(records::ruleConditionsSql(12).count("C.RULE_ID=12 "), 2);
    // QuotedLines puts "\n\r" and a quoted item after the prefix for each item, the form the topic
    // and task refusals use.
    EXPECT_EQ(records::listMessage("P : ", {"A", "B"}, records::ListFormat::QuotedLines), "P : \n\r\"A\"\n\r\"B\"");
}

// The room's place in the house: records/ includes only the rooms below it and Qt Core and
// Sql, and the forms above it keep no statement of their own.
TEST(RecordsRoom, IncludesOnlyWhatIsBelowItAndTheFormsHoldNoStatements)
{
    const QString source = QStringLiteral(ZELMORA_SOURCE_DIR);
    // The installed Qt header directory; a Q-prefixed include counts as Qt only if it exists under
    // QtCore or QtSql.
    const QString qtHeaders = QLibraryInfo::path(QLibraryInfo::HeadersPath);
    // MultilineOption makes ^ match at the start of every line; group 1 is the path between the
    // angle brackets or quotes.
    const QRegularExpression include(QStringLiteral("^#include [<\"]([^>\"]+)[>\"]"),
                                     QRegularExpression::MultilineOption);
    QDir records(source + "/records");
    const QStringList files = records.entryList({"*.h", "*.cpp"}, QDir::Files);
    // Stops the test when the records directory yields no files, so the checks cannot pass with
    // nothing read.
    ASSERT_FALSE(files.isEmpty());
    for (const QString &name : files) {
        QFile file(records.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        for (auto it = include.globalMatch(text); it.hasNext();) {
            const QString header = it.next().captured(1);
            // For example, "kb/Sql.h" passes here, QString passes as Qt Core, <functional> passes
            // as standard, and QWidget fails because it is in neither QtCore nor QtSql.
            const bool room = header.startsWith("kb/") || header.startsWith("dbengine/") ||
                              header.startsWith("engine/") || header.startsWith("records/");
            const bool qt = header.startsWith('Q') && (QFile::exists(qtHeaders + "/QtCore/" + header) ||
                                                       QFile::exists(qtHeaders + "/QtSql/" + header));
            const bool standard = !header.contains('/') && !header.startsWith('Q');
            EXPECT_TRUE(room || qt || standard) << name.toStdString() << " includes " << header.toStdString();
        }
    }
    // A statement in a form would be a string that starts a SELECT, INSERT, UPDATE or DELETE.
    const QRegularExpression statement(QStringLiteral("\"\\s*(SELECT|INSERT|UPDATE|DELETE)\\b"),
                                       QRegularExpression::CaseInsensitiveOption);
    QDir editors(source + "/editors");
    for (const QString &name : editors.entryList({"*.h", "*.cpp"}, QDir::Files)) {
        QFile file(editors.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // match finds only the first statement in a file, and that one is printed when the check
        // fails.
        const QRegularExpressionMatch found = statement.match(text);
        EXPECT_FALSE(found.hasMatch()) << name.toStdString() << ": " << found.captured(0).toStdString();
    }
}
