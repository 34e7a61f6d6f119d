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

// The picture is composed in an image of the area being painted and handed to the painter in
// one piece. Shapes and labels are stamps that the painter itself draws once per repaint and
// that are then copied to each vertex, so every vertex looks exactly as if it had been drawn
// there; edges are rasterised directly. A network of ten thousand rules then repaints in a
// few milliseconds instead of the better part of a second.
class Canvas {
public:
    // Composes in the given image, made the size of the area when it is not.
    Canvas(const QRect &area, QImage &image) : area_(area), image_(image)
    {
        if (image_.size() != area.size() || image_.format() != QImage::Format_RGB32)
            image_ = QImage(area.size(), QImage::Format_RGB32);
        image_.fill(Qt::white);
    }
    QImage &image() { return image_; }
    const QRect &area() const { return area_; }

    // A line from a to b (surface pixels), solid or dotted (one pixel drawn, two left out,
    // counted along the line from a).
    void line(QPoint a, QPoint b, QRgb colour, bool dotted)
    {
        a -= area_.topLeft();
        b -= area_.topLeft();
        const int w = image_.width(), h = image_.height();
        const int dx = b.x() - a.x(), dy = b.y() - a.y();
        const bool steep = std::abs(dy) > std::abs(dx);
        const int steps = steep ? std::abs(dy) : std::abs(dx);
        const int majorStep = (steep ? dy : dx) >= 0 ? 1 : -1;
        // The minor coordinate in 32.32 fixed point, rounded to the nearest pixel.
        const qint64 slope = steps == 0 ? 0 : (qint64(steep ? dx : dy) << 32) / steps;
        const int majorStart = steep ? a.y() : a.x();
        const int majorSize = steep ? h : w;
        const int minorSize = steep ? w : h;
        // Only the steps whose major coordinate lies inside the image.
        int first = 0, last = steps;
        if (majorStep > 0) {
            first = std::max(first, -majorStart);
            last = std::min(last, majorSize - 1 - majorStart);
        } else {
            first = std::max(first, majorStart - (majorSize - 1));
            last = std::min(last, majorStart);
        }
        // A dotted line visits only the steps it draws: the first multiple of three from
        // `first` on, then every third.
        const int step = dotted ? 3 : 1;
        if (dotted && first % 3 != 0)
            first += 3 - first % 3;
        qint64 minor = (qint64(steep ? a.x() : a.y()) << 32) + (qint64(1) << 31) + slope * first;
        const qint64 advance = slope * step;
        uchar *bits = image_.bits();
        const qsizetype stride = image_.bytesPerLine();
        for (int i = first; i <= last; i += step, minor += advance) {
            const int m = int(minor >> 32);
            if (m < 0 || m >= minorSize)
                continue;
            const int major = majorStart + i * majorStep;
            const int x = steep ? m : major, y = steep ? major : m;
            reinterpret_cast<QRgb *>(bits + y * stride)[x] = colour;
        }
    }

    // Copies a stamp with its top-left corner at p (surface pixels). Transparent pixels of a
    // stamp with an alpha channel leave the picture as it is.
    void stamp(const QImage &s, QPoint p)
    {
        p -= area_.topLeft();
        const QRect target = QRect(p, s.size()).intersected(image_.rect());
        if (target.isEmpty())
            return;
        const int sx = target.x() - p.x(), sy = target.y() - p.y();
        const bool opaque = !s.hasAlphaChannel();
        // The rows are reached from the first one: asking the images for each row checks
        // each time whether they are shared, which costs more than a short row's copy.
        const uchar *source = s.constBits() + qsizetype(sy) * s.bytesPerLine();
        uchar *picture = image_.bits() + qsizetype(target.y()) * image_.bytesPerLine();
        for (int row = 0; row < target.height(); ++row, source += s.bytesPerLine(), picture += image_.bytesPerLine()) {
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

private:
    QRect area_;
    QImage &image_;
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
    bool all = true;

    Lit(const QList<DDec> &drawn, const LoadedNetwork &network, const ViewState &view)
    {
        if (!view.hasFocus())
            return;
        all = false;
        const qsizetype count = drawn.size();
        vertex.fill(false, count);
        edge.fill(false, network.edges.size());
        QList<bool> focus(count, false);
        for (qsizetype p = 0; p < count; ++p) {
            const DDec &d = drawn[p];
            focus[p] = d.rule ? d.id == view.focusRule : d.id == view.focusEntity;
            if (focus[p])
                vertex[p] = true;
        }
        for (qsizetype i = 0; i < network.edges.size(); ++i) {
            const DReb &e = network.edges[i];
            const qsizetype from = count - e.from, to = count - e.to;
            if (e.from < 1 || e.to < 1 || from < 0 || to < 0)
                continue;
            if (focus[from] || focus[to]) {
                edge[i] = true;
                vertex[from] = vertex[to] = true;
            }
        }
    }
    bool vertexLit(qsizetype p) const { return all || vertex[p]; }
    bool edgeLit(qsizetype i) const { return all || edge[i]; }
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

// Calls draw(a, b, edge, full) for every edge whose two vertices are drawn, in the order the
// picture needs them: the faded edges first, the edges in focus (full colour) over them.
template <typename Draw>
void forEachEdge(const LoadedNetwork &network, const QList<DDec> &drawn, const Lit &lit, Draw draw)
{
    const qsizetype count = drawn.size();
    for (int round = lit.all ? 1 : 0; round < 2; ++round) {
        for (qsizetype i = 0; i < network.edges.size(); ++i) {
            const DReb &e = network.edges[i];
            const bool full = lit.edgeLit(i);
            if (full != (round == 1))
                continue;
            const qsizetype from = count - e.from, to = count - e.to;
            if (e.from < 1 || e.to < 1 || from < 0 || to < 0)
                continue;  // an edge to a vertex that is not there draws nothing
            draw(drawn[from], drawn[to], e, full);
        }
    }
}

}  // namespace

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

    const SittingMarks &marks = network.marks;
    PaintCache local;
    PaintCache &kept = cache ? *cache : local;
    const QList<DDec> drawn = layOut(size, network, view, font, &kept.widths);
    if (clip.isEmpty())
        return drawn;
    Canvas canvas(clip, kept.canvas);
    const Lit lit(drawn, network, view);

    // Edges first, so that the vertices are drawn over them; an edge is red when its rule
    // fired. Out of focus they are faded, and the edges in focus come over them.
    forEachEdge(network, drawn, lit, [&](const DDec &a, const DDec &b, const DReb &e, bool full) {
        const QPoint pa(a.x, a.y), pb(b.x, b.y);
        if (!QRect(pa, pb).normalized().adjusted(-1, -1, 1, 1).intersects(clip))
            return;
        const QRgb colour = (a.fired || b.fired ? kRed : kSilver).rgb();
        canvas.line(pa, pb, full ? colour : faded(colour), !e.conclusion);
    });

    // Vertices, the highest number first, so that the goal is drawn last.
    QFont regular = font;
    regular.setBold(false);
    QFont bold = font;
    bold.setBold(true);
    const QFontMetrics regularMetrics(regular);
    const Digits regularDigits(regular), boldDigits(bold);
    // [faded][kind]: the rule's white, fired and LOUT boxes.
    QImage rule[2][3] = {{shapeStamp({12, 8}, kRed, Qt::white, true), shapeStamp({12, 8}, kRed, kRed, true),
                          shapeStamp({12, 8}, kGray, kGray, true)}};
    // [faded][leaf][valued]
    QImage entity[2][2][2] = {{{shapeStamp({12, 12}, kBlue, Qt::white, false), shapeStamp({12, 12}, kBlue, kBlue, false)},
                               {shapeStamp({12, 12}, kLime, Qt::white, false), shapeStamp({12, 12}, kLime, kLime, false)}}};
    if (!lit.all) {
        for (int k = 0; k < 3; ++k)
            rule[1][k] = fadedImage(rule[0][k]);
        for (int l = 0; l < 2; ++l)
            for (int v = 0; v < 2; ++v)
                entity[1][l][v] = fadedImage(entity[0][l][v]);
    }
    if (kept.labelFont != regular) {
        kept.labels.clear();
        kept.fadedLabels.clear();
        kept.labelFont = regular;
    }

    const qsizetype count = drawn.size();
    for (qsizetype p = 0; p < count; ++p) {
        const DDec &d = drawn[p];
        const QRect box = d.label.isEmpty() ? QRect(d.x - 6, d.y - 6, 12, 12)
                                            : d.label.united(QRect(d.x - 6, d.y - 6, 12, 12));
        if (!box.intersects(clip))
            continue;
        const int dim = lit.vertexLit(p) ? 0 : 1;
        if (d.rule) {
            int kind = 0;
            if (marks.hasDialogRows) {
                const auto row = marks.lresOfRule.constFind(d.id);
                if (row != marks.lresOfRule.constEnd())
                    kind = *row == 1 ? 1 : 2;  // fired, or known only through LOUT
            }
            canvas.stamp(rule[dim][kind], QPoint(d.x - 6, d.y - 4));
            // Bold marks the rules of the highlighted subtask; with none highlighted, none.
            const bool strong = view.highlightedSubtask != 0 && d.subtask == view.highlightedSubtask;
            if (!d.label.isEmpty())
                (strong ? boldDigits : regularDigits).write(canvas, d.label.topLeft(), d.labelText, dim);
        } else {
            const bool valued = marks.factsWithValue.contains(d.id);
            canvas.stamp(entity[dim][d.leaf ? 1 : 0][valued ? 1 : 0], QPoint(d.x - 6, d.y - 6));
            if (!d.label.isEmpty()) {
                QHash<QString, QImage> &names = kept.labels;
                auto label = names.constFind(d.labelText);
                if (label == names.constEnd())
                    label = names.insert(d.labelText, labelStamp(d.labelText, regular, regularMetrics));
                if (dim) {
                    auto pale = kept.fadedLabels.constFind(d.labelText);
                    if (pale == kept.fadedLabels.constEnd())
                        pale = kept.fadedLabels.insert(d.labelText, fadedImage(*label));
                    canvas.stamp(*pale, d.label.topLeft());
                } else {
                    canvas.stamp(*label, d.label.topLeft());
                }
            }
        }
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
    forEachEdge(network, drawn, lit, [&](const DDec &a, const DDec &b, const DReb &e, bool full) {
        QPen pen(colour(a.fired || b.fired ? kRed : kSilver, full), 1);
        if (!e.conclusion)
            pen.setDashPattern({1, 2});  // one dot drawn, two left out, as on the screen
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
