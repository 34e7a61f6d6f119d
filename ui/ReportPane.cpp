/*
 * Paints a list of report lines in a scroll area without a text document: each line is laid out on
 * demand with QTextLayout at one shared row height, and painting lays out only the lines on
 * screen. The vertical scroll bar counts lines, or rows of wrapped lines when rowScrolling()
 * holds, with rowStarts() giving each line's first row. shownLines() turns the scroll position
 * into positioned layouts that painting, hit testing and paging share. Adding lines only marks the
 * scroll bars as pending; a zero-delay timer, or any call that needs them current, brings them up
 * to date. Selection is an anchor and a cursor in line and column, and printing lays the same
 * lines out again on the printer's page.
 */
#include "ui/ReportPane.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cmath>

namespace ui {

namespace {

// The blank around the text, as a text editor leaves it.
constexpr qreal kMargin = 4;

// A line is one paragraph however its text came: a line break inside it is painted as a blank
// (the character stays in the report and in what is copied), so that rows keep one height.
QString paintedText(const QString &text)
{
    auto breaks = [](QChar c) {
        return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator ||
               c == QChar::ParagraphSeparator;
    };
    if (std::none_of(text.begin(), text.end(), breaks))
        return text;
    // Each break becomes exactly one blank, so the painted text keeps the stored text's length and
    // columns from the layout index the stored line directly.
    QString out = text;
    std::replace_if(out.begin(), out.end(), breaks, QLatin1Char(' '));
    return out;
}

// Lays a plain text out in rows of one height; width < 0: one row, however long.
int layOutText(QTextLayout &layout, const QString &text, const QFont &font, qreal width, qreal rowHeight)
{
    layout.setText(paintedText(text));
    layout.setFont(font);
    QTextOption option;
    // WrapAtWordBoundaryOrAnywhere breaks a word too long for the width mid-word rather than
    // letting it run past the edge.
    option.setWrapMode(width < 0 ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    int rows = 0;
    layout.beginLayout();
    for (;;) {
        QTextLine row = layout.createLine();
        if (!row.isValid())
            break;
        // A width of 1e7 keeps an unwrapped line on one row; the floor of 1 keeps a zero or
        // negative width from giving an unusable row.
        row.setLineWidth(width < 0 ? 1e7 : std::max<qreal>(width, 1));
        // Rows sit at fixed multiples of rowHeight, not the font's own spacing: with rowHeight 16,
        // a line's third row is at y 32.
        row.setPosition(QPointF(0, rows * rowHeight));
        ++rows;
    }
    layout.endLayout();
    // At least one row is reported, so an empty line still takes a row in rowStarts() and in
    // paging.
    return std::max(rows, 1);
}

QFont styled(const QFont &base, bool bold, bool italic)
{
    QFont f = base;
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

}  // namespace

ReportPane::ReportPane(QWidget *parent) : QAbstractScrollArea(parent)
{
    // Both bars stay on, so the viewport size does not change with the content.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    // Fonts come first: updateScrollBars() divides by lineHeight_.
    updateFonts();
    updateScrollBars();
}

ReportPane::~ReportPane() = default;

void ReportPane::updateFonts()
{
    const QFont base = font();
    // The four fonts sit at index bold + 2 × italic, the order fontOf() reads them in: bold italic
    // is 1 + 2 = 3.
    fonts_[0] = styled(base, false, false);
    fonts_[1] = styled(base, true, false);
    fonts_[2] = styled(base, false, true);
    fonts_[3] = styled(base, true, true);
    qreal height = 1;
    for (const QFont &f : fonts_)
        height = std::max(height, QFontMetricsF(f).lineSpacing());
    // The row height is the tallest of the four spacings, rounded up, so bold or italic lines
    // never change the row grid: spacings 15.2 and 15.6 give 16.
    lineHeight_ = std::ceil(height);
}

const QFont &ReportPane::fontOf(const kb::ReportLine &line) const
{
    return fonts_[(line.bold ? 1 : 0) + (line.italic ? 2 : 0)];
}

int ReportPane::layOut(QTextLayout &layout, const kb::ReportLine &line, qreal width) const
{
    return layOutText(layout, line.text, fontOf(line), width, lineHeight_);
}

// The width left to text inside the margins, never below 10 pixels, so a tiny viewport still
// wraps.
qreal ReportPane::wrapWidth() const { return std::max<qreal>(viewport()->width() - 2 * kMargin, 10); }

// ---------------------------------------------------------------------------------------
// Content

void ReportPane::clearLines()
{
    // Every cache is reset with the lines: longestChars_ of -1 lets even an empty first line count
    // as the longest, and rowsWidth_ of -1 forces rowStarts() to recount.
    spool_.clear();
    anchor_ = cursor_ = Pos{};
    selecting_ = false;
    contentWidth_ = 0;
    longestChars_ = -1;
    longestLine_ = -1;
    rowStarts_.clear();
    rowsWidth_ = -1;
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    contentChanged();
    viewport()->update();
}

// Only a line with strictly more characters than the longest so far is measured; a tie keeps the
// earlier line as longestLine_, which changeEvent() remeasures after a font change.
void ReportPane::measure(qsizetype index, const kb::ReportLine &line)
{
    // The width that the horizontal scroll bar spans is that of the line with the most
    // characters, measured when it comes; a line that paints wider still widens it when it is
    // on screen. So no line is cut off where nobody could scroll to it, and lines are not
    // measured one by one.
    if (line.text.size() <= longestChars_)
        return;
    longestChars_ = line.text.size();
    longestLine_ = index;
    // contentWidth_ only grows here, since paintEvent() may already have widened it past this
    // line.
    contentWidth_ = std::max(contentWidth_, QFontMetricsF(fontOf(line)).horizontalAdvance(paintedText(line.text)));
}

void ReportPane::addLine(const kb::ReportLine &line)
{
    // The index is taken before appending, so it is the new line's position in spool_.
    const qsizetype index = spool_.size();
    spool_.append(line);
    measure(index, line);
    // Then, with the scroll value at 10, a 200-pixel viewport and rows of 16, lines up to index 10
    // + 12 + 1 = 23 are repainted; later ones wait until scrolled to.
    contentChanged();
    // Only a line that lands on screen needs a repaint: every line covers a row at least.
    if (rowScrolling() || index <= verticalScrollBar()->value() + qsizetype(viewport()->height() / lineHeight_) + 1)
        viewport()->update();
}

void ReportPane::addLine(const QString &text, bool bold, bool italic, quint32 color)
{
    addLine(kb::ReportLine{text, bold, italic, color});
}

void ReportPane::setReport(const kb::Report &report)
{
    // clearLines() already calls contentChanged() once; the lines below are appended without it,
    // and updateScrollBars() then runs directly, clearing the pending flag so the scheduled update
    // does nothing.
    clearLines();
    for (const kb::ReportLine &line : report.lines()) {
        measure(spool_.size(), line);
        spool_.append(line);
    }
    updateScrollBars();
    scrollToStart();
    viewport()->update();
}

void ReportPane::contentChanged()
{
    // The cached whole report is dropped once after a change; later changes find the flag already
    // cleared.
    if (wholeRead_) {
        wholeRead_ = false;
        whole_ = kb::Report();
    }
    scheduleScrollBars();
}

const kb::Report &ReportPane::report() const
{
    // The kb::Report is rebuilt on the first request after a change and served from whole_ until
    // contentChanged() clears the flag.
    if (!wholeRead_) {
        whole_ = kb::Report();
        for (qsizetype i = 0; i < spool_.size(); ++i) {
            const kb::ReportLine line = spool_.at(i);
            whole_.add(line.text, line.bold, line.italic, line.color);
        }
        wholeRead_ = true;
    }
    return whole_;
}

QStringList ReportPane::lines() const
{
    QStringList out;
    out.reserve(spool_.size());
    for (qsizetype i = 0; i < spool_.size(); ++i)
        out << spool_.at(i).text;
    return out;
}

void ReportPane::setWordWrap(bool wrap)
{
    if (wrap_ == wrap)
        return;
    wrap_ = wrap;
    // A width of -1 never equals wrapWidth(), so rowStarts() recounts every row on its next call.
    rowsWidth_ = -1;
    updateScrollBars();
    viewport()->update();
}

// ---------------------------------------------------------------------------------------
// Scrolling

void ReportPane::scheduleScrollBars()
{
    // Lines come in thousands at a time while a test runs: the scroll bars follow once the
    // window gets round to it, not at every line.
    if (scrollBarsPending_)
        return;
    // The flag stops repeat scheduling and lets the timer skip its work when a caller has already
    // run updateScrollBars(), which clears it; with the pane as context, the timer does not fire
    // after the pane is gone.
    scrollBarsPending_ = true;
    QTimer::singleShot(0, this, [this] {
        if (scrollBarsPending_)
            updateScrollBars();
    });
}

qsizetype ReportPane::linesOnLastPage() const
{
    // Without wrapping every line is one row: a 200-pixel viewport with rows of 16 holds (200 − 4)
    // / 16 = 12 lines.
    const qreal room = viewport()->height() - kMargin;
    const qsizetype n = spool_.size();
    if (!wrap_)
        return std::max<qsizetype>(1, qsizetype(room / lineHeight_));
    // From the last line up, as many whole lines as the viewport holds.
    qreal used = 0;
    qsizetype fit = 0;
    // A line that would overflow stops the count, so the last page never starts with a partly
    // hidden line; each line counted is laid out anew here.
    for (qsizetype i = n - 1; i >= 0; --i) {
        QTextLayout layout;
        used += layOut(layout, spool_.at(i), wrapWidth()) * lineHeight_;
        if (used > room)
            break;
        ++fit;
    }
    // At least one, so the top can reach the last line even when that line alone is taller than
    // the viewport.
    return std::max<qsizetype>(1, fit);
}

const std::vector<qsizetype> &ReportPane::rowStarts() const
{
    // Counted whole at a new width; lines added since are counted as they come.
    const qreal width = wrapWidth();
    // The cache holds one start per line plus the total row count at the end; a new width, an
    // empty cache or more entries than lines restart it from a single zero.
    if (rowsWidth_ != width || rowStarts_.empty() || rowStarts_.size() > size_t(spool_.size()) + 1) {
        rowStarts_.assign(1, 0);
        rowsWidth_ = width;
    }
    // Counting resumes at the first line without an entry: rows 1, 3 and 2 give starts 0, 1, 4, 6,
    // and a fourth line of 2 rows appends 8.
    for (qsizetype i = qsizetype(rowStarts_.size()) - 1; i < spool_.size(); ++i) {
        QTextLayout layout;
        rowStarts_.push_back(rowStarts_.back() + layOut(layout, spool_.at(i), width));
    }
    return rowStarts_;
}

qsizetype ReportPane::rowsAbove() const
{
    if (!rowScrolling())
        return 0;
    return verticalScrollBar()->value() - rowStarts()[size_t(firstVisibleLine())];
}

void ReportPane::updateScrollBars()
{
    // Cleared first so that a pending timer finds nothing to do.
    scrollBarsPending_ = false;
    const qsizetype n = spool_.size();
    QScrollBar *v = verticalScrollBar();
    const qsizetype fit = std::max<qsizetype>(1, qsizetype((viewport()->height() - kMargin) / lineHeight_));
    // The vertical maximum is the top that still fills the viewport: 40 rows with 12 fitting give
    // 28 when counting rows, or the line count minus the lines on the last page when counting
    // lines.
    const qsizetype last = n == 0            ? 0
                           : rowScrolling() ? std::max<qsizetype>(0, rowStarts().back() - fit)
                                            : std::max<qsizetype>(0, n - linesOnLastPage());
    // The count is clamped to the int range that QScrollBar holds.
    v->setRange(0, int(std::min<qsizetype>(last, INT_MAX)));
    v->setSingleStep(1);
    v->setPageStep(int(std::max<qsizetype>(1, qsizetype((viewport()->height() - kMargin) / lineHeight_))));
    QScrollBar *h = horizontalScrollBar();
    if (wrap_) {
        // Wrapped lines never pass the width, so the horizontal bar has nothing to scroll.
        h->setRange(0, 0);
    } else {
        // The range is how far the widest measured line plus both margins passes the viewport:
        // width 900 in a 600-pixel viewport gives ceil(900 + 8) − 600 = 308.
        const int total = int(std::ceil(contentWidth_ + 2 * kMargin));
        h->setRange(0, std::max(0, total - viewport()->width()));
        h->setPageStep(std::max(1, viewport()->width()));
        h->setSingleStep(std::max(1, int(lineHeight_)));
    }
}

qsizetype ReportPane::firstVisibleLine() const
{
    const qsizetype value = verticalScrollBar()->value();
    if (!rowScrolling() || spool_.isEmpty())
        return value;
    const std::vector<qsizetype> &starts = rowStarts();
    // upper_bound finds the first start past the value, so the line before it holds that row; the
    // min keeps the total-row entry at the end from being returned as a line.
    const auto it = std::upper_bound(starts.begin(), starts.end(), value);
    return std::min<qsizetype>(qsizetype(it - starts.begin()) - 1, spool_.size() - 1);
}

void ReportPane::scrollToLine(qsizetype line)
{
    if (scrollBarsPending_)
        updateScrollBars();
    // Negative or past-the-end requests land on the first or last line, and an empty pane on 0.
    line = std::clamp<qsizetype>(line, 0, std::max<qsizetype>(0, spool_.size() - 1));
    // The line's first row becomes the scroll value when the bar counts rows; otherwise the line
    // index itself.
    const qsizetype value = rowScrolling() && !spool_.isEmpty() ? rowStarts()[size_t(line)] : line;
    // Clamped to the current maximum, so a line near the end stops where the last page is full.
    verticalScrollBar()->setValue(int(std::clamp<qsizetype>(value, 0, verticalScrollBar()->maximum())));
}

void ReportPane::scrollToStart()
{
    scrollToLine(0);
    horizontalScrollBar()->setValue(0);
}

void ReportPane::scrollToEnd()
{
    // Pending ranges are applied first; otherwise maximum would predate the latest lines.
    if (scrollBarsPending_)
        updateScrollBars();
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

// Painting reads the scroll bars' values directly, so scrolling only needs a repaint.
void ReportPane::scrollContentsBy(int, int) { viewport()->update(); }

void ReportPane::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Rows are counted anew at another width; the line at the top stays at the top.
    qsizetype top = -1;
    // The old top line is found in the cache as counted at the old width, before
    // updateScrollBars() recounts at the new one, and only when the cache covers every line.
    if (rowScrolling() && rowsWidth_ >= 0 && rowsWidth_ != wrapWidth() &&
        rowStarts_.size() == size_t(spool_.size()) + 1) {
        const auto it = std::upper_bound(rowStarts_.begin(), rowStarts_.end(), verticalScrollBar()->value());
        top = qsizetype(it - rowStarts_.begin()) - 1;
    }
    updateScrollBars();
    if (top >= 0)
        scrollToLine(top);
}

void ReportPane::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    // The row height and all rows change with the font; only the longest line is remeasured, and
    // paintEvent() widens contentWidth_ again as wider lines come on screen.
    if (event->type() == QEvent::FontChange) {
        updateFonts();
        rowsWidth_ = -1;
        contentWidth_ = 0;
        if (longestLine_ >= 0) {
            const kb::ReportLine longest = spool_.at(longestLine_);
            contentWidth_ = QFontMetricsF(fontOf(longest)).horizontalAdvance(paintedText(longest.text));
        }
        updateScrollBars();
        viewport()->update();
    } else if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        viewport()->update();
    }
}

void ReportPane::pageDown()
{
    // When rowScrolling() holds or lines do not wrap, each step is one row, so the bar's own page
    // step serves; otherwise the bar counts lines of varying height and the jump comes from the
    // shown lines.
    if (rowScrolling() || !wrap_) {
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        return;
    }
    // The first line not wholly on screen comes to the top, so that nothing is skipped.
    const qreal room = viewport()->height();
    const qsizetype first = firstVisibleLine();
    qsizetype next = first;
    for (const Shown &s : shownLines()) {
        next = s.line;
        // This line's bottom passes the viewport, so it becomes the new top even when partly
        // visible.
        if (s.top + s.rows * lineHeight_ > room)
            break;
        next = s.line + 1;
    }
    // At least one line forward, so a line taller than the viewport does not stop paging.
    scrollToLine(std::max(next, first + 1));
}

void ReportPane::pageUp()
{
    if (rowScrolling() || !wrap_) {
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
        return;
    }
    // The lines above the top that fill a viewport come into view.
    const qreal room = viewport()->height() - kMargin;
    const qsizetype first = firstVisibleLine();
    qreal used = 0;
    qsizetype top = first;
    for (qsizetype i = first - 1; i >= 0; --i) {
        QTextLayout layout;
        used += layOut(layout, spool_.at(i), wrapWidth()) * lineHeight_;
        if (used > room)
            break;
        top = i;
    }
    // At least one line back, even when the line above alone is taller than the viewport.
    scrollToLine(std::min(top, first - 1));
}

// ---------------------------------------------------------------------------------------
// Painting

std::vector<ReportPane::Shown> ReportPane::shownLines() const
{
    std::vector<Shown> out;
    const qreal height = viewport()->height();
    const qreal width = wrap_ ? wrapWidth() : -1;
    // Starting above the margin by the top line's hidden rows puts its first visible row at the
    // top of the viewport.
    qreal top = kMargin - rowsAbove() * lineHeight_;
    // Layout stops once a line starts below the viewport; each shown line keeps its own layout for
    // paintEvent(), posAt() and pageDown() to reuse.
    for (qsizetype i = firstVisibleLine(); i < spool_.size() && top < height; ++i) {
        Shown s;
        s.line = i;
        s.top = top;
        s.layout = std::make_unique<QTextLayout>();
        s.rows = layOut(*s.layout, spool_.at(i), width);
        top += s.rows * lineHeight_;
        out.push_back(std::move(s));
    }
    return out;
}

void ReportPane::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    // Horizontal scrolling shifts the text only when unwrapped; wrapped text always starts at the
    // margin.
    const qreal dx = kMargin - (wrap_ ? 0 : horizontalScrollBar()->value());
    const bool selection = hasSelection();
    const Pos from = selectionStart(), to = selectionEnd();
    QTextCharFormat selected;
    selected.setBackground(palette().brush(QPalette::Highlight));
    selected.setForeground(palette().brush(QPalette::HighlightedText));
    bool wider = false;
    for (const Shown &s : shownLines()) {
        const kb::ReportLine line = spool_.at(s.line);
        QList<QTextLayout::FormatRange> ranges;
        // Only lines between the selection's ends get a format range, the first and last cut at
        // their columns.
        if (selection && s.line >= from.line && s.line <= to.line) {
            const int start = s.line == from.line ? from.column : 0;
            const int end = s.line == to.line ? to.column : int(line.text.size());
            if (end > start)
                ranges.append({start, end - start, selected});
            if (s.line < to.line) {
                // The end of a selected line shows as a little selected blank.
                const QTextLine lastRow = s.layout->lineAt(s.rows - 1);
                if (lastRow.isValid())
                    painter.fillRect(QRectF(dx + lastRow.naturalTextWidth(), s.top + lastRow.y(),
                                            lineHeight_ / 3, lineHeight_),
                                     palette().brush(QPalette::Highlight));
            }
        }
        // Colour 0 means the palette's text colour; any other value is read as RGB.
        painter.setPen(line.color != 0 ? QColor::fromRgb(line.color) : palette().color(QPalette::Text));
        s.layout->draw(&painter, QPointF(dx, s.top), ranges);
        // An unwrapped line is one row, so row 0's natural width is its painted width; a wider one
        // extends contentWidth_, and the scroll bars follow on a later pass of the event loop, not
        // during painting.
        if (!wrap_ && s.layout->lineCount() > 0) {
            const qreal w = s.layout->lineAt(0).naturalTextWidth();
            if (w > contentWidth_) {
                contentWidth_ = w;
                wider = true;
            }
        }
    }
    if (wider)
        scheduleScrollBars();
}

// ---------------------------------------------------------------------------------------
// Selection and keys

bool ReportPane::hasSelection() const { return anchor_ != cursor_ && !spool_.isEmpty(); }

void ReportPane::selectAll()
{
    if (spool_.isEmpty())
        return;
    anchor_ = Pos{0, 0};
    // The cursor goes past the last character of the last line, so that line is selected whole.
    cursor_ = Pos{spool_.size() - 1, int(spool_.last().text.size())};
    viewport()->update();
}

void ReportPane::clearSelection()
{
    // An anchor equal to the cursor is what hasSelection() treats as no selection.
    anchor_ = cursor_;
    viewport()->update();
}

QString ReportPane::selectedText() const
{
    if (!hasSelection())
        return {};
    const Pos from = selectionStart(), to = selectionEnd();
    QString out;
    // Columns are clamped to each line's length and lines joined by newlines, none after the last:
    // from column 2 of abcd to column 1 of xy gives cd, a newline and x.
    for (qsizetype i = from.line; i <= to.line && i < spool_.size(); ++i) {
        const QString text = spool_.at(i).text;
        const qsizetype start = i == from.line ? std::min<qsizetype>(from.column, text.size()) : 0;
        const qsizetype end = i == to.line ? std::min<qsizetype>(to.column, text.size()) : text.size();
        out += text.mid(start, std::max<qsizetype>(0, end - start));
        if (i < to.line)
            out += QLatin1Char('\n');
    }
    return out;
}

void ReportPane::copy() const
{
    if (hasSelection())
        QGuiApplication::clipboard()->setText(selectedText());
}

ReportPane::Pos ReportPane::posAt(const QPoint &point) const
{
    // Hit testing uses the same layouts as painting, so a click maps to the column drawn under it.
    const std::vector<Shown> shown = shownLines();
    if (shown.empty())
        return Pos{std::max<qsizetype>(0, spool_.size() - 1), 0};
    // The point moves into text coordinates by the margin and, when unwrapped, the horizontal
    // scroll.
    const qreal x = point.x() - kMargin + (wrap_ ? 0 : horizontalScrollBar()->value());
    for (const Shown &s : shown) {
        const qreal bottom = s.top + s.rows * lineHeight_;
        // Lines wholly above the point are skipped, except the last shown one, which catches
        // points below all the text.
        if (point.y() >= bottom && &s != &shown.back())
            continue;
        if (point.y() >= bottom)  // below the last line of the report
            return Pos{s.line, int(s.layout->text().size())};
        // The row is clamped, so a point in the margin above a line maps to its first row.
        const int row = std::clamp(int((point.y() - s.top) / lineHeight_), 0, s.rows - 1);
        const QTextLine line = s.layout->lineAt(row);
        return Pos{s.line, line.isValid() ? line.xToCursor(x) : 0};
    }
    return Pos{shown.back().line, 0};
}

bool ReportPane::event(QEvent *event)
{
    // Copying and selecting all belong to the pane while it has the focus, whatever shortcut
    // the window gives the same keys.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Accepting the override makes Qt deliver these keys to keyPressEvent() instead of firing
        // the window's shortcut.
        if (key == QKeySequence::Copy || key == QKeySequence::SelectAll) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void ReportPane::keyPressEvent(QKeyEvent *event)
{
    // Pending ranges are applied first so that End and paging use the current maximum.
    if (scrollBarsPending_)
        updateScrollBars();
    if (event == QKeySequence::Copy) {
        copy();
        return;
    }
    if (event == QKeySequence::SelectAll) {
        selectAll();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Home:
        scrollToStart();
        return;
    case Qt::Key_End:
        scrollToEnd();
        return;
    case Qt::Key_PageDown:
        pageDown();
        return;
    case Qt::Key_PageUp:
        pageUp();
        return;
    default:
        QAbstractScrollArea::keyPressEvent(event);  // the arrows
    }
}

void ReportPane::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const Pos at = posAt(event->position().toPoint());
    cursor_ = at;
    // With Shift held the old anchor stays, so the click extends the selection.
    if (!(event->modifiers() & Qt::ShiftModifier))
        anchor_ = at;
    selecting_ = true;
    viewport()->update();
}

void ReportPane::mouseMoveEvent(QMouseEvent *event)
{
    if (!selecting_ || !(event->buttons() & Qt::LeftButton))
        return;
    // Dragging past an edge scrolls on, a line or a step at a time.
    QPoint point = event->position().toPoint();
    const QRect area = viewport()->rect();
    if (point.y() < area.top())
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (point.y() > area.bottom())
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    if (point.x() < area.left())
        horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (point.x() > area.right())
        horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // Only the height is clamped, so posAt() lands on a shown line.
    point.setY(std::clamp(point.y(), area.top(), area.bottom()));
    cursor_ = posAt(point);
    viewport()->update();
}

void ReportPane::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        selecting_ = false;
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void ReportPane::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double click selects a word.
    if (event->button() != Qt::LeftButton)
        return;
    const Pos at = posAt(event->position().toPoint());
    const QString text = spool_.at(at.line).text;
    auto inWord = [&](qsizetype i) { return i >= 0 && i < text.size() && text[i].isLetterOrNumber(); };
    qsizetype start = std::min<qsizetype>(at.column, text.size()), end = start;
    // A click just after a word still selects it: in "ab cd" column 2 is the blank, so start and
    // end step back to 1 and then spread to columns 0 and 2, selecting ab.
    if (!inWord(start) && inWord(start - 1))
        --start, --end;
    while (inWord(start - 1))
        --start;
    while (inWord(end))
        ++end;
    anchor_ = Pos{at.line, int(start)};
    cursor_ = Pos{at.line, int(end)};
    // Clearing selecting_ keeps a move before release from dragging the word selection out.
    selecting_ = false;
    viewport()->update();
}

void ReportPane::contextMenuEvent(QContextMenuEvent *event)
{
    auto *menu = new QMenu(this);
    // The menu deletes itself once closed, so each right click builds a fresh one with current
    // enabled states.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *copyAction = menu->addAction(QStringLiteral("Копировать"));
    connect(copyAction, &QAction::triggered, this, [this] { copy(); });
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setEnabled(hasSelection());
    QAction *all = menu->addAction(QStringLiteral("Выделить всё"));
    connect(all, &QAction::triggered, this, [this] { selectAll(); });
    all->setShortcut(QKeySequence::SelectAll);
    all->setEnabled(!spool_.isEmpty());
    menu->popup(event->globalPos());
}

// ---------------------------------------------------------------------------------------
// Printing

void ReportPane::print(QPrinter *printer, const QString &documentTitle) const
{
    printer->setDocName(documentTitle);
    QPainter painter;
    if (!painter.begin(printer))
        return;
    // The pane's type at its size in points on the printer, 2 cm of blank round the text
    // and a line for the page number at the foot.
    QFont fonts[4];
    qreal rowHeight = 1;
    for (int i = 0; i < 4; ++i) {
        // The font is rebuilt for the printer's device, so printed type matches the screen's size
        // in points.
        fonts[i] = QFont(fonts_[i], printer);
        rowHeight = std::max(rowHeight, QFontMetricsF(fonts[i], printer).lineSpacing());
    }
    const QRectF paper = printer->pageLayout().paintRectPixels(printer->resolution());
    // Two centimetres in device pixels: at 600 dpi, 2 / 2.54 × 600 ≈ 472.
    const qreal margin = 2 / 2.54 * printer->resolution();
    // Two rows stay free below the body for the page number; the maxima keep at least one row of
    // room on small paper.
    const QRectF body(margin, margin, std::max<qreal>(paper.width() - 2 * margin, rowHeight),
                      std::max<qreal>(paper.height() - 2 * margin - 2 * rowHeight, rowHeight));
    // The pages asked for in the print dialog, all when none.
    const int firstPage = printer->fromPage() > 0 ? printer->fromPage() : 1;
    const int lastPage = printer->toPage() > 0 ? printer->toPage() : INT_MAX;

    int page = 1;
    qreal y = 0;
    bool begun = false;  // a page has been drawn on
    auto wanted = [&] { return page >= firstPage && page <= lastPage; };
    // Pages outside the range are counted but not drawn; newPage() comes only between drawn pages,
    // so output starts with the first wanted page.
    auto startPage = [&] {
        if (!wanted())
            return;
        if (begun)
            printer->newPage();
        begun = true;
    };
    auto endPage = [&] {
        if (!wanted())
            return;
        painter.setPen(Qt::black);
        painter.setFont(fonts[0]);
        // The number sits one row below the body, right-aligned.
        painter.drawText(QRectF(body.left(), body.bottom() + rowHeight, body.width(), rowHeight),
                         Qt::AlignRight | Qt::AlignVCenter, QString::number(page));
    };
    startPage();
    for (qsizetype i = 0; i < spool_.size() && page <= lastPage; ++i) {
        const kb::ReportLine line = spool_.at(i);
        QTextLayout layout;
        // Lines are laid out again at the body's width with the printer fonts, so wrapping follows
        // the paper, not the screen.
        const int rows = layOutText(layout, line.text, fonts[(line.bold ? 1 : 0) + (line.italic ? 2 : 0)],
                                    body.width(), rowHeight);
        for (int r = 0; r < rows && page <= lastPage; ++r) {
            // A row that would cross the body's bottom starts the next page first.
            if (y + rowHeight > body.height()) {
                endPage();
                ++page;
                y = 0;
                startPage();
            }
            if (wanted()) {
                const QTextLine row = layout.lineAt(r);
                painter.setPen(line.color != 0 ? QColor::fromRgb(line.color) : QColor(Qt::black));
                if (row.isValid())
                    row.draw(&painter, QPointF(body.left(), body.top() + y - row.y()));
            }
            y += rowHeight;
        }
    }
    // Stopping past lastPage means that page's footer was drawn on leaving it; otherwise the last
    // page still needs its number.
    if (page <= lastPage)
        endPage();
    painter.end();
}

bool ReportPane::printToPdf(const QString &file, const QString &documentTitle) const
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    print(&printer, documentTitle);
    // Success is judged only by the file existing afterwards.
    return QFile::exists(file);
}

}  // namespace ui
