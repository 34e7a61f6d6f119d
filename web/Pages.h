#pragma once
// The HTML of zelmora-web's pages, built from plain data: every text of the knowledge base
// goes through html() on its way in, so no name, question or value can become markup.

#include "consultation/Consultation.h"
#include "kb/Report.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace web {

// Text of the knowledge base made safe for HTML: &, <, >, " and ' as entities, line breaks
// kept as <br>.
QString html(const QString &text);

// A whole page: title (plain text) and body (HTML made by the functions here).
QByteArray page(const QString &title, const QString &body);

// The style sheet of every page, with its print rules.
QByteArray styleSheet();

struct TaskItem {
    qint64 id = 0;
    QString name;
};
struct TopicItem {
    QString name;
    QString text;
    QList<TaskItem> tasks;
};
QString homeBody(const QList<TopicItem> &topics);

QString taskBody(qint64 task, const QString &name, const QString &description, const QString &formKey);

// The question of a sitting. `message` (plain text) is a refusal of the answer just given,
// shown above the question; `entered` the number or value given, kept in the form.
struct QuestionView {
    QString token;
    QString formKey;
    QString taskName;
    int step = 0;
    consultation::Question question;
    bool factPicture = false;
    QList<qint64> valuePictures;  // values that have a picture
    QString message;
    QString enteredNumber;
    qint64 chosenValue = 0;
    int chosenTrust = 100;
};
QString questionBody(const QuestionView &v);

struct ResultsView {
    QString token;
    QString formKey;
    QString taskName;
    int step = 0;
    bool canStepBack = false;  // the engine ended the sitting (not the user)
    bool noResult = false;
    kb::Report report;
    qint64 task = 0;
};
QString resultsBody(const ResultsView &v);

// A page of a refusal or a fault: a heading, the text (plain), and a link onward.
QString messageBody(const QString &heading, const QString &text, const QString &linkHref, const QString &linkText);

}  // namespace web
