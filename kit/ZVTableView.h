#pragma once

#include <QByteArray>
#include <QMetaObject>
#include <memory>
#include <set>

#include "kit/ZVActionList.h"
#include "platform/ui/ViewTableView.h"

class ZVTableViewDelegate;

namespace platform {
class MenuItem;
class TrackingArea;
} // namespace platform

// The kit's table: a view-based table whose cells are views, behind the
// table modes of the screens, the white pop-up tables and every editable item
// list.
//
// - Delete and Forward Delete, Return and keypad Enter, and Esc are told
//   through deleteActions, enterActions and escActions (with the table as
//   sender) and never reach the standard key handling.
// - With trackMouse set the table follows the mouse over its bounds; for a
//   delegate that styles its cells (answersWillDisplayCell) it keeps
//   mouseOverRow and tells rowOverActions when the row under the mouse
//   changes, styling the cells of the rows left and entered again.
// - The column layout is kept as an XML property list, one dictionary per
//   column in the current order with "colID", "width" and "hidden".
// - Selected rows are highlighted across the whole width under their cells
//   (brighter while the table has the keyboard in the key window), unless the
//   highlight style is none (tables whose rows draw their own state).
// - Menu validation, the picture of dragged rows and the context menu come
//   from the delegate when it answers them; without menuForRow there is no
//   context menu at all (the table's own menu is never shown).
class ZVTableView : public platform::ViewTableView {
    Q_OBJECT
public:
    explicit ZVTableView(const QRectF &frame = QRectF());
    ~ZVTableView() override;

    // The delegate as the kit sees it (null when the delegate is a plain
    // platform delegate).
    ZVTableViewDelegate *kitDelegate() const;

    ZVActionList *deleteActions() const { return m_deleteActions.get(); }
    ZVActionList *escActions() const { return m_escActions.get(); }
    ZVActionList *enterActions() const { return m_enterActions.get(); }
    ZVActionList *rowOverActions() const { return m_rowOverActions.get(); }

    bool mouseOverView() const { return m_mouseOverView; }
    void setMouseOverView(bool on) { m_mouseOverView = on; }
    qint64 mouseOverRow() const { return m_mouseOverRow; }
    void setMouseOverRow(qint64 row) { m_mouseOverRow = row; }
    qint64 lastOverRow() const { return m_lastOverRow; }
    void setLastOverRow(qint64 row) { m_lastOverRow = row; }
    bool trackMouse() const { return m_trackMouse; }
    void setTrackMouse(bool on) { m_trackMouse = on; }
    bool validateResult() const { return m_validateResult; }
    void setValidateResult(bool on) { m_validateResult = on; }

    // The numbers are the other platform's.
    enum class SelectionHighlightStyle { None = -1, Regular = 0 };
    SelectionHighlightStyle selectionHighlightStyle() const { return m_highlightStyle; }
    void setSelectionHighlightStyle(SelectionHighlightStyle style);
    // The colour of the highlight now.
    platform::Color selectionHighlightColor() const;
    void drawRect(const QRectF &dirtyRect) override;

    // Tracking.
    void addTracking();
    void updateTrackingAreas() override;
    void mouseEntered(const platform::Event &event) override;
    void mouseMoved(const platform::Event &event) override;
    void mouseExited(const platform::Event &event) override;
    void viewDidEndLiveResize();
    void reloadData() override;
    void viewDidMoveToWindow() override;

    void keyDown(const platform::Event &event) override;

    // Column layout as property-list data, and back; false (and no change)
    // for no data and for data that is not a property list of entries.
    QByteArray columnsInformation() const;
    bool updateColumnsFromInformation(const QByteArray &data);

    bool validateMenuItem(platform::MenuItem *item) override;
    platform::Image dragImageForRowsWithIndexes(const std::set<int> &rows, const platform::Event &event,
                                                QPointF *offset) override;
    platform::Menu *menuForEvent(const platform::Event &event) override;

    // Styles the cells of the row again and redraws it (a row "marked for
    // redisplay"); rows without views are left alone.
    void setNeedsDisplayInRow(qint64 row);

protected:
    platform::View *viewForTableColumn(platform::TableColumn *column, int row) override;

private:
    bool delegateDisplaysCells() const;
    void selectionChanged();

    std::unique_ptr<ZVActionList> m_deleteActions;
    std::unique_ptr<ZVActionList> m_escActions;
    std::unique_ptr<ZVActionList> m_enterActions;
    std::unique_ptr<ZVActionList> m_rowOverActions;
    bool m_mouseOverView = false;
    qint64 m_mouseOverRow = -1;
    qint64 m_lastOverRow = -1;
    bool m_trackMouse = false;
    bool m_validateResult = false;
    SelectionHighlightStyle m_highlightStyle = SelectionHighlightStyle::Regular;
    std::shared_ptr<platform::TrackingArea> m_trackingArea;
    std::set<int> m_displayedSelection;
    QMetaObject::Connection m_liveResizeConnection;
};
