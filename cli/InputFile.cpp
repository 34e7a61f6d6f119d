// Input files of the commands, read whole but never without bound.

#include "cli/Cli.h"

#include <QFile>

namespace cli {

QByteArray readInputFile(const QString &path, const QString &what)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw UsageError(QStringLiteral("Не удалось прочитать %1 «%2»").arg(what, path), 1);
    auto tooLarge = [&] {
        return UsageError(QStringLiteral("%1 «%2» больше %3 МиБ и не читается")
                              .arg(what.left(1).toUpper() + what.mid(1), path)
                              .arg(kMaxInputFileSize / (1024 * 1024)),
                          1);
    };
    // The size is checked first, and the reading bounded as well: a device or a pipe tells
    // no size and may never end.
    if (file.size() > kMaxInputFileSize)
        throw tooLarge();
    QByteArray bytes = file.read(kMaxInputFileSize + 1);
    if (bytes.size() > kMaxInputFileSize)
        throw tooLarge();
    return bytes;
}

}  // namespace cli
