#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Farthel's preferences file: a property list, binary (as the other platform
// writes it) or XML, read as a dictionary. Only the keys of the business's
// own data are taken, each only when it holds a value of its kind: texts
// (the invoice start number may also be a number, taken as its text) and the
// logo as data. The file is outside input: it is read only when it is a
// regular file within the size limit, and anything that does not read as a
// dictionary gives nothing.
class QVFarthel3Preferences {
public:
    QVFarthel3Preferences() = delete;

    static const QString CompanyNameKey; // "preferences_invoice_companyname"
    static const QString AddressKey;     // "preferences_invoice_address"
    static const QString EmailKey;       // "preferences_invoice_email"
    static const QString PhoneKey;       // "preferences_invoice_phone"
    static const QString YourNameKey;    // "preferences_invoice_yourname"
    static const QString StartNumberKey; // "preferences_invoice_startnr"
    static const QString LogoKey;        // "preferences_invoice_logo"
    // The text keys, in the order above (the start number included).
    static QStringList textKeys();

    static constexpr qint64 MaxFileBytes = qint64(16) << 20;
    static constexpr qint64 MaxTextLength = 1 << 16;

    // The values found in the file: QString for the texts, QByteArray for the
    // logo. Empty when the file is missing or unreadable.
    static QVariantMap read(const QString &path);
    // The same from the file's contents.
    static QVariantMap fromData(const QByteArray &data);
};
