// The text of a rule: one builder, the words of each view. Widget-free: the cases give a rule
// as its fields and compare the lines, a bold line marked with "*".

#include "records/RuleText.h"

#include <gtest/gtest.h>

#include <QStringList>

using records::ConditionText;
using records::RuleTextBuilder;
using records::RuleTextData;
using records::RuleTextWords;

namespace {

// Flattens a report into comparable strings, putting "*" before each bold line's text, so that one
// list comparison checks both the wording and the emphasis. For example, a bold "если" becomes
// "*если".
QStringList styled(const kb::Report &report)
{
    QStringList out;
    for (const kb::ReportLine &l : report.lines())
        out << (l.bold ? QStringLiteral("*") : QString()) + l.text;
    return out;
}

// A rule on a symbolic and a numeric condition: flu when coughing and the temperature is
// above an expression.
RuleTextData flu()
{
    RuleTextData r;
    r.number = "7";
    r.subtask = "Диагностика";
    r.fact = "Диагноз";
    r.mean = "Грипп";
    r.trust = "80";
    // Relation codes are given as QVariant. Code 2 comes out as "Равно", "равно" or "rel2" and
    // code 1 as "Больше", "больше" or "rel1", depending on the view's words.
    r.conditions = {{"Кашель", "Есть ли кашель?", QVariant(2), "есть"},
                    {"Температура", "Какая температура?", QVariant(1), "[t] + 1"}};
    return r;
}

// The views differ on an empty rule: the rules form and the rule view keep their "если"/"Если"
// line, while the listing by subtask drops it.
RuleTextData withoutConditions()
{
    RuleTextData r = flu();
    r.conditions.clear();
    return r;
}

// Keeps only the Кашель condition and swaps its relation, so cases can feed a code outside the
// table (9, -1) or a NULL QVariant.
RuleTextData withRelation(const QVariant &relation)
{
    RuleTextData r = flu();
    r.conditions.resize(1);
    r.conditions[0].relation = relation;
    return r;
}

// The listing's relation words stand for the engine library's.
QString engineWords(const QVariant &code) { return QStringLiteral("rel%1").arg(code.toInt()); }

// Takes the words by value and changes only the copy, so the view's own factory result stays plain
// text.
RuleTextWords html(RuleTextWords words)
{
    words.markup = RuleTextWords::Markup::Html;
    return words;
}

// One table row. The words are a factory called for each case, so every builder starts from fresh
// words, and the name is printed when the lines differ.
struct Case {
    const char *name;
    std::function<RuleTextWords()> words;
    RuleTextData rule;
    QStringList lines;
};

}  // namespace

TEST(RuleText, EachViewWritesItsWords)
{
    RuleTextData metarule;
    metarule.number = "3";
    metarule.subtask = "Сбор жалоб";
    metarule.target = "Заключение";
    // Three conditions on one entity cover code 2, code 5 and a NULL relation. In the metarules
    // form only code 2 reads "имеет значение:", code 5 reads "Не равно", and NULL reads "?".
    metarule.conditions = {{"Кашель", "Есть ли кашель?", QVariant(2), "нет"},
                           {"Кашель", "Есть ли кашель?", QVariant(5), "есть"},
                           {"Кашель", "Есть ли кашель?", QVariant(), "сухой"}};

    const std::vector<Case> cases = {
        {"rules form: the rule, then each condition on four lines",
         records::rulesFormWords,
         flu(),
         {"*Правило № 7", "*Подзадача : Диагностика", "", "  \"Диагноз\"", "принимает значение:", "  \"Грипп\"",
          "КД = \"80\"", "", "*если", "     \"Кашель\"", "     (Есть ли кашель?)", "     Равно", "     \"есть\"", "*и",
          "     \"Температура\"", "     (Какая температура?)", "     Больше", "     \"[t] + 1\""}},
        {"rules form: \"если\" stands without conditions",
         records::rulesFormWords,
         withoutConditions(),
         {"*Правило № 7", "*Подзадача : Диагностика", "", "  \"Диагноз\"", "принимает значение:", "  \"Грипп\"",
          "КД = \"80\"", "", "*если"}},
        {"rules form: a code outside the table and a NULL are \"?\"",
         records::rulesFormWords,
         withRelation(QVariant(9)),
         {"*Правило № 7", "*Подзадача : Диагностика", "", "  \"Диагноз\"", "принимает значение:", "  \"Грипп\"",
          "КД = \"80\"", "", "*если", "     \"Кашель\"", "     (Есть ли кашель?)", "     ?", "     \"есть\""}},
        {"metarules form: \"имеет значение\" for Равно alone, a NULL relation is \"?\"",
         records::metarulesFormWords,
         metarule,
         {"*Метаправило № 3", "", "Из подзадачи ", "  \"Сбор жалоб\"", "Перейти на подзадачу ", "  \"Заключение\"", "",
          "*если", "     \"Кашель\"", "     (Есть ли кашель?)", "   имеет значение:", "     \"нет\"", "*и",
          "     \"Кашель\"", "     (Есть ли кашель?)", "   Не равно", "     \"есть\"", "*и", "     \"Кашель\"",
          "     (Есть ли кашель?)", "   ?", "     \"сухой\""}},
        {"listing by rule: the engine's words, plain \"если\" and \"и\", an empty line after",
         [] { return records::listingWords(false, engineWords); },
         flu(),
         {"*Правило 7, подзадача \"Диагностика\"", "Диагноз = Грипп", "С достоверностью 80", "если",
          "  Кашель rel2 есть", "и", "  Температура rel1 [t] + 1", ""}},
        {"listing by subtask: no \"если\" without conditions",
         [] { return records::listingWords(true, engineWords); },
         withoutConditions(),
         {"*Подзадача \"Диагностика\", правило 7", "Диагноз = Грипп", "С достоверностью 80", ""}},
        {"rule view: conditions first, the relation in small letters, then \"то\"",
         records::inspectionWords,
         flu(),
         {"Подзадача : Диагностика", "", "*Если", "  \"Кашель\" равно есть", "*и", "  \"Температура\" больше [t] + 1",
          "*то", "  \"Диагноз\" : Грипп", "  с достоверностью 80"}},
        {"rule view: \"Если\" and \"то\" without conditions",
         records::inspectionWords,
         withoutConditions(),
         {"Подзадача : Диагностика", "", "*Если", "*то", "  \"Диагноз\" : Грипп", "  с достоверностью 80"}},
        {"rule view: an unknown relation",
         records::inspectionWords,
         withRelation(QVariant(-1)),
         {"Подзадача : Диагностика", "", "*Если", "  \"Кашель\" ? есть", "*то", "  \"Диагноз\" : Грипп",
          "  с достоверностью 80"}},
    };
    // A fresh builder is made for each case, so no case can see words changed by another.
    for (const Case &c : cases)
        EXPECT_EQ(styled(RuleTextBuilder(c.words()).text(c.rule)), c.lines) << c.name;
}

TEST(RuleText, NamesAreDataInPlainTextAndInHtml)
{
    // Markup characters and a field's name in braces are a name's own characters.
    RuleTextData r;
    r.number = "1";
    r.subtask = "<b>A&B</b>";
    r.fact = "\"{mean}\"";
    r.mean = "x < 5 & y > 2";
    r.trust = "{trust}";
    // The second condition's question is a literal "?". It shows as "(?)" and has a real relation,
    // so it is not confused with the "?" that stands for an unknown relation.
    r.conditions = {{"<img src=/dev/zero>", "a<b?", QVariant(4), "{fact}"}, {"И", "?", QVariant(2), "1"}};

    // The plain-text view passes names through unchanged, including text in braces such as {fact}
    // that looks like a template field.
    EXPECT_EQ(styled(RuleTextBuilder(records::inspectionWords()).text(r)),
              (QStringList{"Подзадача : <b>A&B</b>", "", "*Если", "  \"<img src=/dev/zero>\" меньше {fact}", "*и",
                           "  \"И\" равно 1", "*то", "  \"\"{mean}\"\" : x < 5 & y > 2",
                           "  с достоверностью {trust}"}));

    // With HTML markup, the view's own bold words are wrapped in <b>…</b>, while names and the
    // quote marks around them are escaped as entities. The "*" still comes from the line's bold
    // flag.
    EXPECT_EQ(styled(RuleTextBuilder(html(records::rulesFormWords())).text(r)),
              (QStringList{"*<b>Правило № 1</b>", "*<b>Подзадача : &lt;b&gt;A&amp;B&lt;/b&gt;</b>", "",
                           "  &quot;&quot;{mean}&quot;&quot;", "принимает значение:",
                           "  &quot;x &lt; 5 &amp; y &gt; 2&quot;", "КД = &quot;{trust}&quot;", "", "*<b>если</b>",
                           "     &quot;&lt;img src=/dev/zero&gt;&quot;", "     (a&lt;b?)", "     Меньше",
                           "     &quot;{fact}&quot;", "*<b>и</b>", "     &quot;И&quot;", "     (?)", "     Равно",
                           "     &quot;1&quot;"}));
}

TEST(RuleText, TemplatesKeepWhatIsNotAField)
{
    RuleTextWords words;
    // Only exact field names are replaced. "{}", "{nothing}", an unclosed "{fact" and a stray "}"
    // stay as literal text, so "{number}{} {nothing} {fact" becomes "7{} {nothing} {fact".
    words.head = {{"{number}{} {nothing} {fact"}, {"{subtask}}"}};
    // The rule keeps one condition, so "если" still appears; this flag is exercised only by rules
    // without conditions.
    words.ifWithoutConditions = false;
    words.condition = {{"{number}: {fact}"}};  // a rule's field in a condition's line is no field
    // The condition template has no {relation}, so this "r" never shows in the expected line.
    words.relation = [](const QVariant &) { return QStringLiteral("r"); };
    RuleTextData r = flu();
    r.conditions.resize(1);
    EXPECT_EQ(styled(RuleTextBuilder(words).text(r)),
              (QStringList{"7{} {nothing} {fact", "Диагностика}", "*если", "{number}: Кашель"}));

    // The relation's words come from the view; without them the lists' names.
    words.relation = nullptr;
    words.condition = {{"{relation}"}};
    // The last line is the Кашель condition. With no relation function set, its code 2 falls back
    // to the list name "Равно".
    EXPECT_EQ(styled(RuleTextBuilder(words).text(r)).last(), "Равно");
}
