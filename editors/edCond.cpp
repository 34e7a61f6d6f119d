#include "editors/edCond.h"

#include "editors/ActionField.h"
#include "editors/Choices.h"
#include "editors/edRule.h"
#include "kb/Codes.h"
#include "kb/Sql.h"
#include "ui/Guard.h"
#include "ui/Modal.h"
#include "ui/Prompts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfedCond::TfedCond(QWidget *parent, const editors::TaskContext &task, int mode, qint64 owner, qint64 condId,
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
    g->addWidget(action_, 2, 1);
    g->setColumnStretch(1, 1);
    v->addLayout(g);
    v->addStretch(1);
    v->addLayout(buttonRow());

    ui::connectGuarded(fact_, &QComboBox::activated, this, [this] { GetValue(editors::chosenNumber(fact_)); });

    const QString kind = metarule ? QStringLiteral("метаправила ") : QStringLiteral("правила ");
    setWindowTitle((mode == 0 ? QStringLiteral("Ввод нового условия для ") : QStringLiteral("Редактирование условия для ")) +
                   kind + QString::number(owner));
    resize(536, 188);
    setMinimumWidth(500);
    setFixedHeight(188);
}

void TfedCond::FormShow()
{
    value_->hide();
    action_->hide();
    fact_->clear();
    if (editors::fillChoices(fact_,
                             QStringLiteral("SELECT FACT_ID OID, FACT_NAME INAME  FROM TFACT WHERE TASK_ID=") +
                                 QString::number(task_.taskId) + QStringLiteral(" ORDER BY FACT_NAME COLLATE RUSSIAN"),
                             QStringLiteral("INAME"), QStringLiteral("OID")) == 0) {
        // Nothing to choose: nothing can be written.
        saveButton()->setEnabled(false);
        ui::Prompts::instance().warning(
            this, QStringLiteral("В текущей задаче нет сущностей. Сначала введите сущности задачи."));
        return;
    }
    fact_->setCurrentIndex(0);
    if (mode() == 1) {
        kb::Query load(QStringLiteral("select fact_id ofid, value_id ovid, notequal onotequal  from tcondition  where cond_id=") +
                       QString::number(recordId()));
        load.open();
        if (load.eof()) {
            saveButton()->setEnabled(false);
            ui::Prompts::instance().warning(this, QStringLiteral("Условие не найдено: возможно, его удалили."));
            return;
        }
        storedValue_ = load.asInteger(QStringLiteral("ovid"));
        storedRelation_ = load.asInteger(QStringLiteral("onotequal"));
        if (!editors::selectChoice(fact_, load.asInteger(QStringLiteral("ofid"))))
            fact_->setCurrentIndex(0);
    }
    GetValue(editors::chosenNumber(fact_));
    if (mode() == 1 && relation_->count() > 0 && !editors::selectChoice(relation_, storedRelation_))
        relation_->setCurrentIndex(0);
    fact_->setFocus();
}

void TfedCond::GetValue(qint64 factId)
{
    const QString fact = QString::number(factId);
    kb::Query typeQuery(QStringLiteral("select type from tfact  where fact_id=") + fact);
    typeQuery.open();
    type_ = typeQuery.eof() ? QString() : typeQuery.asString(QStringLiteral("type"));
    value_->clear();
    relation_->clear();
    if (type_ == QLatin1String("C")) {
        value_->show();
        action_->hide();
        editors::fillChoices(value_,
                             QStringLiteral("SELECT VALUE_ID OID, VALUE_MEAN OMEAN  FROM TVALUE WHERE FACT_ID=") + fact +
                                 QStringLiteral(" ORDER BY VALUE_MEAN COLLATE RUSSIAN "),
                             QStringLiteral("OMEAN"), QStringLiteral("OID"));
        if (mode() == 0)
            value_->setCurrentIndex(value_->count() > 0 ? 0 : -1);
        else
            editors::selectChoice(value_, storedValue_);
        editors::addChoice(relation_, QStringLiteral("Принимает"), kb::RelEqual);
        editors::addChoice(relation_, QStringLiteral("Не принимает"), kb::RelNotEqual);
        relation_->setCurrentIndex(0);
        saveButton()->setEnabled(true);
    } else if (type_ == QLatin1String("N")) {
        value_->hide();
        action_->show();
        for (int code : {kb::RelEqual, kb::RelGreater, kb::RelLess, kb::RelGreaterEqual, kb::RelLessEqual,
                         kb::RelNotEqual})
            editors::addChoice(relation_, kb::RelationNames[code], code);
        relation_->setCurrentIndex(0);
        if (mode() == 1) {
            kb::Query action(QStringLiteral("select action from tcondition  where cond_id=") +
                             QString::number(recordId()));
            action.open();
            action_->setText(action.eof() ? QString() : action.asString(QStringLiteral("action")));
        } else {
            action_->setText(QString());
        }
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
    if (!symbolic && type_ != QLatin1String("N")) {
        prompts.warning(this, editors::unknownTypeMessage(fact_->currentText(), type_));
        return false;
    }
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
    if (!symbolic && !action_->check(task_.taskId))
        return false;

    kb::Query q;
    const bool insert = mode() == 0;
    if (insert) {
        q.setSql(QStringLiteral("INSERT INTO TCONDITION  (fact_id, value_id, bool, rule_id, meta_id, meta, notequal, action) "
                                "VALUES (:P0,  :P1, :P2, :P3, :P4, :P5, :P6, :P7)"));
    } else {
        q.setSql(QStringLiteral("UPDATE TCONDITION SET  fact_id=:P1, value_id=:P2, bool=:P3, rule_id=:P4, meta_id=:P5, "
                                "meta=:P6,  notequal=:P7,   action=:P8   where cond_id=:P0"));
        q.setInteger(QStringLiteral("P0"), recordId());
    }
    const int base = insert ? 0 : 1;
    auto p = [base](int i) { return QStringLiteral("P") + QString::number(base + i); };
    q.setFloat(p(0), double(editors::chosenNumber(fact_)));
    q.setFloat(p(1), symbolic ? double(editors::chosenNumber(value_)) : -1.0);
    q.setString(p(2), QStringLiteral("F"));
    q.setFloat(p(3), metarule_ ? -1.0 : double(owner_));
    q.setFloat(p(4), metarule_ ? double(owner_) : -1.0);
    q.setString(p(5), metarule_ ? QStringLiteral("T") : QStringLiteral("F"));
    q.setFloat(p(6), double(editors::chosenNumber(relation_)));
    q.setString(p(7), symbolic ? QString() : action_->text());

    // The condition refers to its rule (or metarule), its entity and its value: another user
    // may have deleted any of them since the form was opened.
    const ui::RecordName owner{(metarule_ ? QStringLiteral("Метаправило № %1") : QStringLiteral("Правило № %1")).arg(owner_),
                               ui::RecordName::Neuter};
    QList<ui::RecordRef> references{
        metarule_ ? ui::RecordRef{QStringLiteral("TMETA"), QStringLiteral("META_ID"), owner_, owner}
                  : ui::RecordRef{QStringLiteral("TRULE"), QStringLiteral("RULE_ID"), owner_, owner},
        {QStringLiteral("TFACT"), QStringLiteral("FACT_ID"), editors::chosenNumber(fact_),
         {QStringLiteral("Сущность «%1»").arg(fact_->currentText())}}};
    if (symbolic)
        references.append({QStringLiteral("TVALUE"), QStringLiteral("VALUE_ID"), editors::chosenNumber(value_),
                           {QStringLiteral("Значение «%1» сущности «%2»").arg(value_->currentText(), fact_->currentText()),
                            ui::RecordName::Neuter}});
    writeRecord(q, QStringLiteral("TCONDITION"),
                insert ? ui::RecordName{QStringLiteral("новое условие"), ui::RecordName::Neuter}
                       : ui::RecordName{(metarule_ ? QStringLiteral("Условие метаправила № %1")
                                                   : QStringLiteral("Условие правила № %1"))
                                            .arg(owner_),
                                        ui::RecordName::Neuter},
                references);
    if (!insert)
        prompts.info(this, QStringLiteral("Изменено условие правила № ") + QString::number(owner_));
    return true;
}

namespace editors {

void EditCondition(QWidget *parent, const TaskContext &task, int mode, qint64 owner, qint64 condId, bool metarule)
{
    TfedCond form(parent, task, mode, owner, condId, metarule);
    ui::execModal(&form);
}

}  // namespace editors
