#pragma once

#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

// The file of crash reports not delivered yet: a JSON array of plain records
// {"email", "comment", "file"}, three texts each.
//
// The file decides which local files are read and uploaded, so a record is
// taken back only when its file, made canonical, is a regular file inside
// the crash folder with the name of one of the application's logs; any other
// record is dropped. The file is rewritten whole and atomically (a write cut
// short leaves the previous file), readable by the user only, and it is
// removed once it holds nothing.
//
// Records go in and out in the form the sender uses: {"email", "comment",
// "fileURL"} with the log's file URL.
class ZVUnsentCrashReports {
public:
    static const QString EmailKey;
    static const QString CommentKey;
    static const QString FileKey;
    // Files larger than this are damaged.
    static constexpr qint64 MaxFileSize = 4 * 1024 * 1024;

    ZVUnsentCrashReports(const QString &filePath, const QString &crashFolder, const QString &applicationName);

    QString filePath() const { return m_filePath; }

    // The records as stored, unchecked, as {"email", "comment", "file"};
    // an empty list without a file, nothing for a file that is not such an
    // array (an entry that is no record of three texts is left out).
    std::optional<QVariantList> storedRecords() const;
    // The records that pass the check, as {"email", "comment", "fileURL"}.
    QVariantList acceptedRecords() const;
    bool isAcceptableLog(const QString &path) const;

    // Replaces the file's records; an empty list removes the file.
    bool write(const QVariantList &records) const;
    // Adds the records whose log the file does not hold yet, after the
    // others; a damaged file is replaced.
    bool append(const QVariantList &records) const;
    // Drops the records of the log.
    bool removeRecordsOfFile(const QString &path) const;
    void removeFile() const;

    // A record of the sender's form as stored, and back.
    static QVariantMap storedRecord(const QVariantMap &record);
    static QVariantMap senderRecord(const QVariantMap &stored);

private:
    static QString identity(const QString &path);
    bool writeStored(const QVariantList &stored) const;

    QString m_filePath;
    QString m_crashFolder;
    QString m_applicationName;
};
