/*
 * Shows the admissible values of the current task's entities in a modal form. The upper panel is
 * navigator-only and lists the entities. The lower panel lists the current entity's values and
 * carries the add, change and delete commands; setMaster makes each move in the entities re-read
 * it. RText refills the detail pane whenever the values' current record changes. Until it first
 * does so, the pane shows a single no-data line.
 */
#include "editors/Value.h"

#include "editors/edValue.h"
#include "records/Value.h"
#include "ui/DetailPane.h"
#include "ui/Guard.h"
#include "ui/Modal.h"
#include "ui/RecordGrid.h"
#include "ui/RecordPanel.h"

#include <QSplitter>
#include <QVBoxLayout>

TfrValue::TfrValue(QWidget *parent, const editors::TaskContext &task, qint64 factId)
    : ui::RecordForm(parent, QStringLiteral("Value")), task_(task), factId_(factId)
{
    setObjectName(QStringLiteral("frValue"));
    setWindowTitle(QStringLiteral("Допустимые значения"));

    auto *across = new QSplitter(Qt::Horizontal, this);
    auto *down = new QSplitter(Qt::Vertical, across);

    // The entities: the navigator moves through them; no commands of their own.
    entities_ = new ui::RecordPanel(down, ui::RecordPanel::Navigator);
    entities_->grid()->setObjectName(QStringLiteral("DBGrid1"));
    // The entity grid takes the Midlight brush as its base colour, which sets it apart from the
    // value grid that carries the commands.
    QPalette pal = entities_->grid()->palette();
    pal.setBrush(QPalette::Base, pal.brush(QPalette::Midlight));
    entities_->grid()->setPalette(pal);
    entities_->setColumns({{QStringLiteral("INAME"), QStringLiteral("Сущность"), 406}});
    // The entity statement receives factId_, so 0 lists every entity of the task and any other id
    // lists only that entity.
    entities_->setStatement(records::valueEntitiesSelect(task_.taskId, factId_), records::valueEntitiesOrder());

    // The values of the current entity, with the commands (tool buttons without hints).
    values_ = new ui::RecordPanel(down, ui::RecordPanel::Commands);
    values_->grid()->setObjectName(QStringLiteral("DBGrid2"));
    values_->setToolHints(false);
    values_->setColumns({{QStringLiteral("OMEAN"), QStringLiteral("Значение"), 408}});
    // A lambda, so the current entity's oid is read again each time the values are read.
    values_->setStatement([this] { return records::valueListSelect(entities_->oid()); }, records::valueListOrder());
    values_->setMaster(entities_);
    values_->setMenuCaptions(QStringLiteral("Добавить значение"), QStringLiteral("Удалить значение"),
                             QStringLiteral("Изменить значение"));
    values_->setEditor([this](records::EditMode mode, qint64 id) {
        // The editor receives the current entity's id and name, both read at the moment the
        // command runs.
        editors::EditValue(this, mode, id, entities_->oid(), entities_->grid()->text(QStringLiteral("INAME")));
    });
    // Each command reads the entities again on the same entity (its values reload); a change
    // then goes back to the changed value.
    values_->setRepositioning(ui::Reposition::First, ui::Reposition::SameOid, ui::Reposition::First);
    values_->setDeletion(ui::Deletion::of(
        [this] {
            // The question quotes the OMEAN of the value about to be deleted.
            return QStringLiteral("Вы уверены, что нужно удалить значение \"") +
                   values_->grid()->text(QStringLiteral("OMEAN")) + QStringLiteral("\"?");
        },
        records::valueRemoval()));
    ui::connectGuarded(values_, &ui::RecordPanel::currentRecordChanged, this, [this] { RText(); });

    down->addWidget(entities_);
    down->addWidget(values_);
    pane_ = new ui::DetailPane(across);
    across->addWidget(down);
    across->addWidget(pane_);
    across->setStretchFactor(0, 1);
    across->setSizes({440, 240});
    contentLayout()->addWidget(across, 1);

    // The pane starts with this line. RText returns without clearing while the entity list is
    // empty, so the line stays for a task with no entities.
    pane_->addLine(QStringLiteral("Данных нет"));
    resize(684, 388);
    setMinimumSize(564, 365);
}

ui::RecordGrid *TfrValue::entityGrid() const { return entities_->grid(); }
ui::RecordGrid *TfrValue::valueGrid() const { return values_->grid(); }
QAction *TfrValue::addAction() const { return values_->addAction(); }
QAction *TfrValue::deleteAction() const { return values_->deleteAction(); }
QAction *TfrValue::changeAction() const { return values_->changeAction(); }
void TfrValue::addRecord() { values_->addRecord(); }
void TfrValue::changeRecord() { values_->changeRecord(); }
void TfrValue::deleteRecord() { values_->deleteRecord(); }

void TfrValue::FormShow()
{
    entities_->open();
    // The value commands' keys act in the value grid only. Opened for one entity, the values
    // are what the user came for; opened for all, an entity is chosen first.
    (factId_ != 0 ? values_ : entities_)->grid()->setFocus();
}

void TfrValue::FormClose()
{
    entities_->close();
    values_->close();
}

void TfrValue::RText()
{
    ui::RecordGrid *entities = entities_->grid();
    ui::RecordGrid *values = values_->grid();
    // With no entity there is nothing to describe, and the pane keeps its previous lines.
    if (entities->isEmpty())
        return;
    pane_->clearLines();
    pane_->pair(QStringLiteral("Задача :"), task_.taskName);
    pane_->pair(QStringLiteral("Название сущности :"), entities->text(QStringLiteral("INAME")));
    pane_->pair(QStringLiteral("Вопрос к сущности :"), entities->text(QStringLiteral("IQUESTION")));
    // Values are read only when the values model is open and has rows; otherwise the value and
    // comment pairs get empty text.
    const bool any = values->records()->isOpen() && !values->isEmpty();
    pane_->pair(QStringLiteral("Допустимое значение :"), any ? values->text(QStringLiteral("OMEAN")) : QString());
    pane_->pair(QStringLiteral("Комментарий :"),
                (any ? ui::memoText(values->value(QStringLiteral("OTEXT"))).trimmed() : QString()) + QLatin1Char(' '));
}

namespace editors {

void ShowValues(QWidget *parent, const TaskContext &task, qint64 factId)
{
    TfrValue form(parent, task, factId);
    ui::execModal(&form);
}

}  // namespace editors
