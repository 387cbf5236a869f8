#pragma once

#include <QList>
#include <QString>
#include <QVariantList>
#include <memory>
#include <utility>

#include "screens/invoices/QVInvoiceSearchKeys.h"

class QVInvoice;

namespace platform {
class Predicate;
class View;
} // namespace platform

// The search of the invoices table and grid, driven by the bottom bar's
// search item: a substring that ignores case and diacritics, looked for in
// the number (category 1 "Invoice ID"), the client's shown name (2 "Invoice
// Client"), the purchase order (3 "Invoice Purchase Order"), or in any of
// the three (0 "All", and -1 when no category is ticked). The phrase is
// always a value of the search, never part of its format.
class QVInvoiceSearch {
public:
    QVInvoiceSearch() = default;
    QVInvoiceSearch(const QString &phrase, qint64 category);

    // The phrase and category the search item of the view's document shows
    // now; no phrase when the view has no document or the field is empty.
    static QVInvoiceSearch currentSearchForView(const platform::View *view);
    // The localized category titles, in menu order.
    static QStringList searchCategories();

    QString phrase() const { return m_phrase; }
    qint64 category() const { return m_category; }
    bool hasPhrase() const { return !m_phrase.isEmpty(); }
    // The phrase folded as the texts it is looked for in (see usesKeys).
    QString foldedPhrase() const { return m_folded; }

    bool matches(const QVInvoice *invoice) const;
    // The same answer from the invoice's kept search texts; only for a
    // search of the invoices' own categories (see usesKeys).
    bool matchesKeys(const QVInvoiceSearchKeys::Keys &keys) const;
    // Whether the search looks in the texts QVInvoiceSearchKeys keeps.
    bool usesKeys() const { return m_usesKeys && m_predicate != nullptr; }
    // Whether every invoice this search finds is one a search of `phrase`
    // in the same category finds (this phrase holds that one, as folded).
    bool narrows(const QString &phrase, qint64 category) const;
    // The invoices that match, in their order; all of them without a phrase.
    QList<QVInvoice *> filter(const QList<QVInvoice *> &invoices) const;
    QVariantList filter(const QVariantList &invoices) const;

protected:
    // A search of the phrase with a format of its own (the phrase is bound to
    // every "%@" of it).
    QVInvoiceSearch(const QString &phrase, qint64 category, const QString &format);
    // The phrase and category of the search item of the view's document; no
    // phrase without one.
    static std::pair<QString, qint64> currentPhraseForView(const platform::View *view);

private:
    QString m_phrase;
    qint64 m_category = 0;
    std::shared_ptr<const platform::Predicate> m_predicate;
    // The phrase folded as the search compares, and whether the search's
    // format is the invoices' own.
    QString m_folded;
    bool m_usesKeys = false;
};
