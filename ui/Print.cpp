#include "ui/Print.h"

#include "ui/Modal.h"
#include "ui/Prompts.h"
#include "ui/ReportPane.h"

#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace ui {

bool printPages(QWidget *parent, const QString &documentTitle, const PrintJob &job)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(documentTitle);
    if (!QPrinterInfo::defaultPrinter().isNull() || !QPrinterInfo::availablePrinters().isEmpty()) {
        QPrintDialog dialog(&printer, parent);
        dialog.setWindowTitle(QStringLiteral("Печать"));
        if (execModal(&dialog) != QDialog::Accepted)
            return false;
        job(printer);
        return true;
    }
    // No printer on this computer: the same pages go to a PDF file the user names.
    const QString file = Prompts::instance().saveFile(
        parent, QStringLiteral("Принтер не установлен: сохранить в файл PDF"),
        QStringLiteral("Документ PDF (*.pdf)"), QStringLiteral("pdf"));
    if (file.isEmpty())
        return false;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    job(printer);
    const QFileInfo written(file);
    if (!written.exists() || written.size() == 0) {
        Prompts::instance().error(parent, QStringLiteral("Не удалось записать файл %1").arg(file));
        return false;
    }
    return true;
}

bool printReport(QWidget *parent, const ReportPane &pane, const QString &documentTitle)
{
    return printPages(parent, documentTitle,
                      [&](QPrinter &printer) { pane.print(&printer, documentTitle); });
}

}  // namespace ui
