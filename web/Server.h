#pragma once
// The HTTP side of zelmora-web: Qt's HTTP server reads the requests; each one is answered by
// WebApp on a worker thread of a pool of its own (one connection to the knowledge base per
// worker), so a slow step of one sitting never holds another's page. Connections are watched
// for size and time: a request larger than the limit is answered 413 and closed, one that does
// not arrive whole in time, or a connection left idle, is closed.

#include "web/WebApp.h"

#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QThreadPool>

#include <memory>

class QTcpServer;

namespace web {

struct Limits {
    qint64 requestBytes = 64 * 1024;  // head and body of one request together
    int requestMs = 10000;            // from its first byte until it is whole
    int idleMs = 60000;               // a kept-alive connection with no request
    int connections = 512;            // open at once; more are closed at once
    int workers = 8;
};

class Server : public QAbstractHttpServer {
    Q_OBJECT
public:
    Server(std::shared_ptr<WebApp> app, Limits limits, QObject *parent = nullptr);
    ~Server() override;

    // Listens on the address; returns the port (0 when it cannot).
    quint16 listenOn(const QHostAddress &address, quint16 port);
    // Waits until every answer under way is written; new requests are no longer taken.
    void stop();

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    std::shared_ptr<WebApp> app_;
    Limits limits_;
    QThreadPool pool_;
    QTcpServer *tcp_ = nullptr;
    bool stopping_ = false;
};

}  // namespace web
