/*
 * Test helpers for windows: flattens a grid into tab-separated lines of displayed cell text,
 * writes report lines with style prefixes, joins lines for failure messages, and saves window
 * pictures on request.
 */
#include "TestWidgets.h"

#include "ui/RecordGrid.h"

#include <QDir>
#include <QWidget>

namespace testing_kb {

QStringList gridRows(const ui::RecordGrid *grid)
{
    QStringList out;
    const ui::RecordModel *m = grid->records();
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m->columnCount(); ++c)
            cells << grid->cellText(r, c);
        out << cells.join('\t');
    }
    return out;
}

QStringList styled(const kb::Report &report)
{
    QStringList out;
    for (const kb::ReportLine &l : report.lines()) {
        // A coloured line adds a non-fatal failure but is still listed, so the caller's comparison
        // also shows it.
        EXPECT_EQ(l.color, 0u) << l.text.toStdString();
        out << QString(l.bold ? "*" : "") + (l.italic ? "/" : "") + l.text;
    }
    return out;
}

std::string show(const QStringList &lines) { return ("\n" + lines.join('\n')).toStdString(); }

void shot(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("ZELMORA_SHOTS");
    // The directory must already exist; a failed save is ignored.
    if (!dir.isEmpty())
        w->grab().save(QDir(dir).filePath(name + ".png"));
}

}  // namespace testing_kb
