#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>

class QVClient;
class QVDatabase;
class QVInvoice;
class QVItem;
class QVObject;
class QVProject;

// What the invoices screen puts on a drag pasteboard and what it makes of the
// data dropped on its views, on the sidebar and on other screens.
//
// Every payload is our archive of a list of copy dictionaries, one per
// dragged object in selection order. Drag data may come from any program:
// it is read with the strict archive decoder, objects are built only through
// the database's checked copy dictionaries (limited to the entities each
// drop may bring) and references are looked up only in this document. Data
// that does not decode to a list changes nothing.
//
// None of the importers opens an undo group; the views that call them wrap
// them in one and first ask holdsCopyDictionaries, so that data that cannot
// be read never leaves an empty entry in the undo history.
class QVInvoiceDropImporter {
public:
    explicit QVInvoiceDropImporter(QVDatabase *database);

    // The drag types of the invoices screen: dragged invoices and dragged
    // invoice items. The value of each is its name.
    static QString invoiceDragType() { return QStringLiteral("QVPasteboardInvoiceDragType"); }
    static QString invoiceItemsDragType() { return QStringLiteral("QVPasteboardInvoiceItemsDragType"); }
    // The drag types of the other screens that the invoices screen accepts.
    static QString inventoryItemsDragType() { return QStringLiteral("QVPasteboardInventoryItemsDragType"); }
    static QString clientDragType() { return QStringLiteral("QVPasteboardClientDragType"); }
    static QString projectItemsDragType() { return QStringLiteral("QVPasteboardProjectItemsDragType"); }
    static QString recurringDragType() { return QStringLiteral("QVPasteboardRecurringDragType"); }

    // The copy dictionaries the data holds (entries that are no dictionaries
    // left out); none when it is not our archive of a list.
    static std::optional<QList<QVariantMap>> copyDictionaries(const QByteArray &data);
    // Whether the data holds at least one copy dictionary.
    static bool holdsCopyDictionaries(const QByteArray &data);

    // The archive of the objects' copy dictionaries, in order; the archive of
    // an empty list without a database.
    QByteArray pasteboardDataFromObjects(const QList<QVObject *> &objects) const;
    QByteArray pasteboardDataFromInvoices(const QList<QVInvoice *> &invoices) const;
    QByteArray pasteboardDataFromItems(const QList<QVItem *> &items) const;

    // Dropped invoices from anywhere: one new invoice per dictionary, given
    // the client when there is one, else the project when there is one. The
    // paste cache is not emptied first. The new invoices in order.
    QList<QVInvoice *> addInvoicesFromAnotherDocumentFromData(const QByteArray &data, QVClient *client,
                                                              QVProject *project);
    // Dropped project or invoice items become new items of the invoice only,
    // whatever project they belonged to. None without an invoice.
    QList<QVItem *> addItemToInvoice(QVInvoice *invoice, const QByteArray &data);
    // Dropped catalogue entries become new items of the invoice (a quantity
    // or a time item by the entry's kind). None without an invoice.
    QList<QVItem *> addInventoryItemsToInvoice(QVInvoice *invoice, const QByteArray &data);
    // A dropped client becomes the invoice's client: the very client when it
    // is one of this document, else a new copy. Only data of exactly one
    // client is used. True when the invoice got a client.
    bool assignClientToInvoice(QVInvoice *invoice, const QByteArray &data);
    // One ordinary invoice per dropped recurring invoice, each with a fresh
    // number (the next invoice number advances with each).
    QList<QVInvoice *> createInvoiceFromRecurringData(const QByteArray &data);

private:
    QVDatabase *m_database = nullptr;
};
