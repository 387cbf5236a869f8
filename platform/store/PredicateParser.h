#pragma once

#include "platform/store/Predicate.h"

#include <QString>
#include <QVariantList>

namespace platform {

// Reads the predicate format language:
//   predicate  := or
//   or         := and (("OR" | "||") and)*
//   and        := not (("AND" | "&&") not)*
//   not        := ("NOT" | "!") not | "(" predicate ")" | TRUEPREDICATE | FALSEPREDICATE | comparison
//   comparison := expr op expr | expr "BETWEEN" expr
//   op         := == = != <> < <= =< > >= => IN CONTAINS BEGINSWITH ENDSWITH LIKE MATCHES, then [c] [d] [cd]
//   expr       := %@ | %K | %d ... | $name | nil | NULL | TRUE | YES | FALSE | NO | number | 'text' | "text"
//               | { expr, ... } | SELF | SELF.path | key.path
// Keywords ignore case. Placeholders take the arguments in order.
class PredicateParser {
public:
    static PredicatePtr parse(const QString &format, const QVariantList &arguments);

private:
    PredicateParser(const QString &format, const QVariantList &arguments);
    struct Token;
    void tokenize();
    PredicatePtr parseOr();
    PredicatePtr parseAnd();
    PredicatePtr parseNot();
    PredicatePtr parseComparison();
    Expression parseExpression();
    [[noreturn]] void fail(const QString &why) const;
    const Token &peek() const;
    Token next();
    bool acceptWord(const char *word);
    bool acceptSymbol(const char *symbol);
    QVariant takeArgument();

    QString m_format;
    QVariantList m_arguments;
    int m_argumentIndex = 0;
    std::vector<Token> m_tokens;
    size_t m_position = 0;
};

} // namespace platform
