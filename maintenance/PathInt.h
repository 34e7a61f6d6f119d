#pragma once
// TfPathInt, "Путь к Интернет-приложению": the file name and the directory of the Internet
// application and the address it is started with; and its launch.

#include "maintenance/PathForms.h"

class TfPathInt : public maintenance::PathForm {
    Q_OBJECT
public:
    explicit TfPathInt(QWidget *parent = nullptr);

    QLineEdit *nameEdit() const { return field(0); }
    QLineEdit *pathEdit() const { return field(1); }
    QLineEdit *urlEdit() const { return field(2); }
};

namespace maintenance {
void ShowPathInt(QWidget *parent);
// Starts the Internet application with the address; a missing file or a failed start is said.
void LaunchInternet(QWidget *parent);
}  // namespace maintenance
