/*
 * Every function builds a fresh IniFile on the settings file, so each call reads the file as it is
 * on disk at that moment. Readers return the given default when a key is absent. Writers set one
 * or more keys in memory and then save once, returning the result of that save. Values that need
 * their own rules are parsed from text here rather than read as integers: the combination limit
 * must be positive, and the task is a 64-bit key.
 */
#include "dbengine/Settings.h"

#include "dbengine/IniFile.h"
#include "dbengine/Paths.h"

namespace dbengine {

// No separator is inserted between the directory and the file name.
QString settingsFile() { return dbengine::programDir() + QStringLiteral("zelmora.ini"); }

QString readSetting(const QString &section, const QString &key, const QString &def)
{
    return IniFile(settingsFile()).readString(section, key, def);
}

int readSettingInteger(const QString &section, const QString &key, int def)
{
    return IniFile(settingsFile()).readInteger(section, key, def);
}

bool writeSetting(const QString &section, const QString &key, const QString &value)
{
    IniFile ini(settingsFile());
    ini.writeString(section, key, value);
    return ini.save();
}

QSize ReadFormSize(const QString &section)
{
    const IniFile ini(settingsFile());
    return {ini.readInteger(section, QStringLiteral("Width"), 0),
            ini.readInteger(section, QStringLiteral("Height"), 0)};
}

bool WriteFormSize(const QString &section, int width, int height)
{
    // Both keys are set on the same IniFile before the single save, so the width and height reach
    // the file together in one write.
    IniFile ini(settingsFile());
    ini.writeInteger(section, QStringLiteral("Width"), width);
    ini.writeInteger(section, QStringLiteral("Height"), height);
    return ini.save();
}

bool readOrderVertices()
{
    // Any nonzero integer counts as on, e.g. a stored 2 reads as true; absent or unparsable reads
    // as 0, which is off.
    return readSettingInteger(QStringLiteral("Network"), QStringLiteral("OrderVertices"), 0) != 0;
}

bool writeOrderVertices(bool on)
{
    return writeSetting(QStringLiteral("Network"), QStringLiteral("OrderVertices"), on ? QStringLiteral("1") : QStringLiteral("0"));
}

quint64 readCombinationLimit(quint64 def)
{
    bool ok = false;
    // The text is trimmed first, so " 500 " parses as 500. A result of 0 is refused like text that
    // is not a number: "0" or "abc" both give def.
    const quint64 limit = readSetting(QStringLiteral("TestRule"), QStringLiteral("CombinationLimit")).trimmed().toULongLong(&ok);
    return ok && limit > 0 ? limit : def;
}

bool writeCombinationLimit(quint64 limit)
{
    return writeSetting(QStringLiteral("TestRule"), QStringLiteral("CombinationLimit"), QString::number(limit));
}

MainSettings readMainSettings()
{
    // One IniFile serves every key of the section, so the file is read only once for all six
    // values.
    const IniFile ini(settingsFile());
    const QString main = QStringLiteral("Main");
    MainSettings s;
    s.winAppName = ini.readString(main, QStringLiteral("WinAppName"));
    s.winAppPath = ini.readString(main, QStringLiteral("WinAppPath"));
    s.intAppName = ini.readString(main, QStringLiteral("IntAppName"));
    s.intAppPath = ini.readString(main, QStringLiteral("IntAppPath"));
    s.url = ini.readString(main, QStringLiteral("URL"));
    bool ok = false;
    // The key is read as text and parsed as a 64-bit number, so a value beyond the int range keeps
    // its full value. Absent or unparsable text gives 0.
    const qint64 task = ini.readString(main, QStringLiteral("Task")).toLongLong(&ok);
    s.task = ok ? task : 0;
    return s;
}

}  // namespace dbengine
