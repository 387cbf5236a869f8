#pragma once

#include <QString>

namespace testsupport {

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

} // namespace testsupport
