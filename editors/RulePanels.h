#pragma once
// What the rule list and the one-rule conditions form share: a titled panel of a grid with its
// tool bar (navigator and three commands), the columns of the conditions grid with the
// relation shown by name, and the commands' actions with their shortcuts.

#include "ui/RecordGrid.h"

#include <QWidget>

class QAction;
class QLabel;
class QToolBar;

namespace editors {

class GridPanel : public QWidget {
    Q_OBJECT
public:
    // hints: whether the navigator's and the commands' buttons carry tool tips.
    GridPanel(const QString &caption, bool hints, QWidget *parent);

    ui::RecordGrid *grid() const { return grid_; }
    QToolBar *toolBar() const { return bar_; }
    QLabel *caption() const { return caption_; }

    // A command: a tool button (with the hint when the panel has hints) and an item of the
    // grid's popup menu with its shortcut. The handler runs inside the general error display.
    QAction *addCommand(const QString &text, const QString &hint, const QKeySequence &key, int glyph,
                        std::function<void()> run);

private:
    QLabel *caption_;
    QToolBar *bar_;
    ui::RecordGrid *grid_;
    bool hints_;
};

// The columns of a conditions grid; the aliases are spelled as the form's statement does.
QList<ui::GridColumn> conditionColumns(bool lowerCase);

// Shows the relation column of a conditions grid by name ("?" for an unknown code).
void showRelationNames(ui::RecordGrid *grid);

}  // namespace editors
