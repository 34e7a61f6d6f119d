#include "network/NetworkView.h"

#include "network/NetworkPaint.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>

namespace network {

NetworkSurface::NetworkSurface(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PaintBox1"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
}

void NetworkSurface::attachTo(QScrollArea *area)
{
    area_ = area;
    area->setWidgetResizable(false);
    area->setWidget(this);
    // The surface paints every pixel itself; the area's background fill would only be
    // painted over.
    setAutoFillBackground(false);
    area->installEventFilter(this);
    resize(areaSize());
}

QSize NetworkSurface::areaSize() const { return area_ ? area_->maximumViewportSize() : size(); }

bool NetworkSurface::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == area_ && event->type() == QEvent::Resize && followsArea_)
        QTimer::singleShot(0, this, [this] {
            if (followsArea_)
                resize(areaSize());
        });
    return QWidget::eventFilter(watched, event);
}

void NetworkSurface::PaintBox1Paint(QPainter &painter, const QRect &clip)
{
    drawn_.clear();
    drawn_ = paintNetwork(painter, size(), network_, view(), font(), clip, &paintCache_);
}

void NetworkSurface::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    PaintBox1Paint(painter, event->rect());
}

void NetworkSurface::contextMenuEvent(QContextMenuEvent *event)
{
    emit menuRequested(event->pos(), event->globalPos());
    event->accept();
}

}  // namespace network
