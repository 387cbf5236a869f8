#pragma once

#include <QHash>
#include <QString>

namespace platform {

// The user-visible words of the system, looked up by their English text.
// Tables live in the resources as strings/<language>/<Table>.strings in the
// classic format:
//     /* a comment */
//     "key" = "value";
// UTF-8, with the escapes \" \\ \n \t \r and \Uxxxx. The user's language is
// tried first (full locale name such as "de_CH", then the language "de"),
// then English; a key found nowhere is its own translation.
class StringTable {
public:
    static QString localized(const QString &key, const QString &table = QStringLiteral("Localizable"));

    // The entries of one table file in one language, loaded once and kept
    // (empty when the file is missing or unreadable).
    static QHash<QString, QString> entries(const QString &language, const QString &table);

    // Reads the text of a table; malformed parts are skipped, never fatal.
    static QHash<QString, QString> parse(const QByteArray &data);

    // Forgets every loaded table (after the resource folders changed).
    static void clearCache();
};

// Shorthand for StringTable::localized.
QString localized(const QString &key, const QString &table = QStringLiteral("Localizable"));

} // namespace platform
