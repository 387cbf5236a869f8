#pragma once

#include "platform/store/Expression.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <memory>

namespace platform {

class ManagedObject;
class Predicate;
using PredicatePtr = std::shared_ptr<const Predicate>;

// A condition on objects or maps, parsed from the format texts the system
// writes ("client == %@", "name CONTAINS[cd] %@", "SELF.date BETWEEN {%@, %@}")
// with its arguments kept as values. Immutable once made.
class Predicate {
public:
    enum class Kind { True, False, Comparison, And, Or, Not };
    enum class Operator {
        Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual,
        Between, In, Contains, BeginsWith, EndsWith, Like, Matches,
    };
    enum Option : unsigned { CaseInsensitive = 1, DiacriticInsensitive = 2 };

    // Parses `format`; each %@ (and %d, %f, ...) takes the next argument as a
    // constant, %K the next argument as a key path. A malformed format, or
    // one whose placeholders and arguments do not agree, is a broken contract
    // and raises std::invalid_argument.
    static PredicatePtr predicateWithFormat(const QString &format, const QVariantList &arguments = QVariantList());

    static PredicatePtr truePredicate();
    static PredicatePtr falsePredicate();
    static PredicatePtr comparison(const Expression &left, Operator op, const Expression &right, unsigned options = 0);
    static PredicatePtr andPredicate(const QList<PredicatePtr> &subpredicates);
    static PredicatePtr orPredicate(const QList<PredicatePtr> &subpredicates);
    static PredicatePtr notPredicate(const PredicatePtr &subpredicate);

    // A copy with every $variable that `variables` names put in as a constant.
    PredicatePtr predicateWithSubstitutionVariables(const QVariantMap &variables) const;
    bool hasVariables() const;

    // `object` is a ManagedObject* (StoreValues::fromObject), a QVariantMap,
    // or any value for SELF. An unknown key or unbound variable makes the
    // result false; `evaluate` also reports it through `ok`.
    bool evaluateWithObject(const QVariant &object, const QVariantMap &variables = QVariantMap()) const;
    bool evaluateWithObject(ManagedObject *object) const;
    bool evaluate(const QVariant &object, const QVariantMap &variables, bool *ok) const;

    QString predicateFormat() const;

    Kind kind() const { return m_kind; }
    Operator comparisonOperator() const { return m_operator; }
    unsigned options() const { return m_options; }
    const Expression &leftExpression() const { return m_left; }
    const Expression &rightExpression() const { return m_right; }
    const QList<PredicatePtr> &subpredicates() const { return m_subpredicates; }

    // Compares two already evaluated values the way a comparison predicate
    // with `op` and `options` does.
    static bool compareValues(const QVariant &left, Operator op, const QVariant &right, unsigned options);
    // A text as the comparisons with `options` see it (diacritics taken off,
    // case folded), for callers that keep folded texts between comparisons.
    static QString foldedText(const QString &text, unsigned options);

private:
    Kind m_kind = Kind::True;
    Operator m_operator = Operator::Equal;
    unsigned m_options = 0;
    Expression m_left;
    Expression m_right;
    QList<PredicatePtr> m_subpredicates;
};

} // namespace platform
