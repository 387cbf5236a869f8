/*
 * Builds the predicate format for a search over recurring invoices and runs it over a list. The
 * category picks the format once, at construction; testing one invoice is left to the inherited
 * matches().
 */
#include "screens/recurring/QVRecurringSearch.h"

#include "model/QVRecurringInvoice.h"
#include "platform/foundation/StringTable.h"

namespace {

QString recurringFormatForCategory(qint64 category)
{
    switch (category) {
    case 1:
        return QStringLiteral("client.displayName CONTAINS[cd] %@");
    case 2:
        return QStringLiteral("purchaseOrder CONTAINS[cd] %@");
    default:
        break;
    }
    // Reached by 0 and any unknown category; this format has two places for the phrase, the others
    // one.
    return QStringLiteral("client.displayName CONTAINS[cd] %@ OR purchaseOrder CONTAINS[cd] %@");
}

} // namespace

QVRecurringSearch::QVRecurringSearch(const QString &phrase, qint64 category)
    : QVInvoiceSearch(phrase, category, recurringFormatForCategory(category))
{
}

QVRecurringSearch QVRecurringSearch::currentSearchForView(const platform::View *view)
{
    const auto [phrase, category] = currentPhraseForView(view);
    return QVRecurringSearch(phrase, category);
}

QStringList QVRecurringSearch::searchCategories()
{
    // The order lines up with the category numbers 0, 1 and 2 that recurringFormatForCategory
    // reads, so change both together.
    return {platform::localized(QStringLiteral("All")), platform::localized(QStringLiteral("Recurring Invoice Client")),
            platform::localized(QStringLiteral("Recurring Invoice Purchase Order"))};
}

QList<QVRecurringInvoice *> QVRecurringSearch::filter(const QList<QVRecurringInvoice *> &invoices) const
{
    // Without a phrase the whole list comes back unfiltered.
    if (!hasPhrase())
        return invoices;
    QList<QVRecurringInvoice *> found;
    for (QVRecurringInvoice *invoice : invoices) {
        if (matches(invoice))
            found.append(invoice);
    }
    return found;
}
