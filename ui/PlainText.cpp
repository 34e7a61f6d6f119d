#include "ui/PlainText.h"

#include <QTextDocument>

namespace ui {

QString plainToolTip(const QString &text)
{
    // The test the tool tip itself makes: only a text it would read as markup needs escaping,
    // so that every other tool tip keeps the plain look.
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

}  // namespace ui
