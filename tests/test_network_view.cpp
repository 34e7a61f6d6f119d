// The drawing of the network: loading into fractional lists, the pixel positions of the drawn
// list in both orientations and under zoom, the colours of a consultation's state read from
// the rendered picture, and the main window's goal check and refresh; labels that never cover
// each other, zoom that keeps its place, the order with fewer crossings, finding and focusing
// a vertex, and the picture saved as PNG and SVG.

#include "TestKb.h"
#include "TestWidgets.h"

#include "app/MainMenu.h"
#include "app/NetworkPopup.h"
#include "dbengine/Session.h"
#include "editors/EdCondPop.h"
#include "editors/edRule.h"
#include "kb/Sql.h"
#include "network/DataModule.h"
#include "network/HitTest.h"
#include "network/Labels.h"
#include "network/NetworkModel.h"
#include "network/NetworkPage.h"
#include "network/NetworkPaint.h"
#include "network/NetworkView.h"
#include "network/Ordering.h"
#include "ui/Modal.h"
#include "ui/Prompts.h"
#include "ui/RecordPanel.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTreeWidget>
#include <QWheelEvent>

#include <cmath>
#include <functional>
#include <random>

using namespace testing_kb;

namespace {

QString n(int v) { return QString::number(v); }

int px(double v) { return int(std::lround(v)); }

struct Point {
    int x, y;
    bool operator==(const Point &o) const { return x == o.x && y == o.y; }
};
void PrintTo(const Point &p, std::ostream *os) { *os << "(" << p.x << ", " << p.y << ")"; }

// The pixel positions of the drawn list, in list order (highest vertex number first).
QList<Point> positions(const QList<network::DDec> &drawn)
{
    QList<Point> out;
    for (const auto &d : drawn)
        out.append({d.x, d.y});
    return out;
}

}  // namespace

// --- Loading ------------------------------------------------------------------------------

class NetworkLoading : public KbTest {};

// The lists hold the vertices from the highest number down, with the level's count taken
// from its last vertex; names and subtasks come with them; edges keep their row order.
TEST_F(NetworkLoading, ListsFromTheNetworkRows)
{
    const int t = task(topic("Тема"), "Задача");
    const int s1 = subtask(t, "Первая", 1);
    const int s2 = subtask(t, "Вторая", 2);
    const int g = fact(t, "Цель", "Ц", "C", 1);
    const int a = fact(t, "Лист", "Л");
    const int loose = fact(t, "Отдельная", "О");
    const int r1 = rule(t, s1, g, -1, 100);
    condition(r1, a, -1, 2);
    const int r2 = rule(t, s2, g, -1, 100);
    TDataModule1::instance().FreshGraph(t);

    const network::LoadedNetwork net = network::loadNetwork(t, 0);  // the goal is found
    EXPECT_EQ(net.goal, g);
    ASSERT_EQ(net.vertices.size(), 5);
    // Vertex 5 (unconnected, level 4 of 4), 4 (leaf, level 3), 3 and 2 (rules), 1 (goal).
    const auto &v = net.vertices;
    EXPECT_EQ(v[0].id, loose);
    EXPECT_DOUBLE_EQ(v[0].yFraction, 4.0 / 5);
    EXPECT_DOUBLE_EQ(v[0].xFraction, 1.0 / 2);
    EXPECT_FALSE(v[0].leaf);
    EXPECT_EQ(v[0].shortName, "О");
    EXPECT_EQ(v[1].id, a);
    EXPECT_TRUE(v[1].leaf);
    EXPECT_EQ(v[1].subtask, -1);
    EXPECT_TRUE(v[2].rule);
    EXPECT_EQ(v[2].id, r2);
    EXPECT_EQ(v[2].subtask, s2);
    EXPECT_DOUBLE_EQ(v[2].xFraction, 2.0 / 3);
    EXPECT_DOUBLE_EQ(v[2].yFraction, 2.0 / 5);
    EXPECT_EQ(v[3].id, r1);
    EXPECT_EQ(v[3].subtask, s1);
    EXPECT_DOUBLE_EQ(v[3].xFraction, 1.0 / 3);
    EXPECT_EQ(v[4].id, g);
    EXPECT_EQ(v[4].shortName, "Ц");
    EXPECT_DOUBLE_EQ(v[4].xFraction, 1.0 / 2);
    EXPECT_DOUBLE_EQ(v[4].yFraction, 1.0 / 5);
    ASSERT_EQ(net.edges.size(), 3);
    EXPECT_TRUE(net.edges[0].conclusion);
    EXPECT_EQ(net.edges[2].from, 2);
    EXPECT_EQ(net.edges[2].to, 4);
    EXPECT_FALSE(net.edges[2].conclusion);
    EXPECT_EQ(net.positionOf(1), 4);
    EXPECT_EQ(net.positionOf(6), -1);

    // No rows for a goal: both lists empty, and painting with goal 0 leaves a white surface.
    EXPECT_TRUE(network::loadNetwork(t + 1, 0).vertices.isEmpty());
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    const auto drawn = network::paintNetwork(painter, image.size(), net, network::ViewState{}, QFont());
    painter.end();
    EXPECT_TRUE(drawn.isEmpty());
    EXPECT_EQ(image.pixelColor(10, 10), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(199, 99), QColor(Qt::white));
}

// --- The window ----------------------------------------------------------------------------

class NetworkWindow : public KbTest {
protected:
    void SetUp() override
    {
        KbTest::SetUp();
        t = task(topic("Тема"), "Задача");
        s1 = subtask(t, "Первая", 1);
        s2 = subtask(t, "Вторая", 2);
    }
    std::unique_ptr<TForm1> openWindow()
    {
        auto w = std::make_unique<TForm1>();
        w->show();
        QApplication::processEvents();
        w->selectTaskById(t, "Задача");
        w->SelectSubTask();
        QApplication::processEvents();
        return w;
    }
    // Repaints the surface into an image; the drawn list is that repaint's.
    static QImage picture(TForm1 &w) { return w.paintBox()->grab().toImage(); }
    static QList<network::DDec> drawn(TForm1 &w)
    {
        picture(w);
        return w.paintBox()->drawn();
    }

    ui::ScriptedPrompts prompts;
    int t = 0, s1 = 0, s2 = 0;
};

// A task click builds the network when it has none and draws it; repeated goal checks of a
// goal without edges keep one vertex row. The goal alone sits in the centre.
TEST_F(NetworkWindow, TaskClickBuildsOnceAndDrawsTheGoalAlone)
{
    const int g = fact(t, "Цель", "Ц", "C", 1);
    auto w = openWindow();
    EXPECT_EQ(w->goalFact(), g);
    EXPECT_EQ(rows("SELECT NVER, OBJ_ID FROM TVER WHERE TASK_ID=" + n(t)), QStringList{"1\t" + n(g)});
    w->GoalObj();
    w->selectTaskById(t, "Задача");
    EXPECT_EQ(rows("SELECT COUNT(*) FROM TVER WHERE TASK_ID=" + n(t)), QStringList{"1"});

    const QSize area = w->networkArea()->maximumViewportSize();
    EXPECT_EQ(w->paintBox()->size(), area);
    const int W = area.width(), H = area.height();
    EXPECT_EQ(positions(drawn(*w)), QList<Point>({{px(W / 2.0), px(H / 2.0)}}));
    EXPECT_TRUE(prompts.texts().isEmpty()) << prompts.texts().join('|').toStdString();
}

// Three rules without conditions: the goal at a third of the height, the rules spread at
// quarters across the width on two thirds. An unconnected entity adds a level below.
// Rotated, the levels run from left to right.
TEST_F(NetworkWindow, PositionsInBothOrientations)
{
    const int g = fact(t, "Цель", "Ц", "C", 1);
    for (int i = 0; i < 3; ++i)
        rule(t, s1, g, -1, 100);
    auto w = openWindow();
    int W = w->paintBox()->width(), H = w->paintBox()->height();
    EXPECT_EQ(positions(drawn(*w)), QList<Point>({{px(3 * W / 4.0), px(2 * H / 3.0)},
                                                  {px(W / 2.0), px(2 * H / 3.0)},
                                                  {px(W / 4.0), px(2 * H / 3.0)},
                                                  {px(W / 2.0), px(H / 3.0)}}));

    fact(t, "Отдельная", "О");
    TDataModule1::instance().FreshGraph(t);
    w->FreshGraph();
    EXPECT_EQ(positions(drawn(*w)), QList<Point>({{px(W / 2.0), px(3 * H / 4.0)},
                                                  {px(3 * W / 4.0), px(H / 2.0)},
                                                  {px(W / 2.0), px(H / 2.0)},
                                                  {px(W / 4.0), px(H / 2.0)},
                                                  {px(W / 2.0), px(H / 4.0)}}));

    w->action(app::Command::Rotate)->trigger();
    EXPECT_FALSE(w->vertical());
    EXPECT_EQ(w->paintBox()->size(), QSize(W, H));
    EXPECT_EQ(positions(drawn(*w)), QList<Point>({{px(3 * W / 4.0), px(H / 2.0)},
                                                  {px(W / 2.0), px(3 * H / 4.0)},
                                                  {px(W / 2.0), px(H / 2.0)},
                                                  {px(W / 2.0), px(H / 4.0)},
                                                  {px(W / 4.0), px(H / 2.0)}}));
    w->action(app::Command::Rotate)->trigger();
    EXPECT_TRUE(w->vertical());
    EXPECT_EQ(drawn(*w).last().y, px(H / 4.0));
}

// Zooming in detaches the surface from the area and makes it z*z times the area; in the
// horizontal orientation the coordinates grow by z once more. Zooming out twice returns to
// 1.0 and the area's size. Zooming out first changes nothing visible in the vertical
// orientation and shrinks the horizontal picture to 0.8.
TEST_F(NetworkWindow, ZoomInTwiceAndBack)
{
    const int g = fact(t, "Цель", "Ц", "C", 1);
    rule(t, s1, g, -1, 100);
    auto w = openWindow();
    const QSize area = w->paintBox()->areaSize();
    const int W = area.width(), H = area.height();

    w->action(app::Command::ZoomOut)->trigger();
    EXPECT_DOUBLE_EQ(w->zoom(), 0.8);
    EXPECT_EQ(w->paintBox()->size(), area);
    EXPECT_EQ(positions(drawn(*w)), QList<Point>({{px(W / 2.0), px(2 * H / 3.0)}, {px(W / 2.0), px(H / 3.0)}}));
    w->action(app::Command::Rotate)->trigger();
    EXPECT_EQ(positions(drawn(*w)),
              QList<Point>({{px(W * 2 / 3.0 * 0.8), px(H / 2.0 * 0.8)}, {px(W / 3.0 * 0.8), px(H / 2.0 * 0.8)}}));
    w->action(app::Command::ZoomIn)->trigger();
    EXPECT_DOUBLE_EQ(w->zoom(), 1.0);

    w->action(app::Command::ZoomIn)->trigger();
    w->action(app::Command::ZoomIn)->trigger();
    const double z = 1.5625;
    EXPECT_DOUBLE_EQ(w->zoom(), z);
    EXPECT_FALSE(w->paintBox()->followsArea());
    const QSize big(px(W * z * z), px(H * z * z));
    EXPECT_EQ(w->paintBox()->size(), big);
    EXPECT_EQ(positions(drawn(*w)), QList<Point>({{px(big.width() * 2 / 3.0 * z), px(big.height() / 2.0 * z)},
                                                  {px(big.width() / 3.0 * z), px(big.height() / 2.0 * z)}}));
    w->action(app::Command::Rotate)->trigger();
    EXPECT_EQ(positions(drawn(*w)), QList<Point>({{px(big.width() / 2.0), px(big.height() * 2 / 3.0)},
                                                  {px(big.width() / 2.0), px(big.height() / 3.0)}}));

    w->action(app::Command::ZoomOut)->trigger();
    w->action(app::Command::ZoomOut)->trigger();
    EXPECT_DOUBLE_EQ(w->zoom(), 1.0);
    EXPECT_EQ(w->paintBox()->size(), area);

    // A new task selection starts at 1.0 with the area's size.
    w->action(app::Command::ZoomIn)->trigger();
    w->selectTaskById(t, "Задача");
    EXPECT_DOUBLE_EQ(w->zoom(), 1.0);
    EXPECT_EQ(w->paintBox()->size(), area);
}

// The colours of a consultation's state, read from the picture: a fired rule is filled red
// and so are its edges; a rule known only through LOUT is gray with silver edges; a rule not
// in the dialogue is a red outline on white; an entity with a value is filled (blue, or lime
// for a leaf); a leaf without a value is a lime ring. Rules of the highlighted subtask are
// numbered in bold.
TEST_F(NetworkWindow, ColoursOfTheSitting)
{
    const int g = fact(t, "Цель", "Ц", "C", 1);
    const int a = fact(t, "Лист А", "А");
    const int b = fact(t, "Лист Б", "Б");
    const int c = fact(t, "Промежуточная", "П");
    const int r1 = rule(t, s1, g, -1, 100);
    condition(r1, a, -1, 2);
    const int r2 = rule(t, s2, g, -1, 100);
    condition(r2, b, -1, 2);
    const int r3 = rule(t, s2, g, -1, 100);
    condition(r3, c, -1, 2);
    rule(t, s2, c, -1, 100);
    // Sitting 0 is the one before any consultation of the run.
    kb::execSql("INSERT INTO TDIALOG (SITTING_ID, RULE_ID, LRES, LOUT) VALUES (0, " + n(r1) + ", 1, 'F')");
    kb::execSql("INSERT INTO TDIALOG (SITTING_ID, RULE_ID, LRES, LOUT) VALUES (0, " + n(r2) + ", 0, 'T')");
    kb::execSql("INSERT INTO TRFACT (SITTING_ID, FACT_ID, VALUE_ID, TRUST) VALUES (0, " + n(g) + ", -1, 90)");
    kb::execSql("INSERT INTO TRFACT (SITTING_ID, FACT_ID, VALUE_ID, TRUST) VALUES (0, " + n(a) + ", -1, 100)");
    auto w = openWindow();
    ASSERT_EQ(w->sitting(), 0);

    const QImage image = picture(*w);
    const QList<network::DDec> d = w->paintBox()->drawn();
    auto at = [&](int id, bool isRule) {
        for (const auto &v : d)
            if (v.id == id && v.rule == isRule)
                return v;
        ADD_FAILURE() << "no vertex " << id;
        return network::DDec{};
    };
    auto centre = [&](const network::DDec &v) { return image.pixelColor(v.x, v.y); };
    // The colours that occur in the box of a vertex.
    auto colours = [&](const network::DDec &v) {
        QSet<QRgb> out;
        for (int y = v.y - 5; y <= v.y + 5; ++y)
            for (int x = v.x - 5; x <= v.x + 5; ++x)
                out.insert(image.pixel(x, y));
        return out;
    };
    // The colours along the middle of an edge, within a pixel of the line.
    auto edgeColours = [&](const network::DDec &p, const network::DDec &q) {
        QSet<QRgb> out;
        // The middle of the edge, clear of the number a rule carries above its box.
        for (int i = 30; i <= 60; ++i) {
            const int x = px(p.x + (q.x - p.x) * i / 100.0), y = px(p.y + (q.y - p.y) * i / 100.0);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    out.insert(image.pixel(x + dx, y + dy));
        }
        out.remove(QColor(Qt::white).rgb());
        return out;
    };
    const QRgb red = network::kRed.rgb(), silver = network::kSilver.rgb(),
               lime = network::kLime.rgb(), blue = network::kBlue.rgb();

    EXPECT_EQ(centre(at(r1, true)), network::kRed);
    EXPECT_TRUE(at(r1, true).fired);
    EXPECT_EQ(centre(at(r2, true)), network::kGray);
    EXPECT_FALSE(at(r2, true).fired);
    EXPECT_EQ(centre(at(r3, true)), QColor(Qt::white));
    EXPECT_TRUE(colours(at(r3, true)).contains(red));
    EXPECT_EQ(centre(at(g, false)), network::kBlue);
    EXPECT_EQ(centre(at(a, false)), network::kLime);
    EXPECT_EQ(centre(at(b, false)), QColor(Qt::white));
    EXPECT_TRUE(colours(at(b, false)).contains(lime));
    EXPECT_EQ(centre(at(c, false)), QColor(Qt::white));
    EXPECT_TRUE(colours(at(c, false)).contains(blue));

    EXPECT_EQ(edgeColours(at(g, false), at(r1, true)), QSet<QRgb>{red});   // solid, conclusion
    EXPECT_EQ(edgeColours(at(r1, true), at(a, false)), QSet<QRgb>{red});   // dotted, condition
    EXPECT_EQ(edgeColours(at(g, false), at(r2, true)), QSet<QRgb>{silver});
    EXPECT_EQ(edgeColours(at(r2, true), at(b, false)), QSet<QRgb>{silver});
    EXPECT_EQ(edgeColours(at(g, false), at(r3, true)), QSet<QRgb>{silver});

    // Highlighting subtask 1 thickens the number of r1 only.
    auto label = [&](const QImage &img, const network::DDec &v) { return img.copy(v.x - 5, v.y - 20, 30, 14); };
    const int s1Index = w->subtaskBox()->findData(s1);
    ASSERT_GT(s1Index, 0);
    w->subtaskBox()->setCurrentIndex(s1Index);
    emit w->subtaskBox()->activated(s1Index);
    EXPECT_EQ(w->highlightedSubtask(), s1);
    const QImage highlighted = picture(*w);
    EXPECT_NE(label(highlighted, at(r1, true)), label(image, at(r1, true)));
    EXPECT_EQ(label(highlighted, at(r3, true)), label(image, at(r3, true)));
    EXPECT_TRUE(prompts.texts().isEmpty()) << prompts.texts().join('|').toStdString();
}

// Without a goal entity the surface is white, whatever the tables hold.
TEST_F(NetworkWindow, NoGoalLeavesTheSurfaceWhite)
{
    fact(t, "А", "А");
    fact(t, "Б", "Б");
    auto w = openWindow();
    EXPECT_EQ(w->goalFact(), 0);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM TVER WHERE TASK_ID=" + n(t) + " AND GOAL_ID=0"), QStringList{"3"});
    const QImage image = picture(*w);
    EXPECT_TRUE(w->paintBox()->drawn().isEmpty());
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            ASSERT_EQ(image.pixelColor(x, y), QColor(Qt::white)) << x << "," << y;
}

// The sample knowledge base: every task's network builds and draws, also zoomed and rotated,
// with every vertex of its rows in the drawn list and no error shown.
TEST_F(NetworkWindow, SampleTasksDraw)
{
    useSample();
    auto w = std::make_unique<TForm1>();
    w->show();
    QApplication::processEvents();
    const QStringList tasks = rows("SELECT TASK_ID, TASK_NAME FROM TTASK ORDER BY TASK_ID");
    ASSERT_FALSE(tasks.isEmpty());
    for (const QString &line : tasks) {
        const int id = line.section('\t', 0, 0).toInt();
        w->selectTaskById(id, line.section('\t', 1));
        const int goal = w->goalFact();
        ASSERT_GT(goal, 0) << line.toStdString();
        const QString count = rows("SELECT COUNT(*) FROM TVER WHERE TASK_ID=" + n(id) + " AND GOAL_ID=" + n(goal))[0];
        EXPECT_EQ(n(int(drawn(*w).size())), count) << line.toStdString();
        w->action(app::Command::ZoomIn)->trigger();
        w->action(app::Command::Rotate)->trigger();
        EXPECT_EQ(n(int(drawn(*w).size())), count) << line.toStdString();
        w->action(app::Command::Rotate)->trigger();
    }
    EXPECT_TRUE(prompts.texts().isEmpty()) << prompts.texts().join('|').toStdString();
}

// A repaint only draws what was loaded: with the knowledge base closed the picture is the
// same, every vertex is in the drawn list and nothing is said. A table that cannot be read
// fails the load, which the command's error display reports, and the last picture stays.
TEST_F(NetworkWindow, PaintingReadsNothingFromTheKnowledgeBase)
{
    const int g = fact(t, "Цель", "Ц", "C", 1);
    rule(t, s1, g, -1, 100);
    auto w = openWindow();
    ASSERT_EQ(drawn(*w).size(), 2);
    const QImage before = picture(*w);

    dbengine::Session::instance().close();
    EXPECT_EQ(picture(*w), before);
    w->action(app::Command::Rotate)->trigger();
    w->action(app::Command::Rotate)->trigger();
    EXPECT_EQ(picture(*w), before);
    EXPECT_EQ(w->paintBox()->drawn().size(), 2);
    EXPECT_TRUE(prompts.texts().isEmpty()) << prompts.texts().join('|').toStdString();

    dbengine::Session::instance().reopen();
    kb::execSql("DROP TABLE TDialog");
    try {
        w->FreshGraph();
        ADD_FAILURE() << "the load did not fail";
    } catch (const kb::DbError &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("TDialog", Qt::CaseInsensitive)) << e.what();
    }
    EXPECT_EQ(picture(*w), before);
}

// Zooming far in and far out draws without trouble: the surface may be huge or empty, and
// only what is visible is painted.
TEST_F(NetworkWindow, ExtremeZoomStillDraws)
{
    const int g = fact(t, "Цель", "Ц", "C", 1);
    condition(rule(t, s1, g, -1, 100), fact(t, "Лист", "Л"), -1, 2);
    auto w = openWindow();
    w->action(app::Command::Rotate)->trigger();
    for (int i = 0; i < 40; ++i)
        w->action(app::Command::ZoomIn)->trigger();
    QApplication::processEvents();
    EXPECT_EQ(w->paintBox()->drawn().size(), 3);
    for (int i = 0; i < 80; ++i)
        w->action(app::Command::ZoomOut)->trigger();
    QApplication::processEvents();
    EXPECT_EQ(w->paintBox()->size(), QSize(0, 0));
    EXPECT_EQ(drawn(*w).size(), 3);
    EXPECT_TRUE(prompts.texts().isEmpty()) << prompts.texts().join('|').toStdString();
}

// --- The picture as a menu ----------------------------------------------------------------

// A press hits every vertex whose centre is closer than the square root of 30 pixels; the
// selection of each kind is the last hit of that kind in the drawn list.
TEST(HitTest, PressesAroundTheVertices)
{
    auto vertex = [](int x, int y, bool rule, int id) {
        network::DDec d;
        d.x = x;
        d.y = y;
        d.rule = rule;
        d.id = id;
        return d;
    };
    // An entity at (100, 100), a rule 8 pixels to its right, a second entity far away, and a
    // second rule on top of the first (drawn later, so it is the one selected).
    const QList<network::DDec> drawn = {vertex(100, 100, false, 7), vertex(108, 100, true, 3),
                                        vertex(300, 300, false, 9), vertex(108, 100, true, 4)};
    struct Case {
        QPoint press;
        network::Hit hit;
    };
    const Case cases[] = {
        {{105, 100}, {7, 4}},  // 5 from the entity (25 < 30) and 3 from the rules: both kinds
        {{95, 100}, {7, 0}},   // exactly 5 from the entity's centre
        {{104, 104}, {0, 0}},  // (4, 4) from the entity: 32, not below 30; (4, 4) from the rules
        {{100, 100}, {7, 0}},
        {{300, 305}, {9, 0}},
        {{200, 200}, {0, 0}},  // empty surface
    };
    for (const Case &c : cases) {
        const network::Hit hit = network::hitTest(drawn, c.press);
        EXPECT_EQ(hit.entity, c.hit.entity) << c.press.x() << "," << c.press.y();
        EXPECT_EQ(hit.rule, c.hit.rule) << c.press.x() << "," << c.press.y();
    }
    EXPECT_TRUE(network::hitTest({}, {0, 0}).empty());
}

TEST_F(NetworkWindow, ThePopupShowsTheItemsOfWhatWasHit)
{
    const int g = fact(t, "Цель задачи", "Ц", "C", 1);
    const int a = fact(t, "Лист", "Л");
    const int r = rule(t, s1, g, -1, 100);
    condition(r, a, -1, 2);
    auto w = openWindow();
    const QList<network::DDec> d = drawn(*w);
    auto at = [&](int id, bool isRule) {
        for (const auto &v : d)
            if (v.id == id && v.rule == isRule)
                return QPoint(v.x, v.y);
        ADD_FAILURE() << "no vertex " << id;
        return QPoint();
    };
    const QStringList entityItems = {"Посмотреть сущность", "-", "Редактировать сущность",
                                     "Удалить сущность", "Редактировать значения",
                                     "Добавить утверждение правила", "Правила от сущности"};
    const QStringList ruleItems = {"Посмотреть правило", "-", "Редактировать утверждение правила",
                                   "Удалить утверждение правила", "Редактировать условия"};
    struct Case {
        const char *what;
        QPoint press;
        QStringList items;
    };
    const Case cases[] = {
        {"entity", at(g, false), entityItems},
        {"rule", at(r, true), ruleItems},
        {"empty surface", QPoint(3, 3), {"Добавить сущность"}},
    };
    for (const Case &c : cases) {
        const network::Hit hit = w->networkPage()->press(c.press);
        w->networkPopup()->prepare(hit);
        EXPECT_EQ(w->networkPopup()->shownItems(), c.items) << c.what;
    }
    // Each kind keeps its selection until a press hits a vertex of that kind.
    EXPECT_EQ(w->state().selectedFact, g);
    EXPECT_EQ(w->state().selectedRule, r);
    // The vertex under the pointer tells its whole name.
    EXPECT_EQ(w->networkPage()->toolTipAt(at(g, false)), "Цель задачи");
    EXPECT_TRUE(w->networkPage()->toolTipAt(at(r, true)).contains("Цель задачи"));
    EXPECT_TRUE(w->networkPage()->toolTipAt(QPoint(3, 3)).isEmpty());

    // Without a goal every press offers only "Добавить сущность".
    kb::execSql("UPDATE TFACT SET GOAL=0");
    kb::execSql("DELETE FROM TVER");
    w->GoalObj();
    w->networkPopup()->prepare(w->networkPage()->press(at(g, false)));
    EXPECT_EQ(w->networkPopup()->shownItems(), QStringList{"Добавить сущность"});
}

// Deleting an entity from the picture: asked first; refused while it has values or a rule
// uses it (nothing deleted); deleted and the network rebuilt otherwise.
TEST_F(NetworkWindow, DeletingAnEntityFromThePicture)
{
    const int g = fact(t, "Цель", "Ц", "C", 1);
    const int a = fact(t, "Лист", "Л");
    value(a, "первое");
    value(a, "второе");
    const int r = rule(t, s1, g, -1, 100);
    condition(r, a, -1, 2);
    auto w = openWindow();
    auto remove = [&](int fact) {
        for (const auto &v : drawn(*w))
            if (v.id == fact && !v.rule)
                w->networkPage()->press({v.x, v.y});
        EXPECT_EQ(w->state().selectedFact, fact);
        prompts.said.clear();
        prompts.answers = {true};
        w->networkPopup()->run(NetworkPopup::DeleteFact);
        return prompts.texts();
    };
    const QString inUse = QString("Удаление не прошло.Возможно данная сущность") + QChar(13) +
                          " используется в заключениях или условиях правил или метаправил.";
    // The question names the entity, as the entity list's does.
    const QString sure = "Вы уверены, что нужно удалить объект \"Лист\"?";
    EXPECT_EQ(remove(a), (QStringList{sure, "Не удалены значения этой сущности: первое, второе"}));
    kb::execSql("DELETE FROM TVALUE");
    EXPECT_EQ(remove(a), (QStringList{sure, inUse}));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM TFACT"), QStringList{"2"});
    kb::execSql("DELETE FROM TCONDITION");
    EXPECT_EQ(remove(a), QStringList{sure});
    EXPECT_EQ(rows("SELECT COUNT(*) FROM TFACT WHERE FACT_ID=" + n(a)), QStringList{"0"});
    EXPECT_EQ(drawn(*w).size(), 2) << "the network was rebuilt without the entity";
}

namespace {

// Presses on the vertex of an entity or a rule as the picture was last drawn.
void pressOn(TForm1 &w, int id, bool isRule)
{
    for (const auto &v : w.paintBox()->drawn())
        if (v.id == id && v.rule == isRule) {
            w.networkPage()->press({v.x, v.y});
            return;
        }
    ADD_FAILURE() << "no vertex " << id;
}

}  // namespace

// The rule items open the conclusion editor (new, or the chosen rule) and the chosen rule's
// conditions; whatever the forms did, the network is rebuilt and drawn again afterwards.
TEST_F(NetworkWindow, TheRuleItemsOpenTheirForms)
{
    const int g = fact(t, "Цель", "Ц", "C", 1);
    const int a = fact(t, "Лист", "Л");
    const int r = rule(t, s1, g, -1, 100);
    condition(r, a, -1, 2);
    auto w = openWindow();
    drawn(*w);
    pressOn(*w, g, false);
    pressOn(*w, r, true);
    ASSERT_EQ(w->state().selectedRule, r);
    ui::ScriptedModal modal;
    struct Case {
        NetworkPopup::Item item;
        const char *title;
        ui::ModalDriver check;
    };
    const Case cases[] = {
        // Not preset with the chosen entity: the editor starts on the first one, "Лист".
        {NetworkPopup::AddRule, "Ввод утверждения нового правила",
         [](QDialog *d) {
             auto *f = qobject_cast<TfedRule *>(d);
             ASSERT_NE(f, nullptr);
             EXPECT_EQ(f->factList()->currentText(), "Лист");
         }},
        {NetworkPopup::EditRule, "Редактирование утверждения",
         [r](QDialog *d) {
             auto *f = qobject_cast<TfedRule *>(d);
             ASSERT_NE(f, nullptr);
             EXPECT_EQ(f->numberBox()->text(), n(r));
         }},
        {NetworkPopup::EditConditions, "Редактирование условий",
         [r](QDialog *d) {
             auto *f = qobject_cast<TfedCondPop *>(d);
             ASSERT_NE(f, nullptr);
             EXPECT_EQ(f->ruleBox()->text(), n(r));
         }},
    };
    for (const Case &c : cases) {
        modal.opened.clear();
        modal.drivers.push_back(c.check);
        insert("INSERT INTO TVER (NVER, OBJ_ID, VERT, HOR, TASK_ID, RULE_ID, TERMIN, GOAL_ID) VALUES (99, 0, 1, 1, " +
               n(t) + ", 0, 'F', " + n(g) + ")");
        w->networkPopup()->item(c.item)->trigger();
        EXPECT_EQ(modal.opened, QStringList{c.title});
        EXPECT_EQ(rows("SELECT COUNT(*) FROM TVER WHERE NVER=99"), QStringList{"0"}) << c.title << ": rebuilt";
        EXPECT_EQ(drawn(*w).size(), 3) << c.title;
    }
    EXPECT_TRUE(prompts.texts(ui::ScriptedPrompts::Kind::Error).isEmpty()) << prompts.texts().join('|').toStdString();

    // The menu after a press on the rule, as a picture in the test directory for a look by eye.
    w->networkPopup()->prepare(network::Hit{0, r});
    w->networkPopup()->adjustSize();
    EXPECT_TRUE(w->networkPopup()->grab().save(QDir::currentPath() + "/shot_popup_rule.png"));
}

// After the conditions form the network is built once: the form rebuilds on closing after a
// change, and the window then finds the knowledge stamp where that build left it. The
// conclusion form, which rebuilds nothing, leaves the rebuild to the window.
TEST_F(NetworkWindow, OneRebuildAfterTheConditionsForm)
{
    const int g = fact(t, "Цель", "Ц", "C", 1);
    const int a = fact(t, "Лист", "Л");
    const int b = fact(t, "Второй лист", "В");
    const int r = rule(t, s1, g, -1, 100);
    condition(r, a, -1, 2);
    auto w = openWindow();
    pressOn(*w, g, false);
    pressOn(*w, r, true);
    ASSERT_EQ(w->state().selectedRule, r);
    TDataModule1 &module = TDataModule1::instance();
    ui::ScriptedModal modal;
    struct Case {
        const char *name;
        NetworkPopup::Item item;
        std::function<void(QDialog *)> inForm;  // what is done in the form before it closes
        const char *edges;                      // in the network afterwards
    };
    // A change saved in the conditions form, as its list tells the form after a command.
    auto saved = [](QDialog *form) {
        emit form->findChild<ui::RecordPanel *>()->commandRan(ui::RecordPanel::Command::Add);
    };
    const Case cases[] = {
        {"a condition added", NetworkPopup::EditConditions,
         [&](QDialog *form) {
             condition(r, b, -1, 2);
             saved(form);
         },
         "3"},
        {"a condition changed", NetworkPopup::EditConditions,
         [&](QDialog *form) {
             kb::execSql("UPDATE TCONDITION SET NOTEQUAL=5 WHERE FACT_ID=" + n(b));
             saved(form);
         },
         "3"},
        {"the conclusion form, which leaves the rebuild to the window", NetworkPopup::EditRule,
         [&](QDialog *) { kb::execSql("DELETE FROM TCONDITION WHERE FACT_ID=" + n(b)); }, "2"},
    };
    for (const Case &c : cases) {
        modal.drivers.push_back(c.inForm);
        const qint64 before = module.builds();
        w->networkPopup()->item(c.item)->trigger();
        EXPECT_EQ(module.builds() - before, 1) << c.name;
        EXPECT_EQ(rows("SELECT COUNT(*) FROM TREB WHERE TASK_ID=" + n(t)), QStringList{c.edges}) << c.name;
    }
    EXPECT_TRUE(prompts.texts(ui::ScriptedPrompts::Kind::Error).isEmpty()) << prompts.texts().join('|').toStdString();
}

// Deleting a rule from the picture: asked first; the rule goes with its conditions, as from the
// rule list; its entity turns into a leaf once no other rule concludes it.
TEST_F(NetworkWindow, DeletingARuleFromThePicture)
{
    const int g = fact(t, "Цель", "Ц", "C", 1);
    const int b = fact(t, "Середина", "С");
    const int a = fact(t, "Лист", "Л");
    const int top = rule(t, s1, g, -1, 100);
    condition(top, b, -1, 2);
    const int r2 = rule(t, s1, b, -1, 100);
    condition(r2, a, -1, 2);
    const int r3 = rule(t, s2, b, -1, 100);
    condition(r3, a, -1, 4);
    auto w = openWindow();
    auto leaf = [&](int fact) {
        for (const auto &v : drawn(*w))
            if (v.id == fact && !v.rule)
                return v.leaf;
        ADD_FAILURE() << "no vertex " << fact;
        return false;
    };
    ASSERT_FALSE(leaf(b));
    struct Case {
        int rule;
        bool answer;
        int rulesLeft;
        bool leafAfter;
    };
    const Case cases[] = {
        {r2, false, 3, false},  // No: nothing happens
        {r2, true, 2, false},   // another rule still concludes the entity
        {r3, true, 1, true},    // the last one: a leaf
    };
    for (const Case &c : cases) {
        drawn(*w);
        pressOn(*w, c.rule, true);
        prompts.said.clear();
        prompts.answers = {c.answer};
        w->networkPopup()->item(NetworkPopup::DeleteRule)->trigger();
        // The question names the rule and what goes with it, as the rule list's does.
        EXPECT_EQ(prompts.texts(), QStringList{"Вы уверены, что нужно удалить запись?\nПравило № " + n(c.rule) +
                                               ": \"Середина\" принимает значение \"\"\n"
                                               "Вместе с правилом удаляются его условия: 1"});
        EXPECT_EQ(rows("SELECT COUNT(*) FROM TRULE"), QStringList{n(c.rulesLeft)});
        EXPECT_EQ(rows("SELECT COUNT(*) FROM TCONDITION WHERE RULE_ID=" + n(c.rule)),
                  QStringList{c.answer ? "0" : "1"});
        EXPECT_EQ(leaf(b), c.leafAfter) << c.rule;
        EXPECT_EQ(rows("SELECT TERMIN FROM TVER WHERE OBJ_ID=" + n(b)), QStringList{c.leafAfter ? "T" : "F"});
    }
}

// --- Fewer crossings ------------------------------------------------------------------------

namespace {

// A network drawn by hand: levels[i] vertices on level i+1, numbered level by level; edges
// between (level, place) pairs. The list holds the highest vertex number first.
network::LoadedNetwork handDrawn(const QList<int> &levels, const QList<std::pair<QPoint, QPoint>> &edges)
{
    network::LoadedNetwork net;
    net.goal = 1;
    QList<network::DVer> byNumber;
    QHash<QPoint, int> number;  // (level, place) -> vertex number
    for (int l = 0; l < levels.size(); ++l)
        for (int p = 1; p <= levels[l]; ++p) {
            network::DVer v;
            v.level = l + 1;
            v.place = p;
            v.levelSize = levels[l];
            v.rule = l % 2 == 1;
            v.id = int(byNumber.size()) + 1;
            v.xFraction = double(p) / (levels[l] + 1);
            v.yFraction = double(l + 1) / (levels.size() + 1);
            byNumber.append(v);
            number.insert(QPoint(l + 1, p), v.id);
        }
    for (auto it = byNumber.crbegin(); it != byNumber.crend(); ++it)
        net.vertices.append(*it);
    for (const auto &[from, to] : edges)
        net.edges.append({number.value(from), number.value(to), false});
    return net;
}

// The places of each level in the drawn order, level by level, as "level: place of vertex 1,
// place of vertex 2, ...".
QStringList placesByLevel(const network::LoadedNetwork &net, const QList<int> &place)
{
    QMap<int, QStringList> levels;
    for (qsizetype p = net.vertices.size() - 1; p >= 0; --p)
        levels[net.vertices[p].level] << n(place[p]);
    QStringList out;
    for (auto it = levels.cbegin(); it != levels.cend(); ++it)
        out << n(it.key()) + ": " + it.value().join(',');
    return out;
}

QList<int> builtPlaces(const network::LoadedNetwork &net)
{
    QList<int> out;
    for (const auto &v : net.vertices)
        out << v.place;
    return out;
}

}  // namespace

// Crossings are counted between adjacent levels only; the order removes a crossing that can be
// removed and leaves a level pair that is already at its least as it was.
TEST(Ordering, CrossingsOfHandDrawnNetworks)
{
    using E = std::pair<QPoint, QPoint>;
    struct Case {
        const char *what;
        QList<int> levels;
        QList<E> edges;
        qint64 asBuilt, ordered;
        bool unchanged;  // the order as built is kept
    };
    const Case cases[] = {
        // a1 - b2 and a2 - b1 cross once; swapping either level removes it.
        {"a 2x2 crossing", {2, 2}, {E{{1, 1}, {2, 2}}, E{{1, 2}, {2, 1}}}, 1, 0, false},
        // Every pair of two upper and two lower vertices joined: one crossing in any order.
        {"a complete 2x2 pair", {2, 2}, {E{{1, 1}, {2, 1}}, E{{1, 1}, {2, 2}}, E{{1, 2}, {2, 1}}, E{{1, 2}, {2, 2}}}, 1, 1, true},
        {"no crossing", {1, 3, 2}, {E{{1, 1}, {2, 1}}, E{{1, 1}, {2, 2}}, E{{1, 1}, {2, 3}}, E{{2, 1}, {3, 1}}, E{{2, 3}, {3, 2}}}, 0, 0, true},
        // An edge that skips a level is not counted; edges upwards count like the others.
        {"skipping and upward edges", {1, 2, 2}, {E{{1, 1}, {3, 2}}, E{{1, 1}, {2, 1}}, E{{2, 1}, {1, 1}}, E{{3, 1}, {2, 2}}, E{{2, 1}, {3, 2}}}, 1, 0, false},
        // Three on each side in reverse: three crossings, none once reordered.
        {"reversed", {3, 3}, {E{{1, 1}, {2, 3}}, E{{1, 2}, {2, 2}}, E{{1, 3}, {2, 1}}}, 3, 0, false},
    };
    for (const Case &c : cases) {
        const network::LoadedNetwork net = handDrawn(c.levels, c.edges);
        EXPECT_EQ(network::countCrossings(net), c.asBuilt) << c.what;
        const QList<int> place = network::orderVertices(net);
        ASSERT_EQ(place.size(), net.vertices.size()) << c.what;
        EXPECT_EQ(network::countCrossings(net, place), c.ordered) << c.what;
        if (c.unchanged) {
            EXPECT_EQ(placesByLevel(net, place), placesByLevel(net, builtPlaces(net))) << c.what;
        }
        // Each level's places are 1..n, each once.
        for (const QString &line : placesByLevel(net, place)) {
            QStringList places = line.section(": ", 1).split(',');
            std::sort(places.begin(), places.end(), [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
            for (int i = 0; i < places.size(); ++i)
                EXPECT_EQ(places[i], n(i + 1)) << c.what << " " << line.toStdString();
        }
    }
}

// The sample's main task: ordering halves the crossings at least, changes no row of the network
// tables, and the picture, the hit test and the selection follow the drawn places. The choice
// is remembered in zelmora.ini.
TEST_F(NetworkWindow, OrderingChangesOnlyTheDrawing)
{
    useSample();
    const QString tver = "SELECT NVER, OBJ_ID, VERT, HOR, RULE_ID, TERMIN, GOAL_ID FROM TVER ORDER BY TASK_ID, NVER";
    const QString treb = "SELECT VERFROM, VERTO, RESUME, GOAL_ID, TASK_ID FROM TREB ORDER BY TASK_ID, VERFROM, VERTO";
    auto w = std::make_unique<TForm1>();
    w->show();
    QApplication::processEvents();
    w->selectTaskById(1, "Диагностика");
    const QStringList verBefore = rows(tver), rebBefore = rows(treb);
    const QList<network::DDec> asBuilt = drawn(*w);

    QAction *order = w->action(app::Command::OrderVertices);
    ASSERT_TRUE(order->isCheckable());
    EXPECT_FALSE(order->isChecked());
    order->trigger();
    EXPECT_TRUE(order->isChecked());
    const network::LoadedNetwork &net = w->paintBox()->network();
    const qint64 before = network::countCrossings(net), after = network::countCrossings(net, net.orderedPlace);
    EXPECT_GT(before, 0);
    EXPECT_LE(after * 2, before) << before << " -> " << after;

    const QList<network::DDec> ordered = drawn(*w);
    ASSERT_EQ(ordered.size(), asBuilt.size());
    int moved = 0;
    for (qsizetype p = 0; p < ordered.size(); ++p) {
        EXPECT_EQ(ordered[p].id, asBuilt[p].id);
        EXPECT_EQ(ordered[p].y, asBuilt[p].y);  // levels stay where they are
        moved += ordered[p].x != asBuilt[p].x;
    }
    EXPECT_GT(moved, 10);
    // A press where a moved vertex is drawn now selects it.
    for (qsizetype p = 0; p < ordered.size(); ++p)
        if (const auto &d = ordered[p]; !d.rule && d.x != asBuilt[p].x) {
            const network::Hit hit = w->networkPage()->press({d.x, d.y});
            EXPECT_EQ(hit.entity, d.id);
            EXPECT_EQ(w->state().selectedFact, d.id);
            EXPECT_FALSE(w->networkPage()->toolTipAt({d.x, d.y}).isEmpty());
            break;
        }
    EXPECT_EQ(rows(tver), verBefore);
    EXPECT_EQ(rows(treb), rebBefore);
    // A rebuild keeps the order on; switching it off gives the picture as built again.
    w->FreshGraph();
    EXPECT_EQ(positions(drawn(*w)), positions(ordered));
    EXPECT_EQ(QSettings(programDir() + "zelmora.ini", QSettings::IniFormat).value("Network/OrderVertices").toString(), "1");

    auto again = std::make_unique<TForm1>();
    again->show();
    QApplication::processEvents();
    EXPECT_TRUE(again->action(app::Command::OrderVertices)->isChecked());
    again.reset();

    order->trigger();
    EXPECT_EQ(positions(drawn(*w)), positions(asBuilt));
    EXPECT_EQ(QSettings(programDir() + "zelmora.ini", QSettings::IniFormat).value("Network/OrderVertices").toString(), "0");
    EXPECT_EQ(rows(tver), verBefore);
    EXPECT_TRUE(prompts.texts().isEmpty()) << prompts.texts().join('|').toStdString();
}

// --- Labels -----------------------------------------------------------------------------------

namespace {

// The pairs of drawn labels that cover each other, as "name/name".
QStringList overlaps(const QList<network::DDec> &drawn)
{
    QStringList out;
    for (qsizetype i = 0; i < drawn.size(); ++i)
        for (qsizetype j = i + 1; j < drawn.size(); ++j)
            if (!drawn[i].label.isEmpty() && drawn[i].label.intersects(drawn[j].label))
                out << drawn[i].labelText + "/" + drawn[j].labelText;
    return out;
}

network::DDec entityAt(int x, int y, const QString &name, int level = 1)
{
    network::DDec d;
    d.x = x;
    d.y = y;
    d.shortName = name;
    d.id = x;
    d.level = level;
    return d;
}

}  // namespace

// A level with room keeps the usual places; crowded neighbours alternate above and below, and a
// name longer than its room is shortened with "…". Rotated, the crowded labels go beside their
// vertices.
TEST(Labels, CrowdedLevelsAlternateAndShorten)
{
    const QFont font;
    const QFontMetrics metrics(font);
    network::ViewState view;
    view.goal = 1;

    QList<network::DDec> roomy = {entityAt(100, 100, "Один"), entityAt(300, 100, "Два")};
    network::placeLabels(roomy, view, font, 1000);
    EXPECT_EQ(roomy[0].label.topLeft(), QPoint(80, 82));
    EXPECT_EQ(roomy[1].label.topLeft(), QPoint(280, 82));
    EXPECT_EQ(roomy[0].labelText, "Один");

    const QString longName = "Очень длинное название сущности";
    QList<network::DDec> crowded;
    for (int i = 0; i < 8; ++i)
        crowded << entityAt(100 + 40 * i, 100, longName + " " + n(i));
    network::placeLabels(crowded, view, font, 1000);
    EXPECT_EQ(overlaps(crowded), QStringList());
    EXPECT_EQ(crowded[0].label.top(), 82);   // above, its usual place
    EXPECT_EQ(crowded[1].label.top(), 107);  // below
    EXPECT_EQ(crowded[2].label.top(), 82);
    // The last two have the room to the right of the level; the others are shortened.
    for (const auto &d : crowded.mid(0, crowded.size() - 2)) {
        EXPECT_TRUE(d.labelText.endsWith(QChar(0x2026))) << d.labelText.toStdString();
        EXPECT_TRUE(d.shortName.startsWith(d.labelText.chopped(1).trimmed()));
    }
    EXPECT_EQ(crowded.last().labelText, crowded.last().shortName);
    for (const auto &d : crowded) {
        EXPECT_FALSE(d.label.isEmpty()) << d.shortName.toStdString();
        EXPECT_EQ(d.label.width(), metrics.horizontalAdvance(d.labelText));
    }

    // A vertex placed first (in focus) keeps its whole name at its usual place; a label does
    // not run past the surface's right edge.
    QList<bool> first(crowded.size(), false);
    first[3] = true;
    network::placeLabels(crowded, view, font, 1000, first);
    EXPECT_EQ(overlaps(crowded), QStringList());
    EXPECT_EQ(crowded[3].labelText, crowded[3].shortName);
    EXPECT_EQ(crowded[3].label.topLeft(), QPoint(crowded[3].x - 20, 82));
    QList<network::DDec> edge = {entityAt(960, 100, longName)};
    network::placeLabels(edge, view, font, 1000);
    EXPECT_LE(edge[0].label.right(), 999);
    EXPECT_TRUE(edge[0].labelText.endsWith(QChar(0x2026)));

    // Vertices closer than a line of text in a column: the labels step aside.
    view.vertical = false;
    QList<network::DDec> column;
    for (int i = 0; i < 6; ++i)
        column << entityAt(200, 100 + 12 * i, "Имя " + n(i));
    network::placeLabels(column, view, font, 1000);
    EXPECT_EQ(overlaps(column), QStringList());
    int written = 0;
    for (const auto &d : column)
        written += !d.label.isEmpty();
    EXPECT_GE(written, 4);
}

// Every sample task at the main window's size on a 1280x1024 screen, in both orientations, at
// three zoom levels, as built and ordered: no two drawn labels cover each other, and at zoom
// 1 every vertex of the main task has its label.
TEST_F(NetworkWindow, SampleLabelsNeverOverlap)
{
    useSample();
    auto w = std::make_unique<TForm1>();
    w->resize(1280, 1000);
    w->show();
    QApplication::processEvents();
    const QStringList tasks = rows("SELECT TASK_ID, TASK_NAME FROM TTASK ORDER BY TASK_ID");
    ASSERT_EQ(tasks.size(), 3);
    for (const bool ordered : {false, true}) {
        if (w->action(app::Command::OrderVertices)->isChecked() != ordered)
            w->action(app::Command::OrderVertices)->trigger();
        for (const QString &line : tasks) {
            const int id = line.section('\t', 0, 0).toInt();
            for (const bool vertical : {true, false}) {
                for (const int zoomSteps : {0, -1, 2}) {
                    w->selectTaskById(id, line.section('\t', 1));
                    QApplication::processEvents();
                    QApplication::processEvents();
                    if (w->vertical() != vertical)
                        w->action(app::Command::Rotate)->trigger();
                    for (int i = 0; i < std::abs(zoomSteps); ++i)
                        w->action(zoomSteps > 0 ? app::Command::ZoomIn : app::Command::ZoomOut)->trigger();
                    const QList<network::DDec> d = drawn(*w);
                    const std::string where = line.toStdString() + (vertical ? " vertical" : " horizontal") +
                                              " zoom " + std::to_string(w->zoom()) + (ordered ? " ordered" : "");
                    ASSERT_FALSE(d.isEmpty()) << where;
                    EXPECT_EQ(overlaps(d), QStringList()) << where;
                    if (id == 1 && zoomSteps == 0 && vertical) {
                        for (const auto &v : d)
                            EXPECT_FALSE(v.label.isEmpty()) << where << " " << v.shortName.toStdString() << v.id;
                    }
                }
            }
        }
    }
    EXPECT_GT(w->paintBox()->width(), 1000);
    EXPECT_TRUE(prompts.texts().isEmpty()) << prompts.texts().join('|').toStdString();
}

// --- Zoom that keeps its place ------------------------------------------------------------------

namespace {

// Where a vertex is in the view (not on the surface) now.
QPoint inView(TForm1 &w, int id, bool rule)
{
    w.paintBox()->grab();
    for (const auto &d : w.paintBox()->drawn())
        if (d.id == id && d.rule == rule)
            return w.paintBox()->mapTo(w.networkArea()->viewport(), QPoint(d.x, d.y));
    ADD_FAILURE() << "no vertex " << id;
    return {};
}

}  // namespace

// The zoom commands keep the vertex in the middle of the view there, in both orientations;
// Ctrl and the wheel keep the vertex under the pointer; Ctrl+0 returns to 1 and the area's size.
TEST_F(NetworkWindow, ZoomKeepsItsPlace)
{
    useSample();
    auto w = std::make_unique<TForm1>();
    w->resize(1000, 800);
    w->show();
    QApplication::processEvents();
    w->selectTaskById(1, "Диагностика");
    QApplication::processEvents();
    QApplication::processEvents();
    const QSize area = w->paintBox()->areaSize();
    const int target = rows("SELECT FACT_ID FROM TFACT WHERE FACT_SHORT='Интоксикация'")[0].toInt();
    EXPECT_EQ(w->action(app::Command::ZoomIn)->shortcut(), QKeySequence("Ctrl++"));
    EXPECT_EQ(w->action(app::Command::ZoomOut)->shortcut(), QKeySequence("Ctrl+-"));
    EXPECT_EQ(w->action(app::Command::ZoomReset)->shortcut(), QKeySequence("Ctrl+0"));

    for (const bool vertical : {true, false}) {
        if (w->vertical() != vertical)
            w->action(app::Command::Rotate)->trigger();
        // Far enough in that the vertex can be scrolled to the middle of the view.
        w->action(app::Command::ZoomIn)->trigger();
        w->action(app::Command::ZoomIn)->trigger();
        ASSERT_TRUE(w->networkPage()->focusVertex("Интоксикация"));
        const QPoint middle = inView(*w, target, false);
        const QPoint centre(w->networkArea()->viewport()->width() / 2, w->networkArea()->viewport()->height() / 2);
        EXPECT_LE((middle - centre).manhattanLength(), 2) << vertical;
        for (const app::Command c : {app::Command::ZoomIn, app::Command::ZoomIn, app::Command::ZoomOut}) {
            w->action(c)->trigger();
            EXPECT_LE((inView(*w, target, false) - middle).manhattanLength(), 3) << vertical << " zoom " << w->zoom();
        }
        // Ctrl and the wheel over a vertex away from the middle: it stays under the pointer.
        w->networkArea()->horizontalScrollBar()->setValue(w->networkArea()->horizontalScrollBar()->value() + 60);
        w->networkArea()->verticalScrollBar()->setValue(w->networkArea()->verticalScrollBar()->value() - 40);
        const QPoint pointer = inView(*w, target, false);
        const QPoint onSurface = w->paintBox()->mapFrom(w->networkArea()->viewport(), pointer);
        const double z = w->zoom();
        QWheelEvent wheel(onSurface, w->paintBox()->mapToGlobal(onSurface), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w->paintBox(), &wheel);
        EXPECT_DOUBLE_EQ(w->zoom(), z * 1.25);
        const QPoint after = inView(*w, target, false);
        EXPECT_LE((after - pointer).manhattanLength(), 3) << vertical;

        w->action(app::Command::ZoomReset)->trigger();
        EXPECT_DOUBLE_EQ(w->zoom(), 1.0);
        QApplication::processEvents();
        EXPECT_EQ(w->paintBox()->size(), area);
        EXPECT_TRUE(w->paintBox()->followsArea());
    }
    EXPECT_TRUE(prompts.texts().isEmpty()) << prompts.texts().join('|').toStdString();
}

// --- Find and focus ----------------------------------------------------------------------------

// Ctrl+F asks for a name: an entity's name or short name, or a rule's number; the vertex is
// put in the middle of the view, selected and in focus, and the rest of the picture fades
// until Esc or a press on empty surface. A name that no vertex has is said so.
TEST_F(NetworkWindow, FindAndFocus)
{
    const int g = fact(t, "Цель задачи", "Ц", "C", 1);
    const int a = fact(t, "Первый лист", "ЛистА");
    const int b = fact(t, "Второй лист", "ЛистБ");
    const int r1 = rule(t, s1, g, -1, 100);
    condition(r1, a, -1, 2);
    const int r2 = rule(t, s1, g, -1, 100);
    condition(r2, b, -1, 2);
    auto w = openWindow();
    EXPECT_EQ(w->action(app::Command::FindVertex)->shortcut(), QKeySequence("Ctrl+F"));
    auto find = [&](const QString &text) {
        ui::ScriptedModal modal;
        modal.drivers.push_back([&](QDialog *d) {
            auto *edit = d->findChild<QLineEdit *>("FindText");
            ASSERT_NE(edit, nullptr);
            edit->setText(text);
            d->accept();
        });
        w->action(app::Command::FindVertex)->trigger();
        EXPECT_EQ(modal.opened, QStringList{"Найти вершину"});
    };
    struct Case {
        QString text;
        network::Hit hit;
    };
    const Case cases[] = {
        {"Первый лист", {a, 0}},
        {"  второй   ЛИСТ ", {b, 0}},
        {"ЛистА", {a, 0}},
        {"втор", {b, 0}},  // a part of a name
        {"истб", {b, 0}},  // a part of a short name
        {"нет такой", {0, 0}},
        {n(r2), {0, r2}},
    };
    for (const Case &c : cases) {
        prompts.said.clear();
        w->networkPage()->endFocus();
        find(c.text);
        if (c.hit.empty()) {
            EXPECT_EQ(prompts.texts(), QStringList{QString("В сети вывода нет вершины «%1».").arg(c.text.simplified())});
            EXPECT_TRUE(w->paintBox()->outlined().empty());
            continue;
        }
        EXPECT_TRUE(prompts.texts().isEmpty()) << c.text.toStdString();
        EXPECT_EQ(w->paintBox()->outlined(), c.hit) << c.text.toStdString();
        if (c.hit.hitEntity())
            EXPECT_EQ(w->state().selectedFact, c.hit.entity);
        else
            EXPECT_EQ(w->state().selectedRule, c.hit.rule);
    }

    // Focus on entity a: it, rule r1 and their edge in full colour; b and r2 faded.
    w->networkPage()->focusVertex("ЛистА");
    const QImage focused = picture(*w);
    const QList<network::DDec> d = w->paintBox()->drawn();
    auto at = [&](int id, bool isRule) {
        for (const auto &v : d)
            if (v.id == id && v.rule == isRule)
                return v;
        return network::DDec{};
    };
    auto ringColours = [&](const QImage &img, const network::DDec &v) {
        QSet<QRgb> out;
        for (int y = v.y - 5; y <= v.y + 5; ++y)
            for (int x = v.x - 5; x <= v.x + 5; ++x)
                out.insert(img.pixel(x, y));
        return out;
    };
    EXPECT_TRUE(ringColours(focused, at(a, false)).contains(network::kLime.rgb()));
    EXPECT_TRUE(ringColours(focused, at(r1, true)).contains(network::kRed.rgb()));
    EXPECT_FALSE(ringColours(focused, at(b, false)).contains(network::kLime.rgb()));
    EXPECT_FALSE(ringColours(focused, at(r2, true)).contains(network::kRed.rgb()));

    // Esc ends the focus; so does a press on empty surface.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(w->paintBox(), &esc);
    EXPECT_TRUE(w->paintBox()->outlined().empty());
    const QImage plain = picture(*w);
    EXPECT_TRUE(ringColours(plain, at(b, false)).contains(network::kLime.rgb()));
    w->networkPage()->focusVertex("ЛистБ");
    EXPECT_FALSE(w->paintBox()->outlined().empty());
    w->networkPage()->press({2, 2});
    EXPECT_TRUE(w->paintBox()->outlined().empty());
    EXPECT_EQ(picture(*w), plain);

    // Without the mouse: Tab reaches the picture, and the menu key opens the menu of the vertex
    // found, at that vertex.
    bool reached = false;
    for (QWidget *f = w->nextInFocusChain(); f && f != w.get() && !reached; f = f->nextInFocusChain())
        reached = f == w->paintBox() && (f->focusPolicy() & Qt::TabFocus);
    EXPECT_TRUE(reached) << "the picture is in the Tab order";
    ASSERT_TRUE(w->networkPage()->focusVertex("ЛистБ"));
    picture(*w);
    const network::DDec found = at(b, false);
    QPoint asked;
    QObject::connect(w->networkPage(), &network::NetworkPage::vertexMenuRequested, w.get(),
                     [&](const network::Hit &, const QPoint &globalPos) { asked = globalPos; });
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, w->paintBox()->rect().center(),
                              w->paintBox()->mapToGlobal(w->paintBox()->rect().center()));
    QApplication::sendEvent(w->paintBox(), &menuKey);
    EXPECT_TRUE(w->networkPopup()->isVisible());
    EXPECT_EQ(w->networkPopup()->shownItems().value(0), "Посмотреть сущность");
    EXPECT_EQ(asked, w->paintBox()->mapToGlobal(QPoint(found.x, found.y)));
    w->networkPopup()->hide();
}

// A click on a vertex fades the rest of the picture for the eye on screen. The focus ends with
// the task, a rebuild and the picture's menu, and is never printed or saved: a printed or
// saved picture is the whole network in full colour.
TEST_F(NetworkWindow, FocusEndsWithTheTaskTheRebuildAndTheMenu)
{
    const int g = fact(t, "Цель", "Ц", "C", 1);
    const int a = fact(t, "Лист А", "А");
    const int b = fact(t, "Лист Б", "Б");
    condition(rule(t, s1, g, -1, 100), a, -1, 2);
    condition(rule(t, s1, g, -1, 100), b, -1, 2);
    const int other = task(topic("Другая тема"), "Другая задача");
    fact(other, "Цель другой задачи", "ЦД", "C", 1);
    auto w = openWindow();
    network::NetworkSurface *surface = w->paintBox();
    const QImage plain = w->networkPage()->picture();
    auto focusOnA = [&] {
        if (w->currentTask() != t)
            w->selectTaskById(t, "Задача");
        QApplication::processEvents();
        for (const network::DDec &d : drawn(*w))
            if (!d.rule && d.id == a)
                w->networkPage()->press({d.x, d.y});
        ASSERT_EQ(surface->outlined(), (network::Hit{a, 0}));
        ASSERT_TRUE(surface->view().hasFocus());
        ASSERT_NE(picture(*w).convertToFormat(plain.format()), plain) << "the rest is faded on screen";
        ASSERT_TRUE(surface->paintedView().hasFocus());
    };

    struct Case {
        const char *what;
        std::function<void()> act;
    };
    const Case ending[] = {
        {"another task chosen", [&] { w->selectTaskById(other, "Другая задача"); }},
        {"the same task chosen again", [&] {
             w->tree()->setCurrentItem(w->tree()->findItems("Задача", Qt::MatchExactly | Qt::MatchRecursive).value(0));
             w->TreeView1Click();
         }},
        {"a rebuild after a change made from the picture", [&] { emit w->networkPopup()->changed(); }},
        {"the entity list closed", [&] {
             ui::ScriptedModal modal;
             w->action(app::Command::Facts)->trigger();
         }},
        {"the menu closed", [&] {
             w->networkPopup()->prepare(surface->outlined());
             w->networkPopup()->popup(surface->mapToGlobal(QPoint(5, 5)));
             QApplication::processEvents();
             w->networkPopup()->hide();
         }},
    };
    for (const Case &c : ending) {
        SCOPED_TRACE(c.what);
        focusOnA();
        c.act();
        QApplication::processEvents();
        EXPECT_TRUE(surface->outlined().empty());
        EXPECT_FALSE(surface->view().hasFocus());
        EXPECT_FALSE(surface->paintedView().hasFocus()) << "the picture on screen is in full colour again";
    }

    // Printed (kept as a file from the print command) and saved, the picture is the plain one;
    // on screen the focus stays, since the user asked for it.
    focusOnA();
    const QString printed = dir_.path() + "/printed.png", saved = dir_.path() + "/saved.png";
    if (QPrinterInfo::defaultPrinter().isNull()) {
        prompts.files = {printed};
        w->networkPage()->printButton()->click();
        EXPECT_EQ(QImage(printed).convertToFormat(plain.format()), plain);
    }
    EXPECT_EQ(w->networkPage()->picture(), plain) << "what the printer gets";
    prompts.files = {saved};
    w->networkPage()->saveButton()->click();
    EXPECT_EQ(QImage(saved).convertToFormat(plain.format()), plain);
    const QString focusedSvg = dir_.path() + "/focused.svg", plainSvg = dir_.path() + "/plain.svg";
    ASSERT_TRUE(w->networkPage()->exportPicture(focusedSvg));
    EXPECT_FALSE(surface->outlined().empty());
    w->networkPage()->endFocus();
    ASSERT_TRUE(w->networkPage()->exportPicture(plainSvg));
    auto contents = [](const QString &file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    EXPECT_EQ(contents(focusedSvg), contents(plainSvg));

    // A focus on a vertex that the picture does not hold fades nothing.
    network::ViewState view = surface->view();
    view.focusEntity = other + 1000;
    QImage stray(plain.size(), plain.format());
    QPainter painter(&stray);
    network::paintNetwork(painter, stray.size(), surface->network(), view, surface->font());
    painter.end();
    EXPECT_EQ(stray, plain);
    EXPECT_TRUE(prompts.texts().isEmpty()) << prompts.texts().join('|').toStdString();
}

// The subtask box back at "-" (a click on a topic, the subtasks editor closed) leaves no rule
// in bold on screen.
TEST_F(NetworkWindow, NoBoldRulesOnceTheSubtaskBoxSaysNone)
{
    const int g = fact(t, "Цель", "Ц", "C", 1);
    condition(rule(t, s1, g, -1, 100), fact(t, "Лист", "Л"), -1, 2);
    rule(t, s2, g, -1, 100);
    auto w = openWindow();
    network::NetworkSurface *surface = w->paintBox();
    struct Case {
        const char *what;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"a click on a topic", [&] {
             w->tree()->setCurrentItem(w->tree()->findItems("Тема", Qt::MatchExactly).value(0));
             w->TreeView1Click();
         }},
        {"the subtasks editor closed", [&] {
             ui::ScriptedModal modal;
             w->action(app::Command::Subtasks)->trigger();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int index = w->subtaskBox()->findData(s1);
        ASSERT_GT(index, 0);
        w->subtaskBox()->setCurrentIndex(index);
        emit w->subtaskBox()->activated(index);
        QApplication::processEvents();
        ASSERT_EQ(surface->paintedView().highlightedSubtask, s1);
        c.act();
        QApplication::processEvents();
        EXPECT_EQ(w->subtaskBox()->currentText(), "-");
        EXPECT_EQ(w->highlightedSubtask(), 0);
        EXPECT_EQ(surface->paintedView().highlightedSubtask, 0) << "the picture on screen still shows the subtask";
    }
    EXPECT_TRUE(prompts.texts().isEmpty()) << prompts.texts().join('|').toStdString();
}

// --- Export ------------------------------------------------------------------------------------

// The picture is saved at the current zoom as PNG and as SVG (lines, shapes and text); a file
// that cannot be written is reported.
// An entity that a rule's expression names in square brackets is drawn joined to the rule by
// a line of its own, in the picture only: the stored network is the one the construction
// makes from conclusions and conditions. A name the network does not hold, or no entity has,
// draws nothing; an entity already joined to the rule by an edge gets no second line.
TEST_F(NetworkWindow, ReferencesOfExpressionsAreDrawnAsLinesOfTheirOwn)
{
    const int g = fact(t, "Цель", "Ц", "N", 1);
    const int age = fact(t, "Возраст", "Возр", "N");
    const int weight = fact(t, "Вес", "Вес", "N");
    // In no rule's conditions: the network holds it unconnected.
    const int height = fact(t, "Рост", "Рост", "N");
    // Of another task: the network does not hold it.
    fact(task(topic("Другая тема"), "Другая"), "Чужая", "Чужая", "N");
    const int r1 = rule(t, s1, g, -1, 100, "1");
    condition(r1, weight, -1, 6, "1");
    const int r2 = rule(t, s2, g, -1, 100, "2");
    condition(r2, age, -1, 6, "37");
    auto w = openWindow();
    const QString tver = "SELECT NVER, OBJ_ID, VERT, HOR, RULE_ID, TERMIN, GOAL_ID FROM TVER WHERE TASK_ID=" + n(t) +
                         " ORDER BY NVER";
    const QString treb = "SELECT VERFROM, VERTO, RESUME, GOAL_ID FROM TREB WHERE TASK_ID=" + n(t) + " ORDER BY NREB";
    const QStringList verPlain = rows(tver), rebPlain = rows(treb);
    ASSERT_EQ(rebPlain.size(), 4);
    EXPECT_TRUE(w->paintBox()->network().references.isEmpty());

    // The conclusion of r1 names the age (letter case aside), the height, another task's
    // entity and nothing known; its condition names the weight, its own condition's entity.
    // A condition of r2 names the weight.
    kb::execSql("UPDATE TRULE SET ACTION='[возр] * 2 + [Рост] + [Чужая] + [Нет такой]' WHERE RULE_ID=" + n(r1));
    kb::execSql("UPDATE TCONDITION SET ACTION='[Вес] / 2' WHERE RULE_ID=" + n(r1));
    kb::execSql("UPDATE TCONDITION SET ACTION='[Вес] + 1' WHERE RULE_ID=" + n(r2));
    TDataModule1::instance().FreshGraph(t);
    w->selectTaskById(t, "Задача");
    QApplication::processEvents();
    EXPECT_EQ(rows(tver), verPlain);
    EXPECT_EQ(rows(treb), rebPlain);

    const network::LoadedNetwork &net = w->paintBox()->network();
    auto idOf = [&](int nver) {
        const network::DVer &v = net.vertices[net.positionOf(nver)];
        return QString(v.rule ? "R" : "F") + n(v.id);
    };
    QStringList lines;
    for (const network::DReb &e : net.references)
        lines << idOf(e.from) + "-" + idOf(e.to);
    lines.sort();
    QStringList expected{"R" + n(r1) + "-F" + n(age), "R" + n(r1) + "-F" + n(height), "R" + n(r2) + "-F" + n(weight)};
    expected.sort();
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(net.edges.size(), 4);

    // Drawn in violet dashes between the two vertices, by the window's kept picture, by a
    // repaint of a part and in lines for a file alike.
    const QImage image = picture(*w);
    const QList<network::DDec> d = w->paintBox()->drawn();
    auto at = [&](int id, bool isRule) {
        for (const auto &v : d)
            if (v.id == id && v.rule == isRule)
                return v;
        ADD_FAILURE() << "no vertex " << id;
        return network::DDec{};
    };
    auto violetAlong = [&](const QImage &img, const network::DDec &p, const network::DDec &q) {
        int found = 0;
        for (int i = 20; i <= 80; ++i) {
            const int x = px(p.x + (q.x - p.x) * i / 100.0), y = px(p.y + (q.y - p.y) * i / 100.0);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    found += img.pixel(x + dx, y + dy) == network::kViolet.rgb();
        }
        return found;
    };
    EXPECT_GT(violetAlong(image, at(r1, true), at(age, false)), 0);
    EXPECT_GT(violetAlong(image, at(r2, true), at(weight, false)), 0);
    EXPECT_EQ(violetAlong(image, at(r1, true), at(weight, false)), 0) << "an edge joins them already";

    network::ViewState view;
    view.goal = g;
    QImage part(image.size(), QImage::Format_RGB32);
    {
        QPainter painter(&part);
        network::paintNetwork(painter, part.size(), net, view, w->paintBox()->font());
    }
    EXPECT_EQ(part, image.convertToFormat(QImage::Format_RGB32));
    QImage lined(image.size(), QImage::Format_RGB32);
    {
        QPainter painter(&lined);
        network::paintNetworkVector(painter, lined.size(), net, view, w->paintBox()->font());
    }
    EXPECT_GT(violetAlong(lined, at(r1, true), at(age, false)), 0);
    shot(w.get(), "network-references");

    // A referenced entity that is deleted leaves the network: its line goes with it, the
    // expression naming it stays as it was.
    kb::execSql("DELETE FROM TFACT WHERE FACT_ID=" + n(height));
    TDataModule1::instance().FreshGraph(t);
    w->selectTaskById(t, "Задача");
    QApplication::processEvents();
    const network::LoadedNetwork &after = w->paintBox()->network();
    lines.clear();
    for (const network::DReb &e : after.references)
        lines << idOf(e.from) + "-" + idOf(e.to);
    lines.sort();
    EXPECT_EQ(lines, (QStringList{"R" + n(r1) + "-F" + n(age), "R" + n(r2) + "-F" + n(weight)}));
    picture(*w);
    EXPECT_TRUE(prompts.texts().isEmpty()) << prompts.texts().join('|').toStdString();
}

TEST_F(NetworkWindow, PictureSavedAsPngAndSvg)
{
    const int g = fact(t, "Цель", "Цель-метка", "C", 1);
    condition(rule(t, s1, g, -1, 100), fact(t, "Лист", "Лист-метка"), -1, 2);
    auto w = openWindow();
    w->action(app::Command::ZoomIn)->trigger();
    const QString png = dir_.path() + "/net", svg = dir_.path() + "/net.svg";
    prompts.files = {png, svg, dir_.path() + "/no/such/dir/net.svg"};
    for (int i = 0; i < 3; ++i)
        w->networkPage()->saveButton()->click();

    const QImage image(png + ".png");
    EXPECT_EQ(image.size(), w->paintBox()->size());
    EXPECT_EQ(image, picture(*w).convertToFormat(image.format()));
    QFile file(svg);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains("<svg")) << text.left(200).toStdString();
    EXPECT_TRUE(text.contains("Цель-метка"));
    EXPECT_TRUE(text.contains("Лист-метка"));
    EXPECT_TRUE(text.contains(QString("width=\"%1").arg(w->paintBox()->width() * 25.4 / w->paintBox()->logicalDpiX(), 0, 'f', 0)) ||
                text.contains("viewBox=\"0 0 " + n(w->paintBox()->width()) + " " + n(w->paintBox()->height()) + "\""));
    EXPECT_EQ(prompts.texts(), QStringList{"Не удалось сохранить рисунок в файле " + dir_.path() + "/no/such/dir/net.svg"});
}

// A new step of the sitting brings the kept picture up to its marks: rules that fire, stop
// firing or become known through LOUT, entities that get or lose a value; in full colour and
// with a focus. On a dense surface, where edges cross and cover each other and the vertices,
// the picture is always the one a whole repaint paints.
TEST(PictureOfTheSitting, AStepRepaintsWhatAWholeRepaintPaints)
{
    // A network of four levels (entities, rules, entities, rules) held in memory, the goal
    // last; many crossing edges between neighbouring levels.
    network::LoadedNetwork net;
    net.loading = 1;
    const int perLevel = 40, levels = 4, count = perLevel * levels;
    for (int p = 0; p < count; ++p) {
        const int nver = count - p;
        const int level = (nver - 1) / perLevel + 1, place = (nver - 1) % perLevel + 1;
        network::DVer v;
        v.level = level;
        v.place = place;
        v.levelSize = perLevel;
        v.xFraction = double(place) / (perLevel + 1);
        v.yFraction = double(level) / (levels + 1);
        v.rule = level % 2 == 0;
        v.id = nver;
        v.subtask = v.rule ? 1 : -1;
        v.leaf = !v.rule && level == levels - 1;
        if (!v.rule)
            v.shortName = QStringLiteral("Сущ%1").arg(nver);
        net.vertices.append(v);
    }
    net.goal = 1;
    std::mt19937 random(17);
    auto vertexOn = [&](int level) { return int((level - 1) * perLevel + 1 + random() % perLevel); };
    for (int i = 0; i < 600; ++i) {
        const int upper = 1 + int(random() % (levels - 1));
        // A rule concludes the entity above it (a solid edge) or has one below it as a
        // condition (a dotted one).
        const bool ruleAbove = upper % 2 == 0;
        net.edges.append({vertexOn(upper), vertexOn(upper + 1), !ruleAbove});
    }

    // The marks of the steps, one after another; rule ids are their vertex numbers.
    QList<network::SittingMarks> steps(1);
    network::SittingMarks m;
    m.hasDialogRows = true;
    m.lresOfRule = {{45, 1}, {50, 0}};
    m.factsWithValue = {5, 130};
    steps << m;
    m.lresOfRule.insert(60, 1);
    m.lresOfRule.insert(150, 1);
    m.lresOfRule[50] = 1;
    m.factsWithValue.insert(7);
    steps << m;
    m.lresOfRule.remove(45);
    m.lresOfRule[60] = 0;
    m.factsWithValue.remove(5);
    steps << m << steps[1] << network::SittingMarks{};

    for (const int focus : {0, 47}) {
        network::ViewState view;
        view.goal = 1;
        view.highlightedSubtask = 1;
        view.focusRule = focus;
        const QSize size(240, 160);
        network::PaintCache cache;
        QImage kept(size, QImage::Format_RGB32);
        for (qsizetype s = 0; s < steps.size(); ++s) {
            SCOPED_TRACE(QStringLiteral("focus %1, step %2").arg(focus).arg(s).toStdString());
            net.marks = steps[s];
            QPainter partial(&kept);
            const QList<network::DDec> keptDrawn = network::paintNetwork(partial, size, net, view, QFont(), {}, &cache);
            partial.end();
            EXPECT_EQ(cache.partial, s > 0);
            QImage whole(size, QImage::Format_RGB32);
            QPainter painter(&whole);
            const QList<network::DDec> wholeDrawn = network::paintNetwork(painter, size, net, view, QFont());
            painter.end();
            EXPECT_TRUE(kept == whole);
            ASSERT_EQ(keptDrawn.size(), wholeDrawn.size());
            for (qsizetype p = 0; p < keptDrawn.size(); ++p)
                EXPECT_EQ(keptDrawn[p].fired, wholeDrawn[p].fired) << p;
        }
        // The marks must have changed the picture, or the comparison above proves little.
        QImage first(size, QImage::Format_RGB32);
        QPainter painter(&first);
        net.marks = steps[2];
        network::paintNetwork(painter, size, net, view, QFont());
        painter.end();
        EXPECT_FALSE(first == kept);

        // Another loading of the lists is never taken for the kept one.
        net.loading = 2;
        QPainter again(&kept);
        network::paintNetwork(again, size, net, view, QFont(), {}, &cache);
        EXPECT_FALSE(cache.partial);
        net.loading = 1;
    }
}
