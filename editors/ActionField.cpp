/*
 * Lays out the line edit and the "F" button in a row without margins, with the edit taking all
 * spare width. The button runs the function master, and its choice is inserted into the edit.
 * check() parses the text against the numeric entity names of a task and, on a fault, lets the
 * user either save anyway or return to the fault's position.
 */
#include "editors/ActionField.h"

#include "editors/MasterFunc.h"
#include "engine/Expression.h"
#include "records/Entity.h"
#include "ui/Guard.h"
#include "ui/Prompts.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

namespace editors {

ActionField::ActionField(QWidget *parent) : QWidget(parent)
{
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("Edit1"));
    button_ = new QToolButton(this);
    button_->setObjectName(QStringLiteral("SpeedButton1"));
    button_->setText(QStringLiteral("F"));
    button_->setToolTip(QStringLiteral("Мастер функций"));
    h->addWidget(edit_, 1);
    h->addWidget(button_);
    // Focus given to the whole field, by tabbing or by setFocus(), goes straight to the line edit.
    setFocusProxy(edit_);
    ui::connectGuarded(button_, &QToolButton::clicked, this, [this] { openMaster(); });
}

QString ActionField::text() const { return edit_->text(); }

void ActionField::setText(const QString &text) { edit_->setText(text); }

void ActionField::openMaster() { insertFunction(edit_, ShowFunctionMaster(this)); }

bool ActionField::check(int taskId)
{
    // The expression's references are checked against this list, so a name outside the task's
    // numeric entities counts as a fault.
    const QStringList numeric = records::numericShortNames(taskId);
    int position = 0;
    const QString fault = engine::checkExpression(edit_->text(), &numeric, &position);
    if (fault.isEmpty())
        return true;
    const QString question = QStringLiteral("Машина вывода не сможет вычислить действие \"") + edit_->text() +
                             QStringLiteral("\":\n") + fault +
                             QStringLiteral("\n\nСохранить всё равно? (\"Нет\" — вернуться и исправить)");
    // A yes from the user accepts the faulty text for saving.
    if (ui::Prompts::instance().ask(this, question))
        return true;
    edit_->setFocus();
    // The position is taken as 1-based, with 0 meaning no known place. A position of 5 puts the
    // cursor at index 4, before the fifth character.
    if (position > 0)
        edit_->setCursorPosition(position - 1);
    return false;
}

}  // namespace editors
