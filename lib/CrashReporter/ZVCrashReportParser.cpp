/*
 * Defines where crash logs live and how they are named, and lists those newer than a given date.
 * Both queries read a stored date and pass it to one common listing, which filters by name and
 * then by modification time. They differ in what a missing date means: no logs for the unprocessed
 * ones, every log for the unsent ones. Nothing here creates the folder or changes a log.
 */
#include "lib/CrashReporter/ZVCrashReportParser.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "lib/CrashReporter/ZVCrashReporter.h"

const QString ZVCrashReportParser::FileURLKey = QStringLiteral("fileURL");
const QString ZVCrashReportParser::CreationDateKey = QStringLiteral("creationDate");
const QString ZVCrashReportParser::LogExtension = QStringLiteral("crash");

ZVCrashReportParser::ZVCrashReportParser(ZVCrashReporter *crashReporter) : m_crashReporter(crashReporter) {}

QString ZVCrashReportParser::crashDirectoryPath()
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    // Only an absolute path counts, as the base directory rules say.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::home().filePath(QStringLiteral(".local/state"));
    return QDir(base).filePath(QStringLiteral("billwright/crashes")) + QLatin1Char('/');
}

QUrl ZVCrashReportParser::crashDirectoryURL()
{
    const QString path = crashDirectoryPath();
    return path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
}

bool ZVCrashReportParser::isCrashLogName(const QString &fileName, const QString &applicationName)
{
    // Every string starts with an empty one, so without this test a bare
    // "_2024-03-15-142233_host.crash" would pass.
    if (applicationName.isEmpty())
        return false;
    // Checks the shape only: a month of 99 would pass. The serial runs from 1 to 9999 without
    // leading zeros, and the host may not hold an underscore.
    static const QRegularExpression tail(
        QStringLiteral("^_\\d{4}-\\d{2}-\\d{2}-\\d{6}(-[1-9]\\d{0,3})?_[A-Za-z0-9.-]{1,64}\\.crash$"));
    if (!fileName.startsWith(applicationName, Qt::CaseSensitive))
        return false;
    // The application name is compared literally, outside the pattern, so it needs no escaping.
    // For "Billwright", a file "BillwrightPro_2024-..." leaves "Pro_2024-...", which fails at the
    // leading underscore.
    return tail.match(QStringView(fileName).mid(applicationName.size())).hasMatch();
}

QString ZVCrashReportParser::crashLogName(const QString &applicationName, const QDateTime &date, const QString &host,
                                          int serial)
{
    // Host and serial are taken as given. A host with an underscore or over 64 characters, or a
    // serial above 9999, makes a name that isCrashLogName refuses.
    QString name = applicationName + QLatin1Char('_') + date.toLocalTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    if (serial > 0)
        name += QLatin1Char('-') + QString::number(serial);
    return name + QLatin1Char('_') + host + QLatin1Char('.') + LogExtension;
}

QVariantList ZVCrashReportParser::unprocessedCrashReports() const
{
    const std::optional<QDateTime> date = ZVCrashReporter::dateForKey(ZVCrashReporter::AppStartDateKey);
    if (!date)
        return {};
    return crashReportFromDate(*date);
}

QVariantList ZVCrashReportParser::notSentCrashReports() const
{
    const std::optional<QDateTime> date = ZVCrashReporter::dateForKey(ZVCrashReporter::SentDateKey);
    // The null date stands for "no lower limit" in crashReportFromDate.
    return crashReportFromDate(date.value_or(QDateTime()));
}

QVariantList ZVCrashReportParser::crashReportFromDate(const QDateTime &date) const
{
    if (!m_crashReporter)
        return {};
    const QString folder = crashDirectoryPath();
    if (folder.isEmpty())
        return {};
    const QString applicationName = m_crashReporter->bundleName();
    // Hidden entries are left out, and so are links: a log is a file the
    // writer made here.
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Name);
    QVariantList records;
    for (const QFileInfo &entry : entries) {
        if (!isCrashLogName(entry.fileName(), applicationName))
            continue;
        const QDateTime created = entry.lastModified();
        if (!created.isValid())
            continue;
        // A log dated exactly at the limit is left out.
        if (date.isValid() && !(date < created))
            continue;
        records.append(QVariantMap{{FileURLKey, QUrl::fromLocalFile(entry.absoluteFilePath())},
                                   {CreationDateKey, created}});
    }
    return records;
}

ZVCrashReporter *ZVCrashReportParser::crashReporter() const
{
    return m_crashReporter.data();
}

void ZVCrashReportParser::setCrashReporter(ZVCrashReporter *crashReporter)
{
    m_crashReporter = crashReporter;
}
