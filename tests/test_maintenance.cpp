// Upkeep: packing the tables with the database to itself, the knowledge base's location,
// and the paths and launch of the two outside programs.

#include "TestKb.h"
#include "TestWidgets.h"

#include "app/MainMenu.h"
#include "consultation/UseDLL.h"
#include "dbengine/Aliases.h"
#include "dbengine/Pack.h"
#include "dbengine/Paths.h"
#include "dbengine/Session.h"
#include "dbengine/Settings.h"
#include "kb/Schema.h"
#include "kb/Sql.h"
#include "maintenance/AddDir.h"
#include "maintenance/BDMySQL.h"
#include "maintenance/Launch.h"
#include "maintenance/Location.h"
#include "maintenance/PackFile.h"
#include "maintenance/Packing.h"
#include "maintenance/PathInt.h"
#include "maintenance/PathWin.h"
#include "maintenance/SelDB.h"
#include "ui/Modal.h"
#include "ui/Prompts.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QTreeView>
#include <QTreeWidget>

#include <functional>

using namespace testing_kb;
using Kind = ui::ScriptedPrompts::Kind;

namespace {

// Every row of every table, with its row identifier: packing must change none of them.
QStringList everyRow()
{
    // Each row string is prefixed with its table name and a tab, so equal rows in different tables
    // stay apart and a row moved between tables changes the snapshot.
    QStringList out;
    // The rowid is selected first and rows are ordered by it, so two snapshots compare equal only
    // when every table keeps the same rows under the same identifiers in the same order; a packing
    // that renumbered rows would show up here.
    for (const QString &table : kb::tableNames())
        for (const QString &row : rows("SELECT rowid, * FROM " + table + " ORDER BY rowid"))
            out << table + '\t' + row;
    return out;
}

// The database file and its write-ahead log together.
qint64 storeSize(const QString &directory)
{
    // QFileInfo::size() is 0 for a file that does not exist, so a missing log adds nothing.
    // Example: a 6 MB main file with a 2 MB log gives 8 MB.
    const QString file = dbengine::databaseFile(directory);
    return QFileInfo(file).size() + QFileInfo(file + "-wal").size();
}

// Returns an empty string when the file cannot be opened, so a missing alias or settings file
// compares as empty text instead of failing the helper.
QString readText(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Used to compare the database file byte for byte before and after a packing that must not happen;
// an unreadable file yields an empty array.
QByteArray readBytes(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True only when the file opens and write() does not report -1; the text is written as UTF-8 and
// the file is closed when f goes out of scope.
bool writeText(const QString &file, const QString &text)
{
    QFile f(file);
    return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) >= 0;
}

}  // namespace

// --- Packing ----------------------------------------------------------------------------

class Packing : public KbTest {
protected:
    void SetUp() override
    {
        // The guard comes before KbTest::SetUp so its check runs before the base fixture prepares
        // the knowledge base.
        ZELMORA_SQLITE_ONLY("packing works on the file");
        KbTest::SetUp();
    }

    // A little of everything: knowledge, a network, a consultation, answers with gaps in
    // their row identifiers (which must survive the file's rewriting).
    void fillEveryTable()
    {
        // The ids returned here tie every later row to one task, so each knowledge table gets at
        // least one row.
        const int t = task(topic("Медицина"), "Простуда");
        const int first = subtask(t, "Первая", 1);
        const int second = subtask(t, "Вторая", 2);
        const int goal = fact(t, "Диагноз", "Д", "C", 1);
        const int cough = fact(t, "Кашель", "К");
        const int flu = value(goal, "Грипп");
        const int yes = value(cough, "Да");
        value(cough, "Нет");
        const int r = rule(t, first, goal, flu, 80);
        condition(r, cough, yes, 2);
        // A condition whose rule id is -1 and which carries the meta link between the two
        // subtasks, so the meta table is filled as well.
        condition(-1, cough, yes, 2, {}, meta(t, first, second));
        // Two engine vertices: vertex 1 is the goal with TERMIN 'F', vertex 2 is the cough fact
        // reached through rule r with TERMIN 'T'; both name the goal as GOAL_ID.
        insert(QString("INSERT INTO TVER (NVER, OBJ_ID, VERT, HOR, TASK_ID, RULE_ID, TERMIN, GOAL_ID) "
                       "VALUES (1, %1, 0, 0, %2, 0, 'F', %1), (2, %3, 1, 0, %2, %4, 'T', %1)")
                   .arg(goal)
                   .arg(t)
                   .arg(cough)
                   .arg(r));
        // One edge from vertex 2 to vertex 1, matching the two vertices above.
        insert(QString("INSERT INTO TREB (VERFROM, VERTO, TASK_ID, RESUME, GOAL_ID) VALUES (2, 1, %1, 0, %2)")
                   .arg(t)
                   .arg(goal));
        // The sitting's row id links the answers, dialog rows, result and next-vertex rows below
        // to one consultation.
        const qint64 sitting = insert(QString("INSERT INTO TSITTING (TASK_ID, GOAL_ID, STARTED) VALUES (%1, %2, '')")
                                          .arg(t)
                                          .arg(goal));
        // Six rows in each table; in fresh tables they get rowids 1 to 6, which the deletions
        // below then break into gaps.
        for (int i = 0; i < 6; ++i) {
            insert(QString("INSERT INTO QUESTIONS (SITTING_ID, FACT_ID, value_ans, TRUST, nnum) VALUES (%1, %2, %3, 100, 0)")
                       .arg(sitting)
                       .arg(cough)
                       .arg(yes));
            insert(QString("INSERT INTO TDIALOG (SITTING_ID, RULE_ID, LRES, LOUT) VALUES (%1, %2, 1, 'F')")
                       .arg(sitting)
                       .arg(r));
        }
        // Leaves answers 1, 3, 5, 6 and dialog rows 2, 3, 4, 6; because everyRow includes the
        // rowid, a packing that closed these gaps would fail the comparison.
        kb::execSql("DELETE FROM QUESTIONS WHERE rowid IN (2, 4)");
        kb::execSql("DELETE FROM TDIALOG WHERE rowid IN (1, 5)");
        // The result row names rule r in its comment text, so the value is checked along with the
        // row.
        insert(QString("INSERT INTO TRFACT (SITTING_ID, FACT_ID, VALUE_ID, VALUE_NUMBER, TRUST, COMMENT) "
                       "VALUES (%1, %2, %3, 0, 80, 'правило %4')")
                   .arg(sitting)
                   .arg(goal)
                   .arg(flu)
                   .arg(r));
        insert(QString("INSERT INTO TNEXTVER (SITTING_ID, NVER, OBJ_ID) VALUES (%1, 1, %2)").arg(sitting).arg(cough));
    }

    // Many rules with conditions and many engine rows, half of them then deleted.
    void fillAndDeleteHalf(const QString &name)
    {
        // One topic, task, subtask, fact and value carry all 3000 rules, so only the rule,
        // condition and dialog tables grow large.
        const int t = task(topic(name), name);
        const int s = subtask(t, "Подзадача", 1);
        const int f = fact(t, "Сущность", "С");
        const int v = value(f, "Значение");
        // Without the transaction each of the 15000 inserts below would commit on its own; nothing
        // is written for good until commit at the end.
        kb::Transaction tx;
        // The three statements are prepared once and rebound on each pass; addBindValue fills the
        // ? marks in order, so the binds below must follow the column order of each statement.
        QSqlQuery ruleInsert(kb::defaultDb());
        ruleInsert.prepare("INSERT INTO TRULE (FACT_ID, VALUE_ID, TASK_ID, TRUST, SUBTASK_ID, RULE_SOURCE, ACTION) "
                           "VALUES (?, ?, ?, 90, ?, ?, '')");
        QSqlQuery condInsert(kb::defaultDb());
        condInsert.prepare("INSERT INTO TCONDITION (FACT_ID, VALUE_ID, BOOL, RULE_ID, META_ID, META, NOTEQUAL, ACTION) "
                           "VALUES (?, ?, 'F', ?, -1, 'F', 2, ?)");
        QSqlQuery dialogInsert(kb::defaultDb());
        dialogInsert.prepare("INSERT INTO TDIALOG (SITTING_ID, RULE_ID, LRES, LOUT) VALUES (1, ?, 1, 'F')");
        for (int i = 0; i < 3000; ++i) {
            ruleInsert.addBindValue(f);
            ruleInsert.addBindValue(v);
            ruleInsert.addBindValue(t);
            ruleInsert.addBindValue(s);
            // Repeating the text makes rows large, so deleting half of them frees many pages.
            // Example: for i = 7 the source is "источник правила 7 " four times.
            ruleInsert.addBindValue(QString("источник правила %1 ").arg(i).repeated(4));
            ASSERT_TRUE(ruleInsert.exec());
            // The new rule's id becomes RULE_ID of its three conditions and its dialog row.
            const qint64 r = ruleInsert.lastInsertId().toLongLong();
            // Three conditions per rule: 9000 conditions and 3000 dialog rows in all, every dialog
            // row in sitting 1.
            for (int c = 0; c < 3; ++c) {
                condInsert.addBindValue(f);
                condInsert.addBindValue(v);
                condInsert.addBindValue(r);
                condInsert.addBindValue(QString("условие %1.%2 ").arg(r).arg(c).repeated(3));
                ASSERT_TRUE(condInsert.exec());
            }
            dialogInsert.addBindValue(r);
            ASSERT_TRUE(dialogInsert.exec());
        }
        tx.commit();
        // If the rules are numbered 1 to 3000, the even ones go: 1500 rules, 4500 conditions and
        // 1500 dialog rows, about half of each table.
        kb::execSql("DELETE FROM TCONDITION WHERE RULE_ID % 2 = 0");
        kb::execSql("DELETE FROM TRULE WHERE RULE_ID % 2 = 0");
        kb::execSql("DELETE FROM TDIALOG WHERE RULE_ID % 2 = 0");
    }

    // Collects what the progress callback reports, one entry per call, in call order.
    struct Packed {
        QList<int> positions;
        QStringList tables;
    };
    // The lambda keeps a reference to packed, so the Packed must outlive the packing call; in
    // these tests it is a local declared just before the call.
    dbengine::PackProgress recorder(Packed &packed)
    {
        return [&packed](int position, const QString &table) {
            packed.positions << position;
            packed.tables << table;
        };
    }
};

TEST_F(Packing, TablesInTheirOrderWithAndWithoutTheKnowledgeBase)
{
    fillEveryTable();
    // Both lists hold the names in the case the progress callback uses, not the upper-case SQL
    // names.
    const QStringList work = {"TDialog", "TNextver", "TReb", "TRFact", "TSitting", "TVer"};
    const QStringList knowledge = {"TCondition", "TFact", "TMeta", "TRule", "TSubtask", "TTask", "TTopic", "TValue"};
    // 8 knowledge tables then 6 work tables: positions 0 to 13 in PackTables order.
    EXPECT_EQ(dbengine::PackTables(), knowledge + work);
    EXPECT_FALSE(dbengine::PackTables().contains("questions")) << "the answers are never packed";
    const struct {
        bool withKnowledgeBase;
        QStringList tables;
        // Without the knowledge base packing starts at 8, the index of TDialog after the 8
        // knowledge tables; with it, at 0. Either way the last position is 13, the fourteenth
        // table.
        int firstPosition;
    } cases[] = {
        {false, work, 8},
        {true, knowledge + work, 0},
    };
    for (const auto &c : cases) {
        Packed packed;
        maintenance::packKnowledgeBase(c.withKnowledgeBase, recorder(packed));
        EXPECT_EQ(packed.tables, c.tables) << c.withKnowledgeBase;
        ASSERT_FALSE(packed.positions.isEmpty());
        EXPECT_EQ(packed.positions.first(), c.firstPosition);
        EXPECT_EQ(packed.positions.last(), 13);
        EXPECT_EQ(dbengine::packStart(c.withKnowledgeBase), c.firstPosition);
    }
}

TEST_F(Packing, ChangesNoRowAndSucceedsTwiceInARow)
{
    fillEveryTable();
    const QStringList before = everyRow();
    // Guards against an empty or near-empty snapshot, which would make the equality checks below
    // hold trivially.
    ASSERT_GT(before.size(), 20);
    for (int run = 1; run <= 2; ++run) {
        // An empty callback is accepted; the second run checks that a packed file packs again
        // without error.
        maintenance::packKnowledgeBase(true, {});
        EXPECT_EQ(everyRow(), before) << "run " << run;
        EXPECT_EQ(rows("PRAGMA integrity_check"), QStringList{"ok"}) << "run " << run;
        EXPECT_TRUE(dbengine::Session::instance().isOpen()) << "the program works on after packing";
        // Packing leaves the database in write-ahead log mode.
        EXPECT_EQ(rows("PRAGMA journal_mode"), QStringList{"wal"});
    }
}

TEST_F(Packing, GivesBackTheSpaceOfDeletedRows)
{
    // The closing rewrite of the file runs after the work tables alone as after all tables.
    for (const bool withKnowledgeBase : {true, false}) {
        // Each pass adds its own topic on top of what the previous pass left, so the second pass
        // starts from an already packed file.
        fillAndDeleteHalf(withKnowledgeBase ? "Все таблицы" : "Рабочие таблицы");
        const QStringList before = everyRow();
        const qint64 sizeBefore = storeSize(kbDir());
        maintenance::packKnowledgeBase(withKnowledgeBase, {});
        const qint64 sizeAfter = storeSize(kbDir());
        // The space freed must be more than a quarter. Example: 8 MB before must fall below 6 MB
        // (8 * 3 / 4).
        EXPECT_LT(sizeAfter, sizeBefore * 3 / 4) << withKnowledgeBase << ": " << sizeBefore << " -> " << sizeAfter;
        EXPECT_EQ(QFileInfo(dbengine::databaseFile(kbDir()) + "-wal").size(), 0) << "the log is emptied";
        // No free pages remain after the rewrite.
        EXPECT_EQ(rows("PRAGMA freelist_count"), QStringList{"0"});
        EXPECT_EQ(everyRow(), before);
        EXPECT_EQ(rows("PRAGMA integrity_check"), QStringList{"ok"});
    }
}

TEST_F(Packing, ADatabaseHeldByAnotherConnectionIsLeftAsItWas)
{
    fillEveryTable();
    const QStringList before = everyRow();
    const QString name = "another program";
    {
        // A second connection under its own name opens the same file, as another program would.
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", name);
        other.setDatabaseName(dbengine::databaseFile(kbDir()));
        ASSERT_TRUE(other.open());
        QSqlQuery read(other);
        ASSERT_TRUE(read.exec("SELECT COUNT(*) FROM TTOPIC") && read.next());
        // The statement is finished but the connection stays open across the packing attempt
        // below.
        read.finish();

        // The file's bytes are taken before the attempt, so any write at all would show.
        const QByteArray file = readBytes(dbengine::databaseFile(kbDir()));
        Packed packed;
        try {
            // 100 is passed as the third argument, where other calls leave it at its default.
            maintenance::packKnowledgeBase(true, recorder(packed), 100);
            ADD_FAILURE() << "packing a database another connection holds";
        } catch (const kb::DbError &e) {
            EXPECT_TRUE(e.text().contains("database is locked")) << e.text().toStdString();
        }
        // No table was reported, so the failure came before the first table was packed.
        EXPECT_TRUE(packed.tables.isEmpty()) << packed.tables.join(' ').toStdString();
        EXPECT_EQ(readBytes(dbengine::databaseFile(kbDir())), file) << "the file is untouched";
        EXPECT_TRUE(dbengine::Session::instance().isOpen()) << "the program works on";
        EXPECT_EQ(everyRow(), before);
        // The connection is closed inside the block so that the QSqlDatabase object is gone before
        // removeDatabase, which Qt expects when a connection is removed.
        other.close();
    }
    QSqlDatabase::removeDatabase(name);
    // Once the other program has let go, packing works.
    maintenance::packKnowledgeBase(true, {});
    EXPECT_EQ(everyRow(), before);
}

TEST_F(Packing, TheEngineLibraryLetsGoOfTheBase)
{
    fillEveryTable();
    const int t = int(kb::scalarInteger("SELECT TASK_ID FROM TTASK"));
    const int goal = int(kb::scalarInteger("SELECT FACT_ID FROM TFACT WHERE GOAL=1"));
    consultation::UseDLL &dll = consultation::UseDLL::instance();
    ASSERT_TRUE(dll.load()) << dll.error().toStdString();
    // The returned sitting id is kept to compare with the one after packing.
    const int sitting = dll.Init_base(t, goal);  // the library has its connection open now
    ASSERT_GT(sitting, 0);

    // The database layer alone finds the base held by the library...
    dbengine::Session::instance().close();
    // Packing through the database layer alone is refused while the library holds the base.
    EXPECT_THROW(dbengine::packDatabase(kbDir(), false, {}, 100), kb::DbError);
    // The session is reopened before the packing command, which runs on it.
    dbengine::Session::instance().reopen();
    // ...the packing command has the library let go first, and the library carries on after.
    maintenance::packKnowledgeBase(false, {});
    // A larger sitting id shows the library reconnected after packing and its sittings went on
    // numbering from where they were.
    EXPECT_GT(dll.Init_base(t, goal), sitting);
}

TEST_F(Packing, AMissingTableStopsThePackingAtItsTable)
{
    fillEveryTable();
    // TREB is the third work table, after TDialog and TNextver.
    kb::execSql("DROP TABLE TREB");
    Packed packed;
    try {
        maintenance::packKnowledgeBase(false, recorder(packed));
        ADD_FAILURE() << "packing a missing table";
    } catch (const kb::DbError &e) {
        EXPECT_TRUE(e.text().contains("TREB", Qt::CaseInsensitive)) << e.text().toStdString();
    }
    // Only the two tables before TREB were reported; TREB itself was not.
    EXPECT_EQ(packed.tables, (QStringList{"TDialog", "TNextver"})) << "the later tables are left as they are";
    // A name outside PackTables is refused on its own, not only as part of a full packing.
    EXPECT_THROW(dbengine::PackParadoxTable(kbDir(), "questions"), kb::DbError) << "not a table to pack";
}

TEST_F(Packing, Dialog)
{
    fillEveryTable();
    ui::ScriptedPrompts prompts;
    TfPackFile form;
    form.show();
    EXPECT_EQ(form.windowTitle(), "Упаковка таблиц");
    EXPECT_EQ(form.checkBox()->text(), "Включая базу знаний");
    EXPECT_FALSE(form.checkBox()->isChecked());
    EXPECT_EQ(form.packButton()->text(), "Упаковать");
    EXPECT_EQ(form.exitButton()->text(), "Выход");
    EXPECT_EQ(form.minimumSize(), form.maximumSize()) << "a fixed dialog border";
    EXPECT_GE(form.width(), 451);
    EXPECT_GE(form.height(), 87);
    // Reads the progress bar's range as a point (minimum, maximum).
    auto range = [&] { return QPoint(form.progressBar()->minimum(), form.progressBar()->maximum()); };
    EXPECT_EQ(range(), QPoint(0, 6));
    EXPECT_EQ(form.progressBar()->value(), 0);
    shot(&form, "pack");

    form.checkBox()->click();
    // Checking the box widens the range to 13, the last position reported when all tables are
    // packed.
    EXPECT_EQ(range(), QPoint(0, 13));
    form.packButton()->click();
    EXPECT_EQ(prompts.said.size(), 1);
    EXPECT_EQ(prompts.texts(Kind::Info), QStringList{"Упаковка завершена"});
    // After a full packing the bar stands at its maximum.
    EXPECT_EQ(form.progressBar()->value(), 13);
    form.checkBox()->click();
    EXPECT_EQ(range(), QPoint(0, 6));
    EXPECT_EQ(form.progressBar()->value(), 0) << "a new range starts empty";

    // A database another program holds: its error, and no "Упаковка завершена".
    prompts.said.clear();
    {
        // A second connection holds the file while the button is clicked; the failure is reported
        // through an error prompt, not an exception.
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "holder");
        other.setDatabaseName(dbengine::databaseFile(kbDir()));
        ASSERT_TRUE(other.open());
        QSqlQuery(other).exec("SELECT COUNT(*) FROM TTOPIC");
        form.packButton()->click();
        other.close();
    }
    QSqlDatabase::removeDatabase("holder");
    EXPECT_TRUE(prompts.texts(Kind::Info).isEmpty());
    ASSERT_EQ(prompts.texts(Kind::Error).size(), 1);
    EXPECT_TRUE(prompts.texts(Kind::Error)[0].contains("database is locked"));

    form.exitButton()->click();
    EXPECT_FALSE(form.isVisible());
}

// --- The knowledge base's location --------------------------------------------------------

class Location : public KbTest {
protected:
    // Read before and after a dialog to prove the alias file was left as it was.
    QString aliasFile() const { return readText(dbengine::aliasConfigFile()); }

    // A directory with a knowledge base of one topic.
    QString otherBase(const QString &topicName)
    {
        // Creates a separate base so that choosing it can be told apart from the fixture's base by
        // its topic.
        const QString dir = dir_.path() + "/other";
        dbengine::createKnowledgeBase(dir);
        {
            // Its own connection named "setup"; it is closed inside the block and removed after
            // the QSqlDatabase object is gone.
            QSqlDatabase db = dbengine::openKnowledgeBase(dir, "setup");
            QSqlQuery q(db);
            q.prepare("INSERT INTO TTOPIC (TOPIC_NAME, TOPIC_TEXT, TOPIC_KEY) VALUES (?, '', 1)");
            q.addBindValue(topicName);
            EXPECT_TRUE(q.exec());
            db.close();
        }
        QSqlDatabase::removeDatabase("setup");
        return dir;
    }

    // Runs the location dialog with drivers for its own windows; returns its result.
    bool runSelDB(std::function<void(TFSelDB *)> play)
    {
        // Drivers run in the order the dialogs open; SelectDatabase returns whether a new location
        // was applied.
        ui::ScriptedModal modal;
        modal.drivers.push_back(onForm<TFSelDB>(std::move(play)));
        return maintenance::SelectDatabase(nullptr);
    }
};

TEST_F(Location, TheDialogShowsTheAliasAndCancelLeavesEverythingAsItWas)
{
    ZELMORA_SQLITE_ONLY("the dialog shows and rewrites the directory of the alias");
    ui::ScriptedPrompts prompts;
    const QString config = aliasFile();
    const bool applied = runSelDB([&](TFSelDB *f) {
        EXPECT_EQ(f->windowTitle(), "Выбор базы данных");
        EXPECT_EQ(f->pathEdit()->text(), kbDir());
        EXPECT_TRUE(f->pathEdit()->isReadOnly()) << "it cannot be typed into";
        EXPECT_EQ(f->driverBox()->count(), 2);
        EXPECT_EQ(f->driverBox()->itemText(0), "Paradox");
        // The second driver entry is empty text; the first one is the one selected.
        EXPECT_EQ(f->driverBox()->itemText(1), "");
        EXPECT_EQ(f->driverBox()->currentText(), "Paradox");
        EXPECT_TRUE(f->driverBox()->font().bold());
        EXPECT_EQ(f->changeButton()->text(), "Изменить");
        EXPECT_EQ(f->applyButton()->text(), "Применить");
        EXPECT_EQ(f->cancelButton()->text(), "Отменить");
        EXPECT_EQ(f->minimumSize(), f->maximumSize());
        EXPECT_GE(f->width(), 356);
        shot(f, "seldb");
        f->cancelButton()->click();
    });
    EXPECT_FALSE(applied);
    EXPECT_EQ(aliasFile(), config);
    EXPECT_TRUE(dbengine::Session::instance().isOpen());
    EXPECT_TRUE(prompts.said.isEmpty());
}

TEST_F(Location, TheDirectoryDialogFillsTheFieldOnlyWhenADirectoryIsOpened)
{
    ZELMORA_SQLITE_ONLY("the dialog shows and rewrites the directory of the alias");
    ui::ScriptedPrompts prompts;
    const QString other = otherBase("Другая");
    const QString config = aliasFile();
    ui::ScriptedModal modal;
    modal.drivers.push_back(onForm<TFSelDB>([&](TFSelDB *f) {
        // The first click opens the directory dialog whose driver cancels, so the field keeps the
        // current directory.
        f->changeButton()->click();  // "Отмена" in the directory dialog
        EXPECT_EQ(f->pathEdit()->text(), kbDir());
        // The second click opens the next directory dialog, whose driver opens the other base, so
        // the field shows it.
        f->changeButton()->click();  // a directory opened
        EXPECT_EQ(f->pathEdit()->text(), other);
        f->cancelButton()->click();
    }));
    // The dialog is given the driver name shown in the location dialog.
    modal.drivers.push_back(onForm<TFBDMySQL>([](TFBDMySQL *d) {
        EXPECT_EQ(d->driver(), "Paradox");
        d->cancelButton()->click();
    }));
    modal.drivers.push_back(onForm<TFBDMySQL>([&](TFBDMySQL *d) {
        d->selectDirectory(other);
        d->openButton()->click();
    }));
    EXPECT_FALSE(maintenance::SelectDatabase(nullptr));
    // One location dialog and two directory dialogs, opened in that order.
    EXPECT_EQ(modal.opened, (QStringList{"Выбор базы данных", "Путь к базе данных", "Путь к базе данных"}));
    EXPECT_EQ(aliasFile(), config) << "nothing applied";
}

TEST_F(Location, ApplyRewritesTheAliasReopensTheSessionAndAsksForARestart)
{
    ZELMORA_SQLITE_ONLY("the dialog shows and rewrites the directory of the alias");
    // The first parameter line is replaced; the others stay.
    dbengine::AliasConfig::setParams(dbengine::kAliasName, {"PATH=" + kbDir(), "ENABLE BCD=FALSE"});
    const QString other = otherBase("Другая");
    const struct {
        const char *name;
        // An empty directory means no directory dialog is opened and no driver is queued for one.
        QString directory;  // empty: the field as shown, unchanged
        QString path;
        QString topic;
    } cases[] = {
        {"without a change", {}, kbDir(), ""},
        {"another knowledge base", other, other, "Другая"},
    };
    for (const auto &c : cases) {
        ui::ScriptedPrompts prompts;
        ui::ScriptedModal modal;
        // The lambdas capture c by reference; it stays valid for the whole iteration in which
        // SelectDatabase runs.
        modal.drivers.push_back(onForm<TFSelDB>([&](TFSelDB *f) {
            if (!c.directory.isEmpty())
                f->changeButton()->click();
            f->applyButton()->click();
        }));
        if (!c.directory.isEmpty())
            modal.drivers.push_back(onForm<TFBDMySQL>([&](TFBDMySQL *d) {
                d->selectDirectory(c.directory);
                d->openButton()->click();
            }));
        EXPECT_TRUE(maintenance::SelectDatabase(nullptr)) << c.name;
        EXPECT_EQ(prompts.texts(), QStringList{"Перезапустите программу"}) << c.name;
        EXPECT_EQ(dbengine::AliasConfig::params(dbengine::kAliasName),
                  (QStringList{"PATH=" + c.path, "ENABLE BCD=FALSE"}))
            << c.name;
        EXPECT_EQ(dbengine::AliasConfig::driver(dbengine::kAliasName), "PARADOX");
        ASSERT_TRUE(dbengine::Session::instance().isOpen()) << c.name;
        // The topic read here comes from the reopened session, so it shows which base the session
        // now has open.
        EXPECT_EQ(rows("SELECT TOPIC_NAME FROM TTOPIC").join(""), c.topic) << c.name;
    }
}

TEST_F(Location, ADirectoryWithoutAKnowledgeBaseIsOfferedOne)
{
    const QString config = aliasFile();
    const struct {
        bool create;
        bool applied;
    } cases[] = {{false, false}, {true, true}};
    for (const auto &c : cases) {
        const QString empty = dir_.path() + "/empty";
        QDir().mkpath(empty);
        ui::ScriptedPrompts prompts;
        // The answer given to the question whether to create a base in the chosen directory.
        prompts.answers.push_back(c.create);
        bool stillOpen = false;
        ui::ScriptedModal modal;
        modal.drivers.push_back(onForm<TFSelDB>([&](TFSelDB *f) {
            f->changeButton()->click();
            f->applyButton()->click();
            // The dialog's visibility right after Apply shows whether it closed; it stays open
            // when creation was refused.
            stillOpen = f->isVisible();
            if (stillOpen) {
                EXPECT_EQ(f->pathEdit()->text(), empty) << "the choice is kept";
                f->cancelButton()->click();
            }
        }));
        modal.drivers.push_back(onForm<TFBDMySQL>([&](TFBDMySQL *d) {
            d->selectDirectory(empty);
            d->openButton()->click();
        }));
        EXPECT_EQ(maintenance::SelectDatabase(nullptr), c.applied);
        ASSERT_FALSE(prompts.texts(Kind::Ask).isEmpty());
        EXPECT_TRUE(prompts.texts(Kind::Ask)[0].contains(empty));
        EXPECT_EQ(maintenance::holdsKnowledgeBase(empty), c.create);
        EXPECT_TRUE(dbengine::Session::instance().isOpen());
        if (c.create) {
            EXPECT_EQ(maintenance::aliasPath(), empty);
            EXPECT_EQ(prompts.texts(Kind::Info), QStringList{"Перезапустите программу"});
            EXPECT_TRUE(rows("SELECT * FROM TTOPIC").isEmpty()) << "an empty knowledge base";
        } else {
            EXPECT_TRUE(stillOpen) << "No leaves the dialog open";
            EXPECT_EQ(aliasFile(), config) << "and the alias untouched";
            // Refusing creates no database file in the directory.
            EXPECT_FALSE(QFile::exists(dbengine::databaseFile(empty)));
        }
    }
}

// A knowledge base that another connection holds for itself (packing, a long write) is
// there: choosing it says it is busy, neither offers to create one nor changes the alias.
TEST_F(Location, AKnowledgeBaseHeldByAnotherConnectionIsBusyNotMissing)
{
    ZELMORA_SQLITE_ONLY("about the lock on the database file");
    const QString other = otherBase("Другая");
    const QString config = aliasFile();
    {
        QSqlDatabase holder = QSqlDatabase::addDatabase("QSQLITE", "holder");
        holder.setDatabaseName(dbengine::databaseFile(other));
        ASSERT_TRUE(holder.open());
        // Exclusive locking mode and an exclusive transaction keep the file locked even against
        // other readers until the rollback below.
        kb::execSql(holder, "PRAGMA locking_mode=EXCLUSIVE");
        kb::execSql(holder, "BEGIN EXCLUSIVE");
        ui::ScriptedPrompts prompts;
        bool stillOpen = false;
        ui::ScriptedModal modal;
        modal.drivers.push_back(onForm<TFSelDB>([&](TFSelDB *f) {
            f->changeButton()->click();
            f->applyButton()->click();
            stillOpen = f->isVisible();
            if (stillOpen)
                f->cancelButton()->click();
        }));
        modal.drivers.push_back(onForm<TFBDMySQL>([&](TFBDMySQL *d) {
            d->selectDirectory(other);
            d->openButton()->click();
        }));
        EXPECT_FALSE(maintenance::SelectDatabase(nullptr));
        EXPECT_TRUE(stillOpen);
        // A busy base is not taken for a missing one, so no creation question is asked.
        EXPECT_TRUE(prompts.texts(Kind::Ask).isEmpty()) << prompts.texts().join('|').toStdString();
        const QStringList errors = prompts.texts(Kind::Error);
        ASSERT_EQ(errors.size(), 1) << prompts.texts().join('|').toStdString();
        EXPECT_TRUE(errors[0].contains("занята") && errors[0].contains(other)) << errors[0].toStdString();
        EXPECT_EQ(aliasFile(), config);
        kb::execSql(holder, "ROLLBACK");
        holder.close();
    }
    QSqlDatabase::removeDatabase("holder");
    // Once the holder lets go, the same directory holds a base, so it was intact all along.
    EXPECT_TRUE(maintenance::holdsKnowledgeBase(other));
}

TEST_F(Location, NewDirectoryCreatedOrRefused)
{
    // Every case uses the same parent; "exists" is made beforehand so choosing that name must be
    // refused.
    const QString parent = dir_.path() + "/parent";
    QDir().mkpath(parent + "/exists");
    const struct {
        QString name;
        bool created;
    } cases[] = {
        {"Новая база", true},
        {"exists", false},
        {"", false},
        {"   ", false},
        {"../escape", false},
        {"a/b", false},
        {"..", false},
    };
    for (const auto &c : cases) {
        ui::ScriptedPrompts prompts;
        TFAddDir form(nullptr, parent);
        form.show();
        EXPECT_EQ(form.parentEdit()->text(), parent);
        EXPECT_TRUE(form.parentEdit()->isReadOnly());
        EXPECT_TRUE(form.nameEdit()->text().isEmpty());
        EXPECT_EQ(form.focusWidget(), form.nameEdit());
        form.nameEdit()->setText(c.name);
        form.okButton()->click();
        // The form closes both when the directory is created and when it is refused.
        EXPECT_FALSE(form.isVisible()) << "closed in both cases";
        EXPECT_EQ(prompts.texts(), QStringList{c.created ? "Директория создана" : "Нельзя зодать директорию"})
            << c.name.toStdString();
        if (c.created) {
            EXPECT_TRUE(QFileInfo(parent + "/" + c.name).isDir());
        }
    }
    EXPECT_FALSE(QFileInfo::exists(dir_.path() + "/escape")) << "nothing outside the parent";
    // Only the prepared directory and the one valid new name exist under the parent.
    EXPECT_EQ(QDir(parent).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), (QStringList{"exists", "Новая база"}));

    TFAddDir form(nullptr, parent);
    form.show();
    EXPECT_EQ(form.windowTitle(), "Добавить директорию");
    EXPECT_EQ(form.okButton()->text(), "OK");
    EXPECT_EQ(form.cancelButton()->text(), "Отменить");
    EXPECT_TRUE(form.nameEdit()->font().bold());
    EXPECT_EQ(form.minimumHeight(), form.maximumHeight()) << "only the width can change";
    EXPECT_GT(form.maximumWidth(), form.minimumWidth());
    EXPECT_GE(form.width(), 374);
    shot(&form, "adddir");
    form.cancelButton()->click();
}

TEST_F(Location, TheDirectoryDialogStartsAtTheWorkingDirectoryAndMakesNewOnes)
{
    // The canonical path resolves symbolic links, so the comparison with the directory the dialog
    // reports holds where the temporary directory is reached through a link.
    const QString work = QDir(dir_.path()).canonicalPath() + "/work";
    QDir().mkpath(work);
    // The working directory is process-wide; it is saved here and restored at the end, after the
    // block has destroyed the form.
    const QString saved = QDir::currentPath();
    QDir::setCurrent(work);
    {
        ui::ScriptedPrompts prompts;
        TFBDMySQL form(nullptr, "Paradox");
        form.show();
        EXPECT_EQ(form.windowTitle(), "Путь к базе данных");
        EXPECT_EQ(form.openButton()->text(), "Открыть");
        EXPECT_EQ(form.newButton()->text(), "Новая");
        EXPECT_EQ(form.cancelButton()->text(), "Отмена");
        EXPECT_EQ(form.minimumSize(), form.maximumSize());
        QStringList drives;
        for (int i = 0; i < form.driveBox()->count(); ++i)
            drives << form.driveBox()->itemText(i);
        EXPECT_TRUE(drives.contains("/")) << drives.join(' ').toStdString();
        EXPECT_EQ(form.selectedDirectory(), work) << "the tree starts at the working directory";
        shot(&form, "bdmysql");

        ui::ScriptedModal modal;
        // The new-directory form opens with the current selection as its parent.
        modal.drivers.push_back(onForm<TFAddDir>([&](TFAddDir *a) {
            EXPECT_EQ(a->parentEdit()->text(), work);
            a->nameEdit()->setText("kb2");
            a->okButton()->click();
        }));
        form.newButton()->click();
        EXPECT_TRUE(QFileInfo(work + "/kb2").isDir());
        EXPECT_EQ(prompts.texts(), QStringList{"Директория создана"});
        // Making a directory does not move the selection to it.
        EXPECT_EQ(form.selectedDirectory(), work);
        form.selectDirectory(work + "/kb2");
        EXPECT_EQ(form.selectedDirectory(), work + "/kb2");
        form.openButton()->click();
        EXPECT_EQ(form.result(), QDialog::Accepted);
    }
    QDir::setCurrent(saved);
}

// A directory far down a long list: once the tree has read the file system it shows the
// selected directory, not the top of the drive.
TEST_F(Location, TheDirectoryDialogScrollsToTheDirectoryItSelects)
{
    const QString base = QDir(dir_.path()).canonicalPath() + "/many";
    // Zero-padded names d00 to d59 sort in numeric order, so d57 lies near the bottom of a list
    // longer than the view.
    for (int i = 0; i < 60; ++i)
        QDir().mkpath(base + QString("/d%1").arg(i, 2, 10, QChar('0')));
    const QString work = base + "/d57/kb";
    QDir().mkpath(work);
    const QString saved = QDir::currentPath();
    QDir::setCurrent(work);
    {
        TFBDMySQL form(nullptr, "Paradox");
        form.show();
        QTreeView *tree = form.directoryTree();
        auto inSight = [&] {
            const QModelIndex current = tree->currentIndex();
            return current.isValid() && tree->viewport()->rect().intersects(tree->visualRect(current));
        };
        // Until the directories beside the selected one's parent have all been read, and a
        // while after, for the rows to settle.
        QElapsedTimer waited;
        waited.start();
        // current is kb, its parent d57, and that parent's parent is "many"; the loop waits up to
        // five seconds for all 60 of its children to be read, letting queued events run.
        while (tree->model()->rowCount(tree->currentIndex().parent().parent()) < 60 && waited.elapsed() < 5000) {
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
        // About 300 ms more, for the view to finish laying out and scrolling.
        for (int i = 0; i < 30; ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
        EXPECT_EQ(form.selectedDirectory(), work);
        EXPECT_EQ(tree->model()->rowCount(tree->currentIndex().parent().parent()), 60);
        EXPECT_TRUE(inSight()) << "the selected directory is out of sight: at " << tree->visualRect(tree->currentIndex()).y()
                               << " of " << tree->viewport()->height();
        shot(&form, "bdmysql-deep");
    }
    QDir::setCurrent(saved);
}

// --- The outside programs -------------------------------------------------------------------

class OutsidePrograms : public KbTest {
protected:
    void SetUp() override
    {
        KbTest::SetUp();
        // Clears the application paths left by earlier tests; current() returns the shared value
        // by reference, so this assignment replaces it.
        maintenance::AppPaths::current() = {};
    }
    QString settingsText() const { return readText(dbengine::settingsFile()); }

    // A small program that writes its argument and its working directory into a file there.
    QString script(const QString &directory, const QString &name)
    {
        QDir().mkpath(directory);
        const QString file = directory + "/" + name;
        // The program writes to a temporary file and then renames it, so a reader that sees
        // started.txt never sees it half written.
        EXPECT_TRUE(writeText(file, "#!/bin/sh\n"
                                    "printf '%s\\n%s\\n' \"$1\" \"$(pwd)\" > started.tmp\n"
                                    "mv started.tmp started.txt\n"));
        // Owner read, write and execute only, so the launch code may run it.
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return file;
    }

    // What the started program wrote, waiting a few seconds for it.
    static QStringList written(const QString &directory)
    {
        QElapsedTimer timer;
        timer.start();
        const QString file = directory + "/started.txt";
        // Polls every 20 ms for up to ten seconds.
        while (!QFile::exists(file) && timer.elapsed() < 10000)
            QThread::msleep(20);
        // The file ends with a newline, so the split ends with an empty entry; a file that never
        // appears yields a single empty entry.
        return readText(file).split('\n');
    }
};

TEST_F(OutsidePrograms, PathDialogsWriteOnOkEvenUnchangedAndNothingOnCancel)
{
    using Paths = maintenance::AppPaths;
    const struct {
        const char *name;
        std::function<void()> open;
        QStringList keys;  // in the order written
    } cases[] = {
        {"Ormix", [] { maintenance::ShowPathWin(nullptr); }, {"WinAppPath", "WinAppName"}},
        {"Internet", [] { maintenance::ShowPathInt(nullptr); }, {"IntAppPath", "IntAppName", "URL"}},
    };
    for (const auto &c : cases) {
        QFile::remove(dbengine::settingsFile());
        // Field order is Windows application name, its path, Internet application name, its path,
        // then URL.
        Paths::current() = {"ormix", "/opt/ormix", "browser", "/opt/web/", "http://example.org/kb"};
        ui::ScriptedPrompts prompts;
        {
            ui::ScriptedModal modal;
            modal.drivers.push_back([](QDialog *d) {
                // The buttons are found by their object names: BitBtn2 is cancel and BitBtn1 is
                // OK.
                d->findChild<QPushButton *>("BitBtn2")->click();  // "Отменить"
            });
            c.open();
        }
        // Cancel writes nothing, so the file removed above is still absent.
        EXPECT_FALSE(QFile::exists(dbengine::settingsFile())) << c.name;
        {
            ui::ScriptedModal modal;
            modal.drivers.push_back([](QDialog *d) { d->findChild<QPushButton *>("BitBtn1")->click(); });
            c.open();
        }
        // Blank lines are skipped, so only the section header and key lines are compared.
        QStringList lines = settingsText().split('\n', Qt::SkipEmptyParts);
        QStringList expected = {"[Main]"};
        // Two keys mean the Windows case; its values follow the order of its keys: path first,
        // then name.
        const QStringList values = c.keys.size() == 2 ? QStringList{"/opt/ormix", "ormix"}
                                                      : QStringList{"/opt/web/", "browser", "http://example.org/kb"};
        for (int i = 0; i < c.keys.size(); ++i)
            expected << c.keys[i] + "=" + values[i];
        EXPECT_EQ(lines, expected) << c.name;
        EXPECT_TRUE(prompts.said.isEmpty());
    }
}

TEST_F(OutsidePrograms, PathDialogsShowAndKeepTheValues)
{
    maintenance::AppPaths::current() = {"ormix", "/opt/ormix", "browser", "/opt/web/", "http://example.org"};
    ui::ScriptedModal modal;
    modal.drivers.push_back(onForm<TfPathWin>([](TfPathWin *f) {
        EXPECT_EQ(f->windowTitle(), "Путь к Windows-приложению");
        EXPECT_EQ(f->nameEdit()->text(), "ormix");
        EXPECT_EQ(f->pathEdit()->text(), "/opt/ormix");
        EXPECT_EQ(f->okButton()->text(), "OK");
        EXPECT_EQ(f->cancelButton()->text(), "Отменить");
        EXPECT_EQ(f->minimumSize(), f->maximumSize());
        EXPECT_GE(f->width(), 324);
        shot(f, "pathwin");
        f->nameEdit()->setText("ormix2");
        f->pathEdit()->setText("/usr/local/ormix");
        f->okButton()->click();
    }));
    modal.drivers.push_back(onForm<TfPathInt>([](TfPathInt *f) {
        EXPECT_EQ(f->windowTitle(), "Путь к Интернет-приложению");
        EXPECT_EQ(f->nameEdit()->text(), "browser");
        EXPECT_EQ(f->pathEdit()->text(), "/opt/web/");
        EXPECT_EQ(f->urlEdit()->text(), "http://example.org");
        // The captions, top to bottom (another label of the form leaves them as they are).
        QStringList labels;
        // Label texts in the order findChildren returns them.
        for (QLabel *l : f->findChildren<QLabel *>())
            labels << l->text();
        qsizetype at = -1;
        for (const char *caption : {"Приложение", "Путь к приложению", "URL"}) {
            // indexOf gives -1 for a missing caption, which then fails the comparison with the
            // previous index.
            const qsizetype next = labels.indexOf(caption);
            EXPECT_GT(next, at) << caption << ": " << labels.join(" | ").toStdString();
            at = next;
        }
        shot(f, "pathint");
        f->urlEdit()->setText("http://example.org/другой");
        f->cancelButton()->click();
    }));
    maintenance::ShowPathWin(nullptr);
    maintenance::ShowPathInt(nullptr);
    const maintenance::AppPaths &p = maintenance::AppPaths::current();
    // The Windows dialog's OK changed both the shared paths and the stored settings.
    EXPECT_EQ(p.winAppName, "ormix2");
    EXPECT_EQ(p.winAppPath, "/usr/local/ormix");
    EXPECT_EQ(p.url, "http://example.org") << "Отменить keeps the value";
    const maintenance::AppPaths stored = maintenance::AppPaths::fromSettings();
    EXPECT_EQ(stored.winAppName, "ormix2");
    EXPECT_EQ(stored.winAppPath, "/usr/local/ormix");
    // The Internet dialog was cancelled, so no URL was ever written and the settings read back an
    // empty one.
    EXPECT_EQ(stored.url, "");
}

TEST_F(OutsidePrograms, LaunchMessages)
{
    const QString apps = dir_.path() + "/apps";
    script(apps, "ormix");
    QDir().mkpath(apps);
    // A readable file without execute permission, to reach the launch error instead of the
    // not-found one.
    writeText(apps + "/plain.txt", "not a program\n");
    QFile::setPermissions(apps + "/plain.txt", QFile::ReadOwner | QFile::WriteOwner);
    const QString notFound = "Не найден файл %1, указанный в пути к базе данных";
    const struct {
        const char *name;
        maintenance::AppPaths paths;
        bool internet;
        QString message;
    } cases[] = {
        {"Ormix, no settings", {}, false, notFound.arg("/")},
        {"Internet, no settings", {}, true, notFound.arg("")},
        {"Ormix, missing file", {"nothing", apps, {}, {}, {}}, false, notFound.arg(apps + "/nothing")},
        {"Ormix, a directory", {"", apps, {}, {}, {}}, false, notFound.arg(apps + "/")},
        {"Internet, no trailing separator", {{}, {}, "ormix", apps, {}}, true, notFound.arg(apps + "ormix")},
        {"Ormix, not executable", {"plain.txt", apps, {}, {}, {}}, false, "Ошибка выполнения plain.txt"},
        {"Internet, not executable", {{}, {}, "plain.txt", apps + "/", "x"}, true, "Ошибка выполнения plain.txt"},
    };
    for (const auto &c : cases) {
        const QString said = c.internet ? maintenance::launchInternet(c.paths) : maintenance::launchOrmix(c.paths);
        EXPECT_EQ(said, c.message) << c.name;
    }
    // No case named the script correctly, so it never ran.
    EXPECT_FALSE(QFile::exists(apps + "/started.txt")) << "nothing was started";
}

TEST_F(OutsidePrograms, ProgramsStartInTheirDirectoryWithTheAddress)
{
    const QString web = QDir(dir_.path()).canonicalPath() + "/web";
    const QString ormix = QDir(dir_.path()).canonicalPath() + "/ormix";
    script(web, "browser.sh");
    script(ormix, "ormix.sh");
    // Spaces, a question mark and ampersands must reach the program as one argument, unsplit.
    const QString url = "http://example.org/база знаний?a=1&b=2";
    EXPECT_EQ(maintenance::launchInternet({{}, {}, "browser.sh", web + "/", url}), "");
    // The first line is the address, the second the working directory, which is the program's own
    // directory.
    EXPECT_EQ(written(web), (QStringList{url, web, ""})) << "the address as its one argument";
    EXPECT_EQ(maintenance::launchOrmix({"ormix.sh", ormix, {}, {}, {}}), "");
    // The Windows application gets no argument, so its first line is empty.
    EXPECT_EQ(written(ormix), (QStringList{"", ormix, ""})) << "no argument";
}

// --- The main window's commands ---------------------------------------------------------

class MaintenanceCommands : public KbTest {};

TEST_F(MaintenanceCommands, EachCommandOpensItsWindow)
{
    using C = app::Command;
    const struct {
        C command;
        QString title;
    } cases[] = {
        {C::DbPath, "Выбор базы данных"},
        {C::OrmixPath, "Путь к Windows-приложению"},
        {C::IntPath, "Путь к Интернет-приложению"},
        {C::Pack, "Упаковка таблиц"},
    };
    ui::ScriptedPrompts prompts;
    TForm1 w;
    w.show();
    for (const auto &c : cases) {
        // A fresh ScriptedModal per command, so opened lists only that command's window.
        ui::ScriptedModal modal;
        EXPECT_TRUE(w.action(c.command)->isEnabled()) << c.title.toStdString();
        w.action(c.command)->trigger();
        EXPECT_EQ(modal.opened, QStringList{c.title});
    }
    EXPECT_TRUE(w.isVisible()) << "cancelling the location changes nothing";
    EXPECT_TRUE(prompts.texts(Kind::Error).isEmpty()) << prompts.texts().join('|').toStdString();
}

TEST_F(MaintenanceCommands, LaunchesUseTheSettingsReadAtStart)
{
    // The settings are written before the window is built, since the window reads them at start.
    dbengine::writeSetting("Main", "WinAppPath", dir_.path());
    dbengine::writeSetting("Main", "WinAppName", "ormix");
    ui::ScriptedPrompts prompts;
    TForm1 w;
    w.show();
    // Start-up prompts are dropped so only the two launch warnings are compared.
    prompts.said.clear();
    w.action(app::Command::Ormix)->trigger();
    w.action(app::Command::Internet)->trigger();
    EXPECT_EQ(prompts.texts(Kind::Warning),
              (QStringList{"Не найден файл " + dir_.path() + "/ormix, указанный в пути к базе данных",
                           // No Internet application is configured: the workbench's own
                           // zelmora-web is looked for beside the program (not beside a test).
                           "Не найден файл " + QCoreApplication::applicationDirPath() + "/zelmora-web"}));
}

TEST_F(MaintenanceCommands, ApplyingANewLocationEndsTheProgram)
{
    ZELMORA_SQLITE_ONLY("the dialog shows and rewrites the directory of the alias");
    ui::ScriptedPrompts prompts;
    TForm1 w;
    w.show();
    ui::ScriptedModal modal;
    // Apply with the field unchanged still counts as a new location.
    modal.drivers.push_back(onForm<TFSelDB>([](TFSelDB *f) { f->applyButton()->click(); }));
    w.action(app::Command::DbPath)->trigger();
    EXPECT_TRUE(prompts.texts(Kind::Info).contains("Перезапустите программу"));
    EXPECT_FALSE(w.isVisible()) << "the main window closed";
    // The window saved its current task on closing; with no task chosen it is "0".
    EXPECT_EQ(dbengine::readSetting("Main", "Task"), "0") << "closing saved the current task";
}

TEST_F(MaintenanceCommands, PackingFromTheWindowWithTheEngineLoaded)
{
    ZELMORA_SQLITE_ONLY("packing works on the file");
    const int t = task(topic("Медицина"), "Простуда");
    const int goal = fact(t, "Диагноз", "Д", "C", 1);
    value(goal, "Грипп");
    ui::ScriptedPrompts prompts;
    TForm1 w;
    w.show();
    w.selectTaskById(t, "Простуда");
    // The engine library holds its own connection while the packing runs from the window.
    ASSERT_GT(consultation::UseDLL::instance().Init_base(t, goal), 0);  // the library's connection is open
    ui::ScriptedModal modal;
    modal.drivers.push_back(onForm<TfPackFile>([](TfPackFile *f) {
        // The knowledge tables are included, so the pack also covers tables the window reads.
        f->checkBox()->click();
        f->packButton()->click();
        f->exitButton()->click();
    }));
    prompts.said.clear();
    w.action(app::Command::Pack)->trigger();
    EXPECT_EQ(prompts.texts(), QStringList{"Упаковка завершена"});
    // The window works on: its statements run on the reopened session.
    w.SelectTask();
    // The window's tree, filled again through the session packing reopened, shows the one topic.
    EXPECT_EQ(w.tree()->topLevelItemCount(), 1);
}

// --- zelmora-cli pack -----------------------------------------------------------------------

TEST_F(Packing, CommandLinePrintsEachTableAsItIsPacked)
{
    fillEveryTable();
    const QStringList before = everyRow();
    // The session is closed so the command-line program is the only one using the file while it
    // packs.
    dbengine::Session::instance().close();
    // Each table name is printed on its own line as it is packed, then the completion line.
    const QString work = "TDialog\nTNextver\nTReb\nTRFact\nTSitting\nTVer\n";
    const QString knowledge = "TCondition\nTFact\nTMeta\nTRule\nTSubtask\nTTask\nTTopic\nTValue\n";
    const struct {
        QStringList args;
        int code;
        QString out;
    } cases[] = {
        {{"pack"}, 0, work + "Упаковка завершена\n"},
        {{"--db", kbDir(), "pack", "--all"}, 0, knowledge + work + "Упаковка завершена\n"},
        {{"pack", "--everything"}, 2, ""},
        {{"--db", dir_.path() + "/nowhere", "pack"}, 1, ""},
    };
    for (const auto &c : cases) {
        const CliRun run = runCli(c.args, configDir());
        EXPECT_EQ(run.code, c.code) << c.args.join(' ').toStdString() << run.err.toStdString();
        EXPECT_EQ(run.out, c.out) << c.args.join(' ').toStdString();
        // Standard error is empty exactly when the exit code is 0.
        EXPECT_EQ(run.err.isEmpty(), c.code == 0) << run.err.toStdString();
    }
    // The session is reopened for the final snapshot, which must match after two packings.
    dbengine::Session::instance().openAlias(dbengine::kAliasName);
    EXPECT_EQ(everyRow(), before);
}
