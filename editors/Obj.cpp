/*
 * Shows the entities of one task in the generic list form, which calls back deleteQuestion,
 * editRecord, RText and FormClose. The constructor configures the columns, the task's statement,
 * the captions, the repositioning and the removal. It then puts delegates on the grid that show
 * stored codes as names or Да/Нет, and a proxy that bolds goal rows. RText writes each field of
 * the current entity into the pane, and closing rebuilds the task's graph. factQuestion serves
 * both the list's own question and FactDeletionQuestion.
 */
#include "editors/Obj.h"

#include "editors/EdFact.h"
#include "kb/Codes.h"
#include "network/DataModule.h"
#include "records/Entity.h"
#include "ui/Delegates.h"
#include "ui/DetailPane.h"
#include "ui/Modal.h"
#include "ui/WaitCursor.h"


namespace {

QString factQuestion(const QString &name)
{
    // For example, the name Температура gives: Вы уверены, что нужно удалить объект "Температура"?
    return QStringLiteral("Вы уверены, что нужно удалить объект \"") + name + QStringLiteral("\"?");
}

QString yesNo(bool yes) { return yes ? QStringLiteral("Да") : QStringLiteral("Нет"); }

}  // namespace

TfObj::TfObj(QWidget *parent, const editors::TaskContext &task)
    : ui::ListForm(parent, QStringLiteral("Object")), task_(task)
{
    setObjectName(QStringLiteral("fObj"));
    setWindowTitle(QStringLiteral("Сущности"));
    resize(680, 384);
    setMinimumSize(570, 370);
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    setColumns({{QStringLiteral("INAME"), QStringLiteral("Сущность"), 132, left, left},
                {QStringLiteral("ISHORT"), QStringLiteral("Кратое имя"), 84, left, left},
                {QStringLiteral("ICOMPLEX"), QStringLiteral("Сложность"), 67, left, left},
                {QStringLiteral("IMULTY"), QStringLiteral("Многозначный"), 0, left, left},
                {QStringLiteral("INORMAL"), QStringLiteral("Нормализовать"), 0, left, left},
                {QStringLiteral("NON_DET"), QStringLiteral("Ответ детерминирован"), 0, left, left}},
               true);
    const records::ListStatements list = records::entityList(task_.taskId);
    setStatements(list.sql, list.sortPrefix);
    setMenuCaptions(QStringLiteral("Добавить сущность"), QStringLiteral("Убрать сущность"),
                    QStringLiteral("Изменить сущность"));
    setRepositioning(ui::Reposition::First, ui::Reposition::SameOid, ui::Reposition::First);
    // The same checks and statements as the network's menu.
    setRemoval(records::entityRemoval());
    // The grid is reached with the mouse and the shortcuts; Tab goes past it.
    grid()->setFocusPolicy(Qt::ClickFocus);
    // The grid keeps the stored codes; the eye reads names, "Да" and "Нет", the goal in bold.
    ui::RecordGrid *g = grid();
    g->setColumnDelegate(QStringLiteral("ICOMPLEX"), new ui::ComplexityDelegate(g));
    // Any nonzero code shows as Да, and zero shows as Нет.
    const auto set = [](qint64 v) { return v != 0; };
    g->setColumnDelegate(QStringLiteral("IMULTY"), new ui::YesNoDelegate(set, g));
    g->setColumnDelegate(QStringLiteral("INORMAL"), new ui::YesNoDelegate(set, g));
    // The column tells whether the answer is deterministic.
    g->setColumnDelegate(QStringLiteral("NON_DET"), new ui::YesNoDelegate([](qint64 v) { return v != 1; }, g));
    // The row's weight follows IGOAL, a column the grid does not show.
    g->setPresentation(new ui::BoldRowsProxy(
        QStringLiteral("IGOAL"), [](const QVariant &goal) { return kb::wholeNumber(goal) >= 1; }, g));
    pane()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

QString TfObj::deleteQuestion() const
{
    return factQuestion(grid()->text(QStringLiteral("INAME")));
}

void TfObj::editRecord(records::EditMode mode, qint64 id) { editors::EditFact(this, task_, mode, id); }

void TfObj::RText()
{
    ui::DetailPane *p = pane();
    ui::RecordGrid *g = grid();
    p->clearLines();
    const bool any = !g->isEmpty();
    // Reads a field as a number, for the flags and the complexity code.
    auto number = [g](const char *field) { return g->value(QString::fromLatin1(field)).toLongLong(); };
    // An empty list shows the labels with empty values.
    auto yn = [any](bool yes) { return any ? yesNo(yes) : QString(); };
    p->pair(QStringLiteral("Задача :"), task_.taskName);
    p->pair(QStringLiteral("Название сущности :"), g->text(QStringLiteral("INAME")));
    p->pair(QStringLiteral("Краткое название :"), g->text(QStringLiteral("ISHORT")));
    p->pair(QStringLiteral("Описание сущности :"), ui::memoText(g->value(QStringLiteral("ITEXT"))).trimmed());
    p->pair(QStringLiteral("Многозначный :"), yn(number("IMULTY") > 0));
    p->pair(QStringLiteral("Вопрос :"), g->text(QStringLiteral("IQUESTION")));
    p->pair(QStringLiteral("Алиас :"), g->text(QStringLiteral("IALIAS")) + QLatin1Char(' '));
    // This is guarded like the flags, so an empty list leaves the complexity blank instead of
    // naming a code.
    p->pair(QStringLiteral("Сложность :"), any ? kb::complexityName(int(number("ICOMPLEX"))) : QString());
    p->pair(QStringLiteral("Нормализуется коэффициент достоверности :"), yn(number("INORMAL") > 0));
    p->pair(QStringLiteral("Ответ детерминирован :"), yn(number("NON_DET") == 0));
    // IGOAL above zero counts as a goal here, as it does for the bold rows.
    p->pair(QStringLiteral("Выводится как результат :"), yn(number("IGOAL") > 0));
}

void TfObj::FormClose()
{
    // The wait cursor stays until the rebuild returns.
    ui::WaitCursor wait;
    TDataModule1::instance().FreshGraph(task_.taskId);
}

namespace editors {

void ShowFacts(QWidget *parent, const TaskContext &task)
{
    // The form lives on the stack until the modal run returns.
    TfObj form(parent, task);
    ui::execModal(&form);
}

QString FactDeletionQuestion(qint64 factId)
{
    // The name is looked up by id, so the question can be asked without the list being open.
    return factQuestion(records::entityName(factId));
}

}  // namespace editors
