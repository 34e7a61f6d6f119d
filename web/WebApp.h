#pragma once
// zelmora-web's pages: what each request gets, decided without any network code. A request
// comes in as plain data and leaves as a status, headers and a body, so the server, the tests
// and a worker thread all call the same handle(). Nothing is kept between requests but what
// the knowledge base holds: every process over one database answers every sitting alike.

#include "dbengine/Source.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

namespace web {

struct Request {
    QByteArray method;  // "GET", "POST", ...
    QString path;       // decoded path, "/s/…/answer"
    QByteArray body;    // a form, application/x-www-form-urlencoded
    QByteArray contentType;
    QByteArray host;    // the Host header
    QByteArray origin;  // the Origin header, when the browser sent one
    QByteArray cookie;  // the Cookie header
};

struct Response {
    int status = 200;
    QByteArray contentType = "text/html; charset=utf-8";
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
};

struct Options {
    dbengine::Source source;  // the knowledge base, each worker opens its own connection to it
    qint64 idleSeconds = 24 * 60 * 60;
};

// The pages of one knowledge base. handle() may run in any number of threads at once: each
// thread works on its own connection to the knowledge base (opened on its first request and
// kept for the thread's life) with its own engine.
class WebApp {
public:
    explicit WebApp(Options options);
    ~WebApp();

    Response handle(const Request &request);

    // Removes the idle sittings (with their rows); how many. Runs on the calling thread's
    // connection.
    int removeIdle();

    // Opens the knowledge base once on the calling thread, adds the sittings table where it is
    // missing and closes it again: a base that cannot be opened is refused before the server
    // listens. Throws kb::DbError.
    void prepare();

    const Options &options() const { return options_; }

private:
    Response dispatch(const Request &request);
    Options options_;
};

}  // namespace web
