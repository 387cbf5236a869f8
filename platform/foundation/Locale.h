#pragma once

#include <QString>
#include <unicode/locid.h>

namespace platform {

// The user's locale and time zone, as every formatter, parser and calendar of
// the system reads them at the moment of each call. Start-up takes them from
// the environment; tests and the preferences may set them.
class Locale {
public:
    // ICU's name of the user's locale ("en_US", "de_DE").
    static QString currentName();
    static icu::Locale current();
    static void setCurrent(const QString &name);

    // The Olson identifier of the user's time zone ("Europe/Berlin").
    static QString timeZoneId();
    static void setTimeZoneId(const QString &id);

    // Reads what the first amounts and dates shown need of ICU's data (the
    // locale's symbols, a currency's and a date's formats), so that a thread
    // can do it while the first window is built: ICU keeps the data it read
    // for every thread.
    static void loadFormattingData();
};

} // namespace platform
