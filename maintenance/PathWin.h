#pragma once
// TfPathWin, "Путь к Windows-приложению": the file name and the directory of the Ormix
// program; and its launch.

#include "maintenance/PathForms.h"

class TfPathWin : public maintenance::PathForm {
    Q_OBJECT
public:
    explicit TfPathWin(QWidget *parent = nullptr);

    QLineEdit *nameEdit() const { return field(0); }
    QLineEdit *pathEdit() const { return field(1); }
};

namespace maintenance {
void ShowPathWin(QWidget *parent);
// Starts the Ormix program; a missing file or a failed start is said.
void LaunchOrmix(QWidget *parent);
}  // namespace maintenance
