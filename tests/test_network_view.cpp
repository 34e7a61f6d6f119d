// The drawing of the network: loading into fractional lists, the pixel positions of the drawn
// list in both orientations and under zoom, the colours of a consultation's state read from
// the rendered picture, and the main window's goal check and refresh.

#include "TestKb.h"

#include "app/MainMenu.h"
#include "app/NetworkPopup.h"
#include "dbengine/Session.h"
#include "editors/EdCondPop.h"
#include "editors/edRule.h"
#include "kb/Sql.h"
#include "network/DataModule.h"
#include "network/HitTest.h"
#include "network/NetworkModel.h"
#include "network/NetworkPage.h"
#include "network/NetworkPaint.h"
#include "network/NetworkView.h"
#include "ui/Modal.h"
#include "ui/Prompts.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>

#include <cmath>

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
    EXPECT_EQ(remove(a), (QStringList{"Вы уверены, что нужно удалить объект ?",
                                      "Не удалены значения этой сущности: первое, второе"}));
    kb::execSql("DELETE FROM TVALUE");
    EXPECT_EQ(remove(a), (QStringList{"Вы уверены, что нужно удалить объект ?", inUse}));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM TFACT"), QStringList{"2"});
    kb::execSql("DELETE FROM TCONDITION");
    EXPECT_EQ(remove(a), QStringList{"Вы уверены, что нужно удалить объект ?"});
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
        EXPECT_EQ(prompts.texts(), QStringList{"Вы уверены, что нужно удалить запись?"});
        EXPECT_EQ(rows("SELECT COUNT(*) FROM TRULE"), QStringList{n(c.rulesLeft)});
        EXPECT_EQ(rows("SELECT COUNT(*) FROM TCONDITION WHERE RULE_ID=" + n(c.rule)),
                  QStringList{c.answer ? "0" : "1"});
        EXPECT_EQ(leaf(b), c.leafAfter) << c.rule;
        EXPECT_EQ(rows("SELECT TERMIN FROM TVER WHERE OBJ_ID=" + n(b)), QStringList{c.leafAfter ? "T" : "F"});
    }
}
