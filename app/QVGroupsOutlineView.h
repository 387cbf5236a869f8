#pragma once

#include "app/QVGroupsCell.h"
#include "app/QVGroupsController.h"
#include "kit/ZVActionList.h"
#include "platform/foundation/Date.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextFieldDelegate.h"
#include "platform/ui/View.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <memory>
#include <optional>

class QMimeData;

// The outline view of the sidebar. Its rows and their selection belong to
// the sidebar controller (its data source and delegate); the view lays the
// rows out, draws the background, the selected row and the drop highlight,
// takes the clicks, keys and the in-place editor of a project's name, and is
// the drop target for what the user drags out of the screens: a drop on a
// screen's row or a project makes or changes objects, and a drag resting a
// second on a screen's row switches to that screen.
//
// Drag payloads come as MIME data: each of the system's pasteboard types has
// its MIME type ("QVPasteboardInvoiceItemsDragType" is
// "application/x-qv-invoice-items"), carrying our archive of copy
// dictionaries.
class QVGroupsOutlineView : public platform::View, public platform::TextFieldDelegate {
    Q_OBJECT
public:
    using Item = QVGroupsController::Item;

    // The other platform's drag operations.
    enum DragOperation : unsigned { DragOperationNone = 0, DragOperationCopy = 1, DragOperationMove = 16 };

    // What a drop does, by the rule that accepted it.
    enum class DropEffect {
        None,
        InventoriesFromItems,
        InvoicesFromRecurring,
        RecurringFromInvoices,
        InventoryItemsToProject,
        InvoiceItemsToProject,
        ProjectItemsToProject,
        InvoicesToProject,
        ClientToProject,
    };

    // One row of the drop rules: a target row ("a project" for every project
    // row), a drag type, the operation offered, the screen a resting drag
    // switches to (empty: none), and the drop's undo group and effect.
    struct DropRule {
        QString target;
        QString type;
        DragOperation operation;
        QString switchesTo;
        QString undoName;
        DropEffect effect;
        // Only a drag that holds exactly one object (a client onto a project).
        bool needsExactlyOne;
    };
    // The target name that stands for every project row.
    static const QString ProjectTarget;

    // The seven drag types, in the order the view registers them.
    static const QStringList &draggedTypes();
    static QString mimeTypeForPasteboardType(const QString &type);
    // Empty for a MIME type that is none of ours.
    static QString pasteboardTypeForMimeType(const QString &mimeType);
    // The whole table.
    static const QList<DropRule> &dropRules();
    // The rule for a drag of `type` onto the item (with the drag's data, for
    // the rules that count); none when the row refuses the drag.
    static std::optional<DropRule> dropRule(const Item &item, const QString &type, const QByteArray &data);

    // What a drag brings: where it is (window coordinates) and its data.
    struct DraggingInfo {
        QPointF draggingLocation;
        const QMimeData *pasteboard = nullptr;
    };

    static constexpr double OutlineCellWidth = 14;
    static constexpr double FirstLevelIndent = 16;
    // How long a drag rests on a screen's row before the screen shows.
    static constexpr double DragRestSeconds = 1;

    explicit QVGroupsOutlineView(const QRectF &frame = QRectF());
    ~QVGroupsOutlineView() override;

    bool isFlipped() const override { return true; }
    bool acceptsFirstResponder() const override { return true; }
    bool isOpaque() const override { return true; }
    void awakeFromNib();

    // ---- Data source and delegate (the sidebar controller; not owned) ---------
    QVGroupsController *dataSource() const { return m_dataSource.data(); }
    void setDataSource(QVGroupsController *dataSource);
    QVGroupsController *delegate() const { return m_delegate.data(); }
    void setDelegate(QVGroupsController *delegate);

    // ---- Rows ----------------------------------------------------------------
    void reloadData();
    int numberOfRows() const { return int(m_rows.size()); }
    Item itemAtRow(int row) const;
    int rowForItem(const Item &item) const;
    int levelForRow(int row) const;
    bool isExpandable(const Item &item) const;
    bool isItemExpanded(const Item &item) const;
    void expandItem(const Item &item);
    void collapseItem(const Item &item);
    QRectF rectOfRow(int row) const;
    // -1 outside the rows.
    int rowAtPoint(const QPointF &point) const;
    QRectF frameOfCellAtRow(int row) const;
    QRectF frameOfOutlineCellAtRow(int row) const;
    double indentationPerLevel() const { return m_indentationPerLevel; }
    void setIndentationPerLevel(double indentation) { m_indentationPerLevel = indentation; }
    // The height the rows need.
    double rowsHeight() const;
    // Fits the view to its clip view: its width, and at least its height.
    void tile();

    // ---- Selection (one row at most) -------------------------------------------
    int selectedRow() const { return m_selectedRow; }
    bool isRowSelected(int row) const { return row >= 0 && row == m_selectedRow; }
    // Selects the row alone; the delegate hears of it when the selected item
    // changed. An invalid row selects nothing.
    void selectRow(int row);
    void deselectAll();

    // ---- Editing a name in place ---------------------------------------------
    void editColumnRow(int column, int row, bool selectText);
    platform::TextField *currentEditor() const { return m_editor.data(); }
    int editedRow() const { return m_editedRow; }

    // ---- Keys ----------------------------------------------------------------
    ZVActionList *deleteActions() const { return m_deleteActions.get(); }
    void setDeleteActions(std::unique_ptr<ZVActionList> actions);
    void keyDown(const platform::Event &event) override;

    // ---- Mouse -----------------------------------------------------------------
    void mouseDown(const platform::Event &event) override;
    platform::Menu *menuForEvent(const platform::Event &event) override;

    // ---- Drags -----------------------------------------------------------------
    int setDraggingRow(const DraggingInfo &info);
    DragOperation draggingOperation(const DraggingInfo &info) const;
    DragOperation draggingEntered(const DraggingInfo &info);
    DragOperation draggingUpdated(const DraggingInfo &info);
    void draggingExited(const DraggingInfo &info);
    void draggingEnded(const DraggingInfo &info);
    bool performDragOperation(const DraggingInfo &info);
    int dragRow() const { return int(m_dragRow); }
    std::optional<platform::Date> dragStartDate() const { return m_dragStartDate; }
    // The drag type the view reads a drag by: the first of ours the target
    // row accepts, else the first of ours the drag carries.
    QString dragTypeForRow(const DraggingInfo &info, int row) const;

    // ---- Drawing ---------------------------------------------------------------
    void drawRect(const QRectF &dirtyRect) override;
    void drawBackgroundInClipRect(const QRectF &clipRect);
    void drawRow(int row, const QRectF &clipRect);
    bool isKeyWindowDrawing() const;
    // The cell the rows are drawn with (the delegate sets it for each row).
    QVGroupsCell *cell() { return &m_cell; }

    // The editor's end.
    void controlTextDidEndEditing(platform::TextField *field) override;
    bool doCommandBySelector(platform::TextField *field, const QByteArray &command) override;

    void viewDidMoveToWindow() override;
    void viewDidMoveToSuperview() override;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    struct Row {
        Item item;
        int level = 0;
        double y = 0;
        double height = 0;
    };
    void buildRows();
    void addChildren(const Item &parent, int level, double *y);
    void notifySelectionChange();
    void notifyExpansion(const Item &item, bool expanded);
    void toggleRow(int row);
    void moveSelection(int step);
    void endEditing(bool commit);
    void applyDropEffect(const DropRule &rule, const Item &item, const QByteArray &data);
    DraggingInfo infoFromQt(const QPointF &position, const QMimeData *data) const;
    void restingDragTick();
    QVDocument *documentOfView() const;

    QPointer<QVGroupsController> m_dataSource;
    QPointer<QVGroupsController> m_delegate;
    QList<Row> m_rows;
    QList<Item> m_expanded;
    int m_selectedRow = -1;
    // The item the delegate last heard of as selected.
    Item m_reportedItem;
    bool m_reportedOnce = false;
    double m_indentationPerLevel = 8;
    QVGroupsCell m_cell;
    std::unique_ptr<ZVActionList> m_deleteActions;

    QPointer<platform::TextField> m_editor;
    int m_editedRow = -1;
    Item m_editedItem;

    qint64 m_dragRow = -1;
    std::optional<platform::Date> m_dragStartDate;
    Item m_dragRowObject;
    // Qt tells a drag only when it moves; the platform also while it rests.
    QTimer m_restingTimer;
    QPointF m_lastDragPosition;
    QPointer<QMimeData> m_lastDragData;
    QList<QMetaObject::Connection> m_windowConnections;
    QMetaObject::Connection m_clipConnection;
};
