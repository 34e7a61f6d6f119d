#pragma once
// A picture that cannot be read: a FIFO in a temporary directory that nobody writes. A widget
// that takes a name like <img src="…/picture">Задача for markup opens the file to show the
// picture and waits for a writer for ever. The trap plays that writer for whoever opens it, so
// that the test goes on and says what happened (opened() counts the readers), and a watchdog
// ends the test program, loudly, should it hang anyway.

#include <QString>
#include <QTemporaryDir>
#include <Qt>

#include <atomic>
#include <thread>

namespace testing_kb {

class FifoPicture {
public:
    explicit FifoPicture(int watchdogSeconds = 120);
    ~FifoPicture();
    FifoPicture(const FifoPicture &) = delete;
    FifoPicture &operator=(const FifoPicture &) = delete;

    QString path() const { return path_; }
    // How many times a reader opened the FIFO.
    int opened() const { return opened_.load(); }

private:
    void watch(int watchdogSeconds);

    QTemporaryDir dir_;
    QString path_;
    std::atomic<bool> stop_{false};
    std::atomic<int> opened_{0};
    std::thread watcher_;
};

// What a label or tool tip of the given format shows of a text: the text itself, or, where the
// toolkit reads it as markup, what is left of it once rendered (tags gone, a picture as one
// object character).
QString seenText(const QString &text, Qt::TextFormat format = Qt::AutoText);

// The names the tests give records to show that a name is never read as markup: styled text,
// and a picture that points at the trap.
QString styledName();
QString pictureName(const FifoPicture &trap);

}  // namespace testing_kb
