/*
 * Implements the display delegates and the bold-rows proxy. Each TextDelegate subclass only
 * supplies a function from the stored cell value to the shown text, and displayText calls that
 * function, so the model keeps the raw value. BoldRowsProxy answers the font role itself for rows
 * its test picks and passes every other request to the source model.
 */
#include "ui/Delegates.h"

#include "kb/Codes.h"
#include "kb/Sql.h"
#include "ui/RecordGrid.h"

#include <QFont>

namespace ui {

TextDelegate::TextDelegate(Text text, QObject *parent) : QStyledItemDelegate(parent), text_(std::move(text)) {}

// The locale is ignored; the stored function alone decides the text.
QString TextDelegate::displayText(const QVariant &value, const QLocale &) const { return text_(value); }

RelationDelegate::RelationDelegate(QObject *parent)
    : TextDelegate([](const QVariant &v) { return kb::relationName(int(kb::wholeNumber(v))); }, parent)
{
}

ComplexityDelegate::ComplexityDelegate(QObject *parent)
    : TextDelegate([](const QVariant &v) { return kb::complexityName(int(kb::wholeNumber(v))); }, parent)
{
}

YesNoDelegate::YesNoDelegate(std::function<bool(qint64)> yesWhen, QObject *parent)
    : TextDelegate(
          [yesWhen = std::move(yesWhen)](const QVariant &v) {
              // The caller's predicate sees the whole number, so one delegate class serves flags
              // stored with different encodings.
              return yesWhen(kb::wholeNumber(v)) ? QStringLiteral("Да") : QStringLiteral("Нет");
          },
          parent)
{
}

void BoldDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    // The base class fills the option first; only the weight is changed afterwards, so colours and
    // alignment still come from the model.
    QStyledItemDelegate::initStyleOption(option, index);
    option->font.setBold(true);
}

BoldRowsProxy::BoldRowsProxy(const QString &field, std::function<bool(const QVariant &)> bold, QObject *parent)
    : QIdentityProxyModel(parent), field_(field), bold_(std::move(bold))
{
}

QVariant BoldRowsProxy::data(const QModelIndex &index, int role) const
{
    if (role == Qt::FontRole && index.isValid()) {
        // Only a RecordModel source can be tested, by the named field of the index's row; with any
        // other source model no row is made bold.
        if (const auto *records = qobject_cast<const RecordModel *>(sourceModel());
            records && bold_(records->field(index.row(), field_))) {
            // Only the weight is set: the rest comes from the grid's own font.
            QFont bold;
            bold.setBold(true);
            return bold;
        }
    }
    // Every other role, and the font of rows that fail the test, come from the source model
    // unchanged.
    return QIdentityProxyModel::data(index, role);
}

}  // namespace ui
