#include "network/NetworkView.h"

#include "network/NetworkPaint.h"
#include "ui/PlainText.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QToolTip>

namespace network {

NetworkSurface::NetworkSurface(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PaintBox1"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    // Focus for Esc, which ends the focus on a vertex.
    // Reached with Tab as well as by a click: the picture answers the keyboard (the menu key,
    // Esc, zoom), so it must be reachable without the mouse.
    setFocusPolicy(Qt::StrongFocus);
}

ViewState NetworkSurface::view() const
{
    ViewState v = viewSource_ ? viewSource_() : ViewState{};
    v.focusEntity = outlined_.entity;
    v.focusRule = outlined_.rule;
    return v;
}

void NetworkSurface::followArea()
{
    followsArea_ = true;
    resize(areaSize());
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
    paintedView_ = view();
    drawn_ = paintNetwork(painter, size(), network_, paintedView_, font(), clip, &paintCache_);
}

void NetworkSurface::setOutlined(const Hit &hit)
{
    if (hit == outlined_)
        return;
    outlined_ = hit;
    update();
}

void NetworkSurface::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    PaintBox1Paint(painter, event->rect());
    if (outlined_.empty())
        return;
    // The selected vertices get a dashed frame a few pixels outside their shape.
    painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    for (const DDec &d : drawn_)
        if ((d.rule && d.id == outlined_.rule) || (!d.rule && d.id == outlined_.entity))
            painter.drawRect(d.x - 9, d.y - 9, 18, 18);
}

bool NetworkSurface::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QString text = toolTipSource_ ? toolTipSource_(help->pos()) : QString();
        if (text.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), ui::plainToolTip(text), this);
        }
        return true;
    }
    return QWidget::event(event);
}

void NetworkSurface::mousePressEvent(QMouseEvent *event)
{
    emit pressed(event->position().toPoint());
    QWidget::mousePressEvent(event);
}

void NetworkSurface::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit doubleClicked(event->position().toPoint());
    QWidget::mouseDoubleClickEvent(event);
}

void NetworkSurface::wheelEvent(QWheelEvent *event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        event->ignore();  // the area scrolls
        return;
    }
    // One notch of a wheel is 120; a touch pad sends smaller parts, gathered into steps.
    wheelAngle_ += event->angleDelta().y();
    const int steps = wheelAngle_ / 120;
    wheelAngle_ -= steps * 120;
    if (steps != 0)
        emit zoomRequested(steps, event->position().toPoint());
    event->accept();
}

void NetworkSurface::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && !outlined_.empty()) {
        emit escapePressed();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void NetworkSurface::contextMenuEvent(QContextMenuEvent *event)
{
    emit menuRequested(event->pos(), event->globalPos(), event->reason() == QContextMenuEvent::Keyboard);
    event->accept();
}

}  // namespace network
