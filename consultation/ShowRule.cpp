/*
 * Shows one rule as the text RText gives for it, in a report pane titled "Правило" followed by its
 * number. The pane is centred on the owner's screen, or on the primary screen when there is no
 * owner. ShowRule makes the dialog and runs it through execModal.
 */
#include "consultation/ShowRule.h"

#include "consultation/Inspection.h"
#include "ui/Modal.h"
#include "ui/ReportPane.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

namespace consultation {

TfShowRule::TfShowRule(QWidget *parent, qint64 ruleId) : ui::ReportDialog(parent)
{
    setObjectName(QStringLiteral("fShowRule"));
    setWindowTitle(QStringLiteral("Правило"));
    setMinimumWidth(400);
    setMinimumHeight(250);
    setMaximumHeight(300);
    // The starting size of 480 by 280 lies inside the bounds set above, which are at least 400
    // wide and 250 to 300 high.
    resize(480, 280);

    pane()->setReport(RText(ruleId));
    // This replaces the plain title set earlier with one that carries the rule's number, for
    // example "Правило 12".
    setWindowTitle(QStringLiteral("Правило ") + QString::number(ruleId));

    // The rule view stands in the middle of the screen, not of its owner.
    if (QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(),
                                        screen->availableGeometry()));
}

void ShowRule(QWidget *parent, qint64 ruleId)
{
    TfShowRule form(parent, ruleId);
    ui::execModal(&form);
}

}  // namespace consultation
