#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

class ZVCrashReporter;
class ZVFormRequest;
class ZVRequestQueue;

// Posts crash reports to the crash-report endpoint, one form request per
// log, through a request queue, and keeps a record of every report until its
// answer delivers it. Reports not delivered when the queue ends go back to
// the reporter, which keeps them for the next launch.
//
// Every report is also in the reporter's file of undelivered reports while
// it is under way, and leaves it when it is delivered: a process that ends
// during the upload loses nothing.
class ZVCrashSender : public QObject {
    Q_OBJECT
public:
    // What send reports when it cannot start: domain "ZVCrashReporter",
    // code 1, when there is no endpoint.
    struct Error {
        QString domain;
        int code = 0;
        QString description() const;
    };
    static const QString ErrorDomain;
    static const QString RequestKey;
    static const QString CrashFileField;
    // Logs larger than this are not read.
    static constexpr qint64 MaxLogSize = 8 * 1024 * 1024;

    explicit ZVCrashSender(QObject *parent = nullptr);
    ~ZVCrashSender() override;

    QUrl url() const { return m_url; }
    void setUrl(const QUrl &url) { m_url = url; }
    QVariantList crashes() const { return m_crashes; }
    void setCrashes(const QVariantList &crashes) { m_crashes = crashes; }
    QString email() const { return m_email; }
    void setEmail(const QString &email);
    QString comment() const { return m_comment; }
    void setComment(const QString &comment);
    ZVRequestQueue *networkQueue() const;
    ZVCrashReporter *crashReporter() const;
    void setCrashReporter(ZVCrashReporter *crashReporter);

    // Starts the upload of the crashes. False, with the error filled, when
    // there is no endpoint; true otherwise, also when there is nothing to
    // send.
    bool send(Error *error = nullptr);
    // The form fields of one report.
    void fillRequest(ZVFormRequest &request, const QVariantMap &crash) const;

    // The queue's call-backs.
    void requestFinished(const ZVFormRequest *request);
    void requestFailed(const ZVFormRequest *request);
    void queueFinished(ZVRequestQueue *queue);

    // The reports not answered yet: {"request", "email", "comment", "fileURL"}.
    QList<QVariantMap> crashDataArray() const { return m_crashDataArray; }
    // Whether the queue has ended (or never started).
    bool isIdle() const;

signals:
    // The queue has ended and the undelivered reports were handed back.
    void uploadEnded(ZVCrashSender *sender);

private:
    static QString logText(const QUrl &file);
    static QVariantMap withoutRequest(const QVariantMap &record);

    QUrl m_url;
    QVariantList m_crashes;
    QString m_email{QLatin1String("")};
    QString m_comment{QLatin1String("")};
    QPointer<ZVRequestQueue> m_networkQueue;
    QPointer<ZVCrashReporter> m_crashReporter;
    QList<QVariantMap> m_crashDataArray;
};
