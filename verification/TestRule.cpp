#include "verification/TestRule.h"

#include "ui/Modal.h"
#include "ui/Prompts.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

namespace verification {

TfTestRule::TfTestRule(QWidget *parent, int taskId)
    : TestWindow(parent, Kind::Completeness, taskId, QStringLiteral("Печатать"))
{
    setObjectName(QStringLiteral("fTestRule"));
    setWindowTitle(QStringLiteral("Тест достаточности правил"));
    resize(516, 379);
    if (QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()));
}

bool TfTestRule::brief()
{
    // Closing the question counts as No: the detailed report.
    return ui::Prompts::instance().ask(this, QStringLiteral("Краткий вывод?"));
}

void ShowTestRule(QWidget *parent, int taskId)
{
    TfTestRule form(parent, taskId);
    ui::execModal(&form);
}

}  // namespace verification
