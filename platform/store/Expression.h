#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace platform {

// One side of a comparison in a predicate: a constant (every %@ argument
// becomes one, so a value is never spliced into any text), a key path, a
// substitution variable ($param1), the evaluated object (SELF) or a list of
// expressions ({a, b}).
class Expression {
public:
    enum class Kind { Constant, KeyPath, Variable, EvaluatedObject, Aggregate };

    static Expression constant(const QVariant &value);
    static Expression keyPath(const QString &path);
    static Expression variable(const QString &name);
    static Expression evaluatedObject();
    static Expression aggregate(const QList<Expression> &items);

    Kind kind() const { return m_kind; }
    const QVariant &constantValue() const { return m_constant; }
    // The key path (without a leading "SELF."), or the variable's name.
    const QString &keyPath() const { return m_text; }
    const QString &variableName() const { return m_text; }
    const QList<Expression> &items() const { return m_items; }

    // The value for `object` (a ManagedObject*, a QVariantMap or any value for
    // SELF); `ok` turns false for an unbound variable or an unknown key.
    QVariant evaluate(const QVariant &object, const QVariantMap &variables, bool *ok) const;
    Expression substituted(const QVariantMap &variables) const;
    bool hasVariables() const;
    QString format() const;

private:
    Kind m_kind = Kind::Constant;
    QVariant m_constant;
    QString m_text;
    QList<Expression> m_items;
};

} // namespace platform
