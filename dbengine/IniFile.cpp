#include "dbengine/IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QtGlobal>

#include <algorithm>

namespace dbengine {

namespace {
// A settings file is a few kilobytes; anything far larger is not ours and is not read.
constexpr qint64 kMaxSize = 4 * 1024 * 1024;

struct Warnings {
    QSet<QString> given;  // files whose refused write has been warned about
    QString pending;      // the warning not yet taken
};
Warnings &warnings()
{
    static Warnings w;
    return w;
}

// A value is written as it is, as a person would write it by hand, unless it could not be
// read back so: a line break would make lines of its own (another key, another section), other
// control characters and the Unicode line separators are no text to edit, blanks at either end
// are trimmed on reading, and a value in double quotes is read as quoted. Such a value is
// written in double quotes with backslash escapes (\\ \" \t \n \r \uXXXX). A plain value
// keeps its backslashes as they are, so a hand-written Windows path reads as written.
bool isControl(char16_t ch) { return ch < 0x20 || (ch >= 0x7f && ch <= 0x9f) || ch == 0x2028 || ch == 0x2029; }

bool needsQuotes(const QString &value)
{
    if (value.isEmpty())
        return false;
    if (value.front().isSpace() || value.back().isSpace() || value.front() == u'"')
        return true;
    return std::any_of(value.begin(), value.end(), [](QChar ch) { return isControl(ch.unicode()); });
}

QString encodeValue(const QString &value)
{
    if (!needsQuotes(value))
        return value;
    QString out = QStringLiteral("\"");
    for (const QChar qc : value) {
        const char16_t ch = qc.unicode();
        if (ch == u'\\' || ch == u'"')
            out += u'\\' + QString(qc);
        else if (ch == u'\t')
            out += QLatin1String("\\t");
        else if (ch == u'\n')
            out += QLatin1String("\\n");
        else if (ch == u'\r')
            out += QLatin1String("\\r");
        else if (isControl(ch))
            out += QLatin1String("\\u") + QString::number(uint(ch), 16).toUpper().rightJustified(4, u'0');
        else
            out += qc;
    }
    return out + u'"';
}

QString decodeValue(const QString &raw)
{
    if (raw.size() < 2 || raw.front() != u'"' || raw.back() != u'"')
        return raw;
    const QString body = raw.mid(1, raw.size() - 2);
    QString out;
    for (qsizetype i = 0; i < body.size(); ++i) {
        if (body[i] != u'\\' || i + 1 == body.size()) {
            out += body[i];
            continue;
        }
        const QChar next = body[++i];
        if (next == u't')
            out += u'\t';
        else if (next == u'n')
            out += u'\n';
        else if (next == u'r')
            out += u'\r';
        else if (next == u'u' && i + 4 < body.size()) {
            bool ok = false;
            const uint code = body.mid(i + 1, 4).toUInt(&ok, 16);
            out += ok ? QChar(char16_t(code)) : QChar(u'?');
            i += 4;
        } else
            out += next;
    }
    return out;
}

void warnRefused(const QString &path)
{
    Warnings &w = warnings();
    const QString key = QFileInfo(path).absoluteFilePath();
    if (w.given.contains(key))
        return;
    w.given.insert(key);
    w.pending = QStringLiteral("Файл настроек «%1» не удалось прочитать, поэтому настройки в него не "
                               "записываются: иначе всё, что он хранит, было бы потеряно.")
                    .arg(path);
    qWarning("%s", qUtf8Printable(w.pending));
}
}  // namespace

QString IniFile::takeWarning()
{
    QString text;
    text.swap(warnings().pending);
    return text;
}

bool IniFile::load(const QString &path)
{
    path_ = path;
    sections_.clear();
    readFailed_ = false;
    unreadablePath_.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxSize) {
        if (QFileInfo::exists(path)) {
            readFailed_ = true;
            unreadablePath_ = path;
        }
        return false;
    }
    const QString text = QString::fromUtf8(file.readAll());
    Section *current = nullptr;
    for (QString line : text.split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            const int close = line.indexOf(u']');
            if (close < 0) {
                current = nullptr;  // a damaged header: skip its keys rather than misfile them
                continue;
            }
            current = &obtain(line.mid(1, close - 1).trimmed());
            continue;
        }
        const int eq = line.indexOf(u'=');
        if (!current || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = decodeValue(line.mid(eq + 1).trimmed());
        bool replaced = false;
        for (Entry &e : current->entries)
            if (e.key.compare(key, Qt::CaseInsensitive) == 0) {
                e.value = value;
                replaced = true;
                break;
            }
        if (!replaced)
            current->entries.append({key, value});
    }
    return true;
}

bool IniFile::save() const
{
    if (readFailed_ && path_ == unreadablePath_) {
        warnRefused(path_);
        return false;
    }
    QString text;
    for (const Section &s : sections_) {
        if (!text.isEmpty())
            text += u'\n';
        text += QStringLiteral("[") + s.name + QStringLiteral("]\n");
        for (const Entry &e : s.entries)
            text += e.key + u'=' + encodeValue(e.value) + u'\n';
    }
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text.toUtf8());
    return file.commit();
}

bool IniFile::saveAs(const QString &path)
{
    path_ = path;
    return save();
}

const IniFile::Section *IniFile::find(const QString &section) const
{
    for (const Section &s : sections_)
        if (s.name.compare(section.trimmed(), Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

IniFile::Section &IniFile::obtain(const QString &section)
{
    for (Section &s : sections_)
        if (s.name.compare(section.trimmed(), Qt::CaseInsensitive) == 0)
            return s;
    sections_.append({section.trimmed(), {}});
    return sections_.last();
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    if (const Section *s = find(section))
        for (const Entry &e : s->entries)
            if (e.key.compare(key, Qt::CaseInsensitive) == 0)
                return e.value;
    return def;
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const
{
    bool ok = false;
    const int v = readString(section, key).toInt(&ok);
    return ok ? v : def;
}

bool IniFile::hasKey(const QString &section, const QString &key) const
{
    if (const Section *s = find(section))
        for (const Entry &e : s->entries)
            if (e.key.compare(key, Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    // Kept as given: save() writes a value that a plain line would not carry in quotes.
    const QString &clean = value;
    Section &s = obtain(section);
    for (Entry &e : s.entries)
        if (e.key.compare(key, Qt::CaseInsensitive) == 0) {
            e.value = clean;
            return;
        }
    s.entries.append({key, clean});
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

QStringList IniFile::sections() const
{
    QStringList out;
    for (const Section &s : sections_)
        out << s.name;
    return out;
}

QStringList IniFile::sectionLines(const QString &section) const
{
    QStringList out;
    if (const Section *s = find(section))
        for (const Entry &e : s->entries)
            out << e.key + u'=' + e.value;
    return out;
}

void IniFile::replaceSection(const QString &section, const QStringList &lines)
{
    Section &s = obtain(section);
    s.entries.clear();
    for (const QString &line : lines) {
        const int eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        // The value as given, blanks included: save() quotes what a plain line would lose.
        s.entries.append({line.left(eq).trimmed(), line.mid(eq + 1)});
    }
}

void IniFile::eraseSection(const QString &section)
{
    for (int i = 0; i < sections_.size(); ++i)
        if (sections_[i].name.compare(section, Qt::CaseInsensitive) == 0) {
            sections_.removeAt(i);
            return;
        }
}

}  // namespace dbengine
