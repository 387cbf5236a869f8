#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "screens/invoices/QVInvoiceScreenTableView.h"

class QVRecurringController;
class QVRecurringInvoice;

// The table mode of the recurring-invoices screen: one row per recurring
// invoice in ten columns, of which the column header's menu shows and hides
// all but the Icon column; a click on a title sorts; the bottom bar's search
// narrows the rows.
//
// The controller hands over every recurring invoice and reloads; the table
// searches, sorts and lays them out, and keeps its column layout in the
// document's settings without undo. Rows are dragged out as recurring
// invoices; catalogue entries, items and a client dropped on a row go to its
// recurring invoice, and recurring invoices (from elsewhere) or invoices
// dropped between rows become new recurring invoices.
class QVRecurringTableView : public QVInvoiceScreenTableView {
    Q_OBJECT
public:
    explicit QVRecurringTableView(const QRectF &frame = QRectF());
    ~QVRecurringTableView() override;

    // Refills the rows: search, sort, column layout; the selection is cleared.
    void reload() override;
    void currenciesChanged() override;
    void updateTotalInDefaultColumn();
    void applyDefaultColumnLayout();
    // A header menu item (1101 to 1109) toggles its column.
    void showColumnOfItem(platform::MenuItem *item);

    void openRecurringInvoice(QObject *sender);

    QList<QVRecurringInvoice *> selectedInvoices() const;
    void setSelectedInvoices(const QList<QVRecurringInvoice *> &invoices);

    bool validateMenuItem(platform::MenuItem *item) override;

    static std::optional<platform::SortDescriptor> sortPrototypeForColumn(const QString &identifier);

    // The raw text of a column for a recurring invoice.
    static QString textForColumn(const QString &identifier, const QVRecurringInvoice *invoice);
    platform::StyledText objectValueForTableColumn(const QString &identifier, int row) const override;

    std::optional<QStringList> searchCategories() const override;
    void doSearch(QVStatusBarSearchButton *sender) override;

    bool tableViewWriteRowsWithIndexes(platform::ViewTableView *, const std::set<int> &rows,
                                       platform::Pasteboard *pasteboard) override;
    unsigned tableViewValidateDrop(platform::ViewTableView *, const platform::DraggingInfo &info, int row,
                                   platform::TableViewDropOperation operation) override;
    bool tableViewAcceptDrop(platform::ViewTableView *, const platform::DraggingInfo &info, int row,
                             platform::TableViewDropOperation operation) override;

    static QStringList acceptedDragTypes();

    const QList<QVRecurringInvoice *> &items() const { return m_items; }
    void setItems(const QList<QVRecurringInvoice *> &items) { m_items = items; }
    // The rows as shown.
    QList<QVRecurringInvoice *> tableViewItems() const;
    QVRecurringInvoice *invoiceAtRow(int row) const;

protected:
    QVInvoiceScreenController *screenController() const override;
    void buildHeaderMenu() override;
    void toggleColumnsOfMenuItem(platform::MenuItem *item) override;
    void storeColumnInformation(QVPreferences *preferences, const QByteArray &information) override;
    bool showsIconOfNewCell(platform::ViewTableView *table, int row) const override;
    QStringList dragTypesToAccept() const override;
    void openRow(int row) override;
    void openClickedIcon() override;

private:
    QVRecurringController *controller() const;
    void openAtRow(int row, bool collapse);
    QString firstDropType(const platform::DraggingInfo &info) const;

    QList<QVRecurringInvoice *> m_items;
};
