#include "verification/TestWindow.h"

#include "ui/Guard.h"
#include "ui/Prompts.h"
#include "ui/ReportPane.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace verification {

TestWindow::TestWindow(QWidget *parent, Kind kind, qint64 taskId, const QString &printCaption)
    : ui::ReportDialog(parent, printCaption, documentTitle(kind)), taskId_(taskId), kind_(kind)
{
    pane_ = pane();
    // Combination lines can be long: they scroll sideways rather than wrap into each other.
    pane_->setWordWrap(false);
    pane_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    pane_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    // The progress of a long run, hidden until the run has taken a moment.
    auto *progressRow = new QHBoxLayout;
    progressText_ = new QLabel(this);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("ProgressBar1"));
    progress_->setRange(0, 1000);
    progress_->setTextVisible(false);
    // The count beside it is long; the bar gives way rather than widen the window.
    progress_->setMinimumWidth(48);
    stopButton_ = new QPushButton(QStringLiteral("&Прервать"), this);
    stopButton_->setObjectName(QStringLiteral("BitBtnStop"));
    stopButton_->setAutoDefault(false);
    progressRow->addWidget(progressText_);
    progressRow->addWidget(progress_, 1);
    progressRow->addWidget(stopButton_);
    // Between the pane and the buttons, and before them in the order of the Tab key.
    rows()->insertLayout(1, progressRow);
    QWidget::setTabOrder(pane_, stopButton_);
    QWidget::setTabOrder(stopButton_, printButton());
    QWidget::setTabOrder(printButton(), okButton());
    progressText_->hide();
    progress_->hide();
    stopButton_->hide();

    connect(stopButton_, &QPushButton::clicked, this, [this] {
        stopAsked_ = true;
        stopButton_->setEnabled(false);
    });
}

void TestWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The report is built once, after the window has appeared, so that it grows in view.
    if (!started_)
        QTimer::singleShot(0, this, [this] { FormShow(); });
}

void TestWindow::FormShow()
{
    if (started_)
        return;
    started_ = true;
    const bool briefMode = brief();

    pane_->clearLines();
    pending_.clear();
    running_ = true;
    printButton()->setEnabled(false);
    clock_.start();
    lastRefreshMs_ = 0;
    // A database error is shown and leaves the report as far as it got.
    ui::guarded(this, [&] {
        outcome_ = runTest(
            kind_, taskId_, briefMode, [this](const kb::ReportLine &line) { pending_.append(line); },
            [this](const Progress &p) { return progressed(p); }, combinationLimit());
    });
    running_ = false;
    finished_ = true;
    flushLines();
    progressText_->hide();
    progress_->hide();
    stopButton_->hide();
    printButton()->setEnabled(true);
    pane_->scrollToStart();
    if (closeWith_ >= 0)
        QDialog::done(closeWith_);
}

bool TestWindow::progressed(const Progress &p)
{
    const qint64 now = clock_.elapsed();
    if (now >= progressDelayMs_ && !progress_->isVisible() && isVisible()) {
        progressText_->show();
        progress_->show();
        stopButton_->show();
        stopButton_->setFocus();
    }
    // The lines go to the pane at every report, so that they never pile up; the rest of the
    // window is brought up to date a few times a second.
    flushLines();
    if (now - lastRefreshMs_ >= 100 || onProgressForTests) {
        lastRefreshMs_ = now;
        progress_->setValue(int(p.share() * 1000));
        const QLocale locale;
        if (kind_ == Kind::Completeness)
            progressText_->setText(QStringLiteral("Проверено комбинаций: ") + locale.toString(p.combinations) +
                                   QStringLiteral(" из ") + locale.toString(p.combinationsTotal));
        else if (kind_ == Kind::Consistency)
            progressText_->setText(QStringLiteral("Сравнено пар правил: ") + locale.toString(p.pairs));
        else if (kind_ == Kind::Analysis)
            progressText_->setText(QStringLiteral("Найдено замечаний: ") + locale.toString(p.findings));
        QApplication::processEvents();
        if (onProgressForTests)
            onProgressForTests(p);
    }
    return !stopAsked_;
}

void TestWindow::flushLines()
{
    // A long report is shown as it grows. Laying out long lines takes the pane a while, so
    // the window keeps answering between slices of the lines; a stop drops the lines not yet
    // shown (what is shown stays the beginning of the report) and ends it with kCutShort.
    QElapsedTimer slice;
    slice.start();
    qsizetype shown = 0;
    for (; shown < pending_.size() && !stopAsked_; ++shown) {
        pane_->addLine(pending_[shown]);
        if (slice.elapsed() >= 50) {
            QApplication::processEvents();
            slice.restart();
        }
    }
    const bool dropped = shown < pending_.size();
    pending_.clear();
    if (dropped && !running_) {
        // The test had ended; its last lines were not shown.
        outcome_.cancelled = true;
        if (pane_->lineCount() == 0 || pane_->line(pane_->lineCount() - 1).text != kCutShort)
            pane_->addLine(kb::ReportLine{kCutShort, false, false, 0});
    }
}

void TestWindow::done(int result)
{
    if (running_) {
        stopAsked_ = true;
        closeWith_ = result;
        return;
    }
    QDialog::done(result);
}

}  // namespace verification
