/*
 * Converts a knowledge-base location between three forms: command-line text (a directory or a
 * PostgreSQL URI), the Source struct, and the parameter list kept for an alias. parse() splits a
 * URI by hand into user, host, port, database and query, and percent-decodes each part. Query
 * parameters are applied last, so they override what the authority and path gave. text() builds
 * the URI back so that parse() reads it to the same fields. server() fills in the client defaults
 * only for display, and every fault is thrown as kb::DbError.
 */
#include "dbengine/Source.h"

#include "kb/Sql.h"

#include <QUrl>

namespace dbengine {

namespace {

// Decodes %XX sequences as UTF-8. A "+" is left as it is and is not turned into a space.
QString decoded(const QString &part) { return QUrl::fromPercentEncoding(part.toUtf8()); }

// The value of a "KEY=value" line of a parameter list, the key compared without regard to case.
QString paramValue(const QStringList &params, const QString &key)
{
    // The prefix includes '=', so "HOST" does not match a line "HOSTNAME=x". The first matching
    // line wins, and an absent key gives an empty text.
    const QString prefix = key + u'=';
    for (const QString &line : params)
        if (line.startsWith(prefix, Qt::CaseInsensitive))
            return line.mid(prefix.size()).trimmed();
    return {};
}

[[noreturn]] void badUri(const QString &text, const QString &why)
{
    throw kb::DbError(QStringLiteral("Неверный адрес базы данных PostgreSQL «%1»: %2").arg(text, why));
}

// A password is not taken from an address (it would stand in the command line for every user
// of the machine to read, and in the alias file), and not repeated in the message either.
[[noreturn]] void passwordInUri()
{
    throw kb::DbError(QStringLiteral("Неверный адрес базы данных PostgreSQL: пароль в адресе не принимается; "
                                     "клиент PostgreSQL берёт его из файла ~/.pgpass или из переменной "
                                     "PGPASSWORD"));
}

int portNumber(const QString &text, const QString &uri)
{
    bool ok = false;
    const int port = text.toInt(&ok);
    if (!ok || port <= 0 || port > 65535)
        badUri(uri, QStringLiteral("номер порта «%1» не число от 1 до 65535").arg(text));
    return port;
}

}  // namespace

bool Source::isUri(const QString &text)
{
    return text.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
           text.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

Source Source::ofDirectory(const QString &directory)
{
    Source s;
    s.kind = Kind::Directory;
    s.directory = directory;
    return s;
}

Source Source::parse(const QString &text)
{
    // Any text without the scheme, an empty text included, is taken as a directory.
    if (!isUri(text))
        return ofDirectory(text);
    Source s;
    s.kind = Kind::Server;
    QString rest = text.mid(text.indexOf(QLatin1String("://")) + 3);
    QString query;
    // The query is cut off first, so a '/' or '@' inside a parameter cannot disturb the splitting
    // below. For example, "u@/kb?host=/run/sock" leaves the query "host=/run/sock" and the rest
    // "u@/kb".
    if (const qsizetype q = rest.indexOf(u'?'); q >= 0) {
        query = rest.mid(q + 1);
        rest.truncate(q);
    }
    QString authority = rest;
    QString path;
    // Only the first '/' separates the authority from the path. Any later slashes stay in the
    // database name.
    if (const qsizetype slash = rest.indexOf(u'/'); slash >= 0) {
        authority = rest.left(slash);
        path = rest.mid(slash + 1);
    }
    // The last '@' is used, so "a@b@host" gives the user "a@b". Any ':' in the user part is
    // refused, even an empty password as in "u:@host".
    if (const qsizetype at = authority.lastIndexOf(u'@'); at >= 0) {
        const QString userInfo = authority.left(at);
        authority = authority.mid(at + 1);
        if (userInfo.contains(u':'))
            passwordInUri();
        s.user = decoded(userInfo);
    }
    // The host part: a name, an address in brackets ([::1]) or nothing, then ":port".
    QString hostPart = authority;
    QString portPart;
    // A bracketed address such as "[::1]:5433" gives the host "::1" and the port "5433". Without a
    // closing ']' the URI is refused.
    if (hostPart.startsWith(u'[')) {
        const qsizetype close = hostPart.indexOf(u']');
        if (close < 0)
            badUri(text, QStringLiteral("не закрыта скобка адреса сервера"));
        portPart = hostPart.mid(close + 1);
        hostPart = hostPart.mid(1, close - 1);
        if (!portPart.isEmpty() && !portPart.startsWith(u':'))
            badUri(text, QStringLiteral("после адреса сервера ожидается «:порт»"));
        portPart = portPart.mid(1);
    } else if (const qsizetype colon = hostPart.lastIndexOf(u':'); colon >= 0) {
        portPart = hostPart.mid(colon + 1);
        hostPart = hostPart.left(colon);
    }
    s.host = decoded(hostPart);
    if (!portPart.isEmpty())
        s.port = portNumber(portPart, text);
    s.database = decoded(path);
    // Keys are lowercased, so "Host=" is accepted. A later repeat of a key overrides an earlier
    // one. A pair without '=' has an empty value, which clears host, user or dbname and fails the
    // port check.
    for (const QString &pair : query.split(u'&', Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.indexOf(u'=');
        const QString key = decoded(eq < 0 ? pair : pair.left(eq)).toLower();
        const QString value = eq < 0 ? QString() : decoded(pair.mid(eq + 1));
        if (key == QLatin1String("host"))
            s.host = value;
        else if (key == QLatin1String("port"))
            s.port = portNumber(value, text);
        else if (key == QLatin1String("user"))
            s.user = value;
        else if (key == QLatin1String("dbname"))
            s.database = value;
        else if (key == QLatin1String("password"))
            passwordInUri();
        else
            badUri(text, QStringLiteral("неизвестный параметр «%1»").arg(key));
    }
    // The database can come from the path or from dbname; one of them must leave it non-empty.
    if (s.database.isEmpty())
        badUri(text, QStringLiteral("не указана база данных (…/база?host=…)"));
    return s;
}

QString Source::server() const
{
    QString host = this->host;
    if (host.isEmpty())
        host = qEnvironmentVariable("PGHOST");
    if (host.isEmpty())
        host = QStringLiteral("/var/run/postgresql");
    int port = this->port;
    // qEnvironmentVariableIntValue gives 0 when PGPORT is unset or not a number, which falls
    // through to 5432.
    if (port == 0)
        port = qEnvironmentVariableIntValue("PGPORT");
    if (port == 0)
        port = 5432;
    // An IPv6 literal is bracketed so the port stays separable: "::1" becomes "[::1]:5432". A
    // socket path begins with '/' and is left unbracketed.
    if (host.contains(u':') && !host.startsWith(u'/'))
        host = u'[' + host + u']';
    return host + u':' + QString::number(port);
}

QString Source::text() const
{
    if (!isServer())
        return directory;
    // Percent-encoding keeps '@', ':' and '/' in the user or database from being read as
    // separators when the URI is parsed again.
    const auto enc = [](const QString &s) { return QString::fromUtf8(QUrl::toPercentEncoding(s)); };
    QString uri = QStringLiteral("postgresql://");
    if (!user.isEmpty())
        uri += enc(user) + u'@';
    const bool socket = host.startsWith(u'/');
    if (!socket && !host.isEmpty())
        uri += host.contains(u':') ? u'[' + host + u']' : enc(host);
    if (!socket && port)
        uri += u':' + QString::number(port);
    uri += u'/' + enc(database);
    if (socket) {
        uri += QStringLiteral("?host=") + QString::fromUtf8(QUrl::toPercentEncoding(host, "/"));
        if (port)
            uri += QStringLiteral("&port=") + QString::number(port);
    }
    return uri;
}

QStringList Source::aliasParams() const
{
    QStringList params;
    if (!host.isEmpty())
        params << QStringLiteral("HOST=") + host;
    if (port)
        params << QStringLiteral("PORT=") + QString::number(port);
    // DATABASE= is always listed, even when empty; the other keys appear only when set.
    params << QStringLiteral("DATABASE=") + database;
    if (!user.isEmpty())
        params << QStringLiteral("USER=") + user;
    return params;
}

Source Source::ofServerParams(const QStringList &params)
{
    Source s;
    s.kind = Kind::Server;
    s.host = paramValue(params, QStringLiteral("HOST"));
    // An empty or non-numeric PORT gives 0, the client default. Unlike parse(), no range check is
    // made here.
    s.port = paramValue(params, QStringLiteral("PORT")).toInt();
    s.database = paramValue(params, QStringLiteral("DATABASE"));
    s.user = paramValue(params, QStringLiteral("USER"));
    return s;
}

}  // namespace dbengine
