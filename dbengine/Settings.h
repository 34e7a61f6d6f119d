#pragma once
// The settings file zelmora.ini in the program directory. Every read opens the whole file;
// every write reads the whole file, changes one key and writes the whole file back at once.

#include <QSize>
#include <QString>

namespace dbengine {

// The path of zelmora.ini (program directory).
QString settingsFile();

QString readSetting(const QString &section, const QString &key, const QString &def = {});
int readSettingInteger(const QString &section, const QString &key, int def = 0);
// Returns false when the file could not be written (the old file is then left whole).
bool writeSetting(const QString &section, const QString &key, const QString &value);

// The remembered size of a form (0, 0 when none). A width of 0 means "keep the designed size".
QSize ReadFormSize(const QString &section);
bool WriteFormSize(const QString &section, int width, int height);

// Whether the network picture orders the vertices of each level for fewer crossings: the key
// "OrderVertices" of the section "Network", 1 or 0 (the default).
bool readOrderVertices();
bool writeOrderVertices(bool on);

// The most combinations of one entity in one subtask that the completeness test goes through:
// the key "CombinationLimit" of the section "TestRule"; def when absent or not a positive
// whole number.
quint64 readCombinationLimit(quint64 def);
bool writeCombinationLimit(quint64 limit);

// The settings of the section "Main".
struct MainSettings {
    QString winAppName, winAppPath, intAppName, intAppPath, url;
    qint64 task = 0;  // the current task when the workbench last closed (a whole 64-bit key)
};
MainSettings readMainSettings();

}  // namespace dbengine
