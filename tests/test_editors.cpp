// The record editors: the common list and edit form behaviour, pictures, and each editor
// driven offscreen with scripted answers and scripted modal forms.

#include "TestKb.h"
#include "TestWidgets.h"

#include "app/MainMenu.h"
#include "dbengine/Aliases.h"
#include "dbengine/Session.h"
#include "dbengine/Settings.h"
#include "editors/EdFact.h"
#include "editors/EdMeta.h"
#include "editors/EdSubtask.h"
#include "editors/EdTopic.h"
#include "editors/Fraction.h"
#include "editors/Obj.h"
#include "editors/Value.h"
#include "editors/edValue.h"
#include "editors/Task.h"
#include "editors/edCond.h"
#include "editors/edRule.h"
#include "editors/edTask.h"
#include "editors/Topic.h"
#include "kb/Sql.h"
#include "ui/DetailPane.h"
#include "ui/EditForm.h"
#include "ui/ListForm.h"
#include "ui/Modal.h"
#include "ui/Pict.h"
#include "ui/PictureBox.h"
#include "ui/Prompts.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QImageReader>
#include <QKeyEvent>
#include <QTextCursor>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

using namespace testing_kb;
using ui::ScriptedPrompts;

namespace {

// Encodes a solid-colour image of the given size into memory in the named format, so a test can
// write a real picture file on the spot. The format goes straight to QImage::save, so it must be
// one Qt can write; GIF is not, which is why the GIF sample below is a fixed byte string.
QByteArray imageBytes(const QSize &size, const char *format, QColor colour = Qt::red)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buf(&bytes);
    // The buffer must be open for writing before the save, or QImage::save has no device to write
    // into and the returned array stays empty.
    buf.open(QIODevice::WriteOnly);
    // The result of save is not checked: a format Qt cannot write leaves the array empty, and the
    // picture tests that use it then fail on the empty bytes.
    img.save(&buf, format);
    return bytes;
}

// A 1x1 GIF (Qt reads GIF but does not write it).
const QByteArray kGif = QByteArray::fromHex(
    "47494638396101000100800000ffffff00000021f90401000000002c00000000010001000002024401003b");

}  // namespace

// Fixture for the editor tests: the knowledge-base fixture plus a helper that writes files into
// the fixture's temporary directory dir_. The picture tests push these paths into
// ScriptedPrompts::files as the answer an open or save dialog would give.
class Editors : public KbTest {
protected:
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        // The file lands in the fixture's temporary directory. A forward slash works as the
        // separator in Qt paths on every platform.
        const QString path = dir_.path() + "/" + name;
        QFile f(path);
        // A failed open is reported as a test failure, but the path is still returned. The later
        // check on the loaded picture then fails as well, which points at the file.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
};

// --- The common pattern -------------------------------------------------------------------

TEST(ListMessage, TheTwoFormats)
{
    // QuotedLines starts each item on a new line with "\n\r" and puts it in double quotes; Commas
    // joins the items with ", " after the prefix. The one-item case shows that no separator is
    // left after the last item.
    EXPECT_EQ(ui::listMessage("P : ", {"A", "B"}, ui::ListFormat::QuotedLines),
              QString("P : \n\r\"A\"\n\r\"B\""));
    EXPECT_EQ(ui::listMessage("P: ", {"3", "7"}, ui::ListFormat::Commas), QString("P: 3, 7"));
    EXPECT_EQ(ui::listMessage("P: ", {"3"}, ui::ListFormat::Commas), QString("P: 3"));
}

TEST(NumberBox, AcceptsDigitsOnlyAndNamesTheFieldOnBadInput)
{
    // A five-digit box. The unique_ptr owns it because it has no parent widget.
    std::unique_ptr<QLineEdit> box(ui::numberBox(5, nullptr));
    struct Case {
        const char *typed;
        const char *text;  // what the box keeps
        // A value of -1 marks the cases where wholeNumber must throw InputError instead of
        // returning a number.
        int value;         // -1: refused
    };
    // Worked cases: in "123456" the sixth digit is refused, so "12345" remains; in "1a2" only the
    // letter is dropped; in "-5" the minus sign is refused; the empty box is the single case that
    // gives no number.
    const Case cases[] = {
        {"12", "12", 12},
        {"99999", "99999", 99999},
        {"123456", "12345", 12345},  // at most five digits
        {"1a2", "12", 12},           // letters are not taken
        {"", "", -1},                // empty: no number
        {"-5", "5", 5},
    };
    for (const Case &c : cases) {
        // Each case starts from an empty box with the cursor at the start, so characters left over
        // from the previous case cannot join the new digits.
        box->clear();
        box->setCursorPosition(0);
        // The characters go in one at a time, as a user types them, so the box judges each
        // keystroke on its own.
        for (QChar ch : QString(c.typed))
            box->insert(QString(ch));
        // The text is trimmed before the comparison, so padding blanks the box may show do not
        // count as kept text.
        EXPECT_EQ(box->displayText().trimmed(), QString(c.text)) << c.typed;
        if (c.value >= 0) {
            EXPECT_EQ(ui::wholeNumber(box.get(), "Порог"), c.value) << c.typed;
        } else {
            EXPECT_THROW(ui::wholeNumber(box.get(), "Порог"), ui::InputError) << c.typed;
        }
    }
    // Two blanks and then 12 is 12; a blank between digits is refused with the field's name.
    box->setText("  12");
    EXPECT_EQ(ui::wholeNumber(box.get(), "Порог чувствительности"), 12);
    box->setText("1 2");
    // A try/catch is used instead of EXPECT_THROW so the message of the exception can be checked
    // for the field's name.
    try {
        ui::wholeNumber(box.get(), "Порог чувствительности");
        ADD_FAILURE() << "a blank between digits was taken";
    } catch (const ui::InputError &e) {
        // what() returns narrow bytes, so they are decoded as UTF-8 before the Cyrillic field name
        // is searched for.
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("Порог чувствительности")) << e.what();
    }
    // A three-digit box. Inserting "12345" keeps only the first three digits.
    std::unique_ptr<QLineEdit> turn(ui::numberBox(3, nullptr));
    turn->insert("12345");
    EXPECT_EQ(turn->displayText(), QString("123"));
}

// fitRect keeps the aspect ratio, scales a bitmap down only when it exceeds the box, and places
// the result at the top-left corner. PictureBox draws into that rectangle.
TEST(ShowBitMap, FitsIntoTheTopLeftCorner)
{
    struct Case {
        QSize box, bitmap;
        QRect drawn;
    };
    // Worked numbers: a 100x200 bitmap in a 100x50 box scales by 50/200 = 0.25 to 25x50. A 150x149
    // bitmap in a 149x149 box scales by 149/150 to 149x148.0, so 148 rows. The 20x5 and 20x7
    // bitmaps in a 10x10 box scale by 0.5 to heights of 2.5 and 3.5, which round to the even
    // values 2 and 4.
    const Case cases[] = {
        {{149, 149}, {149, 149}, {0, 0, 149, 149}},  // exactly the box: unscaled
        {{149, 149}, {150, 149}, {0, 0, 149, 148}},  // one pixel wider: to the width
        {{149, 149}, {50, 20}, {0, 0, 50, 20}},      // smaller: unscaled
        {{100, 50}, {100, 200}, {0, 0, 25, 50}},     // tall: to the height
        {{100, 50}, {400, 100}, {0, 0, 100, 25}},    // wide: to the width
        {{10, 10}, {20, 5}, {0, 0, 10, 2}},          // 2.5 rounds to even
        {{10, 10}, {20, 7}, {0, 0, 10, 4}},          // 3.5 rounds to even
    };
    for (const Case &c : cases)
        EXPECT_EQ(ui::fitRect(c.box, c.bitmap), c.drawn) << c.bitmap.width() << "x" << c.bitmap.height();

    ui::PictureBox box(QSize(149, 149));
    // The untouched part of the canvas is expected to show the widget's Window colour, so that
    // colour is read here and used for the comparisons below.
    const QColor background = box.palette().color(QPalette::Window);
    QImage exact(149, 149, QImage::Format_RGB32);
    exact.fill(Qt::red);
    // A bitmap of exactly the box size is drawn unscaled, so even the bottom-right pixel (148,
    // 148) is red.
    box.ShowBitMap(exact);
    QImage shown = box.canvas().toImage();
    EXPECT_EQ(shown.pixelColor(148, 148), QColor(Qt::red));
    QImage wider(150, 149, QImage::Format_RGB32);
    wider.fill(Qt::blue);
    // The bitmap is one pixel too wide, so it is drawn 149x148. Pixel (148, 148) was red after the
    // previous bitmap and is now background, which shows the canvas is cleared before each draw.
    box.ShowBitMap(wider);
    shown = box.canvas().toImage();
    EXPECT_EQ(box.drawnRect(), QRect(0, 0, 149, 148));
    EXPECT_EQ(shown.pixelColor(148, 147), QColor(Qt::blue));
    EXPECT_EQ(shown.pixelColor(148, 148), background) << "the last row stays background";
    // After clearPicture the box reports no bitmap and its top-left pixel shows the background
    // again.
    box.clearPicture();
    EXPECT_FALSE(box.hasBitmap());
    EXPECT_EQ(box.canvas().toImage().pixelColor(0, 0), background);
}

// Each Load takes the next path from prompts.files as the file the open dialog returns. The field
// keeps the file's own bytes, whatever its format, instead of re-encoding them.
TEST_F(Editors, PictureFormatsAreReadBackAndNonPicturesRefused)
{
    ScriptedPrompts prompts;
    ui::PictureField field(QSize(149, 149), "Иллюстрация", "bmp", true);
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    const Case pictures[] = {
        {"a.bmp", imageBytes({30, 20}, "BMP")},
        {"a.png", imageBytes({30, 20}, "PNG")},
        {"a.jpg", imageBytes({30, 20}, "JPG")},
        {"a.gif", kGif},
        {"png-named.bmp", imageBytes({30, 20}, "PNG")},  // the content decides, not the name
    };
    for (const Case &c : pictures) {
        // Each round queues exactly one path, so each Load gets the file of its own case.
        prompts.files.push_back(writeFile(c.name, c.bytes));
        field.Load();
        EXPECT_TRUE(field.box()->hasBitmap()) << c.name;
        // The bytes for saving equal the file byte for byte, so no conversion to the field's
        // format takes place.
        EXPECT_EQ(field.pictureForSave(), c.bytes) << c.name << ": stored unchanged";
        EXPECT_FALSE(field.noPicture());
    }
    // No message is shown for any of the five accepted pictures. The joined texts go into the
    // failure message for diagnosis.
    EXPECT_TRUE(prompts.said.isEmpty()) << prompts.texts().join('|').toStdString();

    // Not a picture: refused with a message naming the file, the picture stays as it was.
    const QByteArray before = field.pictureForSave();
    prompts.files.push_back(writeFile("notes.txt", "just some text"));
    field.Load();
    // Exactly one error is shown, and it names the refused file.
    ASSERT_EQ(prompts.texts(ScriptedPrompts::Kind::Error).size(), 1);
    EXPECT_TRUE(prompts.last().contains("notes.txt")) << prompts.last().toStdString();
    EXPECT_EQ(field.pictureForSave(), before);

    // A cancelled dialog changes nothing.
    field.Load();
    EXPECT_EQ(field.pictureForSave(), before);

    // Stored bytes no reader understands: nothing shown, but a save keeps them.
    field.showStored("not a picture");
    EXPECT_FALSE(field.box()->hasBitmap());
    EXPECT_EQ(field.pictureForSave(), QByteArray("not a picture"));
    // An empty byte array counts as having no picture.
    field.showStored(QByteArray(""));
    EXPECT_TRUE(field.noPicture());
}

TEST_F(Editors, ViewerShowsTheNaturalSizeAndSavesBmp)
{
    ScriptedPrompts prompts;
    ui::ScriptedModal modal;
    ui::PictureField field(QSize(149, 149), "Иллюстрация", "jpg", true);
    // With no picture, View only shows the message "Рисунок отсутствует". modal.opened later holds
    // a single title, which confirms that no form was opened here.
    field.View();
    EXPECT_EQ(prompts.last(), QString("Рисунок отсутствует"));

    const QByteArray big = imageBytes({300, 200}, "PNG", Qt::green);
    prompts.files.push_back(writeFile("big.png", big));
    field.Load();
    const QString saved = dir_.path() + "/out.bmp";
    QSize viewed;
    // Driver for the viewer form. It records the pixmap's size, checks the minimum size, queues
    // the save path, and then clicks save and OK. The path is queued before the click because the
    // save dialog takes its answer from prompts.files.
    modal.drivers.push_back(onForm<TfPict>([&](TfPict *v) {
        viewed = v->picture()->pixmap().size();
        EXPECT_EQ(v->minimumSize(), QSize(200, 200));
        prompts.files.push_back(saved);
        v->saveButton()->click();
        v->okButton()->click();
    }));
    field.View();
    // The single form opened is the viewer, whose title has a trailing blank.
    EXPECT_EQ(modal.opened, QStringList{"Рисунок "});
    EXPECT_EQ(viewed, QSize(300, 200)) << "the viewer shows the picture at its own size";
    // The saved file is read back. Its format and its 300x200 size show the picture was written as
    // a BMP at its natural size, even though it was loaded from a PNG.
    QImageReader reader(saved);
    EXPECT_EQ(reader.format(), QByteArray("bmp"));
    EXPECT_EQ(reader.read().size(), QSize(300, 200));

    // After Clear, View again shows only the message, and the bytes for saving are an empty array.
    field.Clear();
    field.View();
    EXPECT_EQ(prompts.last(), QString("Рисунок отсутствует"));
    EXPECT_EQ(field.pictureForSave(), QByteArray(""));
}

// --- Topics -------------------------------------------------------------------------------

class Topics : public Editors {
protected:
    // Opens and shows a new topic list. The unique_ptr owns the form, so it is destroyed when the
    // test ends.
    std::unique_ptr<TfTopic> openList()
    {
        auto form = std::make_unique<TfTopic>();
        form->show();
        return form;
    }
    // A driver that types a topic name and saves.
    static ui::ModalDriver typeName(const QString &name)
    {
        // The name is captured by value because the driver runs later, when the list opens the
        // form, long after typeName has returned.
        return onForm<TfEdTopic>([name](TfEdTopic *f) {
            f->nameBox()->setText(name);
            f->saveButton()->click();
        });
    }
};

TEST_F(Topics, EmptyListPaneAndAdd)
{
    ScriptedPrompts prompts;
    ui::ScriptedModal modal;
    // One topic is made and its id is then forced to 0 by SQL, so the list has exactly one stored
    // row that it must hide.
    topic("Скрытая", 1);
    kb::execSql("UPDATE TTOPIC SET TOPIC_ID=0");
    auto form = openList();
    EXPECT_EQ(form->windowTitle(), QString("Темы"));
    EXPECT_TRUE(form->grid()->isEmpty()) << "a topic numbered 0 is never listed";
    // The pane of an empty list still shows its labels, each followed by an empty quoted value.
    EXPECT_EQ(form->pane()->lines(), (QStringList{"Тема :", "\"\"", "Описание темы : ", "\"\""}));
    // With no record shown, change and delete do nothing: no form opens and no question is asked.
    form->changeRecord();
    form->deleteRecord();
    EXPECT_TRUE(modal.opened.isEmpty());
    EXPECT_TRUE(prompts.said.isEmpty());

    // The title "Ввод новой темы" marks the adding form. The driver fills in the name and the
    // description, then saves.
    modal.drivers.push_back(onForm<TfEdTopic>([](TfEdTopic *f) {
        EXPECT_EQ(f->windowTitle(), QString("Ввод новой темы"));
        f->nameBox()->setText("Медицина");
        f->memo()->setPlainText("Болезни");
        f->saveButton()->click();
    }));
    form->addRecord();
    EXPECT_EQ(gridRows(form->grid()), QStringList{"Медицина"});
    EXPECT_EQ(form->pane()->lines(), (QStringList{"Тема :", "\"Медицина\"", "Описание темы : ", "\"Болезни\""}));
    // The new topic is stored with TOPIC_KEY 1 and a picture of length 0.
    EXPECT_EQ(rows("SELECT TOPIC_NAME, TOPIC_TEXT, TOPIC_KEY, length(TOPIC_PICTURE) FROM TTOPIC WHERE TOPIC_ID>0"),
              QStringList{"Медицина\tБолезни\t1\t0"});
}

TEST_F(Topics, AddAndChangeReturnToTheRecordDeleteToTheFirst)
{
    ScriptedPrompts prompts;
    ui::ScriptedModal modal;
    for (const char *n : {"Б", "Г", "Е"})
        topic(n);
    auto form = openList();
    // The list is sorted by name, so row 1 is "Г".
    form->grid()->setCurrentRow(1);  // "Г"
    modal.drivers.push_back(typeName("А"));
    form->addRecord();
    EXPECT_EQ(gridRows(form->grid()), (QStringList{"А", "Б", "Г", "Е"}));
    // After adding, the current record is the new topic "А" in row 0, not "Г", which was current
    // before the add.
    EXPECT_EQ(form->grid()->text("ONAME"), QString("А")) << "the topic added, not the row that was current";

    // After "А" was added the order is А, Б, Г, Е, so row 3 is "Е".
    form->grid()->setCurrentRow(3);
    modal.drivers.push_back(onForm<TfEdTopic>([](TfEdTopic *f) {
        EXPECT_EQ(f->windowTitle(), QString("Редактирование темы"));
        EXPECT_EQ(f->nameBox()->text(), QString("Е"));
        f->nameBox()->setText("В");
        f->saveButton()->click();
    }));
    form->changeRecord();
    EXPECT_EQ(gridRows(form->grid()), (QStringList{"А", "Б", "В", "Г"}));
    // The new name "В" sorts between "Б" and "Г", so the list stands on row 2.
    EXPECT_EQ(form->grid()->currentRow(), 2) << "the topic renamed, where its new name sorts";

    // One scripted Yes answers the delete question.
    prompts.answers = {true};
    form->grid()->setCurrentRow(2);
    form->deleteRecord();
    // The question names the kind and the name of the record it will delete.
    EXPECT_EQ(prompts.texts(ScriptedPrompts::Kind::Ask), QStringList{"Вы уверены, что нужно удалить запись?\nТема \"В\""});
    EXPECT_EQ(gridRows(form->grid()), (QStringList{"А", "Б", "Г"}));
    // After a deletion the list returns to its first row.
    EXPECT_EQ(form->grid()->currentRow(), 0);
}

TEST_F(Topics, DeleteRefusedWhileTasksRemain)
{
    ScriptedPrompts prompts;
    const int t = topic("Медицина");
    task(t, "B");
    task(t, "A");
    auto form = openList();
    // No is answered first: only the question is asked and nothing is deleted.
    prompts.answers = {false};
    form->deleteRecord();
    EXPECT_EQ(prompts.texts(), QStringList{"Вы уверены, что нужно удалить запись?\nТема \"Медицина\""});
    // The first round's question is cleared, so only the second round's messages are counted.
    prompts.said.clear();
    prompts.answers = {true};
    form->deleteRecord();
    const QStringList said = prompts.texts(ScriptedPrompts::Kind::Warning);
    ASSERT_EQ(said.size(), 1);
    const QString msg = said[0];
    // Both orders of the two task names are accepted, because the test does not fix the order in
    // which the blocking tasks are listed.
    EXPECT_TRUE(msg == "Не удалены задачи этой темы : \n\r\"A\"\n\r\"B\"" ||
                msg == "Не удалены задачи этой темы : \n\r\"B\"\n\r\"A\"")
        << msg.toStdString();
    // The topic is still there after the refused deletion.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM TTOPIC"), QStringList{"1"});
}

TEST_F(Topics, SortingByTitleLastsThroughAdding)
{
    ScriptedPrompts prompts;
    ui::ScriptedModal modal;
    topic("Б");
    topic("А");
    auto form = openList();
    // Emitting sectionClicked directly acts as a click on the header of column 0, without a mouse.
    emit form->grid()->horizontalHeader()->sectionClicked(0);  // a click on the title
    // The list's SQL now ends with a Russian-collated order on ONAME. The header of the sorted
    // column is painted white.
    EXPECT_TRUE(form->listSql().endsWith("ORDER BY ONAME COLLATE RUSSIAN"));
    EXPECT_EQ(form->grid()->records()->headerData(0, Qt::Horizontal, Qt::BackgroundRole).value<QBrush>().color(),
              QColor(Qt::white));
    modal.drivers.push_back(typeName("В"));
    form->addRecord();
    // addRecord reloads the list, and the chosen order survives the reload.
    EXPECT_TRUE(form->listSql().endsWith("ORDER BY ONAME COLLATE RUSSIAN"));
    EXPECT_EQ(gridRows(form->grid()), (QStringList{"А", "Б", "В"}));
    // In Russian order on either engine: letter case aside, Ё beside Е.
    for (const char *name : {"яблоко", "Ель", "ёж", "Абв"}) {
        modal.drivers.push_back(typeName(name));
        form->addRecord();
    }
    // Case is ignored ("Абв" sorts right after "А"), and "ёж" sorts next to "Ель" instead of after
    // "я".
    EXPECT_EQ(gridRows(form->grid()), (QStringList{"А", "Абв", "Б", "В", "ёж", "Ель", "яблоко"}));
}

TEST_F(Topics, RefusedAndFailedSavesKeepTheFormOpen)
{
    ScriptedPrompts prompts;
    topic("Медицина");
    // The edit form is built directly in adding mode with id 0, without the list.
    TfEdTopic form(nullptr, records::EditMode::Adding, 0);
    form.show();
    form.memo()->setPlainText("описание");
    // The first save has an empty name. It is refused with a message, the form stays open, and the
    // description typed so far is kept.
    form.saveButton()->click();
    EXPECT_EQ(prompts.last(), QString("Введите название темы"));
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.memo()->toPlainText(), QString("описание"));
    // A name already taken: the database refuses it.
    form.nameBox()->setText("Медицина");
    form.saveButton()->click();
    EXPECT_EQ(prompts.last(), QString("Запись не прошла"));
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.nameBox()->text(), QString("Медицина"));
    // A name with blanks around it is accepted, and the form closes.
    form.nameBox()->setText("  Техника  ");
    form.saveButton()->click();
    EXPECT_FALSE(form.isVisible());
    // The name is stored with its blanks, exactly as typed.
    EXPECT_EQ(rows("SELECT TOPIC_NAME FROM TTOPIC WHERE TOPIC_TEXT='описание'"), QStringList{"  Техника  "})
        << "stored as typed";
    // The form is reopened for changing, by the id of the row with the description typed above.
    TfEdTopic again(nullptr, records::EditMode::Changing, kb::scalarInteger("SELECT TOPIC_ID FROM TTOPIC WHERE TOPIC_TEXT='описание'"));
    again.show();
    // The changing form shows the name without its blanks.
    EXPECT_EQ(again.nameBox()->text(), QString("Техника")) << "shown without the blanks";
}

TEST_F(Topics, PictureKeptClearedAndReplaced)
{
    ScriptedPrompts prompts;
    const QByteArray first = imageBytes({20, 10}, "BMP");
    const QByteArray second = imageBytes({20, 10}, "PNG", Qt::blue);
    const int id = topic("Медицина");
    // A picture is planted with a parameterised update, so the first edit starts with a stored
    // picture.
    kb::Query q("UPDATE TTOPIC SET TOPIC_PICTURE=:P0 WHERE TOPIC_ID=:P1");
    q.setBlob("P0", first);
    q.setInteger("P1", id);
    q.exec();
    // Reads the stored picture column back as a blob, for comparison with what each edit should
    // leave.
    auto stored = [&] {
        kb::Query r("SELECT TOPIC_PICTURE FROM TTOPIC WHERE TOPIC_ID=" + QString::number(id));
        r.open();
        return r.asBlob("TOPIC_PICTURE");
    };
    // Opens the topic for changing, lets `play` act on the form, saves, and expects the form to
    // close. Every picture case goes through the same save path.
    auto edit = [&](const std::function<void(TfEdTopic &)> &play) {
        TfEdTopic form(nullptr, records::EditMode::Changing, id);
        form.show();
        play(form);
        form.saveButton()->click();
        EXPECT_FALSE(form.isVisible());
    };
    // The edit changes only the description, and the stored picture bytes stay unchanged.
    edit([](TfEdTopic &f) {
        EXPECT_TRUE(f.picture()->box()->hasBitmap());
        f.memo()->setPlainText("только текст");
    });
    EXPECT_EQ(stored(), first) << "kept";
    // The PNG's path is queued before the load button is clicked, because the click opens the
    // scripted file dialog.
    edit([&](TfEdTopic &f) {
        prompts.files.push_back(writeFile("b.png", second));
        f.picture()->loadButton()->click();
    });
    EXPECT_EQ(stored(), second) << "replaced";
    // The clear button empties the picture, and the save stores an empty blob.
    edit([](TfEdTopic &f) { f.picture()->clearButton()->click(); });
    EXPECT_EQ(stored(), QByteArray("")) << "cleared";
    // Reopened after clearing, the form shows no picture, and saving it again keeps the blob
    // empty.
    edit([](TfEdTopic &f) { EXPECT_TRUE(f.picture()->noPicture()); });
    EXPECT_EQ(stored(), QByteArray(""));
}

TEST_F(Topics, FormSizeRememberedButWidthZeroKeepsTheDesignedSize)
{
    // A remembered width of 0 is ignored, so the list opens at its designed size of 614x348.
    dbengine::WriteFormSize("Topic", 0, 500);
    {
        auto form = openList();
        EXPECT_EQ(form->size(), QSize(614, 348));
        form->resize(700, 400);
        // OK closes the list and writes its current size. The braces destroy the form before the
        // section is read.
        form->okButton()->click();
    }
    // The section "Topic" now holds 700x400, and the next list opens at that size.
    EXPECT_EQ(dbengine::ReadFormSize("Topic"), QSize(700, 400));
    auto form = openList();
    EXPECT_EQ(form->size(), QSize(700, 400));
}

// --- Tasks --------------------------------------------------------------------------------

class Tasks : public Editors {
protected:
    // Opens and shows a new task list, owned by the returned pointer.
    std::unique_ptr<TFrTask> openList()
    {
        auto form = std::make_unique<TFrTask>();
        form->show();
        return form;
    }
};

TEST_F(Tasks, ListJoinsTopicsAndCountsInThePane)
{
    ScriptedPrompts prompts;
    const int med = topic("Медицина");
    const int a = task(med, "Ангина", 30);
    // This task points at a topic id that does not exist, so the list, which joins tasks to
    // topics, must leave it out. The cast to void only silences the unused-variable warning.
    const int orphan = task(med + 100, "Сирота");
    (void)orphan;
    const int s = subtask(a, "Диагноз", 1);
    const int f = fact(a, "Температура", "t");
    fact(a, "Горло", "g");
    rule(a, s, f, -1, 90, "38");
    kb::execSql("UPDATE TTASK SET DESCRIPTION='Острое' WHERE TASK_ID=" + QString::number(a));
    auto form = openList();
    // The listed row holds the name, the topic and the threshold 30. The orphan task is absent.
    EXPECT_EQ(gridRows(form->grid()), QStringList{"Ангина\tМедицина\t30"}) << "a task without its topic is not listed";
    // The pane counts the task's two entities and its one rule.
    EXPECT_EQ(form->pane()->lines(),
              (QStringList{"Задача :", "\"Ангина\"", "Сущностей - 2", "Правил - 1", "Тема :", "\"Медицина\"",
                           "Описание задачи : ", "\"Острое\"", "Порог чувствительности :", "\"30\""}));
    auto *m = form->grid()->records();
    // The threshold column's header carries a trailing blank, and its cells are centred.
    EXPECT_EQ(m->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QString("Порог "));
    EXPECT_EQ(m->data(m->index(0, 2), Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignCenter);
    // The OK button's text carries the & mnemonic marker.
    EXPECT_EQ(form->okButton()->text(), QString("&OK"));
}

TEST_F(Tasks, DeleteReportsSubtasksThenEntities)
{
    ScriptedPrompts prompts;
    const int t = topic("Медицина");
    const int a = task(t, "Ангина");
    const int s = subtask(a, "Диагноз", 1);
    const int f = fact(a, "Температура", "t");
    auto form = openList();
    // Three Yes answers, one for each of the three delete attempts below.
    prompts.answers = {true, true, true};
    form->deleteRecord();
    // Subtasks are checked first. The entity list is reported only once no subtask is left.
    EXPECT_EQ(prompts.last(), QString("Не удалены подзадачи этой задачи : \n\r\"Диагноз\""));
    kb::execSql("DELETE FROM TSUBTASK WHERE SUBTASK_ID=" + QString::number(s));
    form->deleteRecord();
    EXPECT_EQ(prompts.last(), QString("Не удалены сущности этой задачи : \n\r\"Температура\""));
    kb::execSql("DELETE FROM TFACT WHERE FACT_ID=" + QString::number(f));
    // With no subtasks and no entities left, the third attempt deletes the task and the list
    // becomes empty.
    form->deleteRecord();
    EXPECT_TRUE(form->grid()->isEmpty());
    EXPECT_EQ(rows("SELECT COUNT(*) FROM TTASK"), QStringList{"0"});
}

TEST_F(Tasks, ChangingTheTopicStaysOnTheTaskAddGoesToTheNewTask)
{
    ScriptedPrompts prompts;
    ui::ScriptedModal modal;
    const int med = topic("Медицина");
    topic("Техника");
    task(med, "Ангина");
    task(med, "Бронхит");
    auto form = openList();
    // Row 1 is "Бронхит" in the name order.
    form->grid()->setCurrentRow(1);
    modal.drivers.push_back(onForm<TfEdTask>([](TfEdTask *f) {
        EXPECT_EQ(f->windowTitle(), QString("Редактирование задачи"));
        EXPECT_EQ(f->nameBox()->text(), QString("Бронхит"));
        EXPECT_EQ(f->topicBox()->currentText(), QString("Медицина"));
        EXPECT_EQ(f->thresholdBox()->displayText().trimmed(), QString("50"));
        // Index 1 of the topic box is "Техника", the second topic by name.
        f->topicBox()->setCurrentIndex(1);
        f->nameBox()->setText("Аааа");  // now sorts first
        f->saveButton()->click();
    }));
    form->changeRecord();
    EXPECT_EQ(gridRows(form->grid()), (QStringList{"Аааа\tТехника\t50", "Ангина\tМедицина\t50"}));
    // After the change, the renamed task sorts first and is found by its OID, so the current row
    // is 0.
    EXPECT_EQ(form->grid()->currentRow(), 0) << "located by OID";
    form->grid()->setCurrentRow(1);
    // No driver is queued, so the scripted modal form is cancelled and the list stays on row 1.
    form->changeRecord();  // cancelled by the script: still on the same task
    EXPECT_EQ(form->grid()->currentRow(), 1);

    modal.drivers.push_back(onForm<TfEdTask>([](TfEdTask *f) {
        EXPECT_EQ(f->windowTitle(), QString("Ввод новой задачи"));
        // A new task starts on the first topic by name, with a threshold of 0.
        EXPECT_EQ(f->topicBox()->currentText(), QString("Медицина")) << "the first topic by name";
        EXPECT_EQ(f->thresholdBox()->displayText().trimmed(), QString("0"));
        f->nameBox()->setText("Ячмень");
        f->saveButton()->click();
    }));
    form->addRecord();
    // "Ячмень" sorts last by name, and the list stands on it after the add.
    EXPECT_EQ(form->grid()->text("INAME"), QString("Ячмень")) << "the new task, the last by name";
    // The new task is stored with GOALFACT_ID 1 and a picture of length 0.
    EXPECT_EQ(rows("SELECT TASK_NAME, TRUSTLIMIT, GOALFACT_ID, length(TASK_PICTURE) FROM TTASK WHERE TASK_NAME='Ячмень'"),
              QStringList{"Ячмень\t0\t1\t0"});
}

TEST_F(Tasks, ThresholdAndNameChecksKeepTheFormOpen)
{
    ScriptedPrompts prompts;
    topic("Медицина");
    TfEdTask form(nullptr, records::EditMode::Adding, 0);
    form.show();
    form.memo()->setPlainText("описание");
    // A save before any name is typed is refused with "Не определена тема", and the form stays
    // open.
    form.saveButton()->click();
    EXPECT_EQ(prompts.last(), QString("Не определена тема"));
    EXPECT_TRUE(form.isVisible());

    form.nameBox()->setText("Ангина");
    // Both a blank between digits and an empty box are refused with a message naming the threshold
    // field. The form stays open and nothing is written.
    for (const char *bad : {"1 2", ""}) {
        form.thresholdBox()->setText(bad);
        form.saveButton()->click();
        EXPECT_TRUE(form.isVisible()) << bad;
        EXPECT_TRUE(prompts.last().contains("Порог чувствительности")) << prompts.last().toStdString();
        EXPECT_EQ(rows("SELECT COUNT(*) FROM TTASK"), QStringList{"0"}) << bad;
    }
    // Leading blanks are accepted as 12, so the save succeeds and the form closes.
    form.thresholdBox()->setText("  12");
    form.saveButton()->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(rows("SELECT TASK_NAME, TRUSTLIMIT, DESCRIPTION FROM TTASK"), QStringList{"Ангина\t12\tописание"});
}

// With no topic in the base, the task form has nothing to choose. The save shows exactly one error
// and writes no task.
TEST_F(Tasks, NoTopicToChooseIsRefused)
{
    ScriptedPrompts prompts;
    TfEdTask form(nullptr, records::EditMode::Adding, 0);
    form.show();
    form.nameBox()->setText("Ангина");
    form.saveButton()->click();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(prompts.texts(ScriptedPrompts::Kind::Error).size(), 1);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM TTASK"), QStringList{"0"});
}

// --- Subtasks -----------------------------------------------------------------------------

class Subtasks : public Editors {
protected:
    // Each subtask test starts with one topic and one task. ctx carries that task's id and name to
    // every task-owned form.
    void SetUp() override
    {
        Editors::SetUp();
        taskId = task(topic("Медицина"), "Ангина");
        ctx = {taskId, "Ангина"};
    }
    // Opens and shows a subtask list for the fixture's task.
    std::unique_ptr<TfFraction> openList()
    {
        auto form = std::make_unique<TfFraction>(nullptr, ctx);
        form->show();
        return form;
    }
    // The id of the task made in SetUp, which the tests use to add records under it.
    int taskId = 0;
    // The id and name of the current task, passed to each list and edit form.
    editors::TaskContext ctx;
};

TEST_F(Subtasks, OnlyTheCurrentTaskSortedByTurnOnDemand)
{
    ScriptedPrompts prompts;
    subtask(taskId, "Б-вторая", 1);
    subtask(taskId, "А-третья", 2);
    subtask(taskId, "В-первая", 0);
    // A subtask of another task in another topic. It must not appear in this task's list.
    subtask(task(topic("Техника"), "Мотор"), "Чужая", 0);
    auto form = openList();
    // The list opens in name order. The names are chosen so that the name order (А, Б, В) is the
    // reverse of the turn order, which tells the two sorts apart.
    EXPECT_EQ(gridRows(form->grid()), (QStringList{"2\tА-третья", "1\tБ-вторая", "0\tВ-первая"}));
    // The pane describes the current subtask, the first row "А-третья", with its turn of 2.
    EXPECT_EQ(form->pane()->lines(), (QStringList{"Задача :", "\"Ангина\"", "Подзадача :", "\"А-третья\"", "Очередь :",
                                                  "\"2\"", "Описание подзадачи : ", "\"\""}));
    form->sortBy(0);
    EXPECT_EQ(gridRows(form->grid()), (QStringList{"0\tВ-первая", "1\tБ-вторая", "2\tА-третья"}));
    // The list's SQL keeps the filter on the current task and ends with the order by turn.
    EXPECT_TRUE(form->listSql().endsWith("S.TASK_ID=" + QString::number(taskId) + " ORDER BY ITURN"));
}

TEST_F(Subtasks, DeleteRefusedByRulesThenMetarules)
{
    ScriptedPrompts prompts;
    const int s = subtask(taskId, "Диагноз", 1);
    const int other = subtask(taskId, "Лечение", 2);
    const int f = fact(taskId, "Температура", "t");
    // Two rules conclude to subtask s, and both must be named when its deletion is refused.
    const int r12 = rule(taskId, s, f, -1, 90, "1");
    const int r15 = rule(taskId, s, f, -1, 90, "2");
    // A metarule links "Лечение" and "Диагноз".
    const int m = meta(taskId, other, s);
    auto form = openList();  // "Диагноз" first
    prompts.answers = {true, true, true, true};
    form->deleteRecord();
    // The blocking rules are listed by number, comma-separated, in the order r12, r15.
    EXPECT_EQ(prompts.last(), QString("Не удалены правила этой подзадачи : %1, %2").arg(r12).arg(r15));
    kb::execSql("DELETE FROM TRULE");
    form->deleteRecord();
    EXPECT_EQ(prompts.last(), QString("Не удалены метаправила этой подзадачи : %1").arg(m));
    // The metarule's two subtask columns are swapped, so "Диагноз" is now the starting subtask.
    // The deletion is still refused.
    kb::execSql("UPDATE TMETA SET SUBTASK_ID=" + QString::number(other) + ", OLDSUBTASK_ID=" + QString::number(s));
    form->deleteRecord();
    EXPECT_EQ(prompts.last(), QString("Не удалены метаправила этой подзадачи : %1").arg(m))
        << "a metarule starting from the subtask blocks it too";
    kb::execSql("DELETE FROM TMETA");
    // With no rules and no metarules left, "Диагноз" is deleted and only "Лечение" remains.
    form->deleteRecord();
    EXPECT_EQ(gridRows(form->grid()), QStringList{"2\tЛечение"});
}

TEST_F(Subtasks, EditFormTurnAndTheChangedSubtaskStaysCurrent)
{
    ScriptedPrompts prompts;
    ui::ScriptedModal modal;
    subtask(taskId, "А", 5);
    subtask(taskId, "Б", 6);
    auto form = openList();
    modal.drivers.push_back(onForm<TfEdSubtask>([](TfEdSubtask *f) {
        EXPECT_EQ(f->windowTitle(), QString("Ввод новой подзадачи"));
        EXPECT_EQ(f->taskBox()->text(), QString("Ангина"));
        EXPECT_EQ(f->turnBox()->displayText().trimmed(), QString("0"));
        f->nameBox()->setText("В");
        // A turn with a blank between digits is refused inside the driver, and the form stays
        // open. The second save, with turn 7, succeeds.
        f->turnBox()->setText("1 2");
        f->saveButton()->click();
        EXPECT_TRUE(f->isVisible());
        f->turnBox()->setText("7");
        f->saveButton()->click();
    }));
    form->addRecord();
    // The refusal message names the turn field.
    EXPECT_TRUE(prompts.last().contains("Очередь")) << prompts.last().toStdString();
    EXPECT_EQ(gridRows(form->grid()), (QStringList{"5\tА", "6\tБ", "7\tВ"}));
    // The new subtask is stored with turn 7 under the fixture's task.
    EXPECT_EQ(rows("SELECT SUBTASK_NAME, TURN, TASK_ID FROM TSUBTASK WHERE SUBTASK_NAME='В'"),
              QStringList{"В\t7\t" + QString::number(taskId)});

    // Row 1 is "Б", the subtask that will be renamed.
    form->grid()->setCurrentRow(1);
    modal.drivers.push_back(onForm<TfEdSubtask>([](TfEdSubtask *f) {
        EXPECT_EQ(f->windowTitle(), QString("Редактирование подзадачи"));
        EXPECT_EQ(f->turnBox()->displayText().trimmed(), QString("6"));
        f->nameBox()->setText("Я");
        f->saveButton()->click();
    }));
    form->changeRecord();
    // The renamed subtask "Я" keeps turn 6 and moves to the end of the name order. The list goes
    // with it.
    EXPECT_EQ(gridRows(form->grid()), (QStringList{"5\tА", "7\tВ", "6\tЯ"}));
    EXPECT_EQ(form->grid()->text("INAME"), QString("Я")) << "the renamed subtask, not the row it had";

    // This driver works on the current subtask "Я". An empty name is refused, and the description
    // just typed is kept.
    modal.drivers.push_back(onForm<TfEdSubtask>([](TfEdSubtask *f) {
        f->nameBox()->clear();
        f->memo()->setPlainText("текст");
        f->saveButton()->click();
        EXPECT_TRUE(f->isVisible()) << "a refused save keeps what was typed";
        EXPECT_EQ(f->memo()->toPlainText(), QString("текст"));
    }));
    form->changeRecord();
    EXPECT_EQ(prompts.last(), QString("Введите название подзадачи"));
}

// --- Entities -----------------------------------------------------------------------------

class Entities : public Subtasks {
protected:
    // Opens and shows the entity list for the fixture's task.
    std::unique_ptr<TfObj> openList()
    {
        auto form = std::make_unique<TfObj>(nullptr, ctx);
        form->show();
        return form;
    }
    // Lists the names of the entities marked as the goal in the fixture's task. Each test expects
    // at most one.
    QStringList goals()
    {
        return rows("SELECT FACT_NAME FROM TFACT WHERE GOAL>0 AND TASK_ID=" + QString::number(taskId));
    }
    // Builds a driver for the next entity edit form: it fills in name, short name and goal mark,
    // then saves. Its values are captured by value because it runs later.
    static ui::ModalDriver fill(const QString &name, const QString &shortName, bool goal)
    {
        return onForm<TfEdFact>([=](TfEdFact *f) {
            f->nameBox()->setText(name);
            f->shortBox()->setText(shortName);
            f->goalBox()->setChecked(goal);
            f->saveButton()->click();
        });
    }
};

TEST_F(Entities, GridCellsAndPane)
{
    ScriptedPrompts prompts;
    const int d = fact(taskId, "Диагноз", "diag", "C", 1, 1, 1, 0, "Какой диагноз?");
    fact(taskId, "Возраст", "age", "N", 0, 0, 0, 1);
    // COMPLEX, ALIAS and a description with blanks around it are set by SQL, to check how the grid
    // and the pane show them.
    kb::execSql("UPDATE TFACT SET COMPLEX=3, ALIAS='dx', FACT_TEXT='  текст  ' WHERE FACT_ID=" + QString::number(d));
    // An entity of another task, which must not be listed.
    fact(task(topic("Техника"), "Мотор"), "Чужая", "x");
    auto form = openList();
    // Complexity is shown as a label followed by its number. The flags are shown as Да or Нет.
    // Rows come in name order.
    EXPECT_EQ(gridRows(form->grid()), (QStringList{"Возраст\tage\tОчень малая (0)\tНет\tНет\tНет",
                                                   "Диагноз\tdiag\tБольшая (3)\tДа\tДа\tДа"}));
    // The model the grid displays, which supplies the font role. The goal's row is bold and the
    // other rows are not.
    auto *m = form->grid()->model();  // as the grid shows the records
    EXPECT_FALSE(m->data(m->index(0, 0), Qt::FontRole).value<QFont>().bold());
    EXPECT_TRUE(m->data(m->index(1, 3), Qt::FontRole).value<QFont>().bold()) << "the goal's row is bold";
    EXPECT_EQ(form->grid()->records()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
              QString("Кратое имя"));

    // Column 5 sorts by NON_DET, as the list's SQL shows.
    form->sortBy(5);  // "Ответ детерминирован"
    EXPECT_TRUE(form->listSql().endsWith(" ORDER BY NON_DET"));
    // After this sort the current record is "Диагноз", so the pane below describes it.
    EXPECT_EQ(form->grid()->text("INAME"), QString("Диагноз"));
    // The pane shows the description trimmed and the alias "dx" with one trailing blank. Each
    // label is followed by its quoted value.
    EXPECT_EQ(form->pane()->lines(),
              (QStringList{"Задача :", "\"Ангина\"", "Название сущности :", "\"Диагноз\"", "Краткое название :",
                           "\"diag\"", "Описание сущности :", "\"текст\"", "Многозначный :", "\"Да\"", "Вопрос :",
                           "\"Какой диагноз?\"", "Алиас :", "\"dx \"", "Сложность :", "\"Большая (3)\"",
                           "Нормализуется коэффициент достоверности :", "\"Да\"", "Ответ детерминирован :",
                           "\"Да\"", "Выводится как результат :", "\"Да\""}));
    // In the pane's report the label lines are bold and the value lines are plain.
    const QList<kb::ReportLine> &lines = form->pane()->report().lines();
    EXPECT_TRUE(lines[0].bold);
    EXPECT_FALSE(lines[1].bold);
    EXPECT_EQ(form->deleteAction()->text(), QString("Убрать сущность"));
    // The delete command is labelled for entities and is bound to Ctrl+D.
    EXPECT_EQ(form->deleteAction()->shortcut(), QKeySequence("Ctrl+D"));
}

TEST_F(Entities, DeleteChecksValuesThenRulesAndConditions)
{
    ScriptedPrompts prompts;
    const int f = fact(taskId, "Цвет", "c");
    const int red = value(f, "красный");
    const int green = value(f, "зелёный");
    auto form = openList();
    // No is answered first, so the entity and its values stay.
    prompts.answers = {false};
    form->deleteRecord();
    EXPECT_EQ(prompts.last(), QString("Вы уверены, что нужно удалить объект \"Цвет\"?"));
    prompts.answers = {true};
    form->deleteRecord();
    // After Yes, the values that block the deletion are listed comma-separated, in the order they
    // were made.
    EXPECT_EQ(prompts.last(), QString("Не удалены значения этой сущности: красный, зелёный"));
    kb::execSql(QString("DELETE FROM TVALUE WHERE VALUE_ID IN (%1, %2)").arg(red).arg(green));

    // Rules or conditions still use it: refused, nothing deleted.
    const QString refused = QString("Удаление не прошло.Возможно данная сущность") + QChar(13) +
                            " используется в заключениях или условиях правил или метаправил.";
    const int s = subtask(taskId, "Диагноз", 1);
    // A rule whose conclusion is this entity. The deletion is refused while the rule exists.
    const int r = rule(taskId, s, f, -1, 90, "1");
    prompts.answers = {true};
    form->deleteRecord();
    EXPECT_EQ(prompts.last(), refused);
    kb::execSql("DELETE FROM TRULE");
    // A condition that still uses the entity, under the id of the rule deleted above. The deletion
    // is refused in this case too.
    condition(r, f, -1, 1, "5");
    prompts.answers = {true};
    form->deleteRecord();
    EXPECT_EQ(prompts.last(), refused);
    // After both refusals the entity is still the only row in TFACT.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM TFACT"), QStringList{"1"});
    kb::execSql("DELETE FROM TCONDITION");
    prompts.answers = {true};
    form->deleteRecord();
    // With the conditions gone, the deletion succeeds and the list is empty.
    EXPECT_TRUE(form->grid()->isEmpty());
}

TEST_F(Entities, GoalReplacementAnsweredYesAndNo)
{
    ScriptedPrompts prompts;
    ui::ScriptedModal modal;
    fact(taskId, "Диагноз", "d", "C", 1);
    auto form = openList();
    // The question asked when a new goal would replace the existing one.
    const QString question = "В задаче уже отмечена сущность, являющаяся целью задачи. Заменить её?";

    // No is answered. The driver's save is refused, and the form is still open when the driver
    // ends.
    prompts.answers = {false};
    modal.drivers.push_back(onForm<TfEdFact>([&](TfEdFact *f) {
        f->nameBox()->setText("Лечение");
        f->shortBox()->setText("l");
        f->goalBox()->setChecked(true);
        f->saveButton()->click();
        EXPECT_TRUE(f->isVisible()) << "No keeps the form open";
    }));
    form->addRecord();
    EXPECT_EQ(prompts.texts(ScriptedPrompts::Kind::Ask), QStringList{question});
    EXPECT_EQ(goals(), QStringList{"Диагноз"});
    // Nothing was written: "Диагноз" is still the only entity and the goal.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM TFACT"), QStringList{"1"}) << "nothing written";

    prompts.said.clear();
    // Yes is answered. The old goal mark is removed, and the new entity becomes the goal.
    prompts.answers = {true};
    modal.drivers.push_back(fill("Лечение", "l", true));
    form->addRecord();
    EXPECT_EQ(prompts.texts(ScriptedPrompts::Kind::Ask), QStringList{question});
    EXPECT_EQ(goals(), QStringList{"Лечение"});
    EXPECT_EQ(form->grid()->text("INAME"), QString("Лечение")) << "the entity added";

    // Saving the goal itself again asks nothing.
    prompts.said.clear();
    form->grid()->locate("INAME", "Лечение");
    modal.drivers.push_back(onForm<TfEdFact>([](TfEdFact *f) {
        EXPECT_TRUE(f->goalBox()->isChecked());
        f->saveButton()->click();
    }));
    form->changeRecord();
    EXPECT_TRUE(prompts.said.isEmpty()) << prompts.texts().join('|').toStdString();
    // After the change the list finds the entity again by its OID.
    EXPECT_EQ(form->grid()->text("INAME"), QString("Лечение")) << "located by OID after a change";
}

TEST_F(Entities, RefusedOrFailedSaveLeavesTheGoalWhereItWas)
{
    ScriptedPrompts prompts;
    fact(taskId, "Диагноз", "d", "C", 1);
    fact(taskId, "Лечение", "l");
    {
        // Empty short name: refused before the question, the goal mark stays.
        TfEdFact form(nullptr, ctx, records::EditMode::Adding, 0);
        form.show();
        form.nameBox()->setText("Новая");
        form.goalBox()->setChecked(true);
        form.saveButton()->click();
        // An empty short name is refused before the goal question is asked, and the goal stays on
        // "Диагноз".
        EXPECT_EQ(prompts.texts(), QStringList{"Введите название (краткое?) объекта"});
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(goals(), QStringList{"Диагноз"});
    }
    {
        // The name is taken: the insert fails after "Yes", and the old mark comes back.
        prompts.said.clear();
        // Yes is queued for the goal question. The insert then fails on the duplicate name, and
        // the goal mark is back on "Диагноз".
        prompts.answers = {true};
        TfEdFact form(nullptr, ctx, records::EditMode::Adding, 0);
        form.show();
        form.nameBox()->setText("Лечение");
        form.shortBox()->setText("l2");
        form.goalBox()->setChecked(true);
        form.saveButton()->click();
        EXPECT_EQ(prompts.last(), QString("Запись не прошла, попробуйте повторить"));
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(goals(), QStringList{"Диагноз"});
    }
}

TEST_F(Entities, EditFormFieldsAndStatements)
{
    ScriptedPrompts prompts;
    // A 150-character question, longer than the 100 the form allows.
    const QString question150 = QString(150, QChar(u'в'));
    TfEdFact add(nullptr, ctx, records::EditMode::Adding, 0);
    add.show();
    EXPECT_EQ(add.windowTitle(), QString("Ввод новой сущности"));
    EXPECT_TRUE(add.typeBox()->isEnabled());
    // The normalisation box is disabled while the multi-valued box is unchecked. The change part
    // below shows the same coupling.
    EXPECT_FALSE(add.normalBox()->isEnabled());
    EXPECT_EQ(add.complexBox()->currentText(), QString("Очень малая (0)"));
    // The length limits of name, short name and alias, which match their columns.
    EXPECT_EQ(add.nameBox()->maxLength(), 100);
    EXPECT_EQ(add.shortBox()->maxLength(), 25);
    EXPECT_EQ(add.aliasBox()->maxLength(), 30);
    add.nameBox()->setText("Температура");
    add.shortBox()->setText("t");
    add.aliasBox()->setText("temp");
    // Even text set through setPlainText is cut: the stored question has 100 characters.
    add.questionMemo()->setPlainText(question150);
    add.textMemo()->setPlainText("описание");
    // Type index 1 is stored as "N" and shown as "Число". Complexity index 2 is stored as 2.
    add.typeBox()->setCurrentIndex(1);
    add.complexBox()->setCurrentIndex(2);
    add.multyBox()->setChecked(true);
    add.normalBox()->setChecked(true);
    add.nonDetBox()->setChecked(true);
    add.saveButton()->click();
    EXPECT_FALSE(add.isVisible());
    // The expected row: goal 0, the picture of length 0, and every flag that was checked stored as
    // 1.
    EXPECT_EQ(rows("SELECT FACT_NAME, FACT_SHORT, length(FACT_QUESTION), TASK_ID, GOAL, COMPLEX, ALIAS, MULTY, "
                   "FACT_TEXT, NORMAL, TYPE, length(FACT_PICTURE), NON_DET FROM TFACT"),
              QStringList{QString("Температура\tt\t100\t%1\t0\t2\ttemp\t1\tописание\t1\tN\t0\t1").arg(taskId)});

    const qint64 id = kb::scalarInteger("SELECT FACT_ID FROM TFACT");
    TfEdFact change(nullptr, ctx, records::EditMode::Changing, id);
    change.show();
    EXPECT_EQ(change.windowTitle(), QString("Редактирование сущности"));
    // In changing mode the data type box is disabled.
    EXPECT_FALSE(change.typeBox()->isEnabled()) << "the data type is locked";
    EXPECT_EQ(change.typeBox()->currentText(), QString("Число"));
    EXPECT_TRUE(change.normalBox()->isEnabled());
    EXPECT_TRUE(change.normalBox()->isChecked());
    EXPECT_EQ(change.questionMemo()->toPlainText(), question150.left(100));
    // Unchecking the multi-valued box also unchecks and disables the normalisation box, so NORMAL
    // is saved as 0.
    change.multyBox()->setChecked(false);
    EXPECT_FALSE(change.normalBox()->isChecked());
    EXPECT_FALSE(change.normalBox()->isEnabled());
    // The type is changed in the box here, but the update keeps the stored "N".
    change.typeBox()->setCurrentIndex(0);  // even if it were changed, the update leaves it
    change.saveButton()->click();
    EXPECT_FALSE(change.isVisible());
    EXPECT_EQ(rows("SELECT MULTY, NORMAL, TYPE, COMPLEX FROM TFACT"), QStringList{"0\t0\tN\t2"});
}

TEST_F(Entities, UnknownComplexityIsShownAndKept)
{
    ScriptedPrompts prompts;
    const int f = fact(taskId, "Температура", "t");
    kb::execSql("UPDATE TFACT SET COMPLEX=7");
    auto form = openList();
    // A complexity of 7 has no label and is shown as "?".
    EXPECT_EQ(gridRows(form->grid()), QStringList{"Температура\tt\t?\tНет\tНет\tДа"});
    TfEdFact edit(nullptr, ctx, records::EditMode::Changing, f);
    edit.show();
    // Saving without changes keeps the unknown complexity 7 and does not reset it to a listed
    // value.
    edit.saveButton()->click();
    EXPECT_EQ(rows("SELECT COMPLEX FROM TFACT"), QStringList{"7"});
}

TEST_F(Entities, ClosingTheListRebuildsTheNetworkOfTheNewGoal)
{
    ScriptedPrompts prompts;
    ui::ScriptedModal modal;
    const int s = subtask(taskId, "Диагноз", 1);
    const int cause = fact(taskId, "Причина", "p");
    // The sign is a numeric entity, type "N".
    const int sign = fact(taskId, "Признак", "s", "N");
    rule(taskId, s, cause, value(cause, "простуда"), 80);
    // The condition is attached to the newest rule, the one just made for the cause.
    condition(kb::scalarInteger("SELECT MAX(RULE_ID) FROM TRULE"), sign, -1, 1, "37");
    // Before the list closes, TVER holds no rows for this task.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM TVER WHERE TASK_ID=" + QString::number(taskId)), QStringList{"0"});
    {
        auto form = openList();
        form->grid()->locate("INAME", "Причина");
        modal.drivers.push_back(onForm<TfEdFact>([](TfEdFact *f) {
            f->goalBox()->setChecked(true);
            f->saveButton()->click();
        }));
        form->changeRecord();
        // OK closes the list. The closing is what rebuilds the rows for the new goal.
        form->okButton()->click();
    }
    // The goal, its rule and the entity of the rule's condition.
    EXPECT_EQ(rows("SELECT COUNT(*), MIN(GOAL_ID) FROM TVER WHERE TASK_ID=" + QString::number(taskId)),
              QStringList{QString("3\t%1").arg(cause)});
}

// --- Values -------------------------------------------------------------------------------

class Values : public Subtasks {
protected:
    // Adds two entities to the fixture's task, and a third entity under another task that must
    // never show.
    void SetUp() override
    {
        Subtasks::SetUp();
        colour = fact(taskId, "Цвет", "c", "C", 0, 0, 0, 0, "Какой цвет?");
        size = fact(taskId, "Размер", "s");
        fact(task(topic("Техника"), "Мотор"), "Чужая", "x");
    }
    // A factId of 0 opens the list for all of the task's entities. Any other id opens it for that
    // entity alone.
    std::unique_ptr<TfrValue> openList(qint64 factId)
    {
        auto form = std::make_unique<TfrValue>(nullptr, ctx, factId);
        form->show();
        return form;
    }
    // The ids of the two entities made in SetUp.
    int colour = 0, size = 0;
};

TEST_F(Values, OpenedForOneEntityOrForAll)
{
    ScriptedPrompts prompts;
    value(colour, "синий");
    value(colour, "красный");
    auto all = openList(0);
    // Entities are listed by name. "Размер" comes first and has no values.
    EXPECT_EQ(gridRows(all->entityGrid()), (QStringList{"Размер", "Цвет"}));
    EXPECT_TRUE(all->valueGrid()->isEmpty()) << "Размер has no values";
    // The pane describes "Размер" with an empty value and a comment shown as a single blank.
    EXPECT_EQ(all->pane()->lines(), (QStringList{"Задача :", "\"Ангина\"", "Название сущности :", "\"Размер\"",
                                                 "Вопрос к сущности :", "\"Размер?\"", "Допустимое значение :", "\"\"",
                                                 "Комментарий :", "\" \""}));
    // With no value shown, delete and change do nothing and ask nothing.
    all->deleteRecord();
    all->changeRecord();
    EXPECT_TRUE(prompts.said.isEmpty());

    auto one = openList(colour);
    EXPECT_EQ(gridRows(one->entityGrid()), QStringList{"Цвет"});
    EXPECT_EQ(gridRows(one->valueGrid()), (QStringList{"красный", "синий"}));
    // mid(6) skips the task and entity lines and keeps the value and comment lines.
    EXPECT_EQ(one->pane()->lines().mid(6), (QStringList{"Допустимое значение :", "\"красный\"", "Комментарий :", "\" \""}));
    // Moving to the next value makes the pane describe "синий".
    one->valueGrid()->next();
    EXPECT_EQ(one->pane()->lines()[7], QString("\"синий\""));
}

TEST_F(Values, NoEntitiesKeepsTheInitialText)
{
    ScriptedPrompts prompts;
    ui::ScriptedModal modal;
    // A task under a new topic, with no entities at all.
    auto form = std::make_unique<TfrValue>(nullptr, editors::TaskContext{task(topic("Пустая"), "Пусто"), "Пусто"}, 0);
    form->show();
    // With no entity, the pane keeps its initial text, and add opens no form.
    EXPECT_EQ(form->pane()->lines(), QStringList{"Данных нет"});
    form->addRecord();
    EXPECT_TRUE(modal.opened.isEmpty());
}

TEST_F(Values, AddAndChangeStayOnTheEntityAndValue)
{
    ScriptedPrompts prompts;
    ui::ScriptedModal modal;
    value(colour, "белый");
    value(colour, "синий");
    auto form = openList(0);
    // Stands the entity grid on "Цвет" before the add.
    form->entityGrid()->locate("INAME", "Цвет");
    modal.drivers.push_back(onForm<TfedValue>([](TfedValue *f) {
        EXPECT_EQ(f->windowTitle(), QString("Ввод нового значения"));
        EXPECT_EQ(f->entityText()->text(), QString("Цвет"));
        // The first save has an empty value and is refused inside the driver. The form stays open
        // and is saved again with a value.
        f->saveButton()->click();
        EXPECT_TRUE(f->isVisible());
        f->valueBox()->setText("красный");
        f->memo()->setPlainText("  как кровь  ");
        f->saveButton()->click();
    }));
    form->addRecord();
    // The only message shown is the refusal of the empty value.
    EXPECT_EQ(prompts.texts(), QStringList{"Введите название сущности"});
    EXPECT_EQ(form->entityGrid()->text("INAME"), QString("Цвет"));
    EXPECT_EQ(gridRows(form->valueGrid()), (QStringList{"белый", "красный", "синий"}));
    // The new value is stored under "Цвет", with its comment exactly as typed and a picture of
    // length 0.
    EXPECT_EQ(rows("SELECT FACT_ID, VALUE_TEXT, length(VALUE_PICTURE) FROM TVALUE WHERE VALUE_MEAN='красный'"),
              QStringList{QString("%1\t  как кровь  \t0").arg(colour)});

    form->valueGrid()->locate("OMEAN", "красный");
    // The pane's last line shows the comment as "как кровь ", with one trailing blank.
    EXPECT_EQ(form->pane()->lines().last(), QString("\"как кровь \""));
    modal.drivers.push_back(onForm<TfedValue>([](TfedValue *f) {
        EXPECT_EQ(f->windowTitle(), QString("Редактирование значения"));
        EXPECT_EQ(f->valueBox()->text(), QString("красный"));
        f->valueBox()->setText("алый");
        f->saveButton()->click();
    }));
    // After the rename, both grids stay where they were: on "Цвет" and on the renamed value.
    form->changeRecord();
    EXPECT_EQ(form->entityGrid()->text("INAME"), QString("Цвет"));
    EXPECT_EQ(gridRows(form->valueGrid()), (QStringList{"алый", "белый", "синий"}));
    EXPECT_EQ(form->valueGrid()->text("OMEAN"), QString("алый"));
    // The renamed value is still stored under "Цвет".
    EXPECT_EQ(rows("SELECT FACT_ID FROM TVALUE WHERE VALUE_MEAN='алый'"), QStringList{QString::number(colour)});
}

TEST_F(Values, DeleteRefusedByRulesAndConditions)
{
    ScriptedPrompts prompts;
    const int v = value(colour, "красный");
    value(colour, "синий");
    const int s = subtask(taskId, "Диагноз", 1);
    // Two rules conclude to the value "красный".
    const int r3 = rule(taskId, s, colour, v, 90);
    const int r7 = rule(taskId, s, colour, v, 90);
    auto form = openList(colour);
    prompts.answers = {false};
    form->deleteRecord();
    EXPECT_EQ(prompts.last(), QString("Вы уверены, что нужно удалить значение \"красный\"?"));
    prompts.answers = {true};
    form->deleteRecord();
    // The blocking rules are listed by number, comma-separated.
    EXPECT_EQ(prompts.last(), QString("Это значение используется в правилах: %1, %2").arg(r3).arg(r7));

    kb::execSql("DELETE FROM TRULE");
    // Two metarules, each with a condition on the value.
    const int m2 = meta(taskId, s, s);
    const int m5 = meta(taskId, s, s);
    condition(-1, colour, v, 2, {}, m2);
    condition(-1, colour, v, 2, {}, m5);
    prompts.answers = {true};
    form->deleteRecord();
    // With no rules left, the metarules that use the value are listed.
    EXPECT_EQ(prompts.last(), QString("Это значение используется в метаправилах: %1, %2").arg(m2).arg(m5));

    // A condition on the value is added under a rule number while the metarule conditions remain.
    // The rules are reported, not the metarules.
    const int r = rule(taskId, s, size, -1, 90, "1");
    kb::execSql("DELETE FROM TRULE");
    condition(r, colour, v, 2);
    prompts.answers = {true};
    form->deleteRecord();
    EXPECT_EQ(prompts.last(), QString("Это значение используется в правилах: %1").arg(r)) << "rules win";

    // With every condition gone, the deletion succeeds, and the entity grid stays on "Цвет".
    kb::execSql("DELETE FROM TCONDITION");
    prompts.answers = {true};
    form->deleteRecord();
    EXPECT_EQ(gridRows(form->valueGrid()), QStringList{"синий"});
    EXPECT_EQ(form->entityGrid()->text("INAME"), QString("Цвет"));
}

// The value commands' keys act in the value grid only: with the focus among the entities,
// Ctrl+D deletes nothing (the user is looking at an entity, not at a value). Opened for one
// entity the form starts in its values, opened for all in the entities.
TEST_F(Values, KeysActOnTheGridWithTheFocus)
{
    value(colour, "красный");
    value(colour, "синий");
    struct Case {
        const char *grid;
        const char *key;
        QString said;  // the form opened or the question asked, empty for nothing
        QStringList remaining;
    };
    const QStringList both{"красный", "синий"};
    const Case cases[] = {
        {"entities", "Ctrl+I", "", both},
        {"entities", "Ctrl+D", "", both},
        {"entities", "Ctrl+U", "", both},
        {"values", "Ctrl+I", "Ввод нового значения", both},
        {"values", "Ctrl+U", "Редактирование значения", both},
        {"values", "Ctrl+D", "Вы уверены, что нужно удалить значение \"красный\"?", {"синий"}},
    };
    // Each case opens a new form with its own prompts and its own modal, so the messages and forms
    // of one case never reach the next. One Yes is queued for the delete case.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.grid) + " " + c.key);
        ScriptedPrompts prompts;
        prompts.answers = {true};
        ui::ScriptedModal modal;
        auto form = openList(colour);
        // Activating the window and processing events lets the first focus settle before it is
        // checked.
        form->activateWindow();
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), form->valueGrid()) << "opened for one entity";
        ui::RecordGrid *grid = QString(c.grid) == "values" ? form->valueGrid() : form->entityGrid();
        grid->setFocus();
        // The key sequence is sent to the grid that has the focus.
        pressKey(grid, QKeySequence(c.key));
        // The forms opened and the texts shown are checked as one list. No driver is queued, so
        // every form that opens is cancelled, and only Ctrl+D in the values grid changes data.
        EXPECT_EQ(modal.opened + prompts.texts(), c.said.isEmpty() ? QStringList{} : QStringList{c.said});
        EXPECT_EQ(rows("SELECT VALUE_MEAN FROM TVALUE WHERE FACT_ID=" + QString::number(colour) + " ORDER BY VALUE_MEAN"),
                  c.remaining);
    }
    auto all = openList(0);
    all->activateWindow();
    QApplication::processEvents();
    // Opened for all entities, the form starts with the focus in the entity grid.
    EXPECT_EQ(QApplication::focusWidget(), all->entityGrid()) << "opened for all entities";
}

TEST_F(Values, FailedSaveShowsBothMessagesAndStaysOpen)
{
    ScriptedPrompts prompts;
    // A new-value form for "Цвет", built directly and not through the list.
    TfedValue form(nullptr, records::EditMode::Adding, 0, colour, "Цвет");
    form.show();
    form.valueBox()->setText("красный");
    // The table is renamed so the insert fails. It is renamed back right after the click, so the
    // retry can succeed and later tests find the table.
    kb::execSql("ALTER TABLE TValue RENAME TO TValueAway");
    form.saveButton()->click();
    kb::execSql("ALTER TABLE TValueAway RENAME TO TValue");
    // Exactly two errors are shown, the first being "Запись не прошла". The text of the second is
    // not checked.
    ASSERT_EQ(prompts.texts(ScriptedPrompts::Kind::Error).size(), 2);
    EXPECT_EQ(prompts.texts(ScriptedPrompts::Kind::Error)[0], QString("Запись не прошла"));
    EXPECT_TRUE(form.isVisible());
    // With the table restored, the same form saves and closes.
    form.saveButton()->click();
    EXPECT_FALSE(form.isVisible());
}

// --- The main window's commands -----------------------------------------------------------

// --- Where a list returns after a command ----------------------------------------------------

namespace {

// One list form under test: its grid, its commands and its pane.
struct ListUnderTest {
    // The form is held by a shared_ptr so that copies of this struct keep it alive while the grid
    // pointer and the command lambdas use it.
    std::shared_ptr<QWidget> form;
    ui::RecordGrid *grid = nullptr;
    // sortByName is left empty for a list that keeps its own order.
    std::function<void()> add, change, remove, sortByName;
    std::function<QStringList()> pane;
};

// Takes ownership of a raw form, shows it, and wraps its commands in lambdas. The lambdas hold the
// raw pointer, which stays valid because the returned struct owns the form.
template <typename F>
ListUnderTest listForm(F *raw, const QString &nameField)
{
    std::shared_ptr<F> form(raw);
    form->show();
    F *f = form.get();
    return {form,
            f->grid(),
            [f] { f->addRecord(); },
            [f] { f->changeRecord(); },
            [f] { f->deleteRecord(); },
            [f, nameField] { f->sortBy(f->grid()->records()->columnOf(nameField)); },
            [f] { return f->pane()->lines(); }};
}

// An edit form of type F that saves the name typed into its name box.
template <typename F>
ui::ModalDriver savingName(const QString &name)
{
    // The name is captured by value, because the driver runs when the list opens the form.
    return onForm<F>([name](F *f) {
        f->nameBox()->setText(name);
        f->saveButton()->click();
    });
}

}  // namespace

// After an add the list stands on the record added, after a change on the record changed,
// found by its key wherever its name now sorts (also in an order chosen by a title click);
// the pane shows it, so the next change or deletion is of that record. The deletion question
// names the record it will delete.
TEST_F(Values, EveryListReturnsToTheRecordAddedOrChanged)
{
    // The topic of the fixture's task, used for the tasks case.
    const int topicId = int(kb::scalarInteger("SELECT TOPIC_ID FROM TTASK WHERE TASK_ID=" + QString::number(taskId)));
    const QString sure = "Вы уверены, что нужно удалить запись?\n";
    struct Case {
        const char *list;
        std::function<void(const QString &)> make;  // a record of the kind with this name
        std::function<ListUnderTest()> open;
        std::function<ui::ModalDriver(const QString &)> saveAs;
        QString nameField;
        QString question;  // asked before deleting the record "Г"
    };
    // One case per list. Each supplies how to make a record, how to open the list, how to save a
    // name, the list's name field, and the deletion question for "Г".
    const Case cases[] = {
        {"topics", [](const QString &name) { topic(name); }, [] { return listForm(new TfTopic, "ONAME"); },
         savingName<TfEdTopic>, "ONAME", sure + "Тема \"Г\""},
        {"tasks", [&](const QString &name) { task(topicId, name); }, [] { return listForm(new TFrTask, "INAME"); },
         savingName<TfEdTask>, "INAME", sure + "Задача \"Г\""},
        {"subtasks", [&](const QString &name) { subtask(taskId, name, 1); },
         [&] { return listForm(new TfFraction(nullptr, ctx), "INAME"); }, savingName<TfEdSubtask>, "INAME",
         sure + "Подзадача \"Г\""},
        {"entities", [&](const QString &name) { fact(taskId, name, name + "-к"); },
         [&] { return listForm(new TfObj(nullptr, ctx), "INAME"); },
         [](const QString &name) {
             return onForm<TfEdFact>([name](TfEdFact *f) {
                 f->nameBox()->setText(name);
                 // The short name is filled in only when empty: an added entity needs one, and a
                 // changed entity keeps its own.
                 if (f->shortBox()->text().isEmpty())
                     f->shortBox()->setText(name + "-к");
                 f->saveButton()->click();
             });
         },
         "INAME", "Вы уверены, что нужно удалить объект \"Г\"?"},
        {"values", [&](const QString &name) { value(colour, name); },
         [&] {
             // The values list is wrapped by hand because its records live in valueGrid and not in
             // grid.
             auto form = std::make_shared<TfrValue>(nullptr, ctx, colour);
             form->show();
             TfrValue *f = form.get();
             return ListUnderTest{form,
                                  f->valueGrid(),
                                  [f] { f->addRecord(); },
                                  [f] { f->changeRecord(); },
                                  [f] { f->deleteRecord(); },
                                  {},  // the value grid keeps its order
                                  [f] { return f->pane()->lines(); }};
         },
         [](const QString &name) {
             return onForm<TfedValue>([name](TfedValue *f) {
                 f->valueBox()->setText(name);
                 f->saveButton()->click();
             });
         },
         "OMEAN", "Вы уверены, что нужно удалить значение \"Г\"?"},
    };
    // Every case makes the four records Б, Г, Е and И, in a new prompt and modal scope.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.list);
        ScriptedPrompts prompts;
        ui::ScriptedModal modal;
        for (const char *name : {"Б", "Г", "Е", "И"})
            c.make(name);
        ListUnderTest list = c.open();
        if (list.sortByName)
            list.sortByName();
        auto current = [&] { return list.grid->text(c.nameField); };
        // The list starts on "И", so an add that lands on "Жж" differs both from the first row and
        // from the row that was current.
        ASSERT_TRUE(list.grid->locate(c.nameField, "И"));

        // Added: the new record, between Е and И, neither first nor where the current row was.
        modal.drivers.push_back(c.saveAs("Жж"));
        list.add();
        EXPECT_EQ(current(), "Жж");
        EXPECT_TRUE(list.pane().contains("\"Жж\"")) << list.pane().join('|').toStdString();
        // Renamed: it moves to the top of the order, and the list goes with it.
        modal.drivers.push_back(c.saveAs("Аа"));
        // The change renames the current "Жж" to "Аа", which sorts first, and the list follows it
        // to row 0.
        list.change();
        EXPECT_EQ(current(), "Аа");
        EXPECT_EQ(list.grid->currentRow(), 0);
        EXPECT_TRUE(list.pane().contains("\"Аа\""));
        // A cancelled add or change stays on the record.
        list.grid->locate(c.nameField, "Е");
        // No driver is queued for this add and this change, so both forms are cancelled and the
        // list stays on "Е".
        list.add();
        EXPECT_EQ(current(), "Е");
        list.change();
        EXPECT_EQ(current(), "Е");

        list.grid->locate(c.nameField, "Г");
        // Only the question is checked here. It must name "Г", the record the list now stands on.
        list.remove();
        EXPECT_EQ(prompts.texts(ScriptedPrompts::Kind::Ask), QStringList{c.question});
        // Four forms were opened: the two that saved and the two that were cancelled.
        EXPECT_EQ(modal.opened.size(), 4);
    }
}

TEST_F(Editors, MainWindowOpensTheEditorsWithTheCurrentTaskAndRefreshes)
{
    ScriptedPrompts prompts;
    ui::ScriptedModal modal;
    const int t = task(topic("Медицина"), "Ангина");
    fact(t, "Диагноз", "d", "C", 1);
    // The main window. Its current task is the only task made above.
    TForm1 w;
    w.show();
    ASSERT_EQ(w.currentTask(), t);
    using C = app::Command;
    // All five editor commands are enabled while there is a current task.
    for (C name : {C::Topics, C::Tasks, C::Subtasks, C::Facts, C::Values})
        EXPECT_TRUE(w.action(name)->isEnabled()) << int(name);

    // Topics: a topic added in the list shows in the rebuilt tree.
    modal.drivers.push_back([](QDialog *d) {
        auto *list = qobject_cast<TfTopic *>(d);
        ASSERT_NE(list, nullptr);
        ui::ScriptedModal::current()->drivers.push_front(onForm<TfEdTopic>([](TfEdTopic *f) {
            f->nameBox()->setText("Техника");
            f->saveButton()->click();
        }));
        list->addRecord();
        list->okButton()->click();
    });
    w.action(app::Command::Topics)->trigger();
    // After the topic list closes, the tree is rebuilt and shows both topics.
    EXPECT_EQ(w.tree()->topLevelItemCount(), 2);

    QString seenTask, seenValues;
    modal.drivers.push_back([&](QDialog *d) {
        auto *list = qobject_cast<TfFraction *>(d);
        ASSERT_NE(list, nullptr);
        // The subtask list's SQL is recorded, to check that it filters on the current task.
        seenTask = list->listSql();
    });
    w.action(app::Command::Subtasks)->trigger();
    EXPECT_TRUE(seenTask.contains("S.TASK_ID=" + QString::number(t))) << seenTask.toStdString();

    modal.drivers.push_back([&](QDialog *d) {
        auto *list = qobject_cast<TfObj *>(d);
        ASSERT_NE(list, nullptr);
        seenValues = list->pane()->lines().value(1);
    });
    w.action(app::Command::Facts)->trigger();
    EXPECT_EQ(seenValues, QString("\"Ангина\""));

    modal.drivers.push_back([&](QDialog *d) {
        auto *list = qobject_cast<TfrValue *>(d);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(gridRows(list->entityGrid()), QStringList{"Диагноз"});
    });
    w.action(app::Command::Values)->trigger();
    modal.drivers.push_back([&](QDialog *d) { EXPECT_NE(qobject_cast<TFrTask *>(d), nullptr); });
    w.action(app::Command::Tasks)->trigger();
    // The titles of all forms opened, in order, including the edit form opened inside the topic
    // list.
    EXPECT_EQ(modal.opened, (QStringList{"Темы", "Ввод новой темы", "Подзадачи", "Сущности",
                                         "Допустимые значения", "Задачи"}));
    EXPECT_TRUE(prompts.texts(ScriptedPrompts::Kind::Error).isEmpty()) << prompts.texts().join('|').toStdString();
}

// The tasks editor may rename the current task: the "Текущая задача" strip and the tree show
// the new name when the list closes.
TEST_F(Editors, RenamingTheCurrentTaskShowsInTheStrip)
{
    ScriptedPrompts prompts;
    ui::ScriptedModal modal;
    const int t = task(topic("Медицина"), "Ангина");
    TForm1 w;
    w.show();
    ASSERT_EQ(w.currentTask(), t);
    ASSERT_EQ(w.taskLabel()->text(), "Ангина");
    modal.drivers.push_back([](QDialog *d) {
        auto *list = qobject_cast<TFrTask *>(d);
        ASSERT_NE(list, nullptr);
        // As in the test above, the edit form's driver goes to the front because it opens inside
        // the task list.
        ui::ScriptedModal::current()->drivers.push_front(onForm<TfEdTask>([](TfEdTask *f) {
            f->nameBox()->setText("Ангина острая");
            f->saveButton()->click();
        }));
        list->changeRecord();
        list->okButton()->click();
    });
    w.action(app::Command::Tasks)->trigger();
    // The current task keeps its id. Its new name shows in the strip and under its topic in the
    // tree.
    EXPECT_EQ(w.currentTask(), t);
    EXPECT_EQ(w.currentTaskName(), "Ангина острая");
    EXPECT_EQ(w.taskLabel()->text(), "Ангина острая");
    ASSERT_EQ(w.tree()->topLevelItemCount(), 1);
    EXPECT_EQ(w.tree()->topLevelItem(0)->child(0)->text(0), "Ангина острая");
    EXPECT_TRUE(prompts.texts(ScriptedPrompts::Kind::Error).isEmpty()) << prompts.texts().join('|').toStdString();
}

TEST_F(Editors, EveryFormRemembersItsSizeInItsOwnSection)
{
    ScriptedPrompts prompts;
    const int t = task(topic("Медицина"), "Ангина");
    const editors::TaskContext ctx{t, "Ангина"};
    struct Case {
        const char *section;
        std::function<QDialog *()> make;
    };
    const Case cases[] = {
        {"Topic", [] { return new TfTopic; }},
        {"EdTopic", [] { return new TfEdTopic(nullptr, records::EditMode::Adding, 0); }},
        {"Task", [] { return new TFrTask; }},
        {"EdTask", [] { return new TfEdTask(nullptr, records::EditMode::Adding, 0); }},
        {"SubTask", [ctx] { return new TfFraction(nullptr, ctx); }},
        {"EdSubtask", [ctx] { return new TfEdSubtask(nullptr, ctx, records::EditMode::Adding, 0); }},
        {"Object", [ctx] { return new TfObj(nullptr, ctx); }},
        {"EdObject", [ctx] { return new TfEdFact(nullptr, ctx, records::EditMode::Adding, 0); }},
        {"Value", [ctx] { return new TfrValue(nullptr, ctx, 0); }},
        {"EdValue", [] { return new TfedValue(nullptr, records::EditMode::Adding, 0, 1, "x"); }},
    };
    for (const Case &c : cases) {
        // Each form is owned here and destroyed at the end of its round.
        std::unique_ptr<QDialog> form(c.make());
        form->show();
        const QSize shown = form->size();
        // Closing with reject, as with Esc, also writes the form's size into its own section.
        form->reject();  // Esc
        EXPECT_EQ(dbengine::ReadFormSize(c.section), shown) << c.section;
    }
    // A remembered size is applied the next time, within the form's limits.
    dbengine::WriteFormSize("EdTopic", 800, 900);
    TfEdTopic again(nullptr, records::EditMode::Adding, 0);
    again.show();
    EXPECT_EQ(again.width(), 800);
    EXPECT_EQ(again.height(), again.minimumHeight()) << "the edit form's height is fixed";
}

TEST_F(Editors, TaskOwnedEditorsNeedACurrentTask)
{
    ScriptedPrompts prompts;
    ui::ScriptedModal modal;
    TForm1 w;
    w.show();
    // No task exists, so the window has no current task, shown as 0.
    ASSERT_EQ(w.currentTask(), 0);
    using C = app::Command;
    for (C name : {C::Subtasks, C::Facts, C::Values}) {
        prompts.said.clear();
        w.action(name)->trigger();
        // Each task-owned command shows exactly one info message and opens no form.
        EXPECT_EQ(prompts.texts(ScriptedPrompts::Kind::Info).size(), 1) << int(name);
    }
    EXPECT_TRUE(modal.opened.isEmpty());
    // The topics command needs no task and opens its list.
    w.action(app::Command::Topics)->trigger();
    EXPECT_EQ(modal.opened, QStringList{"Темы"});
}

// --- Typing in the edit forms ---------------------------------------------------------------

namespace {
// Sends a key press and its release straight to the widget. The text argument is the character the
// key types, and it is empty for keys that type nothing.
void press(QWidget *w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString &text = {})
{
    QKeyEvent down(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &up);
}
}  // namespace

// Every edit form, new and changed, opens with the focus in its first field, and its name
// field stops at the column's length.
TEST_F(Subtasks, EditFormsOpenInTheirFirstFieldAndStopAtTheColumnsLength)
{
    ScriptedPrompts prompts;
    const int topicId = topic("Тема");
    const int s = subtask(taskId, "Подзадача", 1);
    const int f = fact(taskId, "Цвет", "c");
    const int v = value(f, "красный");
    struct Case {
        const char *form;
        std::function<ui::EditForm *(records::EditMode mode)> make;
        std::function<QLineEdit *(ui::EditForm *)> first;
        int length;
    };
    // The length limit of each form's first field: 100 for the entity name, 255 for the others.
    const Case cases[] = {
        {"topic", [&](records::EditMode mode) { return new TfEdTopic(nullptr, mode, topicId); },
         [](ui::EditForm *e) { return static_cast<TfEdTopic *>(e)->nameBox(); }, 255},
        {"task", [&](records::EditMode mode) { return new TfEdTask(nullptr, mode, taskId); },
         [](ui::EditForm *e) { return static_cast<TfEdTask *>(e)->nameBox(); }, 255},
        {"subtask", [&](records::EditMode mode) { return new TfEdSubtask(nullptr, ctx, mode, s); },
         [](ui::EditForm *e) { return static_cast<TfEdSubtask *>(e)->nameBox(); }, 255},
        {"entity", [&](records::EditMode mode) { return new TfEdFact(nullptr, ctx, mode, f); },
         [](ui::EditForm *e) { return static_cast<TfEdFact *>(e)->nameBox(); }, 100},
        {"value", [&](records::EditMode mode) { return new TfedValue(nullptr, mode, v, f, "Цвет"); },
         [](ui::EditForm *e) { return static_cast<TfedValue *>(e)->valueBox(); }, 255},
    };
    for (const Case &c : cases)
        for (records::EditMode mode : {records::EditMode::Adding, records::EditMode::Changing}) {
            std::unique_ptr<ui::EditForm> form(c.make(mode));
            form->show();
            // Processing events lets the focus set on showing take effect before it is checked.
            QApplication::processEvents();
            QLineEdit *first = c.first(form.get());
            EXPECT_EQ(form->focusWidget(), first) << c.form << " mode " << int(mode);
            EXPECT_EQ(first->maxLength(), c.length) << c.form;
            // Twenty characters over the limit are set, so the box must cut the text at exactly
            // its maximum length.
            first->setText(QString(c.length + 20, QChar(u'я')));
            EXPECT_EQ(first->text().size(), c.length) << c.form;
        }
}

TEST_F(Subtasks, TabLeavesAMemoCtrlTabTypesATab)
{
    ScriptedPrompts prompts;
    TfEdTopic topicForm(nullptr, records::EditMode::Adding, 0);
    TfEdSubtask subtaskForm(nullptr, ctx, records::EditMode::Adding, 0);
    TfEdFact factForm(nullptr, ctx, records::EditMode::Adding, 0);
    // Pairs each form with the memo under test. The entity form appears twice, once for each of
    // its two memos.
    const struct {
        ui::EditForm *form;
        QPlainTextEdit *memo;
    } cases[] = {
        {&topicForm, topicForm.memo()},
        {&subtaskForm, subtaskForm.memo()},
        {&factForm, factForm.questionMemo()},
        {&factForm, factForm.textMemo()},
    };
    for (const auto &c : cases) {
        c.form->show();
        c.memo->setFocus();
        // Ctrl+Tab types a tab into the memo, and plain Tab moves the focus on without typing one.
        // Together they give "a\tb".
        press(c.memo, Qt::Key_A, Qt::NoModifier, "a");
        press(c.memo, Qt::Key_Tab, Qt::ControlModifier, "\t");
        press(c.memo, Qt::Key_B, Qt::NoModifier, "b");
        EXPECT_EQ(c.memo->toPlainText(), QString("a\tb")) << c.memo->objectName().toStdString();
        press(c.memo, Qt::Key_Tab, Qt::NoModifier, "\t");
        EXPECT_NE(c.form->focusWidget(), c.memo) << "Tab moved on";
        EXPECT_EQ(c.memo->toPlainText(), QString("a\tb"));
    }
}

// The question is stopped at its column's 100 characters while typing or pasting; one that
// another tool stored longer is shown and saved whole, never cut unseen.
TEST_F(Subtasks, TheQuestionStopsAtItsLength)
{
    ScriptedPrompts prompts;
    TfEdFact form(nullptr, ctx, records::EditMode::Adding, 0);
    form.show();
    QPlainTextEdit *q = form.questionMemo();
    q->setFocus();
    // 98 characters are inserted first, so typing a and b reaches the limit of 100 and the c is
    // refused.
    q->insertPlainText(QString(98, QChar(u'в')));
    press(q, Qt::Key_A, Qt::NoModifier, "a");
    press(q, Qt::Key_B, Qt::NoModifier, "b");
    press(q, Qt::Key_C, Qt::NoModifier, "c");
    EXPECT_EQ(q->toPlainText(), QString(98, QChar(u'в')) + "ab");
    q->moveCursor(QTextCursor::Start);
    // A paste at the start of a full memo inserts nothing.
    q->insertPlainText("вставка");
    EXPECT_EQ(q->toPlainText(), QString(98, QChar(u'в')) + "ab") << "nothing of the paste fits";
    q->setPlainText("Какой?");
    q->moveCursor(QTextCursor::Start);
    // With "Какой?" (6 characters) in the memo, only 100 - 6 = 94 characters of the 200-character
    // paste go in, ahead of the kept text.
    q->insertPlainText(QString(200, QChar(u'ж')));
    EXPECT_EQ(q->toPlainText(), QString(94, QChar(u'ж')) + "Какой?") << "the paste is cut, the text kept";

    const int f = fact(taskId, "Старый", "o");
    const QString long150 = QString(150, QChar(u'ю'));
    // A 150-character question is written by SQL, past the form's own limit.
    kb::Query u("UPDATE TFACT SET FACT_QUESTION=:P0 WHERE FACT_ID=:P1");
    u.setString("P0", long150);
    u.setInteger("P1", f);
    u.exec();
    TfEdFact change(nullptr, ctx, records::EditMode::Changing, f);
    change.show();
    // The stored question is shown whole.
    EXPECT_EQ(change.questionMemo()->toPlainText(), long150);
    change.saveButton()->click();
    EXPECT_FALSE(change.isVisible());
    // Saving the unchanged form keeps the stored question at its full 150 characters.
    EXPECT_EQ(rows("SELECT length(FACT_QUESTION) FROM TFACT WHERE FACT_ID=" + QString::number(f)), QStringList{"150"});
}

// --- How the lists look ---------------------------------------------------------------------

// The values form and the entity list as the user sees them, saved as pictures into the
// directory named by ZELMORA_SHOTS (to compare two builds by eye); without it only grabbed.
TEST_F(Values, FormsAsTheUserSeesThem)
{
    ScriptedPrompts prompts;
    value(colour, "синий");
    kb::execSql("UPDATE TVALUE SET VALUE_TEXT='тёмный' WHERE VALUE_MEAN='синий'");
    value(colour, "красный");
    value(size, "большой");
    // The long name and the goal and multi-valued flags make the shot show bold rows and a wide
    // column.
    kb::execSql("UPDATE TFACT SET GOAL=1, MULTY=1, FACT_NAME='Цвет предмета, какой его видит наблюдатель при свете дня' "
                "WHERE FACT_ID=" + QString::number(colour));
    // When the variable is unset or empty, the forms are only grabbed and nothing is written.
    const QString dir = qEnvironmentVariable("ZELMORA_SHOTS");
    // Grabs a widget into a pixmap, which must not be null, and saves it as PNG only when a
    // directory is given.
    auto shoot = [&](QWidget *w, const QString &name) {
        const QPixmap shot = w->grab();
        EXPECT_FALSE(shot.isNull()) << name.toStdString();
        if (!dir.isEmpty()) {
            EXPECT_TRUE(shot.save(dir + "/" + name + ".png")) << name.toStdString();
        }
    };
    {
        auto form = openList(0);
        // The entity grid is stood on "Цвет" by its OID before the shot.
        form->entityGrid()->locate("OID", colour);
        shoot(form.get(), "values");
    }
    {
        TfObj form(nullptr, ctx);
        form.show();
        // Column 0 sorts the entity list by name before the shot.
        form.sortBy(0);
        shoot(&form, "entities");
    }
}

// --- Another user at work on the same knowledge base --------------------------------------

// A task with a record of every kind, and a second connection to the same knowledge base: the
// other user, who deletes records while this one edits them.
class AnotherUser : public KbTest {
protected:
    // Builds one record of every kind, plus a spare topic and a spare task. Then it opens a second
    // connection, "second", to the same base; that connection plays the other user.
    void SetUp() override
    {
        KbTest::SetUp();
        medicine = topic("Медицина");
        spareTopic = topic("Пустая тема");
        taskId = task(medicine, "Ангина");
        ctx = {taskId, "Ангина"};
        spareTask = task(medicine, "Черновик");
        examination = subtask(taskId, "Осмотр", 1);
        analyses = subtask(taskId, "Анализы", 2);
        diagnosis = fact(taskId, "Диагноз", "d", "C", 1);
        flu = value(diagnosis, "Грипп");
        temperature = fact(taskId, "Температура", "t");
        high = value(temperature, "Высокая");
        ruleId = rule(taskId, examination, diagnosis, flu, 90);
        condId = condition(ruleId, temperature, high, 2);
        metaId = meta(taskId, examination, analyses);
        // The second connection runs the deletions while this one's forms stay open.
        other = dbengine::openAlias(dbengine::kAliasName, "second");
    }
    void TearDown() override
    {
        // The connection is closed and its handle reset before removeDatabase. Qt warns if a
        // connection is removed while a QSqlDatabase still refers to it.
        other.close();
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase("second");
        KbTest::TearDown();
    }
    // Every row of the knowledge tables, to see that a refused save wrote nothing.
    static QStringList knowledge()
    {
        // Every row of each knowledge table, ordered by the first column and preceded by the
        // table's name, so two snapshots can be compared whole.
        QStringList all;
        for (const char *table : {"TTOPIC", "TTASK", "TSUBTASK", "TFACT", "TVALUE", "TRULE", "TCONDITION", "TMETA"})
            all << QString(table) << rows(QString("SELECT * FROM %1 ORDER BY 1").arg(table));
        return all;
    }
    // Chooses an entry by text, as a user would. If the text is absent, the assertion ends this
    // helper.
    static void pick(QComboBox *list, const QString &text)
    {
        const int i = list->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        list->setCurrentIndex(i);
        // setCurrentIndex alone does not emit activated, so the signal is emitted by hand to run
        // what a user's choice would run.
        emit list->activated(i);
    }
    // One form saved after the other user ran `deletion`: the save is refused with `message`,
    // writes nothing, and the form stays open with what was typed.
    struct Case {
        const char *what;
        std::function<ui::EditForm *()> open;
        // Types into the form; returns the box typed into (nullptr when only lists were used).
        std::function<QLineEdit *(ui::EditForm *)> type;
        QString deletion;
        QString message;
    };
    // Opens the form, lets the case type into it, runs the other user's deletion, and then saves.
    // The save must show exactly the expected error, leave the form open with what was typed, and
    // write nothing.
    void check(ScriptedPrompts &prompts, const Case &c)
    {
        SCOPED_TRACE(c.what);
        prompts.said.clear();
        std::unique_ptr<ui::EditForm> form(c.open());
        form->show();
        QLineEdit *typed = c.type(form.get());
        const QString text = typed ? typed->text() : QString();
        // The deletion runs before the snapshot, so the snapshot already lacks the deleted row,
        // and the comparison sees only what the save might write.
        kb::execSql(other, c.deletion);
        const QStringList before = knowledge();
        form->saveButton()->click();
        EXPECT_EQ(prompts.texts(ScriptedPrompts::Kind::Error), QStringList{c.message});
        EXPECT_TRUE(form->isVisible());
        if (typed) {
            EXPECT_EQ(typed->text(), text) << "what was typed stays";
        }
        EXPECT_EQ(knowledge(), before) << "nothing of the save is written";
    }

    // The second connection to the same knowledge base.
    QSqlDatabase other;
    editors::TaskContext ctx;
    // Ids of the records made in SetUp. Each case deletes one of them.
    int medicine = 0, spareTopic = 0, taskId = 0, spareTask = 0, examination = 0, analyses = 0, diagnosis = 0,
        flu = 0, temperature = 0, high = 0, ruleId = 0, condId = 0, metaId = 0;
};

TEST_F(AnotherUser, ChangesToARecordDeletedMeanwhileAreNotSaved)
{
    ScriptedPrompts prompts;
    const QString n = QString::number(ruleId);
    // In this order no case deletes a record that a later one refers to.
    const Case cases[] = {
        {"a condition",
         [&] { return new TfedCond(nullptr, ctx, records::EditMode::Changing, ruleId, condId, false); },
         [](ui::EditForm *) { return nullptr; },
         "DELETE FROM TCONDITION WHERE COND_ID=" + QString::number(condId),
         "Условие правила № " + n + " удалено другим пользователем, пока вы его изменяли: изменения не сохранены."},
        {"a metarule",
         [&] { return new TfedMeta(nullptr, ctx, records::EditMode::Changing, metaId, analyses, examination); },
         [](ui::EditForm *) { return nullptr; },
         "DELETE FROM TMETA WHERE META_ID=" + QString::number(metaId),
         "Метаправило № " + QString::number(metaId) +
             " удалено другим пользователем, пока вы его изменяли: изменения не сохранены."},
        {"a rule",
         [&] { return new TfedRule(nullptr, ctx, records::EditMode::Changing, ruleId); },
         [](ui::EditForm *f) {
             auto *box = static_cast<TfedRule *>(f)->trustBox();
             box->setText("70");
             return box;
         },
         "DELETE FROM TRULE WHERE RULE_ID=" + n,
         "Правило № " + n + " удалено другим пользователем, пока вы его изменяли: изменения не сохранены."},
        {"a value",
         [&] { return new TfedValue(nullptr, records::EditMode::Changing, high, temperature, "Температура"); },
         [](ui::EditForm *f) {
             auto *box = static_cast<TfedValue *>(f)->valueBox();
             box->setText("Жар");
             return box;
         },
         "DELETE FROM TVALUE WHERE VALUE_ID=" + QString::number(high),
         "Значение «Высокая» сущности «Температура» удалено другим пользователем, пока вы его изменяли: "
         "изменения не сохранены."},
        {"an entity that was to become the goal: the goal mark stays where it was",
         [&] { return new TfEdFact(nullptr, ctx, records::EditMode::Changing, temperature); },
         [&](ui::EditForm *f) {
             auto *form = static_cast<TfEdFact *>(f);
             form->goalBox()->setChecked(true);
             // Yes is queued for the goal replacement question before the save asks it.
             prompts.answers = {true};  // "Заменить её?"
             form->nameBox()->setText("Жар");
             return form->nameBox();
         },
         "DELETE FROM TFACT WHERE FACT_ID=" + QString::number(temperature),
         "Сущность «Температура» удалена другим пользователем, пока вы её изменяли: изменения не сохранены."},
        {"a subtask",
         [&] { return new TfEdSubtask(nullptr, ctx, records::EditMode::Changing, analyses); },
         [](ui::EditForm *f) {
             auto *box = static_cast<TfEdSubtask *>(f)->nameBox();
             box->setText("Лечение");
             return box;
         },
         "DELETE FROM TSUBTASK WHERE SUBTASK_ID=" + QString::number(analyses),
         "Подзадача «Анализы» удалена другим пользователем, пока вы её изменяли: изменения не сохранены."},
        {"a task",
         [&] { return new TfEdTask(nullptr, records::EditMode::Changing, spareTask); },
         [](ui::EditForm *f) {
             auto *box = static_cast<TfEdTask *>(f)->nameBox();
             box->setText("Чистовик");
             return box;
         },
         "DELETE FROM TTASK WHERE TASK_ID=" + QString::number(spareTask),
         "Задача «Черновик» удалена другим пользователем, пока вы её изменяли: изменения не сохранены."},
        {"a topic",
         [&] { return new TfEdTopic(nullptr, records::EditMode::Changing, spareTopic); },
         [](ui::EditForm *f) {
             auto *box = static_cast<TfEdTopic *>(f)->nameBox();
             box->setText("Хирургия");
             return box;
         },
         "DELETE FROM TTOPIC WHERE TOPIC_ID=" + QString::number(spareTopic),
         "Тема «Пустая тема» удалена другим пользователем, пока вы её изменяли: изменения не сохранены."},
    };
    for (const Case &c : cases)
        check(prompts, c);
    // After the refused save of the entity marked as goal, the goal is still "Диагноз".
    EXPECT_EQ(rows("SELECT FACT_NAME FROM TFACT WHERE GOAL>0"), QStringList{"Диагноз"});
}

TEST_F(AnotherUser, NoRecordIsAddedUnderOneDeletedMeanwhile)
{
    ScriptedPrompts prompts;
    // The deletion of the fixture's task, shared by the cases that add under it.
    const QString task = "DELETE FROM TTASK WHERE TASK_ID=" + QString::number(taskId);
    const QString taskGone = "Задача «Ангина» удалена другим пользователем: ";
    // The task goes in the fourth case; the forms after it were filled before as well.
    const Case cases[] = {
        {"a value of a deleted entity",
         [&] { return new TfedValue(nullptr, records::EditMode::Adding, 0, temperature, "Температура"); },
         [](ui::EditForm *f) {
             auto *box = static_cast<TfedValue *>(f)->valueBox();
             box->setText("Жар");
             return box;
         },
         "DELETE FROM TFACT WHERE FACT_ID=" + QString::number(temperature),
         "Сущность «Температура» удалена другим пользователем: новое значение не записано."},
        {"a condition of a deleted rule",
         [&] { return new TfedCond(nullptr, ctx, records::EditMode::Adding, ruleId, 0, false); },
         [](ui::EditForm *f) {
             // A condition needs an entity chosen, so one is picked from the list before the save.
             pick(static_cast<TfedCond *>(f)->factList(), "Диагноз");
             return nullptr;
         },
         "DELETE FROM TRULE WHERE RULE_ID=" + QString::number(ruleId),
         "Правило № " + QString::number(ruleId) + " удалено другим пользователем: новое условие не записано."},
        {"a condition of a deleted metarule",
         [&] { return new TfedCond(nullptr, ctx, records::EditMode::Adding, metaId, 0, true); },
         [](ui::EditForm *f) {
             pick(static_cast<TfedCond *>(f)->factList(), "Диагноз");
             return nullptr;
         },
         "DELETE FROM TMETA WHERE META_ID=" + QString::number(metaId),
         "Метаправило № " + QString::number(metaId) + " удалено другим пользователем: новое условие не записано."},
        {"a rule of a deleted task",
         [&] { return new TfedRule(nullptr, ctx, records::EditMode::Adding, 0); },
         [](ui::EditForm *f) {
             auto *form = static_cast<TfedRule *>(f);
             pick(form->factList(), "Диагноз");
             form->sourceBox()->setText("Учебник");
             return form->sourceBox();
         },
         task, taskGone + "новое правило не записано."},
        {"an entity of a deleted task",
         [&] { return new TfEdFact(nullptr, ctx, records::EditMode::Adding, 0); },
         [](ui::EditForm *f) {
             auto *form = static_cast<TfEdFact *>(f);
             form->nameBox()->setText("Пульс");
             form->shortBox()->setText("p");
             return form->nameBox();
         },
         task, taskGone + "новая сущность не записана."},
        {"a subtask of a deleted task",
         [&] { return new TfEdSubtask(nullptr, ctx, records::EditMode::Adding, 0); },
         [](ui::EditForm *f) {
             auto *box = static_cast<TfEdSubtask *>(f)->nameBox();
             box->setText("Лечение");
             return box;
         },
         task, taskGone + "новая подзадача не записана."},
        {"a metarule of a deleted task",
         [&] { return new TfedMeta(nullptr, ctx, records::EditMode::Adding, 0, 0, 0); },
         [](ui::EditForm *) { return nullptr; },
         task, taskGone + "новое метаправило не записано."},
        {"a metarule from a deleted subtask",
         [&] { return new TfedMeta(nullptr, {spareTask, "Черновик"}, records::EditMode::Adding, 0, 0, 0); },
         [](ui::EditForm *) { return nullptr; },
         "DELETE FROM TSUBTASK WHERE TASK_ID=" + QString::number(spareTask),
         "Подзадача «Вторичный» удалена другим пользователем: новое метаправило не записано."},
        {"a task under a deleted topic",
         [&] { return new TfEdTask(nullptr, records::EditMode::Adding, 0); },
         [](ui::EditForm *f) {
             auto *form = static_cast<TfEdTask *>(f);
             pick(form->topicBox(), "Пустая тема");
             form->nameBox()->setText("Новая");
             return form->nameBox();
         },
         "DELETE FROM TTOPIC WHERE TOPIC_ID=" + QString::number(spareTopic),
         "Тема «Пустая тема» удалена другим пользователем: новая задача не записана."},
    };
    // The spare task's subtask is made before any form opens, since the cases' forms are built
    // only inside check.
    subtask(spareTask, "Вторичный", 1);
    for (const Case &c : cases)
        check(prompts, c);
}

TEST_F(AnotherUser, ARecordDeletedBeforeItsFormOpensIsSaidToBeGone)
{
    ScriptedPrompts prompts;
    struct Opening {
        const char *deletion;
        int id;
        std::function<ui::EditForm *()> open;
        const char *message;
    };
    const Opening cases[] = {
        {"DELETE FROM TTOPIC WHERE TOPIC_ID=%1", spareTopic, [&] { return new TfEdTopic(nullptr, records::EditMode::Changing, spareTopic); },
         "Тема не найдена: возможно, её удалил другой пользователь."},
        {"DELETE FROM TTASK WHERE TASK_ID=%1", spareTask, [&] { return new TfEdTask(nullptr, records::EditMode::Changing, spareTask); },
         "Задача не найдена: возможно, её удалил другой пользователь."},
        {"DELETE FROM TSUBTASK WHERE SUBTASK_ID=%1", analyses, [&] { return new TfEdSubtask(nullptr, ctx, records::EditMode::Changing, analyses); },
         "Подзадача не найдена: возможно, её удалил другой пользователь."},
        {"DELETE FROM TFACT WHERE FACT_ID=%1", temperature, [&] { return new TfEdFact(nullptr, ctx, records::EditMode::Changing, temperature); },
         "Сущность не найдена: возможно, её удалил другой пользователь."},
        {"DELETE FROM TVALUE WHERE VALUE_ID=%1", flu,
         [&] { return new TfedValue(nullptr, records::EditMode::Changing, flu, diagnosis, "Диагноз"); },
         "Значение не найдено: возможно, его удалил другой пользователь."},
    };
    for (const Opening &c : cases) {
        SCOPED_TRACE(c.message);
        prompts.said.clear();
        // The record is deleted through the other connection before its form is built.
        kb::execSql(other, QString(c.deletion).arg(c.id));
        std::unique_ptr<ui::EditForm> form(c.open());
        form->show();
        // Opening shows exactly the not-found message, and the save button is disabled.
        EXPECT_EQ(prompts.texts(), QStringList{c.message});
        EXPECT_FALSE(form->saveButton()->isEnabled()) << "nothing to save";
    }
    // A task whose topic is gone is still there, and opens as before.
    kb::execSql(other, "DELETE FROM TTOPIC WHERE TOPIC_ID=" + QString::number(medicine));
    prompts.said.clear();
    TfEdTask form(nullptr, records::EditMode::Changing, taskId);
    form.show();
    // The task opens with no message, and its save button is enabled.
    EXPECT_TRUE(prompts.texts().isEmpty()) << prompts.texts().join('|').toStdString();
    EXPECT_TRUE(form.saveButton()->isEnabled());
}
