#include "network/NetworkPage.h"

#include "consultation/Inspection.h"
#include "kb/Sql.h"
#include "network/DataModule.h"
#include "network/NetworkView.h"
#include "network/NetworkPaint.h"
#include "ui/Guard.h"
#include "ui/Print.h"
#include "ui/WaitCursor.h"
#include "ui/Workbench.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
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
    layout->addLayout(header);
    area_ = new QScrollArea(this);
    area_->setObjectName(QStringLiteral("ScrollBox1"));
    area_->setWidgetResizable(false);
    area_->setBackgroundRole(QPalette::Base);
    layout->addWidget(area_, 1);

    surface_ = new NetworkSurface;
    surface_->attachTo(area_);
    surface_->setViewSource([this] {
        return ViewState{state_.goal, state_.zoom, state_.vertical, state_.highlightedSubtask};
    });
    surface_->setToolTipSource([this](QPoint p) {
        QString text;
        ui::guarded(this, [&] { text = toolTipAt(p); });
        return text;
    });
    connect(surface_, &NetworkSurface::pressed, this, [this](const QPoint &p) { press(p); });
    connect(surface_, &NetworkSurface::doubleClicked, this, [this](const QPoint &p) {
        const Hit hit = press(p);
        if (!hit.empty())
            emit vertexActivated(hit);
    });
    connect(surface_, &NetworkSurface::menuRequested, this,
            [this](const QPoint &, const QPoint &globalPos, bool) {
                // The right button's press has already hit; the menu key uses the last press.
                emit vertexMenuRequested(lastHit_, globalPos);
            });
    ui::connectGuarded(print_, &QPushButton::clicked, this, [this] { printPicture(); });
    ui::connectGuarded(subtaskBox_, &QComboBox::activated, this, [this] {
        state_.highlightedSubtask = subtaskBox_->currentData().toInt();
        surface_->repaint();
    });
}

void NetworkPage::GoalObj()
{
    kb::Query q(QStringLiteral("select FACT_ID, FACT_NAME from TFACT where GOAL>0 and TASK_ID=") +
                QString::number(state_.taskId) + QStringLiteral(" order by FACT_NAME"));
    q.open();
    state_.goal = q.eof() ? 0 : int(q.asInteger(QStringLiteral("Fact_id")));
    q.close();
    // The network is built when the goal has none yet; the build clears the task's rows
    // first, so that a check never adds a second copy. Without a task there is nothing to build.
    if (state_.taskId != 0) {
        ui::WaitCursor wait;
        TDataModule1::instance().BuildIfMissing(state_.taskId, state_.goal);
    }
    FreshGraph();
}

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
    paintNetwork(painter, image.size(), surface_->network(), surface_->view(), surface_->font());
    return image;
}

bool NetworkPage::savePicture(const QString &file) const
{
    const bool png = file.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive);
    QString name = file;
    if (!png && !name.endsWith(QStringLiteral(".bmp"), Qt::CaseInsensitive))
        name += QStringLiteral(".bmp");
    return picture().save(name, png ? "PNG" : "BMP");
}

void NetworkPage::printPicture()
{
    const QImage image = picture();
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
    const Hit hit = hitTest(surface_->drawn(), surfacePos);
    QStringList parts;
    if (hit.hitEntity())
        parts << TDataModule1::instance().NameObj(hit.entity, true);
    if (hit.hitRule())
        parts << consultation::RText(hit.rule).texts().join(QLatin1Char(' ')).simplified();
    return parts.join(QLatin1Char('\n'));
}

void NetworkPage::ShowGraph()
{
    LoadedNetwork loaded = loadNetwork(state_.taskId, state_.goal, state_.sitting);
    state_.goal = loaded.goal;
    surface_->setNetwork(std::move(loaded));
}

void NetworkPage::FreshGraph()
{
    ShowGraph();
    surface_->repaint();
}

void NetworkPage::freshMarks()
{
    surface_->setMarks(readSittingMarks(state_.sitting));
    surface_->repaint();
}

void NetworkPage::SelectSubTask()
{
    subtaskBox_->clear();
    subtaskBox_->addItem(QStringLiteral("-"), 0);
    kb::Query q(QStringLiteral("SELECT SUBTASK_ID, SUBTASK_NAME, TURN FROM TSUBTASK  WHERE TASK_ID=") +
                QString::number(state_.taskId) + QStringLiteral(" ORDER BY TURN"));
    q.open();
    for (; !q.eof(); q.next())
        subtaskBox_->addItem(q.asString(QStringLiteral("SUBTASK_NAME")),
                             int(q.asInteger(QStringLiteral("SUBTASK_ID"))));
    subtaskBox_->setCurrentIndex(0);
    state_.highlightedSubtask = 0;
}

void NetworkPage::resizeSurface()
{
    const QSize area = surface_->areaSize();
    const double z = state_.zoom;
    surface_->resize(int(std::lround(area.width() * z * z)), int(std::lround(area.height() * z * z)));
}

void NetworkPage::resetZoom()
{
    state_.zoom = 1.0;
    resizeSurface();
}

void NetworkPage::zoomIn()
{
    state_.zoom *= 1.25;
    // From the first zoom in on, the surface keeps a size of its own and the area scrolls.
    surface_->detachFromArea();
    resizeSurface();
    surface_->repaint();
}

void NetworkPage::zoomOut()
{
    state_.zoom /= 1.25;
    // While the surface still follows the area it keeps the area's size.
    if (!surface_->followsArea())
        resizeSurface();
    surface_->repaint();
}

void NetworkPage::rotate()
{
    state_.vertical = !state_.vertical;
    surface_->repaint();
}

}  // namespace network
