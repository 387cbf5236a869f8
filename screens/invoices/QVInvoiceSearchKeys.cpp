/*
 * Keeps the folded search texts of the invoices of one context at a time, so that a search need
 * not read and fold them again. keysOf asks isCurrentFor, which follows the context and compares
 * its change serial with the last one reported; if they agree the kept texts answer, otherwise the
 * invoice is read afresh and nothing is kept. The observer set up in follow drops texts as changes
 * are reported. The generation moves on when results found earlier may no longer hold.
 */
#include "screens/invoices/QVInvoiceSearchKeys.h"

#include "model/QVClient.h"
#include "model/QVInvoice.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/WorkPool.h"
#include "platform/store/Context.h"
#include "platform/store/AttributeDescription.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/RelationshipDescription.h"
#include "platform/store/Expression.h"
#include "platform/store/Predicate.h"

#include <utility>
#include "platform/store/StoreValues.h"

#include <typeinfo>

namespace {

// A text the search compares, read as its predicate reads it: anything but
// a text is never found.
std::optional<QString> searchedText(const QVariant &object, const platform::Expression &keyPath)
{
    // A path that can't be evaluated and a value of another type both give no text: an
    // identification stored as the number 1001 is not found by "100".
    bool ok = true;
    const QVariant value = keyPath.evaluate(object, QVariantMap(), &ok);
    if (!ok || value.metaType().id() != QMetaType::QString)
        return std::nullopt;
    return QVInvoiceSearchKeys::fold(value.toString());
}

// The key paths in these four functions are built on first use and shared by later reads, which
// saves parsing them per invoice.
const platform::Expression &identificationPath()
{
    static const platform::Expression path = platform::Expression::keyPath(QStringLiteral("identification"));
    return path;
}

const platform::Expression &clientNamePath()
{
    static const platform::Expression path = platform::Expression::keyPath(QStringLiteral("client.displayName"));
    return path;
}

const platform::Expression &displayNamePath()
{
    static const platform::Expression path = platform::Expression::keyPath(QStringLiteral("displayName"));
    return path;
}

const platform::Expression &purchaseOrderPath()
{
    static const platform::Expression path = platform::Expression::keyPath(QStringLiteral("purchaseOrder"));
    return path;
}

} // namespace

// The observer's callback holds this object's address, so it has to go before the object does.
// Zero stands for no observer.
QVInvoiceSearchKeys::~QVInvoiceSearchKeys()
{
    if (m_observer != 0)
        platform::NotificationCenter::defaultCenter().removeObserver(m_observer);
}

// The phrase and the texts have to be folded with the same options, or matchesKeys and the
// predicate would disagree.
QString QVInvoiceSearchKeys::fold(const QString &text)
{
    return platform::Predicate::foldedText(text, platform::Predicate::CaseInsensitive
                                                     | platform::Predicate::DiacriticInsensitive);
}

// Reads through the key paths, the way the predicate does, and keeps nothing, so it can be used
// while the kept texts are out of date. A null invoice gives three absent texts, which no phrase
// finds.
QVInvoiceSearchKeys::Keys QVInvoiceSearchKeys::readKeys(const QVInvoice *invoice)
{
    Keys keys;
    if (!invoice)
        return keys;
    const QVariant object = platform::StoreValues::fromObject(const_cast<QVInvoice *>(invoice));
    keys.identification = searchedText(object, identificationPath());
    keys.clientName = searchedText(object, clientNamePath());
    keys.purchaseOrder = searchedText(object, purchaseOrderPath());
    return keys;
}

// Applies the type rule of searchedText to a stored value, so that both ways of reading an invoice
// give the same texts.
std::optional<QString> QVInvoiceSearchKeys::textOf(const QVariant &value)
{
    if (value.metaType().id() != QMetaType::QString)
        return std::nullopt;
    return fold(value.toString());
}

QVInvoiceSearchKeys::Keys QVInvoiceSearchKeys::readKeysToKeep(const QVInvoice *invoice)
{
    if (!invoice)
        return Keys();
    // An invoice (not a subclass that could answer its keys otherwise)
    // answers its stored values as they are stored: they are read by
    // their descriptions, looked up once per entity.
    if (typeid(*invoice) != typeid(QVInvoice))
        return readKeys(invoice);
    // The descriptions belong to the entity seen last; an invoice of another entity replaces all
    // three together.
    if (invoice->entity() != m_entity) {
        m_entity = invoice->entity();
        m_identification = invoice->attributeForKey(QStringLiteral("identification"));
        m_purchaseOrder = invoice->attributeForKey(QStringLiteral("purchaseOrder"));
        const platform::RelationshipDescription *client = invoice->relationshipForKey(QStringLiteral("client"));
        // A to-many client has no single name to look up by object; left null, it sends the
        // entity's invoices to readKeys below.
        m_client = client && !client->isToMany() ? client : nullptr;
    }
    if (!m_identification || !m_purchaseOrder || !m_client)
        return readKeys(invoice);
    Keys keys;
    keys.identification = textOf(invoice->attributeValue(m_identification));
    // Many invoices share a client: its name is folded once.
    if (platform::ManagedObject *client = invoice->toOneValue(m_client)) {
        // Looked up by the client object. An absent name is kept as well, so a client without one
        // is not read again for its next invoice.
        auto name = m_clientNames.constFind(client);
        if (name == m_clientNames.constEnd())
            name = m_clientNames.insert(client, searchedText(platform::StoreValues::fromObject(client),
                                                             displayNamePath()));
        keys.clientName = name.value();
    } else {
        // With no client the whole path is evaluated from the invoice, which leaves the answer for
        // a missing client to the same rules the predicate follows.
        keys.clientName = searchedText(platform::StoreValues::fromObject(const_cast<QVInvoice *>(invoice)),
                                       clientNamePath());
    }
    keys.purchaseOrder = textOf(invoice->attributeValue(m_purchaseOrder));
    return keys;
}

namespace {
std::function<void(qsizetype)> &keysFreedHook()
{
    static std::function<void(qsizetype)> hook;
    return hook;
}
} // namespace

void QVInvoiceSearchKeys::setKeysFreedHookForTesting(std::function<void(qsizetype invoices)> hook)
{
    keysFreedHook() = std::move(hook);
}

// Empties everything kept and moves the generation on, even if nothing was kept. The members are
// swapped for empty ones first, so they can be filled again while the old texts are still being
// freed.
void QVInvoiceSearchKeys::forgetAll()
{
    // The texts of a whole document (its state before, once the file is
    // read again) take tens of milliseconds to free at a hundred thousand
    // invoices: they go on a thread of their own. They are the texts' own
    // (shared by atomic counts) and only name their invoices.
    QHash<const QVInvoice *, Keys> keys = std::exchange(m_keys, {});
    QHash<const platform::ManagedObject *, std::optional<QString>> names = std::exchange(m_clientNames, {});
    // The number of invoices alone decides. Below the threshold, or without a pool, both maps are
    // freed here when the method returns.
    platform::WorkPool *pool = keys.size() >= FreedMeanwhileFrom ? platform::WorkPool::freeing() : nullptr;
    if (pool) {
        // The hook is copied into the job on the calling thread, so the job doesn't read the
        // shared one while it may be replaced.
        pool->start(
            [keys = std::move(keys), names = std::move(names), hook = keysFreedHook()]() mutable {
                if (hook)
                    hook(keys.size());
                keys = {};
                names = {};
            });
    } else if (const auto &hook = keysFreedHook(); hook && !keys.isEmpty()) {
        hook(keys.size());
    }
    m_unsaved.clear();
    // Makes the next read look the descriptions up again instead of trusting those of an entity
    // that may be gone.
    m_entity = nullptr;
    ++m_generation;
}

// Returns at once for the context already followed. For another one the old observer is removed
// and the texts dropped before the new context is taken, so texts of two contexts don't mix;
// asking in turn for invoices of two contexts therefore empties the store at each switch.
void QVInvoiceSearchKeys::follow(platform::Context *context)
{
    if (context == m_context)
        return;
    platform::NotificationCenter &center = platform::NotificationCenter::defaultCenter();
    if (m_observer != 0)
        center.removeObserver(m_observer);
    m_observer = 0;
    forgetAll();
    m_context = context;
    if (!context)
        return;
    // Nothing is kept at this point, so the context's present state can count as reported.
    m_reportedSerial = context->changeSerial();
    m_observer = center.addObserver(
        static_cast<const void *>(this), platform::Context::ObjectsDidChangeNotification, context,
        [this](const platform::NotificationCenter::Notification &notification) {
            const QString keys[] = {platform::Context::InsertedObjectsKey, platform::Context::UpdatedObjectsKey,
                                    platform::Context::DeletedObjectsKey};
            bool changed = false;
            // The changes of an object inserted and not saved yet are not
            // reported: its kept texts may be old after any change since.
            if (!m_unsaved.isEmpty()) {
                bool client = false;
                for (platform::ManagedObject *object : std::as_const(m_unsaved)) {
                    if (dynamic_cast<QVClient *>(object))
                        client = true;
                    else if (auto *invoice = dynamic_cast<QVInvoice *>(object))
                        changed = m_keys.remove(invoice) || changed;
                }
                // Done after the loop, because forgetAll clears the set the loop walks.
                if (client)
                    forgetAll();
                // Objects saved by now leave the set, as their changes are reported from here on.
                // Those still unsaved stay, since their texts may be kept again.
                m_unsaved.removeIf([](platform::ManagedObject *object) { return !object->isInserted(); });
            }
            for (const QString &key : keys) {
                const auto objects = notification.userInfo.value(key).value<platform::ObjectList>();
                for (platform::ManagedObject *object : objects) {
                    if (dynamic_cast<QVClient *>(object)) {
                        // A client's name is every one of its invoices' text.
                        forgetAll();
                        // forgetAll has moved the generation on already, which covers the invoices
                        // removed before this client too.
                        changed = false;
                        break;
                    }
                    if (auto *invoice = dynamic_cast<QVInvoice *>(object))
                        changed = m_keys.remove(invoice) || changed;
                }
                // With no texts left there is nothing more to drop. This also ends the outer loop
                // after a client, as the break above leaves just the inner one.
                if (m_keys.isEmpty())
                    break;
            }
            if (changed)
                ++m_generation;
            // Taken last, once the stale texts are gone: from here isCurrentFor trusts what is
            // kept. If the serial went from 7 to 8 with an edit, lookups read afresh until this
            // line stores 8.
            if (m_context)
                m_reportedSerial = m_context->changeSerial();
        });
}

// Has to be asked before keptKeysOf. Following comes first because it sets the reported serial for
// a new context, which is then current at once. While changes wait to be reported, each call moves
// the generation on, so results found in between are not taken for lasting ones.
bool QVInvoiceSearchKeys::isCurrentFor(platform::Context *context)
{
    follow(context);
    if (!context || context->changeSerial() != m_reportedSerial) {
        // Changes not reported yet: what was found before may be wrong now.
        ++m_generation;
        return false;
    }
    return true;
}

// An invoice that is null or has no context is read directly, and neither the followed context nor
// the generation changes.
QVInvoiceSearchKeys::Keys QVInvoiceSearchKeys::keysOf(const QVInvoice *invoice)
{
    platform::Context *context = invoice ? invoice->managedObjectContext() : nullptr;
    if (!context || !isCurrentFor(context))
        return readKeys(invoice);
    return keptKeysOf(invoice);
}

// Expects an invoice that isn't null and a true answer from isCurrentFor for its context; it
// checks neither. The reference points into the hash, so copy the texts before anything that may
// add or drop entries.
const QVInvoiceSearchKeys::Keys &QVInvoiceSearchKeys::keptKeysOf(const QVInvoice *invoice)
{
    auto found = m_keys.find(invoice);
    if (found == m_keys.end()) {
        found = m_keys.insert(invoice, readKeysToKeep(invoice));
        // Later changes to an unsaved invoice are not reported, so it is noted for the observer to
        // drop at the next notification.
        if (invoice->isInserted())
            m_unsaved.insert(const_cast<QVInvoice *>(invoice));
        // A saved invoice can have an unsaved client, whose name is part of the kept texts, so the
        // client is noted separately.
        if (QVClient *client = invoice->client(); client && client->isInserted())
            m_unsaved.insert(client);
    }
    return found.value();
}
