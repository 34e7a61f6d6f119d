// zelmora-cli [--db DIR|URI] COMMAND [ARGS]: headless work on a knowledge base. The same main
// serves zelmora-bench-ui, the benchmarks of the windows, built with ZELMORA_CLI_WIDGETS: only
// that program links the window library.

#include "cli/Cli.h"

#include "dbengine/Aliases.h"
#include "dbengine/Session.h"
#include "kb/Sql.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#ifdef ZELMORA_CLI_WIDGETS
#include <QApplication>
#else
#include <QGuiApplication>
#endif

#include <unistd.h>


#ifdef ZELMORA_CLI_WIDGETS
// The program's name heads the usage lines, the help text and every error message, so each of the
// two programs built from this main speaks of itself.
#define ZELMORA_CLI_PROGRAM "zelmora-bench-ui"
#else
#define ZELMORA_CLI_PROGRAM "zelmora-cli"
#endif

namespace cli {

Registry &commands()
{
    // A function-local static is built on first call, so a registrar in another file that runs
    // during static initialization finds the registry ready, whatever order the files are
    // initialized in.
    static Registry registry;
    return registry;
}

Registry &benchKinds()
{
    // Kept apart from the commands, so the help list below names only commands, not the benchmark
    // kinds.
    static Registry registry;
    return registry;
}

Registrar::Registrar(Registry &registry, const char *name, const char *synopsis, const char *description,
                     Command command, bool dispatches)
{
    // Assignment through operator[] means a second registration under the same name replaces the
    // first.
    registry[QString::fromLatin1(name)] = {synopsis, description, std::move(command), dispatches};
}

QString usageLine(const QString &name, const Entry &entry)
{
    const QString synopsis = QString::fromUtf8(entry.synopsis);
    // For "pack" with synopsis "[--all]" this gives "использование: zelmora-cli pack [--all]"; an
    // empty synopsis adds no trailing space.
    return QStringLiteral("использование: " ZELMORA_CLI_PROGRAM " ") + name + (synopsis.isEmpty() ? QString() : u' ' + synopsis);
}

// Reads the synopsis as a declaration. For "--task N --test a|b [--brief] [--limit N]": --task,
// --test and --limit take a value, --brief does not, and there are no positional arguments.
Declared declaredArguments(const char *synopsis)
{
    Declared declared;
    const QStringList words = QString::fromUtf8(synopsis).split(u' ', Qt::SkipEmptyParts);
    auto repeated = [](const QString &word) { return word.endsWith(QLatin1String("...")); };
    auto core = [&](QString word) {
        // A word ending in "..." marks something that may be given more than once; the dots and
        // any brackets are stripped to get the bare name.
        if (repeated(word))
            word.chop(3);
        while (word.startsWith(u'['))
            word.remove(0, 1);
        while (word.endsWith(u']'))
            word.chop(1);
        return word;
    };
    for (int i = 0; i < words.size(); ++i) {
        const QString word = core(words[i]);
        if (word.isEmpty() || word == QLatin1String("|"))
            continue;
        if (!word.startsWith(QLatin1String("--"))) {
            // Any word not starting with "--", such as "FILE" or "[NAME]", counts as one
            // positional argument.
            ++declared.positional;
            continue;
        }
        // An option whose own word closes its bracket, like "[--brief]", can have no value after
        // it.
        const bool closed = (repeated(words[i]) ? words[i].chopped(3) : words[i]).endsWith(u']');
        // The next word is its value unless it is a lone "|" or another option, as in "--test
        // completeness|consistency".
        const bool valueFollows = !closed && i + 1 < words.size() && words[i + 1] != QLatin1String("|") &&
                                  !core(words[i + 1]).startsWith(QLatin1String("--"));
        declared.options[word] = valueFollows;
        if (valueFollows)
            ++i;
        // After a value is consumed, i points at the value word, so "[--x V]..." makes --x
        // repeatable through the dots on its value.
        if (repeated(words[i]))
            declared.repeatable.insert(word);
    }
    return declared;
}

// An argument that looks like an option: "--name", or "-x" (a mistyped option, never a
// positional argument of any command).
static bool looksLikeOption(const QString &arg)
{
    // "-5" is taken as a positional (negative number) and "-" alone as a positional; "-x" is an
    // option and is then refused as unknown.
    return arg.size() > 1 && arg.startsWith(u'-') && !arg[1].isDigit();
}

// Runs before the command does anything: it counts positionals against the declared number,
// refuses unknown options and options given twice unless repeatable, and skips over each option's
// value so the value is never counted as a positional.
void checkArguments(const QString &name, const Entry &entry, const QStringList &args)
{
    const Declared declared = declaredArguments(entry.synopsis);
    auto refuse = [&](const QString &text) {
        return UsageError(QStringLiteral("%1: %2\n%3").arg(name, text, usageLine(name, entry)));
    };
    QStringList seen;
    int positional = 0;
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (!looksLikeOption(arg)) {
            if (++positional > declared.positional)
                throw refuse(declared.positional == 0
                                 ? QStringLiteral("лишний аргумент «%1»: команда принимает только параметры").arg(arg)
                                 : QStringLiteral("лишний аргумент «%1»").arg(arg));
            continue;
        }
        const auto it = declared.options.find(arg);
        if (it == declared.options.end())
            throw refuse(QStringLiteral("неизвестный параметр «%1»").arg(arg));
        if (seen.contains(arg) && !declared.repeatable.count(arg))
            throw refuse(QStringLiteral("параметр %1 задан дважды").arg(arg));
        seen << arg;
        if (it->second) {
            // A value starting with "--" counts as missing, while one like "-1" is accepted as a
            // value.
            if (i + 1 >= args.size() || args[i + 1].startsWith(QLatin1String("--")))
                throw refuse(QStringLiteral("у параметра %1 нет значения").arg(arg));
            ++i;
        }
    }
}

UsageError Context::usageError(const QString &text) const
{
    // Without a usage line the text stands alone; otherwise the command name goes before it and
    // the synopsis after it.
    return UsageError(usage.isEmpty() ? text : name + QStringLiteral(": ") + text + u'\n' + usage);
}

void Context::openKnowledgeBase() const
{
    auto &session = dbengine::Session::instance();
    // The table password is added before opening, and only then the source is chosen.
    session.addPassword(dbengine::kTablePassword);
    // Without --db the named alias is opened; otherwise the given directory or URI is.
    if (dbDir.isEmpty())
        session.openAlias(dbengine::kAliasName);
    else
        session.openSource(dbDir);
}

QString Context::option(const QString &name, const QString &def) const
{
    // Only the first occurrence counts; the next argument is its value whatever it looks like.
    const int i = args.indexOf(name);
    if (i < 0)
        return def;
    if (i + 1 >= args.size())
        throw usageError(QStringLiteral("у параметра %1 нет значения").arg(name));
    return args[i + 1];
}

int Context::intOption(const QString &name, int def) const
{
    const QString v = option(name);
    // An absent option gives the empty default, so def is returned; "--runs 3" gives 3, and
    // "--runs x" is a usage error.
    if (v.isEmpty())
        return def;
    bool ok = false;
    const int n = v.toInt(&ok);
    if (!ok)
        throw usageError(QStringLiteral("параметр %1 должен быть целым числом, а не «%2»").arg(name, v));
    return n;
}

int Context::requiredIntOption(const QString &name) const
{
    // Presence has to be checked here, since intOption quietly returns its default when the option
    // is absent.
    if (!args.contains(name))
        throw usageError(QStringLiteral("не задан обязательный параметр %1").arg(name));
    return intOption(name, 0);
}

qint64 Context::keyOption(const QString &name, qint64 def) const
{
    // The same as intOption but 64-bit, for record keys.
    const QString v = option(name);
    if (v.isEmpty())
        return def;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (!ok)
        throw usageError(QStringLiteral("параметр %1 должен быть целым числом, а не «%2»").arg(name, v));
    return n;
}

qint64 Context::requiredKeyOption(const QString &name) const
{
    if (!args.contains(name))
        throw usageError(QStringLiteral("не задан обязательный параметр %1").arg(name));
    return keyOption(name, 0);
}

int Context::runsOption(int def) const
{
    // Gives def when --runs is absent and refuses zero or a negative number.
    const int runs = intOption(QStringLiteral("--runs"), def);
    if (runs < 1)
        throw usageError(QStringLiteral("параметр --runs должен быть не меньше 1"));
    return runs;
}

// True when the word appears anywhere in the arguments.
bool Context::flag(const QString &name) const { return args.contains(name); }

QStringList Context::options(const QString &name) const
{
    QStringList values;
    // Collects the value of every occurrence in order: "--x a --x b" gives ["a", "b"].
    for (int i = 0; i < args.size(); ++i)
        if (args[i] == name) {
            if (i + 1 >= args.size())
                throw usageError(QStringLiteral("у параметра %1 нет значения").arg(name));
            values << args[++i];
        }
    return values;
}

QString outputFailedText(const QTextStream &out)
{
    // A reason is added only when the stream's device is a file device that recorded an error.
    const auto *file = qobject_cast<const QFileDevice *>(out.device());
    const QString reason = file && file->error() != QFileDevice::NoError ? file->errorString() : QString();
    return reason.isEmpty() ? QStringLiteral("не удалось записать вывод; команда прервана")
                            : QStringLiteral("не удалось записать вывод (%1); команда прервана").arg(reason);
}

void Context::checkOutput() const
{
    // Exit code 2: output that could not be written is a failure, not a finding.
    if (out.status() != QTextStream::Ok)
        throw UsageError(outputFailedText(out), 2);
}

QStringList Context::positional(const QStringList &optionsWithValues) const
{
    QStringList out;
    // The listed options' values are skipped; with args "--task 5 file" and ["--task"] this gives
    // ["file"], while without the list "5" would be returned as well.
    for (int i = 0; i < args.size(); ++i) {
        if (optionsWithValues.contains(args[i])) {
            ++i;
            continue;
        }
        if (!args[i].startsWith(QStringLiteral("--")))
            out << args[i];
    }
    return out;
}

}  // namespace cli

// The list of commands, each with its synopsis and what it does.
static void writeHelp(QTextStream &to)
{
    to << "использование: " ZELMORA_CLI_PROGRAM " [--db КАТАЛОГ|URI] КОМАНДА [ПАРАМЕТРЫ]\n"
          "  --db КАТАЛОГ  база знаний в каталоге (без --db: база знаний псевдонима Kolbex)\n"
          "  --db URI      база знаний на сервере PostgreSQL: postgresql://пользователь@сервер:порт/база\n"
          "                или postgresql://пользователь@/база?host=/каталог/сокета\n"
          "  --help        этот список\n"
          "команды:\n";
    // Registered commands only; the bench kinds do not appear here.
    for (const auto &[name, entry] : cli::commands()) {
        to << "  " << name;
        if (*entry.synopsis)
            to << ' ' << QString::fromUtf8(entry.synopsis);
        to << "\n      " << QString::fromUtf8(entry.description) << "\n";
    }
    to << "Вывод с полями через табуляцию (tasks, consult, network, verify --format tsv): в каждом\n"
          "поле \\ пишется как \\\\, табуляция как \\t, перевод строки как \\n, возврат каретки как \\r,\n"
          "прочие управляющие символы и разделители строк U+2028, U+2029 как \\uXXXX; так поле\n"
          "не разрывает ни строку, ни столбец, и имя восстанавливается в точности.\n";
    to.flush();
}

// A command line that names no command it can run: the reason, the list, exit code 2.
static int usage(QTextStream &err, const QString &reason = {})
{
    // Without a reason only the help list is written, still with exit code 2.
    if (!reason.isEmpty())
        err << ZELMORA_CLI_PROGRAM ": " << reason << "\n";
    writeHelp(err);
    return 2;
}

int main(int argc, char *argv[])
{
    // Pictures are converted with QImage, which needs a GUI application, but never a display;
    // the benchmarks of the windows need widgets, which the offscreen platform gives too.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Without a desktop session there is no runtime directory; give Qt the private one it
    // would pick anyway, so that it does not warn about it on every run.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        // The directory is named after the user id, so different users do not share one.
        const QString runtime = QDir::tempPath() + QStringLiteral("/runtime-zelmora-") +
                                QString::number(getuid());
        // If it cannot be made or restricted to its owner, XDG_RUNTIME_DIR stays unset.
        if (QDir().mkpath(runtime) &&
            QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    }
#ifdef ZELMORA_CLI_WIDGETS
    QApplication app(argc, argv);
#else
    QGuiApplication app(argc, argv);
#endif
    QTextStream out(stdout);
    QTextStream err(stderr);

    QStringList args = QCoreApplication::arguments().mid(1);
    QString dbDir;
    // --db is found and removed before the command name is looked for, so "pack --db DIR" works as
    // well as "--db DIR pack".
    const int db = args.indexOf(QStringLiteral("--db"));
    if (db >= 0) {
        // A value starting with "--" is taken as a missing value, not as a directory.
        if (db + 1 >= args.size() || args[db + 1].startsWith(QLatin1String("--")))
            return usage(err, QStringLiteral("у параметра --db нет значения"));
        dbDir = args[db + 1];
        args.remove(db, 2);
    }
    if (args.isEmpty())
        return usage(err, QStringLiteral("не указана команда"));
    if (args[0] == QStringLiteral("--help") || args[0] == QStringLiteral("help")) {
        writeHelp(out);
        return 0;
    }
    const auto it = cli::commands().find(args[0]);
    if (it == cli::commands().end())
        return usage(err, QStringLiteral("неизвестная команда «%1»").arg(args[0]));
    const cli::Entry &entry = it->second;
    // The command sees only the arguments after its name, with --db already removed.
    cli::Context context{args.mid(1), dbDir, out, err, cli::usageLine(args[0], entry), args[0]};
    // A dispatching command gets --help passed through to it and checks its own arguments.
    if (!entry.dispatches && context.args.contains(QStringLiteral("--help"))) {
        out << context.usage << "\n      " << QString::fromUtf8(entry.description) << "\n";
        return 0;
    }
    int code = 1;
    try {
        // Nothing is done for a command line with an unknown or incomplete option.
        if (!entry.dispatches)
            cli::checkArguments(args[0], entry, context.args);
        // The command's own exit code, which the output check below can still turn into 2.
        code = entry.command(context);
        // The last lines are still in the stream's buffer: an output that could not be
        // written is a failure, whatever the command made of its work.
        out.flush();
        context.checkOutput();
    } catch (const cli::UsageError &e) {
        err << ZELMORA_CLI_PROGRAM ": " << e.text() << "\n";
        // The error carries its exit code, for example 2 from a usage mistake or a failed write.
        code = e.code();
    } catch (const kb::DbError &e) {
        err << ZELMORA_CLI_PROGRAM ": " << e.text() << "\n";
        // Database and configuration errors that reach this point exit with 1.
        code = 1;
    } catch (const dbengine::ConfigError &e) {
        err << ZELMORA_CLI_PROGRAM ": " << e.text() << "\n";
        code = 1;
    } catch (const std::exception &e) {
        err << ZELMORA_CLI_PROGRAM ": " << e.what() << "\n";
        code = 1;
    }
    // Both streams are flushed again, so that a message written in a catch block is not lost at
    // exit.
    out.flush();
    err.flush();
    return code;
}
