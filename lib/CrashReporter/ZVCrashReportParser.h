#pragma once

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>

class ZVCrashReporter;

// Finds the application's crash logs in the crash folder and answers those
// written after a date, as crash records {"fileURL", "creationDate"} in the
// order of the listing (by name).
//
// Only names of the form the log writer gives its logs count
// ("Billwright_2024-03-15-142233_host.crash"): another program's log, a
// look-alike name or a hidden file never is one of ours. The date of a log is
// the time of the crash, which the symbolizer gives the file as its
// modification time.
class ZVCrashReportParser {
public:
    static const QString FileURLKey;
    static const QString CreationDateKey;
    static const QString LogExtension;

    explicit ZVCrashReportParser(ZVCrashReporter *crashReporter = nullptr);

    // $XDG_STATE_HOME/billwright/crashes/ (~/.local/state when the variable
    // is unset or not absolute).
    static QString crashDirectoryPath();
    static QUrl crashDirectoryURL();

    // Whether a file name is the name of a log of the application:
    // "<application>_<yyyy-MM-dd-HHmmss>[-<n>]_<host>.crash", the host of
    // letters, digits, dots and hyphens.
    static bool isCrashLogName(const QString &fileName, const QString &applicationName);
    // The name of a log written for a crash at `date` (in local time) on
    // `host`; a serial above 0 tells apart logs of the same second.
    static QString crashLogName(const QString &applicationName, const QDateTime &date, const QString &host,
                                int serial = 0);

    // The logs written after the last normal quit or Don't Send; none when
    // that date was never recorded (the folder is then not read).
    QVariantList unprocessedCrashReports() const;
    // The logs written after the last Send; all of them when there was none.
    QVariantList notSentCrashReports() const;
    // The logs written strictly after the date, or all for a null date.
    // None without a reporter.
    QVariantList crashReportFromDate(const QDateTime &date) const;

    ZVCrashReporter *crashReporter() const;
    void setCrashReporter(ZVCrashReporter *crashReporter);

private:
    QPointer<ZVCrashReporter> m_crashReporter;
};
