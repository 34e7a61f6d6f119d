/*
 * Reads, writes, lists and removes topics in TTOPIC, and builds the topic choices for a task and
 * the main window's tree of topics and tasks. Each function runs its own kb::Query. Saving hands
 * the bound statement to writeRecord, with a name for its messages.
 */
#include "records/Topic.h"

#include "kb/Sql.h"

namespace records {

std::optional<Topic> loadTopic(qint64 id)
{
    kb::Query load(QStringLiteral("SELECT TOPIC_NAME ONAME, TOPIC_TEXT OTEXT,  TOPIC_KEY OKEY, TOPIC_PICTURE OPICTURE  FROM TTOPIC WHERE TOPIC_ID=") +
                   QString::number(id));
    load.open();
    if (load.eof())
        return std::nullopt;
    Topic topic;
    topic.id = id;
    // Blanks around the stored name are dropped, so the name read back may be shorter than the
    // column's text.
    topic.name = load.asString(QStringLiteral("ONAME")).trimmed();
    topic.text = kb::StreamToText(load, QStringLiteral("OTEXT"));
    topic.picture = load.asBlob(QStringLiteral("OPICTURE"));
    return topic;
}

void saveTopic(const Topic &topic, EditMode mode, const QString &storedName)
{
    kb::Query q;
    // Only the update has P4, the topic id; P0 to P3 are bound the same way in both modes.
    if (mode == EditMode::Adding) {
        q.setSql(QStringLiteral("INSERT INTO TTOPIC (TOPIC_NAME, TOPIC_TEXT, TOPIC_KEY, TOPIC_PICTURE) VALUES (:P0, :P1, :P2, :P3)"));
    } else {
        q.setSql(QStringLiteral("UPDATE TTOPIC  SET  TOPIC_NAME=:P0, TOPIC_TEXT=:P1, TOPIC_KEY=:P2, TOPIC_PICTURE=:P3  WHERE TOPIC_ID=:P4"));
        q.setInteger(QStringLiteral("P4"), topic.id);
    }
    q.setString(QStringLiteral("P0"), topic.name);
    q.setMemo(QStringLiteral("P1"), topic.text);
    // TOPIC_KEY is always written as 1; the Topic record has no field for it.
    q.setFloat(QStringLiteral("P2"), 1);
    q.setBlob(QStringLiteral("P3"), topic.picture);
    writeRecord(q, mode, QStringLiteral("TTOPIC"),
                mode == EditMode::Adding ? RecordName{QStringLiteral("новая тема")}
                                         : RecordName{QStringLiteral("Тема «%1»").arg(storedName)});
}

ListStatements topicList()
{
    // The shared text already ends in ORDER BY. The first statement adds TOPIC_NAME, without the
    // Russian collation that the choices and the tree use; the second leaves the order open for a
    // clicked column. Topics with id zero or below are left out.
    const QString select = QStringLiteral(
        "SELECT  TOPIC_NAME ONAME, TOPIC_TEXT OTEXT,  TOPIC_ID OID, TOPIC_KEY OKEY FROM TTOPIC  WHERE TOPIC_ID>0 ORDER BY ");
    return {select + QStringLiteral("TOPIC_NAME"), select};
}

Removal topicRemoval()
{
    Removal r;
    // The topic id completes the check, and any task under the topic refuses the deletion, its
    // name listed as a quoted line.
    r.checks = {{QStringLiteral("SELECT TASK_NAME FROM TTASK WHERE TOPIC_ID="),
                 QStringLiteral("Не удалены задачи этой темы : "), ListFormat::QuotedLines}};
    r.statements = {QStringLiteral("DELETE FROM TTOPIC WHERE TOPIC_ID=")};
    return r;
}

QList<TopicChoice> topicChoices()
{
    QList<TopicChoice> choices;
    // The id must be above 0, so topic 0 is not offered here, though the tree shows it.
    kb::Query topics(QStringLiteral("SELECT TOPIC_ID OID, TOPIC_NAME ONAME  FROM TTOPIC WHERE TOPIC_ID>0 ORDER BY TOPIC_NAME COLLATE RUSSIAN"));
    topics.open();
    for (; !topics.eof(); topics.next())
        choices.append({topics.asInteger(QStringLiteral("OID")), topics.asString(QStringLiteral("ONAME"))});
    return choices;
}

QList<TreeTopic> topicTree()
{
    QList<TreeTopic> tree;
    // TOPIC_ID>-1 takes in topic 0 as well, unlike the list and the choices.
    kb::Query topics(QStringLiteral("select TOPIC_NAME, TOPIC_ID from TTOPIC\n"
                                    "where TOPIC_ID>-1\n"
                                    " order by TOPIC_NAME COLLATE RUSSIAN"));
    topics.open();
    // One query object is reused, its statement replaced for each topic, so the tree costs one
    // query per topic plus one. A topic with no tasks still appears, with an empty task list.
    kb::Query tasks;
    for (; !topics.eof(); topics.next()) {
        TreeTopic topic{topics.asString(QStringLiteral("TOPIC_NAME")), {}};
        tasks.setSql(QStringLiteral("SELECT TASK_ID, TASK_NAME FROM TTASK  WHERE  TOPIC_ID=") +
                     QString::number(topics.asInteger(QStringLiteral("TOPIC_ID"))) +
                     QStringLiteral(" ORDER BY TASK_NAME COLLATE RUSSIAN"));
        tasks.open();
        for (; !tasks.eof(); tasks.next())
            topic.tasks.append({int(tasks.asInteger(QStringLiteral("TASK_ID"))), tasks.asString(QStringLiteral("TASK_NAME"))});
        tree.append(topic);
    }
    return tree;
}

}  // namespace records
