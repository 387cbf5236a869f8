#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <memory>
#include <set>

#include "app/QVSearchable.h"
#include "kit/HXScrollView.h"
#include "kit/QVTableViewArchiveLine.h"
#include "kit/ZVTableView.h"
#include "kit/ZVTableViewDelegate.h"
#include "platform/graphics/StyledText.h"
#include "platform/store/SortDescriptor.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/View.h"

class QVInvoice;
class QVInvoicesController;

namespace platform {
class Menu;
class MenuItem;
class TableColumn;
} // namespace platform

// The table mode of the invoices screen: one row per invoice in fifteen
// columns, of which the column header's menu shows and hides all but the
// Icon column; a click on a title sorts (again: the other way round); an
// archive line after the live invoices opens and closes the archived ones;
// the bottom bar's search narrows both.
//
// The invoices controller decides what is listed: it hands over `items` (the
// live invoices) and `archived` and reloads. The table never fetches; it
// searches, sorts and lays out the two lists, and keeps the column layout
// and the archive line's state in the document's settings without undo.
//
// Rows: the live invoices, then (when the controller listed any archived
// invoice) the archive row, then (while the line is expanded) the archived
// invoices. The archive row shows nothing and cannot be selected.
class QVInvoiceTableView : public platform::View,
                           public platform::TableViewDataSource,
                           public ZVTableViewDelegate,
                           public QVSearchable {
    Q_OBJECT
public:
    // The rows are this far apart; the archive line sits on its row.
    static constexpr double RowHeight = 19;
    static constexpr double HeaderHeight = 20;

    explicit QVInvoiceTableView(const QRectF &frame = QRectF());
    ~QVInvoiceTableView() override;

    bool isFlipped() const override { return true; }

    // Builds the scroll view, the table, its columns, header, corner and
    // menu, and wires the table (once).
    void awakeFromNib();
    void viewDidMoveToWindow() override;

    // The archive line's state, stored in the document's settings.
    void saveArchiveLineStatus();
    void archiveChanged(QObject *sender);

    // Refills the rows from the two lists: search, sort, archive line,
    // column layout; the selection is cleared.
    void reload();
    void selectAll();
    // Shows the Status column again when every column is hidden.
    void enableAtleastOneColumn();
    void currenciesChanged();

    void enter(QObject *sender);
    void esc(QObject *sender);
    void openInvoice(QObject *sender);
    void doubleClicked(QObject *sender);

    // The invoices of the selected rows.
    QList<QVInvoice *> selectedInvoices() const;
    // Selects the rows of the listed ones among them (the others skipped) and
    // scrolls the first into sight.
    void setSelectedInvoices(const QList<QVInvoice *> &invoices);

    // Edit commands: the controller's, with the same sender.
    void cut(QObject *sender);
    void copy(QObject *sender);
    void paste(QObject *sender);
    void delete_(QObject *sender);
    void selectAll(QObject *sender);
    bool validateMenuItem(platform::MenuItem *item) override;

    // The column layout.
    void saveColumnInformation();
    // The default layout: the columns shown and their widths and order.
    void applyDefaultColumnLayout();
    bool shouldReorderColumn(int column, int toColumn) const;
    // Header menu toggles, by tag (1001 to 1013); the item's state decides.
    void showColumnsOfItem(platform::MenuItem *item);
    platform::Menu *headerMenu() const { return m_headerMenu.get(); }

    // Sorting: the descriptors of the titles clicked, the last one first.
    const QList<platform::SortDescriptor> &sortDescriptors() const { return m_sortDescriptors; }
    void setSortDescriptors(const QList<platform::SortDescriptor> &descriptors);
    // Sorts the invoices by the descriptors, as the general sort of objects
    // does, the order of equal ones kept.
    static void sortInvoices(QList<QVInvoice *> &invoices, const QList<platform::SortDescriptor> &descriptors);
    // The descriptor a click on the column's title starts with; none for Icon.
    static std::optional<platform::SortDescriptor> sortPrototypeForColumn(const QString &identifier);

    // The text and alignment a cell shows (the empty text for the archive
    // row, a deleted invoice or an unknown column).
    platform::StyledText objectValueForTableColumn(const QString &identifier, int row) const;
    // The raw text of a column for an invoice, before it is cut to width.
    QString textForColumn(const QString &identifier, const QVInvoice *invoice) const;
    static QString statusText(const QVInvoice *invoice);

    // QVSearchable.
    std::optional<QStringList> searchCategories() const override;
    void doSearch(QVStatusBarSearchButton *sender) override;

    // Data source and delegate.
    int numberOfRowsInTableView(platform::ViewTableView *) override;
    platform::View *tableViewViewForTableColumn(platform::ViewTableView *table, platform::TableColumn *column,
                                                int row) override;
    bool tableViewShouldSelectRow(platform::ViewTableView *, int row) override;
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

    // The drag types the table takes, in the order they are judged.
    static QStringList acceptedDragTypes();

    ZVTableView *table() const { return m_table.data(); }
    HXScrollView *scrollView() const { return m_scrollView.data(); }
    QVTableViewArchiveLine *archive() const { return m_archive.data(); }
    // Null until the controller first hands over its lists.
    const std::optional<QList<QVInvoice *>> &items() const { return m_items; }
    void setItems(const QList<QVInvoice *> &items) { m_items = items; }
    const std::optional<QList<QVInvoice *>> &archived() const { return m_archived; }
    void setArchived(const QList<QVInvoice *> &archived) { m_archived = archived; }
    // The rows as shown: invoices, and null for the archive row.
    const QList<QVInvoice *> &tableViewItems() const { return m_tableViewItems; }
    // The row of the archive marker, -1 when there is none.
    int archiveRow() const { return m_archiveRow; }
    QVInvoice *invoiceAtRow(int row) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class RowBackground;

    QVInvoicesController *controller() const;
    // Takes the action menu, the default currency's title and the currency
    // notification of the document of the view's window.
    void attachToDocument();
    void buildColumns();
    void buildHeaderMenu();
    void setColumnsShown(const QStringList &identifiers, bool shown);
    bool isColumnShown(const QString &identifier) const;
    void openInvoiceAtRow(int row);
    void updateSortIndicators();
    void layOutBackground();
    QString firstDropType(const platform::DraggingInfo &info) const;

    QPointer<HXScrollView> m_scrollView;
    QPointer<ZVTableView> m_table;
    QPointer<QVTableViewArchiveLine> m_archive;
    QPointer<RowBackground> m_background;
    std::unique_ptr<platform::Menu> m_headerMenu;
    std::optional<QList<QVInvoice *>> m_items;
    std::optional<QList<QVInvoice *>> m_archived;
    std::optional<QList<QVInvoice *>> m_selectedInvoices;
    QList<QVInvoice *> m_tableViewItems;
    int m_archiveRow = -1;
    QList<platform::SortDescriptor> m_sortDescriptors;
    bool m_awake = false;
    bool m_applyingLayout = false;
    bool m_openedByDoubleClick = false;
    QPointer<QObject> m_observedDocument;
};
