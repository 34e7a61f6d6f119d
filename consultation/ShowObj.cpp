/*
 * Builds the read-only "Сущность" dialog: a report pane holding ObjText for the entity in the
 * given sitting, plus a "Почему не …?" button that opens ShowWhyNot for the same sitting and
 * entity. ShowObj makes the dialog on the stack and runs it through execModal.
 */
#include "consultation/ShowObj.h"

#include "consultation/Inspection.h"
#include "consultation/Explanations.h"
#include "ui/Guard.h"
#include "ui/Modal.h"
#include "ui/ReportPane.h"

#include <QBoxLayout>
#include <QPushButton>


namespace consultation {

TfShowObj::TfShowObj(QWidget *parent, qint64 factId, qint64 sittingId) : ui::ReportDialog(parent)
{
    setObjectName(QStringLiteral("fShowObj"));
    setWindowTitle(QStringLiteral("Сущность"));
    setMinimumSize(373, 240);
    resize(460, 400);

    pane()->setReport(ObjText(factId, sittingId));

    // Beside OK, in the row of the window's buttons.
    whyNot_ = new QPushButton(QStringLiteral("Почему &не …?"), this);
    whyNot_->setObjectName(QStringLiteral("WhyNotButton"));
    whyNot_->setAutoDefault(false);
    whyNot_->setToolTip(QStringLiteral("Почему сущность не получила значение в последней консультации"));
    // A sitting id of 0 or less means there is no consultation to ask about, so the button stays
    // disabled.
    whyNot_->setEnabled(sittingId > 0);
    // The row is found by searching the top layout for the box layout that holds OK. Inserting at
    // OK's index puts the button just before OK. If no row holds OK, the button is added to no
    // layout.
    for (int i = 0; i < layout()->count(); ++i)
        if (auto *row = qobject_cast<QBoxLayout *>(layout()->itemAt(i)->layout());
            row && row->indexOf(okButton()) >= 0) {
            row->insertWidget(row->indexOf(okButton()), whyNot_);
            break;
        }
    // The ids are captured by value, so the handler does not depend on the constructor's arguments
    // once they go out of scope.
    ui::connectGuarded(whyNot_, &QPushButton::clicked, this,
                       [this, factId, sittingId] { ShowWhyNot(this, sittingId, factId); });
}

void ShowObj(QWidget *parent, qint64 factId, qint64 sittingId)
{
    TfShowObj form(parent, factId, sittingId);
    ui::execModal(&form);
}

}  // namespace consultation
