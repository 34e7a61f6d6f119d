/*
 * Fills a QTreeWidget with one root item per topic and one child per task, storing a TNRec in each
 * item's data so that currentNode() returns the task number and name without another lookup.
 * fill() rebuilds everything from records::topicTree() each time, so any earlier selection is
 * lost.
 */
#include "app/TaskTreePage.h"

#include "records/Topic.h"
#include "ui/CutOffToolTips.h"
#include "ui/Help.h"

#include <QIcon>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace app {

namespace {
// The single data role that carries TNRec: fill() writes it and currentNode() reads it.
constexpr int kTaskRole = Qt::UserRole;
}

TaskTreePage::TaskTreePage(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("TreeView1"));
    tree_->setHeaderHidden(true);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A long topic or task name cut off by the page tells itself whole.
    ui::showCutOffToolTips(tree_);
    layout->addWidget(tree_);
    setProperty(ui::helpPageProperty, QStringLiteral("main.html#tree"));
    connect(tree_, &QTreeWidget::itemClicked, this, &TaskTreePage::nodeChosen);
    // Enter on a node does what a click does, so the tree works from the keyboard.
    connect(tree_, &QTreeWidget::itemActivated, this, &TaskTreePage::nodeChosen);
}

void TaskTreePage::fill()
{
    tree_->clear();
    const QList<records::TreeTopic> topics = records::topicTree();
    const QIcon topicIcon = style()->standardIcon(QStyle::SP_DirIcon);
    QIcon taskIcon;
    // Task items show a file icon normally and an apply mark while selected, so the chosen task
    // stands out.
    taskIcon.addPixmap(style()->standardIcon(QStyle::SP_FileIcon).pixmap(16), QIcon::Normal);
    taskIcon.addPixmap(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(16), QIcon::Selected);
    for (const records::TreeTopic &topic : topics) {
        auto *root = new QTreeWidgetItem(tree_, {topic.name});
        // Topic items carry an empty TNRec, so a chosen topic reads back as task 0 with no name.
        root->setData(0, kTaskRole, QVariant::fromValue(TNRec{}));
        root->setIcon(0, topicIcon);
        for (const records::TreeTask &task : topic.tasks) {
            const TNRec rec{task.taskId, task.taskName};
            auto *node = new QTreeWidgetItem(root, {rec.taskName});
            node->setData(0, kTaskRole, QVariant::fromValue(rec));
            node->setIcon(0, taskIcon);
        }
    }
    tree_->expandAll();
    // Cleared after refilling, so currentNode() reports nothing until the user chooses a node.
    tree_->setCurrentItem(nullptr);
}

std::optional<TNRec> TaskTreePage::currentNode() const
{
    QTreeWidgetItem *node = tree_->currentItem();
    if (!node)
        return std::nullopt;
    return node->data(0, kTaskRole).value<TNRec>();
}

}  // namespace app
