#include "engine/Engine.h"

#include "kb/BatchInsert.h"
#include "kb/Dialect.h"
#include "kb/Schema.h"
#include "kb/Sql.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <cmath>

namespace engine {

namespace {

qint64 keyOf(const QVariant &v) { return kb::wholeNumber(v); }

QSqlQuery prepared(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    kb::readOnce(q, db);
    if (!kb::prepareSql(q, db, sql))
        throw kb::DbError(kb::errorText(q.lastError(), db));
    return q;
}

void run(QSqlQuery &q, const QSqlDatabase &db)
{
    if (!q.exec())
        throw kb::DbError(kb::errorText(q.lastError(), db));
}

QString numberText(double v) { return QString::number(v, 'g', 12); }

}  // namespace

QString cfText(double cf)
{
    QString s = QString::number(std::round(cf * 100.0) / 100.0, 'f', 2);
    while (s.endsWith(u'0'))
        s.chop(1);
    if (s.endsWith(u'.'))
        s.chop(1);
    return s == QStringLiteral("-0") ? QStringLiteral("0") : s;
}

struct Engine::Cache {
    // The sittings this engine started or continued: its own, whatever became of them.
    QSet<qint64> own;
    QString database;
    qint64 task = 0;
    qint64 stamp = 0;
    std::shared_ptr<const Knowledge> knowledge;
};

Engine::Engine(QSqlDatabase db) : db_(db), cache_(std::make_unique<Cache>()) {}
Engine::~Engine() = default;

QString Engine::stepName(qint64 sitting, int step)
{
    return QStringLiteral("Сеанс %1, шаг %2").arg(sitting).arg(step);
}

bool Engine::parseStepName(const QString &text, qint64 *sitting, int *step)
{
    static const QRegularExpression re(QStringLiteral("^\\s*Сеанс (\\d+), шаг (\\d+)\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return false;
    // A number too long for its type names no step: the text is not one of ours.
    bool sittingOk = false, stepOk = false;
    *sitting = m.captured(1).toLongLong(&sittingOk);
    *step = m.captured(2).toInt(&stepOk);
    return sittingOk && stepOk;
}

void Engine::cleanTable()
{
    // Several programs may consult one knowledge base at once, and each cleans at the start of
    // its consultation. The steps of a sitting that another program runs and that waits for
    // the answer to its last question stay: that consultation is under way. Everything else
    // goes, as when the program is alone: finished sittings, and this engine's own sittings,
    // finished or left half way. A sitting waits when the entity of its last step has no
    // answer in `questions` yet.
    QSqlQuery waiting = prepared(db_, QStringLiteral(
        "SELECT N.SITTING_ID FROM TNextver N "
        "WHERE N.NVER=(SELECT MAX(M.NVER) FROM TNextver M WHERE M.SITTING_ID=N.SITTING_ID) "
        "AND NOT EXISTS (SELECT 1 FROM questions Q WHERE Q.SITTING_ID=N.SITTING_ID AND Q.FACT_ID=N.OBJ_ID)"));
    run(waiting, db_);
    QStringList others;
    while (waiting.next()) {
        const qint64 sitting = keyOf(waiting.value(0));
        if (!cache_->own.contains(sitting))
            others << QString::number(sitting);
    }
    waiting.finish();
    QString sql = QStringLiteral("DELETE FROM TNextver");
    if (!others.isEmpty())
        sql += QStringLiteral(" WHERE SITTING_ID NOT IN (") + others.join(QStringLiteral(", ")) + u')';
    kb::execSql(db_, sql);
}

qint64 Engine::initBase(qint64 task, qint64 goal)
{
    kb::Transaction tx(db_);
    QSqlQuery q = prepared(db_, QStringLiteral("INSERT INTO TSitting (TASK_ID, GOAL_ID, STARTED) VALUES (:P0, :P1, :P2)"));
    q.bindValue(QStringLiteral(":P0"), task);
    q.bindValue(QStringLiteral(":P1"), goal);
    q.bindValue(QStringLiteral(":P2"), QDateTime::currentDateTime().toString(Qt::ISODate));
    run(q, db_);
    const qint64 sitting = kb::insertedKey(q, db_);
    // A new sitting starts clean even if rows with its number were left behind by a table
    // that was emptied and renumbered.
    for (const char *table : {"TDIALOG", "TRFACT", "TNextver", "questions"}) {
        QSqlQuery d = prepared(db_, QStringLiteral("DELETE FROM %1 WHERE SITTING_ID=:P0").arg(QLatin1String(table)));
        d.bindValue(QStringLiteral(":P0"), sitting);
        run(d, db_);
    }
    tx.commit();
    cache_->own.insert(sitting);
    // A new consultation reads the knowledge afresh: it may have been edited since.
    cache_->knowledge.reset();
    return sitting;
}

Engine::Sitting Engine::readSitting(qint64 sitting)
{
    // Without parameters, so that on a server each of a step's reads is one round trip.
    QSqlQuery q = kb::selectOnce(db_, QStringLiteral("SELECT TASK_ID, GOAL_ID FROM TSitting WHERE SITTING_ID=%1").arg(sitting));
    if (!q.next())
        throw EngineError(QStringLiteral("Сеанс консультации № %1 не найден").arg(sitting));
    return {sitting, keyOf(q.value(0)), keyOf(q.value(1))};
}

std::vector<Answer> sittingAnswers(QSqlDatabase db, qint64 sitting)
{
    // A run takes each answer when its question comes, so the rows' order does not matter;
    // a column both engines have makes it the same on either.
    QSqlQuery q = kb::selectOnce(db, QStringLiteral(
        "SELECT FACT_ID, value_ans, TRUST, nnum FROM questions WHERE SITTING_ID=%1 ORDER BY FACT_ID").arg(sitting));
    std::vector<Answer> answers;
    while (q.next()) {
        Answer a;
        a.factId = keyOf(q.value(0));
        a.valueId = keyOf(q.value(1));
        a.trust = q.value(2).isNull() ? 100 : certaintyOf(q.value(2));
        a.number = q.value(3).toDouble();
        answers.push_back(a);
    }
    return answers;
}

// The mark of the knowledge tables: it changes with every change of any of them (a rule's
// certainty edited by the workbench as much as a record added), and costs one row to read.
qint64 Engine::knowledgeStamp()
{
    const QString sql = QStringLiteral("SELECT STAMP FROM TKnowledgeStamp WHERE ID=1");
    QSqlQuery q(db_);
    kb::readOnce(q, db_);
    if (!kb::execSqlText(q, db_, sql)) {
        // A knowledge base no engine has worked on yet.
        q.finish();
        kb::createKnowledgeStamp(db_);
        if (!kb::execSqlText(q, db_, sql))
            throw kb::DbError(kb::errorText(q.lastError(), db_));
    }
    return q.next() ? kb::wholeNumber(q.value(0)) : 0;
}

std::shared_ptr<const Knowledge> Engine::knowledgeFor(qint64 task)
{
    // The knowledge of the task is read again whenever the knowledge tables have changed
    // since, by this connection or any other, and for every new consultation (initBase).
    const qint64 stamp = knowledgeStamp();
    if (!cache_->knowledge || cache_->task != task || cache_->database != db_.databaseName() ||
        cache_->stamp != stamp) {
        cache_->knowledge = std::make_shared<const Knowledge>(Knowledge::load(db_, task));
        cache_->task = task;
        cache_->database = db_.databaseName();
        cache_->stamp = stamp;
    }
    return cache_->knowledge;
}

Engine::Replay Engine::replay(qint64 sitting)
{
    Replay r;
    r.sitting = readSitting(sitting);
    r.knowledge = knowledgeFor(r.sitting.task);
    Inference inference(*r.knowledge, r.sitting.goal, sittingAnswers(db_, sitting));
    r.run = inference.run();
    return r;
}

void Engine::writeRows(const Replay &r)
{
    const qint64 sitting = r.sitting.id;
    // The sitting's rows are replaced in one transaction. On a server the three deletions go
    // as one statement and the three inserts as another: each statement is a round trip,
    // and eight of them were half a step. (A deletion and an insert into the same table
    // cannot share a statement: the server may run the insert first and meet the old key.)
    kb::Transaction tx(db_);
    {
        kb::WriteTogether deletions(db_);
        for (const char *table : {"TDIALOG", "TRFACT", "TNextver"})
            deletions.add(QStringLiteral("DELETE FROM %1 WHERE SITTING_ID=%2").arg(QLatin1String(table)).arg(sitting));
        deletions.run();
    }
    kb::WriteTogether together(db_);
    // The rows go in batches: on a server each statement is a round trip, and a sitting of
    // a large task has hundreds of rows.
    const QString sittingText = QString::number(sitting);
    {
        kb::BatchInsert q(db_, QStringLiteral("INSERT INTO TDIALOG (SITTING_ID, RULE_ID, LRES, LOUT) VALUES "),
                          sittingText + QStringLiteral(", :P0, :P1, :P2"), 3, &together);
        const QVariant leaf = QStringLiteral("T"), inner = QStringLiteral("F");
        for (const auto &[rule, fired] : r.run.dialog) {
            q.bind(q.row(), 0, rule);
            q.bind(q.row(), 1, fired ? 1 : 0);
            q.bind(q.row(), 2, fired ? inner : leaf);
            q.endRow();
        }
        q.flush();
    }
    {
        kb::BatchInsert q(db_, QStringLiteral("INSERT INTO TRFACT (SITTING_ID, FACT_ID, VALUE_ID, VALUE_NUMBER, TRUST, COMMENT) VALUES "),
                          sittingText + QStringLiteral(", :P0, :P1, :P2, :P3, :P4"), 5, &together);
        for (const ResultRow &row : r.run.facts) {
            q.bind(q.row(), 0, row.factId);
            q.bind(q.row(), 1, row.valueId);
            q.bind(q.row(), 2, row.number);
            q.bind(q.row(), 3, row.trust);
            q.bind(q.row(), 4, row.comment);
            q.endRow();
        }
        q.flush();
    }
    {
        kb::BatchInsert q(db_, QStringLiteral("INSERT INTO TNextver (SITTING_ID, NVER, OBJ_ID) VALUES "),
                          sittingText + QStringLiteral(", :P0, :P1"), 2, &together);
        for (size_t i = 0; i < r.run.asked.size(); ++i) {
            q.bind(q.row(), 0, int(i) + 1);
            q.bind(q.row(), 1, r.run.asked[i]);
            q.endRow();
        }
        q.flush();
    }
    together.run();
    tx.commit();
}

Engine::Step Engine::stepOf(const Replay &r)
{
    Step s;
    s.nextFact = r.run.pending;
    const Knowledge &k = *r.knowledge;
    if (r.run.pending) {
        s.stepText = stepName(r.sitting.id, r.run.answered);
        const Fact *f = k.fact(r.run.pending);
        s.secondText = QStringLiteral("Вопрос о сущности «%1»").arg(f ? f->name : QString());
    } else if (r.run.goalHasValue) {
        s.stepText = stepName(r.sitting.id, r.run.answered);
        s.secondText = QStringLiteral("Консультация окончена");
    } else {
        // The step text stays empty, as the program expects at an end without a result; the
        // step's own name goes with the second text, so that its account is not lost.
        s.secondText = stepName(r.sitting.id, r.run.answered);
    }
    return s;
}

Engine::Step Engine::dial(qint64 sitting)
{
    const Replay r = replay(sitting);
    cache_->own.insert(sitting);
    writeRows(r);
    return stepOf(r);
}

Engine::Step Engine::backStep(qint64 sitting)
{
    // The answer taken back is the one to the last question the run asked and had answered,
    // in the engine's own order: the rows of `questions` carry no order of their own that
    // both engines keep (an entity is answered once per sitting, so the pair names it).
    const Replay r = replay(sitting);
    const std::vector<qint64> &asked = r.run.asked;
    const size_t answered = asked.size() - (r.run.pending && !asked.empty() ? 1 : 0);
    if (answered > 0) {
        QSqlQuery d = prepared(db_, QStringLiteral("DELETE FROM questions WHERE SITTING_ID=:P0 AND FACT_ID=:P1"));
        d.bindValue(QStringLiteral(":P0"), sitting);
        d.bindValue(QStringLiteral(":P1"), asked[answered - 1]);
        run(d, db_);
    }
    return dial(sitting);
}

QString Engine::explain(const QString &stepText)
{
    qint64 sitting = 0;
    int step = 0;
    if (stepText.trimmed().isEmpty()) {
        QSqlQuery q = prepared(db_, QStringLiteral("SELECT MAX(SITTING_ID) FROM TSitting"));
        run(q, db_);
        if (!q.next() || q.value(0).isNull())
            return QStringLiteral("Консультация ещё не проводилась.");
        sitting = keyOf(q.value(0));
    } else if (!parseStepName(stepText, &sitting, &step)) {
        return stepText;
    }
    const Replay r = replay(sitting);
    return explainStep(r, step);
}

QString Engine::explainStep(const Replay &r, int step)
{
    const Knowledge &k = *r.knowledge;
    auto factName = [&](qint64 id) {
        const Fact *f = k.fact(id);
        return f ? QStringLiteral("«%1»").arg(f->name) : QStringLiteral("сущность № %1").arg(id);
    };
    auto subtaskName = [&](qint64 id) {
        const Subtask *s = k.subtask(id);
        if (k.implicitSubtask)
            return QStringLiteral("«все правила задачи»");
        return s ? QStringLiteral("«%1»").arg(s->name) : QStringLiteral("№ %1").arg(id);
    };
    auto valueText = [&](qint64 valueId, double number) {
        if (valueId == -1)
            return numberText(number);
        const Value *v = k.value(valueId);
        return v ? QStringLiteral("«%1»").arg(v->mean) : QStringLiteral("значение № %1").arg(valueId);
    };
    auto conditionText = [&](const Condition *c) {
        if (!c)
            return QString();
        QString text = factName(c->factId) + u' ';
        if (c->valueId != -1) {
            text += relationWords(c->relation) + u' ' + valueText(c->valueId, 0);
        } else {
            text += numericRelationWords(c->relation) + u' ' + c->expression.text().trimmed();
        }
        return text;
    };

    QStringList lines;
    if (step > r.run.answered) {
        lines << QStringLiteral("Шаг %1 сеанса %2: ответ этого шага отменён.").arg(step).arg(r.sitting.id);
        return lines.join(u'\n') + u'\n';
    }
    if (step == 0) {
        lines << QStringLiteral("Начало консультации (сеанс %1).").arg(r.sitting.id);
        lines << (k.taskName.isEmpty() && k.facts.empty()
                      ? QStringLiteral("Задача № %1 не найдена.").arg(k.taskId)
                      : QStringLiteral("Задача: «%1».").arg(k.taskName));
        lines << (k.fact(r.sitting.goal) ? QStringLiteral("Цель: %1.").arg(factName(r.sitting.goal))
                                         : QStringLiteral("Цель не задана."));
        lines << (k.subtasks.empty() ? QStringLiteral("В задаче нет правил: консультация окончена.")
                                     : QStringLiteral("Первая подзадача: %1.").arg(subtaskName(k.subtasks.front().id)));
    } else {
        lines << QStringLiteral("Шаг %1.").arg(step);
    }
    const QString threshold = cfText(kThreshold);
    for (size_t i = 0; i < r.run.events.size(); ++i) {
        const Event &e = r.run.events[i];
        if (e.step == step + 1 && (e.kind == Event::Question || e.kind == Event::AnswerFault)) {
            // The step ends with the next question, answered in the step that follows.
            lines << QStringLiteral("Следующий вопрос: о сущности %1.").arg(factName(e.factId));
            break;
        }
        if (e.step != step)
            continue;
        switch (e.kind) {
        case Event::SubtaskStart:
            if (i > 0)  // the first one is named in the heading
                lines << QStringLiteral("Подзадача %1.").arg(subtaskName(e.subtaskId));
            break;
        case Event::Question:
        case Event::AnswerFault: {
            const Fact *f = k.fact(e.factId);
            lines << QStringLiteral("Вопрос: %1 (сущность %2)")
                         .arg(f ? f->question.trimmed() : QString(), factName(e.factId));
            if (e.kind == Event::Question)
                lines << QStringLiteral("Ответ: %1, КД %2.").arg(valueText(e.valueId, e.number), cfText(e.cf));
            else
                lines << QStringLiteral("Ответ не принят: %1.").arg(e.text);
            break;
        }
        case Event::RuleFired: {
            QString line = QStringLiteral("Правило № %1 сработало (посылка %2): %3 = %4, КД %5.")
                               .arg(e.ruleId)
                               .arg(cfText(e.premise), factName(e.factId), valueText(e.valueId, e.number),
                                    cfText(e.cf));
            if (std::fabs(e.total - e.cf) > 1e-9)
                line += QStringLiteral(" Вместе с прежними выводами КД значения %1.").arg(cfText(e.total));
            lines << line;
            break;
        }
        case Event::RuleRejected:
            if (e.condition) {
                QString line = QStringLiteral("Правило № %1 отвергнуто: условие %2 имеет степень %3 (меньше %4)")
                                   .arg(e.ruleId)
                                   .arg(conditionText(e.condition), cfText(e.degree), threshold);
                if (!e.text.isEmpty())
                    line += QStringLiteral(": ") + e.text;
                lines << line + u'.';
            } else {
                lines << QStringLiteral("Правило № %1 отвергнуто: %2.").arg(e.ruleId).arg(e.text);
            }
            break;
        case Event::SingleStop:
            lines << QStringLiteral("Однозначная сущность %1 получила значение с КД 100: её остальные "
                                    "правила (начиная с № %2) не проверяются.")
                         .arg(factName(e.factId))
                         .arg(e.ruleId);
            break;
        case Event::Normalised:
            lines << QStringLiteral("КД значений %1 нормализованы: их сумма %2 приведена к 100.")
                         .arg(factName(e.factId), cfText(e.total));
            break;
        case Event::SubtaskDone:
            lines << QStringLiteral("Подзадача %1 завершена.").arg(subtaskName(e.subtaskId));
            break;
        case Event::MetaSkipped:
            lines << (e.number > 0
                          ? QStringLiteral("Метаправило № %1 пропущено: подзадача %2 уже пройдена.")
                                .arg(e.metaId)
                                .arg(subtaskName(e.subtaskId))
                          : QStringLiteral("Метаправило № %1 пропущено: подзадачи № %2 нет в задаче.")
                                .arg(e.metaId)
                                .arg(e.subtaskId));
            break;
        case Event::MetaRejected: {
            QString line = QStringLiteral("Метаправило № %1 не сработало: условие %2 имеет степень %3 (меньше %4)")
                               .arg(e.metaId)
                               .arg(conditionText(e.condition), cfText(e.degree), threshold);
            if (!e.text.isEmpty())
                line += QStringLiteral(": ") + e.text;
            lines << line + u'.';
            break;
        }
        case Event::MetaSwitch:
            lines << QStringLiteral("Метаправило № %1 сработало: переход на подзадачу %2.")
                         .arg(e.metaId)
                         .arg(subtaskName(e.subtaskId));
            break;
        case Event::NextInTurn:
            lines << QStringLiteral("Переход на следующую по очереди подзадачу %1.").arg(subtaskName(e.subtaskId));
            break;
        case Event::GoalCertain:
            lines << QStringLiteral("Цель %1 получила значение %2 с КД 100.")
                         .arg(factName(e.factId), valueText(e.valueId, e.number));
            break;
        case Event::Finished: {
            lines << QStringLiteral("Консультация окончена.");
            if (k.fact(r.sitting.goal)) {
                QStringList found;
                for (const ResultRow &row : r.run.facts)
                    if (row.factId == r.sitting.goal)
                        found << QStringLiteral("%1 (КД %2)").arg(valueText(row.valueId, row.number), cfText(row.trust));
                lines << (found.isEmpty()
                              ? QStringLiteral("Цель %1 не получила значения.").arg(factName(r.sitting.goal))
                              : QStringLiteral("Значения цели %1: %2.")
                                    .arg(factName(r.sitting.goal), found.join(QStringLiteral("; "))));
            }
            break;
        }
        case Event::ChainTooLong:
            lines << (e.number == 0 ? QStringLiteral("Цепочка правил длиннее %1 сущностей: %2 здесь не выводится.")
                                          .arg(kMaxChain)
                                          .arg(factName(e.factId))
                                    : QStringLiteral("Цепочка правил слишком длинна для стека машины вывода: %1 "
                                                     "здесь не выводится.")
                                          .arg(factName(e.factId)));
            break;
        case Event::Pending:
            lines << QStringLiteral("Следующий вопрос: о сущности %1.").arg(factName(e.factId));
            break;
        }
    }
    return lines.join(u'\n') + u'\n';
}

}  // namespace engine
