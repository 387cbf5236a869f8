#pragma once

#include <QPointer>
#include <QSizeF>
#include <QVariantList>
#include <memory>
#include <set>
#include <vector>

#include "kit/QVGridViewArchiveLine.h"
#include "kit/QVGridViewSelectionView.h"
#include "kit/ZVActionList.h"
#include "platform/store/ObjectsHold.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/ViewTableView.h"

class QVGridViewItem;

// The base of the card grids: objects shown as cards of one size in as many
// columns as the clip view's width allows, the archived ones below an archive
// line that shows or hides them.
//
// The grid is a view-based table that is its own data source and delegate.
// Its columns and rows form a lattice: spacer columns and rows alternate with
// item columns and rows, and a card sits where an item row meets an item
// column. Items are numbered in one sequence (the grid index): the displayed
// live items from 0, the displayed archived items after them.
//
// A subclass sets the item size, the hint text and the archive key in its
// awakeFromNib (which runs the base's first), answers
// tableViewViewForTableColumn with QVGridViewItem cells, and may answer the
// "delete:" action (the Delete keys send it) and an invokable updateTitle
// (told after every selection change). Whoever makes a grid in code puts it
// into its scroll view, calls awakeFromNib once and then frameChanged, which
// builds the columns for the item size the subclass has set.
class QVGridView : public platform::ViewTableView,
                   public platform::TableViewDataSource,
                   public platform::TableViewDelegate {
    Q_OBJECT
public:
    explicit QVGridView(const QRectF &frame = QRectF());
    ~QVGridView() override;

    // Set-up that needs the enclosing scroll view: no copying on scroll, no
    // backgrounds, no focus ring. Subclasses call the base first.
    virtual void awakeFromNib();

    // Items.
    void setItems(const QVariantList &items);
    void setArchivedItems(const QVariantList &items);
    void setDisplayItems(const QVariantList &items);
    void setDisplayArchivedItems(const QVariantList &items);
    const QVariantList &items() const { return m_items; }
    const QVariantList &displayItems() const { return m_displayItems; }
    const QVariantList &archivedItems() const { return m_archivedItems; }
    const QVariantList &displayArchivedItems() const { return m_displayArchivedItems; }

    // The lattice and the index arithmetic.
    int realNumberOfColumns() const;
    int numberOfItemsRows() const;
    int numberOfArchiveRows() const;
    int totalNumberOfItems() const;
    int archiveRow() const;
    int realIndexFromRow(int row, int column) const;
    int realArchiveIndexFromRow(int row, int column) const;
    // The item at a grid index; a null QVariant outside the shown items.
    QVariant itemAtIndex(int index) const;
    int rowForIndex(int index) const;
    int columnForIndex(int index) const;

    // The archive section.
    void saveArchiveLineStatus();
    void archiveClicked(QObject *sender);
    void updateArchiveLine();
    // Reloads everything; subclasses narrow the display lists and then call it.
    virtual void reload();
    // Rebuilds the columns for the clip view's width, and reloads.
    void frameChanged();
    // The same when the columns no longer fit the clip view (on every frame
    // change); nothing otherwise: rows added or taken away change the
    // grid's height, and the cards shown stay as they are.
    void fitColumnsToClip();
    void reloadData() override;

    // Data source and delegate.
    int numberOfRowsInTableView(platform::ViewTableView *table) override;
    double tableViewHeightOfRow(platform::ViewTableView *table, int row) override;
    bool tableViewShouldSelectRow(platform::ViewTableView *, int) override { return false; }

    void drawRect(const QRectF &dirtyRect) override;

    // Selection and input.
    void keyDown(const platform::Event &event) override;
    QVariantList selectedItems() const;
    QList<QVGridViewItem *> viewsForDrag() const;
    void setSelectedItems(const QVariantList &items);
    void mouseExited(const platform::Event &event) override;
    // The drag monitor's handler: false swallows the event.
    bool closeOnEvent(const platform::Event &event);
    void mouseDown(const platform::Event &event) override;
    platform::Menu *menuForEvent(const platform::Event &event) override;
    void mouseDragged(const platform::Event &event) override;
    // The drag scrolls through the clip view instead.
    bool autoscroll(const platform::Event &event);
    void mouseUp(const platform::Event &event) override;
    void reloadSelection();
    void selectIndex(int index);
    void shiftSelectIndex(int index);
    void deselectIndex(int index);
    void deselectAll() override;
    void selectAll() override;
    const std::set<int> &selection() const { return m_selection; }

    // Accessors (plain: none redraws or lays out).
    QSizeF itemSize() const { return m_itemSize; }
    void setItemSize(const QSizeF &size) { m_itemSize = size; }
    double leftBorder() const { return m_leftBorder; }
    void setLeftBorder(double v) { m_leftBorder = v; }
    double rightBorder() const { return m_rightBorder; }
    void setRightBorder(double v) { m_rightBorder = v; }
    double horizontalSpacing() const { return m_horizontalSpacing; }
    void setHorizontalSpacing(double v) { m_horizontalSpacing = v; }
    QString archiveKey() const { return m_archiveKey; }
    void setArchiveKey(const QString &key) { m_archiveKey = key; }
    QVGridViewArchiveLine *archiveLine() const { return m_archiveLine.data(); }
    QVGridViewSelectionView *selectionView() const { return m_selectionView.data(); }
    ZVActionList *selectionChangedActions() const { return m_selectionChangedActions.get(); }
    bool drawMessage() const { return m_drawMessage; }
    void setDrawMessage(bool on) { m_drawMessage = on; }
    QString message() const { return m_message; }
    void setMessage(const QString &message) { m_message = message; }
    double arrowRightInset() const { return m_arrowRightInset; }
    void setArrowRightInset(double v) { m_arrowRightInset = v; }

protected:
    // The grid index a cell shows (live, else archived), or -1.
    int gridIndexOfCell(int row, int column) const;
    // Informs the selection list; false when the grid went away meanwhile.
    bool informSelectionChanged();

    std::set<int> m_selection;
    std::set<int> m_selectionBeforeMouseDown;

private:
    void endDrag();
    // The widths of the columns for the clip view's width: the left border,
    // then cards and the gaps between them, then the right border.
    std::vector<double> columnWidthsForClip();
    // Makes those columns, then reloads.
    void buildColumns(const std::vector<double> &widths);

    QSizeF m_itemSize;
    double m_leftBorder = 50;
    double m_rightBorder = 50;
    double m_horizontalSpacing = 20;
    bool m_drawMessage = false;
    bool m_hasMouseDown = false;
    QPointF m_mouseDownPoint;
    QVariantList m_items;
    QVariantList m_displayItems;
    QVariantList m_archivedItems;
    QVariantList m_displayArchivedItems;
    // The cards keep the objects they show alive (see ObjectsHold), whenever
    // the grid is filled again after a change of the document's state.
    platform::ObjectsHold m_itemsHold;
    platform::ObjectsHold m_displayItemsHold;
    platform::ObjectsHold m_archivedItemsHold;
    platform::ObjectsHold m_displayArchivedItemsHold;
    QString m_archiveKey;
    QPointer<QVGridViewArchiveLine> m_archiveLine;
    QPointer<QVGridViewSelectionView> m_selectionView;
    std::unique_ptr<ZVActionList> m_selectionChangedActions;
    QString m_message;
    double m_arrowRightInset = 0;
    bool m_buildingColumns = false;
};
