/*
 * Turns model objects into drag data and dropped data back into model objects. On the way out the
 * database makes a copy dictionary for each object and the list is archived. On the way in each
 * importer decodes the list with copyDictionaries and lets the database build or find an object
 * for each dictionary. Where several objects are linked to an invoice, client or project, all of
 * them are made before the first link is set.
 */
#include "screens/invoices/QVInvoiceDropImporter.h"

#include "kit/ZVConvert.h"
#include "model/QVClient.h"
#include "model/QVDatabase.h"
#include "model/QVInvoice.h"
#include "model/QVItem.h"
#include "model/QVProject.h"

#include <QVariantList>

namespace {

// The entities each drop may bring; anything else in the data is skipped.
const QStringList &invoiceEntities()
{
    static const QStringList entities{QStringLiteral("Invoice")};
    return entities;
}

const QStringList &itemEntities()
{
    static const QStringList entities{QStringLiteral("Timer"), QStringLiteral("Material")};
    return entities;
}

const QStringList &clientEntities()
{
    static const QStringList entities{QStringLiteral("Client")};
    return entities;
}

} // namespace

QVInvoiceDropImporter::QVInvoiceDropImporter(QVDatabase *database) : m_database(database) {}

std::optional<QList<QVariantMap>> QVInvoiceDropImporter::copyDictionaries(const QByteArray &data)
{
    const QVariant decoded = ZVConvert::unarchiveObjectFromData(data);
    // Something that decodes to another type, such as a single map, gives nullopt. A list without
    // any maps gives an empty list instead, so callers can tell the two apart.
    if (decoded.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QList<QVariantMap> dictionaries;
    for (const QVariant &entry : decoded.toList()) {
        if (entry.typeId() == QMetaType::QVariantMap)
            dictionaries.append(entry.toMap());
    }
    return dictionaries;
}

bool QVInvoiceDropImporter::holdsCopyDictionaries(const QByteArray &data)
{
    const std::optional<QList<QVariantMap>> dictionaries = copyDictionaries(data);
    // Unreadable data and a readable list without dictionaries both give false.
    return dictionaries && !dictionaries->isEmpty();
}

QByteArray QVInvoiceDropImporter::pasteboardDataFromObjects(const QList<QVObject *> &objects) const
{
    QVariantList dictionaries;
    if (m_database) {
        // Null entries are passed over, so the archive can hold fewer dictionaries than there were
        // pointers.
        for (QVObject *object : objects) {
            if (object)
                dictionaries.append(m_database->copyDictionaryForObject(object));
        }
    }
    return ZVConvert::archiveObjectToData(dictionaries);
}

QByteArray QVInvoiceDropImporter::pasteboardDataFromInvoices(const QList<QVInvoice *> &invoices) const
{
    // A QList of QVInvoice pointers does not convert to a QList of QVObject pointers, so the
    // pointers are copied over one by one.
    QList<QVObject *> objects;
    for (QVInvoice *invoice : invoices)
        objects.append(invoice);
    return pasteboardDataFromObjects(objects);
}

QByteArray QVInvoiceDropImporter::pasteboardDataFromItems(const QList<QVItem *> &items) const
{
    QList<QVObject *> objects;
    for (QVItem *item : items)
        objects.append(item);
    return pasteboardDataFromObjects(objects);
}

QList<QVInvoice *> QVInvoiceDropImporter::addInvoicesFromAnotherDocumentFromData(const QByteArray &data,
                                                                                QVClient *client, QVProject *project)
{
    QList<QVInvoice *> invoices;
    const std::optional<QList<QVariantMap>> dictionaries = copyDictionaries(data);
    if (!m_database || !dictionaries)
        return invoices;
    for (const QVariantMap &dictionary : *dictionaries) {
        // The cast gives null both for a null result and for an object of another class, and
        // either is left out of the result.
        if (auto *invoice = dynamic_cast<QVInvoice *>(m_database->objectFromCopyDictionary(dictionary, invoiceEntities())))
            invoices.append(invoice);
    }
    // The client takes precedence: with both given, setProject is not called. With neither, the
    // invoices stay as the database made them.
    for (QVInvoice *invoice : std::as_const(invoices)) {
        if (client)
            invoice->setClient(client);
        else if (project)
            invoice->setProject(project);
    }
    return invoices;
}

QList<QVItem *> QVInvoiceDropImporter::addItemToInvoice(QVInvoice *invoice, const QByteArray &data)
{
    QList<QVItem *> items;
    const std::optional<QList<QVariantMap>> dictionaries = copyDictionaries(data);
    if (!invoice || !m_database || !dictionaries)
        return items;
    for (const QVariantMap &dictionary : *dictionaries) {
        auto *item = dynamic_cast<QVItem *>(m_database->objectFromCopyDictionary(dictionary, itemEntities()));
        if (!item)
            continue;
        item->setProject(nullptr);
        items.append(item);
    }
    for (QVItem *item : std::as_const(items)) {
        // The order matters. On an invoice of a project setInvoice can give the line that project,
        // so the project has to be cleared after it, even though it was cleared once above.
        item->setInvoice(invoice);
        // A dropped line belongs to the invoice only, whatever project it came
        // from, also on an invoice of a project (whose lines follow it).
        item->setProject(nullptr);
    }
    return items;
}

QList<QVItem *> QVInvoiceDropImporter::addInventoryItemsToInvoice(QVInvoice *invoice, const QByteArray &data)
{
    QList<QVItem *> items;
    const std::optional<QList<QVariantMap>> dictionaries = copyDictionaries(data);
    if (!invoice || !m_database || !dictionaries)
        return items;
    for (const QVariantMap &dictionary : *dictionaries) {
        if (QVItem *item = m_database->createItemFromInventoryCopyDictionary(dictionary))
            items.append(item);
    }
    // Unlike in addItemToInvoice, the project is not cleared afterwards, so one that comes with
    // the invoice stays on the item.
    for (QVItem *item : std::as_const(items))
        item->setInvoice(invoice);
    return items;
}

bool QVInvoiceDropImporter::assignClientToInvoice(QVInvoice *invoice, const QByteArray &data)
{
    const std::optional<QList<QVariantMap>> dictionaries = copyDictionaries(data);
    // The count is taken after entries that are no dictionaries were dropped: a list of one map
    // and one number still counts as one.
    if (!invoice || !m_database || !dictionaries || dictionaries->size() != 1)
        return false;
    const QVariantMap &dictionary = dictionaries->first();
    // The lookup by URI comes first, so that a client of this document is linked and not
    // duplicated. If it finds nothing, or an object that is no client, a copy is made from the
    // same dictionary.
    auto *client = dynamic_cast<QVClient *>(m_database->objectFromCopyDictionaryByURIRepresentation(dictionary));
    if (!client)
        client = dynamic_cast<QVClient *>(m_database->objectFromCopyDictionary(dictionary, clientEntities()));
    // Leaving here keeps the client the invoice already had.
    if (!client)
        return false;
    invoice->setClient(client);
    return true;
}

QList<QVInvoice *> QVInvoiceDropImporter::createInvoiceFromRecurringData(const QByteArray &data)
{
    QList<QVInvoice *> invoices;
    const std::optional<QList<QVariantMap>> dictionaries = copyDictionaries(data);
    if (!m_database || !dictionaries)
        return invoices;
    for (const QVariantMap &dictionary : *dictionaries) {
        // A dictionary that yields no invoice is skipped and the rest still count, so the result
        // can be shorter than the payload.
        if (QVInvoice *invoice = m_database->createInvoiceFromRecurringCopyDictionary(dictionary))
            invoices.append(invoice);
    }
    return invoices;
}
