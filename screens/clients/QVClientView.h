#pragma once

#include <set>

#include "app/QVSearchable.h"
#include "kit/QVTableView.h"

class QVClient;
class QVClientViewItem;
class QVClientsController;
class QVDocument;

// The list of the clients screen: one row per client (photo, name, the
// balances the header shows, the link bar), then the add row. It filters the
// controller's clients by the bottom bar's search, sorts them by its header,
// adds a new-client row that opens the client window, hands the Edit
// commands to the controller (QVEditCommands), reorders rows dragged within it until the
// next reload, takes in clients dragged from another document, and gives a
// row's client the invoices, recurring invoices and projects dropped on it.
class QVClientView : public QVTableView, public QVSearchable {
    Q_OBJECT
public:
    static constexpr double ClientRowHeight = 49;
    // The search categories' filters, by the index ticked in the bar.
    static QString filterFormatForCategory(qint64 index);

    explicit QVClientView(const QRectF &frame = QRectF());
    ~QVClientView() override;

    // The screen that shows the list (set by it; else found through the
    // document of the list's window).
    QVClientsController *controller() const;
    void setController(QVClientsController *controller);
    QVDocument *document() const;

    void awakeFromNib() override;
    void viewDidMoveToWindow() override;
    void reload();
    // The clients shown: the items filtered by the phrase under the
    // category, then sorted by the header.
    QVariantList filteredItems(const QString &phrase, qint64 category) const;

    // QVSearchable
    std::optional<QStringList> searchCategories() const override;
    void doSearch(QVStatusBarSearchButton *sender) override;

    // The base's hooks.
    QVItemListHeaderView *header() const override;
    QVariantList headerPreferences() const override;
    void updateColumnInformationForRows(const QList<QVTableRowView *> &rows) override;
    QVariant createObject() override;
    QVTableRowView::ViewClass itemViewClass() const override;
    platform::View *addRow() override;
    void deleteNewlyAddedRow() override;
    double tableViewHeightOfRow(platform::ViewTableView *, int) override { return ClientRowHeight; }
    platform::View *tableViewViewForTableColumn(platform::ViewTableView *table, platform::TableColumn *column,
                                                int row) override;
    // The balances of the rows about to show are read for all of them at once.
    void willMakeViewsForRows(const std::vector<int> &rows) override;

    // Removes the rows (a pending new row goes too) and deletes their
    // clients through the document.
    void removeClientsAtIndexes(const std::set<int> &indexes);
    // The item view of a row, made when needed; null past the clients.
    QVClientViewItem *itemAtRow(int row, bool makeIfNecessary = true);

    // The Delete key's deletion, by the screen. The Edit menu's commands go
    // to the screen through QVEditCommands.
    void deleteSelected(QObject *sender);
    // Return on the one selected row opens its client window, as a double
    // click does.
    void editSelected(QObject *sender);
    // Letters typed into the list find a client by the name its row shows.
    QString tableViewTypeSelectStringForRow(platform::ViewTableView *table, int row) override;
    bool validateMenuItem(platform::MenuItem *item) override;
    platform::Menu *menuForEvent(const platform::Event &event) override;
    void rightMouseDown(const platform::Event &event) override;
    void saveSortIndexes() {}

    // Dragging and dropping.
    bool tableViewWriteRowsWithIndexes(platform::ViewTableView *table, const std::set<int> &rows,
                                       platform::Pasteboard *pasteboard) override;
    unsigned tableViewValidateDrop(platform::ViewTableView *table, const platform::DraggingInfo &info, int row,
                                   platform::TableViewDropOperation operation) override;
    bool tableViewAcceptDrop(platform::ViewTableView *table, const platform::DraggingInfo &info, int row,
                             platform::TableViewDropOperation operation) override;
    // Moves the rows before the first row at or after `row` that is not
    // moved (the end when there is none); the moved rows stay selected.
    void moveRows(const std::set<int> &rows, int row);
    // Where moved rows go when dropped above `row`: the display index, in
    // the list without the moved rows, before which they are put.
    static int insertionIndexForMove(const std::set<int> &moved, int row, int count);

    static QString invoiceDragType() { return QStringLiteral("QVPasteboardInvoiceDragType"); }
    static QString recurringDragType() { return QStringLiteral("QVPasteboardRecurringDragType"); }
    static QString projectDragType() { return QStringLiteral("QVPasteboardProjectDragType"); }

private:
    QPointer<QVClientsController> m_controller;
};
