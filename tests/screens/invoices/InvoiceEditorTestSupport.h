/*
 * Prepares a document with separate taxes switched on and lets tests fill its database with
 * invoices, lines, clients, currencies and rates. SetUp() fetches the shared pointers that the
 * builders use, so a builder works only after it. makeEditor() is optional and adds a window
 * showing the page; TearDown() removes that window before the base class takes the document down.
 * Tests that look at the undo stack call process() first.
 */
#pragma once

#include "../../app/QVDocumentTestFixture.h"
#include "../../platform/ui/UiTestSupport.h"

#include "app/QVDocument.h"
#include "model/QVClient.h"
#include "model/QVCurrency.h"
#include "model/QVCurrencyRate.h"
#include "model/QVDatabase.h"
#include "model/QVInvoice.h"
#include "model/QVItem.h"
#include "model/QVMaterial.h"
#include "model/QVPreferences.h"
#include "model/QVTax.h"
#include "model/QVTimer.h"
#include "platform/foundation/Decimal.h"
#include "platform/store/Context.h"
#include "platform/store/UndoManager.h"
#include "platform/ui/Window.h"
#include "screens/invoices/QVInvoiceEditorView.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

// A document without its own window, and a window of ours that belongs to it,
// showing the invoice page.
class InvoiceEditorFixture : public QVDocumentFixture {
protected:
    // A failed ASSERT here ends SetUp() and GoogleTest skips the test body, but TearDown() still
    // runs; the null defaults of the members keep it working then.
    void SetUp() override
    {
        QVDocumentFixture::SetUp();
        document = newDocument(true);
        ASSERT_NE(document, nullptr);
        database = document->database();
        ASSERT_NE(database, nullptr);
        preferences = document->preferences();
        preferences->setTaxesEnabled(true);
        preferences->setTaxesCombined(false);
        settle();
    }
    void TearDown() override
    {
        // The window refers to the document, so it goes first. When makeEditor() was not called
        // the pointer is null and delete does nothing.
        delete window;
        window = nullptr;
        settle();
        QVDocumentFixture::TearDown();
    }
    static platform::Decimal dec(const char *text)
    {
        // Going through text keeps amounts exact: "0.9" is nine tenths, which a double can only
        // approximate.
        return platform::Decimal::fromString(QString::fromLatin1(text));
    }
    // The page, in a window of the document.
    QVInvoiceEditorView *makeEditor(double width = 900, double height = 700)
    {
        // Only the latest window is remembered for TearDown(), so a test that calls this twice
        // deletes the first window itself.
        window = uitest::makeWindow(width, height);
        window->setDocumentResponder(document);
        editor = new QVInvoiceEditorView(QRectF(0, 0, width, height));
        window->setContentView(editor);
        return editor;
    }
    QVInvoice *makeInvoice()
    {
        QVInvoice *invoice = database->createInvoice();
        invoice->setStatus(1);
        return invoice;
    }
    QVMaterial *addMaterial(QVInvoice *invoice, const char *name, const char *quantity, const char *price,
                            const char *tax = "0", const QString &sku = QString())
    {
        QVMaterial *m = database->createMaterial();
        m->setName(QString::fromLatin1(name));
        m->setSku(sku);
        m->setQuantity(dec(quantity));
        m->setPrice(dec(price));
        m->setTax(dec(tax));
        // The line joins the invoice with its values already set. The invoice's cached values are
        // not refreshed here; a caller that reads them calls updateCachedValues() afterwards.
        m->setInvoice(invoice);
        return m;
    }
    QVTimer *addTimer(QVInvoice *invoice, const char *name, qint64 seconds, const char *price)
    {
        QVTimer *t = database->createTimer();
        t->setName(QString::fromLatin1(name));
        t->setSecondsIntegerValue(seconds);
        t->setPrice(dec(price));
        t->setInvoice(invoice);
        return t;
    }
    // A client paying in the currency of the code (made when missing).
    QVClient *clientInCurrency(const QString &code)
    {
        QVCurrency *currency = currencyWithCode(code);
        QVClient *client = database->createClient();
        client->setFullNameValue(QStringLiteral("Client in %1").arg(code));
        client->setCurrencyRelationship(currency);
        return client;
    }
    // Looks the code up before creating it, so clientInCurrency() and setRate() share one record
    // per code and a rate set for "USD" applies to a client paying in USD.
    QVCurrency *currencyWithCode(const QString &code)
    {
        if (QVCurrency *found = database->getCurrencyWithCode(code))
            return found;
        QVCurrency *currency = database->createCurrency();
        currency->setCode(code);
        return currency;
    }
    void setRate(const QString &from, const QString &to, const char *oneFromInTo)
    {
        // The rate runs from the first currency to the second: setRate("EUR", "USD", "0.9") says
        // that 1 EUR is 0.9 USD.
        QVCurrencyRate *rate = database->getCurrencyRateFromCurrency(currencyWithCode(from), currencyWithCode(to));
        ASSERT_NE(rate, nullptr);
        rate->setOneFromInTo(dec(oneFromInTo));
    }
    // Ends the current event as the run loop does: pending changes are
    // registered and the undo group of the event is closed.
    void process()
    {
        document->managedObjectContext()->processPendingChanges();
        QEventLoop loop;
        // The loop runs for about 5 ms, handling queued events meanwhile, and then quits.
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }

    QVDocument *document = nullptr;
    QVDatabase *database = nullptr;
    QVPreferences *preferences = nullptr;
    platform::Window *window = nullptr;
    QVInvoiceEditorView *editor = nullptr;
};
