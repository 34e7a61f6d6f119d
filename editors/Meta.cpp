#include "editors/Meta.h"

#include "editors/EdMeta.h"
#include "editors/RuleRecords.h"
#include "editors/edCond.h"
#include "kb/Sql.h"
#include "network/DataModule.h"
#include "records/RuleText.h"
#include "ui/Delegates.h"
#include "ui/DetailPane.h"
#include "ui/Guard.h"
#include "ui/Modal.h"
#include "ui/RecordGrid.h"
#include "ui/RecordPanel.h"
#include "ui/WaitCursor.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

QString quoted(const QString &s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

// A panel under its caption ("Переходы", "Условия").
QWidget *titled(const QString &caption, ui::RecordPanel *panel, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto *label = new QLabel(caption, box);
    label->setAlignment(Qt::AlignCenter);
    label->setFrameStyle(QFrame::Panel | QFrame::Raised);
    v->addWidget(label);
    panel->setParent(box);
    v->addWidget(panel, 1);
    return box;
}

}  // namespace

namespace editors {

QString metaConditionsSql(qint64 metaId)
{
    const QString meta = QString::number(metaId);
    // The second half brings the conditions on numeric entities, which join no value: the
    // engine tests them like the others, so the list and the text must show them too.
    // The union is read as one table, so that its order by name can take the Russian collation
    // (a union itself is ordered only by its bare column names).
    return QStringLiteral("SELECT * FROM (SELECT  C.FACT_ID OFID, C.VALUE_ID OVID, BOOL OBOOL, COND_ID OID, META_ID ORID, "
                          "V.VALUE_MEAN OVMEAN,  F.FACT_NAME OFNAME, F.FACT_QUESTION OFQUESTION, NOTEQUAL ONOTEQUAL   "
                          "FROM TFACT F, TVALUE V, TCONDITION C  WHERE META_ID=") +
           meta + QStringLiteral(" AND F.FACT_ID=C.FACT_ID AND ") + QStringLiteral(" V.VALUE_ID=C.VALUE_ID ") +
           QStringLiteral(" UNION ") +
           QStringLiteral(" SELECT  C.FACT_ID OFID, C.VALUE_ID OVID, BOOL OBOOL, COND_ID OID, META_ID ORID, "
                          "C.ACTION OVMEAN,  F.FACT_NAME OFNAME, F.FACT_QUESTION OFQUESTION, NOTEQUAL ONOTEQUAL ") +
           QStringLiteral(" FROM TFACT F, TCONDITION C ") + QStringLiteral(" WHERE META_ID=") + meta +
           QStringLiteral(" AND F.FACT_ID=C.FACT_ID") + QStringLiteral(" AND C.VALUE_ID=-1) U ");
}

}  // namespace editors

TfrmMeta::TfrmMeta(QWidget *parent, const editors::TaskContext &task)
    : ui::RecordForm(parent, QStringLiteral("Meta")), task_(task)
{
    setObjectName(QStringLiteral("frmMeta"));
    setWindowTitle(QStringLiteral("Метаправила"));

    auto *across = new QSplitter(Qt::Horizontal, this);
    auto *down = new QSplitter(Qt::Vertical, across);

    // The metarules: navigator and commands without hints.
    metas_ = new ui::RecordPanel(down);
    metas_->grid()->setObjectName(QStringLiteral("DBGrid1"));
    metas_->setToolHints(false);
    const Qt::Alignment centred = Qt::AlignCenter;
    metas_->setColumns({{QStringLiteral("OID"), QStringLiteral("№ пп"), 40, centred},
                        {QStringLiteral("ONAMEO"), QStringLiteral("Текущая подзадача"), 200},
                        {QStringLiteral("ONAME"), QStringLiteral("Подзадача перехода"), 390}},
                       true);
    metas_->grid()->setColumnDelegate(QStringLiteral("OID"), new ui::BoldDelegate(this));
    metas_->setStatement(
        QStringLiteral("SELECT META_ID OID, S1.SUBTASK_NAME ONAME,  M.SUBTASK_ID OSID, S2.SUBTASK_NAME ONAMEO, "
                       "M.OLDSUBTASK_ID OSIDO  FROM TMETA M, TSUBTASK S1, TSUBTASK S2  WHERE M.TASK_ID=") +
            QString::number(task_.taskId) + QStringLiteral(" AND M.SUBTASK_ID=S1.SUBTASK_ID ") +
            QStringLiteral(" AND M.OLDSUBTASK_ID=S2.SUBTASK_ID"),
        QStringLiteral(" ORDER BY META_ID "), QStringLiteral(" ORDER BY "));
    metas_->setMenuCaptions(QStringLiteral("Добавить метаправило"), QStringLiteral("Удалить метаправило"),
                            QStringLiteral("Изменить метаправило"));
    metas_->setShortcuts(QKeySequence(Qt::CTRL | Qt::Key_I), QKeySequence(Qt::CTRL | Qt::Key_D),
                         QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_U));
    metas_->setEditor([this](int mode, qint64 id) {
        ui::RecordGrid *grid = metas_->grid();
        const qint64 target = mode == 1 ? kb::wholeNumber(grid->value(QStringLiteral("OSID"))) : 0;
        const qint64 source = mode == 1 ? kb::wholeNumber(grid->value(QStringLiteral("OSIDO"))) : 0;
        editors::EditMetarule(this, task_, mode, id, target, source);
    });
    metas_->setRepositioning(ui::Reposition::Last, ui::Reposition::SameOid, ui::Reposition::First);
    // The conditions go before their metarule, both in one transaction; the question says
    // which metarule and how many conditions.
    metas_->setDeletion({[this] { return metaruleDeletionQuestion(); },
                         {},
                         {QStringLiteral("DELETE  FROM TCONDITION  WHERE META_ID="),
                          QStringLiteral("DELETE FROM TMETA  WHERE META_ID=")},
                         {}});

    // The conditions of the current metarule, with hints.
    conditions_ = new ui::RecordPanel(down);
    conditions_->grid()->setObjectName(QStringLiteral("DBGrid2"));
    conditions_->setColumns({{QStringLiteral("OFNAME"), QStringLiteral("Сущность"), 204},
                             {QStringLiteral("OVMEAN"), QStringLiteral("Значение"), 400},
                             {QStringLiteral("OFQUESTION"), QStringLiteral("Вопрос"), 0}},
                            true);
    // The two halves are ordered by the entity's name.
    conditions_->setStatement([this] { return editors::metaConditionsSql(metas_->oid()); },
                              QStringLiteral(" ORDER BY OFNAME COLLATE RUSSIAN"), QStringLiteral(" ORDER BY "));
    conditions_->setMaster(metas_);
    conditions_->setMenuCaptions(QStringLiteral("Добавить условие"), QStringLiteral("Удалить условие"),
                                 QStringLiteral("Изменить условие"));
    conditions_->setShortcuts(QKeySequence(Qt::Key_Insert), QKeySequence(Qt::Key_Delete), QKeySequence(Qt::Key_F4));
    conditions_->setEditor([this](int mode, qint64 id) {
        editors::EditCondition(this, task_, mode, metas_->oid(), id, true);
    });
    // Adding or changing a condition reads the metarules again on the same one, which reads
    // its conditions in their default order; deleting one reads the conditions alone.
    conditions_->setMasterRefresh(true, true, false);
    conditions_->setRepositioning(ui::Reposition::First, ui::Reposition::First, ui::Reposition::First);
    conditions_->setDeletion({[this] {
                                  ui::RecordGrid *g = conditions_->grid();
                                  return ui::deletionQuestion(editors::conditionDeletionText(
                                      true, metas_->oid(), g->text(QStringLiteral("OFNAME")),
                                      g->value(QStringLiteral("ONOTEQUAL")), g->text(QStringLiteral("OVMEAN"))));
                              },
                              {},
                              {QStringLiteral("DELETE  FROM TCONDITION  WHERE COND_ID=")},
                              {}});

    ui::connectGuarded(metas_, &ui::RecordPanel::currentRecordChanged, this, [this] { FreshRichEdit(); });
    ui::connectGuarded(conditions_, &ui::RecordPanel::currentRecordChanged, this, [this] { FreshRichEdit(); });

    down->addWidget(titled(QStringLiteral("Переходы"), metas_, down));
    down->addWidget(titled(QStringLiteral("Условия"), conditions_, down));
    down->setSizes({260, 220});
    pane_ = new ui::DetailPane(across);
    pane_->setObjectName(QStringLiteral("RichEdit1"));
    across->addWidget(down);
    across->addWidget(pane_);
    across->setStretchFactor(0, 1);
    across->setSizes({540, 254});
    contentLayout()->addWidget(across, 1);

    resize(794, 540);
    setMinimumSize(572, 352);
}

ui::RecordGrid *TfrmMeta::metaGrid() const { return metas_->grid(); }
ui::RecordGrid *TfrmMeta::conditionGrid() const { return conditions_->grid(); }

void TfrmMeta::FormShow()
{
    metas_->open();  // lands on the first metarule: its conditions and text follow
    FreshRichEdit();
    metas_->grid()->setFocus();
}

void TfrmMeta::FormClose()
{
    metas_->close();
    conditions_->close();
    okButton()->setFocus();
    // The network is built from the rules, and the engine reads the metarules with them; the
    // list keeps no change flag, so its closing always rebuilds.
    ui::WaitCursor wait;
    TDataModule1::instance().FreshGraph(task_.taskId);
}

QString TfrmMeta::metaruleDeletionQuestion() const
{
    ui::RecordGrid *metas = metas_->grid();
    const QString id = QString::number(metas_->oid());
    QString what = QStringLiteral("Метаправило № ") + id + QStringLiteral(": из подзадачи ") +
                   quoted(metas->text(QStringLiteral("ONAMEO"))) + QStringLiteral(" на подзадачу ") +
                   quoted(metas->text(QStringLiteral("ONAME")));
    // Counted in the table: the conditions the list does not show go as well.
    const qint64 conditions = kb::scalarInteger(QStringLiteral("SELECT COUNT(*) FROM TCONDITION WHERE META_ID=") + id);
    if (conditions > 0)
        what += QStringLiteral("\nВместе с метаправилом удаляются его условия: ") + QString::number(conditions);
    return ui::deletionQuestion(what);
}

void TfrmMeta::FreshRichEdit()
{
    ui::RecordGrid *metas = metas_->grid();
    pane_->clearLines();
    if (metas->isEmpty())
        return;
    records::RuleTextData meta;
    meta.number = kb::numberText(metas->value(QStringLiteral("OID")));
    meta.subtask = metas->text(QStringLiteral("ONAMEO"));
    meta.target = metas->text(QStringLiteral("ONAME"));
    const ui::RecordModel *conds = conditions_->grid()->records();
    if (conds->isOpen())
        for (int row = 0; row < conds->rowCount(); ++row)
            meta.conditions.push_back({conds->text(row, QStringLiteral("OFNAME")),
                                       conds->text(row, QStringLiteral("OFQUESTION")),
                                       conds->field(row, QStringLiteral("ONOTEQUAL")),
                                       conds->text(row, QStringLiteral("OVMEAN"))});
    static const records::RuleTextBuilder builder(records::metarulesFormWords());
    const kb::Report text = builder.text(meta);
    for (const kb::ReportLine &line : text.lines())
        pane_->addLine(line);
}

namespace editors {

void ShowMetarules(QWidget *parent, const TaskContext &task)
{
    TfrmMeta form(parent, task);
    ui::execModal(&form);
}

}  // namespace editors
