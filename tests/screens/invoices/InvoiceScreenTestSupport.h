/*
 * Gives each test a document with its main window, invoices described by a small struct, and drags
 * carrying chosen bytes. make() turns a Fields into a stored invoice with an optional client and
 * one line; makeMany() repeats it, and variants() and dataOf() turn the results into the forms
 * that views and drags take. forgetUndo() is meant to come after this setup, so that the undo
 * stack then holds just what the test does.
 */
#pragma once

// A document window with invoices made to order, and drags made of named
// pasteboard types, for the tests of the invoices screen's views.

#include "tests/app/QVDocumentTestFixture.h"

#include "kit/ZVConvert.h"
#include "model/QVClient.h"
#include "model/QVDatabase.h"
#include "model/QVInvoice.h"
#include "model/QVMaterial.h"
#include "model/QVPreferences.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Decimal.h"
#include "platform/foundation/Pasteboard.h"
#include "platform/store/Context.h"
#include "platform/store/StoreValues.h"
#include "platform/store/UndoManager.h"
#include "platform/ui/DraggingInfo.h"
#include "screens/invoices/QVInvoiceDropImporter.h"

#include <QMimeData>
#include <memory>

namespace invoicescreentest {

// Drag data as another view or program hands it over.
class Drag {
public:
    // Types and data are parallel lists: entry i of one belongs to entry i of the other. Returning
    // the object lets calls be chained, and their order is the order in which the types are
    // declared.
    Drag &with(const QString &type, const QByteArray &data)
    {
        m_types.append(type);
        m_data.append(data);
        return *this;
    }
    // The data is the source's only when a source is given.
    platform::DraggingInfo info(QObject *source = nullptr)
    {
        platform::Pasteboard pasteboard;
        pasteboard.declareTypes(m_types, nullptr);
        for (int i = 0; i < m_types.size(); ++i)
            pasteboard.setData(m_data.at(i), m_types.at(i));
        // The Drag owns the mime data and the info is built on a bare pointer to it, so keep the
        // Drag alive while the info is in use. A second info() call frees the data of the first.
        m_mime.reset(pasteboard.takeMimeData());
        return platform::DraggingInfo(m_mime.get(), source, QPointF());
    }

private:
    QStringList m_types;
    QList<QByteArray> m_data;
    std::unique_ptr<QMimeData> m_mime;
};

class InvoiceScreenTest : public QVDocumentFixture {
protected:
    void SetUp() override
    {
        QVDocumentFixture::SetUp();
        document = newDocument(true);
        ASSERT_NE(document, nullptr);
        db = document->database();
        window = document->mainWindow();
        ASSERT_NE(window, nullptr);
        undo = document->managedObjectContext()->undoManager();
    }

    // An aggregate filled by position: makeMany() lists its first four values in this order, so
    // moving a field changes what it makes. The defaults give an invoice of 100 due in ten days.
    struct Fields {
        QString number;
        QString client;
        qint64 status = 1;
        bool archived = false;
        // Days past the due date (negative: due in the future).
        int daysOverdue = -10;
        int total = 100;
    };
    QVInvoice *make(const Fields &fields)
    {
        QVInvoice *invoice = db->createInvoice();
        invoice->setIdentification(fields.number);
        if (!fields.client.isEmpty()) {
            // A new client is made on each call, so two invoices with the same client text belong
            // to two client records of equal name.
            QVClient *client = db->createClient();
            client->setCompanyValue(fields.client);
            client->setIsCompanyValue(true);
            invoice->setClient(client);
        }
        invoice->setStatus(fields.status);
        invoice->setArchived(fields.archived);
        // A day is 86400 seconds: 3 days overdue gives a date 259200 seconds back, and the default
        // of -10 one 864000 seconds ahead.
        invoice->setDueDate(platform::Clock::now().addingSeconds(-86400.0 * fields.daysOverdue));
        // A total of zero or less leaves the invoice without lines.
        if (fields.total > 0) {
            QVMaterial *line = db->createMaterial();
            line->setName(QStringLiteral("Work"));
            line->setQuantity(platform::Decimal::fromInt64(1));
            line->setPrice(platform::Decimal::fromInt64(fields.total));
            line->setInvoice(invoice);
        }
        // Comes last so that the cached values take in the line, client and due date set above.
        invoice->updateCachedValues();
        return invoice;
    }
    QVInvoice *make(const QString &number) { return make(Fields{number, QString()}); }
    QList<QVInvoice *> makeMany(int count, const QString &prefix, bool archived = false)
    {
        // A count of 3 with the prefix "A" gives A-0, A-1 and A-2; a count of 0 gives an empty
        // list.
        QList<QVInvoice *> made;
        for (int i = 0; i < count; ++i)
            made.append(make({QStringLiteral("%1-%2").arg(prefix).arg(i), QString(), 1, archived}));
        return made;
    }
    static QVariantList variants(const QList<QVInvoice *> &invoices)
    {
        QVariantList list;
        for (QVInvoice *invoice : invoices)
            list.append(platform::StoreValues::fromObject(invoice));
        return list;
    }
    QByteArray dataOf(const QList<QVObject *> &objects) const
    {
        // The importer writes the bytes itself, so a drag made from them has the format it uses
        // for its own objects.
        return QVInvoiceDropImporter(db).pasteboardDataFromObjects(objects);
    }
    void forgetUndo()
    {
        // Queued work runs first, so that undo actions it registers are removed too instead of
        // turning up after the clearing.
        QCoreApplication::processEvents();
        undo->removeAllActions();
    }

    QVDocument *document = nullptr;
    QVDatabase *db = nullptr;
    platform::Window *window = nullptr;
    platform::UndoManager *undo = nullptr;
};

} // namespace invoicescreentest
