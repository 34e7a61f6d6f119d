#pragma once
// Admissible values: the value record with its load, save and removal under its checks, and
// the statements of the values form (the entities above, one entity's values below).

#include "records/Record.h"

#include <QByteArray>

#include <optional>

namespace records {

struct Value {
    qint64 id = 0;
    qint64 factId = 0;
    QString mean;
    QString text;
    QByteArray picture;
};

std::optional<Value> loadValue(qint64 id);
// Writes the value. A new value belongs to its entity, which must still exist (`factName`
// names it in the messages). `storedMean`: the value's text as loaded.
void saveValue(const Value &value, EditMode mode, const QString &factName, const QString &storedMean);

// The entities of the values form: every entity of the task, or the one entity (factId != 0);
// its order follows.
QString valueEntitiesSelect(qint64 taskId, qint64 factId);
QString valueEntitiesOrder();
// The values of one entity, and their order.
QString valueListSelect(qint64 factId);
QString valueListOrder();
// A value that rules or conditions of rules or metarules use is not deleted.
Removal valueRemoval();

}  // namespace records
