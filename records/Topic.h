#pragma once
// Topics: the topic record with its load, save and removal, the topic list's statement and the
// topics and tasks of the main window's tree.

#include "records/Record.h"

#include <QByteArray>

#include <optional>

namespace records {

struct Topic {
    qint64 id = 0;
    QString name;
    QString text;
    QByteArray picture;
};

// The stored topic, none when there is no such topic.
std::optional<Topic> loadTopic(qint64 id);
// Writes the topic (topic.id when changing). `storedName` is the name as loaded, for the
// message when another user deleted the topic meanwhile.
void saveTopic(const Topic &topic, EditMode mode, const QString &storedName);

// The topic list, by name until a title is clicked.
ListStatements topicList();
// A topic with tasks is not deleted.
Removal topicRemoval();

// The topics a task may go under (number and name), in Russian order.
struct TopicChoice {
    qint64 id = 0;
    QString name;
};
QList<TopicChoice> topicChoices();

// The tree of the main window: every topic (TOPIC_ID > -1) in Russian order, each with its
// tasks in Russian order.
struct TreeTask {
    qint64 taskId = 0;
    QString taskName;
};
struct TreeTopic {
    QString name;
    QList<TreeTask> tasks;
};
QList<TreeTopic> topicTree();

}  // namespace records
