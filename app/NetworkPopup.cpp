/*
 * Builds the context menu of the network picture from a caption table indexed by Item, shows or
 * hides its actions by what a press hit, and hands each triggered action to a view, an editor or a
 * deletion. prepare() must run before the menu opens, because visibility comes from the hit and
 * enabling from state_.dialogue at that moment. run() records the network build count of
 * TDataModule1 before every command. The add and edit commands emit changed() once their editor
 * returns, the deletions only when they went through, and the views, EditValues and RulesByFact
 * emit nothing.
 */
#include "app/NetworkPopup.h"

#include "consultation/ShowObj.h"
#include "consultation/ShowRule.h"
#include "editors/EdFact.h"
#include "editors/EdCondPop.h"
#include "editors/Obj.h"
#include "editors/Value.h"
#include "editors/edRule.h"
#include "network/DataModule.h"
#include "network/RuleByObj.h"
#include "records/Entity.h"
#include "records/Rule.h"
#include "ui/Guard.h"
#include "ui/Prompts.h"
#include "ui/RecordPanel.h"
#include "ui/Workbench.h"

#include <QAction>

NetworkPopup::NetworkPopup(ui::Workbench &state, QWidget *parent) : QMenu(parent), state_(state)
{
    setObjectName(QStringLiteral("PopupMenu1"));
    // The captions follow the order of Item exactly, since items_[i] is filled from captions[i];
    // the empty entry at Separator is never used as a caption.
    const QString captions[ItemCount] = {
        QStringLiteral("Посмотреть сущность"),
        QStringLiteral("Посмотреть правило"),
        QString(),
        QStringLiteral("Добавить сущность"),
        QStringLiteral("Редактировать сущность"),
        QStringLiteral("Удалить сущность"),
        QStringLiteral("Редактировать значения"),
        QStringLiteral("Добавить утверждение правила"),
        QStringLiteral("Редактировать утверждение правила"),
        QStringLiteral("Удалить утверждение правила"),
        QStringLiteral("Редактировать условия"),
        QStringLiteral("Правила от сущности"),
    };
    // Actions are added in Item order, so the menu order is the enum order; the separator gets a
    // QAction of its own so prepare() can hide it like any other item.
    for (int i = 0; i < ItemCount; ++i) {
        if (i == Separator) {
            items_[i] = addSeparator();
            continue;
        }
        items_[i] = addAction(captions[i]);
        // The lambda captures i by value and Item(i) turns it back into the enum, so one run()
        // serves every item.
        ui::connectGuarded(items_[i], &QAction::triggered, this, [this, i] { run(Item(i)); });
    }
    // A default hit sets the items' visibility before the first real prepare().
    prepare({});
}

void NetworkPopup::prepare(const network::Hit &hit)
{
    // The entity group and the rule group are shown independently from the two flags.
    const bool entity = hit.hitEntity(), rule = hit.hitRule();
    for (Item i : {ShowFact, EditFact, DeleteFact, EditValues, AddRule, RulesByFact})
        items_[i]->setVisible(entity);
    for (Item i : {ShowRule, EditRule, DeleteRule, EditConditions})
        items_[i]->setVisible(rule);
    // The separator shows only when a view item above it or an edit item below it is visible.
    items_[Separator]->setVisible(entity || rule);
    // Adding an entity is offered only on an empty spot, separately from the two groups.
    items_[AddFact]->setVisible(hit.empty());
    // Only items that change the knowledge base are disabled while a dialogue runs; ShowFact,
    // ShowRule and RulesByFact stay enabled.
    for (Item i : {AddFact, EditFact, DeleteFact, EditValues, AddRule, EditRule, DeleteRule, EditConditions})
        items_[i]->setEnabled(!state_.dialogue);
}

QStringList NetworkPopup::shownItems() const
{
    QStringList out;
    // Hidden actions are skipped, and the separator is written as "-" because it has no text.
    for (QAction *a : items_)
        if (a->isVisible())
            out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

void NetworkPopup::run(Item which)
{
    // Editors and views open over the widget that owns the menu, not over the menu itself.
    QWidget *owner = parentWidget();
    const editors::TaskContext task{state_.taskId, state_.taskName};
    // Taken before the command starts, so a handler of changed() can compare it with the count
    // after the command.
    buildsBefore_ = TDataModule1::instance().builds();
    switch (which) {
    case ShowFact:
        consultation::ShowObj(owner, state_.selectedFact, state_.sitting);
        return;
    case ShowRule:
        consultation::ShowRule(owner, state_.selectedRule);
        return;
    case AddFact:
        editors::EditFact(owner, task, records::EditMode::Adding, 0);
        // changed() follows whether or not the user saved, because the editor's result is not
        // looked at.
        emit changed();
        return;
    case EditFact:
        editors::EditFact(owner, task, records::EditMode::Changing, state_.selectedFact);
        emit changed();
        return;
    case DeleteFact:
        deleteFact();
        return;
    case EditValues:
        editors::ShowValues(owner, task, state_.selectedFact);
        return;
    case RulesByFact:
        network::ShowRulesByObj(owner, state_.selectedFact);
        return;
    case AddRule:
        // A new rule of the task; the user chooses its entity in the editor.
        editors::EditRule(owner, task, records::EditMode::Adding, 0);
        emit changed();
        return;
    case EditRule:
        editors::EditRule(owner, task, records::EditMode::Changing, state_.selectedRule);
        emit changed();
        return;
    case DeleteRule:
        deleteRule();
        return;
    case EditConditions:
        editors::EditRuleConditions(owner, state_, state_.selectedRule);
        emit changed();
        return;
    // No action is ever connected to either value, but listing them keeps every enumerator covered
    // by the switch.
    case Separator:
    case ItemCount:
        return;
    }
}

// The deletion runs only after a yes, and changed() follows only when runDeletion returns true.
void NetworkPopup::deleteFact()
{
    // The question names the entity, as the entity list asks.
    if (!ui::Prompts::instance().ask(parentWidget(), editors::FactDeletionQuestion(state_.selectedFact)))
        return;
    // The entity list's own checks: its values, and the rules, conditions and metarules that
    // still name it, refuse the deletion.
    if (ui::runDeletion(parentWidget(), records::entityRemoval(), state_.selectedFact))
        emit changed();
}

// Unlike deleteFact, changed() follows whenever the user agreed, because DeleteRule returns
// nothing to check.
void NetworkPopup::deleteRule()
{
    // The question names the rule and its conditions, as the rule list asks.
    if (!ui::Prompts::instance().ask(parentWidget(),
                                     ui::deletionQuestion(records::ruleDeletionText(state_.selectedRule))))
        return;
    // As the rule list deletes: the conditions and the rule together or not at all.
    records::DeleteRule(state_.selectedRule);
    emit changed();
}
