/*
 * A modal form for one value of an entity: the entity's name shown read-only, the value text, a
 * comment and a picture. FormShow shows the name given by the caller, then either loads the stored
 * value or clears the fields. save builds a records::Value tied to the entity id and passes it to
 * records::saveValue with the entity name and the name remembered at load.
 */
#include "editors/edValue.h"

#include "kb/Schema.h"
#include "kb/Sql.h"
#include "records/Value.h"
#include "ui/Modal.h"
#include "ui/PictureBox.h"
#include "ui/Prompts.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TfedValue::TfedValue(QWidget *parent, records::EditMode mode, qint64 valueId, qint64 factId, const QString &factName)
    : ui::EditForm(parent, QStringLiteral("EdValue"), mode, valueId, QStringLiteral("Сохранить")),
      factId_(factId), factName_(factName)
{
    setObjectName(QStringLiteral("fedValue"));
    auto *v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("Сущность"), this));
    entity_ = new QLabel(this);
    // Plain text keeps the entity name from being read as rich text; it can be selected but not
    // edited.
    entity_->setTextFormat(Qt::PlainText);
    entity_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    entity_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ui::makeBold(entity_);
    v->addWidget(entity_);
    auto *valueLabel = new QLabel(QStringLiteral("Значение"), this);
    value_ = new QLineEdit(this);
    value_->setObjectName(QStringLiteral("Edit1"));
    ui::makeBold(value_);
    // Values longer than the ValueMean column length cannot be typed.
    ui::limitLength(value_, kb::columnLength::ValueMean);
    valueLabel->setBuddy(value_);
    v->addWidget(valueLabel);
    v->addWidget(value_);
    auto *grid = new QGridLayout;
    auto *memoLabel = new QLabel(QStringLiteral("Комментарий"), this);
    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName(QStringLiteral("Memo1"));
    memoLabel->setBuddy(memo_);
    grid->addWidget(memoLabel, 0, 0);
    grid->addWidget(memo_, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Рисунок"), this), 0, 1);
    picture_ = new ui::PictureField(QSize(159, 145), QStringLiteral("Иллюстрация к значению"),
                                    QStringLiteral("jpg"), true, this, QStringLiteral("Загрузить "));
    grid->addWidget(picture_, 1, 1);
    grid->setColumnStretch(0, 1);
    v->addLayout(grid, 1);
    v->addLayout(buttonRow());

    resize(531, 331);
    setMinimumWidth(478);
    setFixedHeight(331);
}

void TfedValue::FormShow()
{
    entity_->setText(factName_);
    if (mode() == records::EditMode::Changing) {
        setWindowTitle(QStringLiteral("Редактирование значения"));
        const std::optional<records::Value> value = records::loadValue(recordId());
        if (!value) {
            // A missing value is reported and the fields are left as they were.
            recordNotFound({QStringLiteral("Значение"), records::RecordName::Neuter});
            return;
        }
        ui::setFieldText(value_, value->mean);
        // Remembered for save, which passes storedName() to saveValue.
        rememberName(value_->text());
        memo_->setPlainText(value->text);
        picture_->showStored(value->picture);
    } else {
        setWindowTitle(QStringLiteral("Ввод нового значения"));
        value_->clear();
        memo_->clear();
        picture_->showStored({});
    }
    value_->setFocus();
}

bool TfedValue::save()
{
    // An empty value text stops the save with the form open.
    if (value_->text().isEmpty()) {
        ui::Prompts::instance().warning(this, QStringLiteral("Введите название сущности"));
        return false;
    }
    // Fields in order: value id, entity id, value text, comment, picture.
    const records::Value value{recordId(), factId_, value_->text(), memo_->toPlainText(), picture_->pictureForSave()};
    try {
        // A new value belongs to its entity, which must still exist.
        records::saveValue(value, mode(), factName_, storedName());
    } catch (const kb::DbError &) {
        // Only database errors get this short message; the rethrow still carries the original
        // error on, and other exceptions pass untouched.
        ui::Prompts::instance().error(this, QStringLiteral("Запись не прошла"));
        throw;  // and the database's own text through the general error display
    }
    return true;
}

namespace editors {

void EditValue(QWidget *parent, records::EditMode mode, qint64 valueId, qint64 factId, const QString &factName)
{
    // The form lives on the stack only while ui::execModal runs.
    TfedValue form(parent, mode, valueId, factId, factName);
    ui::execModal(&form);
}

}  // namespace editors
