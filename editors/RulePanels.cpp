/*
 * GridPanel stacks a caption, a tool bar carrying the grid's navigator, and a record grid. Each
 * command added through addCommand becomes both a tool button and an action of the grid's popup
 * menu, and the two share one handler. conditionColumns and showRelationNames set up a conditions
 * grid, with the delegate keyed on the one alias that never changes case.
 */
#include "editors/RulePanels.h"

#include "editors/RuleRecords.h"
#include "ui/Delegates.h"
#include "ui/Guard.h"

#include <QAction>
#include <QLabel>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace editors {

GridPanel::GridPanel(const QString &caption, bool hints, QWidget *parent) : QWidget(parent), hints_(hints)
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    caption_ = new QLabel(caption, this);
    caption_->setAlignment(Qt::AlignCenter);
    caption_->setFrameStyle(QFrame::Panel | QFrame::Raised);
    bar_ = new QToolBar(this);
    bar_->setIconSize(QSize(20, 20));
    grid_ = new ui::RecordGrid(this);
    grid_->addNavigator(bar_);
    // Only the navigator actions present at this point lose their hints; the commands get theirs
    // in addCommand.
    if (!hints)
        for (QAction *a : bar_->actions()) {
            // A button without a text and a tool tip shows no hint at all.
            a->setText(QString());
            a->setToolTip(QString());
        }
    // Separates the navigator from the commands added later.
    bar_->addSeparator();
    // The actions added to the grid in addCommand make up its popup menu.
    grid_->setContextMenuPolicy(Qt::ActionsContextMenu);
    grid_->setSortable(true);
    v->addWidget(caption_);
    v->addWidget(bar_);
    v->addWidget(grid_, 1);
}

QAction *GridPanel::addCommand(const QString &text, const QString &hint, const QKeySequence &key, int glyph,
                               std::function<void()> run)
{
    // The tool button has no text, so it shows only the standard icon picked by glyph.
    QAction *tool = bar_->addAction(style()->standardIcon(QStyle::StandardPixmap(glyph)), QString());
    tool->setToolTip(hints_ ? hint : QString());
    auto *item = new QAction(text, this);
    item->setShortcut(key);
    grid_->addAction(item);
    ui::connectGuarded(tool, &QAction::triggered, this, run);
    ui::connectGuarded(item, &QAction::triggered, this, run);
    // Returns the menu item, the action that carries the shortcut, not the tool button.
    return item;
}

QList<ui::GridColumn> conditionColumns(bool lowerCase)
{
    auto alias = [lowerCase](const char *upper) {
        const QString a = QString::fromLatin1(upper);
        // NOTEQUAL keeps its case; with lowerCase set, FACT_NAME becomes fact_name.
        return lowerCase && a != QLatin1String("NOTEQUAL") ? a.toLower() : a;
    };
    return {{alias("FACT_NAME"), QStringLiteral("Сущность"), 204},
            {alias("NOTEQUAL"), QStringLiteral("Отношение"), 74},
            {alias("MEAN"), QStringLiteral("Значение"), 400},
            {alias("FACT_QUESTION"), QStringLiteral("Вопрос"), 0}};
}

void showRelationNames(ui::RecordGrid *grid)
{
    // The delegate is keyed on NOTEQUAL, which conditionColumns never lowercases, so it fits both
    // spellings.
    grid->setColumnDelegate(QStringLiteral("NOTEQUAL"), new ui::RelationDelegate(grid));
}

}  // namespace editors
