/*
 * Serves HTTP on its own TCP listener and answers each request on a worker pool. WatchingTcpServer
 * accepts connections up to a count limit and attaches a Watch to each socket. Watch counts
 * request bytes and runs one timer that aborts the socket, either when a request is slow to arrive
 * or when the connection sits idle. handleRequest tells the Watch the request is whole, then
 * copies it into a plain Request and runs WebApp::handle on the pool. The response is written back
 * on the server's thread, and only if the socket is still connected; answered() then re-arms the
 * idle timer.
 */
#include "web/Server.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace web {

namespace {

// Watches one connection: the bytes of the request being received, the time it takes, and
// the time the connection stays idle. It reads the socket's signals before the HTTP server
// does (it is connected first).
class Watch : public QObject {
public:
    // The Watch is a child of its socket, so it is deleted with it. The single timer serves both
    // limits: it runs with idleMs while waiting and with requestMs once a request's first byte
    // arrives.
    Watch(QTcpSocket *socket, const Limits &limits) : QObject(socket), socket_(socket), limits_(limits)
    {
        timer_.setSingleShot(true);
        // Any expiry, idle or slow request, aborts the socket outright.
        connect(&timer_, &QTimer::timeout, this, [this] { socket_->abort(); });
        connect(socket, &QTcpSocket::readyRead, this, &Watch::received);
        connect(socket, &QTcpSocket::bytesWritten, this, [this] {
            // An answer went out: the next request starts afresh.
            if (!refused_ && !busy_) {
                bytes_ = 0;
                timer_.start(limits_.idleMs);
            }
        });
        timer_.start(limits_.idleMs);
    }

    // The HTTP server has the whole request: its time is no longer the client's.
    void requestComplete()
    {
        busy_ = true;
        timer_.stop();
    }
    void answered()
    {
        busy_ = false;
        bytes_ = 0;
        timer_.start(limits_.idleMs);
    }

private:
    // Counts the bytes of the request now arriving and refuses it once it passes the limit.
    void received()
    {
        // After a refusal, whatever the client keeps sending is read and thrown away, so it never
        // reaches the HTTP parser.
        if (refused_) {
            socket_->readAll();
            return;
        }
        // The first byte of a new request switches the timer from the idle limit to the request
        // limit.
        if (bytes_ == 0 && !busy_)
            timer_.start(limits_.requestMs);
        bytes_ += socket_->bytesAvailable();
        // With the default limits, a request of 65 537 bytes or more is refused. The message
        // reports the limit in KiB, which is 64.
        if (bytes_ > limits_.requestBytes) {
            refused_ = true;
            socket_->readAll();
            const QByteArray text = QStringLiteral("Запрос слишком велик (больше %1 КиБ).\n")
                                        .arg(limits_.requestBytes / 1024)
                                        .toUtf8();
            // The 413 response is written by hand, straight to the socket, because the HTTP server
            // never sees this request.
            socket_->write("HTTP/1.1 413 Payload Too Large\r\nContent-Type: text/plain; charset=utf-8\r\n"
                           "Connection: close\r\nContent-Length: " +
                           QByteArray::number(text.size()) + "\r\n\r\n" + text);
            socket_->disconnectFromHost();
            // The timer is re-armed so that the socket is aborted if the client does not let the
            // connection close within the request limit.
            timer_.start(limits_.requestMs);
        }
    }

    QTcpSocket *socket_;
    Limits limits_;
    QTimer timer_;
    qint64 bytes_ = 0;
    bool busy_ = false;
    bool refused_ = false;
};

// The Watch is stored as a dynamic property on its socket, so handleRequest can find it from the
// socket alone.
const char *const kWatchProperty = "zelmoraWatch";

// Returns null when the socket has no such property. The cast assumes only a Watch is ever stored
// under this name.
Watch *watchOf(QTcpSocket *socket) { return static_cast<Watch *>(socket->property(kWatchProperty).value<QObject *>()); }

class WatchingTcpServer : public QTcpServer {
public:
    WatchingTcpServer(const Limits &limits, QObject *parent) : QTcpServer(parent), limits_(limits) {}

protected:
    void incomingConnection(qintptr descriptor) override
    {
        // Sockets are children of this listener. A descriptor that cannot be adopted is simply
        // dropped.
        auto *socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        // Over the limit, the connection is dropped before it is counted. This is why open_ is
        // only decremented for sockets that passed this check.
        if (open_ >= limits_.connections) {
            socket->abort();
            socket->deleteLater();
            return;
        }
        ++open_;
        connect(socket, &QObject::destroyed, this, [this] { --open_; });
        // The Watch is created before addPendingConnection, so its readyRead handler is connected
        // before the HTTP server's.
        socket->setProperty(kWatchProperty, QVariant::fromValue<QObject *>(new Watch(socket, limits_)));
        addPendingConnection(socket);
    }

private:
    Limits limits_;
    int open_ = 0;
};

// Copies only the fields WebApp needs into plain values, so the worker thread never touches the
// QHttpServerRequest. Any method other than GET, POST or HEAD is reported as "OTHER". The path is
// fully percent-decoded.
Request copyRequest(const QHttpServerRequest &r)
{
    Request out;
    switch (r.method()) {
    case QHttpServerRequest::Method::Get: out.method = "GET"; break;
    case QHttpServerRequest::Method::Post: out.method = "POST"; break;
    case QHttpServerRequest::Method::Head: out.method = "HEAD"; break;
    default: out.method = "OTHER"; break;
    }
    out.path = r.url().path(QUrl::FullyDecoded);
    out.body = r.body();
    out.host = r.value("host");
    out.origin = r.value("origin");
    out.cookie = r.value("cookie");
    out.contentType = r.value("content-type");
    return out;
}

}  // namespace

Server::Server(std::shared_ptr<WebApp> app, Limits limits, QObject *parent)
    : QAbstractHttpServer(parent), app_(std::move(app)), limits_(limits)
{
    // A workers value of zero or less still gives one thread.
    pool_.setMaxThreadCount(std::max(1, limits_.workers));
    // Workers keep their connection to the knowledge base for the life of the server.
    pool_.setExpiryTimeout(-1);
}

// stop() runs before the pool is destroyed, so no worker outlives the server.
Server::~Server() { stop(); }

quint16 Server::listenOn(const QHostAddress &address, quint16 port)
{
    // On failure 0 is returned, and the listener is left unbound but still owned by this server.
    tcp_ = new WatchingTcpServer(limits_, this);
    if (!tcp_->listen(address, port))
        return 0;
    bind(tcp_);
    return tcp_->serverPort();
}

// New requests get 503 from now on. close() stops accepting connections, and waitForDone() blocks
// until every running handle() call has returned.
void Server::stop()
{
    stopping_ = true;
    if (tcp_)
        tcp_->close();
    pool_.waitForDone();
}

bool Server::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    Watch *watch = watchOf(socket);
    // The request's time ends here, so the slow-request timer cannot abort a socket whose answer
    // is still being computed.
    if (watch)
        watch->requestComplete();
    // The responder is shared so that the continuation can keep it after this function returns.
    auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
    if (stopping_) {
        responder->write(QHttpServerResponder::StatusCode::ServiceUnavailable);
        return true;
    }
    // QPointer guards against the socket or its Watch being deleted while the worker runs. The app
    // is captured by shared_ptr, so it stays alive for the task.
    QPointer<QTcpSocket> alive(socket);
    QPointer<Watch> watched(watch);
    const Request copy = copyRequest(request);
    std::shared_ptr<WebApp> app = app_;
    QtConcurrent::run(&pool_, [app, copy] { return app->handle(copy); })
        .then(this, [responder, alive, watched](const Response &r) {
            if (!alive || alive->state() != QAbstractSocket::ConnectedState)
                return;
            // Content-Length is always written, since the whole body is known before anything is
            // sent.
            responder->writeStatusLine(QHttpServerResponder::StatusCode(r.status));
            responder->writeHeader("Content-Type", r.contentType);
            for (const auto &[name, value] : r.headers)
                responder->writeHeader(name, value);
            responder->writeHeader("Content-Length", QByteArray::number(r.body.size()));
            responder->writeBody(r.body);
            if (watched)
                watched->answered();
        });
    return true;
}

void Server::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // Any request that no handler took is answered with a bare 404.
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}

}  // namespace web
