#include "screens/invoices/QVInvoiceListSearch.h"

#include "model/QVInvoice.h"
#include "platform/store/StoreValues.h"

QList<QVInvoice *> QVInvoiceListSearch::filter(Part part, const QVInvoiceSearch &search,
                                               const QList<QVInvoice *> &invoices)
{
    if (!search.hasPhrase() || !search.usesKeys()) {
        m_last[part].valid = false;
        return search.filter(invoices);
    }
    const QList<qsizetype> positions = positionsFound(part, search, invoices);
    QList<QVInvoice *> found;
    found.reserve(positions.size());
    for (qsizetype position : positions)
        found.append(invoices.at(position));
    return found;
}

QVariantList QVInvoiceListSearch::filter(Part part, const QVInvoiceSearch &search, const QVariantList &invoices)
{
    if (!search.hasPhrase() || !search.usesKeys()) {
        m_last[part].valid = false;
        return search.filter(invoices);
    }
    const QList<QVInvoice *> objects = objectsOf(part, invoices);
    const QList<qsizetype> positions = positionsFound(part, search, objects);
    QVariantList found;
    found.reserve(positions.size());
    for (qsizetype position : positions)
        found.append(invoices.at(position));
    return found;
}

QList<QVInvoice *> QVInvoiceListSearch::objectsOf(Part part, const QVariantList &invoices)
{
    Last &last = m_last[part];
    if (!invoices.isEmpty() && invoices.isSharedWith(last.values))
        return last.valueObjects;
    QList<QVInvoice *> objects;
    objects.reserve(invoices.size());
    for (const QVariant &entry : invoices)
        objects.append(dynamic_cast<QVInvoice *>(platform::StoreValues::toObject(entry)));
    last.values = invoices;
    last.valueObjects = objects;
    return objects;
}

QList<qsizetype> QVInvoiceListSearch::positionsFound(Part part, const QVInvoiceSearch &search,
                                                     const QList<QVInvoice *> &invoices)
{
    Last &last = m_last[part];
    platform::Context *context = nullptr;
    for (QVInvoice *invoice : invoices) {
        if (invoice && (context = invoice->managedObjectContext()))
            break;
    }
    const bool current = context && m_keys.isCurrentFor(context);
    const bool sameList = last.invoices.isSharedWith(invoices) || last.invoices == invoices;
    // A longer phrase finds only what the shorter one found, in a list that
    // stayed the same, among texts that stayed the same.
    const bool narrowing = current && last.valid && last.generation == m_keys.generation()
        && search.narrows(last.phrase, last.category) && sameList;
    // The kept texts of the list position by position, read again when the
    // list or any kept text changed.
    if (current && !(last.valid && sameList && last.keysGeneration == m_keys.generation()
                     && last.keys.size() == invoices.size())) {
        last.keys.clear();
        last.keys.reserve(invoices.size());
        m_keys.reserve(invoices.size());
        for (QVInvoice *invoice : invoices) {
            if (invoice && invoice->managedObjectContext() != context) {
                last.keys.clear();
                break;
            }
            last.keys.append(invoice ? m_keys.keptKeysOf(invoice) : QVInvoiceSearchKeys::Keys());
        }
        last.keysGeneration = m_keys.generation();
    }
    const bool byPosition = current && last.keys.size() == invoices.size();
    QList<qsizetype> found;
    found.reserve(narrowing ? last.found.size() : invoices.size());
    const auto consider = [&](qsizetype position) {
        QVInvoice *invoice = invoices.at(position);
        if (!invoice)
            return;
        if (byPosition) {
            if (search.matchesKeys(last.keys.at(position)))
                found.append(position);
            return;
        }
        // An invoice of another context (a document's lists have none) is
        // read afresh.
        const bool kept = current && invoice->managedObjectContext() == context;
        if (search.matchesKeys(kept ? m_keys.keptKeysOf(invoice) : QVInvoiceSearchKeys::readKeys(invoice)))
            found.append(position);
    };
    if (narrowing) {
        for (qsizetype position : std::as_const(last.found))
            consider(position);
    } else {
        for (qsizetype position = 0; position < invoices.size(); ++position)
            consider(position);
    }
    last.valid = current;
    if (current) {
        last.invoices = invoices;
        last.phrase = search.phrase();
        last.category = search.category();
        last.generation = m_keys.generation();
        last.found = found;
    } else {
        last.invoices.clear();
        last.found.clear();
        last.keys.clear();
    }
    return found;
}
