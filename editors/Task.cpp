/*
 * Shows every task in a modal list built on ui::ListForm. The constructor sets the columns, the
 * statements, the menu captions, the repositioning rules and the removal. The three overrides
 * supply the deletion question, the call to the task editor and the detail-pane text for the
 * current row.
 */
#include "editors/Task.h"

#include "editors/edTask.h"
#include "records/Task.h"
#include "ui/DetailPane.h"
#include "ui/Modal.h"

#include <QPushButton>
#include <QToolBar>

TFrTask::TFrTask(QWidget *parent) : ui::ListForm(parent, QStringLiteral("Task"))
{
    setObjectName(QStringLiteral("FrTask"));
    setWindowTitle(QStringLiteral("Задачи"));
    resize(680, 390);
    setMinimumWidth(492);
    setColumns({{QStringLiteral("INAME"), QStringLiteral("Задача"), 179},
                {QStringLiteral("ITNAME"), QStringLiteral("Тема"), 183},
                {QStringLiteral("ITRUST"), QStringLiteral("Порог "), 68, Qt::AlignCenter}},
               true);
    const records::ListStatements list = records::taskList();
    setStatements(list.sql, list.sortPrefix);
    setMenuCaptions(QStringLiteral("Добавить задачу"), QStringLiteral("Удалить задачу"),
                    QStringLiteral("Изменить задачу"));
    // After an add the list goes back to its first row, after a change to the changed task by its
    // oid, and after a deletion to the first row.
    setRepositioning(ui::Reposition::First, ui::Reposition::SameOid, ui::Reposition::First);
    setRemoval(records::taskRemoval());
    toolBar()->setToolTip(QStringLiteral("Перемещение по таблице"));
    okButton()->setText(QStringLiteral("&OK"));
}

QString TFrTask::deleteQuestion() const
{
    // The task is named by its INAME, in quotes, so the question identifies the row about to be
    // deleted.
    return ui::deletionQuestion(QStringLiteral("Задача ") + ui::quotedText(grid()->text(QStringLiteral("INAME"))));
}

// The list passes the mode and the current id; the task editor does the reading and writing.
void TFrTask::editRecord(records::EditMode mode, qint64 id) { editors::EditTask(this, mode, id); }

void TFrTask::RText()
{
    ui::DetailPane *p = pane();
    p->clearLines();
    ui::RecordGrid *g = grid();
    p->pair(QStringLiteral("Задача :"), g->text(QStringLiteral("INAME")));
    // Counted afresh each time: other editors change them while this list is not open.
    p->addLine(QStringLiteral("Сущностей - ") + QString::number(records::taskFactCount(g->oid())));
    p->addLine(QStringLiteral("Правил - ") + QString::number(records::taskRuleCount(g->oid())));
    p->pair(QStringLiteral("Тема :"), g->text(QStringLiteral("ITNAME")));
    // IDESC is a memo field, turned into text by memoText before it is shown.
    p->pair(QStringLiteral("Описание задачи : "), ui::memoText(g->value(QStringLiteral("IDESC"))));
    p->pair(QStringLiteral("Порог чувствительности :"), g->text(QStringLiteral("ITRUST")));
}

namespace editors {

void ShowTasks(QWidget *parent)
{
    TFrTask form(parent);
    ui::execModal(&form);
}

}  // namespace editors
