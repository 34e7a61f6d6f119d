// zelmora-web through HTTP: the program is started as a user starts it, on the test's
// knowledge base, and spoken to over the loopback interface.

#include "TestKb.h"

#include "dbengine/Aliases.h"
#include "dbengine/Session.h"
#include "kb/Sql.h"
#include "maintenance/Launch.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>

#include <memory>

namespace {

// zelmora-web as a process of its own; it says on its first line where it listens.
class WebProcess {
public:
    bool start(const QString &configDir, const QStringList &extra = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", configDir);
        process_.setProcessEnvironment(env);
        process_.start(QString(ZELMORA_BIN_DIR) + "/zelmora-web", extra + QStringList{"127.0.0.1:0"});
        if (!process_.waitForStarted(10000))
            return false;
        QByteArray out;
        // Each wait allows 30 s for more output. The loop ends at the first newline, or when a
        // wait times out or the process closes its output, so a silent server ends as a failed
        // match rather than a hung test.
        while (!out.contains('\n') && process_.waitForReadyRead(30000))
            out += process_.readAllStandardOutput();
        const auto m = QRegularExpression("по адресу (\\S+)").match(QString::fromUtf8(out));
        if (!m.hasMatch()) {
            error_ = QString::fromUtf8(out + process_.readAllStandardError());
            return false;
        }
        base_ = QUrl(m.captured(1));
        return true;
    }
    ~WebProcess() { stop(); }
    // Asks the process to end with terminate (SIGTERM on Unix) and allows 20 s. It returns the
    // exit code after a normal exit, and -1 after a crash or when the process had to be killed.
    // Once the process has ended, a later call only returns the recorded exit code, so the
    // destructor after an explicit stop does nothing more.
    int stop()
    {
        if (process_.state() == QProcess::NotRunning)
            return process_.exitCode();
        process_.terminate();
        if (!process_.waitForFinished(20000)) {
            process_.kill();
            process_.waitForFinished();
            return -1;
        }
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }
    QUrl base() const { return base_; }
    QString error() const { return error_; }
    QProcess &process() { return process_; }

private:
    QProcess process_;
    QUrl base_;
    QString error_;
};

// One HTTP response, reduced to what the tests check. status stays 0 when no HTTP status code was
// read.
struct Reply {
    int status = 0;
    QString body;
    // The raw Location header, since redirects are not followed; it may be relative, and submit
    // resolves it.
    QString location;
    QByteArray contentType;
};

// A browser without scripts: cookies kept, redirects shown rather than followed.
class Client {
public:
    // Manual redirect policy, so a test can see the 303 of a post itself instead of only the page
    // it leads to.
    Client() { net_.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy); }

    Reply get(const QUrl &url) { return finish(net_.get(QNetworkRequest(url))); }
    // Percent-encodes each name and value before adding it to the query, so characters such as
    // '&', '=' or '+' in an answer reach the server intact. A non-empty origin is sent as the
    // Origin header, as a browser sends it with a form from another site.
    Reply post(const QUrl &url, const QList<QPair<QString, QString>> &fields, const QByteArray &origin = {})
    {
        QUrlQuery q;
        for (const auto &[k, v] : fields)
            q.addQueryItem(QString::fromLatin1(QUrl::toPercentEncoding(k)), QString::fromLatin1(QUrl::toPercentEncoding(v)));
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        if (!origin.isEmpty())
            request.setRawHeader("Origin", origin);
        return finish(net_.post(request, q.toString(QUrl::FullyEncoded).toUtf8()));
    }
    // A post, then the page it leads to.
    Reply submit(const QUrl &url, const QList<QPair<QString, QString>> &fields)
    {
        const Reply r = post(url, fields);
        // Any status other than 303, such as a 409 or 422 refusal, is returned as the post's own
        // page.
        if (r.status != 303)
            return r;
        // The Location is resolved against the post's URL, so a relative "/s/<token>" stays on the
        // same host and port.
        return get(url.resolved(QUrl(r.location)));
    }

private:
    // Blocks in a local event loop until the reply finishes or 60 s pass. It then copies the
    // status, the body as UTF-8, and the Location and Content-Type headers. deleteLater frees the
    // reply once control is back in an event loop.
    Reply finish(QNetworkReply *reply)
    {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
        Reply r;
        r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        r.body = QString::fromUtf8(reply->readAll());
        r.location = QString::fromUtf8(reply->rawHeader("Location"));
        r.contentType = reply->rawHeader("Content-Type");
        reply->deleteLater();
        return r;
    }
    QNetworkAccessManager net_;
};

// Reads an input's value by the exact attribute text name="x" value="...". It gives an empty
// string when the page has no such input; a results page, for example, has no "step".
QString field(const QString &page, const QString &name)
{
    return QRegularExpression(QString("name=\"%1\" value=\"([^\"]*)\"").arg(name)).match(page).captured(1);
}

QString tokenOf(const QString &page)
{
    // The sitting token is the hex path segment in the action of the question form, ending either
    // /answer or /finish; it is empty when the page has neither.
    return QRegularExpression("action=\"/s/([0-9a-f]+)/(answer|finish)\"").match(page).captured(1);
}

// The goal values of a results page, as "value\tcertainty" lines.
QStringList pageResults(const QString &page)
{
    QStringList out;
    // Matches result lines of the form "<p>N)value - КД=certainty</p>". The lazy capture stops at
    // the first " - КД=" inside that paragraph.
    static const QRegularExpression re("<p>\\d+\\)(.*?) - КД=([0-9.]+)</p>");
    for (auto it = re.globalMatch(page); it.hasNext();) {
        const auto m = it.next();
        QString mean = m.captured(1);
        // Undoes the HTML escaping so values compare with the command line's plain text. &amp; is
        // replaced last, so an escaped "&amp;lt;" becomes "&lt;" and not "<".
        mean.replace("&quot;", "\"").replace("&#39;", "'").replace("&lt;", "<").replace("&gt;", ">").replace("&amp;", "&");
        // The certainty is normalised to two decimals, e.g. "85" and "85.0" both become "85.00",
        // as cliResults does, so the two lists compare line by line.
        out << mean + '\t' + QString::number(m.captured(2).toDouble(), 'f', 2);
    }
    return out;
}

// One answer from a sample file; trust stays 100 when the line gives none.
struct SampleAnswer {
    QString text;
    int trust = 100;
};

QHash<QString, SampleAnswer> sampleAnswers(const QString &file)
{
    QHash<QString, SampleAnswer> answers;
    QFile f(QString(ZELMORA_SOURCE_DIR) + "/samples/" + file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    for (const QString &raw : QString::fromUtf8(f.readAll()).split('\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const qsizetype eq = line.indexOf('=');
        QString answer = line.mid(eq + 1).trimmed();
        SampleAnswer a;
        // lastIndexOf, so only the final ';' separates the trust, and a trust that is not a number
        // becomes 0 through toInt.
        const qsizetype semi = answer.lastIndexOf(';');
        if (semi >= 0) {
            a.trust = answer.mid(semi + 1).trimmed().toInt();
            answer = answer.left(semi).trimmed();
        }
        a.text = answer;
        answers.insert(line.left(eq).trimmed(), a);
    }
    return answers;
}

// The form that answers the question of a page with the sample's answer to its entity.
QList<QPair<QString, QString>> answerFor(const QString &page, const QHash<QString, SampleAnswer> &answers)
{
    // The fact id comes from the page's hidden field and is looked up through kb::Query in the
    // knowledge base the test has open.
    const qint64 fact = field(page, "fact").toLongLong();
    kb::Query f("SELECT FACT_SHORT, TYPE, NON_DET FROM TFACT WHERE FACT_ID=:P0");
    f.setInteger("P0", fact);
    f.open();
    EXPECT_FALSE(f.eof()) << fact;
    const QString shortName = f.asString("FACT_SHORT").trimmed();
    // A short name missing from the answers gives a default SampleAnswer with empty text; this is
    // reported as a failure below, and the form is still built.
    const SampleAnswer a = answers.value(shortName);
    EXPECT_FALSE(a.text.isEmpty()) << "no sample answer for " << shortName.toStdString();
    // The first three fields are always key, step and fact, in that order. The refusal test slices
    // the list by these positions and replaces index 0 as the key, so the order must stay.
    QList<QPair<QString, QString>> form{{"key", field(page, "key")}, {"step", field(page, "step")}, {"fact", QString::number(fact)}};
    // For a fact of TYPE "C" the answer text must equal one of the fact's VALUE_MEAN rows exactly,
    // and its VALUE_ID is sent as "value". Any other type sends the text as a typed "number".
    if (f.asString("TYPE").trimmed() == "C") {
        kb::Query v("SELECT VALUE_ID FROM TVALUE WHERE FACT_ID=:P0 AND VALUE_MEAN=:P1");
        v.setInteger("P0", fact);
        v.setString("P1", a.text);
        v.open();
        EXPECT_FALSE(v.eof()) << a.text.toStdString();
        form.append({"value", QString::number(v.asInteger("VALUE_ID"))});
    } else {
        form.append({"number", a.text});
    }
    // The trust comes only for facts with nonzero NON_DET and is always appended last; that is why
    // callers drop it with good.end() - 1.
    if (f.asInteger("NON_DET") != 0)
        form.append({"trust", QString::number(a.trust)});
    return form;
}

class WebTest : public KbTest {
protected:
    void startServer(WebProcess &server, const QStringList &extra = {})
    {
        ASSERT_TRUE(server.start(configDir(), extra)) << server.error().toStdString();
    }
    // Relative paths are resolved against the printed base, so "/task/1" keeps the server's host
    // and port.
    QUrl at(const WebProcess &server, const QString &path) const { return server.base().resolved(QUrl(path)); }

    // Opens a task's page and presses "Начать консультацию": the first question.
    Reply begin(Client &client, const WebProcess &server, qint64 task)
    {
        // The task page comes first: its hidden key is needed for the start post, and that key
        // must match what the client's cookies carry for the same server.
        const Reply page = client.get(at(server, QString("/task/%1").arg(task)));
        EXPECT_EQ(page.status, 200);
        EXPECT_TRUE(page.body.contains("Начать консультацию"));
        return client.submit(at(server, QString("/task/%1/start").arg(task)), {{"key", field(page.body, "key")}});
    }

    // Answers every question with the sample's answers; the results page.
    Reply consultToEnd(Client &client, const WebProcess &server, Reply page, const QHash<QString, SampleAnswer> &answers)
    {
        // Loops while the page still has the answer form, for at most 100 answers. Each answer is
        // posted to the token of the current page, and the page after the redirect becomes the
        // next input. It returns the last page, normally the results.
        for (int guard = 0; guard < 100 && page.body.contains("id=\"answer\""); ++guard) {
            EXPECT_EQ(page.status, 200) << page.body.toStdString();
            page = client.submit(at(server, "/s/" + tokenOf(page.body) + "/answer"), answerFor(page.body, answers));
        }
        return page;
    }

    QStringList cliResults(qint64 task, const QString &answersFile)
    {
        // Runs the command-line consultation on the same database with the same answers file. Its
        // "= value\tcertainty" lines are reduced to the same "value\tcertainty" form as
        // pageResults, so both lists can be compared with EXPECT_EQ, order included.
        const testing_kb::CliRun r = testing_kb::runCli(
            {"--db", kbSource().text(), "consult", "--task", QString::number(task), "--answers",
             QString(ZELMORA_SOURCE_DIR) + "/samples/" + answersFile},
            configDir());
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        QStringList out;
        for (const QString &line : r.out.split('\n'))
            if (line.startsWith("= ")) {
                const QStringList parts = line.mid(2).split('\t');
                out << parts[0] + '\t' + QString::number(parts[1].toDouble(), 'f', 2);
            }
        return out;
    }
};

TEST_F(WebTest, AWholeConsultationGivesTheResultsOfTheCommandLine)
{
    useSample();
    WebProcess server;
    startServer(server);
    Client client;

    // The home page lists the topics and links to task 1.
    const Reply home = client.get(server.base());
    EXPECT_EQ(home.status, 200);
    EXPECT_TRUE(home.body.contains("Медицина"));
    EXPECT_TRUE(home.body.contains("href=\"/task/1\""));

    const auto answers = sampleAnswers("sample.answers");
    Reply page = begin(client, server, 1);
    ASSERT_EQ(page.status, 200) << page.body.toStdString();
    ASSERT_TRUE(page.body.contains("id=\"answer\""));
    // Every input has a label tied to it, for the keyboard and for screen readers.
    for (auto it = QRegularExpression("<input type=\"(radio|text)\"[^>]* id=\"([^\"]+)\"").globalMatch(page.body); it.hasNext();)
        EXPECT_TRUE(page.body.contains(QString("for=\"%1\"").arg(it.next().captured(2))));
    const QString token = tokenOf(page.body);
    // The token is the 64 hex characters taken from the form action.
    ASSERT_EQ(token.size(), 64);

    // Two answers, a step back, the second answered again.
    page = client.submit(at(server, "/s/" + token + "/answer"), answerFor(page.body, answers));
    // Keeps the page of the second question, to compare with what shows after the step back.
    const Reply second = page;
    page = client.submit(at(server, "/s/" + token + "/answer"), answerFor(page.body, answers));
    ASSERT_EQ(field(page.body, "step"), "2");
    // The back post carries the step its page showed (2). The server returns to step 1, which is
    // the second question again.
    page = client.submit(at(server, "/s/" + token + "/back"), {{"key", field(page.body, "key")}, {"step", "2"}});
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(field(page.body, "step"), "1");
    EXPECT_EQ(field(page.body, "fact"), field(second.body, "fact")) << "the second question shows again";

    // A reload shows the same question and changes nothing.
    const Reply reload = client.get(at(server, "/s/" + token));
    EXPECT_EQ(field(reload.body, "step"), "1");
    EXPECT_EQ(field(reload.body, "fact"), field(second.body, "fact"));

    // Finishes with the sample answers, starting from the step-1 page.
    page = consultToEnd(client, server, page, answers);
    ASSERT_EQ(page.status, 200);
    EXPECT_TRUE(page.body.contains("Результаты диалога:"));
    EXPECT_TRUE(page.body.contains("Ход диалога:"));
    // Print styles may be inline or in the linked stylesheet; the stylesheet is fetched below to
    // check it.
    EXPECT_TRUE(page.body.contains("@media print") || page.body.contains("style.css"));
    const QStringList results = pageResults(page.body);
    EXPECT_FALSE(results.isEmpty());
    // The web results must match the command line's results, value and certainty, line for line.
    EXPECT_EQ(results, cliResults(1, "sample.answers"));

    // The picture of the entity «Температура тела» comes as a PNG made by the server.
    const Reply css = client.get(at(server, "/style.css"));
    EXPECT_TRUE(css.body.contains("@media print"));
    // The picture URL takes a fact id, so it is looked up by the entity's name first.
    kb::Query t("SELECT FACT_ID FROM TFACT WHERE FACT_NAME='Температура тела'");
    t.open();
    ASSERT_FALSE(t.eof());
    const Reply picture = client.get(at(server, QString("/picture/fact/%1").arg(t.asInteger("FACT_ID"))));
    EXPECT_EQ(picture.status, 200);
    EXPECT_EQ(picture.contentType, "image/png");

    // Every answer is in the engine's own rows of the sitting.
    kb::Query s("SELECT SITTING_ID, STEP FROM TWebSitting WHERE TOKEN=:P0");
    s.setString("P0", token);
    s.open();
    ASSERT_FALSE(s.eof());
    // The number of questions rows of the sitting must equal the current step: every answer is
    // recorded, and the answer undone by the step back is no longer counted.
    EXPECT_EQ(kb::scalarInteger("SELECT COUNT(*) FROM questions WHERE SITTING_ID=" + QString::number(s.asInteger("SITTING_ID"))),
              s.asInteger("STEP"));
    // stop gives 0 only for a normal exit with code 0.
    EXPECT_EQ(server.stop(), 0) << "SIGTERM ends it cleanly";
    // Read after stop, so all the output up to the end is there, including the shutdown message.
    EXPECT_TRUE(QString::fromUtf8(server.process().readAllStandardOutput()).contains("остановлен"));
}

TEST_F(WebTest, AStaleAnswerIsRefusedAndLeadsToTheCurrentQuestion)
{
    useSample();
    WebProcess server;
    startServer(server);
    Client client;
    const auto answers = sampleAnswers("sample-bmi.answers");
    const Reply first = begin(client, server, 2);
    const QString token = tokenOf(first.body);
    const QUrl answer = at(server, "/s/" + token + "/answer");

    // A double submit: the second post of the same answer finds the sitting moved on.
    const auto form = answerFor(first.body, answers);
    EXPECT_EQ(client.post(answer, form).status, 303);
    const Reply again = client.post(answer, form);
    // The second post finds the sitting one step further on and gets 409 with a link to the
    // current question.
    EXPECT_EQ(again.status, 409);
    EXPECT_TRUE(again.body.contains("href=\"/s/" + token + "\"")) << again.body.toStdString();
    EXPECT_TRUE(again.body.contains("Перейти к текущему вопросу"));

    // Back in the browser: the page of the first question answered once more after a step
    // back and a new answer elsewhere is stale as well.
    const Reply second = client.get(at(server, "/s/" + token));
    EXPECT_EQ(field(second.body, "step"), "1");
    EXPECT_EQ(client.post(at(server, "/s/" + token + "/back"), {{"key", field(second.body, "key")}, {"step", "0"}}).status, 409)
        << "a step back from an old page is refused too";
    // The refused step back changed nothing.
    EXPECT_EQ(field(client.get(at(server, "/s/" + token)).body, "step"), "1");

    kb::Query q("SELECT COUNT(*) FROM questions Q, TWebSitting W WHERE Q.SITTING_ID=W.SITTING_ID AND W.TOKEN=:P0");
    q.setString("P0", token);
    q.open();
    // Joins questions to the web sitting by SITTING_ID; only the first post was recorded.
    EXPECT_EQ(q.value(0).toLongLong(), 1) << "one answer recorded, not two";
}

TEST_F(WebTest, AForeignOrMalformedAddressRevealsNothing)
{
    useSample();
    WebProcess server;
    startServer(server);
    Client client;
    const Reply first = begin(client, server, 2);
    const QString token = tokenOf(first.body);
    QString foreign = token;
    // Flips the first hex digit between 'a' and 'b', giving a token of the right shape that
    // belongs to no sitting.
    foreign[0] = foreign[0] == 'a' ? 'b' : 'a';
    // An unknown token, a token cut to 32 characters, an id that is not hex, an extra path
    // segment, a missing task, a task that is not a number, a missing picture and an unknown path:
    // each must give the same 404 page.
    for (const QString &path : QStringList{"/s/" + foreign, "/s/" + token.left(32), "/s/1", "/s/" + token + "/more", "/task/999999",
                                "/task/abc", "/picture/fact/999999", "/nothing"}) {
        const Reply r = client.get(at(server, path));
        EXPECT_EQ(r.status, 404) << path.toStdString();
        EXPECT_TRUE(r.body.contains("Страница не найдена")) << path.toStdString();
    }
    // A post to a foreign token is 404 even with a valid key from another sitting.
    EXPECT_EQ(client.post(at(server, "/s/" + foreign + "/answer"), {{"key", field(first.body, "key")}}).status, 404);
    // The same-origin checks: the form key of the sitting, and the Origin a browser sends.
    const auto form = answerFor(first.body, sampleAnswers("sample-bmi.answers"));
    auto wrongKey = form;
    // form[0] is the key, by answerFor's order; 64 'f' characters have the right shape but are not
    // the sitting's key.
    wrongKey[0].second = QString(64, 'f');
    EXPECT_EQ(client.post(at(server, "/s/" + token + "/answer"), wrongKey).status, 403);
    // The right key with a foreign Origin header is refused as well.
    EXPECT_EQ(client.post(at(server, "/s/" + token + "/answer"), form, "http://evil.example").status, 403);
    EXPECT_EQ(client.post(at(server, "/task/2/start"), {{"key", QString(64, 'a')}}).status, 403)
        << "a start without the cookie's key";
    // Step 0 shows that none of the refused posts moved the sitting.
    EXPECT_EQ(field(client.get(at(server, "/s/" + token)).body, "step"), "0") << "nothing was answered";
}

TEST_F(WebTest, WrongAnswersAreRefusedWithARussianMessageOnTheSamePage)
{
    useSample();
    WebProcess server;
    startServer(server);
    Client client;
    const auto answers = sampleAnswers("sample.answers");
    Reply page = begin(client, server, 1);
    // Walk to the first numeric and the first non-deterministic questions, trying the
    // refusals on each.
    bool numericSeen = false, symbolicSeen = false, nonDetSeen = false;
    // Stops once all three kinds were seen, at the results, or after 40 answers.
    for (int guard = 0; guard < 40 && page.body.contains("id=\"answer\"") && !(numericSeen && symbolicSeen && nonDetSeen); ++guard) {
        const QString token = tokenOf(page.body);
        const QUrl answer = at(server, "/s/" + token + "/answer");
        const auto good = answerFor(page.body, answers);
        // Only key, step and fact; each case adds its own answer fields.
        QList<QPair<QString, QString>> base(good.begin(), good.begin() + 3);
        struct Case {
            QList<QPair<QString, QString>> extra;
            QString message;
        };
        QList<Case> cases;
        const bool numeric = page.body.contains("name=\"number\"");
        const bool nonDet = page.body.contains("name=\"trust\"");
        if (numeric && !numericSeen) {
            numericSeen = true;
            // Numeric refusals: text that is not a number, an empty field, a list, and a number
            // beyond the double range.
            cases = {{{{"number", "abc"}}, "«abc» не является числом"},
                     {{{"number", ""}}, "Ответ не введён"},
                     {{{"number", "1,2,3"}}, "не является числом"},
                     {{{"number", "1e999"}}, "не является числом"}};
        } else if (!numeric && !symbolicSeen) {
            symbolicSeen = true;
            // Choice refusals: no value, an id that is not a number, an unknown id, and the right
            // id sent twice.
            cases = {{{}, "Выберите ответ в списке значений."},
                     {{{"value", "abc"}}, "Выберите ответ в списке значений."},
                     {{{"value", "999999"}}, "Выберите ответ в списке значений."},
                     {{{"value", good[3].second}, {"value", good[3].second}}, "Выберите один ответ."}};
        }
        // Trust cases are added to the numeric or choice cases of the same question.
        if (nonDet && !nonDetSeen) {
            nonDetSeen = true;
            auto withTrust = [&](const QString &t) {
                // Keeps the valid value or number at index 3, drops the trailing trust, and adds a
                // bad one; only 100, 75 and 50 are accepted.
                QList<QPair<QString, QString>> f(good.begin() + 3, good.end() - 1);
                f.append({"trust", t});
                return f;
            };
            cases.append({withTrust("30"), "Достоверность ответа может быть 100, 75 или 50."});
            cases.append({withTrust("x"), "Достоверность ответа может быть 100, 75 или 50."});
            cases.append({withTrust("101"), "Достоверность ответа может быть 100, 75 или 50."});
        }
        for (const Case &c : cases) {
            // Each refusal must be a 422 with the message, showing the same step again.
            const Reply r = client.post(answer, base + c.extra);
            EXPECT_EQ(r.status, 422) << c.message.toStdString();
            EXPECT_TRUE(r.body.contains("class=\"message\"")) << c.message.toStdString();
            // The expected message is HTML-escaped first, as the page shows it.
            EXPECT_TRUE(r.body.contains(c.message.toHtmlEscaped())) << c.message.toStdString() << "\n" << r.body.toStdString();
            EXPECT_EQ(field(r.body, "step"), field(page.body, "step")) << "the same question shows again";
        }
        // The good answer then moves the walk to the next question.
        page = client.submit(answer, good);
        EXPECT_EQ(page.status, 200);
    }
    EXPECT_TRUE(numericSeen && symbolicSeen && nonDetSeen);
    // A request larger than the limit is answered 413, and the server goes on.
    QTcpSocket socket;
    socket.connectToHost(server.base().host(), quint16(server.base().port()));
    ASSERT_TRUE(socket.waitForConnected(5000));
    socket.write("POST /task/1/start HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                 "Content-Length: 200000\r\n\r\n" + QByteArray(200000, 'a'));
    QByteArray response;
    // Reads until the server closes the connection or 10 s pass without data.
    while (socket.waitForReadyRead(10000))
        response += socket.readAll();
    EXPECT_TRUE(response.startsWith("HTTP/1.1 413")) << response.left(200).toStdString();
    // After the refusal the server still serves ordinary requests.
    EXPECT_EQ(client.get(server.base()).status, 200);
}

TEST_F(WebTest, MalformedAndSlowRequestsDoNotHoldTheServer)
{
    WebProcess server;
    // A short timeout, so the stalled connection below is cut off well within the 10 s wait.
    startServer(server, {"--timeout", "1"});
    Client client;
    // Garbage instead of a request: the connection is closed, the server goes on.
    {
        QTcpSocket socket;
        socket.connectToHost(server.base().host(), quint16(server.base().port()));
        ASSERT_TRUE(socket.waitForConnected(5000));
        // Bytes that are not HTTP, followed by blank lines.
        socket.write("\x01\x02 NOT HTTP AT ALL\r\n\r\n\r\n");
        socket.waitForDisconnected(10000);
        EXPECT_EQ(socket.state(), QAbstractSocket::UnconnectedState);
    }
    // A head that never ends is cut off after the timeout.
    QTcpSocket slow;
    slow.connectToHost(server.base().host(), quint16(server.base().port()));
    ASSERT_TRUE(slow.waitForConnected(5000));
    // A request line and one header, without the blank line that ends the head.
    slow.write("GET / HTTP/1.1\r\nHost: x\r\n");
    slow.flush();
    // Another client is served while the slow connection stays open.
    EXPECT_EQ(client.get(server.base()).status, 200) << "others are served meanwhile";
    EXPECT_TRUE(slow.waitForDisconnected(10000));
    EXPECT_EQ(client.get(server.base()).status, 200);
}

TEST_F(WebTest, KnowledgeBaseTextsAreEscaped)
{
    // Markup goes into every text the pages show: the topic, the task, the subtask, the goal and
    // its value, the leaf, its question and its value.
    const QString hostile = "<script>alert(1)</script>";
    const int topic = testing_kb::topic(hostile);
    const int task = testing_kb::task(topic, "<b>Задача</b> \"&'", 10);
    const int sub = testing_kb::subtask(task, "<i>Этап</i>", 1);
    const int goal = testing_kb::fact(task, "<img src=x onerror=alert(1)>", "g", "C", 1);
    const int goalValue = testing_kb::value(goal, "<u>итог</u>");
    const int leaf = testing_kb::fact(task, hostile + "лист", "l", "C", 0, 0, 0, 0, "<script>вопрос</script>");
    const int yes = testing_kb::value(leaf, "<em>да</em>");
    const int rule = testing_kb::rule(task, sub, goal, goalValue, 100);
    testing_kb::condition(rule, leaf, yes, 2);
    // The leaf's explanation text is set by SQL to a javascript link.
    kb::Query text("UPDATE TFACT SET FACT_TEXT=:P0 WHERE FACT_ID=:P1");
    text.setString("P0", "<a href=javascript:alert(1)>пояснение</a>");
    text.setInteger("P1", leaf);
    text.exec();

    WebProcess server;
    startServer(server);
    Client client;
    const Reply home = client.get(server.base());
    const Reply first = begin(client, server, task);
    ASSERT_EQ(first.status, 200) << first.body.toStdString();
    // Answers the single question with the leaf's value; the rule then fires and the results page
    // follows.
    const Reply results = client.submit(at(server, "/s/" + tokenOf(first.body) + "/answer"),
                                        {{"key", field(first.body, "key")}, {"step", "0"}, {"fact", QString::number(leaf)},
                                         {"value", QString::number(yes)}});
    // None of the three pages may contain the raw markup.
    for (const Reply &r : {home, first, results}) {
        EXPECT_FALSE(r.body.contains("<script>alert") || r.body.contains("<img src=x") || r.body.contains("<u>") ||
                     r.body.contains("<em>") || r.body.contains("<b>Задача") || r.body.contains("<a href=javascript"))
            << r.body.toStdString();
    }
    // The escaped forms must be present, so the texts are shown, not dropped.
    EXPECT_TRUE(home.body.contains("&lt;script&gt;alert(1)&lt;/script&gt;"));
    EXPECT_TRUE(first.body.contains("&lt;script&gt;вопрос&lt;/script&gt;"));
    EXPECT_TRUE(first.body.contains("&lt;em&gt;да&lt;/em&gt;"));
    EXPECT_TRUE(first.body.contains("&lt;a href=javascript:alert(1)&gt;"));
    EXPECT_TRUE(results.body.contains("&lt;u&gt;итог&lt;/u&gt;")) << results.body.toStdString();
}

TEST_F(WebTest, AKnowledgeBaseTheEngineCannotConsultGivesItsRussianText)
{
    const int topic = testing_kb::topic("Тема");
    const int noGoal = testing_kb::task(topic, "Без цели");
    const int broken = testing_kb::task(topic, "С ошибкой в выражении");
    const int sub = testing_kb::subtask(broken, "Этап", 1);
    const int goal = testing_kb::fact(broken, "Итог", "g", "N", 1);
    testing_kb::rule(broken, sub, goal, -1, 100, "1 +* 2");
    WebProcess server;
    startServer(server);
    Client client;
    // A task with no goal: the page is still 200 and carries the engine's text.
    const Reply a = begin(client, server, noGoal);
    EXPECT_EQ(a.status, 200);
    EXPECT_TRUE(a.body.contains("Цель не задана")) << a.body.toStdString();
    // A rule whose expression cannot be parsed: the page shows the dialog trace and the rule's
    // number.
    const Reply b = begin(client, server, broken);
    EXPECT_EQ(b.status, 200);
    EXPECT_TRUE(b.body.contains("Ход диалога:")) << b.body.toStdString();
    EXPECT_TRUE(b.body.contains("Правило №")) << b.body.toStdString();

    // A sitting whose engine row is gone (removed by hand): the engine's own words, and
    // nothing recorded.
    const int third = testing_kb::task(topic, "Третья");
    const int sub3 = testing_kb::subtask(third, "Этап", 1);
    const int goal3 = testing_kb::fact(third, "Цель", "c", "N", 1);
    const int leaf = testing_kb::fact(third, "Лист", "l", "N");
    const int rule = testing_kb::rule(third, sub3, goal3, -1, 100, "[l]");
    testing_kb::condition(rule, leaf, -1, 1, "0");
    const Reply q = begin(client, server, third);
    ASSERT_TRUE(q.body.contains("id=\"answer\"")) << q.body.toStdString();
    // Deletes every engine sitting row while the web sitting remains. The next answer must fail
    // with 500 and the engine's own message.
    kb::execSql("DELETE FROM TSitting");
    const Reply r = client.post(at(server, "/s/" + tokenOf(q.body) + "/answer"),
                                {{"key", field(q.body, "key")}, {"step", "0"}, {"fact", field(q.body, "fact")}, {"number", "5"}});
    EXPECT_EQ(r.status, 500);
    // The message is the text of the alert element; it must be longer than 10 characters.
    const QString said = QRegularExpression("class=\"message\" role=\"alert\">([^<]+)<").match(r.body).captured(1);
    EXPECT_GT(said.trimmed().size(), 10) << r.body.toStdString();
    // The failed answer left no questions row.
    EXPECT_EQ(kb::scalarInteger("SELECT COUNT(*) FROM questions"), 0);
}

TEST_F(WebTest, TwoProcessesServeTheSameSitting)
{
    useSample();
    // Two processes on the same knowledge base; the sitting's state is shared through the
    // database.
    WebProcess a, b;
    startServer(a);
    startServer(b);
    Client client;
    const auto answers = sampleAnswers("sample.answers");
    Reply page = begin(client, a, 1);
    const QString token = tokenOf(page.body);
    // Answers go alternately to one process and the other.
    for (int i = 0; i < 4; ++i) {
        // i = 0 goes to b, then a, b, a.
        const WebProcess &to = i % 2 ? a : b;
        page = client.submit(at(to, "/s/" + token + "/answer"), answerFor(page.body, answers));
        ASSERT_EQ(page.status, 200) << page.body.toStdString();
        // The step rises by one with each answer, whichever process took it.
        EXPECT_EQ(field(page.body, "step"), QString::number(i + 1));
    }
    // A step back on a, from step 4 to step 3, which b then shows.
    page = client.submit(at(a, "/s/" + token + "/back"), {{"key", field(page.body, "key")}, {"step", "4"}});
    EXPECT_EQ(field(client.get(at(b, "/s/" + token)).body, "step"), "3");
    // Repeating the back with step 4 is stale on b as well.
    const Reply stale = client.post(at(b, "/s/" + token + "/back"), {{"key", field(page.body, "key")}, {"step", "4"}});
    EXPECT_EQ(stale.status, 409);
    page = consultToEnd(client, b, page, answers);
    // b's results equal what a shows for the same token, and the command line's.
    EXPECT_EQ(pageResults(page.body), pageResults(client.get(at(a, "/s/" + token)).body));
    EXPECT_EQ(pageResults(page.body), cliResults(1, "sample.answers"));
}

TEST_F(WebTest, IdleSittingsAreRemovedWithTheirRows)
{
    useSample();
    WebProcess server;
    // A 3 s idle limit for sittings.
    startServer(server, {"--idle", "3s"});
    Client client;
    const Reply first = begin(client, server, 2);
    const QString token = tokenOf(first.body);
    kb::Query s("SELECT SITTING_ID FROM TWebSitting WHERE TOKEN=:P0");
    s.setString("P0", token);
    s.open();
    ASSERT_FALSE(s.eof());
    const QString sitting = QString::number(s.asInteger("SITTING_ID"));
    s.close();
    client.submit(at(server, "/s/" + token + "/answer"), answerFor(first.body, sampleAnswers("sample-bmi.answers")));
    // Waits more than twice the idle limit.
    QThread::msleep(6500);
    EXPECT_EQ(client.get(at(server, "/s/" + token)).status, 404);
    // Every engine table keyed by the sitting's id must be empty for it.
    for (const char *table : {"TSitting", "questions", "TRFact", "TDialog", "TNextver"})
        EXPECT_EQ(kb::scalarInteger(QString("SELECT COUNT(*) FROM %1 WHERE SITTING_ID=").arg(table) + sitting), 0) << table;
}

TEST_F(WebTest, TheWorkbenchStartsItsOwnServerWhenNoneIsConfigured)
{
    maintenance::AppPaths paths;
    // Default paths have no internet program configured.
    EXPECT_FALSE(maintenance::internetConfigured(paths));
    // With the alias name, the arguments are only the default address on port 8080, with no --db.
    maintenance::WebLaunch w = maintenance::ownWebLaunch(paths, "/opt/z", dbengine::kAliasName, "/kb");
    EXPECT_EQ(w.program, "/opt/z/zelmora-web");
    EXPECT_EQ(w.arguments, QStringList{"http://127.0.0.1:8080/"});
    paths.url = "http://127.0.0.1:9000/";
    // With no alias, --db passes the path, and the configured URL becomes both the argument and
    // the address.
    w = maintenance::ownWebLaunch(paths, "/opt/z", {}, "/data/kb");
    EXPECT_EQ(w.arguments, (QStringList{"--db", "/data/kb", "http://127.0.0.1:9000/"}));
    EXPECT_EQ(w.address, "http://127.0.0.1:9000/");
    // Naming an internet program makes it configured.
    paths.intAppName = "browser.sh";
    EXPECT_TRUE(maintenance::internetConfigured(paths));
}

// --- a real browser ------------------------------------------------------------------------

// Chromium driven through its WebDriver (chromedriver), as a person uses the pages: it loads
// them, clicks the choices and types into the fields, presses the buttons.
class WebDriver {
public:
    // Finds chromedriver and chromium on PATH and returns an empty string on success or the reason
    // to skip. It takes a port the system reports free by listening on port 0 and releasing it,
    // starts the driver there, and polls /status. It then opens a headless session at phone size
    // (390x844) with its own profile directory.
    QString start(const QString &profile)
    {
        const QString driver = QStandardPaths::findExecutable("chromedriver");
        const QString browser = QStandardPaths::findExecutable("chromium");
        if (driver.isEmpty() || browser.isEmpty())
            return "chromium or chromedriver is not installed";
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port_ = probe.serverPort();
        probe.close();
        process_.start(driver, {QString("--port=%1").arg(port_)});
        if (!process_.waitForStarted(10000))
            return "chromedriver does not start";
        // Up to 100 polls, 100 ms apart: about 10 s for the driver to become ready.
        for (int i = 0; i < 100 && call("GET", "/status", {}).value("value").toObject().value("ready").toBool() == false; ++i)
            QThread::msleep(100);
        QJsonObject options{{"binary", browser},
                            {"args", QJsonArray{"--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                                                "--window-size=390,844", "--user-data-dir=" + profile}}};
        const QJsonObject r = call("POST", "/session",
                                   QJsonObject{{"capabilities", QJsonObject{{"alwaysMatch", QJsonObject{{"goog:chromeOptions", options}}}}}});
        // The session id is empty when creation failed; the first 400 characters of the response
        // then explain why.
        session_ = r.value("value").toObject().value("sessionId").toString();
        if (session_.isEmpty())
            return "Chromium cannot start: " + QString::fromUtf8(QJsonDocument(r).toJson(QJsonDocument::Compact)).left(400);
        return {};
    }
    // Deletes the session, which closes the browser, then ends the driver.
    ~WebDriver()
    {
        if (!session_.isEmpty())
            call("DELETE", "/session/" + session_, {});
        process_.terminate();
        process_.waitForFinished(5000);
    }
    void go(const QUrl &url) { call("POST", s("/url"), QJsonObject{{"url", url.toString()}}); }
    // Finds the first element matching the CSS selector and returns its reference, or an empty
    // string when the response has no value object.
    QString find(const QString &css)
    {
        const QJsonObject r = call("POST", s("/element"), QJsonObject{{"using", "css selector"}, {"value", css}});
        // The element's reference is the one member of the value (the W3C element key).
        const QJsonObject value = r.value("value").toObject();
        return value.isEmpty() ? QString() : value.begin().value().toString();
    }
    void click(const QString &css) { call("POST", s("/element/" + find(css) + "/click"), QJsonObject{}); }
    // Clears the field first, so the text replaces what is there.
    void type(const QString &css, const QString &text)
    {
        const QString e = find(css);
        call("POST", s("/element/" + e + "/clear"), QJsonObject{});
        call("POST", s("/element/" + e + "/value"), QJsonObject{{"text", text}});
    }
    QString source() { return call("GET", s("/source"), {}).value("value").toString(); }
    // The page once it shows the text (a click starts loading the next page, it does not wait
    // for it).
    QString waitFor(const QString &text)
    {
        QString page;
        // Generous: a machine under load may take seconds for a page.
        for (int i = 0; i < 300; ++i) {
            page = source();
            if (page.contains(text))
                break;
            QThread::msleep(100);
        }
        return page;
    }
    void resize(int w, int h) { call("POST", s("/window/rect"), QJsonObject{{"width", w}, {"height", h}}); }
    bool screenshot(const QString &file)
    {
        // The screenshot arrives as base64 PNG. It returns false when it is empty or the file
        // cannot be fully written.
        const QByteArray png = QByteArray::fromBase64(call("GET", s("/screenshot"), {}).value("value").toString().toLatin1());
        QFile f(file);
        return !png.isEmpty() && f.open(QIODevice::WriteOnly) && f.write(png) == png.size();
    }

private:
    QString s(const QString &path) const { return "/session/" + session_ + path; }
    // GET and DELETE send no body; any other method is a POST with the JSON body. It waits up to
    // 60 s, and a body that is not a JSON object gives an empty object.
    QJsonObject call(const QByteArray &method, const QString &path, const QJsonObject &body)
    {
        QNetworkRequest request(QUrl(QString("http://127.0.0.1:%1%2").arg(port_).arg(path)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply *reply = method == "GET" ? net_.get(request)
                               : method == "DELETE"
                                   ? net_.deleteResource(request)
                                   : net_.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
        const QJsonObject out = QJsonDocument::fromJson(reply->readAll()).object();
        reply->deleteLater();
        return out;
    }
    QProcess process_;
    quint16 port_ = 0;
    QString session_;
    QNetworkAccessManager net_;
};

TEST_F(WebTest, ABrowserGoesThroughAWholeConsultation)
{
    useSample();
    WebProcess server;
    startServer(server);
    WebDriver browser;
    // The browser profile goes under the test's temporary directory.
    const QString why = browser.start(dir_.path() + "/chromium");
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString shots = QString(ZELMORA_BIN_DIR) + "/../tests/web-screens";
    QDir().mkpath(shots);

    const auto answers = sampleAnswers("sample.answers");
    browser.go(server.base());
    browser.waitFor("href=\"/task/1\"");
    browser.click("a[href='/task/1']");
    browser.waitFor("Начать консультацию");
    // Presses the start button of the task page.
    browser.click("button.primary");
    QString page = browser.waitFor("id=\"answer\"");
    ASSERT_TRUE(page.contains("id=\"answer\"")) << page.toStdString();
    bool shotQuestion = false;
    // At most 60 questions.
    for (int guard = 0; guard < 60 && page.contains("id=\"answer\""); ++guard) {
        const auto form = answerFor(page, answers);
        for (const auto &[name, value] : form) {
            if (name == "value")
                browser.click(QString("label[for='v%1']").arg(value));
            else if (name == "number")
                browser.type("#number", value);
            else if (name == "trust")
                browser.click(QString("label[for='t%1']").arg(value));
        }
        // At the first question with a trust choice, takes phone and desktop screenshots, then
        // returns to phone size.
        if (!shotQuestion && page.contains("name=\"trust\"")) {
            shotQuestion = browser.screenshot(shots + "/question-phone.png");
            browser.resize(1280, 900);
            browser.screenshot(shots + "/question-desktop.png");
            browser.resize(390, 844);
        }
        // The next page's hidden step, e.g. from step 3 it waits for value "4".
        const QString next = QString("name=\"step\" value=\"%1\"").arg(field(page, "step").toInt() + 1);
        browser.click("button[form='answer']");
        // Up to 600 polls, 50 ms apart (30 s), for the next question or the results.
        for (int i = 0; i < 600 && !page.contains(next) && !page.contains("Результаты диалога:"); ++i) {
            QThread::msleep(50);
            page = browser.source();
        }
    }
    EXPECT_TRUE(page.contains("Результаты диалога:")) << page.toStdString();
    // The browser's results must match the command line's.
    EXPECT_EQ(pageResults(page), cliResults(1, "sample.answers"));
    browser.screenshot(shots + "/results-phone.png");
    browser.resize(1280, 900);
    browser.screenshot(shots + "/results-desktop.png");
}

}  // namespace
