#pragma once

#include <QByteArray>
#include <QVariant>

namespace platform {

// XML property lists (the "XML 1.0" flavour other programs read and write),
// over plain QVariant values:
//
//   dictionary  QVariantMap (keys are texts; QVariantHash is written too)
//   array       QVariantList (QStringList is written too)
//   string      QString
//   integer     qint64 (read back as qint64; values above INT64_MAX as quint64)
//   real        double (float and platform::Decimal are written as reals)
//   boolean     bool
//   date        platform::Date (written in UTC to the whole second)
//   data        QByteArray
//
// Reading is strict and bounded: anything malformed, oversized, too deep or
// carrying entity declarations gives an invalid QVariant; no external
// resource is ever fetched.
class PropertyList {
public:
    struct Limits {
        qsizetype maxBytes = 64 * 1024 * 1024;
        int maxDepth = 256;
        qsizetype maxElements = 4 * 1024 * 1024;
    };

    // The XML text of `value`; a null QByteArray when the value is invalid or
    // holds something a property list cannot (a non-text key, a text with
    // characters XML 1.0 cannot carry, an unknown type).
    static QByteArray write(const QVariant &value);

    // The value read from XML property-list data; an invalid QVariant for
    // empty or unreadable data.
    static QVariant read(const QByteArray &data);
    static QVariant read(const QByteArray &data, const Limits &limits);

    // Whether write() would accept `value`.
    static bool isPropertyList(const QVariant &value);
};

} // namespace platform
