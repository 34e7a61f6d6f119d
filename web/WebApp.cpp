#include "web/WebApp.h"

#include "consultation/Consultation.h"
#include "dbengine/Session.h"
#include "engine/Engine.h"
#include "kb/Sql.h"
#include "records/Task.h"
#include "web/Pages.h"
#include "web/Store.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QThread>
#include <QThreadStorage>
#include <QUrlQuery>

#include <atomic>

namespace web {

namespace {

// The connection and the engine of one worker thread, opened on its first request. A
// connection serves only the thread that opened it; the engine keeps the knowledge of the
// tasks it consulted between requests (it reads again whatever has changed since).
struct Worker {
    QString name;
    QString source;
    QSqlDatabase db;
    std::unique_ptr<consultation::CoreEngine> engine;
    // Sittings are begun by an engine of their own: beginning one makes an engine read the
    // task's knowledge afresh at its next step, and the worker's engine, which serves the
    // steps of every sitting, keeps what it read as long as the knowledge is unchanged (it
    // reads again whenever the knowledge tables change, whoever changes them).
    std::unique_ptr<consultation::CoreEngine> starter;

    ~Worker() { close(); }
    void close()
    {
        engine.reset();
        starter.reset();
        if (!name.isEmpty()) {
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            name.clear();
        }
    }
};

// One worker per thread. QThreadStorage deletes a thread's worker as its QThread finishes,
// before a wait for that thread returns; a C++ thread_local would be destroyed after that, at a
// moment when the program may already be taking Qt's SQL connections down on its way out.
QThreadStorage<Worker *> workers;

Worker &worker()
{
    if (!workers.hasLocalData())
        workers.setLocalData(new Worker);
    return *workers.localData();
}
std::atomic<int> connectionCount{0};

// The cookie that carries the key of the forms that start a consultation.
const QByteArray kFormCookie = "zelmora_form";

QString formField(const QUrlQuery &form, const QString &name) { return form.queryItemValue(name, QUrl::FullyDecoded); }

QUrlQuery parseForm(const QByteArray &body)
{
    // A form posts spaces as '+'; QUrlQuery reads a '+' as itself.
    QByteArray text = body;
    text.replace('+', "%20");
    return QUrlQuery(QString::fromUtf8(text));
}

QByteArray cookieValue(const QByteArray &header, const QByteArray &name)
{
    for (QByteArray part : header.split(';')) {
        part = part.trimmed();
        if (part.startsWith(name + '='))
            return part.mid(name.size() + 1);
    }
    return {};
}

Response htmlResponse(int status, const QString &title, const QString &body)
{
    Response r;
    r.status = status;
    r.body = page(title, body);
    return r;
}

Response redirect(const QString &to)
{
    Response r;
    r.status = 303;
    r.headers.append(QPair<QByteArray, QByteArray>("Location", to.toUtf8()));
    r.contentType = "text/plain; charset=utf-8";
    r.body = "-> " + to.toUtf8();
    return r;
}

Response notFound()
{
    return htmlResponse(404, QStringLiteral("Страница не найдена"),
                        messageBody(QStringLiteral("Страница не найдена"),
                                    QStringLiteral("Такой страницы нет. Консультация, которую не продолжали долго, "
                                                   "удаляется."),
                                    QStringLiteral("/"), QStringLiteral("К списку задач")));
}

Response forbidden()
{
    return htmlResponse(403, QStringLiteral("Запрос отклонён"),
                        messageBody(QStringLiteral("Запрос отклонён"),
                                    QStringLiteral("Форма отправлена не со страницы этой консультации (или страница "
                                                   "устарела). Откройте страницу заново и повторите."),
                                    QStringLiteral("/"), QStringLiteral("К списку задач")));
}

Response staleAnswer(const QString &token)
{
    return htmlResponse(409, QStringLiteral("Страница устарела"),
                        messageBody(QStringLiteral("Страница устарела"),
                                    QStringLiteral("Этот ответ относится к вопросу, который уже не текущий (после шага "
                                                   "назад, кнопки «Назад» браузера или повторной отправки формы). Ответ "
                                                   "не принят, консультация не изменилась."),
                                    QStringLiteral("/s/") + token, QStringLiteral("Перейти к текущему вопросу")));
}

Response faultPage(const QString &text)
{
    return htmlResponse(500, QStringLiteral("Консультация невозможна"),
                        messageBody(QStringLiteral("Консультация невозможна"), text, QStringLiteral("/"),
                                    QStringLiteral("К списку задач")));
}

// A picture column as a PNG: whatever format the bytes are in, what leaves is an image the
// server made itself.
QByteArray pictureAsPng(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return {};
    QBuffer in;
    in.setData(bytes);
    in.open(QIODevice::ReadOnly);
    QImageReader reader(&in);
    reader.setDecideFormatFromContent(true);
    const QImage image = reader.read();
    if (image.isNull())
        return {};
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    image.save(&out, "PNG");
    return png;
}

qint64 pathNumber(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,18}$"));
    return digits.match(text).hasMatch() ? text.toLongLong() : -1;
}

// A task's name; a null text when there is no such task.
QString taskName(qint64 task) { return records::taskName(task).value_or(QString()); }

// Topics and tasks, read with the statements of the workbench's lists (topics by name, tasks
// by name in the Russian order).
QList<TopicItem> readTopics()
{
    QList<TopicItem> topics;
    QHash<qint64, qsizetype> byId;
    kb::Query t(QStringLiteral(
        "SELECT  TOPIC_NAME ONAME, TOPIC_TEXT OTEXT,  TOPIC_ID OID, TOPIC_KEY OKEY FROM TTOPIC  WHERE TOPIC_ID>0 ORDER BY "
        "TOPIC_NAME"));
    t.open();
    for (; !t.eof(); t.next()) {
        byId.insert(t.asInteger(QStringLiteral("OID")), topics.size());
        topics.append({t.asString(QStringLiteral("ONAME")), kb::StreamToText(t, QStringLiteral("OTEXT")), {}});
    }
    kb::Query k(QStringLiteral("SELECT TASK_ID OID, TASK_NAME INAME,  TRUSTLIMIT ITRUST, DESCRIPTION IDESC, O.TOPIC_ID "
                               "ITID,  TOPIC_NAME ITNAME   FROM TTASK A, TTOPIC O   WHERE A.TOPIC_ID=O.TOPIC_ID AND "
                               "TASK_ID>0 ORDER BY TASK_NAME COLLATE RUSSIAN"));
    k.open();
    for (; !k.eof(); k.next()) {
        const auto at = byId.constFind(k.asInteger(QStringLiteral("ITID")));
        if (at != byId.constEnd())
            topics[*at].tasks.append({k.asInteger(QStringLiteral("OID")), k.asString(QStringLiteral("INAME"))});
    }
    return topics;
}

QList<qint64> valuesWithPictures(qint64 fact)
{
    QList<qint64> ids;
    kb::Query q(QStringLiteral("SELECT VALUE_ID FROM TVALUE WHERE FACT_ID=:P0 AND VALUE_PICTURE IS NOT NULL AND "
                               "LENGTH(VALUE_PICTURE)>0"));
    q.setInteger(QStringLiteral("P0"), fact);
    q.open();
    for (; !q.eof(); q.next())
        ids << q.asInteger(QStringLiteral("VALUE_ID"));
    return ids;
}

bool factHasPicture(qint64 fact)
{
    kb::Query q(QStringLiteral("SELECT FACT_ID FROM TFACT WHERE FACT_ID=:P0 AND FACT_PICTURE IS NOT NULL AND "
                               "LENGTH(FACT_PICTURE)>0"));
    q.setInteger(QStringLiteral("P0"), fact);
    q.open();
    return !q.eof();
}

class Handler {
public:
    Handler(const Request &request, consultation::CoreEngine &engine, consultation::CoreEngine &starter, qint64 idleSeconds)
        : request_(request), engine_(engine), starter_(starter), refreshSeconds_(std::min<qint64>(60, idleSeconds / 4))
    {
    }

    Response run()
    {
        const QStringList parts = request_.path.split(u'/', Qt::SkipEmptyParts);
        const bool get = request_.method == "GET" || request_.method == "HEAD";
        const bool post = request_.method == "POST";
        if (!get && !post)
            return methodNotAllowed();
        if (post && !sameOrigin())
            return forbidden();
        if (parts.isEmpty())
            return get ? home() : methodNotAllowed();
        if (parts.size() == 1 && parts[0] == QLatin1String("style.css") && get) {
            Response r;
            r.contentType = "text/css; charset=utf-8";
            r.headers.append(QPair<QByteArray, QByteArray>("Cache-Control", "max-age=3600"));
            r.body = styleSheet();
            return r;
        }
        if (parts[0] == QLatin1String("task") && parts.size() >= 2) {
            const qint64 task = pathNumber(parts[1]);
            if (task <= 0)
                return notFound();
            if (parts.size() == 2 && get)
                return taskPage(task);
            if (parts.size() == 3 && parts[2] == QLatin1String("start") && post)
                return start(task);
            return notFound();
        }
        if (parts[0] == QLatin1String("picture") && parts.size() == 3 && get)
            return picture(parts[1], pathNumber(parts[2]));
        if (parts[0] == QLatin1String("s") && parts.size() >= 2) {
            if (!looksLikeToken(parts[1]))
                return notFound();
            const QString token = parts[1];
            if (parts.size() == 2 && get)
                return show(token);
            if (parts.size() == 3 && post) {
                if (parts[2] == QLatin1String("answer"))
                    return answer(token);
                if (parts[2] == QLatin1String("back"))
                    return back(token);
                if (parts[2] == QLatin1String("finish"))
                    return finish(token);
            }
        }
        return notFound();
    }

private:
    Response methodNotAllowed()
    {
        Response r = htmlResponse(405, QStringLiteral("Метод не поддерживается"),
                                  messageBody(QStringLiteral("Метод не поддерживается"),
                                              QStringLiteral("Эта страница принимает только GET и POST."),
                                              QStringLiteral("/"), QStringLiteral("К списку задач")));
        r.headers.append(QPair<QByteArray, QByteArray>("Allow", "GET, HEAD, POST"));
        return r;
    }

    // A POST that a browser sends from a page of another site names that site as its Origin.
    bool sameOrigin() const
    {
        if (request_.origin.isEmpty())
            return true;
        return request_.origin == "http://" + request_.host || request_.origin == "https://" + request_.host;
    }

    Response home() { return htmlResponse(200, QStringLiteral("Консультации"), homeBody(readTopics())); }

    Response taskPage(qint64 task)
    {
        kb::Query q(QStringLiteral("SELECT TASK_NAME, DESCRIPTION FROM TTASK WHERE TASK_ID=:P0"));
        q.setInteger(QStringLiteral("P0"), task);
        q.open();
        if (q.eof())
            return notFound();
        const QString name = q.asString(QStringLiteral("TASK_NAME"));
        const QString description = kb::StreamToText(q, QStringLiteral("DESCRIPTION"));
        QByteArray key = cookieValue(request_.cookie, kFormCookie);
        Response r;
        if (!looksLikeToken(QString::fromLatin1(key))) {
            key = newToken().toLatin1();
            r.headers.append(QPair<QByteArray, QByteArray>("Set-Cookie", kFormCookie + '=' + key + "; Path=/; HttpOnly; SameSite=Strict"));
        }
        r.body = page(name, taskBody(task, name, description, QString::fromLatin1(key)));
        return r;
    }

    Response start(qint64 task)
    {
        const QUrlQuery form = parseForm(request_.body);
        const QByteArray cookie = cookieValue(request_.cookie, kFormCookie);
        if (cookie.isEmpty() || formField(form, QStringLiteral("key")).toLatin1() != cookie)
            return forbidden();
        if (taskName(task).isNull())
            return notFound();
        const qint64 goal = records::taskGoal(task);
        WebSitting s;
        s.token = newToken();
        s.formKey = newToken();
        s.touched = nowSeconds();
        // Not one transaction: the first step reads the task's knowledge, which on a large
        // base takes long, and on SQLite every other writer would wait for it. A sitting is
        // reachable only once its token row is written; one that fails before is removed.
        s.sitting = starter_.initBase(task, goal);
        try {
            const consultation::UseDLL::DialResult step = engine_.dial(s.sitting, 0, 100, 0.0);
            s.fact = step.nextFact;
            insertSitting(s);
        } catch (...) {
            removeSittingRows(s.sitting);
            throw;
        }
        return redirect(QStringLiteral("/s/") + s.token);
    }

    Response show(const QString &token)
    {
        std::optional<WebSitting> s = readSitting(token);
        if (!s)
            return notFound();
        if (!s->over()) {
            // A question is only read. Looking at it keeps the sitting from being removed as
            // idle; the mark is renewed now and then rather than written on every view, so
            // that views never wait for the writers of other sittings.
            if (s->touched < nowSeconds() - refreshSeconds_)
                touchSitting(token);
            return question(*s, {}, {}, 0, 100);
        }
        // The results write the sitting's rows: its row is taken first, so that requests for
        // it from other processes wait.
        kb::Transaction tx;
        if (!touchSitting(token) || !(s = readSitting(token)))
            return notFound();
        Response r = s->over() ? results(*s) : question(*s, {}, {}, 0, 100);
        tx.commit();
        return r;
    }

    Response question(const WebSitting &s, const QString &message, const QString &number, qint64 value, int trust)
    {
        QuestionView v;
        v.token = s.token;
        v.formKey = s.formKey;
        v.step = s.step;
        if (const auto own = consultation::sittingTask(s.sitting))
            v.taskName = taskName(own->task);
        v.question = consultation::Consultation::readQuestion(s.fact);
        v.factPicture = factHasPicture(s.fact);
        if (v.question.symbolic())
            v.valuePictures = valuesWithPictures(s.fact);
        v.message = message;
        v.enteredNumber = number;
        v.chosenValue = value;
        v.chosenTrust = trust;
        Response r = htmlResponse(message.isEmpty() ? 200 : 422, v.taskName, questionBody(v));
        return r;
    }

    Response results(const WebSitting &s)
    {
        const std::optional<consultation::SittingTask> own = consultation::sittingTask(s.sitting);
        if (!own)
            return faultPage(QStringLiteral("Сеанс № %1 не найден в базе знаний.").arg(s.sitting));
        // The sitting's rows are written anew from its answers: the results read them, and
        // the workbench may have cleared the engine's tables meanwhile.
        const consultation::UseDLL::DialResult last = engine_.dial(s.sitting, 0, 100, 0.0);
        QStringList steps;
        for (int k = 0; k <= s.step; ++k)
            steps << engine::Engine::stepName(s.sitting, k);
        ResultsView v;
        v.token = s.token;
        v.formKey = s.formKey;
        v.step = s.step;
        v.task = own->task;
        v.taskName = taskName(own->task);
        v.canStepBack = !s.finished && s.step > 0;
        v.noResult = !s.finished && last.stepText.isEmpty();
        v.report = consultation::resultsReport(own->task, own->goal, s.sitting, steps, engine_);
        return htmlResponse(200, v.taskName, resultsBody(v));
    }

    // The sitting of a POST, when its form key is right.
    std::optional<WebSitting> postedSitting(const QString &token, const QUrlQuery &form, Response *refusal)
    {
        std::optional<WebSitting> s = readSitting(token);
        if (!s) {
            *refusal = notFound();
            return std::nullopt;
        }
        if (formField(form, QStringLiteral("key")) != s->formKey) {
            *refusal = forbidden();
            return std::nullopt;
        }
        return s;
    }

    Response answer(const QString &token)
    {
        const QUrlQuery form = parseForm(request_.body);
        Response refusal;
        const std::optional<WebSitting> s = postedSitting(token, form, &refusal);
        if (!s)
            return refusal;
        bool stepOk = false, factOk = false;
        const int step = formField(form, QStringLiteral("step")).toInt(&stepOk);
        const qint64 fact = formField(form, QStringLiteral("fact")).toLongLong(&factOk);
        if (!stepOk || !factOk || s->over() || step != s->step || fact != s->fact)
            return staleAnswer(token);

        const consultation::Question q = consultation::Consultation::readQuestion(s->fact);
        const QString number = formField(form, QStringLiteral("number"));
        const QStringList values = form.allQueryItemValues(QStringLiteral("value"), QUrl::FullyDecoded);
        const QStringList trusts = form.allQueryItemValues(QStringLiteral("trust"), QUrl::FullyDecoded);
        qint64 valueId = 0;
        if (q.symbolic() && values.size() == 1) {
            bool ok = false;
            valueId = values[0].toLongLong(&ok);
            if (!ok)
                valueId = 0;
        }
        int trust = 100;
        QString message;
        if (q.nonDet) {
            bool ok = trusts.size() == 1;
            trust = ok ? trusts[0].toInt(&ok) : 100;
            if (trusts.isEmpty()) {
                ok = true;
                trust = 100;
            }
            if (!ok || (trust != 100 && trust != 75 && trust != 50)) {
                message = QStringLiteral("Достоверность ответа может быть 100, 75 или 50.");
                trust = 100;
            }
        }
        double numberValue = 0;
        if (message.isEmpty()) {
            if (q.symbolic()) {
                if (q.values.isEmpty())
                    message = consultation::noValuesMessage();
                else if (values.size() > 1)
                    message = QStringLiteral("Выберите один ответ.");
                else if (!std::any_of(q.values.cbegin(), q.values.cend(),
                                      [valueId](const consultation::AnswerValue &v) { return v.id == valueId; }))
                    message = consultation::noValueChosenMessage();
            } else if (const std::optional<double> parsed = consultation::parseAnswerNumber(number)) {
                numberValue = *parsed;
            } else {
                message = consultation::notANumberMessage(number);
            }
        }
        if (!message.isEmpty())
            return question(*s, message, number, valueId, trust);

        kb::Transaction tx;
        // Claimed first: of two posts of one answer (a double click, two processes) the
        // second finds the sitting moved on and changes nothing.
        if (!claimStep(token, s->step, s->fact, s->step + 1))
            return staleAnswer(token);
        consultation::Consultation::recordAnswer(s->sitting, s->fact, q.symbolic() ? valueId : -1,
                                                  q.nonDet ? trust : 100, numberValue);
        const consultation::UseDLL::DialResult r = engine_.dial(s->sitting, valueId, trust, numberValue);
        setFact(token, r.nextFact);
        tx.commit();
        return redirect(QStringLiteral("/s/") + token);
    }

    Response back(const QString &token)
    {
        const QUrlQuery form = parseForm(request_.body);
        Response refusal;
        const std::optional<WebSitting> s = postedSitting(token, form, &refusal);
        if (!s)
            return refusal;
        bool stepOk = false;
        const int step = formField(form, QStringLiteral("step")).toInt(&stepOk);
        if (!stepOk || step != s->step || s->finished || s->step == 0)
            return staleAnswer(token);
        kb::Transaction tx;
        if (!claimStep(token, s->step, s->fact, s->step - 1))
            return staleAnswer(token);
        const consultation::UseDLL::BackResult r = engine_.backStep(s->sitting);
        setFact(token, r.fact);
        tx.commit();
        return redirect(QStringLiteral("/s/") + token);
    }

    Response finish(const QString &token)
    {
        const QUrlQuery form = parseForm(request_.body);
        Response refusal;
        const std::optional<WebSitting> s = postedSitting(token, form, &refusal);
        if (!s)
            return refusal;
        if (!s->over())
            finishSitting(token);
        return redirect(QStringLiteral("/s/") + token);
    }

    Response picture(const QString &kind, qint64 id)
    {
        if (id <= 0)
            return notFound();
        QString sql;
        if (kind == QLatin1String("fact"))
            sql = QStringLiteral("SELECT FACT_PICTURE P FROM TFACT WHERE FACT_ID=:P0");
        else if (kind == QLatin1String("value"))
            sql = QStringLiteral("SELECT VALUE_PICTURE P FROM TVALUE WHERE VALUE_ID=:P0");
        else
            return notFound();
        kb::Query q(sql);
        q.setInteger(QStringLiteral("P0"), id);
        q.open();
        const QByteArray png = q.eof() ? QByteArray() : pictureAsPng(q.asBlob(QStringLiteral("P")));
        if (png.isEmpty())
            return notFound();
        Response r;
        r.contentType = "image/png";
        r.headers.append(QPair<QByteArray, QByteArray>("Cache-Control", "max-age=300"));
        r.body = png;
        return r;
    }

    const Request &request_;
    consultation::CoreEngine &engine_;
    consultation::CoreEngine &starter_;
    qint64 refreshSeconds_;
};

}  // namespace

WebApp::WebApp(Options options) : options_(std::move(options)) {}
WebApp::~WebApp() = default;

void WebApp::prepare()
{
    const QString name = QStringLiteral("zelmora-web-prepare");
    {
        QSqlDatabase db = dbengine::openSource(options_.source, name);
        if (dbengine::isReadOnly(db)) {
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            throw kb::DbError(QStringLiteral("База знаний «%1» открыта только для чтения: консультации записывают "
                                             "свои ответы в неё, а это невозможно.")
                                  .arg(options_.source.text()));
        }
        createSittingTable(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

static void openWorker(const dbengine::Source &source)
{
    const QString text = source.text();
    Worker &w = worker();
    if (!w.name.isEmpty() && w.source == text && w.db.isOpen())
        return;
    w.close();
    const QString name = QStringLiteral("zelmora-web-%1").arg(++connectionCount);
    w.db = dbengine::openSource(source, name);
    w.name = name;
    w.source = text;
    kb::ThreadConnection scope(w.db);
    w.engine = std::make_unique<consultation::CoreEngine>();
    w.starter = std::make_unique<consultation::CoreEngine>();
}

Response WebApp::handle(const Request &request)
{
    Response r;
    try {
        r = dispatch(request);
    } catch (const engine::EngineError &e) {
        r = faultPage(e.text());
    } catch (const kb::DbError &e) {
        // The connection may be gone (a server restarted): the next request opens a new one.
        worker().close();
        r = faultPage(e.text());
    } catch (const std::exception &e) {
        r = faultPage(QStringLiteral("Внутренняя ошибка: %1").arg(QString::fromUtf8(e.what())));
    }
    if (request.method == "HEAD")
        r.body.clear();
    // Addresses of sittings are keys: they must not travel to other sites in a Referer.
    // ("no-referrer" would also make a browser send "Origin: null" with its own forms.)
    r.headers.append(QPair<QByteArray, QByteArray>("Referrer-Policy", "same-origin"));
    r.headers.append(QPair<QByteArray, QByteArray>("X-Content-Type-Options", "nosniff"));
    r.headers.append(QPair<QByteArray, QByteArray>("X-Frame-Options", "DENY"));
    if (r.contentType.startsWith("text/html"))
        r.headers.append(QPair<QByteArray, QByteArray>("Cache-Control", "no-store"));
    return r;
}

Response WebApp::dispatch(const Request &request)
{
    openWorker(options_.source);
    Worker &w = worker();
    kb::ThreadConnection scope(w.db);
    return Handler(request, *w.engine, *w.starter, options_.idleSeconds).run();
}

int WebApp::removeIdle()
{
    try {
        openWorker(options_.source);
        kb::ThreadConnection scope(worker().db);
        return removeIdleSittings(options_.idleSeconds);
    } catch (const kb::DbError &) {
        worker().close();
        throw;
    }
}

}  // namespace web
