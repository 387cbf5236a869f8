#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <vector>

class ZVCrashReportParser;
class ZVCrashSender;
class ZVCrashWindow;
class ZVUnsentCrashReports;

// The one crash-report controller of the process.
//
// At launch it turns the raw dumps of crashed runs into readable logs, sends
// again the reports whose upload was not confirmed, and, when logs were
// written since the last normal quit (or the user's last Don't Send), asks in
// a modal window whether to send them; at a quit request it records the time.
//
// Nothing leaves the machine without the user's Send. The reports go to the
// address of the setting "CrashReportURL", which must be an https address
// (an http one only when "CrashReportAllowsHTTP" is on); without one nothing
// is sent and the window says so.
//
// Two dates drive it: "ZVCrashReporterSentDate" (the last Send; logs after it
// are what Send posts) and "ZVCrashReporterAppStartDate" (the last quit
// request or Don't Send; logs after it make the window show). A first launch
// sets both, so a crash in the very first run is offered too.
class ZVCrashReporter : public QObject {
    Q_OBJECT
public:
    static const QString SentDateKey;
    static const QString AppStartDateKey;
    static const QString EndpointKey;
    static const QString AllowsHTTPKey;
    static const QString BundleNameKey;
    static const QString UnsentFileName;

    // The reporter of the process, made on first use for the application's
    // own bundle; it lives until the process ends.
    static ZVCrashReporter *sharedInstance();
    // The application's bundle information: its name "Billwright", version
    // and build kind.
    static QVariantMap mainBundle();
    // Installs the crash-log writer for the application (early in main).
    static bool installCrashHandler();

    explicit ZVCrashReporter(const QVariantMap &bundle = mainBundle(), QObject *parent = nullptr);
    ~ZVCrashReporter() override;

    QVariantMap bundle() const { return m_bundle; }
    void setBundle(const QVariantMap &bundle) { m_bundle = bundle; }
    QString bundleName() const;
    ZVCrashReportParser *reportParser() const { return m_reportParser.get(); }
    // The window that offers the reports, made on first use.
    ZVCrashWindow *crashWindow();
    ZVCrashSender *crashSender() const;

    void appFinishLaunching();
    void appTerminate();
    void showModalReportWindow();
    void sendCrashes(const QVariantList &crashes, const QString &withEmail, const QString &andComment);
    void crashReportSend(QObject *sender);
    void crashReportDontSend(QObject *sender);

    // $XDG_STATE_HOME/billwright, made (mode 0700) when missing; null when it
    // cannot be made.
    static QString appSupportDirectory();
    // The file of undelivered reports; null without a folder.
    QString crashReporterFile() const;
    void removeCrashReporterFile();
    // The file's records that name one of our logs; the others are dropped
    // from the file, and a damaged file is removed.
    QVariantList notSentCrashesFromCrashReporterFile();
    // Keeps records for a later attempt (those the file does not hold yet).
    void appendToNotSentInCrashReporterFile(const QVariantList &records);
    // A report was delivered: its record leaves the file.
    void removeFromNotSentInCrashReporterFile(const QVariantMap &record);

    // The endpoint from the settings; empty when none is set or the one set
    // is not allowed.
    static QUrl endpointURL();
    static std::optional<QDateTime> dateForKey(const QString &key);
    static void setDateForKey(const QDateTime &date, const QString &key);

private:
    ZVUnsentCrashReports unsentReports() const;
    void senderEnded(ZVCrashSender *sender);

    QVariantMap m_bundle;
    std::unique_ptr<ZVCrashReportParser> m_reportParser;
    std::unique_ptr<ZVCrashWindow> m_crashWindow;
    QPointer<ZVCrashSender> m_crashSender;
    // Senders replaced while their upload still ran: they live until it
    // ends, so that what they did not deliver still reaches the file.
    std::vector<QPointer<ZVCrashSender>> m_retiredSenders;
};
