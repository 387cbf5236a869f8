/*
 * Turns a predicate format text and its arguments into a Predicate tree by recursive descent.
 * parse first splits the whole text into tokens, then parseOr, parseAnd, parseNot and
 * parseComparison call each other from the loosest to the tightest binding, with parseExpression
 * reading the operands. They share one token position and one argument index, and both only move
 * forward, so placeholders take their arguments in the order they are written. Any error leaves
 * through fail as an exception, so no partial tree is returned.
 */
#include "platform/store/PredicateParser.h"

#include <stdexcept>

namespace platform {

// A default token is an End token, which tokenize relies on to close the list. number is filled
// only for Number tokens.
struct PredicateParser::Token {
    enum Kind { End, Word, Symbol, Number, Text, Placeholder, Variable };
    Kind kind = End;
    QString text;     // the word, symbol, text literal, variable name or placeholder letter
    QVariant number;
};

namespace {

bool isWordStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('@');
}

// A dot may continue a word but not start one, so a whole path such as "SELF.date" arrives as a
// single token.
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('.');
}

} // namespace

PredicatePtr PredicateParser::parse(const QString &format, const QVariantList &arguments)
{
    PredicateParser parser(format, arguments);
    parser.tokenize();
    PredicatePtr result = parser.parseOr();
    // parseOr stops at the first token it cannot use. Without this check the rest of a text like
    // "a == 1 b" would be silently ignored.
    if (parser.peek().kind != Token::End)
        parser.fail(QStringLiteral("unexpected \"%1\"").arg(parser.peek().text));
    // Catches surplus arguments; a shortage is already caught in takeArgument.
    if (parser.m_argumentIndex != parser.m_arguments.size())
        parser.fail(QStringLiteral("%1 arguments given, %2 used").arg(parser.m_arguments.size()).arg(parser.m_argumentIndex));
    return result;
}

PredicateParser::PredicateParser(const QString &format, const QVariantList &arguments)
    : m_format(format), m_arguments(arguments)
{
}

// Does not return, and callers depend on that: parseExpression has no break after its failing
// cases, and parseComparison would otherwise go on without an operator.
void PredicateParser::fail(const QString &why) const
{
    // The two-argument form of arg replaces both markers in one pass. Chained calls could put the
    // reason into a "%1" or "%2" that is part of the quoted format.
    throw std::invalid_argument(QStringLiteral("Unable to parse the predicate \"%1\": %2").arg(m_format, why).toStdString());
}

void PredicateParser::tokenize()
{
    const QString &s = m_format;
    qsizetype i = 0;
    while (i < s.size()) {
        const QChar c = s.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        Token t;
        if (c == QLatin1Char('%')) {
            // %@, %K and the numeric conversions (%d, %ld, %lld, %u, %f, %i)
            qsizetype j = i + 1;
            // Length modifiers are skipped, since the arguments are QVariants that know their own
            // type: "%lld" and "%d" give the same token.
            while (j < s.size() && (s.at(j) == QLatin1Char('l') || s.at(j) == QLatin1Char('q')))
                ++j;
            if (j >= s.size())
                fail(QStringLiteral("a lone %"));
            const QChar conv = s.at(j);
            if (!QStringLiteral("@KdiufDUsx").contains(conv))
                fail(QStringLiteral("unknown placeholder %%1").arg(conv));
            t.kind = Token::Placeholder;
            t.text = conv;
            i = j + 1;
        } else if (c == QLatin1Char('$')) {
            qsizetype j = i + 1;
            // A dot is not part of a variable name.
            while (j < s.size() && (s.at(j).isLetterOrNumber() || s.at(j) == QLatin1Char('_')))
                ++j;
            if (j == i + 1)
                fail(QStringLiteral("a $ without a name"));
            t.kind = Token::Variable;
            t.text = s.mid(i + 1, j - i - 1);
            i = j;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            qsizetype j = i + 1;
            QString text;
            while (j < s.size() && s.at(j) != c) {
                // The backslash is dropped and the next character kept as it is, so 'it\'s' reads
                // as it's. A backslash meant for LIKE or MATCHES must therefore be doubled inside
                // a quoted text.
                if (s.at(j) == QLatin1Char('\\') && j + 1 < s.size())
                    ++j;
                text.append(s.at(j));
                ++j;
            }
            if (j >= s.size())
                fail(QStringLiteral("an unterminated text"));
            t.kind = Token::Text;
            t.text = text;
            // A minus belongs to a number only before a digit, and only at the start of the text
            // or after a symbol, as in "a == -1" or "{-5, 5}".
            i = j + 1;
        } else if (c.isDigit() || (c == QLatin1Char('-') && i + 1 < s.size() && s.at(i + 1).isDigit()
                                   && (m_tokens.empty() || m_tokens.back().kind == Token::Symbol))) {
            qsizetype j = i + 1;
            bool real = false;
            while (j < s.size() && (s.at(j).isDigit() || s.at(j) == QLatin1Char('.'))) {
                // A dot makes the number a double, otherwise it is a 64-bit integer: "3" and "3.0"
                // give different types. "1.2.3" is collected whole and then refused by the
                // conversion, as is an integer too large for 64 bits.
                real = real || s.at(j) == QLatin1Char('.');
                ++j;
            }
            const QString digits = s.mid(i, j - i);
            bool ok = false;
            t.kind = Token::Number;
            t.text = digits;
            if (real)
                t.number = digits.toDouble(&ok);
            else
                t.number = digits.toLongLong(&ok);
            if (!ok)
                fail(QStringLiteral("a bad number %1").arg(digits));
            i = j;
        } else if (isWordStart(c)) {
            qsizetype j = i + 1;
            while (j < s.size() && isWordChar(s.at(j)))
                ++j;
            t.kind = Token::Word;
            t.text = s.mid(i, j - i);
            i = j;
        } else {
            // The first match wins, so the two-character symbols must come before their
            // one-character beginnings. With "<" first, "<=" would be split into "<" and "=".
            static const char *const symbols[] = {"==", "!=", "<>", "<=", "=<", ">=", "=>", "&&", "||",
                                                  "=", "<", ">", "!", "(", ")", "{", "}", ",", "[", "]"};
            bool found = false;
            for (const char *sym : symbols) {
                const QLatin1String l(sym);
                if (QStringView(s).mid(i).startsWith(l)) {
                    t.kind = Token::Symbol;
                    t.text = l;
                    i += l.size();
                    found = true;
                    break;
                }
            }
            if (!found)
                fail(QStringLiteral("unexpected character '%1'").arg(c));
        }
        m_tokens.push_back(t);
    }
    // The closing End token means peek has something to return even for an empty format.
    m_tokens.push_back(Token());
}

const PredicateParser::Token &PredicateParser::peek() const
{
    return m_tokens[m_position];
}

// Returns a copy and stays on the End token once it is reached, so reading too far gives End again
// instead of leaving the list.
PredicateParser::Token PredicateParser::next()
{
    Token t = m_tokens[m_position];
    if (m_position + 1 < m_tokens.size())
        ++m_position;
    return t;
}

// Consumes the token only on a match, which lets callers try one keyword after another. Case is
// ignored, and a quoted 'and' is a Text token, so it is not mistaken for the operator.
bool PredicateParser::acceptWord(const char *word)
{
    if (peek().kind == Token::Word && peek().text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0) {
        next();
        return true;
    }
    return false;
}

// Compares the whole symbol, so asking for "=" does not accept the start of "==".
bool PredicateParser::acceptSymbol(const char *symbol)
{
    if (peek().kind == Token::Symbol && peek().text == QLatin1String(symbol)) {
        next();
        return true;
    }
    return false;
}

QVariant PredicateParser::takeArgument()
{
    if (m_argumentIndex >= m_arguments.size())
        fail(QStringLiteral("more placeholders than arguments"));
    return m_arguments.at(m_argumentIndex++);
}

// OR binds loosest: "a == 1 OR b == 2 AND c == 3" becomes Or(a, And(b, c)). A chain of ORs forms
// one flat node, and a single part is returned without a wrapper.
PredicatePtr PredicateParser::parseOr()
{
    QList<PredicatePtr> parts{parseAnd()};
    while (acceptWord("OR") || acceptSymbol("||"))
        parts.append(parseAnd());
    return parts.size() == 1 ? parts.first() : Predicate::orPredicate(parts);
}

PredicatePtr PredicateParser::parseAnd()
{
    QList<PredicatePtr> parts{parseNot()};
    while (acceptWord("AND") || acceptSymbol("&&"))
        parts.append(parseNot());
    return parts.size() == 1 ? parts.first() : Predicate::andPredicate(parts);
}

// NOT takes just the next operand, so "NOT a == 1 AND b == 2" negates only the first comparison.
// The recursion allows repeated NOTs.
PredicatePtr PredicateParser::parseNot()
{
    if (acceptWord("NOT") || acceptSymbol("!"))
        return Predicate::notPredicate(parseNot());
    // Parentheses group conditions only. They start again at the loosest level and leave no node
    // of their own in the tree.
    if (acceptSymbol("(")) {
        PredicatePtr inner = parseOr();
        if (!acceptSymbol(")"))
            fail(QStringLiteral("a missing )"));
        return inner;
    }
    if (acceptWord("TRUEPREDICATE"))
        return Predicate::truePredicate();
    if (acceptWord("FALSEPREDICATE"))
        return Predicate::falsePredicate();
    return parseComparison();
}

PredicatePtr PredicateParser::parseComparison()
{
    const Expression left = parseExpression();
    using Op = Predicate::Operator;
    Op op;
    if (acceptSymbol("==") || acceptSymbol("="))
        op = Op::Equal;
    else if (acceptSymbol("!=") || acceptSymbol("<>"))
        op = Op::NotEqual;
    else if (acceptSymbol("<=") || acceptSymbol("=<"))
        op = Op::LessOrEqual;
    else if (acceptSymbol(">=") || acceptSymbol("=>"))
        op = Op::GreaterOrEqual;
    else if (acceptSymbol("<"))
        op = Op::Less;
    else if (acceptSymbol(">"))
        op = Op::Greater;
    else if (acceptWord("BETWEEN"))
        op = Op::Between;
    else if (acceptWord("IN"))
        op = Op::In;
    else if (acceptWord("CONTAINS"))
        op = Op::Contains;
    else if (acceptWord("BEGINSWITH"))
        op = Op::BeginsWith;
    else if (acceptWord("ENDSWITH"))
        op = Op::EndsWith;
    else if (acceptWord("LIKE"))
        op = Op::Like;
    else if (acceptWord("MATCHES"))
        op = Op::Matches;
    else
        fail(QStringLiteral("an operator expected before \"%1\"").arg(peek().text));

    // Options are letters in brackets after any operator, in either case: "[cd]" gives 1 | 2 = 3.
    // The letter n is accepted and changes nothing.
    unsigned options = 0;
    if (acceptSymbol("[")) {
        if (peek().kind != Token::Word)
            fail(QStringLiteral("comparison options expected"));
        const QString letters = next().text.toLower();
        for (QChar c : letters) {
            if (c == QLatin1Char('c'))
                options |= Predicate::CaseInsensitive;
            else if (c == QLatin1Char('d'))
                options |= Predicate::DiacriticInsensitive;
            else if (c != QLatin1Char('n'))
                fail(QStringLiteral("unknown comparison option %1").arg(c));
        }
        if (!acceptSymbol("]"))
            fail(QStringLiteral("a missing ]"));
    }
    const Expression right = parseExpression();
    // Only bounds written out in braces can be counted here. A list from a placeholder or variable
    // is checked at evaluation, where a wrong count makes the comparison false.
    if (op == Op::Between && right.kind() == Expression::Kind::Aggregate && right.items().size() != 2)
        fail(QStringLiteral("BETWEEN needs two bounds"));
    return Predicate::comparison(left, op, right, options);
}

Expression PredicateParser::parseExpression()
{
    const Token t = next();
    switch (t.kind) {
    case Token::End:
        fail(QStringLiteral("an expression expected at the end"));
    case Token::Placeholder:
        // %K puts its argument in as a key path and the other placeholders as a constant. The
        // argument is not tokenized, so a text value containing "OR" or quotes stays one value.
        if (t.text == QLatin1String("K")) {
            const QString path = takeArgument().toString();
            if (path.isEmpty())
                fail(QStringLiteral("an empty key for %K"));
            return Expression::keyPath(path);
        }
        return Expression::constant(takeArgument());
    case Token::Variable:
        return Expression::variable(t.text);
    case Token::Number:
        return Expression::constant(t.number);
    case Token::Text:
        return Expression::constant(t.text);
    case Token::Symbol:
        if (t.text == QLatin1String("{")) {
            QList<Expression> items;
            // "{}" is an empty aggregate. After a comma another item is required, so "{1, 2,}"
            // fails on the closing brace.
            if (!acceptSymbol("}")) {
                do {
                    items.append(parseExpression());
                } while (acceptSymbol(","));
                if (!acceptSymbol("}"))
                    fail(QStringLiteral("a missing }"));
            }
            return Expression::aggregate(items);
        }
        fail(QStringLiteral("unexpected \"%1\"").arg(t.text));
    case Token::Word:
        break;
    }
    const QString word = t.text;
    // The special words are recognized in any case, but only as the whole word; "order" is still
    // an ordinary key.
    const QString upper = word.toUpper();
    if (upper == QLatin1String("NIL") || upper == QLatin1String("NULL"))
        return Expression::constant(QVariant());
    if (upper == QLatin1String("TRUE") || upper == QLatin1String("YES"))
        return Expression::constant(true);
    if (upper == QLatin1String("FALSE") || upper == QLatin1String("NO"))
        return Expression::constant(false);
    if (upper == QLatin1String("SELF"))
        return Expression::evaluatedObject();
    // These words would otherwise be read as key names and hide a mistake in the text. A key that
    // really has such a name can be passed through %K, which does not come this way.
    static const char *const reserved[] = {"AND", "OR", "NOT", "IN", "CONTAINS", "BEGINSWITH", "ENDSWITH", "LIKE",
                                           "MATCHES", "BETWEEN", "ANY", "SOME", "ALL", "NONE", "SUBQUERY"};
    for (const char *r : reserved) {
        if (upper == QLatin1String(r))
            fail(QStringLiteral("%1 is not supported here").arg(word));
    }
    QString path = word;
    // Cuts the five characters of "SELF.", so "SELF.date" and "date" give the same key path. The
    // check below runs after the cut and so also refuses "SELF." with nothing behind it.
    if (upper.startsWith(QLatin1String("SELF.")))
        path = word.mid(5);
    if (path.isEmpty() || path.startsWith(QLatin1Char('.')) || path.endsWith(QLatin1Char('.'))
        || path.contains(QLatin1String("..")))
        fail(QStringLiteral("a bad key path %1").arg(word));
    return Expression::keyPath(path);
}

} // namespace platform
