#pragma once
// zelmora-cli: the command-line companion. Each command lives in a file of its own and
// registers itself with ZELMORA_CLI_COMMAND.

#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>
#include <map>
#include <set>
#include <stdexcept>

namespace cli {

// A usage or input error: printed to stderr, exit code 2 unless given.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const QString &text, int code = 2)
        : std::runtime_error(text.toStdString()), text_(text), code_(code) {}
    QString text() const { return text_; }
    int code() const { return code_; }

private:
    QString text_;
    int code_;
};

struct Context {
    QStringList args;  // the command's own arguments (after the command name)
    QString dbDir;     // --db DIR or URI, empty for the alias Kolbex
    QTextStream &out;
    QTextStream &err;
    QString usage;     // the command's usage line, "использование: zelmora-cli ..."
    QString name;      // the command as the usage line names it: "consult", "bench view"

    // A usage error of this command: "NAME: reason", then the command's usage line; exit code 2.
    UsageError usageError(const QString &text) const;

    // Opens the knowledge base (of --db or of the alias) as the program's connection.
    void openKnowledgeBase() const;
    // The value of an option "--name VALUE"; def when absent. Throws UsageError when the
    // option is given without a value.
    QString option(const QString &name, const QString &def = {}) const;
    int intOption(const QString &name, int def) const;
    // How many times a benchmark runs (--runs, def when absent); UsageError below 1.
    int runsOption(int def) const;
    int requiredIntOption(const QString &name) const;
    // A key (a task, a sitting): a whole 64-bit number, as the tables hold it.
    qint64 keyOption(const QString &name, qint64 def) const;
    qint64 requiredKeyOption(const QString &name) const;
    bool flag(const QString &name) const;
    // Every value of an option that may be given more than once, in the order given.
    QStringList options(const QString &name) const;
    // Ends the command at once when its output could not be written (a full disk, a file
    // too large): whatever comes after a lost line is no whole output, and a stream that
    // cannot write keeps what it was given. Throws UsageError, exit code 2. Every command
    // calls it after each line of a long output; main checks the rest once more at the end.
    void checkOutput() const;
    // Arguments that are neither options nor option values.
    QStringList positional(const QStringList &optionsWithValues) const;
};

// Input files (answers, scripts) larger than this are refused unread: a real one is a few
// hundred kilobytes, and anything far larger, or without end, would only exhaust memory.
inline constexpr qint64 kMaxInputFileSize = 16 * 1024 * 1024;

// Reads a whole input file of at most kMaxInputFileSize bytes. Throws UsageError (code 1)
// when it cannot be read or is larger; `what` names it in the message ("the answers file").
QByteArray readInputFile(const QString &path, const QString &what);

// The message for an output that could not be written.
QString outputFailedText(const QTextStream &out);

using Command = std::function<int(Context &)>;

// Named commands: the commands of zelmora-cli, and the kinds of "bench", each registered by
// the file that holds it with its synopsis and what it does.
//
// The synopsis is the one list of the command's arguments: "--task N [--rules] [--order 0|1]".
// An option followed by a word that is not an option ("N", "0|1]") takes a value; an option
// in brackets of its own ("[--rules]") or last is a flag; every other word is a positional
// argument ("КАТАЛОГ|URI"); "|" separates alternatives; "..." after an option's last word
// ("[--why-not X=V]...") lets it be given more than once. The arguments a user gives are checked
// against it before the command runs, so that a mistyped option is refused, never ignored.
struct Entry {
    const char *synopsis;
    const char *description;
    Command command;
    // Hands its arguments on to another registry ("bench KIND ..."), which checks them.
    bool dispatches = false;
};
using Registry = std::map<QString, Entry>;
Registry &commands();
Registry &benchKinds();

// The usage line of a registered command: "использование: zelmora-cli NAME SYNOPSIS", where
// NAME is "consult" or "bench view".
QString usageLine(const QString &name, const Entry &entry);

// The options a synopsis declares (name -> takes a value) and how many positional arguments
// it has.
struct Declared {
    std::map<QString, bool> options;
    std::set<QString> repeatable;
    int positional = 0;
};
Declared declaredArguments(const char *synopsis);

// Checks a command's arguments against its synopsis: an unknown option, an option given twice,
// an option without its value or an argument too many is a UsageError with the usage line.
void checkArguments(const QString &name, const Entry &entry, const QStringList &args);

struct Registrar {
    Registrar(Registry &registry, const char *name, const char *synopsis, const char *description,
              Command command, bool dispatches = false);
};

#define ZELMORA_CLI_CONCAT2(a, b) a##b
#define ZELMORA_CLI_CONCAT(a, b) ZELMORA_CLI_CONCAT2(a, b)
#define ZELMORA_CLI_COMMAND(name, synopsis, description, fn)                                                     \
    static ::cli::Registrar ZELMORA_CLI_CONCAT(registrar_, __LINE__)(::cli::commands(), name, synopsis, description, \
                                                                      fn)

}  // namespace cli
