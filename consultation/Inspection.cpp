/*
 * Builds the text of the entity inspection view as report lines. The entity's own fields come from
 * TFACT, its values in the given sitting from TRFACT, and for a symbolic entity every admissible
 * value from TVALUE. Each query's SQL is assembled from the numeric ids turned into text. The rule
 * view is delegated entirely to records::inspectionText.
 */
#include "consultation/Inspection.h"

#include "kb/Codes.h"
#include "kb/Sql.h"
#include "records/RuleText.h"

namespace consultation {

using kb::numberText;

kb::Report ObjText(qint64 factId, qint64 sittingId)
{
    kb::Report report;
    // The ids are qint64 turned into decimal text and joined straight into the SQL of all three
    // queries.
    const QString fact = QString::number(factId);
    const QString sitting = QString::number(sittingId);

    kb::Query f(QStringLiteral("SELECT FACT_NAME, FACT_QUESTION, FACT_SHORT, COMPLEX, MULTY, TYPE  "
                               "FROM TFACT  WHERE FACT_ID=") +
                fact);
    f.open();
    // A missing row yields a one-line report and no further queries.
    if (f.eof()) {
        // The entity was deleted since the drawing was built: say so rather than describe
        // an empty record as a numeric entity.
        report.plain(QStringLiteral("Сущность № ") + fact + QStringLiteral(" не найдена"));
        return report;
    }
    // Only TYPE "C" counts as symbolic, and any other type is described as numeric.
    const bool symbolic = f.asString(QStringLiteral("TYPE")) == QLatin1String("C");

    report.bold(QStringLiteral("Название - ") + f.asString(QStringLiteral("FACT_NAME")));
    report.plain(QStringLiteral("Краткое название - ") + f.asString(QStringLiteral("FACT_SHORT")));
    report.plain(QStringLiteral("Вопрос - ") + f.asString(QStringLiteral("FACT_QUESTION")));
    report.plain(QStringLiteral("Сложность - ") +
                 kb::complexityName(int(f.asInteger(QStringLiteral("COMPLEX")))));
    report.plain(f.asInteger(QStringLiteral("MULTY")) != 0 ? QStringLiteral("Многозначная")
                                                            : QStringLiteral("Однозначная"));
    report.plain(QStringLiteral(" "));

    // Symbolic values join TRFACT with TVALUE to get each value's text, ordered with the RUSSIAN
    // collation. Numeric values read VALUE_NUMBER, ordered ascending. Both are limited to this
    // sitting.
    kb::Query current(
        symbolic ? QStringLiteral("SELECT VALUE_MEAN, TRUST FROM TRFACT R, TVALUE V  WHERE "
                                  "R.VALUE_ID=V.VALUE_ID AND R.FACT_ID=") +
                       fact + QStringLiteral(" AND R.SITTING_ID=") + sitting +
                       QStringLiteral(" Order by VALUE_MEAN COLLATE RUSSIAN")
                 : QStringLiteral("SELECT VALUE_NUMBER, TRUST FROM TRFACT R WHERE R.FACT_ID=") + fact +
                       QStringLiteral(" AND R.SITTING_ID=") + sitting +
                       QStringLiteral(" Order by VALUE_number"));
    current.open();

    report.plain(symbolic ? QStringLiteral("Список символьных значений")
                          : QStringLiteral("Численное значение"));
    report.plain(QStringLiteral(" "));
    report.bold(QStringLiteral("Текущее значение:"));
    if (current.eof())
        report.plain(QStringLiteral("Не определено"));
    // Lines are numbered from 1, so two values give "1) …" and "2) …", each followed by its trust
    // formatted by numberText.
    for (int n = 1; !current.eof(); current.next(), ++n) {
        const QString value = symbolic ? current.asString(QStringLiteral("VALUE_MEAN"))
                                       : numberText(current.value(QStringLiteral("VALUE_NUMBER")));
        report.plain(QString::number(n) + QStringLiteral(") ") + value +
                     QStringLiteral(", с достоверностью ") +
                     numberText(current.value(QStringLiteral("TRUST"))));
    }

    // The admissible values do not depend on the sitting and are listed for symbolic entities
    // only.
    if (symbolic) {
        report.plain(QStringLiteral(" "));
        report.bold(QStringLiteral("Все допустимые значения:"));
        kb::Query values(QStringLiteral("SELECT VALUE_MEAN FROM TVALUE WHERE FACT_ID=") + fact +
                         QStringLiteral(" ORDER BY VALUE_MEAN COLLATE RUSSIAN"));
        values.open();
        for (int n = 1; !values.eof(); values.next(), ++n)
            report.plain(QString::number(n) + QStringLiteral(") ") +
                         values.asString(QStringLiteral("VALUE_MEAN")));
    }
    return report;
}

kb::Report RText(qint64 ruleId) { return records::inspectionText(ruleId); }

}  // namespace consultation
