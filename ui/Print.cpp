/*
 * Routes every print through one function. With a printer, it shows the print dialog, then the
 * request's job draws on the printer the user set up. Without one, it shows a save dialog: a PDF
 * goes through the same job, or, when the request can write other files, one of those is written
 * instead. written() is the single check of a written file and the one place its failure is said.
 */
#include "ui/Print.h"

#include "ui/Modal.h"
#include "ui/Prompts.h"
#include "ui/ReportPane.h"

#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace ui {

namespace {

const QString kPdfFilter = QStringLiteral("Документ PDF (*.pdf)");

bool written(QWidget *parent, const QString &file, bool ok)
{
    const QFileInfo info(file);
    // Success needs the writer's own result and a non-empty file on disk, so an empty file counts
    // as a failure.
    if (ok && info.exists() && info.size() > 0)
        return true;
    Prompts::instance().error(parent, QStringLiteral("Не удалось записать файл %1").arg(file));
    return false;
}

bool printToPdf(QWidget *parent, QPrinter &printer, const PrintRequest &request, const QString &file)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    request.job(printer);
    // The job reports no result of its own, so only the file on disk decides.
    return written(parent, file, true);
}

}  // namespace

bool printPages(QWidget *parent, const PrintRequest &request)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(request.documentTitle);
    if (request.landscape)
        printer.setPageOrientation(QPageLayout::Landscape);
    Prompts &prompts = Prompts::instance();
    if (!QPrinterInfo::defaultPrinter().isNull() || !QPrinterInfo::availablePrinters().isEmpty()) {
        QPrintDialog dialog(&printer, parent);
        dialog.setWindowTitle(QStringLiteral("Печать"));
        if (execModal(&dialog) != QDialog::Accepted)
            return false;
        // The dialog's own "print to file" writes a PDF; where the pages can be kept as other
        // files too, the user chooses among them instead.
        if (!printer.outputFileName().isEmpty() && request.saveFile) {
            const QString file = prompts.saveFile(parent, QStringLiteral("Сохранить в файл"),
                                                  request.fileFilters, QString());
            if (file.isEmpty())
                return false;
            return written(parent, file, request.saveFile(file));
        }
        request.job(printer);
        return true;
    }
    // No printer on this computer: the same pages go to a file the user names.
    const bool others = bool(request.saveFile);
    const QString file = prompts.saveFile(
        parent, QStringLiteral("Принтер не установлен: сохранить в файл"),
        others ? kPdfFilter + QStringLiteral(";;") + request.fileFilters : kPdfFilter,
        QStringLiteral("pdf"));
    if (file.isEmpty())
        return false;
    // A name without a .pdf ending goes to the request's own writer: 'scan.png' does, while
    // 'pages.PDF' takes the PDF path, since the test ignores case.
    if (others && !file.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        return written(parent, file, request.saveFile(file));
    return printToPdf(parent, printer, request, file);
}

bool printPages(QWidget *parent, const QString &documentTitle, const PrintJob &job)
{
    PrintRequest request;
    request.documentTitle = documentTitle;
    request.job = job;
    return printPages(parent, request);
}

bool printReport(QWidget *parent, const ReportPane &pane, const QString &documentTitle)
{
    return printPages(parent, documentTitle,
                      [&](QPrinter &printer) { pane.print(&printer, documentTitle); });
}

}  // namespace ui
