#pragma once
// The page "Диалог" of the main window: the dialogue panel over the consultation controller.
// It starts a consultation of the current task, takes the user's answers, opens the results
// when the engine has nothing more to ask and finishes. The main window hosts the page and
// reacts to its signals: it switches its pages and commands when a consultation starts and
// ends, and repaints the network after every step.

#include "consultation/Consultation.h"

#include <QHash>
#include <QWidget>

class TDialogPanel;

namespace ui {
struct Workbench;
}

namespace consultation {

class ConsultationPage : public QWidget {
    Q_OBJECT
public:
    explicit ConsultationPage(ui::Workbench &state, QWidget *parent = nullptr);

    // Starts a consultation of the current task (nothing when one is running already).
    void start();
    // An answer given beforehand (by a case): a value of the list, or a number as typed.
    struct GivenAnswer {
        qint64 valueId = -1;
        QString number;
        int trust = 100;
    };
    // Starts a consultation of the current task and answers its questions from `answers`
    // until a question comes that they do not answer (it is shown, and the dialogue goes on
    // with the user) or the consultation is over.
    void replay(const QHash<qint64, GivenAnswer> &answers);
    // Ends the running consultation; the sitting and its steps stay for the results and
    // the network's colours.
    void finish();
    // Opens the results of the last consultation.
    void showLastResults();
    // "Очистка вспомогательных таблиц", after the user agreed.
    void cleanTables();

    bool running() const;
    const Consultation &consultation() const { return consultation_; }
    TDialogPanel *panel() const { return panel_; }

signals:
    // A consultation started: the host shows this page and disables what a dialogue forbids.
    void started();
    // An engine step changed the sitting's rows (also the first step and cleaning).
    void stepped();
    // The consultation ended (finished by the user or over); the host goes back to its tree.
    void finished();

private:
    void over(bool noResult);

    ui::Workbench &state_;
    Consultation consultation_;
    TDialogPanel *panel_ = nullptr;
};

}  // namespace consultation
