#pragma once

#include "platform/graphics/Color.h"
#include "platform/ui/View.h"

#include <QPointer>

// The split view of a document window: the sidebar on the left, the screens
// on the right, a thin divider between them in a colour of its own. It is its
// own delegate: the divider moves only between 100 and 400 points, whatever
// the user drags it to. While the window resizes, the sidebar keeps its width.
class QVGroupsSplitView : public platform::View {
    Q_OBJECT
public:
    static constexpr double MinimumSidebarWidth = 100;
    static constexpr double MaximumSidebarWidth = 400;

    explicit QVGroupsSplitView(const QRectF &frame = QRectF());
    ~QVGroupsSplitView() override;

    bool isFlipped() const override { return true; }
    void awakeFromNib();

    // The two panes, left and right (owned as subviews).
    void setPanes(platform::View *sidebar, platform::View *content);
    platform::View *sidebar() const { return m_sidebar.data(); }
    platform::View *content() const { return m_content.data(); }

    // The delegate's limits for a drag of the divider.
    double splitViewConstrainMinCoordinateOfSubviewAt(double proposedMinimumPosition, int dividerIndex) const;
    double splitViewConstrainMaxCoordinateOfSubviewAt(double proposedMaximumPosition, int dividerIndex) const;
    double minPossiblePositionOfDividerAtIndex(int dividerIndex) const;
    double maxPossiblePositionOfDividerAtIndex(int dividerIndex) const;
    platform::Color dividerColor() const;
    double dividerThickness() const { return 1; }

    // The divider's place: the sidebar's width.
    double positionOfDividerAtIndex(int dividerIndex) const;
    // Places the divider within the possible positions (no delegate limits:
    // those hold for the user's drags).
    void setPositionOfDividerAtIndex(double position, int dividerIndex);
    // What a drag of the divider to `proposed` does: the delegate's limits,
    // then the possible positions.
    void dragDividerTo(double proposed);

    void resizeSubviewsWithOldSize(const QSizeF &oldSize) override;
    platform::View *hitTest(const QPointF &pointInSuperview) override;
    void resetCursorRects() override;
    void mouseDown(const platform::Event &event) override;
    void mouseDragged(const platform::Event &event) override;
    void mouseUp(const platform::Event &event) override;
    void drawRect(const QRectF &dirtyRect) override;

private:
    QRectF dividerRect() const;
    // The divider is easier to take with a few points on each side.
    QRectF dividerGrabRect() const;
    void layoutPanes(double position);

    QPointer<platform::View> m_sidebar;
    QPointer<platform::View> m_content;
    bool m_dragging = false;
    double m_dragOffset = 0;
};
