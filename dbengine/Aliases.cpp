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
    if (!ini.load(path) && QFile::exists(path))
        throw ConfigError(QStringLiteral("Не удалось прочитать конфигурацию баз данных %1").arg(path));
    return ini;
}

void writeConfig(IniFile &ini)
{
    const QString path = aliasConfigFile();
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!ini.saveAs(path))
        throw ConfigError(QStringLiteral("Не удалось записать конфигурацию баз данных %1").arg(path));
}

}  // namespace

QStringList AliasConfig::names() { return readConfig().sections(); }

void AliasConfig::addStandardAlias(const QString &name, const QString &directory,
                                   const QString &driver)
{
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
    for (const Pending &p : pending_)
        ini.replaceSection(p.name, p.lines);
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
    if (lines.isEmpty())
        throw ConfigError(QStringLiteral("Псевдоним базы данных %1 не найден").arg(name));
    if (ini.readString(name, QStringLiteral("TYPE")).compare(kDriverPostgres, Qt::CaseInsensitive) == 0) {
        Source s = Source::ofServerParams(lines);
        if (s.database.isEmpty())
            throw ConfigError(QStringLiteral("В псевдониме базы данных %1 не указана база данных "
                                             "сервера PostgreSQL (параметр DATABASE=)")
                                  .arg(name));
        return s;
    }
    const QString directory = ini.readString(name, QStringLiteral("PATH"));
    if (directory.isEmpty())
        throw ConfigError(QStringLiteral("Псевдоним базы данных %1 не найден").arg(name));
    return Source::ofDirectory(directory);
}

bool sameAliasName(const QString &a, const QString &b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

bool AliasExists(const QString &name)
{
    for (const QString &alias : AliasConfig::names())
        if (sameAliasName(alias, name))
            return true;
    return false;
}

void RegisterAlias(const QString &name, const QString &directory, const QString &driver)
{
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
