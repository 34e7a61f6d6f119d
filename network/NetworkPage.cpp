/*
 * A widget that shows one task's network: a header with the highlighted-subtask box and the print
 * and save buttons, over a scroll area that holds a NetworkSurface. The view state it uses (goal,
 * zoom, orientation, ordering, highlighted subtask, selected entity and rule) lives in the shared
 * ui::Workbench, which the surface reads back through its view source on each paint. Loading goes
 * GoalObj, then FreshGraph, then ShowGraph, which hands a LoadedNetwork to the surface. Presses
 * become Hits that set the selections and the outline. Zooming resizes the surface and moves the
 * scroll bars to keep a point still. Printed and saved pictures are painted again without the
 * focus fading.
 */
#include "network/NetworkPage.h"

#include "kb/Sql.h"
#include "network/DataModule.h"
#include "network/NetworkView.h"
#include "network/NetworkPaint.h"
#include "network/Ordering.h"
#include "records/RuleText.h"
#include "ui/Guard.h"
#include "ui/Help.h"
#include "ui/Modal.h"
#include "ui/Print.h"
#include "ui/Prompts.h"
#include "ui/WaitCursor.h"
#include "ui/Workbench.h"

#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSvgGenerator>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace network {

NetworkPage::NetworkPage(ui::Workbench &state, QWidget *parent) : QWidget(parent), state_(state)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(4, 4, 4, 0);
    auto *caption = new QLabel(QStringLiteral("Выделена подзадача"), this);
    header->addWidget(caption);
    subtaskBox_ = new QComboBox(this);
    subtaskBox_->setObjectName(QStringLiteral("ComboBox1"));
    subtaskBox_->setMinimumWidth(250);
    caption->setBuddy(subtaskBox_);
    header->addWidget(subtaskBox_);
    header->addStretch(1);
    print_ = new QPushButton(QStringLiteral("Печать сети вывода"), this);
    print_->setObjectName(QStringLiteral("PrintNetwork"));
    print_->setToolTip(QStringLiteral("Печать сети вывода"));
    header->addWidget(print_);
    save_ = new QPushButton(QStringLiteral("Сохранить рисунок"), this);
    save_->setObjectName(QStringLiteral("SavePicture"));
    save_->setToolTip(QStringLiteral("Сохранить рисунок сети вывода в файле PNG или SVG"));
    header->addWidget(save_);
    layout->addLayout(header);
    area_ = new QScrollArea(this);
    area_->setObjectName(QStringLiteral("ScrollBox1"));
    area_->setWidgetResizable(false);
    area_->setBackgroundRole(QPalette::Base);
    layout->addWidget(area_, 1);

    surface_ = new NetworkSurface;
    surface_->attachTo(area_);
    // The view is built anew from the workbench whenever the surface asks for it, so zoom,
    // orientation, ordering and subtask changes reach the next paint without being pushed; the
    // focus fields stay at 0 here.
    surface_->setViewSource([this] {
        ViewState view{state_.goal, state_.zoom, state_.vertical, state_.highlightedSubtask};
        view.ordered = state_.ordered;
        return view;
    });
    surface_->setToolTipSource([this](QPoint p) {
        // The text starts empty, so a point on no vertex gives an empty tip, because toolTipAt
        // then joins no parts.
        QString text;
        ui::guarded(this, [&] { text = toolTipAt(p); });
        return text;
    });
    connect(surface_, &NetworkSurface::pressed, this, [this](const QPoint &p) { press(p); });
    connect(surface_, &NetworkSurface::doubleClicked, this, [this](const QPoint &p) {
        // A double click goes through press first, so the selection and outline match what is
        // activated; a miss emits nothing.
        const Hit hit = press(p);
        if (!hit.empty())
            emit vertexActivated(hit);
    });
    connect(surface_, &NetworkSurface::menuRequested, this,
            [this](const QPoint &, const QPoint &globalPos, bool keyboard) {
                // The right button's press has already hit; the menu key uses the last press
                // or the vertex found, and opens the menu at that vertex.
                QPoint at = globalPos;
                // Only the menu key moves the menu; it looks for the drawn vertex of the same kind
                // and id as the last hit, and when several match, the last one found decides the
                // point.
                if (keyboard && !lastHit_.empty())
                    for (const DDec &d : surface_->drawn())
                        if (d.rule == (lastHit_.rule != 0) && d.id == (d.rule ? lastHit_.rule : lastHit_.entity))
                            at = surface_->mapToGlobal(QPoint(d.x, d.y));
                emit vertexMenuRequested(lastHit_, at);
            });
    connect(surface_, &NetworkSurface::zoomRequested, this, [this](int steps, const QPoint &p) {
        // The surface position is turned into viewport coordinates, which is what zoomAround keeps
        // still under the wheel.
        zoomAround(steps, surface_->mapTo(area_->viewport(), p));
    });
    connect(surface_, &NetworkSurface::escapePressed, this, [this] { endFocus(); });
    ui::connectGuarded(print_, &QPushButton::clicked, this, [this] { printPicture(); });
    ui::connectGuarded(save_, &QPushButton::clicked, this, [this] { savePictureAs(); });
    ui::connectGuarded(subtaskBox_, &QComboBox::activated, this, [this] {
        // The "-" item carries 0 (see SelectSubTask), which means no subtask is highlighted.
        state_.highlightedSubtask = subtaskBox_->currentData().toLongLong();
        // The rules' subtasks are read with the network only while one is highlighted.
        if (state_.highlightedSubtask != 0 && !surface_->network().subtasksRead) {
            ui::WaitCursor wait;
            ShowGraph();
        }
        surface_->repaint();
    });
}

void NetworkPage::GoalObj()
{
    kb::Query q(QStringLiteral("select FACT_ID, FACT_NAME from TFACT where GOAL>0 and TASK_ID=") +
                QString::number(state_.taskId) + QStringLiteral(" order by FACT_NAME COLLATE RUSSIAN"));
    q.open();
    // When the task has several goal entities, the one first by name is taken; with none the goal
    // is 0. loadNetwork may still replace it, and ShowGraph writes back the goal it used.
    state_.goal = q.eof() ? 0 : q.asInteger(QStringLiteral("Fact_id"));
    q.close();
    // The network is built when the goal has none yet; the build clears the task's rows
    // first, so that a check never adds a second copy. Without a task there is nothing to build.
    if (state_.taskId != 0) {
        ui::WaitCursor wait;
        TDataModule1::instance().BuildIfMissing(state_.taskId, state_.goal);
    }
    FreshGraph();
}

// The image is never empty: a zero-sized surface still gives a 1x1 image.
QImage NetworkPage::picture() const
{
    // A picture zoomed far in may be larger than any image: it is kept within 16384 pixels a
    // side, drawn at that size as the surface would be.
    constexpr int kLimit = 16384;
    QSize size = surface_->size();
    if (size.width() > kLimit || size.height() > kLimit)
        size.scale(kLimit, kLimit, Qt::KeepAspectRatio);
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    QPainter painter(&image);
    paintNetwork(painter, image.size(), surface_->network(), keptView(), surface_->font());
    return image;
}

ViewState NetworkPage::keptView() const
{
    // A click on a vertex fades the rest only to help the eye on screen; a printed or saved
    // picture is the whole network, whatever was last clicked.
    ViewState view = surface_->view();
    view.focusEntity = 0;
    view.focusRule = 0;
    return view;
}

bool NetworkPage::savePicture(const QString &file) const
{
    // Only a ".png" name gives PNG. Any other name is written as BMP, with ".bmp" appended unless
    // it is already there: "net.jpg" becomes "net.jpg.bmp".
    const bool png = file.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive);
    QString name = file;
    if (!png && !name.endsWith(QStringLiteral(".bmp"), Qt::CaseInsensitive))
        name += QStringLiteral(".bmp");
    return picture().save(name, png ? "PNG" : "BMP");
}

void NetworkPage::printPicture()
{
    const QImage image = picture();
    // Both screen resolutions are at least 1, so the divisions in the print job never divide by
    // zero.
    const int screenX = std::max(1, surface_->logicalDpiX()), screenY = std::max(1, surface_->logicalDpiY());
    ui::PrintRequest request;
    request.documentTitle = QStringLiteral("Сеть вывода");
    request.landscape = true;
    request.fileFilters = QStringLiteral("Bitmaps (*.bmp);;PNG (*.png)");
    request.saveFile = [this](const QString &file) { return savePicture(file); };
    request.job = [&](QPrinter &printer) {
        // Each screen pixel becomes a whole number of printer dots, as many as the two
        // resolutions allow; a picture that would then run off the page is fitted to it.
        const int sx = std::max(1, printer.logicalDpiX() / screenX);
        const int sy = std::max(1, printer.logicalDpiY() / screenY);
        QSize target(image.width() * sx, image.height() * sy);
        const QSize page = printer.pageLayout().paintRectPixels(printer.resolution()).size();
        if (target.width() > page.width() || target.height() > page.height())
            target.scale(page, Qt::KeepAspectRatio);
        QPainter painter(&printer);
        painter.drawImage(QRect(QPoint(0, 0), target), image);
    };
    ui::printPages(window(), request);
}

Hit NetworkPage::press(const QPoint &surfacePos)
{
    // lastHit_ is replaced even on a miss, so the menu key and the outline then refer to nothing.
    lastHit_ = hitTest(surface_->drawn(), surfacePos);
    // Each kind keeps its selection until a press hits a vertex of that kind.
    if (lastHit_.hitEntity())
        state_.selectedFact = lastHit_.entity;
    if (lastHit_.hitRule())
        state_.selectedRule = lastHit_.rule;
    surface_->setOutlined(lastHit_);
    return lastHit_;
}

QString NetworkPage::toolTipAt(const QPoint &surfacePos) const
{
    // A point may hit an entity and a rule at once; then both texts are shown, the entity's full
    // name on the first line.
    const Hit hit = hitTest(surface_->drawn(), surfacePos);
    QStringList parts;
    if (hit.hitEntity())
        parts << TDataModule1::instance().NameObj(hit.entity, true);
    if (hit.hitRule())
        parts << records::inspectionText(hit.rule).texts().join(QLatin1Char(' ')).simplified();
    return parts.join(QLatin1Char('\n'));
}

void NetworkPage::ShowGraph()
{
    // The subtasks cost one more statement and are read only while a subtask is highlighted; the
    // order with fewer crossings is computed only when ordering is on.
    LoadedNetwork loaded = loadNetwork(state_.taskId, state_.goal, state_.sitting, state_.highlightedSubtask != 0);
    // loadNetwork picks the task's goal entity when it has one, so the workbench follows the goal
    // actually loaded.
    state_.goal = loaded.goal;
    if (state_.ordered)
        loaded.orderedPlace = orderVertices(loaded);
    surface_->setNetwork(std::move(loaded));
}

void NetworkPage::FreshGraph()
{
    // A network read again from its tables (another task, a rebuild after a change) may no
    // longer hold the vertex in focus, or hold another under its number: the focus ends.
    lastHit_ = {};
    surface_->setOutlined(lastHit_);
    ShowGraph();
    surface_->repaint();
}

void NetworkPage::freshMarks()
{
    // Only the sitting's marks are read again; the vertices, edges, labels' places and focus stay
    // as they are.
    surface_->setMarks(readSittingMarks(state_.sitting));
    surface_->repaint();
}

void NetworkPage::SelectSubTask()
{
    subtaskBox_->clear();
    // The "-" item with data 0 comes first, so index 0 always means no highlighted subtask.
    subtaskBox_->addItem(QStringLiteral("-"), 0);
    kb::Query q(QStringLiteral("SELECT SUBTASK_ID, SUBTASK_NAME, TURN FROM TSUBTASK  WHERE TASK_ID=") +
                QString::number(state_.taskId) + QStringLiteral(" ORDER BY TURN"));
    q.open();
    for (; !q.eof(); q.next())
        subtaskBox_->addItem(q.asString(QStringLiteral("SUBTASK_NAME")),
                             q.asInteger(QStringLiteral("SUBTASK_ID")));
    subtaskBox_->setCurrentIndex(0);
    state_.highlightedSubtask = 0;
    // The box says "-": no rule may stay bold in the picture.
    surface_->update();
}

void NetworkPage::resizeSurface()
{
    const QSize area = surface_->areaSize();
    const double z = state_.zoom;
    // The surface grows with the square of the zoom. Example: at zoom 1.25 an 800x600 area gives
    // 800 * 1.5625 = 1250 by 600 * 1.5625 = 937.5, rounded to 938.
    surface_->resize(int(std::lround(area.width() * z * z)), int(std::lround(area.height() * z * z)));
}

void NetworkPage::resetZoom()
{
    state_.zoom = 1.0;
    resizeSurface();
}

QPoint NetworkPage::viewCentre() const
{
    const QSize view = area_->viewport()->size();
    return {view.width() / 2, view.height() / 2};
}

void NetworkPage::keepPoint(const QPoint &surfacePoint, const QSize &oldSize, double oldZoom, const QPoint &viewportPos)
{
    // A picture point moves with the surface's size, and when the levels run from left to
    // right also with the zoom itself.
    double sx = oldSize.width() > 0 ? double(surface_->width()) / oldSize.width() : 1.0;
    double sy = oldSize.height() > 0 ? double(surface_->height()) / oldSize.height() : 1.0;
    // In the left-to-right layout placeVertices also multiplies positions by the zoom, so the
    // ratio of the zooms is applied on top of the ratio of the sizes.
    if (!state_.vertical && oldZoom > 0) {
        sx *= state_.zoom / oldZoom;
        sy *= state_.zoom / oldZoom;
    }
    // Example: the point (400, 300) on an 800x600 surface that became 1250x938, kept at viewport
    // (200, 150), scrolls to 400 * 1.5625 - 200 = 425 across.
    const double x = surfacePoint.x() * sx - viewportPos.x(), y = surfacePoint.y() * sy - viewportPos.y();
    // Negative values become 0, and the cap keeps a far zoom within int before lround.
    constexpr double limit = 1 << 30;
    area_->horizontalScrollBar()->setValue(int(std::lround(std::clamp(x, 0.0, limit))));
    area_->verticalScrollBar()->setValue(int(std::lround(std::clamp(y, 0.0, limit))));
}

void NetworkPage::zoomIn() { zoomAround(1, viewCentre()); }

void NetworkPage::zoomOut() { zoomAround(-1, viewCentre()); }

void NetworkPage::zoomAround(int steps, const QPoint &viewportPos)
{
    if (steps == 0)
        return;
    // The surface point is taken before anything is resized, so keepPoint can scale it from the
    // old size.
    const QPoint point = surface_->mapFrom(area_->viewport(), viewportPos);
    const QSize oldSize = surface_->size();
    const double oldZoom = state_.zoom;
    for (int i = 0; i < std::abs(steps); ++i)
        state_.zoom = steps > 0 ? state_.zoom * 1.25 : state_.zoom / 1.25;
    // From the first zoom in on, the surface keeps a size of its own and the area scrolls;
    // while it still follows the area, zooming out leaves it the area's size.
    if (steps > 0)
        surface_->detachFromArea();
    if (!surface_->followsArea())
        resizeSurface();
    // keepPoint runs after the resize, so it reads the surface's new size.
    keepPoint(point, oldSize, oldZoom, viewportPos);
    surface_->repaint();
}

void NetworkPage::zoomReset()
{
    const QPoint centre = viewCentre();
    const QPoint point = surface_->mapFrom(area_->viewport(), centre);
    const QSize oldSize = surface_->size();
    const double oldZoom = state_.zoom;
    state_.zoom = 1.0;
    // Back to following the area: the zoom is 1 again, and keepPoint scales the point from the old
    // size to the area's.
    surface_->followArea();
    keepPoint(point, oldSize, oldZoom, centre);
    surface_->repaint();
}

void NetworkPage::setOrdered(bool ordered)
{
    state_.ordered = ordered;
    // The order is computed only when none matches the loaded vertices; turning ordering off keeps
    // it for the next time it is turned on.
    if (ordered && surface_->network().orderedPlace.size() != surface_->network().vertices.size()) {
        ui::WaitCursor wait;
        surface_->setOrderedPlace(orderVertices(surface_->network()));
    }
    surface_->repaint();
}

bool NetworkPage::focusVertex(const QString &text)
{
    const LoadedNetwork &net = surface_->network();
    if (state_.goal == 0 || net.vertices.isEmpty())
        return false;
    // Full names are read again for each search, so they match the tables as they are now.
    const int p = network::findVertex(net, loadFullNames(state_.taskId, net.goal), text);
    if (p < 0)
        return false;
    const ViewState view = surface_->view();
    // The vertices are placed afresh at the surface's current size. Their list positions are those
    // of net.vertices, so position p from findVertex indexes this list.
    const QList<DDec> placed = placeVertices(net, surface_->width(), surface_->height(), view, net.marks);
    const DDec &d = placed[p];
    const QPoint centre = viewCentre();
    // This centres the vertex in the viewport; near an edge of the picture the scroll bar keeps
    // the value within its own range.
    area_->horizontalScrollBar()->setValue(d.x - centre.x());
    area_->verticalScrollBar()->setValue(d.y - centre.y());
    Hit hit;
    (d.rule ? hit.rule : hit.entity) = d.id;
    lastHit_ = hit;
    if (hit.hitEntity())
        state_.selectedFact = hit.entity;
    else
        state_.selectedRule = hit.rule;
    surface_->setOutlined(hit);
    surface_->setFocus();
    surface_->repaint();
    return true;
}

void NetworkPage::findVertex()
{
    const LoadedNetwork &net = surface_->network();
    // What can be typed: the entities' names and short names and the rules' numbers.
    QStringList names;
    if (state_.goal != 0 && !net.vertices.isEmpty()) {
        const QHash<qint64, QString> full = loadFullNames(state_.taskId, net.goal);
        for (const DVer &v : net.vertices) {
            if (v.rule) {
                names << QString::number(v.id);
            } else {
                names << full.value(v.id);
                names << v.shortName;
            }
        }
    }
    names.removeAll(QString());
    names.removeDuplicates();
    names.sort(Qt::CaseInsensitive);

    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("FindVertex"));
    dialog.setWindowTitle(QStringLiteral("Найти вершину"));
    dialog.setProperty(ui::helpPageProperty, QStringLiteral("network.html#find"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *caption = new QLabel(QStringLiteral("&Сущность (имя или краткое имя) или номер правила:"), &dialog);
    layout->addWidget(caption);
    auto *edit = new QLineEdit(&dialog);
    edit->setObjectName(QStringLiteral("FindText"));
    auto *completer = new QCompleter(names, edit);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    // The completer matches anywhere in a name and ignores case, as findVertex's last fallback
    // does for partial names.
    completer->setFilterMode(Qt::MatchContains);
    edit->setCompleter(completer);
    edit->setMinimumWidth(320);
    caption->setBuddy(edit);
    layout->addWidget(edit);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // A blank entry closes the dialog without a search and without a message.
    if (ui::execModal(&dialog) != QDialog::Accepted || edit->text().trimmed().isEmpty())
        return;
    if (!focusVertex(edit->text()))
        ui::Prompts::instance().info(
            this, QStringLiteral("В сети вывода нет вершины «%1».").arg(edit->text().simplified()));
}

void NetworkPage::endFocus()
{
    // Only the outline and last hit are cleared; the selected entity and rule stay in the
    // workbench.
    lastHit_ = {};
    surface_->setOutlined(lastHit_);
}

bool NetworkPage::exportPicture(const QString &file) const
{
    if (file.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
        QSvgGenerator svg;
        svg.setFileName(file);
        svg.setSize(surface_->size());
        // The SVG keeps the surface's own size, without the 16384-pixel limit that bitmap pictures
        // have.
        svg.setViewBox(QRect(QPoint(0, 0), surface_->size()));
        svg.setTitle(QStringLiteral("Сеть вывода"));
        svg.setResolution(std::max(1, surface_->logicalDpiX()));
        QPainter painter;
        if (!painter.begin(&svg))
            return false;
        paintNetworkVector(painter, surface_->size(), surface_->network(), keptView(), surface_->font());
        // The generator says nothing of a file it could not write; look at what it left.
        return painter.end() && QFileInfo(file).size() > 0;
    }
    QString name = file;
    // Only a name without a suffix gets ".png"; a name such as "net.jpg" keeps its suffix but is
    // still written in PNG format.
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".png");
    return picture().save(name, "PNG");
}

void NetworkPage::savePictureAs()
{
    // An empty name means the dialog was cancelled, and nothing is written.
    const QString file = ui::Prompts::instance().saveFile(this, QStringLiteral("Сохранить рисунок сети вывода"),
                                                          QStringLiteral("PNG (*.png);;SVG (*.svg)"),
                                                          QStringLiteral("png"));
    if (file.isEmpty())
        return;
    if (!exportPicture(file))
        ui::Prompts::instance().warning(this, QStringLiteral("Не удалось сохранить рисунок в файле %1").arg(file));
}

void NetworkPage::rotate()
{
    // The surface keeps its size; only the mapping of fractions to pixels changes at the next
    // paint.
    state_.vertical = !state_.vertical;
    surface_->repaint();
}

}  // namespace network
