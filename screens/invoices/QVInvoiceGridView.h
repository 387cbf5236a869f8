#pragma once

#include <QMap>

#include <QPointer>
#include <QString>

#include "platform/foundation/Decimal.h"
#include "screens/invoices/QVConvertedTotals.h"
#include "screens/invoices/QVInvoiceGridViewTitle.h"
#include "screens/invoices/QVInvoiceListSearch.h"
#include "screens/invoices/QVInvoiceScreenGridView.h"

class QVCurrency;
class QVGridViewItem;
class QVInvoice;
class QVPreparationSlices;
class QVInvoiceGridViewItem;
class QVInvoicesController;

// The grid mode of the invoices screen: one card per invoice, the live
// invoices first and the archived ones below the archive line. The invoices
// controller hands over the live and archived invoices of its filters and
// reloads; the grid narrows them by the bottom bar's search, writes the
// header line with counts and sums in the default currency, opens or acts
// on one selected card with Return, Enter or Space, passes the edit commands
// to the controller and takes dropped invoices and recurring invoices.
class QVInvoiceGridView : public QVInvoiceScreenGridView {
    Q_OBJECT
public:
    explicit QVInvoiceGridView(const QRectF &frame = QRectF());
    ~QVInvoiceGridView() override;

    static QString reuseIdentifier() { return QStringLiteral("InvoiceGridItem"); }
    static QString archiveKeyPath() { return QStringLiteral("invoicesGridShowArchived"); }

    void keyDown(const platform::Event &event) override;
    // The header line for the current lists and selection.
    QString headerLine() const override;
    // The line for the counts and the formatted sums: s selected of t, n live
    // and a archived shown; `live` is the sum of the live invoices (of the
    // selected ones when s > 0), `archived` that of the archived ones.
    // A note follows its sum inside the parentheses (what was left out of it).
    static QString headerLine(int s, int n, int a, int t, const QString &live, const QString &archived,
                              const QString &liveNote = QString(), const QString &archivedNote = QString());
    // The sum of the invoices' totals in the currency, each converted and
    // rounded as the invoice does it. An invoice in a currency without a
    // stored rate to it is left out of the sum and counted, by its currency's
    // code, in `leftOut` when given.
    static platform::Decimal sumOfTotals(const QList<QVInvoice *> &invoices, QVCurrency *currency,
                                         QMap<QString, int> *leftOut = nullptr);
    // ", 1 invoice in EUR without a rate" for what a sum left out; empty when
    // nothing was.
    static QString leftOutNote(const QMap<QString, int> &leftOut);

    void awakeFromNib() override;
    void reload() override;

    bool validateMenuItem(platform::MenuItem *item) override;

    std::optional<QStringList> searchCategories() const override;
    // Whether the search's texts and the sums of what is shown are still
    // being read ahead, a slice at a time.
    bool isPreparingSearch() const;

    // Drops of invoices (from elsewhere) and recurring invoices.
    unsigned getDragOperation(const platform::DraggingInfo &info) const;
    unsigned draggingEntered(const platform::DraggingInfo &info) override;
    unsigned draggingUpdated(const platform::DraggingInfo &info) override;
    void draggingExited() override;
    bool prepareForDragOperation(const platform::DraggingInfo &) const { return true; }
    bool wantsPeriodicDraggingUpdates() const { return false; }
    // True only when the drop made invoices.
    bool performDragOperation(const platform::DraggingInfo &info) override;

    // The invoices shown, the selected ones, and the one of a grid index.
    QVInvoice *invoiceAtIndex(int index) const;
    QList<QVInvoice *> selectedInvoices() const;
    QList<QVInvoice *> displayedInvoices(bool archived) const;
    // The card of a grid index, made when asked and the index is shown.
    QVInvoiceGridViewItem *cardForIndex(int index, bool makeIfNecessary);

protected:
    QVInvoiceScreenController *screenController() const override;

private:
    QVInvoicesController *controller() const;
    unsigned dropOperation(const platform::DraggingInfo &info) const;

    // Reads the lists' search texts and totals a slice at a time while the
    // application is idle; stops when all are read.
    void prepareSearch();

    QVInvoiceListSearch m_listSearch;
    QVPreparationSlices *m_preparing = nullptr;
    // The header line's sums of the live and the archived invoices, kept
    // between the keystrokes of a search.
    mutable QVConvertedTotals m_totals[2];
};
