#pragma once

#include <QPointer>
#include <QString>

#include "app/QVSearchable.h"
#include "kit/QVGridView.h"
#include "platform/foundation/Decimal.h"
#include "screens/invoices/QVInvoiceGridViewTitle.h"

class QVCurrency;
class QVRecurringController;
class QVRecurringGridViewItem;
class QVRecurringInvoice;

// The grid mode of the recurring-invoices screen: one card per recurring
// invoice, in the order the controller hands them over (by next date). The
// grid narrows them by the bottom bar's search, writes the header line (the
// count, or the selection with its total in the default currency), opens
// one selected card with Return or Enter and makes its next invoice with
// Space, passes the edit commands to the controller and takes dropped
// recurring invoices (from elsewhere) and invoices.
class QVRecurringGridView : public QVGridView, public QVSearchable {
    Q_OBJECT
public:
    explicit QVRecurringGridView(const QRectF &frame = QRectF());
    ~QVRecurringGridView() override;

    static QString reuseIdentifier() { return QStringLiteral("RecurringGridItem"); }

    void awakeFromNib() override;
    void reload() override;
    // The cards give up their recurring invoices before the rows are asked
    // for again, so that no card kept for reuse holds one that may go.
    void reloadData() override;
    // The cards on hand reread their texts; rows, lists and selection stay.
    void cacheReload();

    Q_INVOKABLE void updateTitle();
    // The header line for the current lists and selection.
    QString headerLine() const;
    // " s of t selected (total total)" for a selection, "t invoices" without.
    static QString headerLine(int selected, int total, const QString &formattedTotal);
    // The sum of the totals in the currency, added with its rounding.
    static platform::Decimal sumInCurrency(const QList<QVRecurringInvoice *> &invoices, QVCurrency *currency);

    void keyDown(const platform::Event &event) override;
    platform::Menu *menuForEvent(const platform::Event &event) override;
    void cut(QObject *sender);
    void copy(QObject *sender);
    void paste(QObject *sender);
    void delete_(QObject *sender);
    void selectAll(QObject *sender);
    using QVGridView::selectAll;
    bool validateMenuItem(platform::MenuItem *item) override;

    platform::View *tableViewViewForTableColumn(platform::ViewTableView *table, platform::TableColumn *column,
                                                int row) override;

    std::optional<QStringList> searchCategories() const override;
    void doSearch(QVStatusBarSearchButton *sender) override;

    // Drops: recurring invoices (not from this grid) and invoices.
    unsigned getDragOperation(const platform::DraggingInfo &info) const;
    unsigned draggingEntered(const platform::DraggingInfo &info) override;
    unsigned draggingUpdated(const platform::DraggingInfo &info) override;
    void draggingExited() override {}
    bool prepareForDragOperation(const platform::DraggingInfo &) const { return true; }
    bool wantsPeriodicDraggingUpdates() const { return false; }
    // True only when the drop made recurring invoices.
    bool performDragOperation(const platform::DraggingInfo &info) override;

    QVInvoiceGridViewTitle *title() const { return m_title.data(); }
    void setTitle(QVInvoiceGridViewTitle *title) { m_title = title; }

    QList<QVRecurringInvoice *> selectedInvoices() const;
    QList<QVRecurringInvoice *> displayedInvoices() const;
    // The card of a grid index, made when asked and the index is shown.
    QVRecurringGridViewItem *cardForIndex(int index, bool makeIfNecessary);

private:
    QVRecurringController *controller() const;
    unsigned dropOperation(const platform::DraggingInfo &info) const;

    QPointer<QVInvoiceGridViewTitle> m_title;
};
