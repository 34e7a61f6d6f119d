// init, tasks and import: creating a knowledge base, listing its tasks, filling it from a script.

#include "cli/Cli.h"

#include "dbengine/Copy.h"
#include "dbengine/Session.h"
#include "kb/Sql.h"
#include "kb/Tsv.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStringDecoder>

namespace {

int initCommand(cli::Context &c)
{
    const QStringList pos = c.positional({});
    if (pos.size() != 1)
        throw c.usageError(QStringLiteral("не указан каталог или URI базы данных PostgreSQL"));
    dbengine::createKnowledgeBase(dbengine::Source::parse(pos[0]));
    return 0;
}

int copyCommand(cli::Context &c)
{
    const QString from = c.option(QStringLiteral("--from"));
    const QString to = c.option(QStringLiteral("--to"));
    if (from.isEmpty() || to.isEmpty())
        throw c.usageError(QStringLiteral("нужны оба параметра, --from (откуда) и --to (куда): каталог или URI "
                                          "базы данных PostgreSQL"));
    const dbengine::Source source = dbengine::Source::parse(from);
    const dbengine::Source target = dbengine::Source::parse(to);
    qint64 rows = 0;
    const QString warning = dbengine::copyKnowledgeBase(source, target, [&c, &rows](const QString &table, qint64 copied, qint64 total) {
        c.err << table << ": " << copied << " / " << total << '\n';
        c.err.flush();
        if (copied == total)
            rows += total;
    });
    c.err << "Скопировано записей: " << rows << "\n";
    if (!warning.isEmpty())
        c.err << warning << '\n';
    return 0;
}

int tasksCommand(cli::Context &c)
{
    c.openKnowledgeBase();
    kb::Query q(QStringLiteral("SELECT T.TASK_ID, T.TASK_NAME, P.TOPIC_NAME FROM TTASK T "
                               "LEFT JOIN TTOPIC P ON P.TOPIC_ID=T.TOPIC_ID ORDER BY T.TASK_ID"));
    q.open();
    for (; !q.eof(); q.next()) {
        c.out << q.asInteger(QStringLiteral("TASK_ID")) << '\t' << kb::tsvField(q.asString(QStringLiteral("TASK_NAME")))
              << '\t' << kb::tsvField(q.asString(QStringLiteral("TOPIC_NAME"))) << '\n';
        c.checkOutput();
    }
    return 0;
}

// A picture file as stored in a knowledge base: BMP bytes. Files in other formats (the
// sample's pictures are kept as text, XPM) are converted.
QByteArray pictureBytes(const QString &file)
{
    QImage image(file);
    if (image.isNull())
        throw cli::UsageError(QStringLiteral("Не удалось прочитать рисунок «%1»").arg(file), 1);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// How a piece of SQL text divides into statements: split at each ';' outside quotes,
// comments and the body of a CREATE TRIGGER (which ends at "; END;"), the way the
// database itself reads it.
struct SqlShape {
    QStringList firstWords;  // the first word of each statement, in upper case
    bool complete = true;    // the text ends where a statement ends
};

SqlShape shapeOf(const QString &sql)
{
    SqlShape shape;
    QStringList tokens;  // of the statement being read
    auto isTrigger = [&] {
        return tokens.size() >= 3 && tokens[0] == QLatin1String("CREATE") &&
               (tokens[1] == QLatin1String("TRIGGER") ||
                ((tokens[1] == QLatin1String("TEMP") || tokens[1] == QLatin1String("TEMPORARY")) &&
                 tokens[2] == QLatin1String("TRIGGER")));
    };
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            while (i < n && sql[i] != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const qsizetype close = sql.indexOf(QLatin1String("*/"), i + 2);
            if (close < 0) {
                shape.complete = false;
                return shape;
            }
            i = close + 2;
        } else if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
            const QChar closing = c == u'[' ? QChar(u']') : c;
            const qsizetype close = sql.indexOf(closing, i + 1);
            if (close < 0) {
                shape.complete = false;
                return shape;
            }
            tokens << QStringLiteral("?");  // a literal or a quoted name
            i = close + 1;
        } else if (c == u';') {
            ++i;
            const bool endsTrigger = tokens.size() >= 2 && tokens.last() == QLatin1String("END") &&
                                     tokens[tokens.size() - 2] == QLatin1String(";");
            if (isTrigger() && !endsTrigger) {
                tokens << QStringLiteral(";");
                continue;
            }
            if (!tokens.isEmpty())
                shape.firstWords << tokens.first();
            tokens.clear();
        } else if (c.isLetterOrNumber() || c == u'_' || c == u'$') {
            const qsizetype start = i;
            while (i < n && (sql[i].isLetterOrNumber() || sql[i] == u'_' || sql[i] == u'$'))
                ++i;
            tokens << sql.mid(start, i - start).toUpper();
        } else {
            tokens << QString(c);
            ++i;
        }
    }
    if (!tokens.isEmpty()) {
        shape.firstWords << tokens.first();
        shape.complete = false;
    }
    return shape;
}

// The statements that would end or split the one transaction an import runs in.
bool isTransactionControl(const QString &firstWord)
{
    static const QStringList words{"BEGIN", "COMMIT", "END", "ROLLBACK", "SAVEPOINT", "RELEASE"};
    return words.contains(firstWord);
}

// The picture columns a script may fill, each with its table's key.
struct PictureColumn {
    const char *table, *column, *key;
};
const PictureColumn kPictureColumns[] = {
    {"TTOPIC", "TOPIC_PICTURE", "TOPIC_ID"},
    {"TTASK", "TASK_PICTURE", "TASK_ID"},
    {"TFACT", "FACT_PICTURE", "FACT_ID"},
    {"TVALUE", "VALUE_PICTURE", "VALUE_ID"},
};

// One step of a script: a statement, or a picture to store.
struct ScriptStep {
    int line = 0;
    QString statement;
    const PictureColumn *picture = nullptr;
    qint64 id = 0;
    QString file;
};

// The text of a script: UTF-8 (with or without a byte-order mark), or UTF-16 with its
// byte-order mark, as editors on Windows save "Unicode". Anything else (a script saved in
// CP1251, a stray byte) is refused with the number of the first line that is not valid text:
// decoded with replacement characters it would fill the base with U+FFFD in place of every
// letter. A NUL is refused as well: no text column of a server can hold it.
QString scriptText(const QString &path, const QByteArray &bytes)
{
    QStringConverter::Encoding encoding = QStringConverter::Utf8;
    if (bytes.startsWith("\xFF\xFE"))
        encoding = QStringConverter::Utf16LE;
    else if (bytes.startsWith("\xFE\xFF"))
        encoding = QStringConverter::Utf16BE;
    // The refusal names the file and the line, and says that nothing was written.
    const auto refuse = [&path](qsizetype line, const QString &why) {
        return cli::UsageError(QStringLiteral("%1:%2: %3; ничего не записано").arg(path).arg(line).arg(why), 1);
    };
    QString text;
    if (encoding == QStringConverter::Utf8) {
        // Line by line, so that the refusal can say where.
        const QList<QByteArray> lines = bytes.split('\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QStringDecoder decoder(QStringConverter::Utf8);
            const QString line = decoder.decode(lines[i]);
            if (decoder.hasError())
                throw refuse(i + 1, QStringLiteral("строка не в кодировке UTF-8 (сохраните сценарий в UTF-8)"));
            text += line;
            if (i + 1 < lines.size())
                text += u'\n';
        }
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
    } else {
        // The code units as they are, then checked: a lone surrogate or a last odd byte is
        // a fault, found with its line.
        const bool little = encoding == QStringConverter::Utf16LE;
        for (qsizetype i = 2; i + 1 < bytes.size(); i += 2) {
            const auto lo = uchar(bytes[little ? i : i + 1]), hi = uchar(bytes[little ? i + 1 : i]);
            text += QChar(char16_t(hi << 8 | lo));
        }
        qsizetype bad = bytes.size() % 2 ? text.size() : -1;
        for (qsizetype i = 0; i < text.size() && bad < 0; ++i) {
            if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i;
            else if (text[i].isSurrogate())
                bad = i;
        }
        if (bad >= 0)
            throw refuse(text.left(bad).count(u'\n') + 1,
                         QStringLiteral("строка не в кодировке UTF-16 (сохраните сценарий в UTF-8)"));
    }
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        throw refuse(text.left(nul).count(u'\n') + 1,
                     QStringLiteral("в строке нулевой символ (не сохранён ли сценарий в UTF-16 без метки порядка "
                                    "байтов? сохраните его в UTF-8)"));
    return text;
}

// Runs a script of SQL statements; a statement ends with ';' at the end of a line (a ';'
// inside a literal or a trigger body does not end it). Lines starting with "--" are
// comments. A line "@picture TABLE COLUMN KEYCOLUMN ID FILE" stores the picture FILE
// (relative to the script) into COLUMN of the row of TABLE whose KEYCOLUMN is ID; only the
// picture columns of TTOPIC, TTASK, TFACT and TVALUE with their keys are accepted.
// Everything runs in one transaction: a failing statement leaves the base as it was. So the
// whole script is read and checked first, and a script of its own BEGIN, COMMIT, END,
// ROLLBACK, SAVEPOINT or RELEASE is refused before anything runs.
void runScript(const QString &path)
{
    const QDir base = QFileInfo(path).absoluteDir();
    QString text = scriptText(path, cli::readInputFile(path, QStringLiteral("файл сценария")));
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const QStringList lines = text.split(u'\n');

    QList<ScriptStep> steps;
    QString statement;
    int lineNo = 0;
    int startLine = 0;
    for (const QString &raw : lines) {
        ++lineNo;
        const QString line = raw.trimmed();
        if (statement.isEmpty() && (line.isEmpty() || line.startsWith(QStringLiteral("--"))))
            continue;
        if (statement.isEmpty() && line.startsWith(u'@')) {
            const QStringList f = line.split(u' ', Qt::SkipEmptyParts);
            if (f.size() != 6 || f[0] != QStringLiteral("@picture"))
                throw cli::UsageError(QStringLiteral("%1:%2: неизвестная директива; допускается только "
                                                     "@picture ТАБЛИЦА СТОЛБЕЦ КЛЮЧЕВОЙ_СТОЛБЕЦ КЛЮЧ ФАЙЛ").arg(path).arg(lineNo), 1);
            ScriptStep step;
            step.line = lineNo;
            for (const PictureColumn &p : kPictureColumns)
                if (f[1].compare(QLatin1String(p.table), Qt::CaseInsensitive) == 0 &&
                    f[2].compare(QLatin1String(p.column), Qt::CaseInsensitive) == 0 &&
                    f[3].compare(QLatin1String(p.key), Qt::CaseInsensitive) == 0)
                    step.picture = &p;
            if (!step.picture)
                throw cli::UsageError(QStringLiteral("%1:%2: @picture заполняет только TTOPIC TOPIC_PICTURE TOPIC_ID, "
                                                     "TTASK TASK_PICTURE TASK_ID, TFACT FACT_PICTURE FACT_ID "
                                                     "или TVALUE VALUE_PICTURE VALUE_ID")
                                          .arg(path)
                                          .arg(lineNo),
                                      1);
            bool ok = false;
            step.id = f[4].toLongLong(&ok);
            if (!ok)
                throw cli::UsageError(QStringLiteral("%1:%2: ключ записи в @picture должен быть целым числом, а не «%3»")
                                          .arg(path)
                                          .arg(lineNo)
                                          .arg(f[4]),
                                      1);
            step.file = base.filePath(f[5]);
            steps << step;
            continue;
        }
        if (statement.isEmpty())
            startLine = lineNo;
        statement += raw + u'\n';
        if (!line.endsWith(u';'))
            continue;
        const SqlShape shape = shapeOf(statement);
        if (!shape.complete)
            continue;
        for (const QString &word : shape.firstWords)
            if (isTransactionControl(word))
                throw cli::UsageError(QStringLiteral("%1:%2: оператор %3 не допускается: весь сценарий выполняется "
                                                     "одной транзакцией импорта; ничего не выполнено")
                                          .arg(path)
                                          .arg(startLine)
                                          .arg(word),
                                      1);
        steps.append({startLine, statement, nullptr, 0, QString()});
        statement.clear();
    }
    if (!statement.trimmed().isEmpty())
        throw cli::UsageError(QStringLiteral("%1: последний оператор не завершён точкой с запятой; ничего не выполнено").arg(path), 1);

    kb::Transaction tx;
    for (const ScriptStep &step : steps) {
        try {
            if (step.picture) {
                kb::Query q(QStringLiteral("UPDATE %1 SET %2=:P0 WHERE %3=:P1")
                                .arg(QLatin1String(step.picture->table), QLatin1String(step.picture->column),
                                     QLatin1String(step.picture->key)));
                q.setBlob(QStringLiteral("P0"), pictureBytes(step.file));
                q.setInteger(QStringLiteral("P1"), step.id);
                q.exec();
                // A picture for a row that is not there would be lost without a word.
                if (q.rowsAffected() == 0)
                    throw kb::DbError(QStringLiteral("@picture: в таблице %1 нет строки с %2 = %3; ничего не записано")
                                          .arg(QLatin1String(step.picture->table), QLatin1String(step.picture->key))
                                          .arg(step.id));
            } else {
                kb::execSql(step.statement);
            }
        } catch (const kb::DbError &e) {
            throw kb::DbError(QStringLiteral("%1:%2: %3").arg(path).arg(step.line).arg(e.text()));
        }
    }
    // Rows the script wrote with their own keys: on a server the next new record must still
    // get a number of its own.
    dbengine::advanceKeySequences(kb::defaultDb());
    tx.commit();
}

int importCommand(cli::Context &c)
{
    const QStringList pos = c.positional({});
    if (pos.size() != 1)
        throw c.usageError(QStringLiteral("не указан файл сценария"));
    c.openKnowledgeBase();
    runScript(pos[0]);
    return 0;
}

ZELMORA_CLI_COMMAND("init", "КАТАЛОГ|URI",
                    "создать пустую базу знаний в каталоге или в базе данных сервера PostgreSQL", initCommand);
ZELMORA_CLI_COMMAND("copy", "--from ОТКУДА --to КУДА",
                    "скопировать всю базу знаний (каталог или URI) в пустую; ход копирования — в поток ошибок",
                    copyCommand);
ZELMORA_CLI_COMMAND("tasks", "", "перечень задач: TASK_ID, TASK_NAME, TOPIC_NAME через табуляцию", tasksCommand);
ZELMORA_CLI_COMMAND("import", "СЦЕНАРИЙ.sql",
                    "выполнить сценарий операторов SQL (и строк @picture) одной транзакцией", importCommand);

}  // namespace
