#pragma once
// What the tests of windows share: a driver for a modal form of a type, a grid's rows as the
// user reads them, a report's lines with their styles, and pictures of windows to look at.

#include "kb/Report.h"
#include "ui/Modal.h"

#include <QDialog>
#include <QStringList>
#include <gtest/gtest.h>

#include <functional>
#include <string>

class QWidget;

namespace ui {
class RecordGrid;
}

namespace testing_kb {

// A driver that plays the user of a modal form of type F (a failure when another opens).
template <typename F>
ui::ModalDriver onForm(std::function<void(F *)> play)
{
    return [play](QDialog *d) {
        auto *f = qobject_cast<F *>(d);
        ASSERT_NE(f, nullptr) << "unexpected form " << d->metaObject()->className();
        play(f);
    };
}

// The grid's rows as the user reads them: the displayed text of every column (as its
// delegate writes it), tab-separated.
QStringList gridRows(const ui::RecordGrid *grid);

// A report's lines as the tests write them: "*" before a bold line, "/" before an italic one.
// No line of a report is coloured.
QStringList styled(const kb::Report &report);

// Lines one below the other, for a failure's message.
std::string show(const QStringList &lines);

// Saves a picture of a window when ZELMORA_SHOTS names a directory (for looking at it).
void shot(QWidget *w, const QString &name);

}  // namespace testing_kb

// The report's lines with their styles (see styled) are exactly these.
#define EXPECT_LINES(report, ...)                                                         \
    do {                                                                                  \
        const QStringList actual_ = testing_kb::styled(report);                           \
        const QStringList expected_ = QStringList{__VA_ARGS__};                           \
        EXPECT_EQ(actual_, expected_) << "actual:" << testing_kb::show(actual_)           \
                                      << "\nexpected:" << testing_kb::show(expected_);    \
    } while (0)
