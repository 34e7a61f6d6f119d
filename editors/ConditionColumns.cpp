/*
 * Builds the column list of a conditions grid and installs the delegate that shows the relation
 * column by name.
 */
#include "editors/ConditionColumns.h"

#include "ui/Delegates.h"

namespace editors {

QList<ui::GridColumn> conditionColumns(bool lowerCase)
{
    auto alias = [lowerCase](const char *upper) {
        const QString a = QString::fromLatin1(upper);
        // NOTEQUAL keeps its spelling in both cases, since the delegate and the deletion question
        // look it up as NOTEQUAL: with lowerCase, FACT_NAME becomes fact_name but NOTEQUAL stays.
        return lowerCase && a != QLatin1String("NOTEQUAL") ? a.toLower() : a;
    };
    return {{alias("FACT_NAME"), QStringLiteral("Сущность"), 204},
            {alias("NOTEQUAL"), QStringLiteral("Отношение"), 74},
            {alias("MEAN"), QStringLiteral("Значение"), 400},
            {alias("FACT_QUESTION"), QStringLiteral("Вопрос"), 0}};
}

void showRelationNames(ui::RecordGrid *grid)
{
    grid->setColumnDelegate(QStringLiteral("NOTEQUAL"), new ui::RelationDelegate(grid));
}

}  // namespace editors
