#pragma once
// What the two path dialogs share: labelled fields, each showing one of the program's values
// for the outside programs, over a rule and the OK / "Отменить" row. OK makes the fields the
// program's values and writes them to the settings file, also when nothing was changed.

#include "maintenance/Launch.h"

#include <QDialog>
#include <QList>

class QLineEdit;
class QPushButton;

namespace maintenance {

class PathForm : public QDialog {
    Q_OBJECT
public:
    QPushButton *okButton() const { return ok_; }
    QPushButton *cancelButton() const { return cancel_; }

    // OK: the fields become the program's values and are written to the settings file.
    void BitBtn1Click();

protected:
    struct Field {
        QString label;
        QString objectName;
        QString AppPaths::*value;
    };
    PathForm(QWidget *parent, const QString &objectName, const QString &title, QSize designed,
             const QList<Field> &fields, bool (AppPaths::*save)() const);
    QLineEdit *field(int i) const { return edits_.at(i); }

    void showEvent(QShowEvent *event) override;

private:
    QList<Field> fields_;
    QList<QLineEdit *> edits_;
    bool (AppPaths::*save_)() const;
    QPushButton *ok_ = nullptr;
    QPushButton *cancel_ = nullptr;
    bool shown_ = false;
};

}  // namespace maintenance
