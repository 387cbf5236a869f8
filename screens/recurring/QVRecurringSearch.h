#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>

class QVRecurringInvoice;

namespace platform {
class Predicate;
class View;
} // namespace platform

// The search of the recurring grid and table, driven by the bottom bar's
// search item: a substring that ignores case and diacritics, looked for in
// the client's shown name (category 1), the purchase order (2) or either
// (0, and any other category). The phrase is always a value of the search,
// never part of its format.
class QVRecurringSearch {
public:
    QVRecurringSearch() = default;
    QVRecurringSearch(const QString &phrase, qint64 category);

    // The phrase and category the search item of the view's document shows
    // now; no phrase when the view has no document or the field is empty.
    static QVRecurringSearch currentSearchForView(const platform::View *view);
    // The localized category titles, in menu order.
    static QStringList searchCategories();

    bool hasPhrase() const { return !m_phrase.isEmpty(); }
    bool matches(const QVRecurringInvoice *invoice) const;
    QList<QVRecurringInvoice *> filter(const QList<QVRecurringInvoice *> &invoices) const;
    QVariantList filter(const QVariantList &invoices) const;

private:
    QString m_phrase;
    std::shared_ptr<const platform::Predicate> m_predicate;
};
