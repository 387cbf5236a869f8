#pragma once

#include <QPointer>
#include <QString>
#include <QVariantList>
#include <limits>
#include <set>

#include "kit/QVTableRowAdd.h"
#include "kit/QVTableRowView.h"
#include "kit/ZVTableView.h"
#include "kit/ZVTableViewDelegate.h"
#include "platform/store/ObjectsHold.h"
#include "platform/ui/TableViewDataSource.h"

class QVItemListHeaderView;

// The base of every editable item list (the catalogue, the clients, the lines
// of an invoice, the items of a project): a kit table that is its own data
// source and delegate, with one item view per object and, after the last, the
// add row through which the user appends a new row before its object exists.
//
// The list keeps its objects twice: items (what the screen loaded) and
// displayItems (what the rows show, in display order). A row added through
// the add row holds the null placeholder (an invalid QVariant) in both until
// its first edit makes the object; newlyAddedRowIndex names that row. The
// placeholder is dropped when the selection leaves its row, when the list
// re-sorts, when a drag starts from other rows and before deletions.
//
// The list sizes itself to its column header and re-sorts when the header's
// sort changes, keeping the same objects selected; it deletes rows through
// the document (QVItemListDocumentService) and restores the selection by
// object; it drags its rows under its own pasteboard type (only when the
// document gives data for them) and accepts drops of item types: a move of
// its own rows above an unselected row, a copy of another list's rows above
// any row. An empty list draws a hint with an arrow towards the add row.
//
// A subclass supplies the header and its default records, the item views
// (itemViewClass) and the lay-out of their cells, fills items and
// displayItems, and performs drops (tableViewAcceptDrop).
class QVTableView : public ZVTableView, public platform::TableViewDataSource, public ZVTableViewDelegate {
    Q_OBJECT
public:
    static constexpr qint64 NotFound = std::numeric_limits<qint64>::max();
    static constexpr double RowHeight = 34;

    explicit QVTableView(const QRectF &frame = QRectF());
    ~QVTableView() override;

    // Set-up once the list is in its scroll view (the interface file's load).
    virtual void awakeFromNib();

    // Hooks of the lists.
    virtual QVItemListHeaderView *header() const { return nullptr; }
    virtual QVariantList headerPreferences() const { return QVariantList(); }
    virtual void updateColumnInformationForRows(const QList<QVTableRowView *> &rows);
    // A new object of the list's entity; invalid when none could be made.
    virtual QVariant createObject() { return QVariant(); }
    // The item view of the rows.
    virtual QVTableRowView::ViewClass itemViewClass() const { return {}; }
    virtual void updateAdditionalFrames() {}
    virtual void reloadAdditionalViews() {}

    // The add-row protocol. A new row is made once the field being edited
    // in the window has ended its editing.
    virtual platform::View *addRow();
    virtual void deleteNewlyAddedRow();
    void replaceObjectAtIndex(int row, const QVariant &object);
    // Empties the list, its new row with it, without deleting anything: the
    // objects go with their context (a revert, or the file taken again).
    void forgetItems();

    // Objects and selection.
    const QVariantList &items() const { return m_items; }
    void setItems(const QVariantList &items);
    const QVariantList &displayItems() const { return m_displayItems; }
    void setDisplayItems(const QVariantList &items);
    qint64 itemsCount() const { return m_displayItems.size(); }
    qint64 selectedItemsCount() const { return numberOfSelectedRows(); }
    QVariantList selectedItems() const;
    void setSelectedItems(const QVariantList &items);
    void selectAll() override;
    qint64 newlyAddedRowIndex() const { return m_newlyAddedRowIndex; }
    void setNewlyAddedRowIndex(qint64 row) { m_newlyAddedRowIndex = row; }

    // Sorting, sizing and deleting.
    void sortItems(QObject *header = nullptr);
    void sizeToFit();
    void updateViewFrames(QObject *sender = nullptr);
    void updateItemsFrames(QObject *sender = nullptr);
    void deleteSelectedItems();
    void removeObjectsFromIndexes(const std::set<int> &indexes);
    void frameChanged();
    void refreshMouseOver();
    void reloadData() override;

    // Dragging.
    QString dragIdentifier() const { return m_dragIdentifier; }
    void setDragIdentifier(const QString &type);
    bool isSameView(const platform::DraggingInfo &info) const;
    unsigned draggingEntered(const platform::DraggingInfo &info) override;

    // The empty-list hint.
    QString drawMessageText1() const { return m_drawMessageText1; }
    void setDrawMessageText1(const QString &text) { m_drawMessageText1 = text; }
    bool drawMessage() const { return m_drawMessage; }
    void setDrawMessage(bool on) { m_drawMessage = on; }
    qint64 additionalWidth() const { return m_additionalWidth; }
    void setAdditionalWidth(qint64 width) { m_additionalWidth = width; }
    double arrowRightInset() const { return m_arrowRightInset; }
    void setArrowRightInset(double inset) { m_arrowRightInset = inset; }
    QVTableRowAdd *lastItem() const { return m_lastItem.data(); }

    void drawRect(const QRectF &dirtyRect) override;

    // Data source and delegate.
    int numberOfRowsInTableView(platform::ViewTableView *) override;
    bool tableViewShouldSelectRow(platform::ViewTableView *, int row) override;
    double tableViewHeightOfRow(platform::ViewTableView *, int) override { return RowHeight; }
    platform::View *tableViewViewForTableColumn(platform::ViewTableView *table, platform::TableColumn *column,
                                                int row) override;
    void tableViewSelectionDidChange(platform::ViewTableView *) override;
    bool answersWillDisplayCell() const override { return true; }
    bool tableViewWriteRowsWithIndexes(platform::ViewTableView *, const std::set<int> &rows,
                                       platform::Pasteboard *pasteboard) override;
    unsigned tableViewValidateDrop(platform::ViewTableView *, const platform::DraggingInfo &info, int row,
                                   platform::TableViewDropOperation operation) override;

    // The item types every list accepts, beside its own.
    static QString invoiceItemsDragType() { return QStringLiteral("QVPasteboardInvoiceItemsDragType"); }
    static QString inventoryItemsDragType() { return QStringLiteral("QVPasteboardInventoryItemsDragType"); }
    static QString projectItemsDragType() { return QStringLiteral("QVPasteboardProjectItemsDragType"); }
    static QString clientDragType() { return QStringLiteral("QVPasteboardClientDragType"); }

private:
    void addRowClicked(QObject *sender);
    // Selects the row the keyboard moved into.
    void keyboardMoved(QWidget *old, QWidget *now);
    void wireHeader();
    bool isInVersionsBrowsing() const;
    std::set<int> rowsOfItems(const QVariantList &items) const;

    qint64 m_newlyAddedRowIndex = NotFound;
    QVariantList m_items;
    QVariantList m_displayItems;
    // The rows keep the objects they show alive (see ObjectsHold), whenever
    // the list is filled again after a change of the document's state.
    platform::ObjectsHold m_itemsHold;
    platform::ObjectsHold m_displayItemsHold;
    QString m_dragIdentifier;
    QString m_drawMessageText1;
    bool m_drawMessage = false;
    qint64 m_additionalWidth = 0;
    QPointer<QVTableRowAdd> m_lastItem;
    double m_arrowRightInset = 0;
    bool m_sizing = false;
    bool m_awake = false;
};
