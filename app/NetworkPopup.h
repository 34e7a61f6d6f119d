#pragma once
// The menu of the network picture: what a press on the picture hit decides which items show;
// its commands view, add, change or delete the entity or rule under the pointer, or open the
// editors of its values and conditions. It is the one place that reaches the editors, the
// views and the network together. After a change it asks for the network to be rebuilt.

#include "network/HitTest.h"

#include <QMenu>

#include <array>

namespace ui {
struct Workbench;
}

class NetworkPopup : public QMenu {
    Q_OBJECT
public:
    enum Item {
        ShowFact,
        ShowRule,
        Separator,
        AddFact,
        EditFact,
        DeleteFact,
        EditValues,
        AddRule,
        EditRule,
        DeleteRule,
        EditConditions,
        RulesByFact,
        ItemCount
    };

    NetworkPopup(ui::Workbench &state, QWidget *parent);

    // Shows the items of the kinds the press hit ("Добавить сущность" alone when it hit none).
    // While a dialogue runs the knowledge base is not changed: only the views are enabled.
    void prepare(const network::Hit &hit);
    QAction *item(Item which) const { return items_[which]; }
    // The captions of the items shown now, in order ("-" for the separator).
    QStringList shownItems() const;

    // Runs a command as its item does (inside the general error display).
    void run(Item which);
    // The network builds counted when the last command began (TDataModule1::builds()): the
    // rebuild after it is spared when its own form rebuilt from the knowledge as it stands.
    qint64 buildsBeforeCommand() const { return buildsBefore_; }

signals:
    // The knowledge base changed: the network is rebuilt and the picture refreshed.
    void changed();

private:
    void deleteFact();
    void deleteRule();

    ui::Workbench &state_;
    std::array<QAction *, ItemCount> items_{};
    qint64 buildsBefore_ = 0;
};
