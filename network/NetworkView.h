#pragma once
// The paint surface of the page "Сеть вывода": it sits in the page's scrolling area, holds the
// loaded network (with the sitting's marks) and the drawn list of its last repaint, and paints
// from them on every repaint with the workbench's view state. A paint reads nothing from the
// database, so it cannot fail halfway.

#include "network/HitTest.h"
#include "network/NetworkModel.h"
#include "network/NetworkPaint.h"

#include <QWidget>

#include <functional>

class QScrollArea;

namespace network {

class NetworkSurface : public QWidget {
    Q_OBJECT
public:
    explicit NetworkSurface(QWidget *parent = nullptr);

    // Puts the surface into a scrolling area; while it follows the area, the surface keeps
    // the area's size.
    void attachTo(QScrollArea *area);
    bool followsArea() const { return followsArea_; }
    // Stops following the area's size (the first zoom in does it) or follows it again.
    void detachFromArea() { followsArea_ = false; }
    void followArea();
    // The area's size: the room that the surface has when there are no scroll bars.
    QSize areaSize() const;

    // Where the current view state comes from (the network page); read on every repaint.
    void setViewSource(std::function<ViewState()> source) { viewSource_ = std::move(source); }
    // The view state with the outlined vertices as the focus of the picture.
    ViewState view() const;

    // The lists that ShowGraph loaded; the marks of a new consultation step.
    void setNetwork(LoadedNetwork network)
    {
        network_ = std::move(network);
        paintCache_.forgetPicture();
    }
    void setMarks(SittingMarks marks) { network_.marks = std::move(marks); }
    // The order of the vertices with fewer crossings (list position -> place in the level).
    void setOrderedPlace(QList<int> place)
    {
        network_.orderedPlace = std::move(place);
        paintCache_.forgetPicture();
    }
    const LoadedNetwork &network() const { return network_; }
    // The drawn vertices of the last repaint, in the order of the loaded list.
    const QList<DDec> &drawn() const { return drawn_; }

    // The vertices of the last press, outlined until the next press.
    void setOutlined(const Hit &hit);
    const Hit &outlined() const { return outlined_; }
    // The tool tip of a point of the surface (empty: none); asked when the pointer rests.
    void setToolTipSource(std::function<QString(QPoint)> source) { toolTipSource_ = std::move(source); }

    // The surface's paint handler: paints the whole surface (or the part in clip) and
    // rebuilds the drawn list.
    void PaintBox1Paint(QPainter &painter, const QRect &clip = {});
    // The view state the last repaint drew with: what the picture on screen shows.
    const ViewState &paintedView() const { return paintedView_; }

signals:
    // A mouse button was pressed at a point of the surface.
    void pressed(const QPoint &surfacePos);
    // A double click at a point of the surface.
    void doubleClicked(const QPoint &surfacePos);
    // The user asked for the menu of the picture: the right button (after its press) or the
    // menu key (fromKeyboard, at the last press).
    void menuRequested(const QPoint &surfacePos, const QPoint &globalPos, bool fromKeyboard);
    // Ctrl and the wheel: steps in (positive) or out around a point of the surface.
    void zoomRequested(int steps, const QPoint &surfacePos);
    // Esc on the surface.
    void escapePressed();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QScrollArea *area_ = nullptr;
    bool followsArea_ = true;
    std::function<ViewState()> viewSource_;
    LoadedNetwork network_;
    QList<DDec> drawn_;
    ViewState paintedView_;
    PaintCache paintCache_;
    Hit outlined_;
    std::function<QString(QPoint)> toolTipSource_;
    int wheelAngle_ = 0;  // the wheel's turn not yet used for a zoom step
};

}  // namespace network
