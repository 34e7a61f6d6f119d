#pragma once
// The one way the program prints: the print dialog where a printer exists, and where none
// does, the offer to save the same pages as a PDF file. Every "Печать" goes through here, so
// printing never ends in a dead end and reads alike in every window.

#include <QString>

#include <functional>

class QPrinter;
class QWidget;

namespace ui {

class ReportPane;

// Lays out and draws the pages on a printer that is set up and ready.
using PrintJob = std::function<void(QPrinter &printer)>;

struct PrintRequest {
    QString documentTitle;  // the print job's name
    PrintJob job;
    bool landscape = false;
    // Other files the pages can be kept as (a picture as an image): the file filters and how
    // such a file is written (false: it could not be). They are offered beside the PDF where
    // there is no printer, and when the user asks the print dialog to print to a file.
    QString fileFilters;
    std::function<bool(const QString &file)> saveFile;
};

// Prints as asked. Returns true when the pages were printed or saved, false when the user
// cancelled or the file could not be written (which is then said).
bool printPages(QWidget *parent, const PrintRequest &request);
bool printPages(QWidget *parent, const QString &documentTitle, const PrintJob &job);

// Prints a report pane as it shows its lines.
bool printReport(QWidget *parent, const ReportPane &pane, const QString &documentTitle);

}  // namespace ui
