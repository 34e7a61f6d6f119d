/*
 * A modal form that adds or changes a topic: a name, a text and a picture. FormShow clears the
 * fields for a new topic, or loads the stored one and reports a missing record. save checks the
 * name, writes the topic in one call and keeps the form open on a database error.
 */
#include "editors/EdTopic.h"

#include "kb/Schema.h"
#include "kb/Sql.h"
#include "records/Topic.h"
#include "ui/Modal.h"
#include "ui/PictureBox.h"
#include "ui/Prompts.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TfEdTopic::TfEdTopic(QWidget *parent, records::EditMode mode, qint64 topicId)
    : ui::EditForm(parent, QStringLiteral("EdTopic"), mode, topicId, QStringLiteral("&Сохранить"))
{
    setObjectName(QStringLiteral("fEdTopic"));
    auto *v = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("Тема"), this);
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("Edit1"));
    ui::makeBold(name_);
    ui::limitLength(name_, kb::columnLength::TopicName);
    label->setBuddy(name_);
    v->addWidget(label);
    v->addWidget(name_);
    auto *h = new QHBoxLayout;
    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName(QStringLiteral("Memo1"));
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    h->addWidget(memo_, 1);
    picture_ = new ui::PictureField(QSize(149, 149), QStringLiteral("Иллюстрация к теме"),
                                    QStringLiteral("bmp"), true, this);
    h->addWidget(picture_);
    v->addLayout(h, 1);
    v->addLayout(buttonRow());

    resize(540, 293);
    setMinimumWidth(452);
    setFixedHeight(293);
}

void TfEdTopic::FormShow()
{
    // A new topic only needs its fields cleared and its title set; nothing is loaded.
    if (mode() == records::EditMode::Adding) {
        setWindowTitle(QStringLiteral("Ввод новой темы"));
        name_->clear();
        memo_->clear();
        picture_->showStored({});
        return;
    }
    setWindowTitle(QStringLiteral("Редактирование темы"));
    const std::optional<records::Topic> topic = records::loadTopic(recordId());
    if (!topic) {
        recordNotFound({QStringLiteral("Тема")});
        return;
    }
    ui::setFieldText(name_, topic->name);
    // The loaded name is kept, and save passes it to saveTopic as storedName.
    rememberName(name_->text());
    memo_->setPlainText(topic->text);
    picture_->showStored(topic->picture);
}

bool TfEdTopic::save()
{
    // A refused or failed save keeps the form open with what was typed.
    if (name_->text().isEmpty()) {
        ui::Prompts::instance().warning(this, QStringLiteral("Введите название темы"));
        return false;
    }
    // Unlike subtasks and entities, a topic is saved with no task number: the record holds only
    // its id, name, text and picture.
    const records::Topic topic{recordId(), name_->text(), memo_->toPlainText(), picture_->pictureForSave()};
    try {
        records::saveTopic(topic, mode(), storedName());
    } catch (const kb::DbError &) {
        ui::Prompts::instance().error(this, QStringLiteral("Запись не прошла"));
        return false;
    }
    return true;
}

namespace editors {

void EditTopic(QWidget *parent, records::EditMode mode, qint64 topicId)
{
    TfEdTopic form(parent, mode, topicId);
    // The form lives on the stack only for the modal run.
    ui::execModal(&form);
}

}  // namespace editors
