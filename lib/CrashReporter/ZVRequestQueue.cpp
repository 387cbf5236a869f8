/*
 * Moves each request through waiting, running and ended, driven by the network's callbacks and the
 * event loop. startWaiting fills the free slots, postEnded takes an outcome and either refills
 * them or cancels the rest, and endIfEmpty announces that nothing is left. Ended operations stay
 * in the list, so the raw pointers held by callbacks and handed out in signals remain valid while
 * the queue lives. A slot may delete the queue, so members are touched after a signal only once a
 * QPointer guard has been checked.
 */
#include "lib/CrashReporter/ZVRequestQueue.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSysInfo>
#include <QTimer>

#include "platform/foundation/Locale.h"
#include "platform/services/Network.h"
#include "platform/services/NetworkCalls.h"

ZVRequestQueue::ZVRequestQueue(QObject *parent) : QObject(parent) {}

ZVRequestQueue::~ZVRequestQueue()
{
    // Nobody hears of requests that end because the queue goes.
    for (const auto &operation : m_operations)
        cancelPost(operation.get());
}

void ZVRequestQueue::cancelPost(Operation *operation)
{
    // The QPointer reads null once the post object has been destroyed, so only a post that still
    // exists is cancelled.
    if (QObject *post = operation->post.data()) {
        if (const platform::NetworkCalls *network = platform::Network::calls())
            network->cancel(post);
    }
    operation->post = nullptr;
}

const ZVFormRequest *ZVRequestQueue::addRequest(std::unique_ptr<ZVFormRequest> request)
{
    if (!request)
        return nullptr;
    auto operation = std::make_unique<Operation>();
    operation->request = std::move(request);
    const ZVFormRequest *added = operation->request.get();
    m_operations.push_back(std::move(operation));
    // A new request opens a new round, so queueFinished may be emitted again after an earlier one.
    m_finishedReported = false;
    if (!m_suspended)
        startWaiting();
    return added;
}

void ZVRequestQueue::go()
{
    m_suspended = false;
    startWaiting();
}

int ZVRequestQueue::requestsCount() const
{
    int count = 0;
    for (const auto &operation : m_operations) {
        if (operation->state != State::Ended)
            ++count;
    }
    return count;
}

int ZVRequestQueue::runningCount() const
{
    int count = 0;
    for (const auto &operation : m_operations) {
        if (operation->state == State::Running)
            ++count;
    }
    return count;
}

QByteArray ZVRequestQueue::userAgent()
{
    QString name = QGuiApplication::applicationDisplayName();
    if (name.isEmpty())
        name = QCoreApplication::applicationName();
    QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty())
        version = QStringLiteral("0");
    const QString system = QStringLiteral("%1 %2").arg(QSysInfo::productType(), QSysInfo::productVersion());
    // Header bytes are read as Latin-1: the name's UTF-8 goes as it is. The
    // locale is the one the application formats in (a plain "C" shell gives
    // en_US there), not the process's raw setting.
    return name.toUtf8() + ' ' + version.toUtf8() + " (Linux; " + system.toUtf8() + "; "
           + platform::Locale::currentName().toUtf8() + ')';
}

void ZVRequestQueue::startWaiting()
{
    if (m_suspended || m_cancelling)
        return;
    // The running count is taken again at each step: with a limit of 4 and 3 running, one waiting
    // request starts and the loop stops.
    for (std::size_t i = 0; i < m_operations.size() && runningCount() < m_maxConcurrent; ++i) {
        Operation *operation = m_operations[i].get();
        if (operation->state != State::Waiting)
            continue;
        operation->state = State::Running;
        QString why;
        const platform::NetworkCalls *network = platform::Network::calls(&why);
        if (!network) {
            // Reported from the event loop, as an answer would be.
            qWarning("The crash reports cannot be sent: %s", qPrintable(why));
            // The operation already counts as running and holds its slot until the timer fires.
            // With the queue as context, the call is dropped if the queue is destroyed first.
            QTimer::singleShot(0, this, [this, operation] { postEnded(operation, false); });
            continue;
        }
        // The callback may come after the queue is gone, and the operation with it, so the guard
        // is tested before the operation is used.
        QPointer<ZVRequestQueue> guard(this);
        operation->post = network->post(operation->request->url(), operation->request->headers(userAgent()),
                                        operation->request->postBody(), m_idleTimeout,
                                        [guard, operation](int status, bool transferred) {
                                            if (guard)
                                                guard->postEnded(operation, transferred && isDelivered(status));
                                        });
    }
}

void ZVRequestQueue::postEnded(Operation *operation, bool delivered)
{
    // A request cancelled while its failure timer is pending has been reported already; this keeps
    // it to one signal.
    if (operation->state == State::Ended)
        return;
    operation->post = nullptr;
    QPointer<ZVRequestQueue> guard(this);
    if (!end(operation, delivered))
        return;
    if (!delivered)
        cancelAllRequests();
    else
        startWaiting();
    // After a failure cancelAllRequests may have announced the end already; m_finishedReported
    // then makes this call do nothing.
    if (guard)
        endIfEmpty();
}

bool ZVRequestQueue::end(Operation *operation, bool delivered)
{
    // The state changes before the signal, so a slot that asks for requestsCount no longer finds
    // this request in it, and one that calls cancelAllRequests does not end it twice.
    operation->state = State::Ended;
    QPointer<ZVRequestQueue> guard(this);
    if (delivered)
        emit requestFinished(operation->request.get());
    else
        emit requestFailed(operation->request.get());
    return guard != nullptr;
}

void ZVRequestQueue::cancelAllRequests()
{
    if (m_cancelling)
        return;
    // While this is set, slots can neither start requests nor enter this loop again, and
    // queueFinished waits until each failure has been reported.
    m_cancelling = true;
    // A slot may add a request during the loop. Indexing survives the vector growing, and the
    // newcomer is reached and failed too.
    for (std::size_t i = 0; i < m_operations.size(); ++i) {
        Operation *operation = m_operations[i].get();
        if (operation->state == State::Ended)
            continue;
        cancelPost(operation);
        if (!end(operation, false))
            return;
    }
    m_cancelling = false;
    endIfEmpty();
}

void ZVRequestQueue::endIfEmpty()
{
    if (m_suspended || m_finishedReported || m_cancelling || requestsCount() > 0)
        return;
    // Set before the signal: a slot that adds a request clears the flag, and setting it afterwards
    // would swallow the end of that new round.
    m_finishedReported = true;
    emit queueFinished(this);
}
