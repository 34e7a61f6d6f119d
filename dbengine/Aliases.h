#pragma once
// The alias configuration of the database-engine layer: named entries, each with a driver
// name and a parameter list. The standard alias (driver "PARADOX") has "PATH=" followed by a
// directory as its first line; an alias on a PostgreSQL server (driver "POSTGRESQL") names
// the server and the database: HOST= (a host name or a socket directory), PORT=, DATABASE=,
// USER=. It lives in a file of its own in the user's configuration directory and outlives
// the program. No password is ever kept in it.

#include "dbengine/Source.h"

#include <QString>
#include <QStringList>

#include <stdexcept>

namespace dbengine {

// The alias through which the program and the engine library reach the knowledge base.
inline const QString kAliasName = QStringLiteral("Kolbex");
inline const QString kDriverParadox = QStringLiteral("PARADOX");

// The alias configuration could not be read or written.
class ConfigError : public std::runtime_error {
public:
    explicit ConfigError(const QString &text) : std::runtime_error(text.toStdString()), text_(text) {}
    QString text() const { return text_; }

private:
    QString text_;
};

// The configuration as the engine sees it. Every call reads the file anew.
class AliasConfig {
public:
    // Names of all aliases. Throws ConfigError when the file exists but cannot be read.
    static QStringList names();
    // Adds (or replaces) a standard alias; takes effect in the file with save().
    void addStandardAlias(const QString &name, const QString &directory, const QString &driver);
    // Adds (or replaces) an alias on the knowledge base of a source: a standard alias for a
    // directory, a "POSTGRESQL" alias for a server; takes effect with save().
    void addAlias(const QString &name, const Source &source);
    void save();
    // The parameter list of an alias ("PATH=..." first); empty when there is no such alias.
    static QStringList params(const QString &name);
    static void setParams(const QString &name, const QStringList &params);
    static QString driver(const QString &name);
    // The directory of an alias (the PATH parameter); empty when there is no such alias and
    // for an alias on a server.
    static QString directory(const QString &name);
    // True when the alias names a database on a PostgreSQL server.
    static bool isServer(const QString &name);
    // Where the alias's knowledge base lies. Throws ConfigError when there is no such alias.
    static Source source(const QString &name);

private:
    struct Pending {
        QString name;
        QStringList lines;
    };
    QList<Pending> pending_;
};

// Alias names are compared one way everywhere, as the configuration file compares its
// section names: blanks trimmed, letter case ignored ("kolbex" is the alias Kolbex).
bool sameAliasName(const QString &a, const QString &b);

// True when an alias of this name (in the sense of sameAliasName) exists.
bool AliasExists(const QString &name);
// Adds a standard alias and saves the configuration, so that it outlives the program.
void RegisterAlias(const QString &name, const QString &directory, const QString &driver);
// Adds an alias on a source (a directory or a server) and saves the configuration.
void RegisterAlias(const QString &name, const Source &source);

}  // namespace dbengine
