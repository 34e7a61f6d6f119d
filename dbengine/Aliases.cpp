/*
 * Reads and writes the alias configuration file through IniFile, reading it anew on each call. The
 * static queries parse the current file. An AliasConfig object collects pending sections from
 * addStandardAlias and addAlias, and save() reads the file, replaces each pending section and
 * writes it back. source() turns an alias into a Source after checking the fields its driver
 * needs. RegisterAlias adds one alias and saves it in one step.
 */
#include "dbengine/Aliases.h"

#include "dbengine/IniFile.h"
#include "dbengine/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace dbengine {

namespace {

IniFile readConfig()
{
    const QString path = aliasConfigFile();
    IniFile ini;
    // A file that does not exist yet is not an error: it gives an empty configuration, so names()
    // returns an empty list. Only a file that exists but cannot be read throws.
    if (!ini.load(path) && QFile::exists(path))
        throw ConfigError(QStringLiteral("Не удалось прочитать конфигурацию баз данных %1").arg(path));
    return ini;
}

void writeConfig(IniFile &ini)
{
    const QString path = aliasConfigFile();
    // The configuration directory is created on the first write.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!ini.saveAs(path))
        throw ConfigError(QStringLiteral("Не удалось записать конфигурацию баз данных %1").arg(path));
}

}  // namespace

QStringList AliasConfig::names() { return readConfig().sections(); }

void AliasConfig::addStandardAlias(const QString &name, const QString &directory,
                                   const QString &driver)
{
    // A standard alias section holds PATH first and TYPE second.
    pending_.append({name, {QStringLiteral("PATH=") + directory, QStringLiteral("TYPE=") + driver}});
}

void AliasConfig::addAlias(const QString &name, const Source &source)
{
    if (!source.isServer()) {
        addStandardAlias(name, source.directory, kDriverParadox);
        return;
    }
    pending_.append({name, source.aliasParams() << QStringLiteral("TYPE=") + kDriverPostgres});
}

void AliasConfig::save()
{
    IniFile ini = readConfig();
    // Sections are replaced in the order they were added, so two pending entries for one name
    // leave the later one in the file.
    for (const Pending &p : pending_)
        ini.replaceSection(p.name, p.lines);
    // The list is emptied before writing, so a second save() with nothing added rewrites the file
    // as it was read.
    pending_.clear();
    writeConfig(ini);
}

QStringList AliasConfig::params(const QString &name)
{
    QStringList lines = readConfig().sectionLines(name);
    // The driver is part of the alias, not of its parameter list.
    lines.removeIf([](const QString &l) { return l.startsWith(QStringLiteral("TYPE="), Qt::CaseInsensitive); });
    return lines;
}

void AliasConfig::setParams(const QString &name, const QStringList &params)
{
    IniFile ini = readConfig();
    QStringList lines = params;
    // The existing driver is kept. An alias without TYPE, or one that does not exist yet, gets
    // PARADOX.
    lines << QStringLiteral("TYPE=") + ini.readString(name, QStringLiteral("TYPE"), kDriverParadox);
    ini.replaceSection(name, lines);
    writeConfig(ini);
}

QString AliasConfig::driver(const QString &name)
{
    return readConfig().readString(name, QStringLiteral("TYPE"));
}

QString AliasConfig::directory(const QString &name)
{
    return readConfig().readString(name, QStringLiteral("PATH"));
}

bool AliasConfig::isServer(const QString &name)
{
    return driver(name).compare(kDriverPostgres, Qt::CaseInsensitive) == 0;
}

Source AliasConfig::source(const QString &name)
{
    const IniFile ini = readConfig();
    const QStringList lines = ini.sectionLines(name);
    // An empty section means there is no alias of this name.
    if (lines.isEmpty())
        throw ConfigError(QStringLiteral("Псевдоним базы данных %1 не найден").arg(name));
    const QString type = ini.readString(name, QStringLiteral("TYPE"));
    if (type.compare(kDriverPostgres, Qt::CaseInsensitive) == 0) {
        Source s = Source::ofServerParams(lines);
        if (s.database.isEmpty())
            throw ConfigError(QStringLiteral("В псевдониме базы данных %1 не указана база данных "
                                             "сервера PostgreSQL (параметр DATABASE=)")
                                  .arg(name));
        // A port that is no number would otherwise read as none, and the client library
        // would quietly try its default port instead of the one meant.
        const QString port = ini.readString(name, QStringLiteral("PORT"));
        // No port at all is allowed. Otherwise the trimmed text must be a number from 1 to 65535:
        // "5432 " passes, while "0", "70000" and "54a" throw.
        bool ok = port.isEmpty();
        if (!ok) {
            const int number = port.trimmed().toInt(&ok);
            ok = ok && number > 0 && number <= 65535;
        }
        if (!ok)
            throw ConfigError(QStringLiteral("В псевдониме базы данных %1 номер порта сервера PostgreSQL "
                                             "«PORT=%2» не число от 1 до 65535")
                                  .arg(name, port));
        return s;
    }
    // An alias of a driver the program does not know is named as such: it exists, but its
    // knowledge base cannot be reached through it.
    if (!type.isEmpty() && type.compare(kDriverParadox, Qt::CaseInsensitive) != 0)
        throw ConfigError(QStringLiteral("Псевдоним базы данных %1 имеет неизвестный тип «TYPE=%2»: известны "
                                         "%3 (каталог базы знаний) и %4 (сервер PostgreSQL)")
                              .arg(name, type, kDriverParadox, kDriverPostgres));
    const QString directory = ini.readString(name, QStringLiteral("PATH"));
    if (directory.isEmpty())
        throw ConfigError(QStringLiteral("В псевдониме базы данных %1 не указан каталог базы знаний "
                                         "(параметр PATH=)")
                              .arg(name));
    return Source::ofDirectory(directory);
}

bool sameAliasName(const QString &a, const QString &b)
{
    // For example, " Kolbex " and "kolbex" count as the same name.
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

bool AliasExists(const QString &name)
{
    // Reads the file through names(), so this can throw ConfigError.
    for (const QString &alias : AliasConfig::names())
        if (sameAliasName(alias, name))
            return true;
    return false;
}

void RegisterAlias(const QString &name, const QString &directory, const QString &driver)
{
    // A fresh AliasConfig holds only this alias, so save() writes no other pending entries.
    AliasConfig config;
    config.addStandardAlias(name, directory, driver);
    config.save();
}

void RegisterAlias(const QString &name, const Source &source)
{
    AliasConfig config;
    config.addAlias(name, source);
    config.save();
}

}  // namespace dbengine
