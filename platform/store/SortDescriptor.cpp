/*
 * Orders objects by key paths through a single comparison, compareValues, which ranks absent
 * values, texts, comparable values and mixed kinds in that sequence of tests. compareObjects reads
 * both keys and compares them at once. The sorts instead read the keys into a table first and then
 * order positions, so a costly key path is not evaluated again for each comparison. sortObjects
 * only wraps objects as variants and hands them to sortValues.
 */
#include "platform/store/SortDescriptor.h"

#include "platform/foundation/Locale.h"
#include "platform/store/Expression.h"
#include "platform/store/StoreValues.h"

#include <algorithm>
#include <numeric>
#include <unicode/coll.h>

namespace platform {

namespace {

bool isText(const QVariant &v)
{
    return v.metaType().id() == QMetaType::QString;
}

// A fixed order between values of kinds that do not compare, so that a
// sort over mixed values is still a strict weak order.
int kindRank(const QVariant &v)
{
    // Ranks are only subtracted from each other, so their order matters and not their size. A
    // QByteArray, type id 12, gets 15 and so sorts after texts.
    if (StoreValues::isNull(v))
        return 0;
    if (StoreValues::isNumber(v))
        return 1;
    if (isText(v))
        return 2;
    return 3 + v.metaType().id() % 1000;
}

// An empty key or "self" sorts by the object itself, which lets plain values be sorted without a
// key path. A path that fails to evaluate gives an invalid variant instead of stopping the sort.
QVariant readKey(const QVariant &object, const QString &key)
{
    bool ok = true;
    const QVariant value = key.isEmpty() || key == QLatin1String("self") || key == QLatin1String("SELF")
        ? object
        : Expression::keyPath(key).evaluate(object, QVariantMap(), &ok);
    return ok ? value : QVariant();
}

} // namespace

std::unique_ptr<icu::Collator> SortDescriptor::makeLocalizedStandardCollator()
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(Locale::current(), status));
    if (U_FAILURE(status) || !collator)
        return nullptr;
    // Secondary strength ignores case but still tells accents apart. Numeric collation puts "item
    // 2" before "item 10".
    collator->setStrength(icu::Collator::SECONDARY);
    collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    return collator;
}

int SortDescriptor::compareValues(const QVariant &a, const QVariant &b, const icu::Collator *collator) const
{
    int result = 0;
    const bool nullA = StoreValues::isNull(a);
    const bool nullB = StoreValues::isNull(b);
    if (nullA || nullB) {
        // Settled before the type tests, so one absent side never reaches a text or number
        // comparison. Since the direction is applied at the end, absent values come last in a
        // descending order.
        result = nullA == nullB ? 0 : (nullA ? -1 : 1);
    } else if (isText(a) && isText(b)) {
        const QString sa = a.toString();
        const QString sb = b.toString();
        switch (m_comparison) {
        case Comparison::Plain:
            result = QString::compare(sa, sb, Qt::CaseSensitive);
            break;
        case Comparison::CaseInsensitive:
            result = QString::compare(sa, sb, Qt::CaseInsensitive);
            break;
        case Comparison::LocalizedStandard: {
            std::unique_ptr<icu::Collator> own;
            // A caller comparing a single pair may pass no collator and pays for building one
            // here. If none can be built, the comparison falls back to ignoring case.
            if (!collator) {
                own = makeLocalizedStandardCollator();
                collator = own.get();
            }
            if (collator) {
                UErrorCode status = U_ZERO_ERROR;
                result = collator->compare(reinterpret_cast<const char16_t *>(sa.utf16()), int32_t(sa.size()),
                                           reinterpret_cast<const char16_t *>(sb.utf16()), int32_t(sb.size()),
                                           status);
            } else {
                result = QString::compare(sa, sb, Qt::CaseInsensitive);
            }
            break;
        }
        }
    } else if (std::optional<int> c = StoreValues::compare(a, b)) {
        result = *c;
    } else {
        // Values that cannot be compared are ordered by kind. Two of equal rank count as equal and
        // keep their input order in the stable sort.
        result = kindRank(a) - kindRank(b);
    }
    // Reduced to -1, 0 or 1 first, so that negating it for a descending order cannot overflow.
    result = result < 0 ? -1 : (result > 0 ? 1 : 0);
    return m_ascending ? result : -result;
}

int SortDescriptor::compareObjects(const QVariant &a, const QVariant &b) const
{
    return compareValues(readKey(a, m_key), readKey(b, m_key));
}

void SortDescriptor::sortValues(QVariantList &objects, const QList<SortDescriptor> &descriptors)
{
    if (descriptors.isEmpty() || objects.size() < 2)
        return;
    const qsizetype n = objects.size();
    // Indexed as keys[descriptor][position], with positions taken from the unsorted list. The list
    // must therefore stay untouched until the sort is done.
    std::vector<std::vector<QVariant>> keys(size_t(descriptors.size()));
    std::unique_ptr<icu::Collator> collator;
    for (qsizetype d = 0; d < descriptors.size(); ++d) {
        keys[size_t(d)].reserve(size_t(n));
        for (const QVariant &object : objects)
            keys[size_t(d)].push_back(readKey(object, descriptors[d].key()));
        if (!collator && descriptors[d].comparison() == Comparison::LocalizedStandard)
            collator = makeLocalizedStandardCollator();
    }
    // Positions are sorted instead of the variants: an order of {2, 0, 1} means the third object
    // comes first.
    std::vector<qsizetype> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype x, qsizetype y) {
        for (qsizetype d = 0; d < descriptors.size(); ++d) {
            const int c = descriptors[d].compareValues(keys[size_t(d)][size_t(x)], keys[size_t(d)][size_t(y)],
                                                       collator.get());
            // The first descriptor that tells two objects apart decides; later ones only break
            // ties.
            if (c)
                return c < 0;
        }
        return false;
    });
    QVariantList sorted;
    sorted.reserve(n);
    for (qsizetype i : order)
        sorted.append(objects.at(i));
    objects = sorted;
}

void SortDescriptor::sortObjects(ObjectList &objects, const QList<SortDescriptor> &descriptors)
{
    if (descriptors.isEmpty() || objects.size() < 2)
        return;
    QVariantList values;
    values.reserve(objects.size());
    for (ManagedObject *object : objects)
        values.append(StoreValues::fromObject(object));
    sortValues(values, descriptors);
    for (qsizetype i = 0; i < values.size(); ++i)
        objects[i] = StoreValues::toObject(values.at(i));
}

} // namespace platform
