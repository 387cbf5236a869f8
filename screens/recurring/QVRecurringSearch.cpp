#include "screens/recurring/QVRecurringSearch.h"

#include "app/QVDocument.h"
#include "app/QVGlobal.h"
#include "app/QVStatusBarController.h"
#include "app/QVStatusBarSearchButton.h"
#include "model/QVRecurringInvoice.h"
#include "platform/foundation/StringTable.h"
#include "platform/store/Predicate.h"
#include "platform/store/StoreValues.h"

namespace {

QString formatForCategory(qint64 category)
{
    switch (category) {
    case 1:
        return QStringLiteral("client.displayName CONTAINS[cd] %@");
    case 2:
        return QStringLiteral("purchaseOrder CONTAINS[cd] %@");
    default:
        break;
    }
    return QStringLiteral("client.displayName CONTAINS[cd] %@ OR purchaseOrder CONTAINS[cd] %@");
}

} // namespace

QVRecurringSearch::QVRecurringSearch(const QString &phrase, qint64 category) : m_phrase(phrase)
{
    if (m_phrase.isEmpty())
        return;
    const QString format = formatForCategory(category);
    const int arguments = int(format.count(QStringLiteral("%@")));
    QVariantList values;
    for (int i = 0; i < arguments; ++i)
        values.append(m_phrase);
    m_predicate = platform::Predicate::predicateWithFormat(format, values);
}

QVRecurringSearch QVRecurringSearch::currentSearchForView(const platform::View *view)
{
    QVDocument *document = QVGlobal::documentForView(view);
    QVStatusBarController *statusBar = document ? document->statusBarController() : nullptr;
    QVStatusBarSearchButton *search = statusBar ? statusBar->searchButton() : nullptr;
    if (!search)
        return QVRecurringSearch();
    return QVRecurringSearch(search->searchPhrase(), search->selectedCategoryIndex());
}

QStringList QVRecurringSearch::searchCategories()
{
    return {platform::localized(QStringLiteral("All")), platform::localized(QStringLiteral("Recurring Invoice Client")),
            platform::localized(QStringLiteral("Recurring Invoice Purchase Order"))};
}

bool QVRecurringSearch::matches(const QVRecurringInvoice *invoice) const
{
    if (!m_predicate)
        return true;
    if (!invoice)
        return false;
    return m_predicate->evaluateWithObject(const_cast<QVRecurringInvoice *>(invoice));
}

QList<QVRecurringInvoice *> QVRecurringSearch::filter(const QList<QVRecurringInvoice *> &invoices) const
{
    if (!m_predicate)
        return invoices;
    QList<QVRecurringInvoice *> found;
    for (QVRecurringInvoice *invoice : invoices) {
        if (matches(invoice))
            found.append(invoice);
    }
    return found;
}

QVariantList QVRecurringSearch::filter(const QVariantList &invoices) const
{
    if (!m_predicate)
        return invoices;
    QVariantList found;
    for (const QVariant &entry : invoices) {
        if (matches(dynamic_cast<QVRecurringInvoice *>(platform::StoreValues::toObject(entry))))
            found.append(entry);
    }
    return found;
}
