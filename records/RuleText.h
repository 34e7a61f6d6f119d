#pragma once
// The text of a rule or a metarule: its heading and conclusion, then "если" and its conditions
// joined by "и", then what follows them. The rules and metarules lists, the rules listing, the
// rule view, the network's tool tip and the rules-by-entity list all write a rule this way;
// they differ only in their words and in how they lay a condition out, which RuleTextWords
// holds. No widgets here: a text is a kb::Report, plain or in HTML.

#include "kb/Report.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

namespace records {

// One condition as the text shows it.
struct ConditionText {
    QString fact;       // the entity's name
    QString question;   // the entity's question
    QVariant relation;  // the relation code as read (TCONDITION.NOTEQUAL); any value, even NULL
    QString mean;       // the value's text, or the expression of a condition on a numeric entity
};

// A rule, or a metarule, as the text shows it: every field already as text.
struct RuleTextData {
    QString number;   // the rule's number
    QString subtask;  // its subtask; a metarule's: the subtask it leaves
    QString target;   // a metarule: the subtask it goes to
    QString fact;     // the concluded entity
    QString mean;     // the concluded value, or the expression of a numeric conclusion
    QString trust;    // the certainty
    std::vector<ConditionText> conditions;
};

// The words and the layout of a text. A line is a template: {number}, {subtask}, {target},
// {fact}, {mean} and {trust} in the rule's lines, {fact}, {question}, {relation} and {mean} in
// a condition's, stand for the field; everything else is written as it stands. A field's text
// is never read as a template or as markup.
struct RuleTextWords {
    enum class Markup {
        Plain,  // the lines are plain text
        Html,   // each line is HTML: the fields and words escaped, a bold line in <b>
    };
    Markup markup = Markup::Plain;

    QList<kb::ReportLine> head;  // the lines before the conditions
    kb::ReportLine ifLine{QStringLiteral("если"), true};
    bool ifWithoutConditions = true;  // "если" stands even when the rule has no condition
    kb::ReportLine andLine{QStringLiteral("и"), true};  // between two conditions
    QList<kb::ReportLine> condition;  // the lines of each condition
    QList<kb::ReportLine> tail;       // the lines after the conditions
    // The words of a relation code, as {relation} shows it.
    std::function<QString(const QVariant &code)> relation;
};

// Writes texts in one set of words: the templates are read once, so a listing of a million
// lines spends its time on the fields alone.
class RuleTextBuilder {
public:
    explicit RuleTextBuilder(RuleTextWords words);

    // Appends the text of a rule to a report (or to its sink).
    void append(kb::Report &report, const RuleTextData &rule) const;
    kb::Report text(const RuleTextData &rule) const;

private:
    struct Piece {
        QString literal;  // escaped already in HTML
        int field = -1;   // a field after the literal, -1 none
    };
    struct Line {
        std::vector<Piece> pieces;
        bool bold = false, italic = false;
        quint32 color = 0;
    };
    Line parse(const kb::ReportLine &line, bool condition) const;
    void write(kb::Report &report, const Line &line, const QString *const fields[]) const;

    RuleTextWords words_;
    std::vector<Line> head_, condition_, tail_;
    Line if_, and_;
};


// The words of each view.
RuleTextWords rulesFormWords();      // the pane of the rules list: the rule, then its conditions
RuleTextWords metarulesFormWords();  // the pane of the metarules list
// The rules listing; relation gives a code's words (the engine library's), bySubtask heads
// each rule with its subtask first.
RuleTextWords listingWords(bool bySubtask, std::function<QString(const QVariant &code)> relation);
// The rule view "Правило N" and the views that show a rule as it does: "Если" and the
// conditions, then "то" and the conclusion.
RuleTextWords inspectionWords();

// A rule as the knowledge base holds it now, for the rule view: its subtask, its conditions in
// the order they were entered, its conclusion. A field whose row is missing stays empty.
RuleTextData loadRuleText(qint64 ruleId);
// The rule view's text of a rule.
kb::Report inspectionText(qint64 ruleId);

}  // namespace records
