#pragma once
// Metarules with their conditions: the metarule record with its save and removal (its
// conditions go with it), the metarule list's and its conditions' statements, and the
// subtask choices of the metarule form. A metarule's conditions are written as conditions
// (Condition.h).

#include "records/Record.h"

namespace records {

struct Metarule {
    qint64 id = 0;
    qint64 taskId = 0;
    qint64 source = 0;  // the subtask it switches from (OLDSUBTASK_ID)
    qint64 target = 0;  // the subtask it switches to (SUBTASK_ID)
};

// Names in the messages when a record the metarule refers to was deleted meanwhile.
struct MetaruleReferenceNames {
    QString taskName;
    QString sourceName;
    QString targetName;
};
// Writes the metarule, which refers to its task and its two subtasks (each must still exist).
void saveMetarule(const Metarule &meta, EditMode mode, const MetaruleReferenceNames &names);

// The subtask choices of the metarule form.
QString metaSubtaskChoicesSql(qint64 taskId);

// The metarule list of a task without ORDER BY, and its default order.
QString metaruleListSelect(qint64 taskId);
QString metaruleListOrder();
// The conditions of one metarule, both kinds: those on a symbolic entity with the value's
// text as OVMEAN, those on a numeric entity (VALUE_ID -1) with their expression as OVMEAN.
// Fields: OFID, OVID, OBOOL, OID (the condition), ORID (the metarule), OVMEAN, OFNAME,
// OFQUESTION, ONOTEQUAL. Without the ORDER BY clause; their default order by the entity's name.
QString metaConditionsSql(qint64 metaId);
QString metaConditionsOrder();

// The conditions go before their metarule, both in one transaction.
Removal metaruleRemoval();
// How many conditions a metarule has in the table.
qint64 metaruleConditionCount(qint64 metaId);

}  // namespace records
