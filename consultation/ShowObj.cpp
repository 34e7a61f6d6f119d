#include "consultation/ShowObj.h"

#include "consultation/Inspection.h"
#include "ui/Modal.h"
#include "ui/ReportPane.h"


namespace consultation {

TfShowObj::TfShowObj(QWidget *parent, qint64 factId, qint64 sittingId) : ui::ReportDialog(parent)
{
    setObjectName(QStringLiteral("fShowObj"));
    setWindowTitle(QStringLiteral("Сущность"));
    setMinimumSize(373, 240);
    resize(460, 400);

    pane()->setReport(ObjText(factId, sittingId));
}

void ShowObj(QWidget *parent, qint64 factId, qint64 sittingId)
{
    TfShowObj form(parent, factId, sittingId);
    ui::execModal(&form);
}

}  // namespace consultation
