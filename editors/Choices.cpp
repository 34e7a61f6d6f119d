/*
 * Helpers for non-editable combo boxes that list records: each item's text is a name and its data
 * is the record's 64-bit number. fillChoices() reads rows from a query, adds them through
 * addChoice(), and then widens the open list with fitPopup(). selectChoice() and chosenNumber()
 * map between a number and the current index, with index -1 meaning no choice.
 */
#include "editors/Choices.h"

#include "kb/Sql.h"
#include "ui/PlainText.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QScreen>

namespace editors {

QComboBox *choiceList(QWidget *parent)
{
    auto *list = new QComboBox(parent);
    list->setEditable(false);
    // Long entity names must not widen the form: the list keeps the form's width, and the
    // open list and the tool tip show the whole name.
    list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    list->setMinimumContentsLength(12);
    list->setMaxVisibleItems(20);
    // The box's tool tip follows the current item and is cleared when the selection becomes -1.
    QObject::connect(list, &QComboBox::currentIndexChanged, list,
                     [list](int index) { list->setToolTip(index < 0 ? QString() : ui::plainToolTip(list->itemText(index))); });
    return list;
}

void addChoice(QComboBox *list, const QString &text, qint64 number)
{
    list->addItem(text, number);
    // Each item also carries its own tool tip, so a name cut short in the open list can be read in
    // full.
    list->setItemData(list->count() - 1, ui::plainToolTip(text), Qt::ToolTipRole);
}

int fillChoices(QComboBox *list, const QString &sql, const QString &textField, const QString &numberField)
{
    kb::Query q(sql);
    q.open();
    int n = 0;
    // The row counter advances together with next(), so n ends as the number of items added.
    for (; !q.eof(); q.next(), ++n)
        addChoice(list, q.asString(textField), q.asInteger(numberField));
    fitPopup(list);
    return n;
}

bool selectChoice(QComboBox *list, qint64 number)
{
    // The first item with a matching number is selected, so duplicates beyond it are never chosen.
    // When none matches, the selection is cleared and false is returned.
    for (int i = 0; i < list->count(); ++i)
        if (list->itemData(i).toLongLong() == number) {
            list->setCurrentIndex(i);
            return true;
        }
    list->setCurrentIndex(-1);
    return false;
}

qint64 chosenNumber(const QComboBox *list)
{
    // With no selection the result is 0, the same as an item whose number is 0.
    return list->currentIndex() < 0 ? 0 : list->currentData().toLongLong();
}

void fitPopup(QComboBox *list)
{
    const QFontMetrics fm(list->view()->font());
    int widest = 0;
    for (int i = 0; i < list->count(); ++i)
        widest = std::max(widest, fm.horizontalAdvance(list->itemText(i)));
    // The popup is as wide as the widest text plus 40, capped at the screen's available width
    // minus 40, or at 1200 without a screen. On a 1920-wide screen, 900 gives 940 and 2000 gives
    // 1880. Longer names are cut off on the right.
    int limit = 1200;
    if (const QScreen *screen = list->screen() ? list->screen() : QApplication::primaryScreen())
        limit = screen->availableGeometry().width() - 40;
    list->view()->setMinimumWidth(std::min(widest + 40, limit));
    list->view()->setTextElideMode(Qt::ElideRight);
}

}  // namespace editors
