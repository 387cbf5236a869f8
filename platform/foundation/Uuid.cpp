/*
 * Makes UUID text through QUuid and checks whether a string has that shape, without looking at the
 * version or variant digits.
 */
#include "platform/foundation/Uuid.h"

#include <QUuid>

namespace platform {

QString Uuid::createString()
{
    return createLowerCaseString().toUpper();
}

QString Uuid::createLowerCaseString()
{
    // QUuid draws version 4 UUIDs from the system's random source.
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

bool Uuid::isUuidString(const QString &text)
{
    // With the length settled first, the hyphens are due at fixed indexes; a UUID in braces has 38
    // characters and fails here.
    if (text.size() != 36)
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-')
                return false;
        } else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) {
            return false;
        }
    }
    return true;
}

} // namespace platform
