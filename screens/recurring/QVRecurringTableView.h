#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <memory>
#include <set>

#include "app/QVSearchable.h"
#include "kit/HXScrollView.h"
#include "kit/ZVTableView.h"
#include "kit/ZVTableViewDelegate.h"
#include "platform/graphics/StyledText.h"
#include "platform/store/SortDescriptor.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/View.h"

class QVRecurringController;
class QVRecurringInvoice;

namespace platform {
class Menu;
class MenuItem;
class TableColumn;
} // namespace platform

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
class QVRecurringTableView : public platform::View,
                             public platform::TableViewDataSource,
                             public ZVTableViewDelegate,
                             public QVSearchable {
    Q_OBJECT
public:
    static constexpr double RowHeight = 19;
    static constexpr double HeaderHeight = 20;

    explicit QVRecurringTableView(const QRectF &frame = QRectF());
    ~QVRecurringTableView() override;

    bool isFlipped() const override { return true; }

    // Builds the scroll view, the table, its columns, header, corner and
    // menu, and wires the table (once).
    void awakeFromNib();
    void viewDidMoveToWindow() override;

    // Refills the rows: search, sort, column layout; the selection is cleared.
    void reload();
    void currenciesChanged();
    void updateTotalInDefaultColumn();
    void enableAtleastOneColumn();
    void saveColumnInformation();
    void applyDefaultColumnLayout();
    // A header menu item (1101 to 1109) toggles its column.
    void showColumnOfItem(platform::MenuItem *item);
    platform::Menu *headerMenu() const { return m_headerMenu.get(); }

    void enter(QObject *sender);
    void esc(QObject *sender);
    void doubleClicked(QObject *sender);
    void openRecurringInvoice(QObject *sender);

    QList<QVRecurringInvoice *> selectedInvoices() const;
    void setSelectedInvoices(const QList<QVRecurringInvoice *> &invoices);
    void selectAll();

    void cut(QObject *sender);
    void copy(QObject *sender);
    void paste(QObject *sender);
    void delete_(QObject *sender);
    void selectAll(QObject *sender);
    bool validateMenuItem(platform::MenuItem *item) override;

    const QList<platform::SortDescriptor> &sortDescriptors() const { return m_sortDescriptors; }
    void setSortDescriptors(const QList<platform::SortDescriptor> &descriptors);
    static std::optional<platform::SortDescriptor> sortPrototypeForColumn(const QString &identifier);

    // The raw text of a column for a recurring invoice.
    static QString textForColumn(const QString &identifier, const QVRecurringInvoice *invoice);
    static QString statusText(const QVRecurringInvoice *invoice);
    platform::StyledText objectValueForTableColumn(const QString &identifier, int row) const;

    std::optional<QStringList> searchCategories() const override;
    void doSearch(QVStatusBarSearchButton *sender) override;

    int numberOfRowsInTableView(platform::ViewTableView *) override;
    platform::View *tableViewViewForTableColumn(platform::ViewTableView *table, platform::TableColumn *column,
                                                int row) override;
    void tableViewSelectionDidChange(platform::ViewTableView *) override;
    void tableViewColumnDidMove(platform::ViewTableView *, int oldIndex, int newIndex) override;
    void tableViewColumnDidResize(platform::ViewTableView *, platform::TableColumn *, double) override;
    void tableViewDidClickTableColumn(platform::ViewTableView *, platform::TableColumn *column) override;
    bool answersWillDisplayCell() const override { return true; }
    void tableViewWillDisplayCell(ZVTableView *table, platform::View *cell, platform::TableColumn *column,
                                  int row) override;
    bool answersValidate() const override { return true; }
    void validate(ZVTableView *table, platform::MenuItem *item) override;
    bool answersDragImageForRows() const override { return true; }
    platform::Image dragImageForRows(ZVTableView *, const std::set<int> &rows) override;
    bool answersMenuForRow() const override { return true; }
    platform::Menu *menuForRow(ZVTableView *table, int row) override;
    bool tableViewWriteRowsWithIndexes(platform::ViewTableView *, const std::set<int> &rows,
                                       platform::Pasteboard *pasteboard) override;
    unsigned tableViewValidateDrop(platform::ViewTableView *, const platform::DraggingInfo &info, int row,
                                   platform::TableViewDropOperation operation) override;
    bool tableViewAcceptDrop(platform::ViewTableView *, const platform::DraggingInfo &info, int row,
                             platform::TableViewDropOperation operation) override;

    static QStringList acceptedDragTypes();

    ZVTableView *table() const { return m_table.data(); }
    const QList<QVRecurringInvoice *> &items() const { return m_items; }
    void setItems(const QList<QVRecurringInvoice *> &items) { m_items = items; }
    const QList<QVRecurringInvoice *> &tableViewItems() const { return m_tableViewItems; }
    QVRecurringInvoice *invoiceAtRow(int row) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class RowBackground;

    QVRecurringController *controller() const;
    void layOutBackground();
    void attachToDocument();
    void buildColumns();
    void buildHeaderMenu();
    bool isColumnShown(const QString &identifier) const;
    void openAtRow(int row, bool collapse);
    void updateSortIndicators();
    QString firstDropType(const platform::DraggingInfo &info) const;

    QPointer<HXScrollView> m_scrollView;
    QPointer<ZVTableView> m_table;
    QPointer<RowBackground> m_background;
    std::unique_ptr<platform::Menu> m_headerMenu;
    QList<QVRecurringInvoice *> m_items;
    QList<QVRecurringInvoice *> m_tableViewItems;
    QList<platform::SortDescriptor> m_sortDescriptors;
    bool m_awake = false;
    bool m_applyingLayout = false;
    bool m_openedByDoubleClick = false;
    QPointer<QObject> m_observedDocument;
};
