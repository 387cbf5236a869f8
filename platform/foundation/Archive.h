#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <functional>

namespace platform {

// Our typed binary archive for clipboard and drag payloads and stored values:
// a short magic header and one CBOR item. It carries exactly these values:
//
//   dictionary   QVariantMap (text keys; QVariantHash is written too)
//   list         QVariantList (QStringList is written too)
//   text         QString
//   integer      qint64 (and the smaller integer types)
//   real         double (float is written as double)
//   boolean      bool
//   null         QVariant::fromValue(nullptr)
//   absent       an invalid QVariant, inside a dictionary or list only
//   decimal      platform::Decimal (its exact text)
//   date         platform::Date (QDateTime is written as a Date)
//   data         QByteArray
//   object URI   QUrl
//   typed value  a type registered with registerType (colours, fonts, ...)
//
// Decoding is strict and bounded: it answers an invalid QVariant for anything
// that is not such an archive, exceeds the limits, or names a type that is
// not registered. It never creates anything but the values above; the data
// names no classes to be instantiated, so payloads from other programs are
// harmless.
class Archive {
public:
    struct Limits {
        qsizetype maxBytes = 128 * 1024 * 1024;
        int maxDepth = 100;
        qsizetype maxElements = 4 * 1024 * 1024;
    };

    // The archive of `value`; a null QByteArray when it is invalid or holds
    // anything not listed above.
    static QByteArray encode(const QVariant &value);
    static QVariant decode(const QByteArray &data);
    static QVariant decode(const QByteArray &data, const Limits &limits);

    // Whether `data` starts like an archive of ours (it may still not decode).
    static bool hasArchiveHeader(const QByteArray &data);

    // A typed value of a higher layer. `toPlain` turns a value of `metaType`
    // into plain archive values (an invalid QVariant when it cannot);
    // `fromPlain` turns them back, and must validate them: an invalid result
    // makes the whole archive undecodable. The type name is written into the
    // data and must never change once archives with it exist.
    using Converter = std::function<QVariant(const QVariant &)>;
    // False when the name or the meta type is already registered, or the
    // arguments are empty. Safe from any thread.
    static bool registerType(const QString &typeName, QMetaType metaType, Converter toPlain, Converter fromPlain);
    static bool isTypeRegistered(const QString &typeName);
};

} // namespace platform
