#pragma once
// One rule for every tab-separated output of the program: a field never holds a character
// that a reader could take for the end of a field or of a record.

#include <QString>

namespace kb {

// The text of one field of a tab-separated line. A backslash becomes "\\", a tab "\t", a line
// feed "\n", a carriage return "\r"; every other control character (C0, DEL, C1, among them
// VT, FF and NEL) and the Unicode line and paragraph separators U+2028 and U+2029 become
// "\uXXXX" (four hexadecimal digits). Everything else, Cyrillic included, is written as is.
// The escaping is reversible, so a name read back from the output is the name in the base.
QString tsvField(const QString &text);

// The text a field written by tsvField stood for. A backslash not followed by one of the
// escapes above is kept as it is.
QString tsvUnescape(const QString &field);

}  // namespace kb
