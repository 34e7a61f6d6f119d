/*
 * Parses a short arithmetic formula into a tree of shared, immutable nodes and evaluates that tree
 * against a caller's resolver for bracketed entity names. Parser is a recursive descent over sums,
 * products, unary signs and primaries (numbers, [references], parentheses and two-argument named
 * functions split by ";"), and it collects the distinct reference names in the order they are
 * first written. A SyntaxError carries a 0-based position, which parse stores as a 1-based one
 * beside the message. eval walks the tree with an explicit stack and checks every intermediate
 * value for finiteness and for a zero divisor. checkExpression and parseDecimal are standalone
 * checks: one tests a formula against known numeric short names, the other tests a user's decimal
 * text.
 */
#include "engine/Expression.h"

#include <cmath>

namespace engine {

// Number uses number, Reference uses name, Negate uses only left, and the four binary kinds use
// left and right.
struct Expression::Node {
    enum Kind { Number, Reference, Negate, Add, Subtract, Multiply, Divide };
    Kind kind = Number;
    double number = 0;
    QString name;
    std::shared_ptr<const Node> left, right;
};

namespace {

using NodePtr = std::shared_ptr<const Expression::Node>;

// Longer texts are refused: an expression is a short formula, and the length bounds the
// depth of the evaluation.
constexpr qsizetype kMaxLength = 4000;

struct SyntaxError {
    QString message;
    int position;  // 0-based index into the text
};

// The four functions of the function master, each the same as one operator.
struct FunctionDef {
    const char16_t *name;
    Expression::Node::Kind kind;
};
// Lookup compares the uppercased word, so a name matches in any letter case; this order is also
// the order functionNames lists.
const FunctionDef kFunctions[] = {
    {u"СЛОЖЕНИЕ", Expression::Node::Add},
    {u"ВЫЧИТАНИЕ", Expression::Node::Subtract},
    {u"УМНОЖЕНИЕ", Expression::Node::Multiply},
    {u"ДЕЛЕНИЕ", Expression::Node::Divide},
};

// Holds only a reference to the text, so the text must outlive the parser; parse keeps it in Data
// for that reason.
class Parser {
public:
    explicit Parser(const QString &text) : s_(text) {}

    NodePtr parseAll()
    {
        // The length check comes before anything else, and its error position is kMaxLength
        // itself.
        if (s_.size() > kMaxLength)
            throw SyntaxError{QStringLiteral("выражение длиннее %1 знаков").arg(kMaxLength), int(kMaxLength)};
        skipBlanks();
        if (pos_ >= s_.size())
            throw SyntaxError{QStringLiteral("выражение пусто"), 0};
        NodePtr n = parseSum();
        skipBlanks();
        // A complete sum was read, so any character still left is an error; a stray ")" or ";"
        // gets its own message.
        if (pos_ < s_.size()) {
            if (s_[pos_] == u')')
                fail(QStringLiteral("лишняя закрывающая скобка"));
            if (s_[pos_] == u';')
                fail(QStringLiteral("«;» разделяет аргументы функции и не может стоять здесь"));
            fail(QStringLiteral("ожидался знак действия, а стоит «%1»").arg(s_[pos_]));
        }
        return n;
    }

    // Distinct names in first-seen order; contains is case-sensitive here, so "[a]" and "[A]" both
    // appear.
    QStringList references;

private:
    [[noreturn]] void fail(const QString &message) { throw SyntaxError{message, int(pos_)}; }

    void skipBlanks()
    {
        while (pos_ < s_.size() && s_[pos_].isSpace())
            ++pos_;
    }

    // Skips blanks but does not consume the character; each caller advances pos_ itself after a
    // match.
    bool peek(QChar c)
    {
        skipBlanks();
        return pos_ < s_.size() && s_[pos_] == c;
    }

    static NodePtr binary(Expression::Node::Kind kind, NodePtr l, NodePtr r)
    {
        auto n = std::make_shared<Expression::Node>();
        n->kind = kind;
        n->left = std::move(l);
        n->right = std::move(r);
        return n;
    }

    // Left-associative: "8 - 3 - 2" builds Subtract(Subtract(8, 3), 2), which gives 3.
    NodePtr parseSum()
    {
        NodePtr n = parseProduct();
        for (;;) {
            if (peek(u'+')) {
                ++pos_;
                n = binary(Expression::Node::Add, n, parseProduct());
            } else if (peek(u'-')) {
                ++pos_;
                n = binary(Expression::Node::Subtract, n, parseProduct());
            } else {
                return n;
            }
        }
    }

    // Products bind tighter than sums: "1 + 2 * 3" parses as Add(1, Multiply(2, 3)) = 7.
    NodePtr parseProduct()
    {
        NodePtr n = parseUnary();
        for (;;) {
            if (peek(u'*')) {
                ++pos_;
                n = binary(Expression::Node::Multiply, n, parseUnary());
            } else if (peek(u'/')) {
                ++pos_;
                n = binary(Expression::Node::Divide, n, parseUnary());
            } else {
                return n;
            }
        }
    }

    // Every parenthesis and function argument re-enters through parseSum, parseProduct and then
    // here, so depth_ bounds the whole recursion.
    NodePtr parseUnary()
    {
        // Nesting is bounded so that no text, however it was written, exhausts the stack.
        if (++depth_ > kMaxDepth)
            fail(QStringLiteral("слишком глубокая вложенность скобок и знаков"));
        // The destructor restores depth_ on every exit, including a throw from deeper parsing.
        struct Leave {
            int &d;
            ~Leave() { --d; }
        } leave{depth_};
        // "--5" gives Negate(Negate(5)); a unary plus adds no node.
        if (peek(u'-')) {
            ++pos_;
            auto n = std::make_shared<Expression::Node>();
            n->kind = Expression::Node::Negate;
            n->left = parseUnary();
            return n;
        }
        if (peek(u'+')) {
            ++pos_;
            return parseUnary();
        }
        return parsePrimary();
    }

    NodePtr parsePrimary()
    {
        skipBlanks();
        if (pos_ >= s_.size())
            fail(QStringLiteral("выражение обрывается: ожидалось число, ссылка на сущность, "
                                "функция или «(»"));
        const QChar c = s_[pos_];
        // isDigit also accepts non-ASCII digits, but parseNumber takes only ASCII ones, so such a
        // digit fails there with "ожидалось число".
        if (c.isDigit() || c == u'.' || c == u',')
            return parseNumber();
        if (c == u'[')
            return parseReference();
        if (c == u'(') {
            ++pos_;
            NodePtr n = parseSum();
            if (!peek(u')'))
                fail(QStringLiteral("не хватает закрывающей скобки"));
            ++pos_;
            return n;
        }
        // A bare entity name written without brackets ends here and fails as an unknown function;
        // that message carries the hint about brackets.
        if (c.isLetter())
            return parseFunction();
        fail(QStringLiteral("ожидалось число, ссылка на сущность, функция или «(», а стоит «%1»")
                 .arg(c));
    }

    // Takes ASCII digits with at most one "." or "," separator: "3,5" gives 3.5 and ".5" gives
    // 0.5. "5." fails with its position just past the separator. In "1.2.3" the number stops at
    // the second "." and parseAll then reports that dot as leftover.
    NodePtr parseNumber()
    {
        const qsizetype start = pos_;
        QString digits;
        while (pos_ < s_.size() && s_[pos_].isDigit() && s_[pos_].unicode() < 128)
            digits += s_[pos_++];
        if (pos_ < s_.size() && (s_[pos_] == u'.' || s_[pos_] == u',')) {
            ++pos_;
            QString fraction;
            while (pos_ < s_.size() && s_[pos_].isDigit() && s_[pos_].unicode() < 128)
                fraction += s_[pos_++];
            if (digits.isEmpty() && fraction.isEmpty()) {
                pos_ = start;
                fail(QStringLiteral("ожидалось число, а стоит «%1»").arg(s_[start]));
            }
            if (fraction.isEmpty()) {
                pos_ = start + digits.size() + 1;
                fail(QStringLiteral("после десятичного разделителя нет цифр"));
            }
            digits += u'.' + fraction;
        }
        if (digits.isEmpty()) {
            pos_ = start;
            fail(QStringLiteral("ожидалось число"));
        }
        auto n = std::make_shared<Expression::Node>();
        n->kind = Expression::Node::Number;
        n->number = digits.toDouble();
        return n;
    }

    // The name is everything up to the first "]", trimmed. A "[" inside it means the earlier
    // reference was never closed, so "[a [b]" is reported at the first "[".
    NodePtr parseReference()
    {
        const qsizetype open = pos_;
        ++pos_;
        const qsizetype close = s_.indexOf(u']', pos_);
        if (close < 0) {
            pos_ = open;
            fail(QStringLiteral("ссылка на сущность не закрыта скобкой «]»"));
        }
        const QString name = s_.mid(pos_, close - pos_).trimmed();
        if (name.isEmpty()) {
            pos_ = open;
            fail(QStringLiteral("пустая ссылка []: в скобках пишется краткое имя сущности"));
        }
        if (name.contains(u'[')) {
            pos_ = open;
            fail(QStringLiteral("ссылка на сущность не закрыта скобкой «]»"));
        }
        pos_ = close + 1;
        if (!references.contains(name))
            references << name;
        auto n = std::make_shared<Expression::Node>();
        n->kind = Expression::Node::Reference;
        n->name = name;
        return n;
    }

    // Reads letters and underscores, then needs "(", two sums split by ";", and ")": "УМНОЖЕНИЕ(2;
    // 3+1)" gives Multiply(2, 4) = 8.
    NodePtr parseFunction()
    {
        const qsizetype start = pos_;
        QString word;
        while (pos_ < s_.size() && (s_[pos_].isLetter() || s_[pos_] == u'_'))
            word += s_[pos_++];
        const QString upper = word.toUpper();
        const FunctionDef *def = nullptr;
        // The loop has no break; it is correct because the names in kFunctions are distinct, so at
        // most one matches.
        for (const FunctionDef &f : kFunctions)
            if (upper == QString::fromUtf16(f.name))
                def = &f;
        if (!def) {
            pos_ = start;
            fail(QStringLiteral("неизвестная функция «%1» (известны: %2); ссылка на сущность "
                                "пишется в квадратных скобках")
                     .arg(word, functionNames().join(QStringLiteral(", "))));
        }
        const QString name = QString::fromUtf16(def->name);
        if (!peek(u'('))
            fail(QStringLiteral("после имени функции %1 ожидалась «(»").arg(name));
        ++pos_;
        NodePtr a = parseSum();
        if (!peek(u';'))
            fail(QStringLiteral("функция %1 принимает два аргумента, разделённых «;»").arg(name));
        ++pos_;
        NodePtr b = parseSum();
        if (peek(u';'))
            fail(QStringLiteral("функция %1 принимает только два аргумента").arg(name));
        if (!peek(u')'))
            fail(QStringLiteral("не хватает закрывающей скобки функции %1").arg(name));
        ++pos_;
        return binary(def->kind, a, b);
    }

    static constexpr int kMaxDepth = 200;
    const QString &s_;
    qsizetype pos_ = 0;
    int depth_ = 0;
};

QString rangeMessage() { return QStringLiteral("результат вне допустимого диапазона чисел"); }

// A number that is not finite is no number: every step of the computation is checked, not
// only its end, or "x / ∞" would quietly give 0.
double finite(double v)
{
    if (!std::isfinite(v))
        throw EvalError(rangeMessage());
    return v;
}

// Evaluates without recursion: a reference may make the engine determine another entity,
// whose expression is evaluated in turn, so the machine stack is kept for that chain alone.
// Operands are evaluated left to right, so references are resolved (and questions asked)
// in the order they are written.
double eval(const Expression::Node &root, const Expression::Resolver &resolve)
{
    using K = Expression::Node;
    // With operandsDone false the node is visited for the first time; with true, its operands'
    // results sit on top of values.
    struct Work {
        const K *node;
        bool operandsDone;
    };
    std::vector<Work> work{{&root, false}};
    std::vector<double> values;
    while (!work.empty()) {
        const Work w = work.back();
        work.pop_back();
        const K &n = *w.node;
        if (!w.operandsDone) {
            switch (n.kind) {
            case K::Number:
                values.push_back(finite(n.number));
                break;
            case K::Reference:
                if (!resolve)
                    throw EvalError(QStringLiteral("ссылка [%1] не может быть вычислена").arg(n.name));
                values.push_back(finite(resolve(n.name)));
                break;
            case K::Negate:
                work.push_back({&n, true});
                work.push_back({n.left.get(), false});
                break;
            default:
                // Right is pushed before left, so left is popped and evaluated first, and its
                // value lands below the right one.
                work.push_back({&n, true});
                work.push_back({n.right.get(), false});
                work.push_back({n.left.get(), false});
                break;
            }
            continue;
        }
        if (n.kind == K::Negate) {
            values.back() = -values.back();
            continue;
        }
        // The right operand was evaluated last, so it is on top of the stack.
        const double b = values.back();
        values.pop_back();
        const double a = values.back();
        double r = 0;
        switch (n.kind) {
        case K::Add: r = a + b; break;
        case K::Subtract: r = a - b; break;
        case K::Multiply: r = a * b; break;
        case K::Divide:
            // An exact zero divisor raises its own error instead of producing an infinity that
            // finite would reject.
            if (b == 0)
                throw EvalError(QStringLiteral("деление на ноль"));
            r = a / b;
            break;
        default: break;
        }
        values.back() = finite(r);
    }
    // A whole tree reduces to exactly one value.
    return values.empty() ? 0 : values.back();
}

}  // namespace

Expression Expression::parse(const QString &text)
{
    // The parser reads d->text, the copy that is kept with the result.
    auto d = std::make_shared<Data>();
    d->text = text;
    Parser p(d->text);
    try {
        d->root = p.parseAll();
        d->references = p.references;
    } catch (const SyntaxError &err) {
        d->error = err.message;
        // Stored 1-based: an error at index 0 reads "позиция 1". The root is reset so that a
        // failed parse keeps no partial tree.
        d->errorPosition = err.position + 1;
        d->root.reset();
    }
    Expression e;
    e.d_ = std::move(d);
    return e;
}

QString Expression::errorText() const
{
    if (ok())
        return {};
    return QStringLiteral("позиция %1: %2").arg(d_->errorPosition).arg(d_->error);
}

// With an empty resolver, a formula without references still evaluates, but any reference throws.
double Expression::evaluate(const Resolver &resolve) const
{
    if (!ok())
        throw EvalError(errorText());
    if (!d_ || !d_->root)
        throw EvalError(QStringLiteral("выражение пусто"));
    return eval(*d_->root, resolve);
}

QStringList functionNames()
{
    QStringList names;
    for (const FunctionDef &f : kFunctions)
        names << QString::fromUtf16(f.name);
    return names;
}

// Returns an empty string when the text parses and each reference matches a known name. A known
// name is trimmed and compared case-insensitively. Otherwise it returns the syntax error, or the
// message for the first unknown reference. *position stays 0 unless the syntax fails, and is then
// 1-based.
QString checkExpression(const QString &text, const QStringList *knownNumericShortNames,
                        int *position)
{
    if (position)
        *position = 0;
    const Expression e = Expression::parse(text);
    if (!e.ok()) {
        if (position)
            *position = e.errorPosition();
        return e.errorText();
    }
    if (knownNumericShortNames) {
        for (const QString &ref : e.references()) {
            bool found = false;
            for (const QString &known : *knownNumericShortNames)
                if (known.trimmed().compare(ref, Qt::CaseInsensitive) == 0)
                    found = true;
            if (!found)
                return QStringLiteral("ссылка [%1]: в задаче нет числовой сущности с таким "
                                      "кратким именем")
                    .arg(ref);
        }
    }
    return {};
}

// Accepts an optional "-" (blanks may follow it), then ASCII digits with at most one "." or ",".
// "-3,5" gives -3.5 and ",5" gives 0.5, while "5," and "1.2.3" are rejected. On false, *value is
// left untouched.
bool parseDecimal(const QString &text, double *value)
{
    QString t = text.trimmed();
    bool negative = false;
    if (t.startsWith(u'-')) {
        negative = true;
        t = t.mid(1).trimmed();
    }
    if (t.isEmpty())
        return false;
    int separators = 0;
    int digits = 0;
    for (const QChar c : t) {
        if (c == u'.' || c == u',')
            ++separators;
        else if (c.isDigit() && c.unicode() < 128)
            ++digits;
        else
            return false;
    }
    // A trailing separator is refused here, while a leading one is accepted.
    if (separators > 1 || digits == 0 || t.endsWith(u'.') || t.endsWith(u','))
        return false;
    t.replace(u',', u'.');
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok)
        return false;
    if (value)
        *value = negative ? -v : v;
    return true;
}

}  // namespace engine
