#pragma once
// Tasks: the task record with its load, save and removal, the task list's statement and what
// its pane counts, and the current task's name as the main window shows it.

#include "records/Record.h"

#include <QByteArray>

#include <optional>

namespace records {

struct Task {
    qint64 id = 0;
    QString name;
    qint64 topicId = 0;
    QString topicName;  // as loaded; written is topicId
    QString threshold;  // the sensitivity threshold as stored (a whole number)
    QString description;
    QByteArray picture;
};

// The stored task; none when there is no such task. A task whose topic is missing is loaded
// with its fields empty (the statement reads the task with its topic).
std::optional<Task> loadTask(qint64 id);
// Writes the task (task.id when changing) under its topic, which must still exist
// (`topicName` names it in the message when it does not). `storedName`: the name as loaded.
void saveTask(const Task &task, int threshold, EditMode mode, const QString &storedName);

// The task list: every task with its topic, by name until a title is clicked.
ListStatements taskList();
// A task with subtasks or entities is not deleted.
Removal taskRemoval();
// How many entities and rules the task has, counted afresh.
qint64 taskFactCount(qint64 taskId);
qint64 taskRuleCount(qint64 taskId);

// The task's name, none when the task is gone.
std::optional<QString> taskName(qint64 taskId);
// The goal of a task as a consultation takes it: the first of its entities (by FACT_ID) marked
// as a goal; 0 when it has none.
qint64 taskGoal(qint64 taskId);

}  // namespace records
