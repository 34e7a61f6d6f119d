#pragma once
// The page "Темы, задачи" of the main window: every topic with its tasks (records/Topic.h
// reads them). A click on a node, or Enter on it, is passed on as a signal; the page knows
// nothing of what the window does with the chosen task.

#include <QMetaType>
#include <QString>
#include <QWidget>

#include <optional>

class QTreeWidget;

// Tree node data: the task number (0 for a topic node) and the task name (empty for a topic).
struct TNRec {
    qint64 taskId = 0;
    QString taskName;
};
Q_DECLARE_METATYPE(TNRec)

namespace app {

class TaskTreePage : public QWidget {
    Q_OBJECT
public:
    explicit TaskTreePage(QWidget *parent = nullptr);

    QTreeWidget *tree() const { return tree_; }

    // Reads the topics and tasks again and shows them expanded, no node current.
    void fill();
    // The current node (a topic's has task 0); none while no node is current.
    std::optional<TNRec> currentNode() const;

signals:
    // The user chose the current node (a click, or Enter).
    void nodeChosen();

private:
    QTreeWidget *tree_;
};

}  // namespace app
