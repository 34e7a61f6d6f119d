/*
 * A modal form that adds or changes a metarule by choosing its source and target subtask from two
 * lists. FormShow fills both lists from one statement for the task, with each entry carrying the
 * subtask's OID. For a change it then selects the stored pair passed to the constructor. save
 * refuses when the task has no subtasks or either list has no selection. Otherwise it writes the
 * task and the two chosen OIDs, passing along the task name and the shown subtask names.
 */
#include "editors/EdMeta.h"

#include "editors/Choices.h"
#include "records/Metarule.h"
#include "ui/Modal.h"
#include "ui/Prompts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <utility>

namespace {

// This is shown when the source list is empty; both lists are filled from the same statement, so
// the target list is then empty too.
const QString kNoSubtasks = QStringLiteral("В текущей задаче нет подзадач, а метаправило переходит от одной подзадачи "
                                           "к другой. Сначала введите подзадачи задачи.");

}  // namespace

TfedMeta::TfedMeta(QWidget *parent, const editors::TaskContext &task, records::EditMode mode, qint64 metaId, qint64 target,
                   qint64 source)
    : ui::EditForm(parent, QStringLiteral("EdMeta"), mode, metaId, QStringLiteral("Сохранить")), task_(task),
      storedTarget_(target), storedSource_(source)
{
    setObjectName(QStringLiteral("fedMeta"));
    auto *v = new QVBoxLayout(this);
    auto *g = new QGridLayout;
    auto label = [this](const QString &caption, QWidget *buddy) { return ui::buddyLabel(caption, buddy, this); };
    number_ = ui::shownField(QStringLiteral("Edit1"), this);
    number_->setMaximumWidth(90);
    g->addWidget(label(QStringLiteral("Метаправило №"), number_), 0, 0);
    g->addWidget(number_, 0, 1, Qt::AlignLeft);
    source_ = editors::choiceList(this);
    source_->setObjectName(QStringLiteral("ComboBox1"));
    g->addWidget(label(QStringLiteral("Из подзадачи"), source_), 1, 0);
    g->addWidget(source_, 1, 1);
    target_ = editors::choiceList(this);
    target_->setObjectName(QStringLiteral("ComboBox2"));
    g->addWidget(label(QStringLiteral("перейти на подзадачу"), target_), 2, 0);
    g->addWidget(target_, 2, 1);
    g->setColumnStretch(1, 1);
    v->addLayout(g);
    v->addStretch(1);
    v->addLayout(buttonRow());

    setWindowTitle(mode == records::EditMode::Adding ? QStringLiteral("Ввод нового метаправила") : QStringLiteral("Редактирование метаправила"));
    resize(536, 205);
    setMinimumWidth(500);
    setFixedHeight(205);
}

void TfedMeta::FormShow()
{
    const QString sql = records::metaSubtaskChoicesSql(task_.taskId);
    // Both lists get the same entries, and the first one is preselected, so a new metarule starts
    // with a choice in each list.
    for (QComboBox *list : {source_, target_}) {
        list->clear();
        if (editors::fillChoices(list, sql, QStringLiteral("INAME"), QStringLiteral("OID")) > 0)
            list->setCurrentIndex(0);
        // fitPopup widens each open list to its longest subtask name.
        editors::fitPopup(list);
    }
    if (mode() == records::EditMode::Changing) {
        number_->setText(QString::number(recordId()));
        // A stored subtask that is not in the list any more leaves its list without a choice,
        // so that saving cannot put another subtask in its place unseen.
        editors::selectChoice(target_, storedTarget_);
        editors::selectChoice(source_, storedSource_);
    } else {
        number_->setText(QStringLiteral("...."));
    }
    source_->setFocus();
}

bool TfedMeta::save()
{
    ui::Prompts &prompts = ui::Prompts::instance();
    // Checking the source list alone covers both lists, since they hold the same rows.
    if (source_->count() == 0) {
        prompts.warning(this, kNoSubtasks);
        return false;
    }
    for (auto [list, caption] : {std::pair{source_, QStringLiteral("Из подзадачи")},
                                 std::pair{target_, QStringLiteral("перейти на подзадачу")}}) {
        // currentIndex is -1 when selectChoice found no stored subtask; for example, a source
        // deleted since the metarule was written leaves that list blank and stops the save here.
        if (list->currentIndex() < 0) {
            prompts.warning(this, QStringLiteral("Не выбрана подзадача. Выберите её в списке \"") + caption +
                                      QStringLiteral("\"."));
            // Focus goes to the list that lacks a choice, so the user can pick there at once.
            list->setFocus();
            return false;
        }
    }
    // chosenNumber gives the OID carried by each selected entry.
    const records::Metarule meta{recordId(), task_.taskId, editors::chosenNumber(source_), editors::chosenNumber(target_)};
    // The metarule refers to its task and its two subtasks: another user may have deleted any
    // of them since the lists were filled.
    records::saveMetarule(meta, mode(), {task_.taskName, source_->currentText(), target_->currentText()});
    return true;
}

namespace editors {

void EditMetarule(QWidget *parent, const TaskContext &task, records::EditMode mode, qint64 metaId, qint64 target,
                  qint64 source)
{
    TfedMeta form(parent, task, mode, metaId, target, source);
    ui::execModal(&form);
}

}  // namespace editors
