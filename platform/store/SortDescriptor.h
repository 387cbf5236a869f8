#pragma once

#include "platform/store/ManagedObject.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <memory>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class Collator;
U_NAMESPACE_END

namespace platform {

// An order by one key path. Absent values come first when ascending.
class SortDescriptor {
public:
    enum class Comparison {
        Plain,             // texts by their characters, case-sensitive
        CaseInsensitive,   // texts ignoring case
        LocalizedStandard, // like a file browser: the user's collation, case-insensitive, numbers by value
    };

    SortDescriptor() = default;
    SortDescriptor(const QString &keyPath, bool ascending = true, Comparison comparison = Comparison::Plain)
        : m_key(keyPath), m_ascending(ascending), m_comparison(comparison)
    {
    }

    const QString &key() const { return m_key; }
    bool ascending() const { return m_ascending; }
    Comparison comparison() const { return m_comparison; }
    SortDescriptor reversedSortDescriptor() const { return SortDescriptor(m_key, !m_ascending, m_comparison); }

    // The order of two objects (ManagedObject* or maps) by this descriptor.
    int compareObjects(const QVariant &a, const QVariant &b) const;
    // The order of two already read values, the direction applied.
    int compareValues(const QVariant &a, const QVariant &b, const icu::Collator *collator = nullptr) const;

    // Stable sorts by the descriptors in turn; each key is read once per object.
    static void sortObjects(ObjectList &objects, const QList<SortDescriptor> &descriptors);
    static void sortValues(QVariantList &objects, const QList<SortDescriptor> &descriptors);

    // A collator of the user's locale for localized standard comparison.
    static std::unique_ptr<icu::Collator> makeLocalizedStandardCollator();

private:
    QString m_key;
    bool m_ascending = true;
    Comparison m_comparison = Comparison::Plain;
};

} // namespace platform
