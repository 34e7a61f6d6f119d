#pragma once
// Painting the loaded network onto any paint device: the window's surface, a picture for the
// printer or a file, an image in a test or a benchmark. Qt Gui only, no widgets.

#include "network/Labels.h"
#include "network/NetworkModel.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QRect>

#include <vector>

class QPainter;

namespace network {

// The colours of the picture.
inline const QColor kSilver{192, 192, 192};  // an edge of a rule that did not fire
inline const QColor kRed{255, 0, 0};         // a rule; a fired rule and its edges
inline const QColor kGray{128, 128, 128};    // a rule known to the dialogue only through LOUT
inline const QColor kLime{0, 255, 0};        // a leaf entity
inline const QColor kBlue{0, 0, 255};        // an entity concluded by rules
inline const QColor kViolet{128, 0, 192};    // a reference of a rule's expression to an entity

// What one repaint leaves for the next: the image the picture is composed in and the label
// stamps of the entities' names in the font they were written in; and, after a repaint of a
// whole surface of usual size, that picture in layers, so that a new step of the sitting
// repaints only what its marks change. The picture is the same with or without it.
struct PaintCache {
    QImage canvas;
    QFont labelFont;
    QHash<QString, QImage> labels;
    QHash<QString, QImage> fadedLabels;
    LabelWidths widths;

    // The kept picture: the edge drawn last at each pixel (by its position in the list, -1 for
    // none, row by row), the colour of each edge, and the whole picture; with what it shows:
    // the view, the font, the lists (by their data, which a new loading replaces), the drawn
    // list and the marks it was painted with.
    std::vector<qint32> owner;
    std::vector<QRgb> edgeColours;
    QImage picture;
    ViewState view;
    QFont font;
    const DVer *vertices = nullptr;
    const DReb *edges = nullptr;
    const int *order = nullptr;
    quint64 loading = 0;
    QList<DDec> drawn;
    SittingMarks marks;
    // The last repaint only brought the kept picture up to new marks.
    bool partial = false;

    // Drops the kept picture: the next repaint composes it anew. Whoever replaces the lists
    // that the picture was painted from calls it.
    void forgetPicture();
};

// PaintBox1Paint's drawing onto a surface of the given size: fills it white; with goal 0 it
// stops there. Otherwise places the vertices and their labels (coloured by the loaded marks of
// the sitting), draws the edges, then the references of expressions (violet dashes), then the
// vertices (the goal last), and returns the drawn
// list with the labels as written. With a focus in the view, what is out of focus is faded.
// Only what meets clip is drawn (the whole surface when clip is empty); the drawn list always
// holds every vertex.
QList<DDec> paintNetwork(QPainter &painter, const QSize &size, const LoadedNetwork &network,
                         const ViewState &view, const QFont &font, const QRect &clip = {},
                         PaintCache *cache = nullptr);

// The same picture in lines, shapes and text, for a paint device that keeps them as such (an
// SVG file that scales in a document): the same places, labels and colours.
QList<DDec> paintNetworkVector(QPainter &painter, const QSize &size, const LoadedNetwork &network,
                               const ViewState &view, const QFont &font);

}  // namespace network
