// A generated document for the benchmarks: clients, invoices with lines of
// both kinds, taxes of three rates and prices that need rounding.
#pragma once

#include "model/QVClient.h"
#include "model/QVContextDatabase.h"
#include "model/QVCurrency.h"
#include "model/QVDocModel.h"
#include "model/QVInvoice.h"
#include "model/QVMaterial.h"
#include "model/QVPreferences.h"
#include "model/QVTimer.h"

#include "platform/foundation/Decimal.h"
#include "platform/store/Context.h"
#include "platform/store/PersistentStore.h"

#include <QString>

#include <cstdio>
#include <memory>

namespace benchdocument {

using platform::Context;
using platform::Decimal;

inline std::shared_ptr<platform::PersistentStore> openStore(const QString &path)
{
    platform::StoreError error;
    auto store = platform::PersistentStore::open(path, QVDocModel::model(), &error);
    if (!store)
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(path), qPrintable(error.message()));
    return store;
}

// Lines of both kinds with discounts, taxes of three rates and prices that
// need rounding.
inline void addLines(Context *context, QVInvoice *invoice, int count, int seed)
{
    static const char *const taxes[] = {"0.2", "0.07", "0"};
    for (int i = 0; i < count; ++i) {
        const int n = seed * 31 + i * 7;
        QVItem *item = nullptr;
        if (i % 4 == 3) {
            QVTimer *timer = QVContextDatabase::createTimerInContext(context);
            timer->setSecondsIntegerValue(600 + n % 7200);
            item = timer;
        } else {
            QVMaterial *material = QVContextDatabase::createMaterialInContext(context);
            material->setQuantity(Decimal::fromParts(1 + n % 40, -1));
            item = material;
        }
        item->setPrice(Decimal::fromParts(995 + (n % 50000), -2));
        item->setDiscount(n % 3 == 0 ? Decimal::fromParts(125, -3) : Decimal());
        item->setTax(Decimal::fromString(QString::fromLatin1(taxes[n % 3])));
        item->setInvoice(invoice);
    }
}

inline void setUpDocument(Context *context)
{
    QVCurrency *euro = QVContextDatabase::createCurrencyInContext(context);
    euro->setCode(QStringLiteral("EUR"));
    euro->setIsDefault(true);
    QVPreferences *preferences = QVContextDatabase::getPreferencesInContext(context);
    preferences->setTaxesEnabled(true);
    preferences->setTaxesCombined(true);
}

inline QVInvoice *newInvoice(Context *context, QVClient *client, int seed)
{
    auto *invoice = dynamic_cast<QVInvoice *>(context->insertNewObjectForEntityForName(QStringLiteral("Invoice")));
    invoice->setClient(client);
    invoice->setCalculationType(seed % 2);
    invoice->setDiscount(Decimal::fromParts(5, -2));
    invoice->setTaxes(Decimal::fromParts(75, -3));
    return invoice;
}

// Writes a document of `invoices` invoices (1 to 9 lines each) over 200 clients.
inline void writeGeneratedDocument(const QString &path, int invoices)
{
    auto store = openStore(path);
    auto context = Context::create(store, Context::ConcurrencyType::Confinement);
    setUpDocument(context.get());
    QList<QVClient *> clients;
    for (int i = 0; i < 200; ++i) {
        QVClient *client = QVContextDatabase::createClientInContext(context.get());
        client->setFullNameValue(QStringLiteral("Client %1").arg(i));
        clients.append(client);
    }
    for (int i = 0; i < invoices; ++i) {
        QVInvoice *invoice = newInvoice(context.get(), clients[i % clients.size()], i);
        addLines(context.get(), invoice, 1 + i % 9, i);
    }
    context->save();
}

} // namespace benchdocument
