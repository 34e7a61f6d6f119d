#pragma once
// The columns of a conditions grid, shared by the forms that list conditions (the rule list,
// the one-rule conditions form): the entity, the relation shown by name, the value or the
// compared expression, the entity's question.

#include "ui/RecordGrid.h"

namespace editors {

// The columns of a conditions grid; the aliases are spelled as the form's statement does
// (lowerCase: fact_name, mean, fact_question, as the one-rule form has them).
QList<ui::GridColumn> conditionColumns(bool lowerCase);

// Shows the relation column of a conditions grid by name ("?" for an unknown code).
void showRelationNames(ui::RecordGrid *grid);

}  // namespace editors
