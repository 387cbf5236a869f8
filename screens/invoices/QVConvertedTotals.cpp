/*
 * Adds up invoice totals in one currency, converting each through the rate of its client's
 * currency and counting by code those for which no rate was found. A Conversion turns an invoice
 * into a Share, an Adder sums the shares, and shares are kept between sums by object or by
 * position in a list. keepFor comes before any use of kept shares, and startList before any use of
 * positions. Shares of invoices not yet loaded come from stored rows, which may be read ahead and
 * left in process-wide slots; a StoredState taken with them decides whether they still hold.
 */
#include "screens/invoices/QVConvertedTotals.h"

#include "model/QVClient.h"
#include "model/QVContextDatabase.h"
#include "model/QVCurrency.h"
#include "model/QVCurrencyRate.h"
#include "model/QVInvoice.h"
#include "model/QVPreferences.h"
#include "platform/store/Context.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectID.h"
#include "platform/store/PersistentStore.h"
#include "platform/store/StoreValues.h"

#include <QScopeGuard>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <future>

// The number behaviour is fixed here from the sum's currency, so one Conversion serves one target
// currency; another currency needs a new one.
QVConvertedTotals::Conversion::Conversion(QVCurrency *sumCurrency)
    : currency(sumCurrency),
      behavior(QVDecimalNumberBehavior::behaviorWithCurrencyCode(sumCurrency ? sumCurrency->code() : QString()))
{
}

// An invoice that is null or has no context gets a share of kind None, which the Adder passes
// over: it neither adds to the sum nor counts as left out.
QVConvertedTotals::Share QVConvertedTotals::Conversion::shareOf(const QVInvoice *invoice)
{
    platform::Context *context = invoice ? invoice->managedObjectContext() : nullptr;
    if (!context) {
        Share share;
        share.kind = Share::None;
        return share;
    }
    // An invoice without a total takes a default-made Decimal, the same value the Adder starts its
    // sum from.
    return shareOf(context, invoice->total().value_or(platform::Decimal()), invoice->client());
}

// No client, or a client without a currency, passes null on, and shareInCurrency then puts the
// document's default in its place.
QVConvertedTotals::Share QVConvertedTotals::Conversion::shareOf(platform::Context *context, platform::Decimal total,
                                                                QVClient *client)
{
    return shareInCurrency(context, total,
                           client ? dynamic_cast<QVCurrency *>(client->relatedObject(QStringLiteral("currency")))
                                  : nullptr);
}

namespace {
// Atomic because shares are worked out on other threads too, as for readStoredTotalsThrough. The
// relaxed increments suffice for a bare count that orders no other data.
std::atomic<quint64> sharesWorkedOut{0};
std::function<void(qsizetype)> &summedHook()
{
    static std::function<void(qsizetype)> hook;
    return hook;
}
} // namespace

quint64 QVConvertedTotals::sharesWorkedOutForTesting()
{
    return sharesWorkedOut.load();
}

void QVConvertedTotals::setSummedHookForTesting(std::function<void(qsizetype invoices)> hook)
{
    summedHook() = std::move(hook);
}

// Does the conversion behind both shareOf forms and the stored rows. A total of 100 with a factor
// of 1.25 gives a Counted share of 125; with no factor it gives a LeftOut share that holds an
// index into codes instead of an amount.
QVConvertedTotals::Share QVConvertedTotals::Conversion::shareInCurrency(platform::Context *context,
                                                                        platform::Decimal total, QVCurrency *own)
{
    sharesWorkedOut.fetch_add(1, std::memory_order_relaxed);
    // Told 1 for each share worked out, while sumByPosition tells the number of invoices it went
    // through.
    if (const auto &hook = summedHook())
        hook(1);
    Share share;
    share.kind = Share::None;
    // An invoice's currency is its client's, else the document's default.
    if (!own) {
        // The default currency is looked up once for a run of invoices of one context, and again
        // when the context differs from the last one.
        if (context != defaultContext) {
            defaultContext = context;
            defaultCurrency = QVContextDatabase::getDefaultCurrencyInContext(context);
        }
        own = defaultCurrency;
    }
    // Currencies are compared as objects. A total already in the sum's currency goes through as it
    // is, with no rate lookup and no multiplication.
    if (own != currency) {
        // A missing rate is kept too, as an empty optional, so a currency without one costs a
        // single lookup however many invoices use it.
        auto factor = factors.constFind(own);
        if (factor == factors.constEnd()) {
            const QVCurrencyRate *rate = QVContextDatabase::findCurrencyRateFromCurrency(own, currency, context);
            std::optional<platform::Decimal> value = rate ? rate->oneFromInTo() : std::nullopt;
            // A factor that is not a number counts as no rate; multiplied in, it would spoil the
            // whole sum.
            if (value && value->isNaN())
                value.reset();
            factor = factors.insert(own, value);
        }
        // Without a rate the total is not pretended to be one in the sum's
        // currency: it stays out, and the caller says so.
        if (!factor.value()) {
            const QString code = own ? own->code() : QString();
            share.kind = Share::LeftOut;
            // The first currency left out gets 0, the next 1, and so on. The number has a meaning
            // only beside the codes of this same Conversion, so shares must not be parted from it.
            share.code = int(codes.indexOf(code));
            if (share.code < 0) {
                share.code = int(codes.size());
                codes.append(code);
            }
            return share;
        }
        total = total.multiply(*factor.value(), &behavior);
    }
    share.kind = Share::Counted;
    share.total = total;
    return share;
}

// Sums shares that may come from several conversions, each with its own numbering of left-out
// currencies. It refers to the behaviour and to the conversion it is counting for, so both must
// outlive it.
class QVConvertedTotals::Adder {
public:
    explicit Adder(const QVDecimalNumberBehavior &behavior) : m_behavior(behavior) {}
    void add(const Share &share, const Conversion &conversion)
    {
        if (share.kind == Share::Counted) {
            m_sum = m_sum.add(share.total, &m_behavior);
        } else if (share.kind == Share::LeftOut) {
            // Counted by the conversion's own numbering first: a map
            // lookup per invoice would cost more than the sum.
            if (&conversion != m_counting) {
                flush();
                m_counting = &conversion;
            }
            // Code 2 arriving at an empty list grows it to three zero counts before the third is
            // raised.
            if (m_counts.size() <= share.code)
                m_counts.resize(share.code + 1);
            ++m_counts[share.code];
        }
    }
    // The counts of the last conversion are still in the list and must be flushed before they are
    // handed over. They are added to the caller's map, which is not cleared.
    platform::Decimal finish(QMap<QString, int> *leftOut)
    {
        flush();
        addLeftOut(m_leftOut, leftOut);
        return m_sum;
    }

private:
    // Turns the numbered counts into counts by code: counts 2, 0, 1 beside the codes A, B, C add 2
    // to A and 1 to C. Before the first left-out share the list is empty, so the null m_counting
    // is not touched.
    void flush()
    {
        for (qsizetype code = 0; code < m_counts.size(); ++code) {
            if (m_counts.at(code) > 0)
                m_leftOut[m_counting->codes.at(code)] += m_counts.at(code);
        }
        m_counts.clear();
    }

    const QVDecimalNumberBehavior &m_behavior;
    platform::Decimal m_sum;
    QMap<QString, int> m_leftOut;
    const Conversion *m_counting = nullptr;
    QList<int> m_counts;
};

// Makes the kept conversion and shares fit this context and currency, either by keeping them, less
// the changed invoices, or by starting over. True means that m_conversion is set; false comes back
// for a null context and leaves what is kept alone.
bool QVConvertedTotals::keepFor(platform::Context *context, QVCurrency *currency)
{
    if (!context)
        return false;
    // Taken before anything is read: should reading itself change the
    // context, the next sum reads everything again.
    const quint64 serial = context->changeSerial();
    // The saves made by the process's other contexts. With 7 commits of which 5 are this context's
    // own the result is 2, and a further save of its own leaves it at 2.
    const quint64 others = platform::Context::commitsOfProcess() - context->ownCommits();
    // The order matters: forgetChangedShares asks m_context about changes since m_changeSerial, so
    // it may run only once the context is known to be the same, and before the new serial is
    // stored.
    if (m_conversion && context == m_context && currency == m_currency && others == m_otherCommits
        && (serial == m_changeSerial || forgetChangedShares())) {
        m_changeSerial = serial;
        return true;
    }
    // The positional list is emptied without looking for a sum worked out ahead, since m_context
    // and m_currency still name the previous ones here.
    m_shares.clear();
    startList({}, false);
    m_context = context;
    m_currency = currency;
    m_changeSerial = serial;
    m_otherCommits = others;
    m_conversion.emplace(currency);
    return true;
}

// Drops just the shares of invoices changed since the last serial, and returns false when
// everything must be worked out again. A changed client, currency, rate or preferences object can
// alter the conversion of invoices that did not change themselves.
bool QVConvertedTotals::forgetChangedShares()
{
    std::vector<const platform::ManagedObject *> changed;
    if (!m_context->objectsChangedSince(m_changeSerial, changed))
        return false;
    QSet<const platform::ManagedObject *> invoices;
    for (const platform::ManagedObject *object : changed) {
        if (dynamic_cast<const QVInvoice *>(object))
            invoices.insert(object);
        else if (dynamic_cast<const QVClient *>(object) || dynamic_cast<const QVCurrency *>(object)
                 || dynamic_cast<const QVCurrencyRate *>(object) || dynamic_cast<const QVPreferences *>(object))
            return false;
    }
    if (invoices.isEmpty())
        return true;
    // An invoice may have a share under its object and another by position, so both are dropped.
    // The position goes back to what startList gives it, and as m_storedRead stays set, the next
    // share comes from the live invoice and not from the stored rows.
    for (const platform::ManagedObject *invoice : std::as_const(invoices))
        m_shares.remove(invoice);
    for (qsizetype position = 0; position < m_all.size(); ++position)
        if (invoices.contains(platform::StoreValues::toObject(m_all.at(position))))
            m_allShares[position] = Share();
    // The kept sum included the old shares. m_allLeftOut may stay as it is, because it is read
    // only while m_allSum is set.
    m_allSum.reset();
    return true;
}

const QVConvertedTotals::Share &QVConvertedTotals::keptShareOf(const platform::ManagedObject *object)
{
    auto found = m_shares.find(object);
    if (found == m_shares.end())
        found = m_shares.insert(object, m_conversion->shareOf(dynamic_cast<const QVInvoice *>(object)));
    return found.value();
}

// Gives the share at a position of m_all, working it out on first use. The object must be the one
// at that position. Null means that it belongs to another context, whose changes are not followed
// here, so the caller converts it without keeping the share.
const QVConvertedTotals::Share *QVConvertedTotals::keptShareAt(qsizetype position,
                                                                  const platform::ManagedObject *object)
{
    Share &share = m_allShares[position];
    if (share.kind == Share::Unread) {
        if (object->managedObjectContext() != m_context)
            return nullptr;
        share = m_conversion->shareOf(dynamic_cast<const QVInvoice *>(object));
    }
    return &share;
}

// Describes what a reading of the store depends on. Two equal states mean that neither a save nor
// a change in the context came between them, so rows read under one serve the other. The root
// entity is used so that any entity of the same hierarchy gives the same state.
QVConvertedTotals::StoredState QVConvertedTotals::StoredState::of(platform::Context *context,
                                                                   const platform::EntityDescription *entity)
{
    // Looked at first: the state the context holds is taken then, if it
    // had none yet.
    const quint64 outside = context->outsideCommitsSeen();
    return {context, context->persistentStore()->identifier(), entity->rootEntity(),
            platform::Context::commitsOfProcess(), context->changeSerial(), outside};
}

// One slot for the whole process: a reading begun for one context replaces the reading left by
// another.
std::optional<QVConvertedTotals::StoredTotalsRead> &QVConvertedTotals::storedTotalsRead()
{
    static std::optional<StoredTotalsRead> read;
    return read;
}

// Fills in the rows from stored columns without making invoice objects; read.state must be set
// before, as it names the entity. Only a failed reading of the invoices returns false. If the
// clients' currencies cannot be read, clientCurrenciesRead stays false and readStoredShares finds
// them another way.
bool QVConvertedTotals::readStoredRows(platform::Context *context, StoredTotals &read)
{
    static const QStringList keys = {QStringLiteral("total"), QStringLiteral("client")};
    platform::FetchRequest request(read.state.entity->name());
    // The rows come in key order, as the lookups want them.
    if (!context->readStoredValues(request, keys, [&](const platform::Context::StoredRow &row) {
            // The column numbers follow the order of keys: 0 is the total, 1 the client. An
            // invoice without a client gets key 0, which readStoredShares takes as none.
            read.rows.push_back({row.key(), row.decimal(0).value_or(platform::Decimal()), row.integer(1).value_or(0)});
        }))
        return false;
    // The clients' currencies, where the context reads them (one that cannot
    // is read on the window's thread as before).
    const platform::RelationshipDescription *toClient = read.state.entity->relationshipNamed(QStringLiteral("client"));
    const platform::EntityDescription *clientEntity = toClient ? toClient->destinationEntity() : nullptr;
    if (clientEntity && clientEntity->relationshipNamed(QStringLiteral("currency")))
        read.clientCurrenciesRead = context->readStoredValues(
            platform::FetchRequest(clientEntity->name()), {QStringLiteral("currency")},
            [&read](const platform::Context::StoredRow &row) {
                read.clientCurrencies.insert(row.key(), row.integer(0).value_or(0));
            });
    return true;
}

// Starts reading the rows on another thread and leaves the future result in the slot, where
// storedTotals picks it up later. With no context, no Invoice entity or no store the slot stays
// empty, and the rows are read when they are needed.
void QVConvertedTotals::readStoredTotalsMeanwhile(platform::Context *context)
{
    std::optional<StoredTotalsRead> &slot = storedTotalsRead();
    // A future from std::async waits for its task when its last holder lets go, so emptying the
    // slot during a reading blocks until that reading ends.
    slot.reset();
    const platform::EntityDescription *invoice =
        context ? context->model().entityNamed(QStringLiteral("Invoice")) : nullptr;
    std::shared_ptr<platform::PersistentStore> store = context ? context->persistentStorePointer() : nullptr;
    if (!invoice || !store)
        return;
    auto read = std::make_shared<StoredTotals>();
    // Taken on the calling thread before the task starts: a change made in the context during the
    // reading makes the states differ, and the rows are then refused.
    read->state = StoredState::of(context, invoice);
    // A context of the thread's own reads the file as saved, which is what
    // the rows stand for (the values a fault would load). The task lets go
    // of the store once read: kept with the result, it would hold the file
    // open after its document closed.
    auto rows = std::async(std::launch::async, [store, read]() mutable -> std::shared_ptr<const StoredTotals> {
        std::unique_ptr<platform::Context> own =
            platform::Context::create(std::move(store), platform::Context::ConcurrencyType::Confinement);
        const bool ok = own && readStoredRows(own.get(), *read);
        own.reset();
        // A failed reading yields null, on which storedTotals reads the rows itself.
        return ok ? std::move(read) : nullptr;
    });
    slot = StoredTotalsRead{read->state, rows.share()};
}

// True from the start of a reading until its result is taken or dropped, so also when the thread
// has long finished.
bool QVConvertedTotals::storedTotalsUnderWay(const platform::Context *context)
{
    const std::optional<StoredTotalsRead> &slot = storedTotalsRead();
    return slot && slot->state.context == context;
}

// Empties both process-wide slots where they belong to this context and leaves those of another
// context alone.
void QVConvertedTotals::forgetStoredTotalsRead(const platform::Context *context)
{
    if (storedTotalsUnderWay(context))
        storedTotalsRead().reset();
    if (std::optional<SumsWorkedOut> &sums = sumsWorkedOut(); sums && sums->state.context == context)
        sums.reset();
}

// What readStoredTotalsThrough hands to takeStoredTotalsReadThrough behind a pointer to void: the
// rows, and the finished sums where there are any.
struct QVConvertedTotals::ReadThrough {
    std::shared_ptr<const StoredTotals> stored;
    SumsWorkedOut sums;
};

// Reads through the given context itself, unlike readStoredTotalsMeanwhile, and then sums each
// list. Null means that no rows could be read; a result without sums still carries the rows.
std::shared_ptr<const void> QVConvertedTotals::readStoredTotalsThrough(platform::Context *context,
                                                                       const QList<QVariantList> &lists)
{
    const platform::EntityDescription *invoice =
        context ? context->model().entityNamed(QStringLiteral("Invoice")) : nullptr;
    if (!invoice)
        return nullptr;
    auto read = std::make_shared<StoredTotals>();
    read->state = StoredState::of(context, invoice);
    if (!readStoredRows(context, *read))
        return nullptr;
    auto through = std::make_shared<ReadThrough>();
    through->stored = read;
    // The header sums in the document's default currency. A document with
    // none or several is left to the window, which settles that first.
    const platform::ObjectList defaults =
        QVContextDatabase::fetchEntityWithRequest(QStringLiteral("Currency"), QStringLiteral("defaultCurrency"), context);
    auto *currency = defaults.size() == 1 ? dynamic_cast<QVCurrency *>(defaults.first()) : nullptr;
    if (!currency)
        return through;
    for (const QVariantList &list : lists) {
        if (list.isEmpty())
            continue;
        // Each list gets a summing object of its own, whose m_all shares the storage of the
        // caller's list. takeSumWorkedOut recognises the list by that, so the same list, not a
        // rebuilt one, must be passed to the later sum.
        auto summed = std::make_shared<QVConvertedTotals>();
        summed->sumWhole(context, currency, list, read);
        if (summed->m_allSum)
            through->sums.sums.push_back(std::move(summed));
    }
    // Taken once summed: a sum that changed the context holds for nothing.
    through->sums.state = StoredState::of(context, invoice);
    return through;
}

// Sums a whole list from rows read beforehand and keeps the result in m_allSum, which stays empty
// if the list could not be summed.
void QVConvertedTotals::sumWhole(platform::Context *context, QVCurrency *currency, const QVariantList &all,
                                 std::shared_ptr<const StoredTotals> stored)
{
    if (!keepFor(context, currency))
        return;
    startList(all, false);
    // Set after startList, which clears it, and before the summing: with rows at hand
    // readStoredShares does not call storedTotals, so this thread stays away from the process-wide
    // slots.
    m_stored = std::move(stored);
    Adder adder(m_conversion->behavior);
    if (sumByPosition(all, adder))
        m_allSum = adder.finish(&m_allLeftOut);
}

std::optional<QVConvertedTotals::SumsWorkedOut> &QVConvertedTotals::sumsWorkedOut()
{
    static std::optional<SumsWorkedOut> worked;
    return worked;
}

// Makes this the list kept by position and drops all that belonged to the previous one. Shares
// kept by object stay, unless a sum worked out ahead brings its own. To take such a sum, m_context
// and m_currency must already be set.
void QVConvertedTotals::startList(const QVariantList &list, bool takeWorkedOut)
{
    m_all = list;
    m_prepared = 0;
    m_storedRead = false;
    m_stored.reset();
    m_allSum.reset();
    m_allLeftOut.clear();
    if (takeWorkedOut && takeSumWorkedOut())
        return;
    // m_allShares runs parallel to m_all, one share for each position, and the code that indexes
    // it relies on the equal sizes.
    m_allShares = QList<Share>(m_all.size());
}

// Takes over a sum left by readStoredTotalsThrough if it is for this context, currency and list.
// It moves the parts out of the other object, so each sum can be taken once.
bool QVConvertedTotals::takeSumWorkedOut()
{
    std::optional<SumsWorkedOut> &slot = sumsWorkedOut();
    if (!slot || slot->state.context != m_context || m_all.isEmpty())
        return false;
    // Worked out on another thread through this context: it holds while
    // nothing in the context, the process's other saves or the file changed.
    if (!(StoredState::of(m_context, slot->state.entity) == slot->state) || m_context->fileChangedElsewhere()) {
        // All sums in the slot were taken under this one state, so when it no longer holds none of
        // them can be used.
        slot.reset();
        return false;
    }
    for (auto it = slot->sums.begin(); it != slot->sums.end(); ++it) {
        QVConvertedTotals &summed = **it;
        // Shared storage proves cheaply that the positions are the same. A list with equal entries
        // but storage of its own does not match and is summed anew.
        if (summed.m_currency != m_currency || !summed.m_all.isSharedWith(m_all))
            continue;
        // The shares count left-out currencies by the codes of the
        // conversion that worked them out: they go together.
        m_conversion = std::move(summed.m_conversion);
        m_shares = std::move(summed.m_shares);
        m_allShares = std::move(summed.m_allShares);
        // Keeps readStoredShares from going through the list again: its shares have just been
        // taken over.
        m_storedRead = true;
        m_stored = std::move(summed.m_stored);
        m_allSum = summed.m_allSum;
        m_allLeftOut = summed.m_allLeftOut;
        // Comes after the last use of summed, which erasing may destroy. The iterator is no longer
        // valid afterwards, so the function returns without going on with the loop.
        slot->sums.erase(it);
        if (slot->sums.empty())
            slot.reset();
        return true;
    }
    return false;
}

// Puts a finished reading into the slots the later sums look in. The pointer must come from
// readStoredTotalsThrough, since the cast from void checks nothing. Null clears the sums worked
// out before but leaves a reading under way in place.
void QVConvertedTotals::takeStoredTotalsReadThrough(std::shared_ptr<const void> read)
{
    auto through = std::static_pointer_cast<const ReadThrough>(std::move(read));
    std::optional<SumsWorkedOut> &sums = sumsWorkedOut();
    sums.reset();
    if (!through || !through->stored)
        return;
    if (!through->sums.sums.empty())
        sums = through->sums;
    std::shared_ptr<const StoredTotals> totals = through->stored;
    std::optional<StoredTotalsRead> &slot = storedTotalsRead();
    slot.reset();
    // Copied first, because totals is moved into the promise below.
    const StoredState state = totals->state;
    // A promise already fulfilled lets finished rows use the same slot as a reading still under
    // way; waiting for it returns at once.
    std::promise<std::shared_ptr<const StoredTotals>> done;
    done.set_value(std::move(totals));
    slot = StoredTotalsRead{state, done.get_future().share()};
}

// Blocks until the reading is done and leaves it in the slot. With no reading there it returns at
// once.
void QVConvertedTotals::waitForStoredTotalsRead()
{
    if (const std::optional<StoredTotalsRead> &slot = storedTotalsRead())
        slot->rows.wait();
}

// Hands over the reading left for this context, waiting for its thread if need be, or null if it
// does not fit the state.
std::shared_ptr<const QVConvertedTotals::StoredTotals> QVConvertedTotals::takeStoredTotalsRead(const StoredState &state)
{
    if (!storedTotalsUnderWay(state.context))
        return nullptr;
    // The slot is emptied before the check: a reading that does not fit now is dropped instead of
    // being tried again.
    const StoredTotalsRead read = *std::exchange(storedTotalsRead(), std::nullopt);
    // Read on a connection of its own, from the file as it was then: it
    // holds for the state the context reads only while no other program
    // has committed since that state.
    return read.state == state && !state.context->fileChangedElsewhere() ? read.rows.get() : nullptr;
}

// Looks for the rows in order of cost: those another list still holds, then a reading made ahead,
// then a reading through the context now. Null means that all failed, and the invoices are then
// loaded one by one as they are summed.
std::shared_ptr<const QVConvertedTotals::StoredTotals> QVConvertedTotals::storedTotals(const platform::EntityDescription *entity)
{
    // One reading serves every list of the context (the live and archived
    // invoices are two) while the file and the context stay as they were.
    static std::weak_ptr<const StoredTotals> last;
    const StoredState now = StoredState::of(m_context, entity);
    if (std::shared_ptr<const StoredTotals> kept = last.lock();
        kept && kept->state == now && !m_context->fileChangedElsewhere())
        return kept;
    std::shared_ptr<const StoredTotals> read = takeStoredTotalsRead(now);
    if (!read) {
        auto own = std::make_shared<StoredTotals>();
        own->state = now;
        if (!readStoredRows(m_context, *own))
            return nullptr;
        read = std::move(own);
    }
    // Only a weak reference is kept, so the rows go when the last list holding them in m_stored
    // lets go.
    last = read;
    return read;
}

// Fills in the shares of invoices not loaded yet from their stored rows, without loading the
// invoices. Whatever it cannot settle stays unread, and keptShareAt works it out from the object.
void QVConvertedTotals::readStoredShares()
{
    if (m_storedRead)
        return;
    // Set before the work, so that the early returns below count as done too and the search for
    // faults runs once for a list.
    m_storedRead = true;
    // The invoices of the list not loaded yet: a fault's stored values are
    // the ones it would load.
    std::vector<qsizetype> faults;
    const platform::EntityDescription *entity = nullptr;
    for (qsizetype position = 0; position < m_all.size(); ++position) {
        const platform::ManagedObject *object = platform::StoreValues::toObject(m_all.at(position));
        // A loaded invoice may hold values not saved yet, so only faults may take theirs from the
        // store; a share already known is not worked out twice.
        if (!object || !object->isFault() || m_allShares.at(position).kind != Share::Unread
            || object->managedObjectContext() != m_context || !dynamic_cast<const QVInvoice *>(object))
            continue;
        entity = object->entity();
        faults.push_back(position);
    }
    // A few are loaded one by one as they are summed.
    if (faults.size() <= size_t(StoredReadFrom) || !entity)
        return;
    // Kept with the list, for the context's other lists to share (given
    // ahead where the list is summed on the thread that read them).
    if (!m_stored)
        m_stored = storedTotals(entity);
    const std::shared_ptr<const StoredTotals> &stored = m_stored;
    if (!stored)
        return;
    const platform::RelationshipDescription *toClient = entity->relationshipNamed(QStringLiteral("client"));
    const platform::EntityDescription *clientEntity = toClient ? toClient->destinationEntity() : nullptr;
    const QString storeIdentifier = m_context->persistentStore()->identifier();
    // Each invoice's stored row, and the clients they name.
    std::vector<std::pair<qsizetype, const StoredTotals::Row *>> found;
    found.reserve(faults.size());
    QSet<qint64> named;
    platform::ObjectList clients;
    for (qsizetype position : faults) {
        const qint64 key = platform::StoreValues::toObject(m_all.at(position))->objectID().key();
        // The binary search needs the rows in ascending key order. Among the keys 3, 7, 9 a search
        // for 8 stops at 9, so the key is compared again, and an invoice without a row is passed
        // over.
        const auto row = std::lower_bound(stored->rows.begin(), stored->rows.end(), key,
                                          [](const StoredTotals::Row &r, qint64 k) { return r.key < k; });
        if (row == stored->rows.end() || row->key != key)
            continue;
        found.emplace_back(position, &*row);
        // Each client is listed once, however many invoices name it.
        if (row->client && clientEntity && !named.contains(row->client)) {
            named.insert(row->client);
            clients.append(m_context->objectWithID(platform::ObjectID(clientEntity, row->client, storeIdentifier)));
        }
    }
    // The currency a client not loaded yet names, from its stored row:
    // loading hundreds of clients for that one key cost more than the sum.
    const bool anyUnloaded = std::any_of(clients.cbegin(), clients.cend(), [](const platform::ManagedObject *client) {
        return client && client->isFault();
    });
    QHash<qint64, qint64> ownCurrencies;
    const platform::RelationshipDescription *toCurrency =
        clientEntity ? clientEntity->relationshipNamed(QStringLiteral("currency")) : nullptr;
    const platform::EntityDescription *currencyEntity = toCurrency ? toCurrency->destinationEntity() : nullptr;
    // Read with the stored totals, of the same state, where they were.
    const bool currenciesRead = anyUnloaded && currencyEntity
        && (stored->clientCurrenciesRead
            || m_context->readStoredValues(platform::FetchRequest(clientEntity->name()), {QStringLiteral("currency")},
                                           [&](const platform::Context::StoredRow &row) {
                                               ownCurrencies.insert(row.key(), row.integer(0).value_or(0));
                                           }));
    // Bound to whichever table was filled, without copying it. A client missing from it gives key
    // 0, the same as a client without a currency.
    const QHash<qint64, qint64> &storedCurrencies = stored->clientCurrenciesRead ? stored->clientCurrencies : ownCurrencies;
    // With no stored currencies to go by, the clients are loaded together here instead of one at a
    // time in the loop below.
    if (anyUnloaded && !currenciesRead)
        m_context->loadFaults(clients);
    // Each client's currency once.
    QHash<qint64, QVCurrency *> currencies;
    for (const auto &[position, row] : found) {
        // Loaded meanwhile (reading a client can load anything): its own
        // values count.
        if (!platform::StoreValues::toObject(m_all.at(position))->isFault())
            continue;
        QVCurrency *own = nullptr;
        if (row->client && clientEntity) {
            // A null currency is remembered as well, so each client is looked up once.
            auto known = currencies.constFind(row->client);
            if (known == currencies.constEnd()) {
                auto *client = dynamic_cast<QVClient *>(
                    m_context->objectWithID(platform::ObjectID(clientEntity, row->client, storeIdentifier)));
                QVCurrency *currency = nullptr;
                if (client && client->isFault() && currenciesRead) {
                    // As currencyRelationship has it: none names the
                    // document's default.
                    const qint64 key = storedCurrencies.value(row->client);
                    currency = key ? dynamic_cast<QVCurrency *>(m_context->objectWithID(
                                         platform::ObjectID(currencyEntity, key, storeIdentifier)))
                                   : QVContextDatabase::getDefaultCurrencyInContext(m_context);
                } else if (client) {
                    // A loaded client is asked itself, as its currency may have been changed since
                    // it was stored.
                    currency = client->currencyRelationship();
                }
                known = currencies.insert(row->client, currency);
            }
            own = known.value();
        }
        // For an invoice without a client own is still null, and the document's default currency
        // is used.
        m_allShares[position] = m_conversion->shareInCurrency(m_context, row->total, own);
    }
}

// Walks shown and m_all side by side, so shown must be a part of m_all in the same order. With A,
// B, C, D kept, B, D takes positions 1 and 3, while D, B fails at B. On false the adder holds a
// part of the sum and must be thrown away.
bool QVConvertedTotals::sumByPosition(const QVariantList &shown, Adder &adder)
{
    readStoredShares();
    std::optional<Conversion> afresh;
    const qsizetype count = m_all.size();
    qsizetype position = 0;
    qsizetype summed = 0;
    // Reports on both ways out, so the invoices added before a failed match are told too.
    const auto tell = qScopeGuard([&summed] {
        if (const auto &hook = summedHook(); hook && summed > 0)
            hook(summed);
    });
    for (const QVariant &entry : shown) {
        const platform::ManagedObject *object = platform::StoreValues::toObject(entry);
        if (!object)
            continue;
        while (position < count && platform::StoreValues::toObject(m_all.at(position)) != object)
            ++position;
        if (position == count)
            return false;
        if (const Share *share = keptShareAt(position, object)) {
            adder.add(*share, *m_conversion);
        } else {
            // One separate conversion serves all invoices of other contexts in this call; their
            // shares are not kept.
            if (!afresh)
                afresh.emplace(m_currency);
            adder.add(afresh->shareOf(dynamic_cast<const QVInvoice *>(object)), *afresh);
        }
        // Moves past the match, so an object that stands twice in shown must stand twice in m_all.
        ++position;
        ++summed;
    }
    return true;
}

// Sums a list whose positions are not kept, with shares stored by object in m_shares. The first
// context found among the invoices is the one whose shares are kept.
template <typename Invoices, typename ObjectOf>
platform::Decimal QVConvertedTotals::sumOf(const Invoices &invoices, ObjectOf objectOf, QVCurrency *currency,
                                           QMap<QString, int> *leftOut)
{
    platform::Context *context = nullptr;
    for (const auto &entry : invoices) {
        const platform::ManagedObject *object = objectOf(entry);
        if (object && (context = object->managedObjectContext()))
            break;
    }
    const bool kept = keepFor(context, currency);
    // Invoices of any other context are converted afresh.
    std::optional<Conversion> afresh;
    // The adder needs a behaviour to refer to, so without a kept conversion a fresh one is made at
    // once. It is declared before the adder and therefore outlives it.
    Adder adder(kept ? m_conversion->behavior : afresh.emplace(currency).behavior);
    for (const auto &entry : invoices) {
        const platform::ManagedObject *object = objectOf(entry);
        if (!object)
            continue;
        if (kept && object->managedObjectContext() == context) {
            auto found = m_shares.find(object);
            if (found == m_shares.end())
                found = m_shares.insert(object, m_conversion->shareOf(dynamic_cast<const QVInvoice *>(object)));
            adder.add(found.value(), *m_conversion);
            continue;
        }
        if (!afresh)
            afresh.emplace(currency);
        adder.add(afresh->shareOf(dynamic_cast<const QVInvoice *>(object)), *afresh);
    }
    return adder.finish(leftOut);
}

// The first invoice that has a context speaks for the list; null if none has one.
platform::Context *QVConvertedTotals::contextOf(const QVariantList &invoices)
{
    for (const QVariant &entry : invoices) {
        const platform::ManagedObject *object = platform::StoreValues::toObject(entry);
        if (platform::Context *context = object ? object->managedObjectContext() : nullptr)
            return context;
    }
    return nullptr;
}

platform::Decimal QVConvertedTotals::sum(const QList<QVInvoice *> &invoices, QVCurrency *currency,
                                         QMap<QString, int> *leftOut)
{
    return sumOf(invoices, [](const QVInvoice *invoice) -> const platform::ManagedObject * { return invoice; },
                 currency, leftOut);
}

// Tries to match shown by position against up to three lists, and returns a kept sum without
// adding anything when shown is the whole of a list already summed. The left-out counts are added
// to the caller's map in either case.
platform::Decimal QVConvertedTotals::sum(const QVariantList &shown, const QVariantList &all, QVCurrency *currency,
                                         QMap<QString, int> *leftOut)
{
    platform::Context *context = contextOf(all);
    if (!context)
        context = contextOf(shown);
    // False here means that neither list has an invoice with a context, so there is nothing to
    // keep shares for.
    if (!keepFor(context, currency)) {
        return sumOf(shown, [](const QVariant &entry) -> const platform::ManagedObject * {
            return platform::StoreValues::toObject(entry);
        }, currency, leftOut);
    }
    // The list kept by position first, then `all`, then `shown` itself, of
    // which `shown` is always a part.
    for (const QVariantList *list : {static_cast<const QVariantList *>(&m_all), &all, &shown}) {
        // The first round uses the kept list as it stands, with its shares; starting it again
        // would throw them away.
        if (list != &m_all)
            startList(*list, true);
        // All of the kept list, as a search that finds everything leaves
        // it: its sum is kept too.
        const bool whole = holdsTheSameObjects(shown, m_all);
        if (whole && m_allSum) {
            addLeftOut(m_allLeftOut, leftOut);
            return *m_allSum;
        }
        // A new adder for each round, because a failed match leaves part of a sum in the old one.
        Adder adder(m_conversion->behavior);
        if (sumByPosition(shown, adder)) {
            // Counted apart from the caller's map, which may already hold counts of other sums;
            // these must not get into m_allLeftOut.
            QMap<QString, int> counted;
            const platform::Decimal sum = adder.finish(&counted);
            if (whole) {
                m_allSum = sum;
                m_allLeftOut = counted;
            }
            addLeftOut(counted, leftOut);
            return sum;
        }
    }
    // Matched against itself, shown finds each object in its place, so the last round has already
    // returned.
    return platform::Decimal();
}

// Works out the shares of a list in slices ahead of its sum; called again until it returns true.
// With 250 invoices and a count of 100 it stops at 100, 200 and 250 and returns false, false,
// true. The stored rows are gone through in the first call, whatever the count.
bool QVConvertedTotals::prepare(const QVariantList &all, QVCurrency *currency, qsizetype count)
{
    if (all.isEmpty() || !keepFor(contextOf(all), currency))
        return true;
    if (!all.isSharedWith(m_all))
        startList(all, true);
    readStoredShares();
    // A negative count is taken as zero and leaves m_prepared where it is, and the end does not go
    // past the list.
    const qsizetype end = std::min(m_all.size(), m_prepared + std::max<qsizetype>(count, 0));
    for (; m_prepared < end; ++m_prepared) {
        // Called for its effect of filling in the share; the result is not needed. Null entries
        // are passed over but still count as prepared.
        if (const platform::ManagedObject *object = platform::StoreValues::toObject(m_all.at(m_prepared)))
            keptShareAt(m_prepared, object);
    }
    return m_prepared == m_all.size();
}

// Same objects in the same order. The size and the shared storage are looked at first, as they
// settle many cases without going through the lists.
bool QVConvertedTotals::holdsTheSameObjects(const QVariantList &one, const QVariantList &other)
{
    if (one.size() != other.size())
        return false;
    if (one.isSharedWith(other))
        return true;
    for (qsizetype i = 0; i < one.size(); ++i) {
        if (platform::StoreValues::toObject(one.at(i)) != platform::StoreValues::toObject(other.at(i)))
            return false;
    }
    return true;
}

// Adds to what the map already holds, so a caller can gather several sums in one map. A null map
// means that the counts are not wanted.
void QVConvertedTotals::addLeftOut(const QMap<QString, int> &counted, QMap<QString, int> *leftOut)
{
    if (!leftOut)
        return;
    for (auto it = counted.constBegin(); it != counted.constEnd(); ++it)
        (*leftOut)[it.key()] += it.value();
}
