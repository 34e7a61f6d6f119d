#pragma once
// Tool tips for the items of a list or tree whose text the view cuts off: such an item shows
// its whole text when the pointer rests on it; an item shown whole has no tool tip.

class QAbstractItemView;

namespace ui {

void showCutOffToolTips(QAbstractItemView *view);

}  // namespace ui
