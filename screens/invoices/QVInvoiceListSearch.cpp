#include "screens/invoices/QVInvoiceListSearch.h"

#include "model/QVInvoice.h"
#include "platform/store/StoreValues.h"

#include <QStringMatcher>
#include <QDebug>
#include <algorithm>

QList<QVInvoice *> QVInvoiceListSearch::filter(Part part, const QVInvoiceSearch &search,
                                               const QList<QVInvoice *> &invoices)
{
    if (!search.hasPhrase() || !search.usesKeys()) {
        m_last[part].valid = false;
        return search.filter(invoices);
    }
    const QList<qsizetype> positions = positionsFound(part, search, invoices);
    // Everything found is the list as it is, shared: whoever keeps something
    // per list knows it again.
    if (positions.size() == invoices.size())
        return invoices;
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
    if (positions.size() == invoices.size())
        return invoices;
    QVariantList found;
    found.reserve(positions.size());
    for (qsizetype position : positions)
        found.append(invoices.at(position));
    return found;
}

bool QVInvoiceListSearch::prepare(Part part, const QList<QVInvoice *> &invoices, qsizetype count)
{
    platform::Context *context = contextOf(invoices);
    // Texts read while changes are unreported could not be kept: the search
    // reads them when it comes.
    if (!context || !m_keys.isCurrentFor(context) || !fill(part, invoices, context, count))
        return true;
    return m_last[part].table.rows == invoices.size();
}

bool QVInvoiceListSearch::prepare(Part part, const QVariantList &invoices, qsizetype count)
{
    // A list of values made anew (a reload, the file read again) is
    // converted a part at a time too, ahead of its texts: converted whole
    // in one step it held the window at a hundred thousand invoices.
    if (!convertObjects(part, invoices, ObjectsConvertedPerStep * std::max<qsizetype>(count, 1)))
        return false;
    return prepare(part, objectsOf(part, invoices), count);
}

bool QVInvoiceListSearch::convertObjects(Part part, const QVariantList &invoices, qsizetype count)
{
    Last &last = m_last[part];
    if (invoices.isEmpty() || !invoices.isSharedWith(last.values)) {
        last.values = invoices;
        last.valueObjects = QList<QVInvoice *>();
    }
    const qsizetype end = std::min(invoices.size(), last.valueObjects.size() + count);
    for (qsizetype position = last.valueObjects.size(); position < end; ++position)
        last.valueObjects.append(dynamic_cast<QVInvoice *>(platform::StoreValues::toObject(invoices.at(position))));
    return last.valueObjects.size() == invoices.size();
}

QList<QVInvoice *> QVInvoiceListSearch::objectsOf(Part part, const QVariantList &invoices)
{
    convertObjects(part, invoices, invoices.size());
    return m_last[part].valueObjects;
}

platform::Context *QVInvoiceListSearch::contextOf(const QList<QVInvoice *> &invoices)
{
    for (QVInvoice *invoice : invoices) {
        if (platform::Context *context = invoice ? invoice->managedObjectContext() : nullptr)
            return context;
    }
    return nullptr;
}

bool QVInvoiceListSearch::fill(Part part, const QList<QVInvoice *> &invoices, platform::Context *context,
                               qsizetype count)
{
    Table &table = m_last[part].table;
    const bool sameList = table.invoices.isSharedWith(invoices) || table.invoices == invoices;
    if (!sameList || table.context != context || table.generation != m_keys.generation()) {
        table = Table();
        table.invoices = invoices;
        table.context = context;
        table.generation = m_keys.generation();
        table.fields.reserve(2 * invoices.size() + 1);
        table.fields.append(0);
        table.clients.reserve(invoices.size());
        m_keys.reserve(invoices.size());
    }
    const qsizetype end = std::min(invoices.size(), table.rows + std::max<qsizetype>(count, 0));
    for (; table.rows < end; ++table.rows) {
        QVInvoice *invoice = invoices.at(table.rows);
        if (!invoice) {
            table.fields.append(table.texts.size());
            table.fields.append(table.texts.size());
            table.clients.append(-1);
            continue;
        }
        // An invoice of another context (a document's lists have none) is
        // read afresh at every search.
        if (invoice->managedObjectContext() != context) {
            table = Table();
            return false;
        }
        const QVInvoiceSearchKeys::Keys &keys = m_keys.keptKeysOf(invoice);
        if (keys.identification)
            table.texts += *keys.identification;
        table.fields.append(table.texts.size());
        if (keys.purchaseOrder)
            table.texts += *keys.purchaseOrder;
        table.fields.append(table.texts.size());
        qint32 client = -1;
        if (keys.clientName) {
            const QString &name = *keys.clientName;
            const auto known = table.nameIndex.constFind(name.constData());
            if (known != table.nameIndex.constEnd()) {
                client = known.value();
            } else {
                client = qint32(table.names.size());
                table.names.append(name);
                table.nameIndex.insert(table.names.last().constData(), client);
            }
        }
        table.clients.append(client);
    }
    return true;
}

QList<quint8> QVInvoiceListSearch::rowsFound(const Table &table, const QVInvoiceSearch &search) const
{
    // As QVInvoiceSearch::matchesKeys, category by category.
    const qint64 category = search.category();
    const bool inNumber = category != 2 && category != 3;
    const bool inOrder = category != 1 && category != 2;
    const bool inClient = category != 1 && category != 3;
    const QString folded = search.foldedPhrase();
    QList<quint8> found(table.rows, 0);
    quint8 *const hits = found.data(); // one detach, not one a row
    if (inClient) {
        QList<quint8> named(table.names.size(), 0);
        for (qsizetype name = 0; name < table.names.size(); ++name)
            named[name] = table.names.at(name).contains(folded) ? 1 : 0;
        const qint32 *const clients = table.clients.constData();
        for (qsizetype row = 0; row < table.rows; ++row) {
            const qint32 client = clients[row];
            if (client >= 0 && named.at(client))
                hits[row] = 1;
        }
    }
    if (!inNumber && !inOrder)
        return found;
    // One pass over all numbers and orders; a hit counts only inside one
    // text of a category searched.
    const QStringMatcher matcher(folded, Qt::CaseSensitive);
    const QStringView texts(table.texts);
    const qsizetype length = folded.size();
    qsizetype row = 0;
    qsizetype from = 0;
    while (from < texts.size()) {
        const qsizetype at = matcher.indexIn(texts, from);
        if (at < 0)
            break;
        while (table.fields.at(2 * row + 2) <= at)
            ++row;
        const bool number = at < table.fields.at(2 * row + 1);
        const qsizetype textEnd = table.fields.at(number ? 2 * row + 1 : 2 * row + 2);
        if (at + length <= textEnd && (number ? inNumber : inOrder)) {
            hits[row] = 1;
            from = textEnd;
        } else {
            from = at + 1;
        }
    }
    return found;
}

QList<qsizetype> QVInvoiceListSearch::positionsFound(Part part, const QVInvoiceSearch &search,
                                                     const QList<QVInvoice *> &invoices)
{
    Last &last = m_last[part];
    platform::Context *context = contextOf(invoices);
    const bool current = context && m_keys.isCurrentFor(context);
    // The table stands for no text as an empty one, which only a phrase
    // that folds to nothing would find.
    const bool tabled = current && !search.foldedPhrase().isEmpty() && fill(part, invoices, context, invoices.size());
    // Two empty lists are the same list; compared by QList they would be
    // handed to memcmp, one of them with no storage at all.
    const bool sameList = last.invoices.isSharedWith(invoices)
        || (last.invoices.size() == invoices.size() && (invoices.isEmpty() || last.invoices == invoices));
    // A longer phrase finds only what the shorter one found, in a list that
    // stayed the same, among texts that stayed the same.
    const bool narrowing = current && last.valid && last.generation == m_keys.generation()
        && search.narrows(last.phrase, last.category) && sameList;
    // Each position a search looks at: those the shorter phrase found, or all.
    const auto eachPosition = [&](auto &&visit) {
        if (narrowing) {
            for (qsizetype position : std::as_const(last.found))
                visit(position);
        } else {
            for (qsizetype position = 0; position < invoices.size(); ++position)
                visit(position);
        }
    };
    QList<qsizetype> found;
    if (tabled) {
        // The table has answered for every row: a plain pass keeps its hits
        // (appending to a QList one position at a time cost half as much as
        // the search itself on a long list).
        const QList<quint8> rows = rowsFound(last.table, search);
        found.resize(narrowing ? last.found.size() : invoices.size());
        qsizetype *const begin = found.data();
        qsizetype *out = begin;
        eachPosition([&](qsizetype position) {
            *out = position;
            out += (rows.at(position) && invoices.at(position)) ? 1 : 0;
        });
        found.resize(out - begin);
    } else {
        found.reserve(narrowing ? last.found.size() : invoices.size());
        eachPosition([&](qsizetype position) {
            QVInvoice *invoice = invoices.at(position);
            if (!invoice)
                return;
            const bool kept = current && invoice->managedObjectContext() == context;
            if (search.matchesKeys(kept ? m_keys.keptKeysOf(invoice) : QVInvoiceSearchKeys::readKeys(invoice)))
                found.append(position);
        });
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
        last.table = Table();
    }
    return found;
}
