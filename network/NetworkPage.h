#pragma once
// The page "Сеть вывода" of the main window: the header with the subtask box, the paint surface
// in its scrolling area, zoom and rotation. It loads the current task's network for drawing
// (building it first when the goal has none) and keeps the goal, zoom, orientation and
// highlighted subtask in the workbench state. A request for the picture's menu is passed on as
// a signal; the page knows nothing of the windows that menu opens.

#include "network/HitTest.h"

#include <QWidget>

class QComboBox;
class QImage;
class QPushButton;
class QScrollArea;

namespace ui {
struct Workbench;
}

namespace network {

class NetworkSurface;

class NetworkPage : public QWidget {
    Q_OBJECT
public:
    NetworkPage(ui::Workbench &state, QWidget *parent = nullptr);

    // Finds the goal entity of the current task, builds the network when the goal has none
    // yet, and draws it.
    void GoalObj();
    // Loads the network of the current task and goal for drawing, with the sitting's marks.
    void ShowGraph();
    // Reloads and repaints.
    void FreshGraph();
    // Reloads only the sitting's marks and repaints: during a consultation the network tables
    // cannot change, only the dialogue's rows do.
    void freshMarks();
    // Refills the subtask box for the current task; no subtask is highlighted.
    void SelectSubTask();

    // A new task starts at zoom 1 with the surface as large as the area.
    void resetZoom();
    void zoomIn();
    void zoomOut();
    void rotate();

    // The whole picture as the surface shows it now (drawn from the loaded network).
    QImage picture() const;
    // "Печать сети вывода": the picture in landscape, scaled from the screen's resolution to
    // the printer's; or kept as a BMP or PNG file where the user prints to a file.
    void printPicture();
    // Saves the picture: PNG for a name ending in ".png", otherwise BMP (".bmp" is added when
    // the name does not end in it). False when the file could not be written.
    bool savePicture(const QString &file) const;

    // What a press at a point of the surface hits; the selection of the workbench follows
    // the hit vertices of each kind, the outline shows them until the next press.
    Hit press(const QPoint &surfacePos);
    // The tool tip of a vertex: an entity's full name, a rule's text in one line.
    QString toolTipAt(const QPoint &surfacePos) const;

    QComboBox *subtaskBox() const { return subtaskBox_; }
    QScrollArea *area() const { return area_; }
    NetworkSurface *surface() const { return surface_; }
    QPushButton *printButton() const { return print_; }

signals:
    // The user asked for the picture's menu; hit is what the last press hit.
    void vertexMenuRequested(const network::Hit &hit, const QPoint &globalPos);
    // A double click on a vertex.
    void vertexActivated(const network::Hit &hit);

private:
    void resizeSurface();

    ui::Workbench &state_;
    QComboBox *subtaskBox_ = nullptr;
    QPushButton *print_ = nullptr;
    QScrollArea *area_ = nullptr;
    NetworkSurface *surface_ = nullptr;
    Hit lastHit_;
};

}  // namespace network
