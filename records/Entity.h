#pragma once
// Entities (TFACT): the entity record with its load, save (and the move of the task's goal
// mark that goes with it) and removal under its checks, the entity list's statement, and what
// the rule and condition forms read of an entity.

#include "records/Record.h"

#include <QByteArray>

#include <optional>

namespace records {

struct Entity {
    qint64 id = 0;
    qint64 taskId = 0;
    QString name;
    QString shortName;
    QString alias;
    QString question;
    QString text;
    QString type;  // "C" a list of values, "N" a number
    int complexity = 0;
    bool goal = false;
    bool multy = false;
    bool normal = false;
    bool nonDet = false;
    QByteArray picture;
};

std::optional<Entity> loadEntity(qint64 id);
// True when another entity of the task than `factId` holds the goal mark.
bool goalHeldByAnother(qint64 taskId, qint64 factId);
// Writes the entity of its task, which must still exist (`taskName` names it in the message
// when it does not). With moveGoal the task's goal mark is taken from every other entity in
// the same transaction: the entity and the mark are written together or not at all.
// `storedName`: the name as loaded.
void saveEntity(const Entity &entity, EditMode mode, const QString &taskName, const QString &storedName, bool moveGoal);

// The entity list of a task, by name until a title is clicked.
ListStatements entityList(qint64 taskId);
// The refusal when a statement deleting an entity fails, and when rules or conditions use it.
QString entityDeleteFailedMessage();
// An entity with values, or used by rules or conditions, is not deleted.
Removal entityRemoval();
// Deletes an entity under its checks, asking nothing: the refusal (nothing deleted) or empty
// when it was deleted. A failed statement throws kb::DbError (entityDeleteFailedMessage()
// says so to the user).
QString DeleteFact(qint64 factId);
// The entity's name, empty when it is gone.
QString entityName(qint64 factId);

// The short names of the task's numeric entities, which an expression may use.
QStringList numericShortNames(qint64 taskId);

}  // namespace records
