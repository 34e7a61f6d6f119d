/*
 * A modal form for one task's metarules: a vertical splitter holds the metarule panel above the
 * condition panel, and a detail pane beside them renders the current metarule as text. The
 * condition panel depends on the metarule panel, since its statement is rebuilt from
 * metas_->oid(). A change of record in either panel calls FreshRichEdit, which reads the current
 * metarule row and the loaded condition rows through a shared RuleTextBuilder. Edits go to the
 * metarule and condition editors with the held task context. FormShow opens the metarules, and
 * FormClose closes both panels and rebuilds the task's graph.
 */
#include "editors/Meta.h"

#include "editors/EdMeta.h"
#include "editors/edCond.h"
#include "kb/Sql.h"
#include "network/DataModule.h"
#include "records/Condition.h"
#include "records/Metarule.h"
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

// Wraps the text in double quotes as it is; quotes inside it are not escaped.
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
    // The panel is reparented from the splitter into the box, so the box's layout owns and places
    // it.
    panel->setParent(box);
    v->addWidget(panel, 1);
    return box;
}

}  // namespace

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
    // The metarules' OID column is drawn bold; the delegate is parented to the form.
    metas_->grid()->setColumnDelegate(QStringLiteral("OID"), new ui::BoldDelegate(this));
    metas_->setStatement(records::metaruleListSelect(task_.taskId), records::metaruleListOrder(), records::kOrderBy);
    metas_->setMenuCaptions(QStringLiteral("Добавить метаправило"), QStringLiteral("Удалить метаправило"),
                            QStringLiteral("Изменить метаправило"));
    metas_->setShortcuts(QKeySequence(Qt::CTRL | Qt::Key_I), QKeySequence(Qt::CTRL | Qt::Key_D),
                         QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_U));
    // When changing, the current row's OSID and OSIDO are passed as the target and source ids;
    // when adding, 0 is passed for both.
    metas_->setEditor([this](records::EditMode mode, qint64 id) {
        ui::RecordGrid *grid = metas_->grid();
        const bool changing = mode == records::EditMode::Changing;
        const qint64 target = changing ? kb::wholeNumber(grid->value(QStringLiteral("OSID"))) : 0;
        const qint64 source = changing ? kb::wholeNumber(grid->value(QStringLiteral("OSIDO"))) : 0;
        editors::EditMetarule(this, task_, mode, id, target, source);
    });
    metas_->setRepositioning(ui::Reposition::Last, ui::Reposition::SameOid, ui::Reposition::First);
    // The conditions go before their metarule, both in one transaction; the question says
    // which metarule and how many conditions.
    metas_->setDeletion(ui::Deletion::of([this] { return metaruleDeletionQuestion(); }, records::metaruleRemoval()));

    // The conditions of the current metarule, with hints.
    conditions_ = new ui::RecordPanel(down);
    conditions_->grid()->setObjectName(QStringLiteral("DBGrid2"));
    conditions_->setColumns({{QStringLiteral("OFNAME"), QStringLiteral("Сущность"), 204},
                             {QStringLiteral("OVMEAN"), QStringLiteral("Значение"), 400},
                             {QStringLiteral("OFQUESTION"), QStringLiteral("Вопрос"), 0}},
                            true);
    // The two halves are ordered by the entity's name.
    conditions_->setStatement([this] { return records::metaConditionsSql(metas_->oid()); },
                              records::metaConditionsOrder(), records::kOrderBy);
    // Makes the metarule panel this panel's master; the statement above depends on its oid.
    conditions_->setMaster(metas_);
    conditions_->setMenuCaptions(QStringLiteral("Добавить условие"), QStringLiteral("Удалить условие"),
                                 QStringLiteral("Изменить условие"));
    conditions_->setShortcuts(QKeySequence(Qt::Key_Insert), QKeySequence(Qt::Key_Delete), QKeySequence(Qt::Key_F4));
    conditions_->setEditor([this](records::EditMode mode, qint64 id) {
        editors::EditCondition(this, task_, mode, metas_->oid(), id, true);
    });
    // Adding or changing a condition reads the metarules again on the same one, which reads
    // its conditions in their default order; deleting one reads the conditions alone.
    conditions_->setMasterRefresh(true, true, false);
    conditions_->setRepositioning(ui::Reposition::First, ui::Reposition::First, ui::Reposition::First);
    conditions_->setDeletion(ui::Deletion::of(
        [this] {
            ui::RecordGrid *g = conditions_->grid();
            // The text names the current metarule's number and the current condition's entity,
            // relation and value.
            return ui::deletionQuestion(records::conditionDeletionText(true, metas_->oid(), g->text(QStringLiteral("OFNAME")),
                                                                       g->value(QStringLiteral("ONOTEQUAL")),
                                                                       g->text(QStringLiteral("OVMEAN"))));
        },
        records::metaConditionRemoval()));

    // A change of record in either panel re-renders the pane, since the text shows the metarule
    // together with all its conditions.
    ui::connectGuarded(metas_, &ui::RecordPanel::currentRecordChanged, this, [this] { FreshRichEdit(); });
    ui::connectGuarded(conditions_, &ui::RecordPanel::currentRecordChanged, this, [this] { FreshRichEdit(); });

    down->addWidget(titled(QStringLiteral("Переходы"), metas_, down));
    down->addWidget(titled(QStringLiteral("Условия"), conditions_, down));
    down->setSizes({260, 220});
    pane_ = new ui::DetailPane(across);
    pane_->setObjectName(QStringLiteral("RichEdit1"));
    across->addWidget(down);
    across->addWidget(pane_);
    // Extra width on resize goes to the panels, not to the pane.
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
    // The pane is rendered once more after opening, so it matches the opened state whether or not
    // a change signal came.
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
    // The wait cursor lives to the end of the method, so it stays up through the rebuild.
    TDataModule1::instance().FreshGraph(task_.taskId);
}

QString TfrmMeta::metaruleDeletionQuestion() const
{
    ui::RecordGrid *metas = metas_->grid();
    // For example: Метаправило № 7: из подзадачи "A" на подзадачу "B", plus a count line when the
    // metarule has conditions.
    const QString id = QString::number(metas_->oid());
    QString what = QStringLiteral("Метаправило № ") + id + QStringLiteral(": из подзадачи ") +
                   quoted(metas->text(QStringLiteral("ONAMEO"))) + QStringLiteral(" на подзадачу ") +
                   quoted(metas->text(QStringLiteral("ONAME")));
    // Counted in the table: the conditions the list does not show go as well.
    const qint64 conditions = records::metaruleConditionCount(metas_->oid());
    // With no conditions, the question has no second line.
    if (conditions > 0)
        what += QStringLiteral("\nВместе с метаправилом удаляются его условия: ") + QString::number(conditions);
    return ui::deletionQuestion(what);
}

void TfrmMeta::FreshRichEdit()
{
    ui::RecordGrid *metas = metas_->grid();
    pane_->clearLines();
    // An empty metarule list leaves the pane blank.
    if (metas->isEmpty())
        return;
    records::RuleTextData meta;
    meta.number = kb::numberText(metas->value(QStringLiteral("OID")));
    meta.subtask = metas->text(QStringLiteral("ONAMEO"));
    meta.target = metas->text(QStringLiteral("ONAME"));
    // The conditions are taken from the condition panel's loaded model, in its current row order;
    // while that model is closed, the metarule is written without conditions.
    const ui::RecordModel *conds = conditions_->grid()->records();
    if (conds->isOpen())
        for (int row = 0; row < conds->rowCount(); ++row)
            meta.conditions.push_back({conds->text(row, QStringLiteral("OFNAME")),
                                       conds->text(row, QStringLiteral("OFQUESTION")),
                                       conds->field(row, QStringLiteral("ONOTEQUAL")),
                                       conds->text(row, QStringLiteral("OVMEAN"))});
    // The builder is static: it is built once, on the first call, with the form's words, and is
    // then shared by every TfrmMeta.
    static const records::RuleTextBuilder builder(records::metarulesFormWords());
    const kb::Report text = builder.text(meta);
    // Each line of the report goes to the pane as it is.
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
