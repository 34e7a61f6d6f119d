#include "verification/TestAnalysis.h"

#include "ui/Modal.h"
#include "ui/ReportPane.h"

#include <QStyle>

namespace verification {

TfTestAnalysis::TfTestAnalysis(QWidget *parent, qint64 taskId)
    : TestWindow(parent, Kind::Analysis, taskId, QStringLiteral("Печать"))
{
    setObjectName(QStringLiteral("fTestAnalysis"));
    setWindowTitle(QStringLiteral("Анализ базы знаний"));
    // The findings are sentences: wider than the other tests' windows, and resizable.
    setMinimumSize(536, 341);
    resize(760, 480);
    // Long sentences wrap at the window's edge instead of running out of sight.
    pane()->setWordWrap(true);
    if (parent)
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(),
                                        parent->window()->frameGeometry()));
}

void ShowTestAnalysis(QWidget *parent, qint64 taskId)
{
    TfTestAnalysis form(parent, taskId);
    ui::execModal(&form);
}

}  // namespace verification
