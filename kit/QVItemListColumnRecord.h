#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

#include "platform/store/SortDescriptor.h"

// The records of a list header's columns: one dictionary per column with the
// keys "identifier", "name", "width", "minWidth", "maxWidth", "fixed",
// "leftInset", "rightInset", "alignment", "sortDescriptor" (a
// platform::SortDescriptor held in the QVariant), "sort", "hidden" and
// "alwaysVisible".
//
// The array of records is kept in the document as our archive. The archive
// comes from a file, so it is read with the archive's strict decoder, and
// what it may say is limited: the sort descriptors it holds are replaced by
// those of the list's defaults when the records are merged, so no key path or
// comparison the list does not name itself ever sorts the list.
class QVItemListColumnRecord {
public:
    QVItemListColumnRecord() = delete;

    // The record keys (inline, so that they are ready before any global of a
    // file that includes this one).
    static inline const QString Identifier = QStringLiteral("identifier");
    static inline const QString Name = QStringLiteral("name");
    static inline const QString Width = QStringLiteral("width");
    static inline const QString MinWidth = QStringLiteral("minWidth");
    static inline const QString MaxWidth = QStringLiteral("maxWidth");
    static inline const QString Fixed = QStringLiteral("fixed");
    static inline const QString LeftInset = QStringLiteral("leftInset");
    static inline const QString RightInset = QStringLiteral("rightInset");
    static inline const QString Alignment = QStringLiteral("alignment");
    static inline const QString SortDescriptor = QStringLiteral("sortDescriptor");
    static inline const QString Sort = QStringLiteral("sort");
    static inline const QString Hidden = QStringLiteral("hidden");
    static inline const QString AlwaysVisible = QStringLiteral("alwaysVisible");

    // A sort descriptor as a record value, and back (none for anything else).
    static QVariant valueWithSortDescriptor(const platform::SortDescriptor &descriptor);
    static std::optional<platform::SortDescriptor> sortDescriptorFromValue(const QVariant &value);

    // Registers the sort descriptor with the archive (once; later calls do nothing).
    static void registerArchiveType();
    // The archive of the records; null for records that cannot be archived.
    static QByteArray archivedRecords(const QVariantList &records);
    // The records of an archive: none for missing or undecodable data or an
    // archive that holds no array; entries that are not dictionaries are
    // left out.
    static std::optional<QVariantList> recordsFromArchive(const QByteArray &data);

    // The records a header shows, from the stored data and the list's
    // defaults: the defaults when nothing usable is stored, else the stored
    // records in their order, merged with the defaults: names, minimum widths
    // and sort descriptors follow the defaults; columns the defaults lack go;
    // new default columns come in at their default index; everything else
    // keeps its stored value.
    static QVariantList recordsFromStoredData(const QByteArray &data, const QVariantList &defaults);
    // The merge step alone, on stored records that are not empty.
    static QVariantList mergedRecords(const QVariantList &stored, const QVariantList &defaults);

    // The index of the first record with the identifier; -1 for none or for
    // an empty identifier.
    static int indexOfRecordWithIdentifier(const QVariantList &records, const QString &identifier);
};
