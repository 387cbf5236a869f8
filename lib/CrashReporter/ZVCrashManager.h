#pragma once

#include <QString>
#include <QStringList>

// An older, mail-based crash reporter beside ZVCrashReporter: at launch, when
// the last run did not register its end, it hands the newest crash log
// written since the last registered end to the user's mail program, as the
// attachment of a new message to the maker, and renames the log
// "<name>-processed.crash" so that it is never mailed again.
//
// Nothing creates it on its own; whoever does gives it its six settings.
// The message goes through MailHandoff (xdg-email with an argument vector),
// never through a script.
class ZVCrashManager {
public:
    static ZVCrashManager *sharedInstance();
    ZVCrashManager() = default;

    QString preferencesCheckKey() const { return m_preferencesCheckKey; }
    void setPreferencesCheckKey(const QString &key) { m_preferencesCheckKey = key; }
    QString preferencesDateKey() const { return m_preferencesDateKey; }
    void setPreferencesDateKey(const QString &key) { m_preferencesDateKey = key; }
    QString crashSubject() const { return m_crashSubject; }
    void setCrashSubject(const QString &subject) { m_crashSubject = subject; }
    QString crashBody() const { return m_crashBody; }
    void setCrashBody(const QString &body) { m_crashBody = body; }
    QString crashEmail() const { return m_crashEmail; }
    void setCrashEmail(const QString &email) { m_crashEmail = email; }
    QString crashPrefix() const { return m_crashPrefix; }
    void setCrashPrefix(const QString &prefix) { m_crashPrefix = prefix; }

    // The names (not paths) of the logs in the crash folder to mail, in
    // listing order: files of the prefix, not processed yet, changed after
    // the last registered end. None without a registered end.
    QStringList URLsForUnprocessedCrashReports() const;
    // Mails one log (a file in the crash folder) and renames it processed,
    // whatever the mail program made of it. False when it was not handed
    // over (no mail program, or the path is no log of the crash folder).
    bool sendCrashReport(const QString &path);
    void sendCrashReportsIfNeededAndRegisterLaunch();
    void registerTermination();

    // The subject: "<subject> (v<version>)".
    QString subjectText() const;
    // Where a log goes once mailed.
    static QString processedPath(const QString &path);

private:
    QString m_preferencesCheckKey;
    QString m_preferencesDateKey;
    QString m_crashSubject;
    QString m_crashBody;
    QString m_crashEmail;
    QString m_crashPrefix;
};
