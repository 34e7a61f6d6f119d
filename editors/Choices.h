#pragma once
// The drop-down lists of the rule and condition editors: display texts, each with its record
// number attached, filled from a SELECT; searchable by typing the first letters; long names
// shown whole in the open list and in the tool tip.

#include <QString>

class QComboBox;
class QWidget;

namespace editors {

// A drop-down list as the editors want it (not editable, typing jumps to the entry).
QComboBox *choiceList(QWidget *parent);

// Fills the list with the text field of every row, each carrying the number field; returns
// the number of entries.
int fillChoices(QComboBox *list, const QString &sql, const QString &textField, const QString &numberField);
// Adds one entry.
void addChoice(QComboBox *list, const QString &text, qint64 number);
// Selects the entry carrying the number; nothing is selected when none does. True when found.
bool selectChoice(QComboBox *list, qint64 number);
// The number of the selected entry, 0 when nothing is selected.
qint64 chosenNumber(const QComboBox *list);
// Makes the open list wide enough for its longest entry.
void fitPopup(QComboBox *list);

}  // namespace editors
