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
    QList<QVInvoice *> found;
    for (qsizetype position : positionsFound(part, search, invoices))
        found.append(invoices.at(position));
    return found;
}

QVariantList QVInvoiceListSearch::filter(Part part, const QVInvoiceSearch &search, const QVariantList &invoices)
{
    if (!search.hasPhrase() || !search.usesKeys()) {
        m_last[part].valid = false;
        return search.filter(invoices);
    }
    QList<QVInvoice *> objects;
    objects.reserve(invoices.size());
    for (const QVariant &entry : invoices)
        objects.append(dynamic_cast<QVInvoice *>(platform::StoreValues::toObject(entry)));
    QVariantList found;
    for (qsizetype position : positionsFound(part, search, objects))
        found.append(invoices.at(position));
    return found;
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
    // A longer phrase finds only what the shorter one found, in a list that
    // stayed the same, among texts that stayed the same.
    const bool narrowing = current && last.valid && last.generation == m_keys.generation()
        && search.narrows(last.phrase, last.category) && last.invoices == invoices;
    QList<qsizetype> found;
    const auto consider = [&](qsizetype position) {
        QVInvoice *invoice = invoices.at(position);
        if (!invoice)
            return;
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
    }
    return found;
}
