/*
 * A modal form for a task: its name, topic, sensitivity threshold, description and picture.
 * FormShow refills the topic list from records::topicChoices each time. It then loads the stored
 * task and remembers its name, or clears the fields for a new task. save checks name, threshold
 * and topic, then passes a records::Task, the threshold and storedName() to records::saveTask.
 */
#include "editors/edTask.h"

#include "kb/Schema.h"
#include "records/Task.h"
#include "records/Topic.h"
#include "ui/Modal.h"
#include "ui/PictureBox.h"
#include "ui/Prompts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TfEdTask::TfEdTask(QWidget *parent, records::EditMode mode, qint64 taskId)
    : ui::EditForm(parent, QStringLiteral("EdTask"), mode, taskId, QStringLiteral("&Сохранить"))
{
    setObjectName(QStringLiteral("fEdTask"));
    auto *v = new QVBoxLayout(this);
    // Stacks each caption above its box, with the box as buddy so that the caption's shortcut
    // focuses it.
    auto labelled = [this, v](const QString &caption, QWidget *box) {
        auto *label = new QLabel(caption, this);
        label->setBuddy(box);
        v->addWidget(label);
        v->addWidget(box);
    };
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("Edit1"));
    ui::makeBold(name_);
    // Names longer than the TaskName column length cannot be typed.
    ui::limitLength(name_, kb::columnLength::TaskName);
    labelled(QStringLiteral("Задача"), name_);
    topic_ = new QComboBox(this);
    topic_->setObjectName(QStringLiteral("ComboBox1"));
    topic_->setEditable(false);
    ui::makeBold(topic_);
    labelled(QStringLiteral("Тема"), topic_);
    threshold_ = ui::numberBox(5, this);
    threshold_->setObjectName(QStringLiteral("MaskEdit1"));
    threshold_->setMaximumWidth(90);
    ui::makeBold(threshold_);
    labelled(QStringLiteral("Порог чувствительности"), threshold_);

    auto *grid = new QGridLayout;
    auto *descLabel = new QLabel(QStringLiteral("Описание"), this);
    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName(QStringLiteral("Memo1"));
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    descLabel->setBuddy(memo_);
    grid->addWidget(descLabel, 0, 0);
    grid->addWidget(memo_, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Рисунок"), this), 0, 1);
    picture_ = new ui::PictureField(QSize(141, 141), QStringLiteral("Иллюстрация к задаче"),
                                    QStringLiteral("bmp"), true, this);
    grid->addWidget(picture_, 1, 1);
    grid->setColumnStretch(0, 1);
    v->addLayout(grid, 1);
    v->addLayout(buttonRow());

    resize(498, 370);
    setMinimumWidth(506);
    setFixedHeight(370);
}

void TfEdTask::FormShow()
{
    topic_->clear();
    // Each item carries its topic id as data, which is matched against the task's topicId below.
    for (const records::TopicChoice &topic : records::topicChoices())
        topic_->addItem(topic.name, topic.id);
    if (mode() == records::EditMode::Changing) {
        setWindowTitle(QStringLiteral("Редактирование задачи"));
        const std::optional<records::Task> task = records::loadTask(recordId());
        if (!task) {
            recordNotFound({QStringLiteral("Задача")});
            return;
        }
        // The task's topic; when it is not among the items the last one stays chosen.
        const qint64 topicId = task->topicId;
        // For example, with topics of ids 3, 7 and 9 and a task topic 5, no match is found and
        // index 2 (topic 9) is chosen. With no topics the index is -1.
        int index = topic_->count() - 1;
        for (int i = 0; i < topic_->count(); ++i)
            if (topic_->itemData(i).toLongLong() == topicId) {
                index = i;
                break;
            }
        topic_->setCurrentIndex(index);
        ui::setFieldText(name_, task->name);
        // The loaded name is remembered; save passes storedName() to saveTask.
        rememberName(name_->text());
        memo_->setPlainText(task->description);
        picture_->showStored(task->picture);
        threshold_->setText(task->threshold);
    } else {
        setWindowTitle(QStringLiteral("Ввод новой задачи"));
        // A new task gets the first topic, or none when the list is empty.
        topic_->setCurrentIndex(topic_->count() > 0 ? 0 : -1);
        threshold_->setText(QStringLiteral("0"));
        name_->clear();
        memo_->clear();
        picture_->showStored({});
    }
    name_->setFocus();
}

bool TfEdTask::save()
{
    // An empty name stops the save and keeps the form open.
    if (name_->text().isEmpty()) {
        ui::Prompts::instance().warning(this, QStringLiteral("Не определена тема"));
        return false;
    }
    const int threshold = ui::wholeNumber(threshold_, QStringLiteral("Порог чувствительности"));
    // Unlike the empty name, a missing topic is thrown as ui::InputError instead of returning
    // false.
    if (topic_->currentIndex() < 0)
        throw ui::InputError(QStringLiteral("Тема задачи не выбрана: сначала введите тему в редакторе тем."));
    records::Task task;
    task.id = recordId();
    task.name = name_->text();
    task.topicId = qint64(topic_->currentData().toDouble());
    task.topicName = topic_->currentText();
    task.description = memo_->toPlainText();
    task.picture = picture_->pictureForSave();
    // A new task goes under a topic that must still exist. A failure goes to the general error
    // display; the form stays open.
    records::saveTask(task, threshold, mode(), storedName());
    return true;
}

namespace editors {

void EditTask(QWidget *parent, records::EditMode mode, qint64 taskId)
{
    // The form lives on the stack only while ui::execModal runs.
    TfEdTask form(parent, mode, taskId);
    ui::execModal(&form);
}

}  // namespace editors
