#pragma once

#include <QByteArray>
#include <QString>
#include <gtest/gtest.h>

namespace testsupport {

// The resource folder of the source tree the tests were built from. It lives in
// one generated file rather than in a definition on every test's command line,
// so that a build in another clone of the tree reuses the compiler cache.
QString sourceResourcesFolder();

// Puts the process into the given locale for the lifetime of the guard and
// back into the previous one afterwards.
class LocaleGuard {
public:
    explicit LocaleGuard(const QString &localeName);
    ~LocaleGuard();
    LocaleGuard(const LocaleGuard &) = delete;
    LocaleGuard &operator=(const LocaleGuard &) = delete;

private:
    QString m_previous;
};

// Puts the process into the given time zone (Olson identifier) for the
// lifetime of the guard, for our calendars and formatters and for Qt's local
// time alike, and back into the previous one afterwards.
class TimeZoneGuard {
public:
    explicit TimeZoneGuard(const QString &zoneId);
    ~TimeZoneGuard();
    TimeZoneGuard(const TimeZoneGuard &) = delete;
    TimeZoneGuard &operator=(const TimeZoneGuard &) = delete;

private:
    QString m_previousId;
    QByteArray m_previousTZ;
    bool m_hadTZ = false;
};

// The fixture of tests whose expectations are written for Berlin's offsets
// and clock changes: they run in that zone, whatever zone the program runs in.
class BerlinTimeZoneTest : public ::testing::Test {
private:
    TimeZoneGuard m_zone{QStringLiteral("Europe/Berlin")};
};

} // namespace testsupport
