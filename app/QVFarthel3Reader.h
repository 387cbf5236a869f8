#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Reads the data file of Farthel 3, the maker's finance application. Farthel
// keeps its objects in an SQLite file written by the other platform's object
// store; its models are of no use here, so the file is read as it lies:
//
//   - "Z_PRIMARYKEY" names every entity (Z_NAME) with its number (Z_ENT) and
//     its parent entity (Z_SUPER, 0 for none);
//   - each root entity has one table, "Z" and its upper-cased name, with the
//     rows of its sub-entities told apart by Z_ENT; Z_PK is a row's key;
//   - an attribute is the column "Z" and its upper-cased name, a to-one
//     relationship the column of the same form holding the other row's Z_PK;
//   - dates are seconds since 2001-01-01 00:00:00 UTC.
//
// Only the keys the import uses are read, from a fixed list of entities,
// tables and columns of our own. Older versions of Farthel lack some of them:
// a missing entity has no objects and a missing column leaves its key absent,
// so every version reads the same way and none has to be upgraded first.
// An invoice's lines ("services") are the "Inventor" objects whose "invoice"
// is that invoice; the catalogue is the ones without.
//
// The file comes from another program and is outside input. It is never
// opened for writing: it is copied into a folder of its own inside the
// private temporary folder and the copy is opened read-only, in SQLite's
// defensive mode and with an untrusted schema; the folder goes when reading
// ends. A file that is damaged, holds views, triggers, virtual tables or
// generated columns, has values of the wrong type or larger than the limits,
// or does not have the layout above is refused as a whole, with the reason.
// Every statement binds its values; table and column names come only from
// the fixed list, each checked against the file's own schema first.
class QVFarthel3Reader {
public:
    // One object: its key (Z_PK) and the values found, by the key names of
    // the fixed list. A NULL value or a column the file lacks is absent.
    // Texts are QString, integers qint64, flags bool, amounts and percents
    // platform::Decimal, widths double, dates platform::Date, data QByteArray
    // and to-one relationships the other object's key (qint64).
    struct Record {
        qint64 key = 0;
        QVariantMap values;
    };

    struct Limits {
        qint64 maxFileBytes = qint64(1) << 30;     // the file and its write-ahead log each
        qint64 maxTextBytes = qint64(1) << 20;     // one text
        qint64 maxDataBytes = qint64(32) << 20;    // one data value (a picture)
        qint64 maxTotalBytes = qint64(512) << 20;  // everything read
        qint64 maxRows = 2'000'000;                // every object read
    };

    // The entities read.
    static const QString PayeeEntity;           // "Payee"
    static const QString InvoiceEntity;         // "Invoice"
    static const QString InventorEntity;        // "Inventor"
    static const QString TemplateEntity;        // "InvoiceTemplate"
    static const QString TemplatePageEntity;    // "InvoiceTemplatePage"
    static const QString ElementEntity;         // "InvoiceElement"
    static const QString TemplateColumnEntity;  // "InvoiceTemplateColumn"
    static QStringList entityNames();
    // The keys read of an entity of the list (relationships included).
    static QStringList keysOfEntity(const QString &entityName);

    // Dates in the file count from 2001-01-01 00:00:00 UTC.
    static constexpr double ReferenceDateSinceEpoch = 978307200.0;

    QVFarthel3Reader();
    explicit QVFarthel3Reader(const Limits &limits);

    // Reads the file; false, with the reason in errorString(), when it is
    // refused or cannot be read. What an earlier read found is dropped first.
    bool read(const QString &path);
    QString errorString() const { return m_error; }

    // Whether the file's model has the entity.
    bool hasEntity(const QString &entityName) const { return m_present.contains(entityName); }
    // The objects of the entity with those of its sub-entities, by key.
    QList<Record> records(const QString &entityName) const { return m_records.value(entityName); }

private:
    bool readCopy(const QString &copyPath);
    bool fail(const QString &reason);

    Limits m_limits;
    QString m_error;
    QStringList m_present;
    QHash<QString, QList<Record>> m_records;
};
