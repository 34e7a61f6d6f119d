#pragma once
// Loading the inference engine library when the program starts (not at link time), and the
// program's typed calls into it. A missing library or symbol gives one clear message and
// leaves the engine unavailable; everything else keeps working.

#include <QString>

#include <memory>

namespace consultation {

class UseDLL {
public:
    UseDLL();
    ~UseDLL();
    UseDLL(const UseDLL &) = delete;
    UseDLL &operator=(const UseDLL &) = delete;

    // The program's own loader.
    static UseDLL &instance();

    // The library file the program looks for: libquorbbde.so in the program directory.
    static QString libraryFile();

    // Loads the library from the program directory; returns false and keeps the reason in
    // error() when the library or one of its symbols is missing. Once loaded it stays loaded;
    // after a failure a later call tries again (the library may have been put in place).
    bool load();
    // The same for a given file.
    bool loadFrom(const QString &file);
    bool isLoaded() const;
    QString error() const;

    // Lets the library go: it closes its connection and is unmapped, and the loader is as
    // before its first load (the next load() maps the library afresh, from the program
    // directory of that moment). For a process that runs several programs one after another,
    // as the tests do; the program itself keeps the library to the end.
    void unload();

    // Keys (task, goal, sitting, entity and value identifiers) are whole 64-bit numbers, as the
    // library takes and returns them.
    // The calls; each throws std::runtime_error with error() when the library is not loaded,
    // and with the library's own text when the call failed inside it.
    void Clean_table();
    qint64 Init_base(qint64 task, qint64 goal);
    struct DialResult {
        QString stepText;
        qint64 nextFact = 0;
        // Not shown; at an end without a result it names the last step, whose step text
        // is then empty.
        QString secondText;
    };
    DialResult Dial(qint64 sitting, qint64 valueId, int trust, double number);
    struct BackResult {
        qint64 sitting = 0;
        qint64 fact = 0;
        QString stepText;
    };
    BackResult BackStep(qint64 sitting);
    QString Explain(const QString &stepText);
    // The words of a relation code for the rules listing ("?" for an unknown code, and when
    // the library is not loaded).
    QString Relations(int code);
    // Asks the library to close its connection to the knowledge base, for work that needs
    // the database to itself; its next call opens it again. Nothing to do when the library
    // is not loaded (it then holds no connection).
    void closeBase();

private:
    struct State;
    std::unique_ptr<State> d_;

    QString take(char *text) const;
    static void checkFault(const QString &text, qint64 next);
    void requireLoaded() const;
};

}  // namespace consultation
