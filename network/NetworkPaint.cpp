#include "network/NetworkPaint.h"

#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace network {

namespace {

// The steps of a line from a to b (image pixels) that lie inside an image of the given size,
// solid or dotted (one pixel drawn, two left out, counted along the line from a): the major
// coordinate moves one pixel a step, the minor one is carried in 32.32 fixed point and
// rounded to the nearest pixel.
struct LineSteps {
    bool steep = false;
    int first = 0, last = 0;  // the steps inside the image along the major coordinate
    int step = 1;             // 3 for a dotted line, which visits only the steps it draws
    int majorStep = 1;        // +1 or -1
    int major = 0;            // the major coordinate of step `first`
    int majorAdvance = 0;     // ... and how far it moves from one visited step to the next
    int minorSize = 0;
    qint64 minor = 0;         // the minor coordinate of step `first`, 32.32
    qint64 advance = 0;       // ... and how far it moves from one visited step to the next
};

// Inlined into the two walks: it runs once for each of a few hundred thousand edges.
Q_ALWAYS_INLINE LineSteps lineSteps(QPoint a, QPoint b, bool dotted, QSize size)
{
    LineSteps l;
    const int dx = b.x() - a.x(), dy = b.y() - a.y();
    l.steep = std::abs(dy) > std::abs(dx);
    const int steps = l.steep ? std::abs(dy) : std::abs(dx);
    l.majorStep = (l.steep ? dy : dx) >= 0 ? 1 : -1;
    const qint64 slope = steps == 0 ? 0 : (qint64(l.steep ? dx : dy) << 32) / steps;
    const int majorStart = l.steep ? a.y() : a.x();
    const int majorSize = l.steep ? size.height() : size.width();
    l.minorSize = l.steep ? size.width() : size.height();
    // Only the steps whose major coordinate lies inside the image.
    l.first = 0;
    l.last = steps;
    if (l.majorStep > 0) {
        l.first = std::max(l.first, -majorStart);
        l.last = std::min(l.last, majorSize - 1 - majorStart);
    } else {
        l.first = std::max(l.first, majorStart - (majorSize - 1));
        l.last = std::min(l.last, majorStart);
    }
    // A dotted line visits only the steps it draws: the first multiple of three from
    // `first` on, then every third.
    l.step = dotted ? 3 : 1;
    if (dotted && l.first % 3 != 0)
        l.first += 3 - l.first % 3;
    l.minor = (qint64(l.steep ? a.x() : a.y()) << 32) + (qint64(1) << 31) + slope * l.first;
    l.advance = slope * l.step;
    l.major = majorStart + l.first * l.majorStep;
    l.majorAdvance = l.step * l.majorStep;
    return l;
}

// Visits the pixels of a line from a to b inside an image of the given size (see
// LineSteps). Every way of drawing an edge walks it through here or through markLine, which
// visits the same pixels, so that all of them touch the same pixels.
template <typename Plot>
void walkLine(QPoint a, QPoint b, bool dotted, QSize size, Plot plot)
{
    LineSteps l = lineSteps(a, b, dotted, size);
    // The two orientations as loops of their own, so that the walk does not ask at each pixel
    // which coordinate is which.
    if (l.steep) {
        for (int i = l.first; i <= l.last; i += l.step, l.minor += l.advance, l.major += l.majorAdvance) {
            const int m = int(l.minor >> 32);
            if (unsigned(m) < unsigned(l.minorSize))
                plot(m, l.major);
        }
    } else {
        for (int i = l.first; i <= l.last; i += l.step, l.minor += l.advance, l.major += l.majorAdvance) {
            const int m = int(l.minor >> 32);
            if (unsigned(m) < unsigned(l.minorSize))
                plot(l.major, m);
        }
    }
}

// The dashes of a reference line: four pixels drawn, two left out, counted along the major
// coordinate from a, so that any part of the surface repainted on its own meets the same
// dashes.
constexpr int kDash = 4, kDashPeriod = 6;

template <typename Plot>
void walkDashed(QPoint a, QPoint b, QSize size, Plot plot)
{
    const bool steep = std::abs(b.y() - a.y()) > std::abs(b.x() - a.x());
    walkLine(a, b, false, size, [&](int x, int y) {
        if ((steep ? std::abs(y - a.y()) : std::abs(x - a.x())) % kDashPeriod < kDash)
            plot(x, y);
    });
}

// Marks the pixels walkLine visits with index in a table of one entry per pixel of an image
// of the given size, row by row: the same walk, with the entry reached by an index that moves
// along the line instead of being computed per pixel, and without asking for each pixel
// whether it lies inside when the whole line does. This is where a repaint of a hundred
// thousand rules spends most of its time.
void markLine(qint32 *owner, QPoint a, QPoint b, bool dotted, QSize size, qint32 index)
{
    const LineSteps l = lineSteps(a, b, dotted, size);
    if (l.first > l.last)
        return;
    const bool steep = l.steep;
    const int step = l.step, majorStep = l.majorStep, major = l.major, minorSize = l.minorSize;
    const int count = (l.last - l.first) / step + 1;
    qint64 minor = l.minor;
    const qint64 advance = l.advance;
    // The minor coordinate moves one way only: the line lies inside when both ends do.
    const int m0 = int(minor >> 32), m1 = int((minor + advance * (count - 1)) >> 32);
    const bool inside = unsigned(m0) < unsigned(minorSize) && unsigned(m1) < unsigned(minorSize);
    const qsizetype width = size.width();
    if (steep) {
        // Rows move by the major step; the column is the minor coordinate.
        qsizetype row = qsizetype(major) * width;
        const qsizetype rowStep = qsizetype(step * majorStep) * width;
        if (inside) {
#pragma GCC unroll 4
            for (int k = 0; k < count; ++k, minor += advance, row += rowStep)
                owner[row + (minor >> 32)] = index;
        } else {
            for (int k = 0; k < count; ++k, minor += advance, row += rowStep) {
                const int m = int(minor >> 32);
                if (unsigned(m) < unsigned(minorSize))
                    owner[row + m] = index;
            }
        }
    } else {
        qsizetype column = major;
        const int columnStep = step * majorStep;
        if (inside) {
#pragma GCC unroll 4
            for (int k = 0; k < count; ++k, minor += advance, column += columnStep)
                owner[(minor >> 32) * width + column] = index;
        } else {
            for (int k = 0; k < count; ++k, minor += advance, column += columnStep) {
                const int m = int(minor >> 32);
                if (unsigned(m) < unsigned(minorSize))
                    owner[qsizetype(m) * width + column] = index;
            }
        }
    }
}

// A shape stamp as it is copied: its pixels that are not transparent, made opaque, in runs
// row by row, so that stamping copies the runs instead of testing every pixel of the stamp.
struct Shape {
    Shape() = default;
    explicit Shape(const QImage &stamp) : size(stamp.size()), pixels(stamp.convertToFormat(QImage::Format_ARGB32))
    {
        const bool alpha = stamp.hasAlphaChannel();
        rows.resize(size_t(size.height()));
        for (int y = 0; y < size.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(pixels.scanLine(y));
            for (int x = 0; x < size.width();) {
                if (alpha && qAlpha(line[x]) == 0) {
                    ++x;
                    continue;
                }
                const int start = x;
                for (; x < size.width() && (!alpha || qAlpha(line[x]) != 0); ++x)
                    line[x] |= 0xff000000u;
                rows[size_t(y)].push_back({start, x});
            }
        }
    }
    QSize size;
    QImage pixels;
    std::vector<std::vector<std::pair<int, int>>> rows;  // [start, end) of each run
};

// The picture is composed in an image of the area being painted and handed to the painter in
// one piece. Shapes and labels are stamps that the painter itself draws once per repaint and
// that are then copied to each vertex, so every vertex looks exactly as if it had been drawn
// there; edges are rasterised directly. A network of ten thousand rules then repaints in a
// few milliseconds instead of the better part of a second.
class Canvas {
public:
    // Composes in the given image, made the size of the area when it is not.
    Canvas(const QRect &area, QImage &image, bool clear = true) : area_(area), image_(image)
    {
        if (image_.size() != area.size() || image_.format() != QImage::Format_RGB32) {
            image_ = QImage(area.size(), QImage::Format_RGB32);
            clear = true;
        }
        if (clear)
            image_.fill(Qt::white);
        limit_ = image_.rect();
    }
    QImage &image() { return image_; }
    const QRect &area() const { return area_; }

    // A line from a to b (surface pixels), solid or dotted (one pixel drawn, two left out,
    // counted along the line from a).
    void line(QPoint a, QPoint b, QRgb colour, bool dotted)
    {
        uchar *const bits = image_.bits();
        const qsizetype stride = image_.bytesPerLine();
        walkLine(a - area_.topLeft(), b - area_.topLeft(), dotted, image_.size(),
                 [=](int x, int y) { reinterpret_cast<QRgb *>(bits + y * stride)[x] = colour; });
    }

    // A reference line from a to b (surface pixels), dashed.
    void dashedLine(QPoint a, QPoint b, QRgb colour)
    {
        uchar *const bits = image_.bits();
        const qsizetype stride = image_.bytesPerLine();
        walkDashed(a - area_.topLeft(), b - area_.topLeft(), image_.size(),
                   [=](int x, int y) { reinterpret_cast<QRgb *>(bits + y * stride)[x] = colour; });
    }

    // Stamps are copied only into this part of the surface (the whole area unless set).
    void limitTo(const QRect &surfaceRect) { limit_ = surfaceRect.translated(-area_.topLeft()).intersected(image_.rect()); }
    void unlimit() { limit_ = image_.rect(); }

    // Copies a stamp with its top-left corner at p (surface pixels). Transparent pixels of a
    // stamp with an alpha channel leave the picture as it is.
    void stamp(const QImage &s, QPoint p)
    {
        p -= area_.topLeft();
        const QRect target = QRect(p, s.size()).intersected(limit_);
        if (target.isEmpty())
            return;
        const int sx = target.x() - p.x(), sy = target.y() - p.y();
        const bool opaque = !s.hasAlphaChannel();
        // The rows are reached from the first one: asking the images for each row checks
        // each time whether they are shared, which costs more than a short row's copy.
        const qsizetype sourceLine = s.bytesPerLine(), pictureLine = image_.bytesPerLine();
        const uchar *source = s.constBits() + qsizetype(sy) * sourceLine;
        uchar *picture = image_.bits() + qsizetype(target.y()) * pictureLine;
        for (int row = 0; row < target.height(); ++row, source += sourceLine, picture += pictureLine) {
            const QRgb *from = reinterpret_cast<const QRgb *>(source) + sx;
            QRgb *to = reinterpret_cast<QRgb *>(picture) + target.x();
            if (opaque) {
                std::memcpy(to, from, size_t(target.width()) * sizeof(QRgb));
            } else {
                for (int col = 0; col < target.width(); ++col)
                    if (qAlpha(from[col]) != 0)
                        to[col] = from[col] | 0xff000000u;
            }
        }
    }

    // Copies a shape with its top-left corner at p (surface pixels), as stamp() copies the
    // stamp it was made from.
    void stamp(const Shape &s, QPoint p)
    {
        p -= area_.topLeft();
        const QRect target = QRect(p, s.size).intersected(limit_);
        if (target.isEmpty())
            return;
        const int sx = target.x() - p.x(), sy = target.y() - p.y();
        const int ex = sx + target.width();
        const qsizetype sourceLine = s.pixels.bytesPerLine(), pictureLine = image_.bytesPerLine();
        const uchar *source = s.pixels.constBits() + qsizetype(sy) * sourceLine;
        uchar *picture = image_.bits() + qsizetype(target.y()) * pictureLine;
        for (int row = 0; row < target.height(); ++row, source += sourceLine, picture += pictureLine) {
            const QRgb *from = reinterpret_cast<const QRgb *>(source);
            QRgb *to = reinterpret_cast<QRgb *>(picture) + target.x() - sx;
            for (const auto &[start, end] : s.rows[size_t(sy + row)]) {
                const int a = std::max(start, sx), b = std::min(end, ex);
                if (a < b)
                    std::memcpy(to + a, from + a, size_t(b - a) * sizeof(QRgb));
            }
        }
    }

private:
    QRect area_;
    QImage &image_;
    QRect limit_;
};

// The faded colour of a part of the picture out of focus: most of the way to white.
QRgb faded(QRgb c)
{
    auto f = [](int v) { return 255 - (255 - v) * 3 / 10; };
    return qRgba(f(qRed(c)), f(qGreen(c)), f(qBlue(c)), qAlpha(c));
}

QImage fadedImage(const QImage &s)
{
    QImage out = s.convertToFormat(s.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            line[x] = faded(line[x]);
    }
    return out;
}

// A shape drawn by the painter on a transparent stamp; origin is where the vertex centre lies.
QImage shapeStamp(QSize size, QColor pen, QColor brush, bool rectangle)
{
    QImage s(size, QImage::Format_ARGB32);
    s.fill(Qt::transparent);
    QPainter p(&s);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(pen, 1));
    p.setBrush(brush);
    if (rectangle)
        p.drawRect(1, 1, 9, 5);  // (x-5, y-3) with the stamp at (x-6, y-4)
    else
        p.drawEllipse(1, 1, 9, 9);  // (x-5, y-5) with the stamp at (x-6, y-6)
    return s;
}

// A label written in black on an opaque white ground, as wide as its text advances.
QImage labelStamp(const QString &text, const QFont &font, const QFontMetrics &metrics)
{
    QImage s(std::max(1, metrics.horizontalAdvance(text)), metrics.height(), QImage::Format_RGB32);
    s.fill(Qt::white);
    {
        QPainter p(&s);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QPoint(0, metrics.ascent()), text);
    }
    // An image keeps the paint engine it was painted with for as long as it lives, more than
    // the stamp itself; the kept stamp is a copy without one (twenty thousand entities'
    // labels would otherwise hold some 30 MiB of engines).
    return s.copy();
}

// Rule numbers are written digit by digit from the ten stamps of each font, in full colour
// or faded.
struct Digits {
    explicit Digits(const QFont &f)
        : font(f), metrics(f)
    {
        for (int d = 0; d < 10; ++d) {
            glyph[0][d] = labelStamp(QString(QChar(u'0' + d)), font, metrics);
            glyph[1][d] = fadedImage(glyph[0][d]);
        }
    }
    void write(Canvas &canvas, QPoint topLeft, const QString &text, bool dim) const
    {
        for (QChar c : text) {
            if (c.isDigit()) {
                const QImage &g = glyph[dim ? 1 : 0][c.digitValue()];
                canvas.stamp(g, topLeft);
                topLeft.rx() += g.width();
            } else {
                const QImage s = labelStamp(QString(c), font, metrics);
                canvas.stamp(dim ? fadedImage(s) : s, topLeft);
                topLeft.rx() += s.width();
            }
        }
    }
    QFont font;
    QFontMetrics metrics;
    QImage glyph[2][10];
};

// Which vertices and edges are in full colour: with no focus, all of them; with a focus, the
// focused vertices, their edges and the vertices at the other ends of those edges.
struct Lit {
    QList<bool> vertex;
    QList<bool> edge;
    QList<bool> reference;
    bool all = true;

    Lit(const QList<DDec> &drawn, const LoadedNetwork &network, const ViewState &view)
    {
        if (!view.hasFocus())
            return;
        all = false;
        const qsizetype count = drawn.size();
        vertex.fill(false, count);
        edge.fill(false, network.edges.size());
        reference.fill(false, network.references.size());
        QList<bool> focus(count, false);
        bool any = false;
        for (qsizetype p = 0; p < count; ++p) {
            const DDec &d = drawn[p];
            focus[p] = d.rule ? d.id == view.focusRule : d.id == view.focusEntity;
            if (focus[p])
                vertex[p] = any = true;
        }
        // A focus on a vertex this picture does not hold would fade all of it.
        if (!any) {
            all = true;
            vertex.clear();
            edge.clear();
            reference.clear();
            return;
        }
        auto light = [&](const QList<DReb> &lines, QList<bool> &lit) {
            for (qsizetype i = 0; i < lines.size(); ++i) {
                const DReb &e = lines[i];
                const qsizetype from = count - e.from, to = count - e.to;
                if (e.from < 1 || e.to < 1 || from < 0 || to < 0)
                    continue;
                if (focus[from] || focus[to]) {
                    lit[i] = true;
                    vertex[from] = vertex[to] = true;
                }
            }
        };
        light(network.edges, edge);
        light(network.references, reference);
    }
    bool vertexLit(qsizetype p) const { return all || vertex[p]; }
    bool edgeLit(qsizetype i) const { return all || edge[i]; }
    bool referenceLit(qsizetype i) const { return all || reference[i]; }
};

// The picture's layout: the drawn list with the labels placed, those of the vertices in full
// colour first.
QList<DDec> layOut(const QSize &size, const LoadedNetwork &network, const ViewState &view, const QFont &font,
                   LabelWidths *widths)
{
    QList<DDec> drawn = placeVertices(network, size.width(), size.height(), view, network.marks);
    const Lit lit(drawn, network, view);
    placeLabels(drawn, view, font, size.width(), lit.vertex, widths);
    return drawn;
}

// Calls draw(from, to, edge, full, i) for every edge whose two vertices are drawn (from and to
// their list positions, i the edge's), in the order the picture needs them: the faded edges
// first, the edges in focus (full colour) over them.
template <typename Draw>
void forEachEdge(const LoadedNetwork &network, qsizetype count, const Lit &lit, Draw draw)
{
    const DReb *edges = network.edges.constData();
    const qsizetype edgeCount = network.edges.size();
    for (int round = lit.all ? 1 : 0; round < 2; ++round) {
        for (qsizetype i = 0; i < edgeCount; ++i) {
            const DReb &e = edges[i];
            const bool full = lit.edgeLit(i);
            if (full != (round == 1))
                continue;
            const qsizetype from = count - e.from, to = count - e.to;
            if (e.from < 1 || e.to < 1 || from < 0 || to < 0)
                continue;  // an edge to a vertex that is not there draws nothing
            draw(from, to, e, full, i);
        }
    }
}

// Calls draw(from, to, full, i) for every reference line whose two vertices are drawn, the
// faded ones first, as forEachEdge.
template <typename Draw>
void forEachReference(const LoadedNetwork &network, qsizetype count, const Lit &lit, Draw draw)
{
    for (int round = lit.all ? 1 : 0; round < 2; ++round) {
        for (qsizetype i = 0; i < network.references.size(); ++i) {
            const DReb &e = network.references[i];
            const bool full = lit.referenceLit(i);
            if (full != (round == 1))
                continue;
            const qsizetype from = count - e.from, to = count - e.to;
            if (e.from < 1 || e.to < 1 || from < 0 || to < 0)
                continue;
            draw(from, to, full, i);
        }
    }
}

QRgb referenceColour(bool full) { return full ? kViolet.rgb() : faded(kViolet.rgb()); }

// Where the vertices are and whether their rule fired, packed tight: the edges look their
// ends up here in no order, and the drawn list is many times larger.
struct Spot {
    int x, y;
    bool fired;
};
std::vector<Spot> spotsOf(const QList<DDec> &drawn)
{
    std::vector<Spot> spots;
    spots.reserve(size_t(drawn.size()));
    for (const DDec &d : drawn)
        spots.push_back({d.x, d.y, d.fired});
    return spots;
}

// The colour of an edge: red when the rule at either end fired, faded out of focus.
template <typename End>
QRgb edgeColour(const End &a, const End &b, bool full)
{
    const QRgb colour = (a.fired || b.fired ? kRed : kSilver).rgb();
    return full ? colour : faded(colour);
}

// The box of a rule: 0 white, 1 fired, 2 known to the dialogue only through LOUT.
int ruleKind(const SittingMarks &marks, qint64 ruleId)
{
    if (!marks.hasDialogRows)
        return 0;
    const auto row = marks.lresOfRule.constFind(ruleId);
    if (row == marks.lresOfRule.constEnd())
        return 0;
    return *row == 1 ? 1 : 2;
}

QFont weighted(QFont font, bool bold)
{
    font.setBold(bold);
    return font;
}

// Everything of a vertex that is painted over the edges: its shape and its label, as stamps.
class VertexPainter {
public:
    VertexPainter(const QFont &font, const ViewState &view, const SittingMarks &marks, bool withFaded,
                  PaintCache &kept)
        : view_(view), marks_(marks), kept_(kept), regular_(weighted(font, false)), bold_(weighted(font, true)),
          regularMetrics_(regular_), regularDigits_(regular_), boldDigits_(bold_)
    {
        for (int f = 0; f < (withFaded ? 2 : 1); ++f) {
            for (int k = 0; k < 3; ++k)
                ruleShape_[f][k] = Shape(f ? fadedImage(rule_[0][k]) : rule_[0][k]);
            for (int l = 0; l < 2; ++l)
                for (int v = 0; v < 2; ++v)
                    entityShape_[f][l][v] = Shape(f ? fadedImage(entity_[0][l][v]) : entity_[0][l][v]);
        }
        if (kept.labelFont != regular_) {
            kept.labels.clear();
            kept.fadedLabels.clear();
            kept.labelFont = regular_;
        }
    }

    // The part of the surface that the vertex's stamps can cover.
    static QRect box(const DDec &d)
    {
        const QRect shape(d.x - 6, d.y - 6, 12, 12);
        return d.label.isEmpty() ? shape : d.label.united(shape);
    }

    void paint(Canvas &canvas, const DDec &d, bool dim)
    {
        const int faded = dim ? 1 : 0;
        if (d.rule) {
            canvas.stamp(ruleShape_[faded][ruleKind(marks_, d.id)], QPoint(d.x - 6, d.y - 4));
            // Bold marks the rules of the highlighted subtask; with none highlighted, none.
            const bool strong = view_.highlightedSubtask != 0 && d.subtask == view_.highlightedSubtask;
            if (!d.label.isEmpty())
                (strong ? boldDigits_ : regularDigits_).write(canvas, d.label.topLeft(), d.labelText, dim);
        } else {
            const bool valued = marks_.factsWithValue.contains(d.id);
            canvas.stamp(entityShape_[faded][d.leaf ? 1 : 0][valued ? 1 : 0], QPoint(d.x - 6, d.y - 6));
            if (!d.label.isEmpty()) {
                QHash<QString, QImage> &names = kept_.labels;
                auto label = names.constFind(d.labelText);
                if (label == names.constEnd())
                    label = names.insert(d.labelText, labelStamp(d.labelText, regular_, regularMetrics_));
                if (dim) {
                    auto pale = kept_.fadedLabels.constFind(d.labelText);
                    if (pale == kept_.fadedLabels.constEnd())
                        pale = kept_.fadedLabels.insert(d.labelText, fadedImage(*label));
                    canvas.stamp(*pale, d.label.topLeft());
                } else {
                    canvas.stamp(*label, d.label.topLeft());
                }
            }
        }
    }

private:
    const ViewState &view_;
    const SittingMarks &marks_;
    PaintCache &kept_;
    QFont regular_, bold_;
    QFontMetrics regularMetrics_;
    Digits regularDigits_, boldDigits_;
    // [kind]: the rule's white, fired and LOUT boxes.
    QImage rule_[1][3] = {{shapeStamp({12, 8}, kRed, Qt::white, true), shapeStamp({12, 8}, kRed, kRed, true),
                           shapeStamp({12, 8}, kGray, kGray, true)}};
    // [leaf][valued]
    QImage entity_[1][2][2] = {{{shapeStamp({12, 12}, kBlue, Qt::white, false), shapeStamp({12, 12}, kBlue, kBlue, false)},
                                {shapeStamp({12, 12}, kLime, Qt::white, false), shapeStamp({12, 12}, kLime, kLime, false)}}};
    // The same as shapes, [faded] in front.
    Shape ruleShape_[2][3];
    Shape entityShape_[2][2][2];
};

// The largest surface whose whole picture is kept between repaints (about 4 MiB for each of
// its three layers); a larger one is composed anew for each repaint of its visible part.
constexpr qint64 kKeptPixels = 2560 * 1600;

bool sameView(const ViewState &a, const ViewState &b)
{
    return a.goal == b.goal && a.zoom == b.zoom && a.vertical == b.vertical &&
           a.highlightedSubtask == b.highlightedSubtask && a.ordered == b.ordered &&
           a.focusEntity == b.focusEntity && a.focusRule == b.focusRule;
}

// Whether the kept picture shows this network in this view at this size, whatever its marks.
bool keptPictureFits(const PaintCache &kept, const QSize &size, const LoadedNetwork &network, const ViewState &view,
                     const QFont &font)
{
    return !kept.picture.isNull() && kept.picture.size() == size && sameView(kept.view, view) &&
           kept.font == font && kept.vertices == network.vertices.constData() &&
           kept.edges == network.edges.constData() && kept.drawn.size() == network.vertices.size() &&
           kept.order == network.orderedPlace.constData() && kept.loading == network.loading;
}

// The picture of the edges alone for the pixels [first, first + count) of the surface (row by
// row): the colour of the edge drawn last there, white where none was.
void edgesInto(const PaintCache &kept, QRgb *picture, qsizetype first, qsizetype count)
{
    const qint32 *owner = kept.owner.data() + first;
    const QRgb *colours = kept.edgeColours.data();
    const QRgb white = 0xffffffffu;
    picture += first;
    for (qsizetype i = 0; i < count; ++i)
        picture[i] = owner[i] < 0 ? white : colours[owner[i]];
}

// Composes the whole surface into the kept layers: which edge was drawn last at each pixel,
// the colour of each edge, and the picture with the vertices over the edges. The edges only
// mark the pixels they own, one store a pixel; the colours go in afterwards in one sweep.
void composeKept(PaintCache &kept, const QSize &size, const LoadedNetwork &network, const ViewState &view,
                 const QFont &font, const QList<DDec> &drawn)
{
    const QRect surface(QPoint(0, 0), size);
    const Lit lit(drawn, network, view);
    const qsizetype pixels = qsizetype(size.width()) * size.height();
    kept.owner.assign(size_t(pixels), -1);
    // The reference lines own their pixels after the edges, as entries past the edges'.
    const qsizetype edgeCount = network.edges.size();
    kept.edgeColours.assign(size_t(edgeCount + network.references.size()), 0);
    {
        qint32 *const owner = kept.owner.data();
        const std::vector<Spot> spots = spotsOf(drawn);
        forEachEdge(network, drawn.size(), lit, [&](qsizetype from, qsizetype to, const DReb &e, bool full, qsizetype i) {
            const Spot &a = spots[size_t(from)], &b = spots[size_t(to)];
            const QPoint pa(a.x, a.y), pb(b.x, b.y);
            if (!QRect(pa, pb).normalized().adjusted(-1, -1, 1, 1).intersects(surface))
                return;
            kept.edgeColours[size_t(i)] = edgeColour(a, b, full);
            const qint32 index = qint32(i);
            markLine(owner, pa, pb, !e.conclusion, size, index);
        });
        const qsizetype width = size.width();
        forEachReference(network, drawn.size(), lit, [&](qsizetype from, qsizetype to, bool full, qsizetype i) {
            const Spot &a = spots[size_t(from)], &b = spots[size_t(to)];
            const QPoint pa(a.x, a.y), pb(b.x, b.y);
            if (!QRect(pa, pb).normalized().adjusted(-1, -1, 1, 1).intersects(surface))
                return;
            kept.edgeColours[size_t(edgeCount + i)] = referenceColour(full);
            const qint32 index = qint32(edgeCount + i);
            walkDashed(pa, pb, size, [&](int x, int y) { owner[qsizetype(y) * width + x] = index; });
        });
    }
    if (kept.picture.size() != size || kept.picture.format() != QImage::Format_RGB32)
        kept.picture = QImage(size, QImage::Format_RGB32);
    // 32-bit RGB lines have no padding: pixel i of the picture is pixel i of the owners.
    edgesInto(kept, reinterpret_cast<QRgb *>(kept.picture.bits()), 0, pixels);
    Canvas canvas(surface, kept.picture, false);
    VertexPainter vertices(font, view, network.marks, !lit.all, kept);
    for (qsizetype p = 0; p < drawn.size(); ++p)
        vertices.paint(canvas, drawn[p], !lit.vertexLit(p));
    kept.view = view;
    kept.font = font;
    kept.vertices = network.vertices.constData();
    kept.edges = network.edges.constData();
    kept.order = network.orderedPlace.constData();
    kept.loading = network.loading;
    kept.drawn = drawn;
    kept.marks = network.marks;
    kept.partial = false;
}

// Brings the kept picture from the marks it was painted with to the network's: the edges of
// the rules whose firing changed are given their new colour where they were the last to be
// drawn, and the tiles where something changed are composed again from the edges and every
// vertex over them, in the order of a whole repaint. The picture is then the same as a whole
// repaint's.
void updateKept(PaintCache &kept, const LoadedNetwork &network, const ViewState &view, const QFont &font)
{
    const SittingMarks &before = kept.marks, &after = network.marks;
    QList<DDec> &drawn = kept.drawn;
    const qsizetype count = drawn.size();
    const QSize size = kept.picture.size();
    constexpr int tile = 16;
    const int columns = (size.width() + tile - 1) / tile, rows = (size.height() + tile - 1) / tile;
    std::vector<uchar> dirty(size_t(columns) * size_t(rows), 0);
    auto markRect = [&](const QRect &r) {
        const QRect in = r.intersected(QRect(QPoint(0, 0), size));
        if (in.isEmpty())
            return;
        for (int ty = in.top() / tile; ty <= in.bottom() / tile; ++ty)
            for (int tx = in.left() / tile; tx <= in.right() / tile; ++tx)
                dirty[size_t(ty) * columns + tx] = 1;
    };

    std::vector<uchar> firedChanged(size_t(count), 0);
    bool anyFired = false, any = false;
    for (qsizetype p = 0; p < count; ++p) {
        DDec &d = drawn[p];
        bool changed;
        if (d.rule) {
            const bool fired = after.fired(d.id);
            if (fired != d.fired) {
                firedChanged[size_t(p)] = 1;
                anyFired = true;
                d.fired = fired;
            }
            changed = ruleKind(before, d.id) != ruleKind(after, d.id);
        } else {
            changed = before.factsWithValue.contains(d.id) != after.factsWithValue.contains(d.id);
        }
        if (changed) {
            markRect(QRect(d.x - 6, d.y - 6, 12, 12));
            any = true;
        }
    }
    kept.marks = after;
    kept.partial = true;

    const Lit lit(drawn, network, view);
    if (anyFired) {
        const qint32 *const owner = kept.owner.data();
        const qsizetype width = size.width();
        for (qsizetype i = 0; i < network.edges.size(); ++i) {
            const DReb &e = network.edges[i];
            const qsizetype from = count - e.from, to = count - e.to;
            if (e.from < 1 || e.to < 1 || from < 0 || to < 0)
                continue;
            if (!firedChanged[size_t(from)] && !firedChanged[size_t(to)])
                continue;
            const DDec &a = drawn[from], &b = drawn[to];
            const QRgb colour = edgeColour(a, b, lit.edgeLit(i));
            if (colour == kept.edgeColours[size_t(i)])
                continue;
            kept.edgeColours[size_t(i)] = colour;
            // Where the edge was the last drawn, the picture changes.
            const qint32 index = qint32(i);
            walkLine(QPoint(a.x, a.y), QPoint(b.x, b.y), !e.conclusion, size, [&](int x, int y) {
                if (owner[y * width + x] == index) {
                    dirty[size_t(y / tile) * columns + x / tile] = 1;
                    any = true;
                }
            });
        }
    }
    if (!any)
        return;

    // The dirty tiles start again from the edges alone...
    QRgb *const picture = reinterpret_cast<QRgb *>(kept.picture.bits());
    for (int ty = 0; ty < rows; ++ty)
        for (int tx = 0; tx < columns; ++tx) {
            if (!dirty[size_t(ty) * columns + tx])
                continue;
            const int x = tx * tile, w = std::min(tile, size.width() - x);
            for (int y = ty * tile; y < std::min((ty + 1) * tile, size.height()); ++y)
                edgesInto(kept, picture, qsizetype(y) * size.width() + x, w);
        }
    // ... and every vertex that meets one of them is stamped there again, in the same order.
    const QRect surface(QPoint(0, 0), size);
    Canvas canvas(surface, kept.picture, false);
    VertexPainter vertices(font, view, after, !lit.all, kept);
    for (qsizetype p = 0; p < count; ++p) {
        const QRect box = VertexPainter::box(drawn[p]).intersected(surface);
        if (box.isEmpty())
            continue;
        for (int ty = box.top() / tile; ty <= box.bottom() / tile; ++ty)
            for (int tx = box.left() / tile; tx <= box.right() / tile; ++tx) {
                if (!dirty[size_t(ty) * columns + tx])
                    continue;
                canvas.limitTo(QRect(tx * tile, ty * tile, tile, tile));
                vertices.paint(canvas, drawn[p], !lit.vertexLit(p));
            }
    }
}

}  // namespace

void PaintCache::forgetPicture()
{
    picture = QImage();
    edgeColours = {};
    owner = {};
    drawn = {};
    vertices = nullptr;
    edges = nullptr;
    order = nullptr;
}

QList<DDec> paintNetwork(QPainter &painter, const QSize &size, const LoadedNetwork &network,
                         const ViewState &view, const QFont &font, const QRect &clipArea,
                         PaintCache *cache)
{
    const QRect surface(QPoint(0, 0), size);
    const QRect clip = clipArea.isEmpty() ? surface : clipArea.intersected(surface);
    if (view.goal == 0) {
        painter.fillRect(clip, Qt::white);
        return {};
    }

    // A picture kept from the last repaint of the same network, view and size needs at most
    // the change of the marks since then.
    if (cache && keptPictureFits(*cache, size, network, view, font)) {
        updateKept(*cache, network, view, font);
        if (!clip.isEmpty())
            painter.drawImage(clip.topLeft(), cache->picture, clip);
        return cache->drawn;
    }

    PaintCache local;
    PaintCache &kept = cache ? *cache : local;
    kept.forgetPicture();
    const QList<DDec> drawn = layOut(size, network, view, font, &kept.widths);
    if (clip.isEmpty())
        return drawn;
    if (cache && clip == surface && qint64(size.width()) * size.height() <= kKeptPixels) {
        composeKept(kept, size, network, view, font, drawn);
        painter.drawImage(QPoint(0, 0), kept.picture);
        return drawn;
    }
    Canvas canvas(clip, kept.canvas);
    const Lit lit(drawn, network, view);

    // Edges first, so that the vertices are drawn over them; an edge is red when its rule
    // fired. Out of focus they are faded, and the edges in focus come over them.
    forEachEdge(network, drawn.size(), lit, [&](qsizetype from, qsizetype to, const DReb &e, bool full, qsizetype) {
        const DDec &a = drawn[from], &b = drawn[to];
        const QPoint pa(a.x, a.y), pb(b.x, b.y);
        if (!QRect(pa, pb).normalized().adjusted(-1, -1, 1, 1).intersects(clip))
            return;
        canvas.line(pa, pb, edgeColour(a, b, full), !e.conclusion);
    });
    // The references of expressions over the edges: a line of their own, never mistaken for
    // an edge of the network.
    forEachReference(network, drawn.size(), lit, [&](qsizetype from, qsizetype to, bool full, qsizetype) {
        const DDec &a = drawn[from], &b = drawn[to];
        const QPoint pa(a.x, a.y), pb(b.x, b.y);
        if (!QRect(pa, pb).normalized().adjusted(-1, -1, 1, 1).intersects(clip))
            return;
        canvas.dashedLine(pa, pb, referenceColour(full));
    });

    // Vertices, the highest number first, so that the goal is drawn last.
    VertexPainter vertices(font, view, network.marks, !lit.all, kept);
    for (qsizetype p = 0; p < drawn.size(); ++p) {
        const DDec &d = drawn[p];
        if (VertexPainter::box(d).intersects(clip))
            vertices.paint(canvas, d, !lit.vertexLit(p));
    }
    painter.drawImage(clip.topLeft(), canvas.image());
    return drawn;
}

QList<DDec> paintNetworkVector(QPainter &painter, const QSize &size, const LoadedNetwork &network,
                               const ViewState &view, const QFont &font)
{
    const QRect surface(QPoint(0, 0), size);
    painter.fillRect(surface, Qt::white);
    if (view.goal == 0)
        return {};
    const SittingMarks &marks = network.marks;
    const QList<DDec> drawn = layOut(size, network, view, font, nullptr);
    const Lit lit(drawn, network, view);
    auto colour = [](const QColor &c, bool full) { return full ? c : QColor::fromRgba(faded(c.rgba())); };

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    forEachEdge(network, drawn.size(), lit, [&](qsizetype from, qsizetype to, const DReb &e, bool full, qsizetype) {
        const DDec &a = drawn[from], &b = drawn[to];
        QPen pen(colour(a.fired || b.fired ? kRed : kSilver, full), 1);
        if (!e.conclusion)
            pen.setDashPattern({1, 2});  // one dot drawn, two left out, as on the screen
        painter.setPen(pen);
        painter.drawLine(a.x, a.y, b.x, b.y);
    });
    forEachReference(network, drawn.size(), lit, [&](qsizetype from, qsizetype to, bool full, qsizetype) {
        const DDec &a = drawn[from], &b = drawn[to];
        QPen pen(colour(kViolet, full), 1);
        pen.setDashPattern({qreal(kDash), qreal(kDashPeriod - kDash)});
        painter.setPen(pen);
        painter.drawLine(a.x, a.y, b.x, b.y);
    });
    const qsizetype count = drawn.size();
    QFont regular = font;
    regular.setBold(false);
    QFont bold = font;
    bold.setBold(true);
    for (qsizetype p = 0; p < count; ++p) {
        const DDec &d = drawn[p];
        const bool full = lit.vertexLit(p);
        if (d.rule) {
            QColor pen = kRed, brush = Qt::white;
            if (marks.hasDialogRows) {
                const auto row = marks.lresOfRule.constFind(d.id);
                if (row != marks.lresOfRule.constEnd()) {
                    if (*row == 1)
                        brush = kRed;
                    else
                        pen = brush = kGray;
                }
            }
            painter.setPen(QPen(colour(pen, full), 1));
            painter.setBrush(colour(brush, full));
            painter.drawRect(d.x - 5, d.y - 3, 10, 6);
        } else {
            const QColor line = d.leaf ? kLime : kBlue;
            painter.setPen(QPen(colour(line, full), 1));
            painter.setBrush(colour(marks.factsWithValue.contains(d.id) ? line : QColor(Qt::white), full));
            painter.drawEllipse(d.x - 5, d.y - 5, 10, 10);
        }
        if (d.label.isEmpty())
            continue;
        const bool strong = d.rule && view.highlightedSubtask != 0 && d.subtask == view.highlightedSubtask;
        painter.setFont(strong ? bold : regular);
        painter.fillRect(d.label, Qt::white);
        painter.setPen(colour(Qt::black, full));
        painter.drawText(QPoint(d.label.left(), d.label.top() + QFontMetrics(strong ? bold : regular).ascent()),
                         d.labelText);
    }
    painter.restore();
    return drawn;
}

}  // namespace network
