/*
 * Turns a list of crash records into one form post per log and follows each post to its end. send
 * pairs every request it queues with a record in m_crashDataArray, writes those records to the
 * reporter's file and only then starts the queue. requestFinished strikes a delivered record from
 * both places; what is left when queueFinished runs is handed to the reporter again. The URL,
 * crashes, e-mail and comment must therefore be set before send is called.
 */
#include "lib/CrashReporter/ZVCrashSender.h"

#include <QFile>
#include <QStringDecoder>

#include "lib/CrashReporter/ZVCrashReportParser.h"
#include "lib/CrashReporter/ZVCrashReporter.h"
#include "lib/CrashReporter/ZVFormRequest.h"
#include "lib/CrashReporter/ZVRequestQueue.h"
#include "lib/CrashReporter/ZVUnsentCrashReports.h"

const QString ZVCrashSender::ErrorDomain = QStringLiteral("ZVCrashReporter");
const QString ZVCrashSender::RequestKey = QStringLiteral("request");
const QString ZVCrashSender::CrashFileField = QStringLiteral("crashfiles[1]");

namespace {

// One key names both the form field and the entry in a stored record. It is read at call time, so
// nothing here depends on another file's statics being initialised first.
const QString &emailKey()
{
    return ZVUnsentCrashReports::EmailKey;
}

const QString &commentKey()
{
    return ZVUnsentCrashReports::CommentKey;
}

// A missing key gives an empty string, so one isEmpty test at the caller covers absent and blank
// values alike.
QString nonEmpty(const QVariantMap &record, const QString &key)
{
    return record.value(key).toString();
}

} // namespace

QString ZVCrashSender::Error::description() const
{
    return QStringLiteral("Error Domain=%1 Code=%2").arg(domain).arg(code);
}

ZVCrashSender::ZVCrashSender(QObject *parent) : QObject(parent) {}

ZVCrashSender::~ZVCrashSender() = default;

// A null string is stored as an empty one, so m_email is never null.
void ZVCrashSender::setEmail(const QString &email)
{
    m_email = email.isNull() ? QLatin1String("") : email;
}

void ZVCrashSender::setComment(const QString &comment)
{
    m_comment = comment.isNull() ? QLatin1String("") : comment;
}

ZVRequestQueue *ZVCrashSender::networkQueue() const
{
    return m_networkQueue.data();
}

ZVCrashReporter *ZVCrashSender::crashReporter() const
{
    return m_crashReporter.data();
}

void ZVCrashSender::setCrashReporter(ZVCrashReporter *crashReporter)
{
    m_crashReporter = crashReporter;
}

bool ZVCrashSender::isIdle() const
{
    return !m_networkQueue;
}

// A null result means that the file is not local, cannot be read or exceeds MaxLogSize (8 * 1024 *
// 1024 = 8388608 bytes; exactly that many still pass). An empty log gives an empty but non-null
// string, which fillRequest still posts.
QString ZVCrashSender::logText(const QUrl &file)
{
    if (!file.isLocalFile())
        return QString();
    QFile log(file.toLocalFile());
    if (!log.open(QIODevice::ReadOnly) || log.size() > MaxLogSize)
        return QString();
    const QByteArray bytes = log.read(MaxLogSize);
    if (log.error() != QFileDevice::NoError)
        return QString();
    // Our logs are UTF-8; anything else is read byte for byte.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    // The decoder reports errors only once the text has been produced, so this test follows the
    // assignment. The byte 0xE9 before a space, for instance, is not valid UTF-8 and is read as é
    // through Latin-1.
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    return text.isNull() ? QLatin1String("") : text;
}

// What was set on the sender wins over what the record carries; when the first is empty and the
// record lacks the key, the field is not set.
void ZVCrashSender::fillRequest(ZVFormRequest &request, const QVariantMap &crash) const
{
    if (!m_email.isEmpty())
        request.setPostValue(emailKey(), m_email);
    else if (crash.contains(emailKey()))
        request.setPostValue(emailKey(), crash.value(emailKey()).toString());
    if (!m_comment.isEmpty())
        request.setPostValue(commentKey(), m_comment);
    else if (crash.contains(commentKey()))
        request.setPostValue(commentKey(), crash.value(commentKey()).toString());
    if (crash.contains(ZVCrashReportParser::FileURLKey)) {
        // An unreadable log leaves only its own field out; the other fields are still posted.
        const QString text = logText(crash.value(ZVCrashReportParser::FileURLKey).toUrl());
        if (!text.isNull())
            request.setPostValue(CrashFileField, text);
    }
}

// The request entry is a pointer value that means nothing in another process, so it is taken out
// before a record goes to the reporter.
QVariantMap ZVCrashSender::withoutRequest(const QVariantMap &record)
{
    QVariantMap copy = record;
    copy.remove(RequestKey);
    return copy;
}

bool ZVCrashSender::send(Error *error)
{
    if (!m_url.isValid() || m_url.isEmpty()) {
        if (error)
            *error = Error{ErrorDomain, 1};
        return false;
    }
    // Returns before a running queue is touched, so an empty list does not cancel an earlier
    // upload.
    if (m_crashes.isEmpty())
        return true;
    if (m_networkQueue) {
        // The reports of an earlier upload go back to the file as failed.
        m_networkQueue->cancelAllRequests();
        // The cancel may already have run queueFinished, which clears m_networkQueue. A queue
        // still present is disconnected, so that its late signals cannot touch the records of the
        // new upload.
        if (m_networkQueue) {
            m_networkQueue->disconnect(this);
            m_networkQueue->deleteLater();
        }
    }
    m_crashDataArray.clear();

    auto *queue = new ZVRequestQueue(this);
    m_networkQueue = queue;
    connect(queue, &ZVRequestQueue::requestFinished, this, &ZVCrashSender::requestFinished);
    connect(queue, &ZVRequestQueue::requestFailed, this, &ZVCrashSender::requestFailed);
    connect(queue, &ZVRequestQueue::queueFinished, this, &ZVCrashSender::queueFinished);

    bool first = true;
    for (const QVariant &value : std::as_const(m_crashes)) {
        const QVariantMap crash = value.toMap();
        if (!crash.contains(ZVCrashReportParser::FileURLKey))
            continue;
        // The user's words go with the first report only.
        if (!first)
            setComment(QString());
        // Changes only at a record that has a log, so a leading record without one does not use up
        // the comment. Of three logs, the first goes with the typed comment and the others with
        // their own, if any; the typed e-mail goes with all three.
        first = false;
        auto request = std::make_unique<ZVFormRequest>(m_url);
        fillRequest(*request, crash);
        const ZVFormRequest *added = queue->addRequest(std::move(request));
        const QString crashEmail = nonEmpty(crash, emailKey());
        const QString crashComment = nonEmpty(crash, commentKey());
        // In the kept record the crash's own words come first and the sender's fill the gaps, so a
        // report from the file keeps the address it was stored with.
        m_crashDataArray.append(QVariantMap{
            {RequestKey, QVariant::fromValue(reinterpret_cast<quintptr>(added))},
            {emailKey(), !crashEmail.isEmpty() ? crashEmail : m_email},
            {commentKey(), !crashComment.isEmpty() ? crashComment : m_comment},
            {ZVCrashReportParser::FileURLKey, crash.value(ZVCrashReportParser::FileURLKey)},
        });
    }
    if (m_crashReporter && !m_crashDataArray.isEmpty()) {
        QVariantList pending;
        for (const QVariantMap &record : std::as_const(m_crashDataArray))
            pending.append(withoutRequest(record));
        // Done before go, so that no answer can ask for the removal of a record the file does not
        // hold yet.
        m_crashReporter->appendToNotSentInCrashReporterFile(pending);
    }
    queue->go();
    return true;
}

// The request is matched by its pointer value alone and not dereferenced. One that is not in the
// array changes nothing.
void ZVCrashSender::requestFinished(const ZVFormRequest *request)
{
    const auto key = reinterpret_cast<quintptr>(request);
    for (qsizetype i = 0; i < m_crashDataArray.size(); ++i) {
        if (m_crashDataArray.at(i).value(RequestKey).value<quintptr>() != key)
            continue;
        const QVariantMap delivered = m_crashDataArray.takeAt(i);
        if (m_crashReporter)
            m_crashReporter->removeFromNotSentInCrashReporterFile(withoutRequest(delivered));
        return;
    }
}

void ZVCrashSender::requestFailed(const ZVFormRequest *)
{
    // The record stays for the file.
}

void ZVCrashSender::queueFinished(ZVRequestQueue *queue)
{
    // deleteLater is used because this can run inside the queue's own signal. A queue that still
    // counts requests is kept, and isIdle stays false.
    if (queue && queue->requestsCount() == 0) {
        if (m_networkQueue == queue)
            m_networkQueue = nullptr;
        queue->disconnect(this);
        queue->deleteLater();
    }
    if (!m_crashDataArray.isEmpty() && m_crashReporter) {
        QVariantList undelivered;
        for (const QVariantMap &record : std::as_const(m_crashDataArray))
            undelivered.append(withoutRequest(record));
        m_crashReporter->appendToNotSentInCrashReporterFile(undelivered);
    }
    emit uploadEnded(this);
}
