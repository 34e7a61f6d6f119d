/*
 * Adds or changes one condition of a rule or metarule in a modal form. FormShow fills the entity
 * list for the task; in change mode it loads the stored condition and selects its entity, then
 * calls GetValue. GetValue reads the entity's type and refills the relation list together with
 * either the value list (type C) or the expression field (type N), and choosing another entity
 * calls it again. save checks the choices, builds a records::Condition and writes it through
 * saveCondition. storedValue_ and storedRelation_ must be loaded before GetValue runs, so that a
 * change can select them again.
 */
#include "editors/edCond.h"

#include "editors/ActionField.h"
#include "editors/Choices.h"
#include "editors/edRule.h"
#include "kb/Codes.h"
#include "records/Condition.h"
#include "ui/Guard.h"
#include "ui/Modal.h"
#include "ui/Prompts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfedCond::TfedCond(QWidget *parent, const editors::TaskContext &task, records::EditMode mode, qint64 owner, qint64 condId,
                   bool metarule)
    : ui::EditForm(parent, QStringLiteral("EdCond"), mode, condId, QStringLiteral("Сохранить")), task_(task),
      owner_(owner), metarule_(metarule)
{
    setObjectName(QStringLiteral("fedCond"));
    auto *v = new QVBoxLayout(this);
    auto *g = new QGridLayout;
    fact_ = editors::choiceList(this);
    fact_->setObjectName(QStringLiteral("ComboBox1"));
    ui::makeBold(fact_);
    auto *factLabel = new QLabel(QStringLiteral("Сущность"), this);
    factLabel->setBuddy(fact_);
    g->addWidget(factLabel, 0, 0);
    g->addWidget(fact_, 0, 1);
    relation_ = editors::choiceList(this);
    relation_->setObjectName(QStringLiteral("ComboBox3"));
    relation_->setToolTip(QStringLiteral("Отношение"));
    g->addWidget(relation_, 1, 1, Qt::AlignLeft);
    value_ = editors::choiceList(this);
    value_->setObjectName(QStringLiteral("ComboBox2"));
    ui::makeBold(value_);
    action_ = new editors::ActionField(this);
    ui::makeBold(action_->edit());
    auto *valueLabel = new QLabel(QStringLiteral("Значение"), this);
    valueLabel->setBuddy(value_);
    g->addWidget(valueLabel, 2, 0);
    g->addWidget(value_, 2, 1);
    // The value list and the expression field share one cell; GetValue shows at most one of them
    // at a time, depending on the entity's type.
    g->addWidget(action_, 2, 1);
    g->setColumnStretch(1, 1);
    v->addLayout(g);
    v->addStretch(1);
    v->addLayout(buttonRow());

    // QComboBox::activated fires only on the user's choice, not on setCurrentIndex, so FormShow
    // calls GetValue itself after selecting an entity in code.
    ui::connectGuarded(fact_, &QComboBox::activated, this, [this] { GetValue(editors::chosenNumber(fact_)); });

    const QString kind = metarule ? QStringLiteral("метаправила ") : QStringLiteral("правила ");
    setWindowTitle((mode == records::EditMode::Adding ? QStringLiteral("Ввод нового условия для ") : QStringLiteral("Редактирование условия для ")) +
                   kind + QString::number(owner));
    resize(536, 188);
    setMinimumWidth(500);
    setFixedHeight(188);
}

void TfedCond::FormShow()
{
    // Both value widgets stay hidden until GetValue knows the entity's type.
    value_->hide();
    action_->hide();
    fact_->clear();
    // INAME is shown and OID is kept as each item's number; a result of 0 means no entity was
    // added.
    if (editors::fillChoices(fact_, records::conditionFactChoicesSql(task_.taskId), QStringLiteral("INAME"),
                             QStringLiteral("OID")) == 0) {
        // Nothing to choose: nothing can be written.
        saveButton()->setEnabled(false);
        ui::Prompts::instance().warning(
            this, QStringLiteral("В текущей задаче нет сущностей. Сначала введите сущности задачи."));
        return;
    }
    // The first entity is the default. In change mode it stays selected when the stored entity is
    // no longer in the list.
    fact_->setCurrentIndex(0);
    if (mode() == records::EditMode::Changing) {
        const std::optional<records::Condition> stored = records::loadCondition(recordId());
        if (!stored) {
            saveButton()->setEnabled(false);
            ui::Prompts::instance().warning(this, QStringLiteral("Условие не найдено: возможно, его удалили."));
            return;
        }
        // Kept for GetValue, which clears and refills the lists and needs the stored choices in
        // order to select them again.
        storedValue_ = stored->valueId;
        storedRelation_ = stored->relation;
        if (!editors::selectChoice(fact_, stored->factId))
            fact_->setCurrentIndex(0);
    }
    // Called directly, because setting the index in code does not emit activated.
    GetValue(editors::chosenNumber(fact_));
    // The relation is selected only after GetValue has refilled the list; a stored code missing
    // from the new list falls back to the first relation.
    if (mode() == records::EditMode::Changing && relation_->count() > 0 &&
        !editors::selectChoice(relation_, storedRelation_))
        relation_->setCurrentIndex(0);
    fact_->setFocus();
}

void TfedCond::GetValue(qint64 factId)
{
    type_ = records::conditionFactType(factId);
    // Both lists are cleared on every call, so choosing another entity never keeps the previous
    // entity's values or relations.
    value_->clear();
    relation_->clear();
    if (type_ == QLatin1String("C")) {
        value_->show();
        action_->hide();
        editors::fillChoices(value_, records::conditionValueChoicesSql(factId), QStringLiteral("OMEAN"),
                             QStringLiteral("OID"));
        if (mode() == records::EditMode::Adding)
            value_->setCurrentIndex(value_->count() > 0 ? 0 : -1);
        else
            editors::selectChoice(value_, storedValue_);
        // A symbolic entity offers only equality and inequality.
        editors::addChoice(relation_, QStringLiteral("Принимает"), kb::RelEqual);
        editors::addChoice(relation_, QStringLiteral("Не принимает"), kb::RelNotEqual);
        relation_->setCurrentIndex(0);
        saveButton()->setEnabled(true);
    } else if (type_ == QLatin1String("N")) {
        value_->hide();
        action_->show();
        // A numeric entity offers all six relation codes, each named from kb::RelationNames.
        for (int code : {kb::RelEqual, kb::RelGreater, kb::RelLess, kb::RelGreaterEqual, kb::RelLessEqual,
                         kb::RelNotEqual})
            editors::addChoice(relation_, kb::RelationNames[code], code);
        relation_->setCurrentIndex(0);
        if (mode() == records::EditMode::Changing)
            action_->setText(records::conditionAction(recordId()));
        else
            action_->setText(QString());
        saveButton()->setEnabled(true);
    } else {
        // Neither a value list nor a number: such an entity cannot take part in a condition.
        value_->hide();
        action_->hide();
        saveButton()->setEnabled(false);
        ui::Prompts::instance().warning(this, editors::unknownTypeMessage(fact_->currentText(), type_));
    }
    editors::fitPopup(relation_);
}

bool TfedCond::save()
{
    ui::Prompts &prompts = ui::Prompts::instance();
    const bool symbolic = type_ == QLatin1String("C");
    // The type is checked again because save works from whatever state GetValue left, including an
    // unknown type.
    if (!symbolic && type_ != QLatin1String("N")) {
        prompts.warning(this, editors::unknownTypeMessage(fact_->currentText(), type_));
        return false;
    }
    // An entity with no values and an entity whose value is not chosen get different messages;
    // only the second moves focus to the value list.
    if (symbolic && value_->count() == 0) {
        prompts.warning(this, QStringLiteral("У сущности \"") + fact_->currentText() +
                                  QStringLiteral("\" нет допустимых значений. Сначала введите её значения."));
        return false;
    }
    if (symbolic && value_->currentIndex() < 0) {
        prompts.warning(this, QStringLiteral("Не выбрано значение сущности \"") + fact_->currentText() +
                                  QStringLiteral("\". Выберите его в списке \"Значение\"."));
        value_->setFocus();
        return false;
    }
    // For a numeric entity the expression is checked against the task by ActionField::check, and a
    // failed check stops the save.
    if (!symbolic && !action_->check(task_.taskId))
        return false;

    records::Condition condition;
    condition.id = recordId();
    condition.owner = owner_;
    condition.metarule = metarule_;
    condition.factId = editors::chosenNumber(fact_);
    // A VALUE_ID of -1 marks a numeric condition, whose text is the expression held in action.
    condition.valueId = symbolic ? editors::chosenNumber(value_) : -1;
    condition.relation = editors::chosenNumber(relation_);
    condition.action = symbolic ? QString() : action_->text();
    // The condition refers to its rule (or metarule), its entity and its value: another user
    // may have deleted any of them since the form was opened.
    const bool insert = mode() == records::EditMode::Adding;
    records::saveCondition(condition, mode(), {fact_->currentText(), value_->currentText()});
    if (!insert)
        prompts.info(this, QStringLiteral("Изменено условие правила № ") + QString::number(owner_));
    return true;
}

namespace editors {

void EditCondition(QWidget *parent, const TaskContext &task, records::EditMode mode, qint64 owner, qint64 condId,
                   bool metarule)
{
    // The form is a local object, destroyed once the modal run returns.
    TfedCond form(parent, task, mode, owner, condId, metarule);
    ui::execModal(&form);
}

}  // namespace editors
