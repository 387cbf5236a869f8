// The reference document of the benchmarks, in any size: for n invoices,
// 200 clients in five currencies (euro as the default, US dollars, pounds,
// Swiss francs and yen, which have no cents), 40 projects with lines not yet
// invoiced, three timers on neither a project nor an invoice, and n invoices
// of 1 to 19 lines (10 on average, so 10,000 invoices hold 100,000 lines):
// both kinds of line, item taxes of three rates, line and invoice discounts,
// a second tax on every fourth invoice, prices that need rounding, the
// cached totals in place, and payments on the paid and on some sent
// invoices. The benchmarks compare 1,000, 10,000 (the reference size) and
// 100,000 invoices (a million lines).
//
// A document is written once per size and process, or once per size and run
// when BILLWRIGHT_BENCH_DOCUMENTS names a folder (bench/run does): the
// programs of one run then share the files. Benchmarks that change a
// document work on a copy.
#pragma once

#include "app/QVDocument.h"
#include "model/QVClient.h"
#include "model/QVContextDatabase.h"
#include "model/QVCurrency.h"
#include "model/QVDocModel.h"
#include "model/QVInvoice.h"
#include "model/QVMaterial.h"
#include "model/QVPayment.h"
#include "model/QVPreferences.h"
#include "model/QVProject.h"
#include "model/QVTimer.h"

#include "platform/foundation/Date.h"
#include "platform/foundation/Decimal.h"
#include "platform/store/Context.h"
#include "platform/store/PersistentStore.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace benchdocument {

using platform::Context;
using platform::Date;
using platform::Decimal;

constexpr int ReferenceInvoices = 10000;
constexpr int Clients = 200;
constexpr int Projects = 40;
constexpr int ItemsPerProject = 5;
// Timers on neither a project nor an invoice, which every opening deletes.
constexpr int UnassignedTimers = 3;

inline std::shared_ptr<platform::PersistentStore> openStore(const QString &path)
{
    platform::StoreError error;
    auto store = platform::PersistentStore::open(path, QVDocModel::model(), &error);
    if (!store)
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(path), qPrintable(error.message()));
    return store;
}

// The lines of one invoice (1 to 19, 10 on average).
inline int linesOfInvoice(int invoice)
{
    return 1 + (invoice * 7) % 19;
}

// One line: a timer every fourth line, else a material; discounts on some,
// item taxes of three rates, and every eleventh price with half a cent.
inline platform::ManagedObject *addLine(Context *context, int n)
{
    static const char *const names[] = {"Design", "Consulting", "Development", "Support", "Travel", "Licence",
                                        "Workshop", "Hosting", "Review", "Documentation", "Training", "Materials"};
    static const char *const taxes[] = {"0.19", "0.07", "0"};
    static const char *const taxNames[] = {"VAT", "Reduced VAT", nullptr};
    QVItem *item = nullptr;
    if (n % 4 == 3) {
        QVTimer *timer = QVContextDatabase::createTimerInContext(context);
        timer->setSecondsIntegerValue(600 + (n * 37) % 7200);
        item = timer;
    } else {
        QVMaterial *material = QVContextDatabase::createMaterialInContext(context);
        material->setQuantity(Decimal::fromParts(1 + n % 40, -1));
        item = material;
    }
    item->setName(QString::fromLatin1(names[n % 12]));
    item->setPrice(n % 11 == 0 ? Decimal::fromParts(9955 + (n % 50000) * 10, -3) : Decimal::fromParts(995 + (n % 50000), -2));
    if (n % 3 == 0)
        item->setDiscount(Decimal::fromParts(125, -3));
    else if (n % 7 == 0)
        item->setDiscount(Decimal::fromParts(1, -1));
    item->setTax(Decimal::fromString(QString::fromLatin1(taxes[n % 3])));
    if (taxNames[n % 3])
        item->setTaxName(QString::fromLatin1(taxNames[n % 3]));
    item->setSortIndex(n % 19);
    item->setInvoiceSortIndex(n % 19);
    return item;
}

struct Shared {
    QList<platform::ObjectID> clients;
    QList<platform::ObjectID> projects;
};

inline Shared writeSharedObjects(Context *context)
{
    static const char *const codes[] = {"EUR", "USD", "GBP", "CHF", "JPY"};
    QList<QVCurrency *> currencies;
    for (const char *code : codes) {
        QVCurrency *currency = QVContextDatabase::createCurrencyInContext(context);
        currency->setCode(QString::fromLatin1(code));
        currency->setTitle(QString::fromLatin1(code));
        currency->setIsDefault(currencies.isEmpty());
        currencies.append(currency);
    }
    QVPreferences *preferences = QVContextDatabase::getPreferencesInContext(context);
    preferences->setTaxesEnabled(true);
    preferences->setTaxesCombined(true);
    QList<QVClient *> clients;
    for (int c = 0; c < Clients; ++c) {
        QVClient *client = QVContextDatabase::createClientInContext(context);
        client->setFullNameValue(QStringLiteral("Client %1").arg(c));
        client->setCompanyValue(QStringLiteral("Company %1 Ltd.").arg(c));
        client->setEmailValue(QStringLiteral("client%1@example.com").arg(c));
        client->setAddressValue(QStringLiteral("%1 Main Street\n%2 Springfield").arg(c + 1).arg(10000 + c * 7));
        // Half the clients pay in the default currency, the rest in one of four others.
        if (c % 10 < 5 && c % 10 > 0)
            client->setCurrencyRelationship(currencies[c % 10]);
        clients.append(client);
    }
    Shared shared;
    for (QVClient *client : clients)
        shared.clients.append(client->objectID());
    for (int p = 0; p < Projects; ++p) {
        QVProject *project = QVContextDatabase::createProjectInContext(context);
        project->setName(QStringLiteral("Project %1").arg(p));
        project->setClient(clients[(p * 5) % Clients]);
        for (int i = 0; i < ItemsPerProject; ++i)
            dynamic_cast<QVItem *>(addLine(context, p * 13 + i))->setProject(project);
        shared.projects.append(project->objectID());
    }
    for (int t = 0; t < UnassignedTimers; ++t)
        addLine(context, 4 * t + 3);
    return shared;
}

// Writes the reference document of `invoices` invoices to `path`, in
// batches of a thousand invoices, each batch on a fresh context.
inline bool writeReferenceDocument(const QString &path, int invoices)
{
    auto store = openStore(path);
    if (!store)
        return false;
    Shared shared;
    {
        auto context = Context::create(store, Context::ConcurrencyType::Confinement);
        shared = writeSharedObjects(context.get());
        // The stock templates, which every document has from its first
        // opening on.
        if (QVContextDatabase::getTemplatesInContext(context.get()).isEmpty())
            return false;
        if (!context->save())
            return false;
    }
    const double day = 86400.0;
    const double start = 1.6e9;
    for (int first = 0; first < invoices; first += 1000) {
        auto context = Context::create(store, Context::ConcurrencyType::Confinement);
        // Every invoice is written with its totals, so the file says they
        // are current, as one the application saved does: opening it is the
        // everyday opening, not the first one after an upgrade.
        context->setDocumentValueForSaves(QVDocument::TotalsCurrentKey, [] {
            return std::optional<QString>(QVDocument::TotalsCurrentVersion);
        });
        for (int i = first; i < std::min(invoices, first + 1000); ++i) {
            auto *client = dynamic_cast<QVClient *>(context->objectWithID(shared.clients[i % Clients]));
            auto *invoice = dynamic_cast<QVInvoice *>(context->insertNewObjectForEntityForName(QStringLiteral("Invoice")));
            invoice->setIdentification(QStringLiteral("%1/%2").arg(2020 + i / 5000).arg(i % 5000 + 1, 5, 10, QLatin1Char('0')));
            invoice->setClient(client);
            invoice->setDate(Date(start + (i / 4) * day));
            invoice->setDueDate(Date(start + (i / 4 + 14 + (i * 7919) % 30) * day));
            invoice->setStatus(1 + (i * 5) % 3);
            invoice->setArchived(i < invoices * 4 / 5 && i % 3 == 0);
            invoice->setCalculationType(i % 2);
            if (i % 3 == 1)
                invoice->setDiscount(Decimal::fromParts(5, -2));
            if (i % 4 == 0) {
                invoice->setTaxes(Decimal::fromParts(75, -3));
                invoice->setTaxName(QStringLiteral("City tax"));
            }
            if (i % 2 == 0)
                invoice->setNotes(QStringLiteral("Thank you for your business."));
            QVProject *project = nullptr;
            if (i % 10 == 0) {
                project = dynamic_cast<QVProject *>(context->objectWithID(shared.projects[(i / 10) % Projects]));
                invoice->setProject(project);
            }
            const int lines = linesOfInvoice(i);
            for (int l = 0; l < lines; ++l) {
                auto *item = dynamic_cast<QVItem *>(addLine(context.get(), i * 31 + l * 7));
                item->setInvoice(invoice);
                if (project)
                    item->setProject(project);
            }
            invoice->updateCachedValues();
            const qint64 status = invoice->statusValue();
            if (status == QVInvoiceStatusPaid || (status == QVInvoiceStatusSent && i % 3 == 0)) {
                QVPayment *payment = QVContextDatabase::createPaymentInContext(context.get());
                const Decimal total = invoice->total().value_or(Decimal());
                payment->setAmount(status == QVInvoiceStatusPaid ? total : total.divide(Decimal(2)));
                payment->setDate(Date(start + (i / 4 + 20) * day));
                payment->setInvoiceRelationship(invoice);
            }
        }
        platform::StoreError error;
        if (!context->save(&error)) {
            std::fprintf(stderr, "cannot save %s: %s\n", qPrintable(path), qPrintable(error.message()));
            return false;
        }
    }
    return true;
}

// The path of the reference document of `invoices` invoices, written on
// first use. Never changed by a benchmark: copy it first.
inline QString referenceDocument(int invoices = ReferenceInvoices)
{
    static QTemporaryDir ownFolder;
    static QHash<int, QString> written;
    if (auto it = written.constFind(invoices); it != written.constEnd())
        return it.value();
    const QString shared = qEnvironmentVariable("BILLWRIGHT_BENCH_DOCUMENTS");
    const QString folder = shared.isEmpty() ? ownFolder.path() : shared;
    QDir().mkpath(folder);
    // The name's version moves on whenever what a document holds changes, so
    // a kept folder never serves an older one.
    const QString path = QDir(folder).filePath(QStringLiteral("reference-%1.v6.qvdb").arg(invoices));
    if (!QFile::exists(path)) {
        // Only a complete document takes the name.
        const QString partial = path + QStringLiteral(".partial");
        QFile::remove(partial);
        if (!writeReferenceDocument(partial, invoices) || !QFile::rename(partial, path)) {
            std::fprintf(stderr, "the reference document of %d invoices could not be written\n", invoices);
            std::abort();
        }
    }
    written.insert(invoices, path);
    return path;
}

// A copy of the reference document that a benchmark may change.
inline QString copyOfReferenceDocument(const QString &folder, int invoices = ReferenceInvoices)
{
    const QString path = QDir(folder).filePath(QStringLiteral("copy-%1.qvdb").arg(invoices));
    QFile::remove(path);
    QFile::copy(referenceDocument(invoices), path);
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

} // namespace benchdocument
