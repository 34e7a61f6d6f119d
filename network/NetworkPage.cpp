#include "network/NetworkPage.h"

#include "consultation/Inspection.h"
#include "kb/Sql.h"
#include "network/DataModule.h"
#include "network/NetworkView.h"
#include "ui/Guard.h"
#include "ui/WaitCursor.h"
#include "ui/Workbench.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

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
    print_->setEnabled(false);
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
