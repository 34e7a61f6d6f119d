/*
 * A modal form for a rule's conclusion: its subtask, source, certainty, entity, and either a value
 * from the entity's list (type "C") or a numeric action (type "N"). The value list and the action
 * field share one grid cell, and type_ decides which of them is visible and when Save is enabled.
 * FormShow fills the task's subtask and entity lists, then either loads the stored rule or sets
 * defaults through factChanged. A later user choice of entity runs factChanged again. save checks
 * type, certainty, value and action in that order before handing a records::Rule to
 * records::saveRule.
 */
#include "editors/edRule.h"

#include "editors/ActionField.h"
#include "editors/Choices.h"
#include "kb/Sql.h"
#include "records/Rule.h"
#include "ui/Guard.h"
#include "ui/Modal.h"
#include "ui/Prompts.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Serves both as the field's label and as the field name given to ui::wholeNumber in save.
const QString kTrustField = QStringLiteral("Коэффициент доверия (КД)");
const QString kTrustTooHigh = QStringLiteral("Достоверность не может быть больше 100");
const QString kNoSubtasks = QStringLiteral("В текущей задаче нет подзадач, а правило принадлежит подзадаче. "
                                           "Сначала введите подзадачи задачи.");
const QString kNoFacts = QStringLiteral("В текущей задаче нет сущностей. Сначала введите сущности задачи.");

}  // namespace

namespace editors {

// Shared by factChanged, FormShow and save, each of which refuses an entity whose type is neither
// "C" nor "N".
QString unknownTypeMessage(const QString &factName, const QString &type)
{
    return QStringLiteral("У сущности \"") + factName + QStringLiteral("\" неизвестный тип данных \"") + type +
           QStringLiteral("\": ожидается \"C\" (строковый список) или \"N\" (число). "
                          "Такую сущность нельзя использовать в правиле.");
}

}  // namespace editors

TfedRule::TfedRule(QWidget *parent, const editors::TaskContext &task, records::EditMode mode, qint64 ruleId)
    : ui::EditForm(parent, QStringLiteral("EdRule"), mode, ruleId, QStringLiteral("Сохранить")), task_(task)
{
    setObjectName(QStringLiteral("fedRule"));
    setWindowTitle(QStringLiteral("Редактирование правил"));
    auto *v = new QVBoxLayout(this);
    auto *g = new QGridLayout;
    // Every caption gets its field as buddy and this form as parent.
    auto label = [this](const QString &caption, QWidget *buddy) { return ui::buddyLabel(caption, buddy, this); };

    number_ = ui::shownField(QStringLiteral("Edit2"), this);
    number_->setMaximumWidth(90);
    trust_ = ui::numberBox(3, this);
    trust_->setObjectName(QStringLiteral("MaskEdit1"));
    trust_->setMaximumWidth(60);
    ui::makeBold(trust_);
    // The filter lets checkTrust run each time the certainty field gains or loses the focus.
    trust_->installEventFilter(this);
    g->addWidget(label(QStringLiteral("Правило №"), number_), 0, 0);
    g->addWidget(number_, 0, 1, Qt::AlignLeft);
    g->addWidget(label(kTrustField, trust_), 0, 2, Qt::AlignRight);
    g->addWidget(trust_, 0, 3);

    subtask_ = editors::choiceList(this);
    subtask_->setObjectName(QStringLiteral("ComboBox3"));
    g->addWidget(label(QStringLiteral("Подзадача"), subtask_), 1, 0);
    g->addWidget(subtask_, 1, 1, 1, 3);
    source_ = new QLineEdit(this);
    source_->setObjectName(QStringLiteral("Edit3"));
    g->addWidget(label(QStringLiteral("Источник правила"), source_), 2, 0);
    g->addWidget(source_, 2, 1, 1, 3);
    fact_ = editors::choiceList(this);
    fact_->setObjectName(QStringLiteral("ComboBox1"));
    ui::makeBold(fact_);
    g->addWidget(label(QStringLiteral("Сущность"), fact_), 3, 0);
    g->addWidget(fact_, 3, 1, 1, 3);

    // The value list and the action share one place: one of them is shown.
    value_ = editors::choiceList(this);
    value_->setObjectName(QStringLiteral("ComboBox2"));
    ui::makeBold(value_);
    action_ = new editors::ActionField(this);
    auto *valueLabel = label(QStringLiteral("Значение"), value_);
    g->addWidget(valueLabel, 4, 0);
    g->addWidget(value_, 4, 1, 1, 3);
    // Both widgets occupy row 4, columns 1 to 3; FormShow and factChanged hide one of them.
    g->addWidget(action_, 4, 1, 1, 3);
    g->setColumnStretch(1, 1);
    g->setColumnMinimumWidth(1, 120);
    v->addLayout(g);
    v->addStretch(1);
    v->addLayout(buttonRow());

    // The user's choice of another entity (not the form's own selections while it opens).
    ui::connectGuarded(fact_, &QComboBox::activated, this, [this] { factChanged(); });
    // Requiring non-empty lists keeps Save off after FormShow stopped early for lack of subtasks
    // or entities.
    connect(action_->edit(), &QLineEdit::textEdited, this, [this] {
        // An opened numeric rule without an action can be saved once one is typed.
        if (type_ == QLatin1String("N") && fact_->count() > 0 && subtask_->count() > 0)
            saveButton()->setEnabled(true);
    });

    resize(536, 289);
    setMinimumWidth(536);
    // Only the width can change; the height stays at 289.
    setFixedHeight(289);
}

bool TfedRule::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == trust_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        checkTrust();
    // The event is always passed on, so the field still gets its focus change.
    return ui::EditForm::eventFilter(watched, event);
}

// For example, "250" parses, exceeds 100, is warned about and replaced by "100"; "abc" fails to
// parse and "-5" is not above 100, so both pass untouched.
void TfedRule::checkTrust()
{
    // Only a number above 100 is corrected here; a text that is no number is said when saving,
    // so that leaving the field never traps the user in messages.
    bool ok = false;
    const int trust = trust_->displayText().trimmed().toInt(&ok);
    if (ok && trust > 100) {
        ui::Prompts::instance().warning(this, kTrustTooHigh);
        trust_->setText(QStringLiteral("100"));
    }
}

void TfedRule::applyType(qint64 factId)
{
    // Only records type_; showing and hiding the widgets is left to the callers.
    type_ = records::ruleFactType(factId);
}

// Any type other than "C" leaves the list empty and returns true, so save then writes value id -1.
// For "C" the list is filled with the entity's values (text from OMEAN, id from OID). False means
// the entity has no values, and FormShow uses it to keep Save off. Adding picks the first value,
// changing the stored one.
bool TfedRule::GetValue(qint64 factId)
{
    value_->clear();
    if (type_ != QLatin1String("C"))
        return true;
    const int n = editors::fillChoices(value_, records::ruleValueChoicesSql(factId), QStringLiteral("OMEAN"),
                                       QStringLiteral("OID"));
    if (n == 0)
        return false;
    if (mode() == records::EditMode::Adding)
        value_->setCurrentIndex(0);
    else
        editors::selectChoice(value_, storedValue_);
    return true;
}

// Runs on the user's activation of an entity and, in adding mode, from FormShow for the first
// entity.
void TfedRule::factChanged()
{
    const qint64 fact = editors::chosenNumber(fact_);
    applyType(fact);
    if (type_ == QLatin1String("C")) {
        GetValue(fact);
        value_->show();
        action_->hide();
        saveButton()->setEnabled(true);
    } else if (type_ == QLatin1String("N")) {
        // A numeric conclusion has no value: the list is emptied so that no value of the
        // entity chosen before is written with it.
        value_->clear();
        value_->hide();
        action_->show();
        saveButton()->setEnabled(true);
    } else {
        // An unknown type hides both inputs and disables Save until another entity is chosen.
        value_->clear();
        value_->hide();
        action_->hide();
        saveButton()->setEnabled(false);
        ui::Prompts::instance().warning(this, editors::unknownTypeMessage(fact_->currentText(), type_));
    }
}

// Save starts disabled and is enabled only at the end, so each early return below leaves the form
// unable to save.
void TfedRule::FormShow()
{
    action_->hide();
    value_->hide();
    saveButton()->setEnabled(false);
    const QString rule = QString::number(recordId());

    // In changing mode type_ keeps this conclusion type, since factChanged is not called. In
    // adding mode factChanged replaces it with the first entity's type.
    type_ = records::ruleConclusionType(recordId());
    if (type_ == QLatin1String("C")) {
        action_->setText(QStringLiteral(" "));
        value_->show();
    } else if (type_ == QLatin1String("N")) {
        action_->show();
        value_->clear();
    }

    if (mode() == records::EditMode::Changing)
        setWindowTitle(QStringLiteral("Редактирование утверждения"));
    else
        setWindowTitle(QStringLiteral("Ввод утверждения нового правила"));

    subtask_->clear();
    if (editors::fillChoices(subtask_, records::ruleSubtaskChoicesSql(task_.taskId), QStringLiteral("INAME"),
                             QStringLiteral("OID")) == 0) {
        ui::Prompts::instance().warning(this, kNoSubtasks);
        return;
    }
    subtask_->setCurrentIndex(0);
    fact_->clear();
    if (editors::fillChoices(fact_, records::ruleFactChoicesSql(task_.taskId), QStringLiteral("INAME"),
                             QStringLiteral("OID")) == 0) {
        ui::Prompts::instance().warning(this, kNoFacts);
        return;
    }
    fact_->setCurrentIndex(0);

    if (mode() == records::EditMode::Changing) {
        number_->setText(rule);
        const std::optional<records::Rule> stored = records::loadRule(recordId());
        if (!stored) {
            ui::Prompts::instance().warning(this, QStringLiteral("Правило № ") + rule +
                                                      QStringLiteral(" не найдено: возможно, его удалили."));
            return;
        }
        trust_->setText(kb::numberText(stored->trust));
        // Value id -1 marks a numeric conclusion, the only kind whose stored action is loaded.
        if (stored->valueId == -1)
            action_->setText(stored->action);
        source_->setText(stored->source);
        storedFact_ = stored->factId;
        storedValue_ = stored->valueId;
        storedSubtask_ = stored->subtaskId;
        // A stored subtask or entity no longer in the list falls back to the first item.
        if (!editors::selectChoice(subtask_, storedSubtask_))
            subtask_->setCurrentIndex(0);
        if (!editors::selectChoice(fact_, storedFact_))
            fact_->setCurrentIndex(0);
    } else {
        // The number is not known until saving, and certainty defaults to 100.
        number_->setText(QStringLiteral("....."));
        source_->clear();
        action_->setText(QString());
        trust_->setText(QStringLiteral("100"));
        factChanged();
    }

    if (type_ == QLatin1String("C")) {
        if (GetValue(editors::chosenNumber(fact_)))
            saveButton()->setEnabled(true);
    } else if (type_ == QLatin1String("N")) {
        // In adding mode the action was just cleared, so Save goes off again after factChanged
        // enabled it. Typing an action turns it back on.
        saveButton()->setEnabled(!action_->text().isEmpty());
    } else if (mode() == records::EditMode::Changing) {
        ui::Prompts::instance().warning(this, editors::unknownTypeMessage(fact_->currentText(), type_));
    }
    subtask_->setFocus();
}

// Checks run in order, each stopping the save with the form open: a known type, a certainty of at
// most 100, a chosen value when the list has any, and for "N" a valid action.
bool TfedRule::save()
{
    ui::Prompts &prompts = ui::Prompts::instance();
    if (type_ != QLatin1String("C") && type_ != QLatin1String("N")) {
        prompts.warning(this, editors::unknownTypeMessage(fact_->currentText(), type_));
        return false;
    }
    const int trust = ui::wholeNumber(trust_, kTrustField);
    if (trust > 100) {
        prompts.warning(this, kTrustTooHigh);
        trust_->setText(QStringLiteral("100"));
        return false;
    }
    // -1 stays whenever the value list is empty, as it is for a numeric entity.
    qint64 valueId = -1;
    if (value_->count() > 0) {
        if (value_->currentIndex() < 0) {
            prompts.warning(this, QStringLiteral("Не выбрано значение сущности \"") + fact_->currentText() +
                                      QStringLiteral("\". Выберите его в списке \"Значение\"."));
            value_->setFocus();
            return false;
        }
        valueId = editors::chosenNumber(value_);
    }
    if (type_ == QLatin1String("N") && !action_->check(task_.taskId))
        return false;

    // The certainty goes to saveRule as its own argument, not in the record.
    records::Rule rule;
    rule.id = recordId();
    rule.taskId = task_.taskId;
    rule.subtaskId = editors::chosenNumber(subtask_);
    rule.factId = editors::chosenNumber(fact_);
    rule.valueId = valueId;
    rule.source = source_->text();
    rule.action = action_->text();
    // The rule refers to its task, subtask, entity and value: another user may have deleted
    // any of them since the lists were filled.
    const qint64 written = records::saveRule(
        rule, trust, mode(), {task_.taskName, subtask_->currentText(), fact_->currentText(), value_->currentText()});
    // The written rule's number is announced only for a new rule, since it is unknown before
    // saving.
    if (mode() == records::EditMode::Adding)
        prompts.info(this, QStringLiteral("Записано утверждение для нового правила под № ") + QString::number(written));
    return true;
}

namespace editors {

void EditRule(QWidget *parent, const TaskContext &task, records::EditMode mode, qint64 ruleId)
{
    // The form lives on the stack only while ui::execModal runs.
    TfedRule form(parent, task, mode, ruleId);
    ui::execModal(&form);
}

}  // namespace editors
