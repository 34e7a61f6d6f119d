// Escaping of tab-separated output fields.

#include "kb/Tsv.h"

#include <algorithm>
#include <cctype>

namespace kb {

namespace {

// Characters a reader of lines and columns may take for a separator or that a terminal acts on.
bool needsCodeEscape(char16_t ch)
{
    return ch < 0x20 || (ch >= 0x7f && ch <= 0x9f) || ch == 0x2028 || ch == 0x2029;
}

}  // namespace

QString tsvField(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar qc : text) {
        const char16_t ch = qc.unicode();
        switch (ch) {
        // The backslash itself is doubled, so an escape sequence in the output cannot be confused
        // with a literal backslash followed by a letter. This is what keeps tsvUnescape a true
        // inverse.
        case u'\\':
            out += QLatin1String("\\\\");
            break;
        case u'\t':
            out += QLatin1String("\\t");
            break;
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\r':
            out += QLatin1String("\\r");
            break;
        default:
            if (needsCodeEscape(ch))
                out += QLatin1String("\\u") + QString::number(uint(ch), 16).toUpper().rightJustified(4, u'0');
            else
                out += qc;
        }
    }
    return out;
}

QString tsvUnescape(const QString &field)
{
    QString out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const QChar ch = field[i];
        // A backslash at the very end of the field has nothing after it to escape, so it is copied
        // as is.
        if (ch != u'\\' || i + 1 == field.size()) {
            out += ch;
            continue;
        }
        const QChar next = field[i + 1];
        if (next == u'\\' || next == u't' || next == u'n' || next == u'r') {
            out += next == u'\\' ? QChar(u'\\') : next == u't' ? QChar(u'\t') : next == u'n' ? QChar(u'\n') : QChar(u'\r');
            ++i;
        } else if (next == u'u' && i + 5 < field.size()) {
            const QString digits = field.mid(i + 2, 4);
            // All four characters must be ASCII hexadecimal digits before toUInt parses them.
            // Limiting the check to ASCII keeps non-ASCII values away from std::isxdigit.
            bool ok = std::all_of(digits.begin(), digits.end(), [](QChar d) { return d.unicode() < 0x80 && std::isxdigit(d.unicode()); });
            const uint code = ok ? digits.toUInt(&ok, 16) : 0;
            if (ok) {
                out += QChar(char16_t(code));
                i += 5;
            } else {
                // On a malformed escape only the backslash is copied, and the characters after it
                // are read again as ordinary text.
                out += ch;
            }
        } else {
            out += ch;
        }
    }
    return out;
}

}  // namespace kb
