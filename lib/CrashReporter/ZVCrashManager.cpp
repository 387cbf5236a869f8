/*
 * Hands one leftover crash log at launch to the user's mail program when the previous run did not
 * end normally. Two stored settings carry the state from run to run: a flag set at launch and
 * cleared at termination, and the date of the last registered end. The launch method must
 * therefore read the flag before setting it again, and only logs changed after the date are
 * candidates. A log that has been dealt with gets a mark in its name, which later listings skip.
 */
#include "lib/CrashReporter/ZVCrashManager.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "lib/CrashReporter/ZVCrashReportParser.h"
#include "lib/CrashReporter/ZVCrashReporter.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/MailHandoff.h"

namespace {

const QString ProcessedMark = QStringLiteral("-processed");

QFileInfoList crashFolderFiles()
{
    return QDir(ZVCrashReportParser::crashDirectoryPath())
        .entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

ZVCrashManager *ZVCrashManager::sharedInstance()
{
    static ZVCrashManager *manager = new ZVCrashManager();
    return manager;
}

QStringList ZVCrashManager::URLsForUnprocessedCrashReports() const
{
    QStringList names;
    if (m_crashPrefix.isEmpty() || m_preferencesDateKey.isEmpty())
        return names;
    // Without a stored end there is nothing to compare against, so no log counts rather than all
    // of them.
    const std::optional<QDateTime> stored = ZVCrashReporter::dateForKey(m_preferencesDateKey);
    if (!stored)
        return names;
    for (const QFileInfo &entry : crashFolderFiles()) {
        // The complete base name cuts only at the last dot. A host with dots, as in
        // "Billwright_2024-03-15-142233_my.host-processed.crash", would otherwise lose the mark at
        // its end.
        const QString base = entry.completeBaseName();
        if (!base.startsWith(m_crashPrefix) || base.endsWith(ProcessedMark))
            continue;
        const QDateTime changed = entry.lastModified();
        if (changed.isValid() && *stored < changed)
            names.append(entry.fileName());
    }
    return names;
}

QString ZVCrashManager::subjectText() const
{
    const QString version = ZVCrashReporter::mainBundle().value(QStringLiteral("CFBundleShortVersionString")).toString();
    return QStringLiteral("%1 (v%2)").arg(m_crashSubject, version);
}

QString ZVCrashManager::processedPath(const QString &path)
{
    const QFileInfo file(path);
    const QString suffix = file.suffix();
    // The extra 1 is the dot: "a_host.crash" loses 6 characters and becomes
    // "a_host-processed.crash". A name without a suffix just gets the mark appended.
    const QString stem = suffix.isEmpty() ? path : path.left(path.size() - suffix.size() - 1);
    return suffix.isEmpty() ? stem + ProcessedMark : QStringLiteral("%1%2.%3").arg(stem, ProcessedMark, suffix);
}

bool ZVCrashManager::sendCrashReport(const QString &path)
{
    // Only a log of the crash folder is attached, wherever a link points.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // The canonical form has no trailing slash, unlike crashDirectoryPath(), so it can be compared
    // with absolutePath() below. Both canonical paths are empty when the file or folder does not
    // exist.
    const QString folder = QFileInfo(ZVCrashReportParser::crashDirectoryPath()).canonicalFilePath();
    if (canonical.isEmpty() || folder.isEmpty() || !QFileInfo(canonical).isFile()
        || QFileInfo(canonical).absolutePath() != folder)
        return false;
    // Without the hand-off program no mail program can be reached: the log
    // stays as it is for a later launch.
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-email")).isEmpty())
        return false;
    platform::MailHandoff::Message message;
    message.subject = subjectText();
    message.body = m_crashBody;
    message.attachmentPath = canonical;
    message.recipientName = m_crashEmail;
    message.recipientAddress = m_crashEmail;
    const bool handedOver = platform::MailHandoff::openMessage(message);
    if (!handedOver)
        QApplication::beep();
    // Renaming leaves the modification time alone, so the mark is what keeps the log out of
    // URLsForUnprocessedCrashReports.
    QFile::rename(canonical, processedPath(canonical));
    return handedOver;
}

void ZVCrashManager::sendCrashReportsIfNeededAndRegisterLaunch()
{
    platform::UserDefaults &defaults = platform::UserDefaults::standardUserDefaults();
    // Still true from the last launch means that registerTermination never ran in between.
    if (!m_preferencesCheckKey.isEmpty() && defaults.boolForKey(m_preferencesCheckKey)) {
        const QStringList names = URLsForUnprocessedCrashReports();
        if (!names.isEmpty())
            sendCrashReport(QDir(ZVCrashReportParser::crashDirectoryPath()).filePath(names.last()));
    }
    if (!m_preferencesCheckKey.isEmpty())
        defaults.setBool(true, m_preferencesCheckKey);
    defaults.synchronize();
}

void ZVCrashManager::registerTermination()
{
    platform::UserDefaults &defaults = platform::UserDefaults::standardUserDefaults();
    if (!m_preferencesCheckKey.isEmpty())
        defaults.setBool(false, m_preferencesCheckKey);
    if (!m_preferencesDateKey.isEmpty())
        ZVCrashReporter::setDateForKey(platform::Clock::now().toDateTime(), m_preferencesDateKey);
    defaults.synchronize();
}
