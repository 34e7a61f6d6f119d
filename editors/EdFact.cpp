/*
 * A modal form that adds or changes one entity of a task. The constructor builds the widgets,
 * including a type list whose item data are the codes C and N, and ties the multy box to the
 * normalisation box. FormShow refills the complexity list from kb::ComplexityNames, then either
 * loads the stored entity into the fields or clears them for a new one. save checks both names and
 * asks before taking the task's goal mark from another entity. It then gathers the fields into a
 * records::Entity and writes it in one call. On a database error it shows a message and keeps the
 * form open.
 */
#include "editors/EdFact.h"

#include "kb/Codes.h"
#include "kb/Schema.h"
#include "kb/Sql.h"
#include "records/Entity.h"
#include "ui/Modal.h"
#include "ui/PictureBox.h"
#include "ui/Prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TfEdFact::TfEdFact(QWidget *parent, const editors::TaskContext &task, records::EditMode mode, qint64 factId)
    : ui::EditForm(parent, QStringLiteral("EdObject"), mode, factId, QStringLiteral("Записать")),
      task_(task)
{
    setObjectName(QStringLiteral("fEdFact"));
    auto *outer = new QVBoxLayout(this);
    auto *g = new QGridLayout;
    auto label = [this](const QString &caption, QWidget *buddy) { return ui::buddyLabel(caption, buddy, this); };

    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("Edit1"));
    ui::limitLength(name_, kb::columnLength::FactName);
    ui::makeBold(name_);
    g->addWidget(label(QStringLiteral("Название сущности"), name_), 0, 0, 1, 2);
    g->addWidget(name_, 1, 0, 1, 2);

    multy_ = new QCheckBox(QStringLiteral("Многозначная сущность"), this);
    normal_ = new QCheckBox(QStringLiteral("Нормализуется коэффициент достоверности"), this);
    goal_ = new QCheckBox(QStringLiteral("Выводится как результат"), this);
    nonDet_ = new QCheckBox(QStringLiteral("Ответ недетерминированный"), this);
    g->addWidget(multy_, 2, 0);
    g->addWidget(normal_, 2, 1);
    g->addWidget(goal_, 3, 0);
    g->addWidget(nonDet_, 3, 1);

    type_ = new QComboBox(this);
    // The item data, C or N, is what save stores as the entity type; the captions are only shown.
    type_->addItem(QStringLiteral("Строковый список"), QStringLiteral("C"));
    type_->addItem(QStringLiteral("Число"), QStringLiteral("N"));
    complex_ = new QComboBox(this);
    ui::makeBold(complex_);
    short_ = new QLineEdit(this);
    ui::limitLength(short_, kb::columnLength::FactShort);
    ui::makeBold(short_);
    g->addWidget(label(QStringLiteral("Тип данных"), type_), 4, 0);
    g->addWidget(type_, 5, 0);
    g->addWidget(label(QStringLiteral("Сложность"), complex_), 6, 0);
    g->addWidget(complex_, 7, 0);
    g->addWidget(label(QStringLiteral("Краткое название"), short_), 6, 1);
    g->addWidget(short_, 7, 1);

    picture_ = new ui::PictureField(QSize(175, 175), QStringLiteral("Иллюстрация к сущности"),
                                    QStringLiteral("bmp"), false, this);
    g->addWidget(picture_, 0, 2, 9, 1, Qt::AlignTop);

    question_ = new QPlainTextEdit(this);
    ui::limitLength(question_, kb::columnLength::FactQuestion);
    // The question box is fixed at three lines of its font plus 10 pixels.
    question_->setFixedHeight(question_->fontMetrics().lineSpacing() * 3 + 10);
    g->addWidget(label(QStringLiteral("Вопрос"), question_), 9, 0, 1, 3);
    g->addWidget(question_, 10, 0, 1, 3);
    alias_ = new QLineEdit(this);
    ui::limitLength(alias_, kb::columnLength::FactAlias);
    ui::makeBold(alias_);
    g->addWidget(label(QStringLiteral("Алиас"), alias_), 11, 0);
    g->addWidget(alias_, 12, 0);
    text_ = new QPlainTextEdit(this);
    text_->setMinimumHeight(text_->fontMetrics().lineSpacing() * 3 + 10);
    g->addWidget(label(QStringLiteral("Описание сущности"), text_), 13, 0, 1, 3);
    g->addWidget(text_, 14, 0, 1, 3);
    // Only the description row stretches, so any extra height goes to it.
    g->setRowStretch(14, 1);
    g->setColumnStretch(0, 1);
    g->setColumnStretch(1, 1);
    outer->addLayout(g, 1);
    outer->addLayout(buttonRow());

    // Every change of the multy box goes through multyToggled, which keeps the normalisation box
    // in step.
    connect(multy_, &QCheckBox::toggled, this, [this](bool on) { multyToggled(on); });
    resize(492, 359);
    setMinimumSize(492, 359);
}

void TfEdFact::multyToggled(bool on)
{
    // Normalisation makes sense only for an entity that holds several values at once.
    normal_->setEnabled(on);
    // Unchecking multy also clears normal, so normal cannot stay checked while it is disabled.
    if (!on)
        normal_->setChecked(false);
}

void TfEdFact::FormShow()
{
    // The list is cleared first so that a repeated FormShow does not add the names twice.
    complex_->clear();
    // Each item carries its index as data, so complexity code i is shown as ComplexityNames[i];
    // for example, code 2 gets the third name.
    for (int i = 0; i < kb::ComplexityNames.size(); ++i)
        complex_->addItem(kb::ComplexityNames[i], i);
    if (mode() == records::EditMode::Changing) {
        setWindowTitle(QStringLiteral("Редактирование сущности"));
        const std::optional<records::Entity> entity = records::loadEntity(recordId());
        if (!entity) {
            recordNotFound({QStringLiteral("Сущность")});
            return;
        }
        const int complexity = entity->complexity;
        int index = complex_->findData(complexity);
        if (index < 0) {
            // A code no name stands for (written by another tool) is kept as it is unless
            // the user chooses another.
            complex_->addItem(QStringLiteral("? (%1)").arg(complexity), complexity);
            // For example, with three names a stored 7 adds "? (7)" at index 3, and save then
            // writes 7 back unchanged.
            index = complex_->count() - 1;
        }
        complex_->setCurrentIndex(index);
        ui::setFieldText(short_, entity->shortName);
        ui::setFieldText(alias_, entity->alias);
        ui::setFieldText(name_, entity->name);
        // The loaded name is kept, and save passes it to saveEntity as storedName.
        rememberName(name_->text());
        ui::setFieldText(question_, entity->question);
        text_->setPlainText(entity->text);
        goal_->setChecked(entity->goal);
        nonDet_->setChecked(entity->nonDet);
        const bool multy = entity->multy;
        multy_->setChecked(multy);
        // This is called explicitly because setChecked emits toggled only when the state changes,
        // and an unchanged box would leave normal's enabled state as the last show left it.
        multyToggled(multy);
        // Normal shows as checked only when the entity is also multy.
        normal_->setChecked(multy && entity->normal);
        // Any stored type other than C selects the second item, Число.
        type_->setCurrentIndex(entity->type == QLatin1String("C") ? 0 : 1);
        picture_->showStored(entity->picture);
        // The data type is chosen once, when the entity is entered.
        type_->setEnabled(false);
    } else {
        setWindowTitle(QStringLiteral("Ввод новой сущности"));
        name_->clear();
        short_->clear();
        alias_->clear();
        question_->clear();
        text_->clear();
        goal_->setChecked(false);
        nonDet_->setChecked(false);
        multy_->setChecked(false);
        // A new entity starts single-valued, so normal is disabled and unchecked.
        multyToggled(false);
        complex_->setCurrentIndex(0);
        type_->setCurrentIndex(0);
        // The type list is enabled again, because the same form may earlier have shown an entity
        // with the list disabled.
        type_->setEnabled(true);
        picture_->showStored({});
    }
    name_->setFocus();
}

bool TfEdFact::save()
{
    // The names come first: a refused save must leave the task's goal mark where it was.
    if (name_->text().isEmpty() || short_->text().isEmpty()) {
        ui::Prompts::instance().warning(this, QStringLiteral("Введите название (краткое?) объекта"));
        return false;
    }
    bool moveGoal = false;
    if (goal_->isChecked()) {
        // The question is asked only when another entity of the task holds the goal; declining
        // returns false with nothing written.
        if (records::goalHeldByAnother(task_.taskId, recordId())) {
            if (!ui::Prompts::instance().ask(
                    this, QStringLiteral("В задаче уже отмечена сущность, являющаяся целью задачи. Заменить её?")))
                return false;
            // moveGoal tells saveEntity to take the mark from the other entity in the same write.
            moveGoal = true;
        }
    }

    records::Entity entity;
    entity.id = recordId();
    entity.taskId = task_.taskId;
    entity.name = name_->text();
    entity.shortName = short_->text();
    entity.alias = alias_->text();
    entity.question = question_->toPlainText();
    entity.text = text_->toPlainText();
    // The type comes from the item data, C or N, not from the caption.
    entity.type = type_->currentData().toString();
    // For an unknown code kept by FormShow, this writes the same code back.
    entity.complexity = complex_->currentData().toInt();
    entity.goal = goal_->isChecked();
    entity.multy = multy_->isChecked();
    entity.normal = normal_->isChecked();
    entity.nonDet = nonDet_->isChecked();
    entity.picture = picture_->pictureForSave();
    // Moving the goal mark and writing the entity succeed or fail together, also when the
    // entity or its task was deleted by another user meanwhile.
    try {
        records::saveEntity(entity, mode(), task_.taskName, storedName(), moveGoal);
    } catch (const kb::DbError &) {
        // After the message, false keeps the form open with its fields as typed, so the user can
        // try again.
        ui::Prompts::instance().error(this, QStringLiteral("Запись не прошла, попробуйте повторить"));
        return false;
    }
    return true;
}

namespace editors {

void EditFact(QWidget *parent, const TaskContext &task, records::EditMode mode, qint64 factId)
{
    TfEdFact form(parent, task, mode, factId);
    ui::execModal(&form);
}

}  // namespace editors
