/*
 * Turns column records into archive bytes and back, and reconciles stored records with a list's
 * defaults. Reading goes from recordsFromStoredData through recordsFromArchive to mergedRecords,
 * where a record and its default are matched by identifier. Sort descriptors pass through the
 * archive as plain maps made and checked by two converters, which have to be registered before
 * anything is encoded or decoded. That registration is the one piece of shared state.
 */
#include "kit/QVItemListColumnRecord.h"

#include <QSet>
#include <mutex>

#include "platform/foundation/Archive.h"

using platform::SortDescriptor;

namespace {

QString identifierOf(const QVariant &record)
{
    // An identifier of another type counts as none, so a number is not turned into text and
    // matched.
    const QVariant id = record.toMap().value(QVItemListColumnRecord::Identifier);
    return id.typeId() == QMetaType::QString ? id.toString() : QString();
}

bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

QVariant descriptorToPlain(const QVariant &value)
{
    const auto descriptor = QVItemListColumnRecord::sortDescriptorFromValue(value);
    if (!descriptor)
        return QVariant();
    QVariantMap plain;
    plain.insert(QStringLiteral("key"), descriptor->key());
    plain.insert(QStringLiteral("ascending"), descriptor->ascending());
    plain.insert(QStringLiteral("comparison"), qint64(descriptor->comparison()));
    return plain;
}

// Only what a descriptor of ours can be: a key path of plain characters, a
// direction and one of the comparisons we have. Anything else makes the whole
// archive unreadable.
QVariant descriptorFromPlain(const QVariant &value)
{
    if (value.typeId() != QMetaType::QVariantMap)
        return QVariant();
    const QVariantMap plain = value.toMap();
    const QVariant key = plain.value(QStringLiteral("key"));
    const QVariant ascending = plain.value(QStringLiteral("ascending"));
    const QVariant comparison = plain.value(QStringLiteral("comparison"));
    if (key.typeId() != QMetaType::QString || ascending.typeId() != QMetaType::Bool || !isNumber(comparison))
        return QVariant();
    const QString path = key.toString();
    // 256 characters still pass. A path such as address.city_1 gets through the loop below, while
    // one that starts with an at sign or holds a space fails.
    if (path.size() > 256)
        return QVariant();
    for (const QChar c : path) {
        if (!(c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('_')))
            return QVariant();
    }
    // The range is tested before the cast, so a number outside it does not become an enum value. A
    // Double is accepted as well: 1.0 reads as 1.
    const qint64 kind = comparison.toLongLong();
    if (kind < 0 || kind > qint64(SortDescriptor::Comparison::LocalizedStandard))
        return QVariant();
    return QVItemListColumnRecord::valueWithSortDescriptor(
        SortDescriptor(path, ascending.toBool(), SortDescriptor::Comparison(kind)));
}

} // namespace

QVariant QVItemListColumnRecord::valueWithSortDescriptor(const platform::SortDescriptor &descriptor)
{
    return QVariant::fromValue(descriptor);
}

std::optional<platform::SortDescriptor> QVItemListColumnRecord::sortDescriptorFromValue(const QVariant &value)
{
    // Compares the exact type instead of asking whether a conversion exists, so text or a map is
    // not taken for a descriptor.
    if (value.metaType() != QMetaType::fromType<platform::SortDescriptor>())
        return std::nullopt;
    return value.value<platform::SortDescriptor>();
}

void QVItemListColumnRecord::registerArchiveType()
{
    // With call_once, threads that arrive during the first call wait until the registration is
    // done.
    static std::once_flag once;
    std::call_once(once, [] {
        platform::Archive::registerType(QStringLiteral("sortDescriptor"),
                                        QMetaType::fromType<platform::SortDescriptor>(), descriptorToPlain,
                                        descriptorFromPlain);
    });
}

QByteArray QVItemListColumnRecord::archivedRecords(const QVariantList &records)
{
    registerArchiveType();
    return platform::Archive::encode(records);
}

std::optional<QVariantList> QVItemListColumnRecord::recordsFromArchive(const QByteArray &data)
{
    if (data.isEmpty())
        return std::nullopt;
    registerArchiveType();
    const QVariant decoded = platform::Archive::decode(data);
    if (decoded.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QVariantList records;
    for (const QVariant &entry : decoded.toList()) {
        if (entry.typeId() == QMetaType::QVariantMap)
            records.append(entry);
    }
    return records;
}

int QVItemListColumnRecord::indexOfRecordWithIdentifier(const QVariantList &records, const QString &identifier)
{
    // Without this test an empty identifier would match the first record that has none, because
    // identifierOf returns an empty string for it.
    if (identifier.isEmpty())
        return -1;
    for (int i = 0; i < records.size(); ++i) {
        if (identifierOf(records.at(i)) == identifier)
            return i;
    }
    return -1;
}

// Works in three passes: refresh the stored records from their defaults, drop those without a
// default, then insert the defaults not yet present. Stored columns b, x, a with defaults a, n, b
// become b, a and finally b, n, a.
QVariantList QVItemListColumnRecord::mergedRecords(const QVariantList &stored, const QVariantList &defaults)
{
    QVariantList records = stored;
    // Names, minimum widths and sort descriptors follow the defaults.
    for (const QVariant &defaultValue : defaults) {
        const QVariantMap defaultRecord = defaultValue.toMap();
        const QString id = identifierOf(defaultValue);
        if (id.isEmpty())
            continue;
        // The loop runs on past a match, so stored records that share an identifier are all
        // refreshed.
        for (QVariant &recordValue : records) {
            if (identifierOf(recordValue) != id)
                continue;
            QVariantMap record = recordValue.toMap();
            if (defaultRecord.contains(Name))
                record.insert(Name, defaultRecord.value(Name));
            // Compared as numbers, so a stored integer 40 equals a default of 40.0 and keeps its
            // type.
            if (defaultRecord.contains(MinWidth)
                && record.value(MinWidth).toDouble() != defaultRecord.value(MinWidth).toDouble())
                record.insert(MinWidth, defaultRecord.value(MinWidth));
            if (defaultRecord.contains(SortDescriptor))
                record.insert(SortDescriptor, defaultRecord.value(SortDescriptor));
            else
                record.remove(SortDescriptor);
            recordValue = record;
        }
    }
    // Columns without an identifier, or that the list no longer has, go.
    QSet<QString> known;
    for (const QVariant &d : defaults) {
        const QString id = identifierOf(d);
        if (!id.isEmpty())
            known.insert(id);
    }
    QVariantList kept;
    QSet<QString> present;
    for (const QVariant &recordValue : std::as_const(records)) {
        const QString id = identifierOf(recordValue);
        if (id.isEmpty() || !known.contains(id))
            continue;
        // Whatever the file said, a column's sort order is only ever one of
        // the list's own.
        QVariantMap record = recordValue.toMap();
        if (!sortDescriptorFromValue(record.value(SortDescriptor)))
            record.remove(SortDescriptor);
        kept.append(record);
        present.insert(id);
    }
    // New columns come in at their default place.
    for (int i = 0; i < defaults.size(); ++i) {
        const QString id = identifierOf(defaults.at(i));
        if (id.isEmpty() || present.contains(id))
            continue;
        // Defaults are taken in rising order, so an insert finds the earlier ones in place. With
        // only a kept and defaults a, b, c, column b lands at index 1 and c at 2, both by
        // appending.
        if (i < kept.size())
            kept.insert(i, defaults.at(i).toMap());
        else
            kept.append(defaults.at(i).toMap());
    }
    return kept;
}

QVariantList QVItemListColumnRecord::recordsFromStoredData(const QByteArray &data, const QVariantList &defaults)
{
    const std::optional<QVariantList> stored = recordsFromArchive(data);
    // This path keeps defaults without an identifier too, which mergedRecords would leave out.
    if (!stored || stored->isEmpty()) {
        QVariantList copies;
        for (const QVariant &d : defaults)
            copies.append(d.toMap());
        return copies;
    }
    return mergedRecords(*stored, defaults);
}
