#pragma once

#include <QPointer>
#include <QString>

#include "app/QVSearchable.h"
#include "kit/QVGridView.h"
#include "platform/foundation/Decimal.h"
#include "screens/invoices/QVInvoiceGridViewTitle.h"

class QVCurrency;
class QVGridViewItem;
class QVInvoice;
class QVInvoiceGridViewItem;
class QVInvoicesController;

// The grid mode of the invoices screen: one card per invoice, the live
// invoices first and the archived ones below the archive line. The invoices
// controller hands over the live and archived invoices of its filters and
// reloads; the grid narrows them by the bottom bar's search, writes the
// header line with counts and sums in the default currency, opens or acts
// on one selected card with Return, Enter or Space, passes the edit commands
// to the controller and takes dropped invoices and recurring invoices.
class QVInvoiceGridView : public QVGridView, public QVSearchable {
    Q_OBJECT
public:
    explicit QVInvoiceGridView(const QRectF &frame = QRectF());
    ~QVInvoiceGridView() override;

    static QString reuseIdentifier() { return QStringLiteral("InvoiceGridItem"); }
    static QString archiveKeyPath() { return QStringLiteral("invoicesGridShowArchived"); }

    void keyDown(const platform::Event &event) override;
    // Writes the header line into the strip (not while the grid is in no window).
    Q_INVOKABLE void updateTitle();
    // The header line for the current lists and selection.
    QString headerLine() const;
    // The line for the counts and the formatted sums: s selected of t, n live
    // and a archived shown; `live` is the sum of the live invoices (of the
    // selected ones when s > 0), `archived` that of the archived ones.
    static QString headerLine(int s, int n, int a, int t, const QString &live, const QString &archived);
    // The sum of the invoices' totals in the currency, each converted and
    // rounded as the invoice does it.
    static platform::Decimal sumOfTotals(const QList<QVInvoice *> &invoices, QVCurrency *currency);

    platform::Menu *menuForEvent(const platform::Event &event) override;
    void awakeFromNib() override;
    // The cards on hand show the new totals; rows, lists and selection stay.
    void cacheReload();
    void reload() override;
    // The cards give up their invoices before the rows are asked for again,
    // so that a card kept for reuse holds no invoice that may go away.
    void reloadData() override;

    void cut(QObject *sender);
    void copy(QObject *sender);
    void paste(QObject *sender);
    void delete_(QObject *sender);
    void selectAll(QObject *sender);
    using QVGridView::selectAll;

    platform::View *tableViewViewForTableColumn(platform::ViewTableView *table, platform::TableColumn *column,
                                                int row) override;
    bool validateMenuItem(platform::MenuItem *item) override;

    std::optional<QStringList> searchCategories() const override;
    void doSearch(QVStatusBarSearchButton *sender) override;

    // Drops of invoices (from elsewhere) and recurring invoices.
    unsigned getDragOperation(const platform::DraggingInfo &info) const;
    unsigned draggingEntered(const platform::DraggingInfo &info) override;
    unsigned draggingUpdated(const platform::DraggingInfo &info) override;
    void draggingExited() override;
    bool prepareForDragOperation(const platform::DraggingInfo &) const { return true; }
    bool wantsPeriodicDraggingUpdates() const { return false; }
    // True only when the drop made invoices.
    bool performDragOperation(const platform::DraggingInfo &info) override;

    QVInvoiceGridViewTitle *title() const { return m_title.data(); }
    void setTitle(QVInvoiceGridViewTitle *title) { m_title = title; }

    // The invoices shown, the selected ones, and the one of a grid index.
    QVInvoice *invoiceAtIndex(int index) const;
    QList<QVInvoice *> selectedInvoices() const;
    QList<QVInvoice *> displayedInvoices(bool archived) const;
    // The card of a grid index, made when asked and the index is shown.
    QVInvoiceGridViewItem *cardForIndex(int index, bool makeIfNecessary);

private:
    QVInvoicesController *controller() const;
    unsigned dropOperation(const platform::DraggingInfo &info) const;

    QPointer<QVInvoiceGridViewTitle> m_title;
};
