/*
 * The connectivity test window has a fixed minimum size. It is centred on its parent's whole
 * window frame, and ShowTestLink runs it modally until it closes.
 */
#include "verification/TestLink.h"

#include "ui/Modal.h"

#include <QStyle>

namespace verification {

TfTestLink::TfTestLink(QWidget *parent, qint64 taskId)
    : TestWindow(parent, Kind::Connectivity, taskId, QStringLiteral("Печать"))
{
    setObjectName(QStringLiteral("fTestLink"));
    setWindowTitle(QStringLiteral("Тест связанности"));
    setMinimumSize(536, 341);
    resize(536, 341);
    // With no parent, the window keeps the position the system gives it.
    if (parent)
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(),
                                        parent->window()->frameGeometry()));
}

void ShowTestLink(QWidget *parent, qint64 taskId)
{
    TfTestLink form(parent, taskId);
    ui::execModal(&form);
}

}  // namespace verification
