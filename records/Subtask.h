#pragma once
// Subtasks: the subtask record with its load, save and removal, and the subtask list's
// statement. (The rule and metarule forms' subtask choices are in Rule.h and Metarule.h.)

#include "records/Record.h"

#include <optional>

namespace records {

struct Subtask {
    qint64 id = 0;
    qint64 taskId = 0;
    QString name;
    QString comments;
    QString turn;  // the turn as stored (a whole number)
};

std::optional<Subtask> loadSubtask(qint64 id);
// Writes the subtask of its task, which must still exist (`taskName` names it in the message
// when it does not). `storedName`: the name as loaded.
void saveSubtask(const Subtask &subtask, int turn, EditMode mode, const QString &taskName, const QString &storedName);

// The subtask list of a task, by name until a title is clicked.
ListStatements subtaskList(qint64 taskId);
// A subtask that rules or metarules (either end) use is not deleted.
Removal subtaskRemoval();

}  // namespace records
