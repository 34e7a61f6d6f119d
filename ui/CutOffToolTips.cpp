/*
 * Gives an item view tool tips only for items whose display text does not fit. An event filter on
 * the view's viewport catches each tool-tip request and measures the text of the item under the
 * pointer against the room left in that item's rectangle. It then either shows the whole text over
 * the rectangle or hides any tip. showCutOffToolTips installs the filter, which is parented to the
 * view and so lives as long as the view does.
 */
#include "ui/CutOffToolTips.h"

#include "ui/PlainText.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>

#include <algorithm>

namespace ui {

namespace {

class CutOffToolTips : public QObject {
public:
    explicit CutOffToolTips(QAbstractItemView *view) : QObject(view), view_(view) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Other event types, and events for objects other than the viewport, go on untouched.
        if (event->type() != QEvent::ToolTip || watched != view_->viewport())
            return false;
        auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = view_->indexAt(help->pos());
        const QString text = index.data(Qt::DisplayRole).toString();
        // An empty cell, or one whose text fits, hides any tip still shown and consumes the
        // request, so the viewport's own tool-tip handling does not run either.
        if (text.isEmpty() || !cutOff(index, text)) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        // Passing the item's rectangle lets Qt hide the tip once the pointer leaves that item.
        QToolTip::showText(help->globalPos(), plainToolTip(text), view_->viewport(), view_->visualRect(index));
        return true;
    }

private:
    bool cutOff(const QModelIndex &index, const QString &text) const
    {
        // The item's rectangle holds its margins and its picture beside the text.
        const int margin = view_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view_) + 1;
        // Example: a 200-pixel-wide rectangle with a margin of 3 leaves 194; an item with a
        // 16-pixel icon leaves 194 - 16 - 6 = 172.
        int room = view_->visualRect(index).width() - 2 * margin;
        if (index.data(Qt::DecorationRole).isValid()) {
            const int icon = view_->iconSize().isValid()
                                 ? view_->iconSize().width()
                                 : view_->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view_);
            room -= icon + 2 * margin;
        }
        // The viewport may also hide the item's right end.
        room = std::min(room, view_->viewport()->width() - view_->visualRect(index).left() - margin);
        return QFontMetrics(view_->font()).horizontalAdvance(text) > room;
    }

    QAbstractItemView *view_;
};

}  // namespace

void showCutOffToolTips(QAbstractItemView *view)
{
    view->viewport()->installEventFilter(new CutOffToolTips(view));
}

}  // namespace ui
