#pragma once
// What the two path dialogs share: labelled fields over a rule and the OK / "Отменить" row.

#include <QString>

class QDialog;
class QGridLayout;
class QLineEdit;
class QPushButton;

namespace maintenance {

struct PathFormParts {
    QGridLayout *fields;
    QPushButton *ok;
    QPushButton *cancel;
};

// Lays the dialog out: the grid for the fields, then a rule and the buttons.
PathFormParts layOutPathForm(QDialog *dialog);
// A labelled field in the next row of the grid.
QLineEdit *addPathField(QDialog *dialog, QGridLayout *grid, const QString &label, const QString &objectName);
// Tells the user that the settings file could not be written.
void warnSettingsNotSaved(QDialog *dialog);

}  // namespace maintenance
