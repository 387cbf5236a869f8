#pragma once

// Qt and ICU both keep text as UTF-16, so a string crosses between them by
// its code units alone.

#include <QString>
#include <unicode/unistr.h>

namespace platform {

inline icu::UnicodeString toIcu(const QString &text)
{
    return icu::UnicodeString(reinterpret_cast<const char16_t *>(text.utf16()), static_cast<int32_t>(text.size()));
}

inline QString fromIcu(const icu::UnicodeString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

} // namespace platform
