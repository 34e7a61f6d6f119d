#pragma once
// The entity view "Сущность": one entity described in words, with its values in a given
// consultation. Read-only; "Почему не …?" explains a value the consultation did not give it,
// OK closes it.

#include "ui/ReportDialog.h"

namespace consultation {

class TfShowObj : public ui::ReportDialog {
    Q_OBJECT
public:
    TfShowObj(QWidget *parent, qint64 factId, qint64 sittingId);

    QPushButton *whyNotButton() const { return whyNot_; }

private:
    QPushButton *whyNot_ = nullptr;
};

// Shows the entity view modally, centred on its owner.
void ShowObj(QWidget *parent, qint64 factId, qint64 sittingId);

}  // namespace consultation
