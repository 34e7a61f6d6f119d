/*
 * Sets up the detail pane with the button colour as its background, word wrap and scroll bars as
 * needed. It adds label/value pairs as a label line written with addLine's flag set, followed by
 * the value on its own line, quoted by pair() and bare by pairUnquoted().
 */
#include "ui/DetailPane.h"

#include <QPalette>

namespace ui {

DetailPane::DetailPane(QWidget *parent) : ReportPane(parent)
{
    setObjectName(QStringLiteral("RichEdit1"));
    QPalette pal = palette();
    pal.setBrush(QPalette::Base, pal.brush(QPalette::Button));
    setPalette(pal);
    setWordWrap(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void DetailPane::pair(const QString &label, const QString &value)
{
    addLine(label, true);
    addLine(QLatin1Char('"') + value + QLatin1Char('"'));
}

void DetailPane::pairUnquoted(const QString &label, const QString &value)
{
    addLine(label, true);
    addLine(value);
}

}  // namespace ui
