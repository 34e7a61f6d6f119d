/*
 * Builds the dialogue panel and keeps it in step with one Consultation. ShowAnswer reads the
 * consultation's current question and shows either the list of values or the number field. Accept
 * and StepBack pass the user's choice or a step back to the consultation, then refresh the
 * commands and signal the host. The visible answer page, not the question, decides which kind of
 * answer Accept sends. Every command's enabled state comes from running_ together with the
 * consultation's own state, so the host must call setRunning when a dialogue starts and ends.
 */
#include "consultation/Dialog.h"

#include "consultation/Consultation.h"
#include "consultation/Explanations.h"
#include "ui/Guard.h"
#include "ui/Prompts.h"
#include "ui/WaitCursor.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

using ui::WaitCursor;

TDialogPanel::TDialogPanel(consultation::Consultation &consultation, QWidget *parent)
    : QWidget(parent), consultation_(consultation)
{
    setObjectName(QStringLiteral("DialogPanel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);

    // Neither the question nor the answer area can be dragged shut, so the user always has both a
    // question and a place to answer it.
    splitter_ = new QSplitter(Qt::Vertical, this);
    splitter_->setChildrenCollapsible(false);
    // The question, and under it, at its right, "Почему?" (Alt+П; F1 is the manual's).
    auto *questionBox = new QWidget(splitter_);
    auto *questionLayout = new QVBoxLayout(questionBox);
    questionLayout->setContentsMargins(0, 0, 0, 0);
    questionLayout->setSpacing(2);
    questionPane_ = new QTextEdit(questionBox);
    questionPane_->setObjectName(QStringLiteral("RichEdit1"));
    questionPane_->setAcceptRichText(false);
    // The question is the knowledge base's text: read and copied, never typed over.
    questionPane_->setReadOnly(true);
    questionPane_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    questionLayout->addWidget(questionPane_, 1);
    auto *whyRow = new QHBoxLayout;
    whyRow->addStretch(1);
    whyButton_ = new QPushButton(QStringLiteral("&Почему?"), questionBox);
    whyButton_->setObjectName(QStringLiteral("WhyButton"));
    whyButton_->setAutoDefault(true);
    whyButton_->setToolTip(QStringLiteral("Почему задан этот вопрос: правило, которому нужен ответ, и цепочка правил до цели"));
    whyRow->addWidget(whyButton_);
    questionLayout->addLayout(whyRow);

    // The stack has two pages, the value list in its group box and the number page. Accept later
    // compares the current page with answerGroup_ to tell a symbolic answer from a numeric one.
    answerArea_ = new QStackedWidget(splitter_);
    answerGroup_ = new QGroupBox(QStringLiteral("Ответ"), answerArea_);
    answerGroup_->setObjectName(QStringLiteral("AnswerGroup"));
    auto *groupLayout = new QVBoxLayout(answerGroup_);
    groupLayout->setContentsMargins(4, 4, 4, 4);
    answerList_ = new QListWidget(answerGroup_);
    answerList_->setObjectName(QStringLiteral("AnswerList"));
    answerList_->setSelectionMode(QAbstractItemView::SingleSelection);
    groupLayout->addWidget(answerList_);
    answerArea_->addWidget(answerGroup_);

    numberPage_ = new QWidget(answerArea_);
    auto *numberLayout = new QVBoxLayout(numberPage_);
    numberLayout->setContentsMargins(4, 8, 4, 4);
    numberField_ = new QLineEdit(numberPage_);
    numberField_->setObjectName(QStringLiteral("NumberField"));
    QFont bold = numberField_->font();
    bold.setBold(true);
    numberField_->setFont(bold);
    numberField_->setPlaceholderText(QStringLiteral("число, например 36,6"));
    numberLayout->addWidget(numberField_);
    numberLayout->addStretch(1);
    answerArea_->addWidget(numberPage_);
    splitter_->addWidget(questionBox);
    splitter_->addWidget(answerArea_);
    // The question (with its explanatory text) gets the larger share; a list of values
    // rarely needs more than a few lines.
    splitter_->setStretchFactor(0, 3);
    splitter_->setStretchFactor(1, 2);
    layout->addWidget(splitter_, 1);

    certaintyGroup_ = new QGroupBox(QStringLiteral("Достоверность(%)"), this);
    certaintyGroup_->setObjectName(QStringLiteral("CertaintyGroup"));
    auto *certaintyLayout = new QHBoxLayout(certaintyGroup_);
    certainty_ = new QButtonGroup(certaintyGroup_);
    // Each radio button's id is its own percentage, so checkedId() yields the trust directly:
    // choosing "75" makes Accept send 75.
    for (int trust : {100, 75, 50}) {
        auto *button = new QRadioButton(QString::number(trust), certaintyGroup_);
        certainty_->addButton(button, trust);
        certaintyLayout->addWidget(button);
    }
    // One button starts checked, and an exclusive group keeps exactly one checked from then on.
    // The group stays hidden until a question has nonDet set.
    certainty_->button(100)->setChecked(true);
    certaintyGroup_->hide();
    layout->addWidget(certaintyGroup_);

    auto *buttons = new QHBoxLayout;
    acceptButton_ = new QPushButton(QStringLiteral("Принять"), this);
    acceptButton_->setObjectName(QStringLiteral("AcceptButton"));
    // Enter on the focused button accepts (the numeric field passes the focus to it).
    acceptButton_->setAutoDefault(true);
    backButton_ = new QPushButton(QStringLiteral("Шаг назад"), this);
    backButton_->setObjectName(QStringLiteral("BackButton"));
    backButton_->setAutoDefault(true);
    finishButton_ = new QPushButton(QStringLiteral("Окончить"), this);
    finishButton_->setObjectName(QStringLiteral("FinishButton"));
    finishButton_->setAutoDefault(true);
    // The three commands sit side by side in one row under the answer area.
    for (QPushButton *b : {acceptButton_, backButton_, finishButton_}) {
        b->setMinimumWidth(0);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    // "Окончить" is the window's cancel button: Esc presses it while it is enabled.
    escape_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape_->setContext(Qt::WindowShortcut);
    // Pressing Esc goes through the button's own click path. It is ignored while "Окончить" is
    // disabled, and updateCommands also disables the shortcut when no dialogue runs.
    connect(escape_, &QShortcut::activated, this, [this] {
        if (finishButton_->isEnabled())
            finishButton_->click();
    });

    connect(acceptButton_, &QPushButton::clicked, this, [this] { Accept(); });
    connect(backButton_, &QPushButton::clicked, this, [this] { StepBack(); });
    connect(finishButton_, &QPushButton::clicked, this, [this] { emit finishRequested(); });
    connect(whyButton_, &QPushButton::clicked, this, [this] { Why(); });
    // Enter in the number field does not answer at once. It moves the focus to the auto-default
    // "Принять", so a second Enter accepts.
    connect(numberField_, &QLineEdit::returnPressed, this, [this] { acceptButton_->setFocus(); });
    // Enter or a double click on a value answers with it.
    connect(answerList_, &QListWidget::itemActivated, this, [this] {
        if (acceptButton_->isEnabled())
            Accept();
    });

    // The panel opens on the number page with every command disabled until the host calls
    // setRunning(true).
    answerArea_->setCurrentWidget(numberPage_);
    setRunning(false);
}

// The flag is stored before the refresh because updateCommands reads it.
void TDialogPanel::setRunning(bool running)
{
    running_ = running;
    updateCommands();
}

// "Шаг назад" also needs an answer to take back. "Почему?" needs a question asked, and asked()
// equal to 0 means none is.
void TDialogPanel::updateCommands()
{
    acceptButton_->setEnabled(running_);
    finishButton_->setEnabled(running_);
    backButton_->setEnabled(running_ && consultation_.canStepBack());
    whyButton_->setEnabled(running_ && consultation_.asked() != 0);
    escape_->setEnabled(running_);
}

// The conditions are checked again inside because Why is public and can be called without the
// button. The work runs inside ui::guarded so that failures go through the general error display.
void TDialogPanel::Why()
{
    ui::guarded(this, [this] {
        if (!running_ || consultation_.asked() == 0)
            return;
        // From the sitting's own answers, as the engine replays them: the chain as it stood
        // when this question came.
        consultation::ShowWhy(window(), consultation_.sitting(), consultation_.asked());
    });
}

// The number field's text and the chosen certainty are left as they are.
void TDialogPanel::clearDialog()
{
    answerList_->clear();
    questionPane_->clear();
}

// The pane gets the explanatory text in normal weight, then a new block, then the question in
// bold. Explanatory text made only of whitespace is skipped, so no empty first paragraph appears.
void TDialogPanel::ShowAnswer()
{
    const consultation::Question &q = consultation_.question();
    questionPane_->clear();
    // The certainty chosen last stays chosen from question to question.
    certaintyGroup_->setVisible(q.nonDet);

    QTextCursor cursor(questionPane_->document());
    QTextCharFormat regular;
    regular.setFontWeight(QFont::Normal);
    QTextCharFormat strong;
    strong.setFontWeight(QFont::Bold);
    if (!q.text.trimmed().isEmpty()) {
        cursor.insertText(q.text, regular);
        cursor.insertBlock();
    }
    cursor.insertText(q.question, strong);

    // Each value's meaning is shown and its id is kept under Qt::UserRole for Accept. The first
    // row is preselected, so Enter answers with it. With no values nothing is current, and Accept
    // then sends id 0.
    if (q.symbolic()) {
        answerArea_->setCurrentWidget(answerGroup_);
        answerList_->clear();
        for (const consultation::AnswerValue &v : q.values) {
            auto *item = new QListWidgetItem(v.mean, answerList_);
            item->setData(Qt::UserRole, v.id);
        }
        if (answerList_->count() > 0)
            answerList_->setCurrentRow(0);
        answerList_->setFocus();
    } else {
        answerArea_->setCurrentWidget(numberPage_);
        // The field keeps the last number typed, selected, so that typing replaces it.
        numberField_->selectAll();
        numberField_->setFocus();
    }
    // Called last so that "Почему?" and "Шаг назад" follow the question now shown.
    updateCommands();
}

// An unselected or missing item sends value id 0, and acceptValue decides what that means. A
// hidden certainty group means full trust of 100. The wait cursor is scoped to the engine call
// alone, so it is gone before any warning or signal.
void TDialogPanel::Accept()
{
    ui::guarded(this, [this] {
        const bool symbolic = answerArea_->currentWidget() == answerGroup_;
        const int trust = certaintyGroup_->isHidden() ? 100 : certainty_->checkedId();
        consultation::Consultation::Outcome out;
        {
            WaitCursor wait;
            if (symbolic) {
                QListWidgetItem *item = answerList_->currentItem();
                const qint64 valueId = item && item->isSelected() ? item->data(Qt::UserRole).toLongLong() : 0;
                out = consultation_.acceptValue(valueId, trust);
            } else {
                out = consultation_.acceptNumber(numberField_->text(), trust);
            }
        }
        // On a refusal the panel keeps its question and emits nothing, so the host sees no step.
        if (!out.refusal.isEmpty()) {
            refused(out.refusal);
            return;
        }
        // The commands are refreshed before the signals, and stepped comes before over. This lets
        // the host repaint the network with the final step before it opens the results.
        updateCommands();
        emit stepped();
        if (out.over) {
            emit over(out.noResult);
            return;
        }
        // Only reached when the engine still asks something: the new question replaces the old
        // one.
        ShowAnswer();
    });
}

// canStepBack is checked again because StepBack is public. After the step back the question the
// consultation now asks is shown, and the host repaints.
void TDialogPanel::StepBack()
{
    ui::guarded(this, [this] {
        if (!consultation_.canStepBack())
            return;
        {
            WaitCursor wait;
            consultation_.stepBack();
        }
        updateCommands();
        emit stepped();
        ShowAnswer();
    });
}

// For a number the typed text is selected again, so retyping replaces it. For a list the focus
// returns to the values.
void TDialogPanel::refused(const QString &message)
{
    ui::Prompts::instance().warning(this, message);
    // The question stays; the user corrects the answer where it was typed or chosen.
    if (answerArea_->currentWidget() == numberPage_) {
        numberField_->setFocus();
        numberField_->selectAll();
    } else {
        answerList_->setFocus();
    }
}
