#include "consultation/Result.h"

#include "consultation/Consultation.h"
#include "ui/FormSize.h"
#include "ui/Modal.h"
#include "ui/ReportPane.h"

namespace {
const QString kDocumentTitle = QStringLiteral("Результаты диалога");
}

TfResult::TfResult(QWidget *parent) : ui::ReportDialog(parent, QStringLiteral("Печать"), kDocumentTitle)
{
    setObjectName(QStringLiteral("fResult"));
    setWindowTitle(QStringLiteral("Отчет по диалогу"));
    resize(640, 480);
    ui::ReportPane *text = pane();
    // Explanations are long sentences: they wrap to the window instead of scrolling sideways.
    text->setWordWrap(true);
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont font = text->font();
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Sans Serif")});
    font.setPointSize(10);
    text->setFont(font);

    ui::rememberFormSize(this, QStringLiteral("Task"));
}

void TfResult::accept()
{
    pane()->clearLines();
    ui::ReportDialog::accept();
}

void TfResult::setReport(const kb::Report &report)
{
    pane()->setReport(report);
}

void TfResult::FormShow(int task, int goal, qint64 sitting, const QStringList &steps)
{
    setReport(consultation::resultsReport(task, goal, sitting, steps, consultation::libraryEngine()));
}

void ShowResults(QWidget *parent, int task, int goal, qint64 sitting, const QStringList &steps)
{
    TfResult form(parent);
    form.FormShow(task, goal, sitting, steps);
    ui::execModal(&form);
}
