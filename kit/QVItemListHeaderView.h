#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <vector>

#include "kit/QVItemListHeaderItem.h"
#include "kit/ZVActionList.h"
#include "kit/ZVGridList.h"
#include "platform/store/SortDescriptor.h"
#include "platform/ui/ScrollView.h"

class QVItemListHeaderSeparator;

namespace platform {
class Menu;
class MenuItem;
class ScrollView;
class TrackingArea;
} // namespace platform

// The row of column titles above an editable item list or a report table. It
// owns the list's column layout: the list gives default column records
// (QVItemListColumnRecord) and a settings key, and the header merges them with
// the records kept in the document under that key, shows one title and one
// separator per visible column (from x 7, 5 apart), follows the list's
// horizontal scrolling and tells the list through its action lists when
// columns move, change width, appear or disappear, or when the sort changes.
//
// Titles are dragged to another place (the titles passed slide into the freed
// slot; fixed columns block), separators to another width (between the
// column's minimum and maximum). The records are written into the document
// without an undo entry, and only when a move, a resize, a sort or the
// visibility menu really changed them.
//
// The header is always 9999999 points wide and 22 high; its own scroll view
// clips it.
class QVItemListHeaderView : public ZVGridList {
    Q_OBJECT
public:
    explicit QVItemListHeaderView(const QRectF &frame = QRectF());
    ~QVItemListHeaderView() override;

    void awakeFromNib();
    void setFrame(const QRectF &frame) override;
    void sizeToFit() override;

    // Records.
    const QVariantList &defaultPreferences() const { return m_defaultPreferences; }
    void setDefaultPreferences(const QVariantList &defaults);
    QString preferencesKey() const { return m_preferencesKey; }
    void setPreferencesKey(const QString &key) { m_preferencesKey = key; }
    const QVariantList &preferences() const { return m_preferences; }
    // The first record with the identifier; empty for none.
    QVariantMap recordWithIdentifier(const QString &identifier) const;
    // Merges the stored and default records and rebuilds the row.
    void reload();
    void savePreferences();

    // The list's scroll view, whose horizontal scrolling the header follows.
    platform::ScrollView *scrollView() const { return m_scrollView.data(); }
    void setScrollView(platform::ScrollView *scrollView);

    // Sorting.
    QList<platform::SortDescriptor> sortDescriptors() const;
    void setSortByIdentifier(const QString &identifier, bool ascending);
    const QList<QVItemListHeaderItem *> &sortLabels() const { return m_sortLabels; }
    void setSortLabels(const QList<QVItemListHeaderItem *> &labels) { m_sortLabels = labels; }
    QVItemListHeaderItem *sortLabelDown() const { return m_sortLabelDown.data(); }
    void setSortLabelDown(QVItemListHeaderItem *label) { m_sortLabelDown = label; }
    void clearSorts();

    // Geometry for the list's rows: identifier -> "{{x, y}, {w, h}}", the
    // title's frame widened by 5 on each side.
    QVariantMap columnPositions() const;
    // The width the list needs: the right edge of the row's last view (the
    // left border when the row is empty).
    double minWidth() const;
    // Widens the column's title by `more` points, the columns after it moving
    // along, for this window only (nothing is saved): what the list shows in
    // it needs the room (an amount, which is never cut). Tells
    // columnVisibilityChanged, as a resize does; false when the header went
    // meanwhile.
    bool widenColumn(const QString &identifier, double more);
    // The identifier of the title being pressed (moved), from press to release.
    QString draggedIdentifier() const;
    bool dragging() const { return m_dragging; }

    // The string form of a rectangle that columnPositions gives, and back
    // (a null rectangle for anything else).
    static QString stringFromRect(const QRectF &rect);
    static QRectF rectFromString(const QString &text);

    ZVActionList *columnWidthChanged() const { return m_columnWidthChanged.get(); }
    ZVActionList *columnVisibilityChanged() const { return m_columnVisibilityChanged.get(); }
    ZVActionList *sortDescriptorChanged() const { return m_sortDescriptorChanged.get(); }

    // The visibility menu, the header's context menu for every event.
    platform::Menu *visibilityMenu() const { return m_menu.get(); }
    platform::Menu *menuForEvent(const platform::Event &event) override;
    void visibilityChanged(platform::MenuItem *item);
    void updateMenu();

    // Handlers of the titles' action lists.
    void sortChanged(QVItemListHeaderItem *label);
    void labelMouseDown(QVItemListHeaderItem *label);
    void labelMouseUp(QVItemListHeaderItem *label);

    // Moving and resizing columns.
    void mouseDown(const platform::Event &event) override;
    void mouseDragged(const platform::Event &event) override;
    void mouseUp(const platform::Event &event) override;
    void resetCursorRects() override;
    void addTracking();
    void updateTrackings();

    void drawRect(const QRectF &dirtyRect) override;

    static constexpr double headerHeight() { return 22; }
    static constexpr double headerWidth() { return 9999999; }

private:
    struct FixedFrame {
        QRectF frame;
        int index = 0;
    };

    void initialize();
    bool taxesEnabled() const;
    void saveSortInPreferences();
    void enableNots();
    void disableNots();
    void frameUp();
    void moveTitle(QVItemListHeaderItem *label, double dx);
    void resizeColumn(QVItemListHeaderSeparator *separator, double dx);
    platform::View *viewAfter(platform::View *view) const;
    bool informVisibilityChanged(QObject *sender);

    QVariantList m_defaultPreferences;
    QString m_preferencesKey;
    QVariantList m_preferences;
    QList<QVItemListHeaderItem *> m_sortLabels;
    QPointer<QVItemListHeaderItem> m_sortLabelDown;
    QPointer<platform::ScrollView> m_scrollView;
    QMetaObject::Connection m_scrollConnection;
    std::unique_ptr<ZVActionList> m_columnWidthChanged;
    std::unique_ptr<ZVActionList> m_columnVisibilityChanged;
    std::unique_ptr<ZVActionList> m_sortDescriptorChanged;
    std::unique_ptr<platform::Menu> m_menu;
    std::shared_ptr<platform::TrackingArea> m_trackingArea;

    // The drag in progress.
    bool m_dragging = false;
    QPointer<platform::View> m_dragView;
    QPointF m_downPoint;
    QRectF m_originalRect;
    std::vector<FixedFrame> m_fixedFrames;
    bool m_pressedOnColumn = false;
    bool m_recordsChanged = false;
};
