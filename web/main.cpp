// zelmora-web: the consultations of a knowledge base in a browser.
//
//   zelmora-web [--db КАТАЛОГ|URI] [--idle СРОК] [--workers N] [--timeout С] [АДРЕС]
//
// ADDRESS is where it listens, http://127.0.0.1:8080/ by default (only this computer: another
// interface must be named). The knowledge base is that of --db, or of the alias Kolbex.

#include "dbengine/Aliases.h"
#include "kb/Sql.h"
#include "web/Server.h"
#include "web/WebApp.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTextStream>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Both ends of a connected socket pair, filled by socketpair in main. The signal handler writes to
// index 1 and a QSocketNotifier reads index 0 on the event loop. If socketpair fails, both stay -1
// and no handler is installed.
int signalPipe[2] = {-1, -1};

// Runs in signal context, so it does nothing but write one byte, a call POSIX allows there. The
// quit itself happens later on the event loop, when the notifier sees the byte. The result of
// write is discarded.
void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &c, 1);
}

const char *const kUsage =
    "использование: zelmora-web [--db КАТАЛОГ|URI] [--idle СРОК] [--workers N] [--timeout С] [АДРЕС]\n"
    "  АДРЕС     где принимать запросы, по умолчанию http://127.0.0.1:8080/\n"
    "  --db      база знаний в каталоге или на сервере PostgreSQL (без него: псевдоним Kolbex)\n"
    "  --idle    через сколько удалять неоконченные консультации: 24h (по умолчанию), 90m, 30s\n"
    "  --workers сколько запросов обрабатывать одновременно (по умолчанию 8)\n"
    "  --timeout за сколько секунд запрос должен прийти целиком (по умолчанию 10)\n";

// Prints the reason, then the whole usage text, to stderr. It returns 2, which main passes on as
// the exit status for every command-line mistake; database and listening failures exit with 1
// instead.
int usage(QTextStream &err, const QString &why)
{
    err << "zelmora-web: " << why << "\n" << kUsage;
    return 2;
}

// "24h", "90m", "30s", or a number of hours.
qint64 parseDuration(const QString &text)
{
    // Takes one to nine digits and an optional unit, and a bare number counts as hours: "90m"
    // gives 5400 and "2" gives 7200. Nine digits keep n * 3600 far inside qint64. An empty string
    // or something like "1d" gives -1.
    static const QRegularExpression re(QStringLiteral("^([0-9]{1,9})([hms]?)$"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch())
        return -1;
    const qint64 n = m.captured(1).toLongLong();
    const QString unit = m.captured(2);
    return unit == QLatin1String("s") ? n : unit == QLatin1String("m") ? n * 60 : n * 3600;
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    QStringList args = QCoreApplication::arguments().mid(1);
    QString db, address = QStringLiteral("http://127.0.0.1:8080/");
    web::Options options;
    web::Limits limits;
    bool addressGiven = false;
    // An option that takes a value consumes the next argument. The first argument that does not
    // start with "--" is the address, and a second such argument is refused.
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            out << kUsage;
            return 0;
        }
        if (a == QLatin1String("--db") || a == QLatin1String("--idle") || a == QLatin1String("--workers") ||
            a == QLatin1String("--timeout")) {
            if (i + 1 >= args.size())
                return usage(err, QStringLiteral("у параметра %1 нет значения").arg(a));
            const QString v = args[++i];
            if (a == QLatin1String("--db")) {
                db = v;
            } else if (a == QLatin1String("--idle")) {
                options.idleSeconds = parseDuration(v);
                // Catches both the -1 from parseDuration and an explicit zero such as "0h".
                if (options.idleSeconds <= 0)
                    return usage(err, QStringLiteral("срок --idle «%1» не понят: напишите, например, 24h, 90m или 30s").arg(v));
            } else if (a == QLatin1String("--timeout")) {
                bool ok = false;
                const int seconds = v.toInt(&ok);
                if (!ok || seconds < 1 || seconds > 3600)
                    return usage(err, QStringLiteral("--timeout должно быть целым числом секунд от 1 до 3600"));
                // Stored in milliseconds, so the upper bound of 3600 seconds becomes 3,600,000.
                limits.requestMs = seconds * 1000;
            } else {
                bool ok = false;
                limits.workers = v.toInt(&ok);
                if (!ok || limits.workers < 1 || limits.workers > 256)
                    return usage(err, QStringLiteral("--workers должно быть целым числом от 1 до 256"));
            }
        } else if (a.startsWith(QLatin1String("--"))) {
            return usage(err, QStringLiteral("неизвестный параметр %1").arg(a));
        } else if (addressGiven) {
            return usage(err, QStringLiteral("лишний аргумент «%1»").arg(a));
        } else {
            address = a;
            addressGiven = true;
        }
    }

    QUrl url = QUrl::fromUserInput(address.contains(QLatin1String("://")) ? address : QStringLiteral("http://") + address);
    if (!url.isValid() || url.scheme() != QLatin1String("http") || url.host().isEmpty())
        return usage(err, QStringLiteral("адрес «%1» не понят: нужен вид http://127.0.0.1:8080/").arg(address));
    QHostAddress host;
    if (url.host() == QLatin1String("localhost"))
        host = QHostAddress::LocalHost;
    else if (!host.setAddress(url.host()))
        return usage(err, QStringLiteral("в адресе «%1» нужен IP-адрес интерфейса или localhost").arg(address));
    // The listening port may differ from this one. The announced URL takes the port that listenOn
    // reports.
    const int port = url.port(8080);

    try {
        // Without --db, the source comes from the alias configuration. A configuration error and a
        // database error both end the program before anything listens.
        options.source = db.isEmpty() ? dbengine::AliasConfig::source(dbengine::kAliasName) : dbengine::Source::parse(db);
    } catch (const dbengine::ConfigError &e) {
        err << "zelmora-web: " << e.text() << "\n";
        return 1;
    } catch (const kb::DbError &e) {
        err << "zelmora-web: " << e.text() << "\n";
        return 1;
    }
    auto webApp = std::make_shared<web::WebApp>(options);
    try {
        // prepare refuses a read-only base and adds the sittings table. removeIdle then drops the
        // sittings that went idle while no server ran, using the main thread's connection.
        webApp->prepare();
        webApp->removeIdle();
    } catch (const kb::DbError &e) {
        err << "zelmora-web: " << e.text() << "\n";
        return 1;
    }

    web::Server server(webApp, limits);
    // Returns the port actually bound, or 0 on failure.
    const quint16 bound = server.listenOn(host, quint16(port));
    if (bound == 0) {
        err << "zelmora-web: не удалось принимать запросы по адресу " << url.toString() << "\n";
        return 1;
    }
    url.setPort(bound);
    if (url.path().isEmpty())
        url.setPath(QStringLiteral("/"));
    out << "zelmora-web: консультации базы знаний «" << options.source.text() << "» по адресу " << url.toString()
        << "\n";
    out.flush();

    // Idle sittings are looked for at the start and then regularly, on a thread of their own.
    QTimer sweep;
    // Sweeps every half idle period, clamped to between one second and ten minutes. For example,
    // the default 24h gives 43,200,000 ms, which is clamped to 600,000, while 30s gives 15,000.
    sweep.setInterval(int(std::clamp<qint64>(options.idleSeconds * 1000 / 2, 1000, 600000)));
    QObject::connect(&sweep, &QTimer::timeout, [webApp] {
        (void)QtConcurrent::run([webApp] {
            try {
                webApp->removeIdle();
            } catch (const kb::DbError &e) {
                QTextStream(stderr) << "zelmora-web: " << e.text() << "\n";
            }
        });
    });
    sweep.start();

    // SIGINT and SIGTERM end the event loop; the answers under way are finished first.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) == 0) {
        auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
        struct sigaction sa = {};
        sa.sa_handler = onSignal;
        sigemptyset(&sa.sa_mask);
        // SA_RESTART makes system calls that the signal interrupts resume instead of failing with
        // EINTR.
        sa.sa_flags = SA_RESTART;
        sigaction(SIGINT, &sa, nullptr);
        sigaction(SIGTERM, &sa, nullptr);
    }
    const int code = app.exec();
    // The timer stops first so that no new sweep is queued. Then the server stops, and waitForDone
    // lets any sweep already in the pool finish before the final message.
    sweep.stop();
    server.stop();
    QThreadPool::globalInstance()->waitForDone();
    out << "zelmora-web: остановлен\n";
    out.flush();
    return code;
}
