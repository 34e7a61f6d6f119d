#pragma once
// The page "Сеть вывода" of the main window: the header with the subtask box, the paint surface
// in its scrolling area, zoom and rotation. It loads the current task's network for drawing
// (building it first when the goal has none) and keeps the goal, zoom, orientation and
// highlighted subtask in the workbench state. A request for the picture's menu is passed on as
// a signal; the page knows nothing of the windows that menu opens.

#include "network/HitTest.h"
#include "network/NetworkModel.h"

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
    // Reloads and repaints; the focus on a vertex ends.
    void FreshGraph();
    // Reloads only the sitting's marks and repaints: during a consultation the network tables
    // cannot change, only the dialogue's rows do.
    void freshMarks();
    // Refills the subtask box for the current task; no subtask is highlighted.
    void SelectSubTask();

    // A new task starts at zoom 1 with the surface as large as the area.
    void resetZoom();
    // The zoom commands keep the point of the picture at the centre of the view where it was.
    void zoomIn();
    void zoomOut();
    // Back to zoom 1: the surface fills the area again and follows its size.
    void zoomReset();
    // Steps of 1.25 in (positive) or out, keeping the point of the picture under a point of
    // the view (Ctrl and the wheel: the pointer) where it was.
    void zoomAround(int steps, const QPoint &viewportPos);
    void rotate();

    // The vertices of each level in the order with fewer crossings, or as built. Only the
    // drawing changes; the hit test and the colours follow the drawn places.
    void setOrdered(bool ordered);

    // Finds the vertex a user's text names (an entity's name or short name, a rule's number),
    // scrolls the picture to put it in the middle of the view and selects it, which puts it
    // in focus. False when no vertex of the picture has that name.
    bool focusVertex(const QString &text);
    // Asks for the name (with completion) and focuses its vertex, or says that there is none.
    void findVertex();
    // Ends the focus on a vertex (Esc, the picture's menu closing): the picture is in full
    // colour again. Reloading the network (another task, a rebuild) ends it too.
    void endFocus();

    // Saves the picture at the current zoom: SVG for a name ending in ".svg" (lines, shapes
    // and text, so that it scales in a document), otherwise PNG (".png" is added when the
    // name has no suffix). False when the file could not be written.
    bool exportPicture(const QString &file) const;
    // Asks for the file and saves the picture, or says why it could not.
    void savePictureAs();

    // The whole picture as the surface shows it now (drawn from the loaded network), with
    // every vertex in full colour: a focus is for the screen, never printed or saved.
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
    QPushButton *saveButton() const { return save_; }

signals:
    // The user asked for the picture's menu; hit is what the last press hit.
    void vertexMenuRequested(const network::Hit &hit, const QPoint &globalPos);
    // A double click on a vertex.
    void vertexActivated(const network::Hit &hit);

private:
    // The view for a printed or saved picture: the surface's, without the focus.
    ViewState keptView() const;
    void resizeSurface();
    QPoint viewCentre() const;
    // After the surface changed size or zoom: scrolls so that the picture point that was at
    // surfacePoint (before) is under viewportPos again.
    void keepPoint(const QPoint &surfacePoint, const QSize &oldSize, double oldZoom, const QPoint &viewportPos);

    ui::Workbench &state_;
    QComboBox *subtaskBox_ = nullptr;
    QPushButton *print_ = nullptr;
    QPushButton *save_ = nullptr;
    QScrollArea *area_ = nullptr;
    NetworkSurface *surface_ = nullptr;
    Hit lastHit_;
};

}  // namespace network
