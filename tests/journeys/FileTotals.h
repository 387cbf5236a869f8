#pragma once

// The invoices' stored totals of the file alone (a copy of it without its
// log), set against what the same copy's own lines make: a file written
// with lines of one moment and totals of another shows an invoice a sum its
// lines do not make (in the list, the reports, a client's Unpaid).

#include "model/QVContextDatabase.h"
#include "model/QVDocModel.h"
#include "model/QVInvoice.h"
#include "model/QVRecurringInvoice.h"
#include "platform/store/Context.h"
#include "platform/store/PersistentStore.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

// One row for each invoice whose stored totals its lines do not make, as
// "number: subTotal 330.00 where the lines make 325.00, ..."; none when all
// agree. A copy that does not read gives a row saying so.
inline QStringList totalsTheLinesDoNotMake(const QString &path, const QString &copy)
{
    QFile::remove(copy);
    if (!QFile::copy(path, copy))
        return {QStringLiteral("<no copy of %1>").arg(path)};
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    QStringList misfits;
    {
        platform::StoreError error;
        std::shared_ptr<platform::PersistentStore> store = platform::PersistentStore::open(copy, QVDocModel::model(), &error);
        std::unique_ptr<platform::Context> context =
            store ? platform::Context::create(store, platform::Context::ConcurrencyType::Confinement, &error) : nullptr;
        if (!context)
            return {QStringLiteral("<unreadable: %1>").arg(error.message())};
        QList<QVInvoice *> invoices = QVContextDatabase::getInvoicesInContext(context.get());
        for (QVRecurringInvoice *recurring : QVContextDatabase::getRecurringInvoicesInContext(context.get()))
            invoices.append(recurring);
        using Getter = std::optional<platform::Decimal> (QVInvoice::*)() const;
        const std::pair<const char *, Getter> figures[] = {
            {"subTotal", &QVInvoice::subTotal},   {"itemTaxes", &QVInvoice::itemTaxes},
            {"totalDiscount", &QVInvoice::totalDiscount}, {"totalTax2", &QVInvoice::totalTax2},
            {"total", &QVInvoice::total},         {"totalTaxes", &QVInvoice::totalTaxes}};
        for (QVInvoice *invoice : std::as_const(invoices)) {
            QStringList stored;
            for (const auto &[name, get] : figures) {
                const std::optional<platform::Decimal> value = (invoice->*get)();
                stored.append(value ? value->toString() : QStringLiteral("none"));
            }
            invoice->updateCachedValues();
            QStringList wrong;
            for (qsizetype i = 0; i < stored.size(); ++i) {
                // Taken out of the table first: GCC's bounds check stops a
                // sanitized build at a call through a table's member pointer.
                const Getter get = figures[i].second;
                const std::optional<platform::Decimal> made = (invoice->*get)();
                const QString madeText = made ? made->toString() : QStringLiteral("none");
                if (madeText != stored.at(i))
                    wrong.append(QStringLiteral("%1 %2 where the lines make %3")
                                     .arg(QString::fromLatin1(figures[i].first), stored.at(i), madeText));
            }
            if (!wrong.isEmpty())
                misfits.append(invoice->identification() + QStringLiteral(": ") + wrong.join(QStringLiteral(", ")));
        }
        context->rollback();
    }
    QFile::remove(copy);
    return misfits;
}
