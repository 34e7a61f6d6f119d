#include "FifoPicture.h"

#include <QFile>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testing_kb {

FifoPicture::FifoPicture(int watchdogSeconds) : path_(dir_.path() + QStringLiteral("/picture"))
{
    if (mkfifo(QFile::encodeName(path_).constData(), 0600) != 0) {
        std::perror("mkfifo");
        std::abort();
    }
    watcher_ = std::thread([this, watchdogSeconds] { watch(watchdogSeconds); });
}

FifoPicture::~FifoPicture()
{
    stop_ = true;
    watcher_.join();
}

void FifoPicture::watch(int watchdogSeconds)
{
    using namespace std::chrono;
    const QByteArray file = QFile::encodeName(path_);
    const auto deadline = steady_clock::now() + seconds(watchdogSeconds);
    bool released = false;  // the last reader seen is still between its open and its close
    while (!stop_) {
        // Opening for writing without waiting succeeds only while someone has the FIFO open
        // for reading (or waits in open() for a writer): that reader is let go at once, and
        // reads an empty file once this end is closed.
        const int fd = ::open(file.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            if (!released)
                ++opened_;
            released = true;
            ::close(fd);
        } else {
            released = false;
        }
        if (steady_clock::now() > deadline) {
            std::fprintf(stderr, "FifoPicture: the test still runs after %d s; something hangs\n", watchdogSeconds);
            std::fflush(stderr);
            std::abort();
        }
        std::this_thread::sleep_for(milliseconds(5));
    }
}

QString seenText(const QString &text, Qt::TextFormat format)
{
    const bool rich = format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
    return rich ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

QString styledName() { return QStringLiteral("<b>Жирное</b><font color=red size=7>Красное</font>"); }

QString pictureName(const FifoPicture &trap)
{
    return QStringLiteral("<img src=\"%1\">Задача").arg(trap.path());
}

}  // namespace testing_kb
