/*
 * Shows the topics in a modal list built on ui::ListForm, with one name column. The overrides
 * supply the deletion question, the call to the topic editor and a pane with the topic's name and
 * description.
 */
#include "editors/Topic.h"

#include "editors/EdTopic.h"
#include "records/Topic.h"
#include "ui/DetailPane.h"
#include "ui/Modal.h"

TfTopic::TfTopic(QWidget *parent) : ui::ListForm(parent, QStringLiteral("Topic"))
{
    setObjectName(QStringLiteral("fTopic"));
    setWindowTitle(QStringLiteral("Темы"));
    resize(614, 348);
    setMinimumSize(600, 300);
    setColumns({{QStringLiteral("ONAME"), QStringLiteral("Тема"), 392}}, true);
    const records::ListStatements list = records::topicList();
    setStatements(list.sql, list.sortPrefix);
    setMenuCaptions(QStringLiteral("Добавить тему"), QStringLiteral("Удалить тему"),
                    QStringLiteral("Изменить тему"));
    // An add and a change both return to a remembered row; a deletion returns to the first row.
    setRepositioning(ui::Reposition::Remembered, ui::Reposition::Remembered, ui::Reposition::First);
    setRemoval(records::topicRemoval());
}

QString TfTopic::deleteQuestion() const
{
    // The topic is named by its ONAME, in quotes, so the question identifies the row about to be
    // deleted.
    return ui::deletionQuestion(QStringLiteral("Тема ") + ui::quotedText(grid()->text(QStringLiteral("ONAME"))));
}

void TfTopic::editRecord(records::EditMode mode, qint64 id) { editors::EditTopic(this, mode, id); }

void TfTopic::RText()
{
    ui::DetailPane *p = pane();
    p->clearLines();
    p->pair(QStringLiteral("Тема :"), grid()->text(QStringLiteral("ONAME")));
    // OTEXT is a memo field, shown through memoText.
    p->pair(QStringLiteral("Описание темы : "), ui::memoText(grid()->value(QStringLiteral("OTEXT"))));
}

namespace editors {

void ShowTopics(QWidget *parent)
{
    TfTopic form(parent);
    ui::execModal(&form);
}

}  // namespace editors
