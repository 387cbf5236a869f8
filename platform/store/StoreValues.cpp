/*
 * Gives QVariant values one meaning for the whole store. Each value is first sorted by its
 * metatype into integer, real, decimal or no number, and conversion, equality and ordering all
 * branch on that. Numbers of different types meet in the widest kind involved: two integers stay
 * integers, a decimal on either side makes both decimals, and otherwise both are doubles. Equality
 * hands mixed numbers to the ordering, so the two agree on them. Nothing here keeps state, so
 * calls may come in any order.
 */
#include "platform/store/StoreValues.h"

#include "platform/foundation/Date.h"
#include "platform/foundation/Decimal.h"
#include "platform/store/ManagedObject.h"

#include <QDateTime>
#include <QLocale>
#include <cmath>

namespace platform {

namespace {

enum class NumberKind { None, Integer, Real, Decimal };

// Reads only the metatype, so a typed null still has a number kind and callers test for null
// first. A Bool counts as Integer, which makes true equal to 1. Decimal gets its metatype id at
// run time and so cannot be a case label; the default branch tests it.
NumberKind numberKind(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return NumberKind::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return NumberKind::Real;
    default:
        return v.metaType() == QMetaType::fromType<Decimal>() ? NumberKind::Decimal : NumberKind::None;
    }
}

// Anything that is no number comes back as NaN, so callers check the kind or test for NaN.
Decimal toDecimal(const QVariant &v)
{
    switch (numberKind(v)) {
    case NumberKind::Decimal:
        return v.value<Decimal>();
    case NumberKind::Integer:
        return Decimal::fromInt64(v.toLongLong());
    case NumberKind::Real: {
        const double d = v.toDouble();
        // Infinities have no decimal form here and become NaN as well.
        if (!std::isfinite(d))
            return Decimal::notANumber();
        // The shortest text that reads back as the same double keeps 0.1 as the decimal 0.1, not
        // the long binary fraction behind it. A float is widened first, so 0.1f carries its float
        // error into the decimal.
        return Decimal::fromString(QString::number(d, 'g', QLocale::FloatingPointShortest));
    }
    case NumberKind::None:
        break;
    }
    return Decimal::notANumber();
}

bool isDate(const QVariant &v)
{
    return v.metaType() == QMetaType::fromType<Date>();
}

int sign(double d)
{
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

} // namespace

bool StoreValues::isNumber(const QVariant &value)
{
    return numberKind(value) != NumberKind::None;
}

// A variant that has a type but no value counts as null too, not just an invalid one.
bool StoreValues::isNull(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return true;
    if (value.metaType() == QMetaType::fromType<ManagedObject *>())
        return value.value<ManagedObject *>() == nullptr;
    return false;
}

// The variant records the static type ManagedObject *, and toObject accepts exactly that type. A
// pointer wrapped under a derived class's own type would not be recognised, so objects should be
// wrapped here.
QVariant StoreValues::fromObject(ManagedObject *object)
{
    return object ? QVariant::fromValue(object) : QVariant();
}

ManagedObject *StoreValues::toObject(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<ManagedObject *>() ? value.value<ManagedObject *>() : nullptr;
}

bool StoreValues::holdsObject(const QVariant &value)
{
    return toObject(value) != nullptr;
}

// An invalid value fits every type, since an attribute may be absent. Only the representation is
// tested, not the range: the three integer types share qlonglong, so 100000 passes for Integer16.
bool StoreValues::hasType(AttributeType type, const QVariant &value)
{
    if (!value.isValid())
        return true;
    const int id = value.metaType().id();
    switch (type) {
    case AttributeType::String:
        return id == QMetaType::QString;
    case AttributeType::Integer16:
    case AttributeType::Integer32:
    case AttributeType::Integer64:
        return id == QMetaType::LongLong;
    case AttributeType::Boolean:
        return id == QMetaType::Bool;
    case AttributeType::Decimal:
        return value.metaType() == QMetaType::fromType<Decimal>();
    case AttributeType::Double:
        return id == QMetaType::Double;
    case AttributeType::Float:
        return id == QMetaType::Float;
    case AttributeType::Date:
        return isDate(value);
    case AttributeType::Binary:
        return id == QMetaType::QByteArray;
    case AttributeType::Archived:
        return true;
    }
    return false;
}

// Values already in the right form return untouched, before any conversion. What cannot be
// converted becomes an invalid QVariant, which the store reads as absent, so a caller that must
// tell the two apart has to compare input and result.
QVariant StoreValues::coerce(AttributeType type, const QVariant &value)
{
    if (!value.isValid() || hasType(type, value))
        return value;
    // A typed null number would otherwise convert to 0 and look like a real value.
    if (value.isNull() && value.metaType().id() != QMetaType::QString && value.metaType().id() != QMetaType::QByteArray)
        return QVariant();
    const NumberKind kind = numberKind(value);
    switch (type) {
    case AttributeType::String:
        if (value.metaType().id() == QMetaType::QString)
            return value;
        return QVariant();
    case AttributeType::Integer16:
    case AttributeType::Integer32:
    case AttributeType::Integer64:
        if (kind == NumberKind::Integer)
            return QVariant(qlonglong(value.toLongLong()));
        // The cast drops the fraction towards zero: 2.9 becomes 2 and -2.9 becomes -2.
        if (kind == NumberKind::Real)
            return QVariant(qlonglong(value.toDouble()));
        if (kind == NumberKind::Decimal)
            return QVariant(qlonglong(value.value<Decimal>().toInt64()));
        return QVariant();
    case AttributeType::Boolean:
        if (kind == NumberKind::Integer)
            return QVariant(value.toLongLong() != 0);
        // Compared with zero as a double, not cut to an integer first, so 0.5 is true.
        if (kind == NumberKind::Real)
            return QVariant(value.toDouble() != 0.0);
        if (kind == NumberKind::Decimal)
            return QVariant(!value.value<Decimal>().isZero());
        return QVariant();
    case AttributeType::Decimal:
        if (kind != NumberKind::None)
            return QVariant::fromValue(toDecimal(value));
        return QVariant();
    case AttributeType::Double:
        if (kind == NumberKind::Decimal)
            return QVariant(value.value<Decimal>().toDouble());
        if (kind != NumberKind::None)
            return QVariant(value.toDouble());
        return QVariant();
    case AttributeType::Float:
        if (kind == NumberKind::Decimal)
            return QVariant(float(value.value<Decimal>().toDouble()));
        if (kind != NumberKind::None)
            return QVariant(float(value.toDouble()));
        return QVariant();
    case AttributeType::Date:
        if (value.metaType().id() == QMetaType::QDateTime)
            return QVariant::fromValue(Date::fromDateTime(value.toDateTime()));
        return QVariant();
    case AttributeType::Binary:
        // QVariant would readily turn a text into its UTF-8 bytes, so texts are refused before
        // canConvert is asked.
        if (value.metaType().id() == QMetaType::QString)
            return QVariant();
        return value.canConvert<QByteArray>() ? QVariant(value.toByteArray()) : QVariant();
    case AttributeType::Archived:
        return value;
    }
    return QVariant();
}

// The tests run from special to general, and their order matters: nulls are settled before
// numbers, so a typed null integer is not taken for 0, and objects before the plain comparison, so
// that an object can match an ObjectID.
bool StoreValues::equals(const QVariant &a, const QVariant &b)
{
    // Two amounts, the commonest comparison (every cached total written is
    // first compared with the one stored), without copying either out.
    if (a.metaType() == QMetaType::fromType<Decimal>() && b.metaType() == QMetaType::fromType<Decimal>()) {
        const auto *x = static_cast<const Decimal *>(a.constData());
        const auto *y = static_cast<const Decimal *>(b.constData());
        // Two NaNs count as equal here, unlike in floating point, so a stored NaN written again is
        // no change.
        if (x->isNaN() || y->isNaN())
            return x->isNaN() && y->isNaN();
        return x->compare(*y) == 0;
    }
    const bool nullA = isNull(a);
    const bool nullB = isNull(b);
    // Nulls are equal whatever their types: a null object pointer equals an invalid value.
    if (nullA || nullB)
        return nullA && nullB;
    const NumberKind ka = numberKind(a);
    const NumberKind kb = numberKind(b);
    if (ka != NumberKind::None && kb != NumberKind::None) {
        // An empty answer, as for a NaN decimal against a number, means not equal.
        const std::optional<int> c = compare(a, b);
        return c && *c == 0;
    }
    if (isDate(a) && isDate(b))
        return a.value<Date>() == b.value<Date>();
    ManagedObject *oa = toObject(a);
    ManagedObject *ob = toObject(b);
    if (oa || ob) {
        if (oa && ob)
            return oa == ob;
        // An object and its ID are the same thing to a predicate.
        const QVariant &other = oa ? b : a;
        ManagedObject *object = oa ? oa : ob;
        if (other.metaType() == QMetaType::fromType<ObjectID>())
            return object->objectID() == other.value<ObjectID>();
        return false;
    }
    const int ta = a.metaType().id();
    const int tb = b.metaType().id();
    if (ta == QMetaType::QVariantList && tb == QMetaType::QVariantList) {
        const QVariantList la = a.toList();
        const QVariantList lb = b.toList();
        if (la.size() != lb.size())
            return false;
        for (qsizetype i = 0; i < la.size(); ++i) {
            // Elements follow the same rules as single values, so a list holding 3 equals one
            // holding 3.0, and nested lists work by recursion. Order counts.
            if (!equals(la.at(i), lb.at(i)))
                return false;
        }
        return true;
    }
    if (a.metaType() != b.metaType())
        return false;
    return a == b;
}

// An empty result means there is no order, which differs from 0. Two nulls are equal to equals()
// but have no order here.
std::optional<int> StoreValues::compare(const QVariant &a, const QVariant &b)
{
    if (isNull(a) || isNull(b))
        return std::nullopt;
    const NumberKind ka = numberKind(a);
    const NumberKind kb = numberKind(b);
    if (ka != NumberKind::None && kb != NumberKind::None) {
        if (ka == NumberKind::Integer && kb == NumberKind::Integer) {
            const qlonglong x = a.toLongLong();
            const qlonglong y = b.toLongLong();
            // Comparing instead of subtracting avoids overflow at the extremes, and staying in
            // integers keeps values above 2^53 exact, which doubles would not.
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        // A double beside a decimal is converted through its shortest text, so double 0.1 and
        // decimal 0.1 compare as 0.
        if (ka == NumberKind::Decimal || kb == NumberKind::Decimal) {
            const Decimal x = toDecimal(a);
            const Decimal y = toDecimal(b);
            if (x.isNaN() || y.isNaN())
                return x.isNaN() && y.isNaN() ? std::optional<int>(0) : std::nullopt;
            return x.compare(y);
        }
        return sign(a.toDouble() - b.toDouble());
    }
    if (isDate(a) && isDate(b))
        return sign(a.value<Date>() - b.value<Date>());
    const int ta = a.metaType().id();
    const int tb = b.metaType().id();
    if (ta == QMetaType::QString && tb == QMetaType::QString) {
        // Compares by code unit, case-sensitively and without regard to locale, so Z sorts before
        // a. The result is reduced to -1, 0 or 1, as QString promises only its sign.
        const int c = QString::compare(a.toString(), b.toString());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    if (ta == QMetaType::QByteArray && tb == QMetaType::QByteArray) {
        const int c = a.toByteArray().compare(b.toByteArray());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    return std::nullopt;
}

} // namespace platform
