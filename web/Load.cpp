// zelmora-web-load: simulated end users going through whole consultations against a running
// zelmora-web over the network, each answering every question with a value of the list (or a
// number), with bounded counts and time. It reports the answers per second and the time per
// answer (the post of the answer and the page of the next question or of the results).
//
//   zelmora-web-load URL[,URL...] --task N [--users N] [--consultations N] [--seconds S] [--think MS] [--seed N]
//
// Several addresses (processes over one database) take the users in turn.
// --think: each user reads a question for a random time up to twice MS before answering, as
// people do (0, the default: every user answers at once, the most the server can take).

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTextStream>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <memory>

namespace {

// Counters shared by reference among all users. Every update comes from handlers on the one
// event-loop thread, so they need no locking.
struct Totals {
    qint64 answers = 0;
    qint64 consultations = 0;
    qint64 errors = 0;
    qint64 abandoned = 0;  // consultations left unfinished at the time limit
    // One entry per timed answer post, in milliseconds, for the percentiles.
    QList<double> answerMs;
    // At most five, described as status, path and the page's alert text.
    QStringList firstErrors;
};

// Captures the value attribute that directly follows name="..."; empty when the page has no such
// field.
QString field(const QString &page, const QString &name)
{
    const QRegularExpression re(QStringLiteral("name=\"%1\" value=\"([^\"]*)\"").arg(name));
    return re.match(page).captured(1);
}

// One simulated person: it runs consultations one after another until its quota or the deadline
// runs out, then calls done_ once. Each user has its own network manager, so its cookies are its
// own.
class User : public QObject {
public:
    User(const QUrl &base, qint64 task, int consultations, quint32 seed, int thinkMs, Totals &totals, QElapsedTimer &clock,
         qint64 deadlineMs, std::function<void()> done)
        : base_(base), task_(task), left_(consultations), thinkMs_(thinkMs), random_(seed), totals_(totals), clock_(clock),
          deadlineMs_(deadlineMs), done_(std::move(done))
    {
        // Redirects are followed, so an answer's time covers the post and the page it leads to.
        net_.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    }

    void begin()
    {
        // The quota is counted down on each call: with 3 consultations, the fourth call finds
        // left_ at 0 and finishes.
        if (left_-- <= 0 || clock_.elapsed() > deadlineMs_) {
            done_();
            return;
        }
        get(QStringLiteral("/task/%1").arg(task_), [this](const QString &page) {
            // The start post is untimed, so answerMs holds only answers.
            post(QStringLiteral("/task/%1/start").arg(task_), {{QStringLiteral("key"), field(page, QStringLiteral("key"))}},
                 [this](const QString &question) { answer(question); }, false);
        });
    }

private:
    using Next = std::function<void(const QString &)>;

    void answer(const QString &page)
    {
        // At the time limit a user leaves the consultation where it stands.
        if (clock_.elapsed() > deadlineMs_ && page.contains(QLatin1String("id=\"answer\""))) {
            // A results page at the deadline still counts as finished; begin then sees the
            // deadline and calls done_.
            ++totals_.abandoned;
            done_();
            return;
        }
        // Any page without the answer form is taken as the results of a finished consultation.
        if (!page.contains(QLatin1String("id=\"answer\""))) {
            ++totals_.consultations;
            begin();
            return;
        }
        QList<std::pair<QString, QString>> form{{QStringLiteral("key"), field(page, QStringLiteral("key"))},
                                                {QStringLiteral("step"), field(page, QStringLiteral("step"))},
                                                {QStringLiteral("fact"), field(page, QStringLiteral("fact"))}};
        // Each listed value is an input with id v<n> and a numeric value; one is picked uniformly.
        // With none, a number from 1 to 99 is sent instead.
        static const QRegularExpression valueRe(QStringLiteral("name=\"value\" id=\"v\\d+\" value=\"(\\d+)\""));
        QStringList values;
        for (auto it = valueRe.globalMatch(page); it.hasNext();)
            values << it.next().captured(1);
        if (!values.isEmpty())
            form.append({QStringLiteral("value"), values[int(random_.bounded(quint32(values.size())))]});
        else
            form.append({QStringLiteral("number"), QString::number(random_.bounded(1, 100))});
        // A confidence field, when present, is answered with 100.
        if (page.contains(QLatin1String("name=\"trust\"")))
            form.append({QStringLiteral("trust"), QStringLiteral("100")});
        // Answers go to the path that carries the session token from the form's action.
        const QString path = QStringLiteral("/s/%1/answer").arg(tokenOf(page));
        auto send = [this, path, form] { post(path, form, [this](const QString &next) { answer(next); }, true); };
        // The wait runs from 0 to twice thinkMs_; for example, 500 gives 0 to 1000 ms.
        if (thinkMs_ > 0)
            QTimer::singleShot(int(random_.bounded(quint32(2 * thinkMs_ + 1))), this, send);
        else
            send();
    }

    static QString tokenOf(const QString &page)
    {
        static const QRegularExpression re(QStringLiteral("action=\"/s/([0-9a-f]+)/answer\""));
        return re.match(page).captured(1);
    }

    void get(const QString &path, Next next)
    {
        QNetworkReply *reply = net_.get(QNetworkRequest(base_.resolved(QUrl(path))));
        finish(reply, std::move(next), false);
    }

    void post(const QString &path, const QList<std::pair<QString, QString>> &fields, Next next, bool timed)
    {
        QUrlQuery q;
        for (const auto &[k, v] : fields)
            q.addQueryItem(k, QString::fromLatin1(QUrl::toPercentEncoding(v)));
        QNetworkRequest request(base_.resolved(QUrl(path)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        // The clock restarts for each post; a user has only one request in flight, so the timed
        // post reads its own start.
        started_.start();
        QNetworkReply *reply = net_.post(request, q.toString(QUrl::FullyEncoded).toUtf8());
        finish(reply, std::move(next), timed);
    }

    void finish(QNetworkReply *reply, Next next, bool timed)
    {
        connect(reply, &QNetworkReply::finished, this, [this, reply, next = std::move(next), timed] {
            // deleteLater frees the reply after control returns to the event loop, so it can still
            // be read below.
            reply->deleteLater();
            // Status is 0 when no HTTP response arrived.
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            const QString page = QString::fromUtf8(reply->readAll());
            if (reply->error() != QNetworkReply::NoError || status != 200) {
                ++totals_.errors;
                if (totals_.firstErrors.size() < 5)
                {
                    static const QRegularExpression said(QStringLiteral("role=\"alert\">([^<]*)<"));
                    totals_.firstErrors << QStringLiteral("%1 %2 %3").arg(status).arg(reply->url().path(),
                                                                                     said.match(page).captured(1));
                }
                // After an error, the user starts its next consultation, and the failed one uses
                // up one of its quota.
                begin();
                return;
            }
            if (timed) {
                totals_.answerMs << started_.nsecsElapsed() / 1e6;
                ++totals_.answers;
            }
            next(page);
        });
    }

    QUrl base_;
    qint64 task_;
    int left_;
    int thinkMs_;
    QRandomGenerator random_;
    Totals &totals_;
    QElapsedTimer &clock_;
    qint64 deadlineMs_;
    std::function<void()> done_;
    QNetworkAccessManager net_;
    QElapsedTimer started_;
};

double percentile(QList<double> v, double p)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    // The rank is rounded: with 101 values, p 0.99 gives 99.5, truncated to index 99; p 1.0 gives
    // the maximum, and p 0.5 gives index 50.
    const qsizetype i = std::min(v.size() - 1, qsizetype(p * double(v.size() - 1) + 0.5));
    return v[i];
}

}  // namespace

// Parses the options, starts every user from the event loop and waits until all have finished or
// twice the time budget has passed. It then prints totals and percentiles. It exits with 0 only
// when there were no errors and every user finished.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout), err(stderr);
    const QStringList args = app.arguments().mid(1);
    auto option = [&](const QString &name, qint64 def) {
        const qsizetype i = args.indexOf(name);
        // A missing option gives the default; an unparsable value gives 0, which the clamps below
        // raise to their minimum.
        return i >= 0 && i + 1 < args.size() ? args[i + 1].toLongLong() : def;
    };
    if (args.isEmpty() || args[0].startsWith(QLatin1String("--"))) {
        err << "использование: zelmora-web-load URL[,URL...] --task N [--users N] [--consultations N] [--seconds S] [--think MS] [--seed N]\n";
        return 2;
    }
    QList<QUrl> bases;
    for (const QString &u : args[0].split(u',', Qt::SkipEmptyParts))
        bases << QUrl(u);
    const qint64 task = option(QStringLiteral("--task"), 0);
    const int users = int(std::clamp<qint64>(option(QStringLiteral("--users"), 10), 1, 2000));
    const int consultations = int(std::clamp<qint64>(option(QStringLiteral("--consultations"), 3), 1, 100000));
    const qint64 seconds = std::clamp<qint64>(option(QStringLiteral("--seconds"), 60), 1, 3600);
    // Each user is seeded with seed plus its index, so the same seed repeats each user's choices
    // on the same pages.
    const quint32 seed = quint32(option(QStringLiteral("--seed"), 1));
    const int think = int(std::clamp<qint64>(option(QStringLiteral("--think"), 0), 0, 60000));
    if (task <= 0) {
        err << "zelmora-web-load: не задана задача --task N\n";
        return 2;
    }

    Totals totals;
    QElapsedTimer clock;
    clock.start();
    // Users not yet done; whatever remains is printed as unanswered.
    int running = users;
    std::vector<std::unique_ptr<User>> all;
    for (int i = 0; i < users; ++i)
        all.push_back(std::make_unique<User>(bases[i % bases.size()], task, consultations, seed + quint32(i), think, totals, clock, seconds * 1000,
                                             [&running] {
                                                 // The last user to finish ends the event loop.
                                                 if (--running == 0)
                                                     QCoreApplication::quit();
                                             }));
    // Deferred to the event loop, so every user starts only once app.exec runs.
    for (auto &u : all)
        QTimer::singleShot(0, u.get(), [user = u.get()] { user->begin(); });
    // Time is bounded: users still in a consultation at twice the budget are abandoned.
    QTimer::singleShot(int(seconds * 2000), &app, [] { QCoreApplication::quit(); });
    app.exec();
    const double elapsed = clock.nsecsElapsed() / 1e9;
    // Each arg fills the lowest unused marker, so the last call, abandoned, fills %7.
    out << QStringLiteral("users %1, consultations %2 (and %7 left at the time limit), answers %3, errors %4, "
                          "unanswered %5, %6 s\n")
               .arg(users)
               .arg(totals.consultations)
               .arg(totals.answers)
               .arg(totals.errors)
               .arg(running)
               .arg(elapsed, 0, 'f', 1)
               .arg(totals.abandoned);
    out << QStringLiteral("answers/s %1, per answer p50 %2 ms, p99 %3 ms, max %4 ms\n")
               .arg(totals.answers / elapsed, 0, 'f', 1)
               .arg(percentile(totals.answerMs, 0.5), 0, 'f', 1)
               .arg(percentile(totals.answerMs, 0.99), 0, 'f', 1)
               .arg(percentile(totals.answerMs, 1.0), 0, 'f', 1);
    for (const QString &e : totals.firstErrors)
        err << "error: " << e << "\n";
    // A run cut off by the hard time limit leaves running above 0 and fails.
    return totals.errors == 0 && running == 0 ? 0 : 1;
}
