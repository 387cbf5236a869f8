/*
 * Builds the operands of a predicate and turns them into values or text. The static factories fill
 * only the fields their kind needs, and the other methods branch on that kind, recursing through
 * the items of an aggregate. Evaluation hands key paths to a helper that walks managed objects,
 * maps and lists. Substitution returns a new expression and leaves the original unchanged.
 */
#include "platform/store/Expression.h"

#include "platform/foundation/Date.h"
#include "platform/foundation/Decimal.h"
#include "platform/store/KeyValueException.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/StoreValues.h"

namespace platform {

namespace {

// Resolves a path against whatever the value holds, calling itself for nested maps and lists; a
// KeyValueException from a managed object passes through to evaluate().
QVariant valueOfKeyPath(const QVariant &object, const QString &path)
{
    if (ManagedObject *managed = StoreValues::toObject(object))
        return managed->valueForKeyPath(path);
    if (object.metaType().id() == QMetaType::QVariantMap) {
        const QVariantMap map = object.toMap();
        const qsizetype dot = path.indexOf(QLatin1Char('.'));
        if (dot < 0)
            return map.value(path);
        // For "a.b.c" this looks up "a", then resolves "b.c" on the result, which may be of
        // another kind. A missing key gives an invalid QVariant, not an exception.
        return valueOfKeyPath(map.value(path.left(dot)), path.mid(dot + 1));
    }
    if (object.metaType().id() == QMetaType::QVariantList) {
        QVariantList out;
        // The path applies to each element, so the result has the same length and order as the
        // list.
        for (const QVariant &item : object.toList())
            out.append(valueOfKeyPath(item, path));
        return out;
    }
    if (object.canConvert<ObjectList>() && object.metaType() == QMetaType::fromType<ObjectList>()) {
        QVariantList out;
        // A null entry yields an invalid QVariant, which keeps the positions aligned.
        for (ManagedObject *item : object.value<ObjectList>())
            out.append(item ? item->valueForKeyPath(path) : QVariant());
        return out;
    }
    return QVariant();
}

QString formatConstant(const QVariant &value)
{
    if (!value.isValid())
        return QStringLiteral("nil");
    if (ManagedObject *object = StoreValues::toObject(value))
        return object->objectID().URIText();
    if (value.metaType() == QMetaType::fromType<Decimal>())
        return value.value<Decimal>().toString();
    // Seconds are written with three decimals: 1.5 becomes CAST(1.500, "NSDate").
    if (value.metaType() == QMetaType::fromType<Date>())
        return QStringLiteral("CAST(%1, \"NSDate\")").arg(value.value<Date>().secondsSinceEpoch(), 0, 'f', 3);
    if (value.metaType().id() == QMetaType::QString)
        return QLatin1Char('"') + value.toString() + QLatin1Char('"');
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("YES") : QStringLiteral("NO");
    return value.toString();
}

} // namespace

Expression Expression::constant(const QVariant &value)
{
    Expression e;
    e.m_kind = Kind::Constant;
    e.m_constant = value;
    return e;
}

Expression Expression::keyPath(const QString &path)
{
    Expression e;
    e.m_kind = Kind::KeyPath;
    e.m_text = path;
    return e;
}

Expression Expression::variable(const QString &name)
{
    Expression e;
    e.m_kind = Kind::Variable;
    e.m_text = name;
    return e;
}

Expression Expression::evaluatedObject()
{
    Expression e;
    e.m_kind = Kind::EvaluatedObject;
    return e;
}

Expression Expression::aggregate(const QList<Expression> &items)
{
    Expression e;
    e.m_kind = Kind::Aggregate;
    e.m_items = items;
    return e;
}

// The flag is only ever cleared here, so the caller must pass a valid pointer and set it to true
// first.
QVariant Expression::evaluate(const QVariant &object, const QVariantMap &variables, bool *ok) const
{
    switch (m_kind) {
    case Kind::Constant:
        return m_constant;
    case Kind::EvaluatedObject:
        return object;
    case Kind::Variable: {
        auto it = variables.constFind(m_text);
        if (it == variables.constEnd()) {
            *ok = false;
            return QVariant();
        }
        return it.value();
    }
    case Kind::KeyPath:
        try {
            return valueOfKeyPath(object, m_text);
        } catch (const KeyValueException &) {
            *ok = false;
            return QVariant();
        }
    case Kind::Aggregate: {
        QVariantList list;
        // A failing item does not stop the loop: it clears the shared flag and leaves an invalid
        // QVariant in its place.
        for (const Expression &item : m_items)
            list.append(item.evaluate(object, variables, ok));
        return list;
    }
    }
    return QVariant();
}

Expression Expression::substituted(const QVariantMap &variables) const
{
    if (m_kind == Kind::Variable) {
        auto it = variables.constFind(m_text);
        // An unbound variable stays as it is, so a later substitution can still bind it.
        return it == variables.constEnd() ? *this : constant(it.value());
    }
    if (m_kind == Kind::Aggregate) {
        QList<Expression> items;
        for (const Expression &item : m_items)
            items.append(item.substituted(variables));
        return aggregate(items);
    }
    return *this;
}

bool Expression::hasVariables() const
{
    if (m_kind == Kind::Variable)
        return true;
    // Only aggregates have items, so for other kinds the loop does not run.
    for (const Expression &item : m_items) {
        if (item.hasVariables())
            return true;
    }
    return false;
}

// Nested items are formatted recursively: an aggregate of the constant 1 and the variable x gives
// {1, $x}.
QString Expression::format() const
{
    switch (m_kind) {
    case Kind::Constant:
        return formatConstant(m_constant);
    case Kind::KeyPath:
        return m_text;
    case Kind::Variable:
        return QLatin1Char('$') + m_text;
    case Kind::EvaluatedObject:
        return QStringLiteral("SELF");
    case Kind::Aggregate: {
        QStringList parts;
        for (const Expression &item : m_items)
            parts.append(item.format());
        return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    }
    return QString();
}

} // namespace platform
