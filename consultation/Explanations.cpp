/*
 * Holds the two explanation windows and the functions that open them modally. ShowWhy reads the
 * sitting's explanation from the default database and takes the chain of steps for the asked
 * entity. TfWhy then reveals those steps one at a time, each time its own button is pressed.
 * ShowWhyNot first checks that a sitting exists and that the entity belongs to its task, then
 * hands the explanation to TfWhyNot. TfWhyNot lists the entity's values and re-explains whichever
 * is chosen or typed. Both windows share the text pane set up by explanationPane.
 */
#include "consultation/Explanations.h"

#include "engine/Engine.h"
#include "engine/Expression.h"
#include "kb/Sql.h"
#include "ui/FormSize.h"
#include "ui/Modal.h"
#include "ui/Prompts.h"
#include "ui/ReportPane.h"
#include "ui/WaitCursor.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace consultation {

namespace {

// The pane wraps long explanation sentences to its width and never scrolls sideways.
ui::ReportPane *explanationPane(QWidget *parent)
{
    auto *pane = new ui::ReportPane(parent);
    pane->setObjectName(QStringLiteral("RichEdit1"));
    pane->setWordWrap(true);
    pane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return pane;
}

}  // namespace

TfWhy::TfWhy(QWidget *parent, std::vector<QStringList> steps) : QDialog(parent), steps_(std::move(steps))
{
    setObjectName(QStringLiteral("fWhy"));
    setWindowTitle(QStringLiteral("Почему?"));
    resize(640, 420);
    auto *layout = new QVBoxLayout(this);
    pane_ = explanationPane(this);
    layout->addWidget(pane_, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    // Alt+П, as beside the question: asked again, one step further up.
    why_ = new QPushButton(QStringLiteral("&Почему?"), this);
    why_->setObjectName(QStringLiteral("WhyButton"));
    why_->setToolTip(QStringLiteral("На шаг выше по цепочке правил: кому нужно заключение этого правила"));
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    bottom->addWidget(why_);
    bottom->addWidget(ok_);
    bottom->addStretch(1);
    layout->addLayout(bottom);
    connect(why_, &QPushButton::clicked, this, [this] { showNext(); });
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    ui::rememberFormSize(this, QStringLiteral("Why"));

    // An empty chain gets one fixed line, so the window never opens blank and the first showNext
    // always has a step to show.
    if (steps_.empty())
        steps_.push_back({QStringLiteral("Машина вывода не записала, почему задан этот вопрос.")});
    showNext();
}

// shown_ is the index of the next step to show. Each new step is separated from the previous one
// by a blank line and scrolled into view. For example, with three steps the constructor shows step
// one; two clicks bring shown_ to 3, and then OK becomes the default and takes the focus.
bool TfWhy::showNext()
{
    if (shown_ >= steps_.size())
        return false;
    const QStringList &step = steps_[shown_++];
    if (pane_->lineCount() > 0)
        pane_->addLine(QString());
    const qsizetype first = pane_->lineCount();
    for (qsizetype i = 0; i < step.size(); ++i)
        pane_->addLine(step[i], i == 0);
    pane_->scrollToLine(first);
    const bool more = shown_ < steps_.size();
    // While there is a step above, Enter asks again; at the top it closes the window.
    why_->setEnabled(more);
    why_->setDefault(more);
    ok_->setDefault(!more);
    (more ? why_ : ok_)->setFocus();
    return true;
}

// The wait cursor covers only the database read, not the modal window.
void ShowWhy(QWidget *parent, qint64 sitting, qint64 factId)
{
    std::vector<QStringList> steps;
    {
        ui::WaitCursor wait;
        steps = engine::Explanation::ofSitting(kb::defaultDb(), sitting).why(factId);
    }
    TfWhy form(parent, std::move(steps));
    ui::execModal(&form);
}

TfWhyNot::TfWhyNot(QWidget *parent, engine::Explanation explanation, qint64 factId)
    : QDialog(parent), explanation_(std::move(explanation)), factId_(factId)
{
    setObjectName(QStringLiteral("fWhyNot"));
    setWindowTitle(QStringLiteral("Почему не …?"));
    resize(640, 420);
    // An id unknown to the knowledge makes numeric_ false, so the window treats the entity as
    // symbolic.
    const engine::Fact *fact = explanation_.knowledge().fact(factId);
    numeric_ = fact && fact->numeric;

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *label = new QLabel(numeric_ ? QStringLiteral("&Число:") : QStringLiteral("&Значение:"), this);
    values_ = new QComboBox(this);
    values_->setObjectName(QStringLiteral("ValueBox"));
    values_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    values_->setMinimumContentsLength(24);
    label->setBuddy(values_);
    top->addWidget(label);
    top->addWidget(values_, 1);
    layout->addLayout(top);

    pane_ = explanationPane(this);
    layout->addWidget(pane_, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setDefault(true);
    bottom->addWidget(ok_);
    bottom->addStretch(1);
    layout->addLayout(bottom);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);

    // Each value with what the consultation gave it; the first one it did not give (or gave
    // below the threshold) is chosen, the one a user asks about.
    const double threshold = explanation_.threshold();
    int first = -1;
    for (const engine::Explanation::ValueState &v : explanation_.values(factId)) {
        QString text = v.text;
        if (!numeric_)
            text += v.found ? QStringLiteral(" — КД %1").arg(engine::cfText(v.cf)) : QStringLiteral(" — не получено");
        // A number is stored for numeric entries, where valueId is -1, and the value id otherwise.
        // explainChosen reads that id back from currentData.
        values_->addItem(text, v.valueId == -1 ? QVariant(v.number) : QVariant(v.valueId));
        if (first < 0 && (!v.found || v.cf < threshold - 1e-9))
            first = values_->count() - 1;
    }
    // For a numeric entity the combo becomes editable, and NoInsert keeps typed numbers out of the
    // list.
    if (numeric_) {
        // Any number may be asked about; those the consultation found are offered. Enter in
        // the field explains the number typed, so it must not close the window.
        ok_->setAutoDefault(false);
        ok_->setDefault(false);
        values_->setEditable(true);
        values_->setInsertPolicy(QComboBox::NoInsert);
        values_->lineEdit()->setPlaceholderText(QStringLiteral("число, например 36,6"));
        connect(values_->lineEdit(), &QLineEdit::returnPressed, this, [this] { explainChosen(); });
    }
    // The index is set before the signals are connected, so only the explicit explainChosen at the
    // end fills the pane. activated also re-explains when the same entry is picked again after
    // typing.
    values_->setCurrentIndex(first >= 0 ? first : 0);
    connect(values_, &QComboBox::activated, this, [this] { explainChosen(); });
    connect(values_, &QComboBox::currentIndexChanged, this, [this] { explainChosen(); });
    ui::rememberFormSize(this, QStringLiteral("WhyNot"));
    values_->setFocus();
    explainChosen();
}

// For a numeric entity the current text, whether typed or picked, is parsed with parseDecimal.
// Empty or unparsable text gives a one-line prompt instead of an explanation. The pane is rebuilt
// from scratch and scrolled to the top.
void TfWhyNot::explainChosen()
{
    QStringList lines;
    if (numeric_) {
        double number = 0;
        const QString typed = values_->currentText().trimmed();
        if (typed.isEmpty())
            lines << QStringLiteral("Введите число, о котором спросить.");
        else if (!engine::parseDecimal(typed, &number))
            lines << QStringLiteral("«%1» не является числом.").arg(typed);
        else
            lines = explanation_.whyNotNumber(factId_, number);
    } else if (values_->count() == 0) {
        lines << QStringLiteral("У этой сущности нет допустимых значений.");
    } else {
        lines = explanation_.whyNot(factId_, values_->currentData().toLongLong());
    }
    pane_->clearLines();
    for (qsizetype i = 0; i < lines.size(); ++i)
        pane_->addLine(lines[i], i == 0);
    pane_->scrollToStart();
}

// A sitting id of 0 or less means no consultation, and the user is told so without a window. The
// entity must also be in the sitting's knowledge before the explanation is moved into the form.
void ShowWhyNot(QWidget *parent, qint64 sitting, qint64 factId)
{
    if (sitting <= 0) {
        ui::Prompts::instance().info(parent, QStringLiteral("Консультация ещё не проводилась: объяснять нечего."));
        return;
    }
    std::optional<engine::Explanation> read;
    {
        ui::WaitCursor wait;
        read = engine::Explanation::ofSitting(kb::defaultDb(), sitting);
    }
    engine::Explanation explanation = std::move(*read);
    if (!explanation.knowledge().fact(factId)) {
        ui::Prompts::instance().info(parent, QStringLiteral("Эта сущность не из задачи последней консультации: "
                                                            "объяснять нечего."));
        return;
    }
    TfWhyNot form(parent, std::move(explanation), factId);
    ui::execModal(&form);
}

}  // namespace consultation
