#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>
#include <optional>

// The clipboard side of the description dictionaries: one page or element
// dictionary archived as a whole under its own type, and read back only
// after checking it. The clipboard can be written by any program, so a
// payload is decoded with the strict archive reader, and only the known keys
// with values of their kind and range are kept; everything else is dropped.
class FHTemplateDescriptions {
public:
    FHTemplateDescriptions() = delete;

    static const QString ElementCopyType; // "FHInvoiceElementCopyType"
    static const QString PagesCopyType;   // "FHInvoicePagesCopyType"

    // The payload of one dictionary; empty when it cannot be archived.
    static QByteArray archivedDescription(const QVariantMap &description);
    // The checked dictionary of a payload, or nothing when it holds no
    // dictionary at all.
    static std::optional<QVariantMap> elementDescriptionFromData(const QByteArray &data);
    static std::optional<QVariantMap> pageDescriptionFromData(const QByteArray &data);

    // What of a dictionary may be used to build an object.
    static QVariantMap sanitizedColumnDescription(const QVariantMap &description);
    static QVariantMap sanitizedElementDescription(const QVariantMap &description);
    static QVariantMap sanitizedPageDescription(const QVariantMap &description);

    static constexpr qsizetype MaxPayloadBytes = 64 * 1024 * 1024;
    static constexpr qsizetype MaxElements = 1000;
    static constexpr qsizetype MaxColumns = 64;
    static constexpr qsizetype MaxThumbnailBytes = 16 * 1024 * 1024;
    static constexpr double MaxCoordinate = 100000;
};
