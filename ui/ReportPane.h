#pragma once
// The report pane: the read-only pane of every listing, test, result and view. It takes lines
// in bold, italic or colour, prints itself under a document title (ui/Print chooses the
// printer or the PDF), and gives its lines back for tests.
//
// A report can run to millions of lines, so the pane lays out only the lines on screen: every
// line is one row of the same height (several when long lines wrap), the vertical scroll bar
// counts lines, and the lines themselves wait in a spool (ui/ReportSpool) that moves them to a
// temporary file once they pass a megabyte. Taking a line costs the same whatever the size of
// the report, and the window holds little more than what it shows. Text is painted as plain
// text: nothing in a line is taken as markup.

#include "kb/Report.h"
#include "ui/ReportSpool.h"

#include <QAbstractScrollArea>
#include <QFont>

#include <compare>
#include <memory>
#include <vector>

class QPrinter;
class QTextLayout;

namespace ui {

class ReportPane : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit ReportPane(QWidget *parent = nullptr);
    ~ReportPane() override;

    void clearLines();
    void addLine(const QString &text, bool bold = false, bool italic = false, quint32 color = 0);
    void addLine(const kb::ReportLine &line);
    // Replaces the content with a report.
    void setReport(const kb::Report &report);

    qsizetype lineCount() const { return spool_.size(); }
    // Line i, read back from the spool (an empty line outside the report).
    kb::ReportLine line(qsizetype i) const { return spool_.at(i); }
    // The whole report read back into memory, for tests and the callers of small panes; it is
    // kept until the pane changes. A window that may hold a large report reads line() instead.
    const kb::Report &report() const;
    QStringList lines() const;
    const ReportSpool &spool() const { return spool_; }

    // Long lines wrap at the pane's width; without wrapping (the default) they run on and the
    // pane scrolls sideways. A wrapped report of up to kRowScrolledLines lines scrolls by rows,
    // so that a line taller than the pane can be read to its end; a longer one scrolls by
    // lines, which spares laying out every line to count its rows.
    static constexpr qsizetype kRowScrolledLines = 2000;
    void setWordWrap(bool wrap);
    bool wordWrap() const { return wrap_; }

    // The first line on screen; scrolls to a line, as far as the last page allows.
    qsizetype firstVisibleLine() const;
    void scrollToLine(qsizetype line);
    void scrollToStart();
    void scrollToEnd();

    // A selection runs from a character of one line to a character of another; it is copied
    // as plain text, one line a line.
    void selectAll();
    void clearSelection();
    bool hasSelection() const;
    QString selectedText() const;
    void copy() const;

    // Prints the pane under a document title (the print job's name), page by page, long lines
    // wrapped at the page's width, the page numbers at the foot.
    void print(QPrinter *printer, const QString &documentTitle) const;
    // Prints to a PDF file; returns false when the file could not be written.
    bool printToPdf(const QString &file, const QString &documentTitle) const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct Pos {
        qsizetype line = 0;
        int column = 0;
        auto operator<=>(const Pos &) const = default;
    };
    // A line laid out on screen: its rows start at top.
    struct Shown {
        qsizetype line = 0;
        qreal top = 0;
        int rows = 1;
        std::unique_ptr<QTextLayout> layout;
    };

    void contentChanged();
    void scheduleScrollBars();
    void updateScrollBars();
    void updateFonts();
    void measure(qsizetype index, const kb::ReportLine &line);
    const QFont &fontOf(const kb::ReportLine &line) const;
    // Lays a line out at a width (< 0: one row) and returns its rows.
    int layOut(QTextLayout &layout, const kb::ReportLine &line, qreal width) const;
    qreal wrapWidth() const;
    std::vector<Shown> shownLines() const;
    // How many lines at the end of the report fill the viewport.
    qsizetype linesOnLastPage() const;
    // Scrolling by rows (a short wrapped report): where each line's rows begin, counted anew
    // at another width and for the lines added since.
    bool rowScrolling() const { return wrap_ && spool_.size() <= kRowScrolledLines; }
    const std::vector<qsizetype> &rowStarts() const;
    // The rows of the first line on screen that are scrolled off above.
    qsizetype rowsAbove() const;
    Pos posAt(const QPoint &point) const;
    Pos selectionStart() const { return std::min(anchor_, cursor_); }
    Pos selectionEnd() const { return std::max(anchor_, cursor_); }
    void pageDown();
    void pageUp();

    ReportSpool spool_;
    mutable kb::Report whole_;
    mutable bool wholeRead_ = false;

    bool wrap_ = false;
    QFont fonts_[4];  // regular, bold, italic, bold italic
    qreal lineHeight_ = 16;
    qreal contentWidth_ = 0;  // the widest line measured (without wrapping)
    qsizetype longestChars_ = -1;
    qsizetype longestLine_ = -1;
    bool scrollBarsPending_ = false;
    mutable std::vector<qsizetype> rowStarts_;
    mutable qreal rowsWidth_ = -1;  // the width rowStarts_ was counted at, < 0: not counted

    Pos anchor_, cursor_;
    bool selecting_ = false;
};

}  // namespace ui
