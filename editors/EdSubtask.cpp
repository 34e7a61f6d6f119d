/*
 * A modal form that adds or changes one subtask of the current task: its name, a turn number and a
 * description, with the task's name shown read-only above. FormShow fills the fields from the
 * stored subtask or sets defaults for a new one. save checks the name, reads the turn as a whole
 * number and writes the record in one call.
 */
#include "editors/EdSubtask.h"

#include "kb/Schema.h"
#include "records/Subtask.h"
#include "ui/Modal.h"
#include "ui/Prompts.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TfEdSubtask::TfEdSubtask(QWidget *parent, const editors::TaskContext &task, records::EditMode mode, qint64 subtaskId)
    : ui::EditForm(parent, QStringLiteral("EdSubtask"), mode, subtaskId, QStringLiteral("Сохранить")),
      task_(task)
{
    setObjectName(QStringLiteral("fEdSubtask"));
    auto *v = new QVBoxLayout(this);
    // Each field is stacked under its own label, which is set as the label's buddy; only the memo
    // is given a stretch of 1.
    auto labelled = [this, v](const QString &caption, QWidget *box, int stretch = 0) {
        auto *label = new QLabel(caption, this);
        label->setBuddy(box);
        v->addWidget(label);
        v->addWidget(box, stretch);
    };
    task_box_ = new QLineEdit(this);
    task_box_->setObjectName(QStringLiteral("Edit2"));
    task_box_->setReadOnly(true);
    // The box is read-only and takes no focus, and its background takes the button colour, so it
    // reads as a caption rather than an input.
    task_box_->setFocusPolicy(Qt::NoFocus);
    QPalette pal = task_box_->palette();
    pal.setBrush(QPalette::Base, pal.brush(QPalette::Button));
    task_box_->setPalette(pal);
    ui::makeBold(task_box_);
    labelled(QStringLiteral("Задача"), task_box_);
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("Edit1"));
    ui::makeBold(name_);
    ui::limitLength(name_, kb::columnLength::SubtaskName);
    labelled(QStringLiteral("Подзадача"), name_);
    turn_ = ui::numberBox(3, this);
    turn_->setObjectName(QStringLiteral("MaskEdit1"));
    turn_->setMaximumWidth(60);
    ui::makeBold(turn_);
    labelled(QStringLiteral("Очередь"), turn_);
    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName(QStringLiteral("Memo1"));
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    labelled(QStringLiteral("Описание"), memo_, 1);
    v->addLayout(buttonRow());

    resize(521, 294);
    setMinimumWidth(408);
    setFixedHeight(294);
}

void TfEdSubtask::FormShow()
{
    task_box_->setText(task_.taskName);
    if (mode() == records::EditMode::Changing) {
        setWindowTitle(QStringLiteral("Редактирование подзадачи"));
        const std::optional<records::Subtask> subtask = records::loadSubtask(recordId());
        if (!subtask) {
            recordNotFound({QStringLiteral("Подзадача")});
            return;
        }
        ui::setFieldText(name_, subtask->name);
        // The loaded name is kept, and save passes it to saveSubtask as storedName.
        rememberName(name_->text());
        memo_->setPlainText(subtask->comments);
        // The turn is loaded as text straight into the number box.
        turn_->setText(subtask->turn);
    } else {
        setWindowTitle(QStringLiteral("Ввод новой подзадачи"));
        name_->clear();
        memo_->clear();
        // A new subtask starts at turn 0.
        turn_->setText(QStringLiteral("0"));
    }
    name_->setFocus();
}

bool TfEdSubtask::save()
{
    if (name_->text().isEmpty()) {
        ui::Prompts::instance().warning(this, QStringLiteral("Введите название подзадачи"));
        return false;
    }
    const int turn = ui::wholeNumber(turn_, QStringLiteral("Очередь"));
    // The turn is not part of the Subtask record built here; it goes to saveSubtask as its own
    // argument.
    records::Subtask subtask;
    subtask.id = recordId();
    subtask.taskId = task_.taskId;
    subtask.name = name_->text();
    subtask.comments = memo_->toPlainText();
    // The subtask belongs to the current task, which must still exist. A failure goes to the
    // general error display; the form stays open.
    records::saveSubtask(subtask, turn, mode(), task_.taskName, storedName());
    return true;
}

namespace editors {

void EditSubtask(QWidget *parent, const TaskContext &task, records::EditMode mode, qint64 subtaskId)
{
    TfEdSubtask form(parent, task, mode, subtaskId);
    ui::execModal(&form);
}

}  // namespace editors
