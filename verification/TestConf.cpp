/*
 * The consistency test window sets its name and title and runs through the shared TestWindow. It
 * is centred on the free area of its parent's screen, or of the primary screen when it has no
 * parent. ShowTestConf runs it modally.
 */
#include "verification/TestConf.h"

#include "ui/Modal.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

namespace verification {

TfTestConf::TfTestConf(QWidget *parent, qint64 taskId)
    : TestWindow(parent, Kind::Consistency, taskId, QStringLiteral("Печать"))
{
    setObjectName(QStringLiteral("fTestConf"));
    setWindowTitle(QStringLiteral("Тест непротиворечивости правил"));
    resize(536, 341);
    if (QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()));
}

void ShowTestConf(QWidget *parent, qint64 taskId)
{
    TfTestConf form(parent, taskId);
    ui::execModal(&form);
}

}  // namespace verification
