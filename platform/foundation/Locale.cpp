/*
 * Holds one locale name and one time zone for the whole process, behind a mutex. The first access
 * of either kind fills both from the environment, and the setters then replace one at a time.
 * Getters return copies, so a caller works on its value after the lock is released.
 */
#include "platform/foundation/Locale.h"

#include "platform/foundation/Date.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Decimal.h"
#include "platform/foundation/NumberFormatter.h"

#include <QMutex>
#include <QMutexLocker>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace platform {

namespace {

struct LocaleState {
    QMutex mutex;
    bool initialised = false;
    QString localeName;
    QString timeZone;
};

LocaleState &localeState()
{
    static LocaleState state;
    return state;
}

QString environmentLocaleName()
{
    // ICU reads LC_ALL, LC_MESSAGES and LANG; the POSIX "C" locale becomes
    // en_US_POSIX, which formats like en_US but without grouping, so a plain
    // shell gets the ordinary English conventions instead.
    QString name = QString::fromLatin1(icu::Locale::getDefault().getName());
    if (name.isEmpty() || name == QLatin1String("en_US_POSIX") || name == QLatin1String("c"))
        name = QStringLiteral("en_US");
    return name;
}

QString environmentTimeZone()
{
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::detectHostTimeZone());
    icu::UnicodeString id;
    if (zone)
        zone->getID(id);
    // The length is passed explicitly because ICU's buffer need not end in a null character.
    QString result = QString::fromUtf16(reinterpret_cast<const char16_t *>(id.getBuffer()), id.length());
    return result.isEmpty() ? QStringLiteral("UTC") : result;
}

// The caller must hold the state's mutex, since the flag and both strings are read and written
// here without locking.
void ensureInitialised(LocaleState &state)
{
    if (state.initialised)
        return;
    state.localeName = environmentLocaleName();
    state.timeZone = environmentTimeZone();
    state.initialised = true;
}

} // namespace

QString Locale::currentName()
{
    LocaleState &state = localeState();
    QMutexLocker lock(&state.mutex);
    ensureInitialised(state);
    return state.localeName;
}

icu::Locale Locale::current()
{
    // currentName() takes and releases the lock itself; the mutex is not recursive, so this must
    // not be called with it held.
    return icu::Locale(currentName().toLatin1().constData());
}

void Locale::setCurrent(const QString &name)
{
    LocaleState &state = localeState();
    QMutexLocker lock(&state.mutex);
    // Has to come before the assignment: otherwise the first later read would initialise the state
    // and overwrite the name just set with the environment's.
    ensureInitialised(state);
    state.localeName = name;
}

QString Locale::timeZoneId()
{
    LocaleState &state = localeState();
    QMutexLocker lock(&state.mutex);
    ensureInitialised(state);
    return state.timeZone;
}

void Locale::setTimeZoneId(const QString &id)
{
    LocaleState &state = localeState();
    QMutexLocker lock(&state.mutex);
    ensureInitialised(state);
    state.timeZone = id;
}

// Formats a sample amount and date and drops the texts; the point is the data ICU loads on the
// way.
void Locale::loadFormattingData()
{
    NumberFormatter amount(NumberFormatter::Style::Currency);
    amount.setCurrencyCode(NumberFormatter::localeCurrencyCode());
    amount.stringFromNumber(Decimal(1234));
    DateFormatter(DateFormatter::Style::Medium, DateFormatter::Style::None).string(Date());
}

} // namespace platform
