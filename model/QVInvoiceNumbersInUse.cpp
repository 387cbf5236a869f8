#include "model/QVInvoiceNumbersInUse.h"

#include "model/QVContextDatabase.h"
#include "model/QVInvoice.h"
#include "model/QVRecurringInvoice.h"
#include "platform/foundation/WorkPool.h"
#include "platform/store/Context.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/Model.h"
#include "platform/store/ObjectID.h"
#include "platform/store/PersistentStore.h"

#include <QMutex>
#include <QMutexLocker>
#include <QWaitCondition>

#include <algorithm>
#include <vector>

namespace {

QMutex g_hooksLock;

std::function<void(qsizetype)> &invoicesAskedHook()
{
    static std::function<void(qsizetype)> hook;
    return hook;
}

std::function<void(bool)> &fileReadHook()
{
    static std::function<void(bool)> hook;
    return hook;
}

const QString kIdentification = QStringLiteral("identification");

} // namespace

// The numbers of a file's invoices, read on another thread; taken by the
// asking thread once done, or given up when it was not begun by then (its
// queue may be busy for long: asking the invoices here is sooner).
struct QVInvoiceNumbersInUse::Reading {
    enum class State { Queued, Running, Done, GivenUp };
    QMutex lock;
    QWaitCondition done;
    State state = State::Queued;
    bool read = false;
    QHash<QString, QList<qint64>> rowsOfNumber;
    // The context's change serial as the reading was queued, and its
    // invoices changed and not saved then: the file does not hold what they
    // bear.
    quint64 serial = 0;
    std::vector<const platform::ManagedObject *> unsaved;
};

QVInvoiceNumbersInUse::QVInvoiceNumbersInUse(platform::Context *context) : m_context(context)
{
    if (!context)
        return;
    m_invoiceEntity = context->model().entityNamed(QStringLiteral("Invoice"));
    std::shared_ptr<platform::PersistentStore> store = context->persistentStorePointer();
    if (!store || !m_invoiceEntity)
        return;
    auto reading = std::make_shared<Reading>();
    reading->serial = context->changeSerial();
    for (const platform::ObjectList &objects :
         {context->insertedObjects(), context->updatedObjects(), context->deletedObjects()}) {
        for (const platform::ManagedObject *object : objects) {
            if (dynamic_cast<const QVInvoice *>(object))
                reading->unsaved.push_back(object);
        }
    }
    m_reading = reading;
    // A reading of its own, on a connection of its own: the file's rows as
    // stored, no object made; the window's thread goes on meanwhile.
    // The store is held only while it is read: a document closed before
    // the reading began is let go of as ever.
    platform::WorkPool *pool = platform::WorkPool::reading();
    if (!pool)
        return;
    pool->start([reading, weakStore = std::weak_ptr<platform::PersistentStore>(store)] {
        {
            QMutexLocker lock(&reading->lock);
            if (reading->state != Reading::State::Queued)
                return;
            reading->state = Reading::State::Running;
        }
        QHash<QString, QList<qint64>> rows;
        bool read = false;
        std::shared_ptr<platform::PersistentStore> store = weakStore.lock();
        if (std::unique_ptr<platform::Context> own =
                store ? platform::Context::create(store, platform::Context::ConcurrencyType::Confinement) : nullptr) {
            const platform::EntityDescription *entity = own->model().entityNamed(QStringLiteral("Invoice"));
            platform::FetchRequest request(QStringLiteral("Invoice"));
            request.setIncludesSubentities(false);
            read = entity
                && own->readStoredValues(request, {kIdentification}, [&rows, entity](const platform::Context::StoredRow &row) {
                       if (row.entity() != entity)
                           return;
                       rows[row.text(0)].append(row.key());
                   });
        }
        std::function<void(bool)> hook;
        {
            QMutexLocker hooks(&g_hooksLock);
            hook = fileReadHook();
        }
        QMutexLocker lock(&reading->lock);
        reading->rowsOfNumber = std::move(rows);
        reading->read = read;
        reading->state = Reading::State::Done;
        reading->done.wakeAll();
        lock.unlock();
        if (hook)
            hook(read);
    });
}

QVInvoiceNumbersInUse::~QVInvoiceNumbersInUse()
{
    if (m_reading) {
        QMutexLocker lock(&m_reading->lock);
        if (m_reading->state == Reading::State::Queued)
            m_reading->state = Reading::State::GivenUp;
    }
    // The numbers of a large document take a while to free: a window going
    // on to another state does not wait for that.
    if (!m_reading && m_rowsOfNumber.size() + m_numberOf.size() < 1000)
        return;
    platform::WorkPool *pool = platform::WorkPool::freeing();
    if (!pool)
        return;
    pool->start([rows = std::move(m_rowsOfNumber), numbers = std::move(m_numberOf), bearers = std::move(m_bearers),
                 alive = std::move(m_alive), reading = std::move(m_reading)]() mutable {
        rows.clear();
        numbers.clear();
        bearers.clear();
        alive.clear();
        reading.reset();
    });
}

void QVInvoiceNumbersInUse::setInvoicesAskedHookForTesting(std::function<void(qsizetype)> hook)
{
    QMutexLocker lock(&g_hooksLock);
    invoicesAskedHook() = std::move(hook);
}

void QVInvoiceNumbersInUse::setFileReadHookForTesting(std::function<void(bool)> hook)
{
    QMutexLocker lock(&g_hooksLock);
    fileReadHook() = std::move(hook);
}

bool QVInvoiceNumbersInUse::isTaken(const QString &number, const QVInvoice *besides)
{
    if (!m_context)
        return false;
    bringUpToDate();
    if (const auto bearers = m_bearers.constFind(number); bearers != m_bearers.cend()) {
        for (const platform::ManagedObject *bearer : *bearers) {
            if (bearer != besides)
                return true;
        }
    }
    const auto rows = m_rowsOfNumber.constFind(number);
    if (rows == m_rowsOfNumber.cend())
        return false;
    const platform::PersistentStore *store = m_context->persistentStore();
    const QString storeIdentifier = store ? store->identifier() : QString();
    for (qint64 key : *rows) {
        // A row the context holds as an invoice noted since bears what
        // that invoice bears now; any other row holds its number (also one
        // another program wrote and the context has not taken yet).
        const platform::ManagedObject *object =
            m_context->objectRegisteredForID(platform::ObjectID(m_invoiceEntity, key, storeIdentifier));
        if (object && (object == besides || m_numberOf.contains(object)))
            continue;
        return true;
    }
    return false;
}

qsizetype QVInvoiceNumbersInUse::countUpTo(qsizetype limit)
{
    if (!m_context)
        return 0;
    bringUpToDate();
    qsizetype count = std::min(m_alive.size(), limit);
    if (count >= limit)
        return count;
    const platform::PersistentStore *store = m_context->persistentStore();
    const QString storeIdentifier = store ? store->identifier() : QString();
    for (const QList<qint64> &rows : std::as_const(m_rowsOfNumber)) {
        for (qint64 key : rows) {
            const platform::ManagedObject *object =
                m_context->objectRegisteredForID(platform::ObjectID(m_invoiceEntity, key, storeIdentifier));
            // Counted among those noted, where it is still there.
            if (object && m_numberOf.contains(object))
                continue;
            if (++count >= limit)
                return count;
        }
    }
    return count;
}

void QVInvoiceNumbersInUse::bringUpToDate()
{
    qsizetype asked = 0;
    if (m_current) {
        std::vector<const platform::ManagedObject *> changed;
        if (m_context->objectsChangedSince(m_serial, changed)) {
            for (const platform::ManagedObject *object : changed)
                asked += note(object);
            m_serial = m_context->changeSerial();
            std::function<void(qsizetype)> hook;
            {
                QMutexLocker lock(&g_hooksLock);
                hook = invoicesAskedHook();
            }
            if (hook)
                hook(asked);
            return;
        }
        m_current = false;
    }
    if (!takeReading())
        askEveryInvoice();
}

bool QVInvoiceNumbersInUse::takeReading()
{
    const std::shared_ptr<Reading> reading = std::move(m_reading);
    if (!reading)
        return false;
    QMutexLocker lock(&reading->lock);
    if (reading->state == Reading::State::Queued) {
        reading->state = Reading::State::GivenUp;
        return false;
    }
    // Under way: it is nearly done, and sooner than asking here.
    while (reading->state == Reading::State::Running)
        reading->done.wait(&reading->lock);
    std::vector<const platform::ManagedObject *> changed;
    if (!reading->read || !m_context->objectsChangedSince(reading->serial, changed))
        return false;
    m_rowsOfNumber = std::move(reading->rowsOfNumber);
    m_numberOf.clear();
    m_bearers.clear();
    m_alive.clear();
    qsizetype asked = 0;
    for (const platform::ManagedObject *object : reading->unsaved)
        asked += note(object);
    for (const platform::ManagedObject *object : changed)
        asked += note(object);
    m_serial = m_context->changeSerial();
    m_current = true;
    lock.unlock();
    std::function<void(qsizetype)> hook;
    {
        QMutexLocker hooks(&g_hooksLock);
        hook = invoicesAskedHook();
    }
    if (hook)
        hook(asked);
    return true;
}

void QVInvoiceNumbersInUse::askEveryInvoice()
{
    m_rowsOfNumber.clear();
    m_numberOf.clear();
    m_bearers.clear();
    m_alive.clear();
    const QList<QVInvoice *> invoices = QVContextDatabase::getInvoicesInContext(m_context);
    m_numberOf.reserve(invoices.size());
    qsizetype asked = 0;
    for (const QVInvoice *invoice : invoices)
        asked += note(invoice);
    m_serial = m_context->changeSerial();
    m_current = true;
    std::function<void(qsizetype)> hook;
    {
        QMutexLocker lock(&g_hooksLock);
        hook = invoicesAskedHook();
    }
    if (hook)
        hook(asked);
}

int QVInvoiceNumbersInUse::note(const platform::ManagedObject *object)
{
    const auto *invoice = dynamic_cast<const QVInvoice *>(object);
    if (!invoice || dynamic_cast<const QVRecurringInvoice *>(object))
        return 0;
    if (const auto before = m_numberOf.constFind(object); before != m_numberOf.cend()) {
        if (const auto bearers = m_bearers.find(before.value()); bearers != m_bearers.end()) {
            bearers->remove(object);
            if (bearers->isEmpty())
                m_bearers.erase(bearers);
        }
    }
    // An invoice deleted, or made and undone, bears nothing.
    const bool bears = !object->isDeleted() && object->owningContext() == m_context
        && (object->isInserted() || object->hasRowInStore());
    const QString number = bears ? invoice->identification() : QString();
    m_numberOf.insert(object, number);
    if (bears)
        m_alive.insert(object);
    else
        m_alive.remove(object);
    if (!number.isNull())
        m_bearers[number].insert(object);
    return 1;
}
