/*
 * Keeps undelivered crash reports on disk between attempts to send them, converting between the
 * stored form, which names a log by its local path, and the sender's form, which names it by file
 * URL. Adding and removing read the whole list, alter it in memory and have writeStored replace
 * the file, so changes have to come one at a time. Only acceptedRecords applies the check on the
 * logs; what storedRecords returns has not passed it. Logs are matched by identity rather than by
 * the text of their paths.
 */
#include "lib/CrashReporter/ZVUnsentCrashReports.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QUrl>

#include "lib/CrashReporter/ZVCrashReportParser.h"

const QString ZVUnsentCrashReports::EmailKey = QStringLiteral("email");
const QString ZVUnsentCrashReports::CommentKey = QStringLiteral("comment");
const QString ZVUnsentCrashReports::FileKey = QStringLiteral("file");

ZVUnsentCrashReports::ZVUnsentCrashReports(const QString &filePath, const QString &crashFolder,
                                           const QString &applicationName)
    : m_filePath(filePath), m_crashFolder(crashFolder), m_applicationName(applicationName)
{
}

std::optional<QVariantList> ZVUnsentCrashReports::storedRecords() const
{
    // An empty path means there is no storage: reading gives an empty list, while writeStored
    // reports failure.
    if (m_filePath.isEmpty())
        return QVariantList();
    QFile file(m_filePath);
    if (!file.exists())
        return QVariantList();
    // A file that cannot be used gives nullopt rather than an empty list: removeRecordsOfFile then
    // refuses to rewrite it, while append and acceptedRecords go on as if it were empty.
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxFileSize)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.read(MaxFileSize), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QVariantList records;
    const QJsonArray array = document.array();
    for (const QJsonValue &value : array) {
        // An entry that is no object turns into an empty one here, so it fails the text check
        // below and is skipped without giving up the rest of the array.
        const QJsonObject object = value.toObject();
        const QJsonValue email = object.value(EmailKey);
        const QJsonValue comment = object.value(CommentKey);
        const QJsonValue path = object.value(FileKey);
        if (!email.isString() || !comment.isString() || !path.isString())
            continue;
        records.append(QVariantMap{{EmailKey, email.toString()}, {CommentKey, comment.toString()}, {FileKey, path.toString()}});
    }
    return records;
}

bool ZVUnsentCrashReports::isAcceptableLog(const QString &path) const
{
    // A relative path would depend on the process's working directory, so it is refused outright.
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || m_crashFolder.isEmpty())
        return false;
    const QFileInfo file(path);
    // Canonical paths have links and ".." resolved and are empty for a file that does not exist. A
    // link in the crash folder is thus judged by its target, and a crash folder reached through a
    // link still matches.
    const QString canonical = file.canonicalFilePath();
    const QString folder = QFileInfo(m_crashFolder).canonicalFilePath();
    if (canonical.isEmpty() || folder.isEmpty())
        return false;
    const QFileInfo resolved(canonical);
    // The parent folder must be equal, not just a prefix: for the folder /c, /c/a.log meets this
    // condition and /c/old/a.log does not.
    return resolved.isFile() && resolved.absolutePath() == folder
           && ZVCrashReportParser::isCrashLogName(resolved.fileName(), m_applicationName);
}

QVariantList ZVUnsentCrashReports::acceptedRecords() const
{
    QVariantList accepted;
    for (const QVariant &value : storedRecords().value_or(QVariantList())) {
        const QVariantMap stored = value.toMap();
        if (isAcceptableLog(stored.value(FileKey).toString()))
            accepted.append(senderRecord(stored));
    }
    return accepted;
}

QVariantMap ZVUnsentCrashReports::storedRecord(const QVariantMap &record)
{
    return {{EmailKey, record.value(EmailKey).toString()},
            {CommentKey, record.value(CommentKey).toString()},
            {FileKey, record.value(ZVCrashReportParser::FileURLKey).toUrl().toLocalFile()}};
}

QVariantMap ZVUnsentCrashReports::senderRecord(const QVariantMap &stored)
{
    return {{EmailKey, stored.value(EmailKey).toString()},
            {CommentKey, stored.value(CommentKey).toString()},
            {ZVCrashReportParser::FileURLKey, QUrl::fromLocalFile(stored.value(FileKey).toString())}};
}

QString ZVUnsentCrashReports::identity(const QString &path)
{
    const QFileInfo file(path);
    const QString canonical = file.canonicalFilePath();
    // A log that has been deleted has no canonical path; its cleaned absolute path lets its record
    // still be matched and removed.
    return canonical.isEmpty() ? QDir::cleanPath(file.absoluteFilePath()) : canonical;
}

bool ZVUnsentCrashReports::writeStored(const QVariantList &stored) const
{
    if (m_filePath.isEmpty())
        return false;
    if (stored.isEmpty()) {
        removeFile();
        // removeFile returns no result, so success is judged by the file being gone.
        return !QFileInfo::exists(m_filePath);
    }
    const QFileInfo info(m_filePath);
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    QJsonArray array;
    for (const QVariant &value : stored) {
        const QVariantMap record = value.toMap();
        array.append(QJsonObject{{EmailKey, record.value(EmailKey).toString()},
                                 {CommentKey, record.value(CommentKey).toString()},
                                 {FileKey, record.value(FileKey).toString()}});
    }
    // The records hold the user's address and words.
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Restricted while the data is still in QSaveFile's temporary file and before the text is
    // written to it.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    file.write(QJsonDocument(array).toJson(QJsonDocument::Indented));
    // commit also fails when the write before it failed, so that result needs no check of its own.
    return file.commit();
}

bool ZVUnsentCrashReports::write(const QVariantList &records) const
{
    QVariantList stored;
    for (const QVariant &record : records) {
        const QVariantMap map = record.toMap();
        // Records without a local file URL are left out; if none remains, writeStored gets an
        // empty list and removes the file.
        if (map.value(ZVCrashReportParser::FileURLKey).toUrl().isLocalFile())
            stored.append(storedRecord(map));
    }
    return writeStored(stored);
}

bool ZVUnsentCrashReports::append(const QVariantList &records) const
{
    QVariantList stored = storedRecords().value_or(QVariantList());
    QStringList held;
    for (const QVariant &value : stored)
        held.append(identity(value.toMap().value(FileKey).toString()));
    bool changed = false;
    for (const QVariant &record : records) {
        const QVariantMap map = record.toMap();
        const QUrl url = map.value(ZVCrashReportParser::FileURLKey).toUrl();
        if (!url.isLocalFile())
            continue;
        const QString key = identity(url.toLocalFile());
        if (held.contains(key))
            continue;
        // Noting the new log as well means that two records of one log in the same call add only
        // the first. A record already in the file likewise stays as it is, with its old comment.
        held.append(key);
        stored.append(storedRecord(map));
        changed = true;
    }
    // With nothing new to add the file is not touched, and that counts as success.
    return changed ? writeStored(stored) : true;
}

bool ZVUnsentCrashReports::removeRecordsOfFile(const QString &path) const
{
    const std::optional<QVariantList> stored = storedRecords();
    if (!stored)
        return false;
    const QString key = identity(path);
    QVariantList kept;
    for (const QVariant &value : *stored) {
        if (identity(value.toMap().value(FileKey).toString()) != key)
            kept.append(value);
    }
    // An equal size means that no record named the log, so the file need not be rewritten.
    return kept.size() == stored->size() ? true : writeStored(kept);
}

void ZVUnsentCrashReports::removeFile() const
{
    if (!m_filePath.isEmpty() && QFileInfo::exists(m_filePath))
        QFile::remove(m_filePath);
}
