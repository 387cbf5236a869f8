#include "model/QVInvoiceNumbers.h"

#include "kit/ZVFunctions.h"
#include "model/QVInvoice.h"
#include "model/QVPreferences.h"
#include "model/QVRecurringInvoice.h"
#include "platform/store/Context.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/Model.h"
#include "platform/store/ObjectID.h"
#include "platform/store/PersistentStore.h"
#include "platform/store/StoreError.h"
#include "platform/store/UndoManager.h"

#include <QSet>

#include <algorithm>

namespace {

const QString kInvoiceNumberKey = QStringLiteral("identification");

// The later of two counters; ours where they are of other forms (the user
// started another kind of number).
QString laterCounter(const QString &ours, const QString &theirs)
{
    if (ZVFunctions::isEmptyString(ours))
        return theirs;
    const std::optional<int> order = QVPreferences::compareInvoiceNumbers(ours, theirs);
    return order && *order < 0 ? theirs : ours;
}

// Whether the file's row `key` holds `number` only until this save: it is
// one of the window's invoices, which the save deletes or writes another
// number over, and the row still holds the number the window read (a number
// another writer gave the row since stays theirs).
bool freedBySave(const platform::Context *context, const platform::EntityDescription *invoiceEntity,
                 const QString &storeIdentifier, qint64 key, const QString &number)
{
    const auto *invoice = dynamic_cast<const QVInvoice *>(
        context->objectRegisteredForID(platform::ObjectID(invoiceEntity, key, storeIdentifier)));
    if (!invoice || !invoice->hasRowInStore())
        return false;
    if (!invoice->isDeleted() && (!invoice->isUpdated() || invoice->identification() == number))
        return false;
    return invoice->committedValuesForKeys({kInvoiceNumberKey}).value(kInvoiceNumberKey).toString() == number;
}

} // namespace

bool QVInvoiceNumbers::keepApartInFile(platform::Context *context, QVPreferences *preferences,
                                       platform::Connection &file, QList<Renumbered> *renumbered,
                                       platform::StoreError *error)
{
    if (!context)
        return true;
    QList<QVInvoice *> added;
    for (platform::ManagedObject *object : context->insertedObjects()) {
        auto *invoice = dynamic_cast<QVInvoice *>(object);
        if (invoice && !dynamic_cast<QVRecurringInvoice *>(invoice) && !invoice->isDeleted()
            && !ZVFunctions::isEmptyString(invoice->identification()))
            added.append(invoice);
    }
    const bool counterChanged = preferences && !preferences->isInserted()
        && preferences->changedValues().contains(QStringLiteral("nextInvoiceNumber"));
    if (added.isEmpty() && !counterChanged)
        return true;
    const platform::EntityDescription *invoiceEntity = context->model().entityNamed(QStringLiteral("Invoice"));
    const platform::EntityDescription *preferencesEntity =
        context->model().entityNamed(QStringLiteral("Preferences"));
    // Of the numbers the file's invoices hold, those of the new invoices:
    // the file's other numbers matter only when one has to be given anew,
    // which is seldom, and the read of every invoice's grows with the
    // document.
    QSet<QString> inFile;
    const platform::PersistentStore *store = context->persistentStore();
    const QString storeIdentifier = store ? store->identifier() : QString();
    const auto noteTaken = [&](qint64 key, const QVariant &value) {
        if (value.isNull())
            return;
        const QString number = value.toString();
        if (!freedBySave(context, invoiceEntity, storeIdentifier, key, number))
            inFile.insert(number);
    };
    QStringList numbers;
    for (const QVInvoice *invoice : std::as_const(added))
        numbers.append(invoice->identification());
    if (!context->readFileValuesAmong(file, invoiceEntity, QStringLiteral("identification"), numbers, noteTaken,
                                      error))
        return false;
    QString fileCounter;
    if (preferences && !preferences->isInserted()
        && !context->readFileValueOfRow(
            file, preferencesEntity, QStringLiteral("nextInvoiceNumber"), preferences->objectID().key(),
            [&fileCounter](qint64, const QVariant &value) { fileCounter = value.toString(); }, error))
        return false;

    platform::UndoManager *undo = context->undoManager();
    if (undo)
        undo->disableUndoRegistration();
    const QSet<QString> &taken = inFile;
    QString counter = preferences ? laterCounter(preferences->nextInvoiceNumber(), fileCounter) : QString();
    // The invoices whose numbers nobody else holds keep them first; the
    // others (in the order they were made) take the next free ones.
    std::sort(added.begin(), added.end(), [](const QVInvoice *x, const QVInvoice *y) {
        return x->objectID().key() < y->objectID().key();
    });
    QSet<QString> given;
    QList<QVInvoice *> clashing;
    for (QVInvoice *invoice : std::as_const(added)) {
        // A new invoice has no row in the file yet: any row with its
        // number is another invoice's.
        const QString number = invoice->identification();
        if (taken.contains(number) || given.contains(number))
            clashing.append(invoice);
        else
            given.insert(number);
    }
    // A number to give anew is one no invoice of the file holds: every
    // number of the file then.
    if (!clashing.isEmpty()
        && !context->readFileValues(file, invoiceEntity, QStringLiteral("identification"), noteTaken, error)) {
        if (undo)
            undo->enableUndoRegistration();
        return false;
    }
    bool anyRenumbered = false;
    for (QVInvoice *invoice : std::as_const(clashing)) {
        const QString number = invoice->identification();
        // The next free number, from the later of the counter and the
        // number taken.
        QString next = laterCounter(number, counter);
        for (int tries = 0; (taken.contains(next) || given.contains(next)) && tries < 1000000; ++tries) {
            const QString after = QVPreferences::invoiceNumberAfter(next);
            if (after == next)
                break;
            next = after;
        }
        if (taken.contains(next) || given.contains(next))
            continue; // a number without digits: nothing free to give
        invoice->setIdentification(next);
        given.insert(next);
        anyRenumbered = true;
        if (renumbered)
            renumbered->append({number, next});
        counter = laterCounter(QVPreferences::invoiceNumberAfter(next), counter);
    }
    if (preferences && !ZVFunctions::isEmptyString(counter) && counter != preferences->nextInvoiceNumber()
        && (counterChanged || anyRenumbered))
        preferences->setNextInvoiceNumber(counter);
    if (undo)
        undo->enableUndoRegistration();
    return true;
}
