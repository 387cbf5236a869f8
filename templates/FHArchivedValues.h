#pragma once

#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/StyledText.h"

#include <QByteArray>
#include <QVariantMap>
#include <optional>

// The stored form of the template entities' colours, pictures, styled texts
// and text-attribute dictionaries: one archive (platform::Archive) each, of
// plain values only, so that reading never instantiates anything the data
// names. Every reader validates what it finds (finite components in range,
// bounded sizes and lengths, runs that tile their text) and answers "absent"
// for anything else; the entity accessors then fall back to their defaults.
class FHArchivedValues {
public:
    FHArchivedValues() = delete;

    // An absent value archives to null data.
    static QByteArray archiveColor(const platform::Color &color);
    static platform::Color unarchiveColor(const QByteArray &data);

    static QByteArray archiveImage(const platform::Image &image);
    static platform::Image unarchiveImage(const QByteArray &data);
    // Whether unarchiveImage reads the data, judged from the picture's header:
    // nothing is decoded.
    static bool isImageArchive(const QByteArray &data);

    static QByteArray archiveStyledText(const platform::StyledText &text);
    static platform::StyledText unarchiveStyledText(const QByteArray &data);

    static QByteArray archiveTextAttributes(const platform::TextAttributes &attributes);
    static std::optional<platform::TextAttributes> unarchiveTextAttributes(const QByteArray &data);

    // Plain forms, shared with the stock-store seeds.
    static QVariantMap colorToPlain(const platform::Color &color);
    static platform::Color colorFromPlain(const QVariant &plain);
    static QVariantMap attributesToPlain(const platform::TextAttributes &attributes);
    static std::optional<platform::TextAttributes> attributesFromPlain(const QVariant &plain);

    // Limits on what a stored value may hold.
    static constexpr qsizetype MaxTextLength = 1 << 20;
    static constexpr qsizetype MaxRuns = 1 << 16;
    static constexpr qsizetype MaxImageBytes = 32 * 1024 * 1024;
    static constexpr double MaxImageExtent = 20000;
    // A picture is decoded only when its pixels stay within these bounds
    // (and within the bounds of every picture, platform::Image::MaxPixels).
    static constexpr int MaxImagePixelsPerSide = 12000;
    static constexpr qint64 MaxImagePixels = 50'000'000;
    static constexpr double MaxFontSize = 1000;
};
