/*
 * Shows the subtasks of one task in the generic list form, which calls back deleteQuestion,
 * editRecord and RText. The constructor only configures that form: its columns, the statement
 * built from the task id, the menu captions, the repositioning and the removal. The held task
 * context is passed on to the subtask editor. ShowSubtasks runs the form modally.
 */
#include "editors/Fraction.h"

#include "editors/EdSubtask.h"
#include "records/Subtask.h"
#include "ui/DetailPane.h"
#include "ui/Modal.h"

TfFraction::TfFraction(QWidget *parent, const editors::TaskContext &task)
    : ui::ListForm(parent, QStringLiteral("SubTask")), task_(task)
{
    setObjectName(QStringLiteral("fFraction"));
    setWindowTitle(QStringLiteral("Подзадачи"));
    resize(682, 392);
    setMinimumSize(500, 318);
    setColumns({{QStringLiteral("ITURN"), QStringLiteral("Очередь"), 54},
                {QStringLiteral("INAME"), QStringLiteral("Название подзадачи"), 680}},
               true);
    // The statement and its sort prefix are built from task_.taskId, so the list is tied to the
    // task the form was opened for.
    const records::ListStatements list = records::subtaskList(task_.taskId);
    setStatements(list.sql, list.sortPrefix);
    setMenuCaptions(QStringLiteral("Добавить подзадачу"), QStringLiteral("Удалить подзадачу"),
                    QStringLiteral("Исправить подзадачу"));
    setRepositioning(ui::Reposition::First, ui::Reposition::Remembered, ui::Reposition::First);
    setRemoval(records::subtaskRemoval());
}

QString TfFraction::deleteQuestion() const
{
    return ui::deletionQuestion(QStringLiteral("Подзадача ") +
                                ui::quotedText(grid()->text(QStringLiteral("INAME"))));
}

void TfFraction::editRecord(records::EditMode mode, qint64 id) { editors::EditSubtask(this, task_, mode, id); }

void TfFraction::RText()
{
    ui::DetailPane *p = pane();
    ui::RecordGrid *g = grid();
    p->clearLines();
    // The task name comes from the current row's ITNAME field, not from task_.
    p->pair(QStringLiteral("Задача :"), g->text(QStringLiteral("ITNAME")));
    p->pair(QStringLiteral("Подзадача :"), g->text(QStringLiteral("INAME")));
    p->pair(QStringLiteral("Очередь :"), g->text(QStringLiteral("ITURN")));
    p->pair(QStringLiteral("Описание подзадачи : "), ui::memoText(g->value(QStringLiteral("ICOMMENTS"))));
}

namespace editors {

void ShowSubtasks(QWidget *parent, const TaskContext &task)
{
    // The form lives on the stack and is destroyed when the modal run returns.
    TfFraction form(parent, task);
    ui::execModal(&form);
}

}  // namespace editors
