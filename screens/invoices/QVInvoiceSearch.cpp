/*
 * Turns a phrase and a category into a predicate over invoices, and answers the same question
 * faster from texts folded beforehand. An empty phrase leaves the predicate null, and the matching
 * and filtering methods read that as "everything matches". The predicate route takes invoices, the
 * other route takes the keys of QVInvoiceSearchKeys, so the two have to look in the same texts for
 * a given category.
 */
#include "screens/invoices/QVInvoiceSearch.h"

#include "app/QVDocument.h"
#include "app/QVGlobal.h"
#include "app/QVStatusBarController.h"
#include "app/QVStatusBarSearchButton.h"
#include "model/QVInvoice.h"
#include "platform/foundation/StringTable.h"
#include "platform/store/Predicate.h"
#include "platform/store/StoreValues.h"

namespace {

// Any number but 1, 2 or 3 searches all three texts, so 0 and -1 need no case of their own.
QString formatForCategory(qint64 category)
{
    switch (category) {
    case 1:
        return QStringLiteral("identification CONTAINS[cd] %@");
    case 2:
        return QStringLiteral("client.displayName CONTAINS[cd] %@");
    case 3:
        return QStringLiteral("purchaseOrder CONTAINS[cd] %@");
    default:
        break;
    }
    return QStringLiteral("identification CONTAINS[cd] %@ OR client.displayName CONTAINS[cd] %@ OR "
                          "purchaseOrder CONTAINS[cd] %@");
}

} // namespace

// Delegates to the constructor with a format, then marks the search as one the kept texts can
// answer. A search made with a subclass's own format stays unmarked, and narrows answers false for
// it.
QVInvoiceSearch::QVInvoiceSearch(const QString &phrase, qint64 category)
    : QVInvoiceSearch(phrase, category, formatForCategory(category))
{
    m_usesKeys = true;
    m_folded = QVInvoiceSearchKeys::fold(m_phrase);
}

QVInvoiceSearch::QVInvoiceSearch(const QString &phrase, qint64 category, const QString &format)
    : m_phrase(phrase), m_category(category)
{
    if (m_phrase.isEmpty())
        return;
    // The phrase is bound once per placeholder: the format for all categories has three, so "acme"
    // becomes a list of three times "acme".
    const int arguments = int(format.count(QStringLiteral("%@")));
    QVariantList values;
    for (int i = 0; i < arguments; ++i)
        values.append(m_phrase);
    m_predicate = platform::Predicate::predicateWithFormat(format, values);
}

std::pair<QString, qint64> QVInvoiceSearch::currentPhraseForView(const platform::View *view)
{
    QVDocument *document = QVGlobal::documentForView(view);
    QVStatusBarController *statusBar = document ? document->statusBarController() : nullptr;
    QVStatusBarSearchButton *search = statusBar ? statusBar->searchButton() : nullptr;
    // A missing document, status bar or search item ends here, as an empty phrase that matches
    // everything.
    if (!search)
        return {QString(), 0};
    return {search->searchPhrase(), search->selectedCategoryIndex()};
}

QVInvoiceSearch QVInvoiceSearch::currentSearchForView(const platform::View *view)
{
    const auto [phrase, category] = currentPhraseForView(view);
    return QVInvoiceSearch(phrase, category);
}

// A title's position is its category number: "Invoice ID" is at index 1, the case 1 of
// formatForCategory and matchesKeys. Reordering the titles means renumbering both switches.
QStringList QVInvoiceSearch::searchCategories()
{
    return {platform::localized(QStringLiteral("All")), platform::localized(QStringLiteral("Invoice ID")),
            platform::localized(QStringLiteral("Invoice Client")),
            platform::localized(QStringLiteral("Invoice Purchase Order"))};
}

// The phrase is tested first, so a null invoice matches a search without a phrase and fails any
// other.
bool QVInvoiceSearch::matches(const QVInvoice *invoice) const
{
    if (!m_predicate)
        return true;
    if (!invoice)
        return false;
    return m_predicate->evaluateWithObject(const_cast<QVInvoice *>(invoice));
}

// Both sides went through the same fold, so a plain contains ignores case and diacritics here. The
// cases mirror those of formatForCategory and have to change with them.
bool QVInvoiceSearch::matchesKeys(const QVInvoiceSearchKeys::Keys &keys) const
{
    if (!m_predicate)
        return true;
    // As the predicate's CONTAINS[cd]: only a text is looked in.
    const auto holds = [this](const std::optional<QString> &text) { return text && text->contains(m_folded); };
    switch (m_category) {
    case 1:
        return holds(keys.identification);
    case 2:
        return holds(keys.clientName);
    case 3:
        return holds(keys.purchaseOrder);
    default:
        return holds(keys.identification) || holds(keys.clientName) || holds(keys.purchaseOrder);
    }
}

// A text that holds "acme" also holds "ac", so a search for "acme" narrows one for "ac" and can
// look through that one's results alone. The reverse is false, and an empty earlier phrase answers
// false too.
bool QVInvoiceSearch::narrows(const QString &phrase, qint64 category) const
{
    if (!m_usesKeys || phrase.isEmpty() || category != m_category)
        return false;
    return m_folded.contains(QVInvoiceSearchKeys::fold(phrase));
}

QList<QVInvoice *> QVInvoiceSearch::filter(const QList<QVInvoice *> &invoices) const
{
    if (!m_predicate)
        return invoices;
    QList<QVInvoice *> found;
    for (QVInvoice *invoice : invoices) {
        if (matches(invoice))
            found.append(invoice);
    }
    return found;
}

QVariantList QVInvoiceSearch::filter(const QVariantList &invoices) const
{
    if (!m_predicate)
        return invoices;
    QVariantList found;
    for (const QVariant &entry : invoices) {
        // An entry that is no invoice casts to null and is dropped; without a phrase it stays,
        // since the list was returned whole above.
        if (matches(dynamic_cast<QVInvoice *>(platform::StoreValues::toObject(entry))))
            found.append(entry);
    }
    return found;
}
