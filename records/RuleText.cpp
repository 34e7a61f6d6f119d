/*
 * Turns rule and metarule data into kb::Report lines, following a set of words and templates held
 * in RuleTextWords. The RuleTextBuilder constructor parses every template once into Pieces:
 * literal text, escaped already when the words are HTML, each followed by a field index. append
 * escapes the data's fields once per rule and calls write for each line: the head, then "если",
 * then each condition's lines separated by the "и" line, then the tail. write fills each line into
 * one exact-size string. The *Words functions set up the layouts for each view, and loadRuleText
 * reads one rule from the knowledge base for them.
 */
#include "records/RuleText.h"

#include "kb/Codes.h"
#include "kb/Sql.h"
#include "records/Condition.h"

namespace records {

namespace {

// The fields a template names, in the order of RuleTextData's and ConditionText's members.
const QString kRuleFields[] = {QStringLiteral("number"), QStringLiteral("subtask"), QStringLiteral("target"),
                               QStringLiteral("fact"),   QStringLiteral("mean"),    QStringLiteral("trust")};
// A field's index is its position in these arrays; append must build its field arrays in the same
// order, or a template would show the wrong field.
const QString kConditionFields[] = {QStringLiteral("fact"), QStringLiteral("question"), QStringLiteral("relation"),
                                    QStringLiteral("mean")};

}  // namespace

// Condition templates are parsed against the condition field names; all other lines, "если" and
// "и" included, against the rule's.
RuleTextBuilder::RuleTextBuilder(RuleTextWords words) : words_(std::move(words))
{
    for (const kb::ReportLine &l : words_.head)
        head_.push_back(parse(l, false));
    for (const kb::ReportLine &l : words_.condition)
        condition_.push_back(parse(l, true));
    for (const kb::ReportLine &l : words_.tail)
        tail_.push_back(parse(l, false));
    if_ = parse(words_.ifLine, false);
    and_ = parse(words_.andLine, false);
}

// Splits a template at each {name} whose name is known, e.g. "Правило № {number}" gives one piece,
// literal "Правило № " followed by field 0. An unknown name, "{}" or a '{' without a later '}'
// stays as literal text.
RuleTextBuilder::Line RuleTextBuilder::parse(const kb::ReportLine &line, bool condition) const
{
    const bool html = words_.markup == RuleTextWords::Markup::Html;
    Line out;
    out.bold = line.bold;
    out.italic = line.italic;
    out.color = line.color;
    const QString &text = line.text;
    QString literal;
    auto flush = [&](int field) {
        out.pieces.push_back({html ? literal.toHtmlEscaped() : literal, field});
        literal.clear();
    };
    qsizetype at = 0;
    while (at < text.size()) {
        int field = -1;
        qsizetype end = -1;
        if (text[at] == u'{') {
            end = text.indexOf(u'}', at);
            if (end > at) {
                const QStringView name = QStringView(text).sliced(at + 1, end - at - 1);
                const int count = condition ? int(std::size(kConditionFields)) : int(std::size(kRuleFields));
                for (int f = 0; f < count && field < 0; ++f)
                    if (name == (condition ? kConditionFields[f] : kRuleFields[f]))
                        field = f;
            }
        }
        if (field < 0) {
            literal += text[at++];
            continue;
        }
        flush(field);
        at = end + 1;
    }
    // A trailing literal gets its own piece with no field. An empty template also gets one empty
    // piece, so a blank line is still written.
    if (!literal.isEmpty() || out.pieces.empty())
        flush(-1);
    return out;
}

void RuleTextBuilder::write(kb::Report &report, const Line &line, const QString *const fields[]) const
{
    // The line is made in one allocation: the listing writes a million of them.
    const bool boldTags = words_.markup == RuleTextWords::Markup::Html && line.bold;
    // Seven characters leave room for "<b>" and "</b>". The buffer is left uninitialized, so the
    // size summed here must equal exactly what the put calls copy below.
    qsizetype size = boldTags ? 7 : 0;
    for (const Piece &p : line.pieces)
        size += p.literal.size() + (p.field < 0 ? 0 : fields[p.field]->size());
    QString out(size, Qt::Uninitialized);
    QChar *to = out.data();
    auto put = [&to](QStringView s) {
        std::copy(s.begin(), s.end(), to);
        to += s.size();
    };
    if (boldTags)
        put(u"<b>");
    for (const Piece &p : line.pieces) {
        put(p.literal);
        if (p.field >= 0)
            put(*fields[p.field]);
    }
    if (boldTags)
        put(u"</b>");
    // Bold is passed to the report as a flag as well, even when the HTML already carries the <b>
    // tags.
    report.add(out, line.bold, line.italic, line.color);
}

void RuleTextBuilder::append(kb::Report &report, const RuleTextData &rule) const
{
    const bool html = words_.markup == RuleTextWords::Markup::Html;
    auto escape = [html](const QString &s) { return html ? s.toHtmlEscaped() : s; };
    // Escaping happens once per rule, not once per line, so a field named in several lines is
    // escaped a single time.
    const QString ruleFields[] = {escape(rule.number), escape(rule.subtask), escape(rule.target),
                                  escape(rule.fact),   escape(rule.mean),    escape(rule.trust)};
    const QString *ruleField[std::size(ruleFields)];
    for (size_t f = 0; f < std::size(ruleFields); ++f)
        ruleField[f] = &ruleFields[f];

    for (const Line &line : head_)
        write(report, line, ruleField);
    // The "и" line goes only between conditions: three conditions give C1, и, C2, и, C3.
    if (!rule.conditions.empty() || words_.ifWithoutConditions)
        write(report, if_, ruleField);
    bool first = true;
    for (const ConditionText &c : rule.conditions) {
        if (!first)
            write(report, and_, ruleField);
        first = false;
        // When the words set no relation function, relationText names the code.
        const QString relation = words_.relation ? words_.relation(c.relation) : relationText(c.relation);
        const QString conditionFields[] = {escape(c.fact), escape(c.question), escape(relation), escape(c.mean)};
        // Rebuilt for every condition, because each condition's fields differ while the parsed
        // lines are shared.
        const QString *conditionField[std::size(conditionFields)];
        for (size_t f = 0; f < std::size(conditionFields); ++f)
            conditionField[f] = &conditionFields[f];
        for (const Line &line : condition_)
            write(report, line, conditionField);
    }
    for (const Line &line : tail_)
        write(report, line, ruleField);
}

// Convenience for a single rule: a fresh report holding just this rule's text.
kb::Report RuleTextBuilder::text(const RuleTextData &rule) const
{
    kb::Report report;
    append(report, rule);
    return report;
}

RuleTextWords rulesFormWords()
{
    RuleTextWords w;
    // These words leave ifLine and andLine at their defaults, bold "если" and bold "и", and have
    // no tail.
    w.head = {{QStringLiteral("Правило № {number}"), true},
              {QStringLiteral("Подзадача : {subtask}"), true},
              {QString()},
              {QStringLiteral("  \"{fact}\"")},
              {QStringLiteral("принимает значение:")},
              {QStringLiteral("  \"{mean}\"")},
              {QStringLiteral("КД = \"{trust}\"")},
              {QString()}};
    w.condition = {{QStringLiteral("     \"{fact}\"")},
                   {QStringLiteral("     ({question})")},
                   {QStringLiteral("     {relation}")},
                   {QStringLiteral("     \"{mean}\"")}};
    w.relation = relationText;
    return w;
}

RuleTextWords metarulesFormWords()
{
    RuleTextWords w;
    w.head = {{QStringLiteral("Метаправило № {number}"), true},
              {QString()},
              {QStringLiteral("Из подзадачи ")},
              {QStringLiteral("  \"{subtask}\"")},
              {QStringLiteral("Перейти на подзадачу ")},
              {QStringLiteral("  \"{target}\"")},
              {QString()}};
    w.condition = {{QStringLiteral("     \"{fact}\"")},
                   {QStringLiteral("     ({question})")},
                   {QStringLiteral("   {relation}")},
                   {QStringLiteral("     \"{mean}\"")}};
    // "имеет значение" says what only "Равно" means: any other relation is named, or the
    // text would state the opposite of a "Не принимает" condition.
    w.relation = [](const QVariant &code) {
        // A NULL code never gets "имеет значение:", even where its whole number would equal
        // RelEqual.
        return kb::wholeNumber(code) == kb::RelEqual && !code.isNull() ? QStringLiteral("имеет значение:")
                                                                       : relationText(code);
    };
    return w;
}

RuleTextWords listingWords(bool bySubtask, std::function<QString(const QVariant &code)> relation)
{
    RuleTextWords w;
    // bySubtask only swaps which of subtask and number opens the bold first line.
    w.head = {{bySubtask ? QStringLiteral("Подзадача \"{subtask}\", правило {number}")
                         : QStringLiteral("Правило {number}, подзадача \"{subtask}\""),
               true},
              {QStringLiteral("{fact} = {mean}")},
              {QStringLiteral("С достоверностью {trust}")}};
    w.ifLine = {QStringLiteral("если")};
    // In the listing, a rule without conditions gets no "если" line; the blank tail line separates
    // one rule from the next.
    w.ifWithoutConditions = false;
    w.andLine = {QStringLiteral("и")};
    w.condition = {{QStringLiteral("  {fact} {relation} {mean}")}};
    w.tail = {{QString()}};
    w.relation = std::move(relation);
    return w;
}

RuleTextWords inspectionWords()
{
    RuleTextWords w;
    w.head = {{QStringLiteral("Подзадача : {subtask}")}, {QString()}};
    w.ifLine = {QStringLiteral("Если"), true};
    w.condition = {{QStringLiteral("  \"{fact}\" {relation} {mean}")}};
    w.tail = {{QStringLiteral("то"), true},
              {QStringLiteral("  \"{fact}\" : {mean}")},
              {QStringLiteral("  с достоверностью {trust}")}};
    // The relation's name from kb, in lower case, so it reads inside the sentence.
    w.relation = [](const QVariant &code) { return kb::relationName(int(kb::wholeNumber(code))).toLower(); };
    return w;
}

RuleTextData loadRuleText(qint64 ruleId)
{
    RuleTextData text;
    const QString rule = QString::number(ruleId);
    text.number = rule;

    // Needs the rule and its subtask rows to join.
    kb::Query s(QStringLiteral(" SELECT SUBTASK_NAME FROM TSUBTASK S, TRULE R WHERE "
                               "S.SUBTASK_ID=R.SUBTASK_ID AND R.RULE_ID=") +
                rule);
    s.open();
    text.subtask = s.value(0).toString();

    // A condition on a symbolic entity shows its value, one on a numeric entity its
    // expression; both come in the order they were entered.
    kb::Query c(QStringLiteral("SELECT C.COND_ID, FACT_NAME, VALUE_MEAN MEAN, NOTEQUAL FROM TCONDITION C, "
                               "TFACT F, TVALUE V WHERE C.FACT_ID=F.FACT_ID AND C.VALUE_ID=V.VALUE_ID  "
                               "AND TYPE='C' AND RULE_ID=") +
                rule +
                QStringLiteral(" UNION SELECT C.COND_ID, FACT_NAME, ACTION MEAN, NOTEQUAL "
                               "FROM TCONDITION C, TFACT F WHERE C.FACT_ID=F.FACT_ID  AND TYPE<>'C' "
                               "AND RULE_ID=") +
                rule + QStringLiteral(" ORDER BY 1"));
    c.open();
    for (; !c.eof(); c.next())
        text.conditions.push_back({c.asString(QStringLiteral("FACT_NAME")), QString(),
                                   c.value(QStringLiteral("NOTEQUAL")), c.asString(QStringLiteral("MEAN"))});

    // Exactly one branch applies: the value's text when VALUE_ID matches a TVALUE row, or ACTION
    // when it is -1.
    kb::Query r(QStringLiteral("SELECT FACT_NAME, VALUE_MEAN MEAN, TRUST FROM TRULE R, TFACT F, TVALUE V "
                               "WHERE R.FACT_ID=F.FACT_ID AND R.VALUE_ID=V.VALUE_ID AND RULE_ID=") +
                rule +
                QStringLiteral(" UNION SELECT FACT_NAME, ACTION MEAN, TRUST FROM TRULE R, TFACT F "
                               "WHERE R.FACT_ID=F.FACT_ID AND R.Value_id=-1 AND RULE_ID=") +
                rule);
    r.open();
    text.fact = r.asString(QStringLiteral("FACT_NAME"));
    text.mean = r.asString(QStringLiteral("MEAN"));
    // The certainty is formatted as a number by kb::numberText, not taken as stored text.
    text.trust = kb::numberText(r.value(QStringLiteral("TRUST")));
    return text;
}

// Builds a new builder for each call, so the inspection templates are parsed again every time.
kb::Report inspectionText(qint64 ruleId) { return RuleTextBuilder(inspectionWords()).text(loadRuleText(ruleId)); }

}  // namespace records
