#pragma once

#include <QTimer>
#include <functional>

#include "platform/ui/View.h"

namespace platform {

// A scroll bar that we paint and place ourselves.
//
// Its geometry follows the other platform's: the knob slot is the scroller's
// length less the arrows; the knob is max(minimum, slot x proportion) long and
// slides along the slot with the value (0 at the start, 1 at the end); arrows
// exist only in the legacy style when the user wants them, and then both sit
// at the far end (decrement arrow first). A scroller is horizontal when its
// frame is wider than high.
//
// The scroll view that owns a scroller listens to its action: while a part is
// pressed, hitPart() tells which one, and for the knob the value already
// follows the mouse.
class Scroller : public View {
    Q_OBJECT
public:
    enum Part {
        NoPart = 0,
        DecrementPage = 1,
        Knob = 2,
        IncrementPage = 3,
        DecrementLine = 4,
        IncrementLine = 5,
        KnobSlot = 6,
    };
    enum Arrow {
        IncrementArrow = 0,
        DecrementArrow = 1,
    };
    enum class Style {
        Legacy = 0,
        Overlay = 1,
    };
    // Where a legacy scroller shows its arrows.
    enum class ArrowsPosition {
        None,
        AtFarEnd,
    };

    explicit Scroller(const QRectF &frame = QRectF());
    ~Scroller() override;

    bool isFlipped() const override { return true; }
    virtual bool isHorizontal() const { return frame().width() > frame().height(); }

    // The thickness of a scroller of the regular size, in both styles.
    static double scrollerWidth() { return 15.0; }
    // The shortest knob the scroller shows.
    static double minimumKnobLength() { return 18.0; }
    // The length of one arrow along the scroller.
    static double arrowLength() { return 16.0; }
    // Whether this scroller can float over the content in the overlay style:
    // only the plain scroller itself, not a subclass that draws its own way
    // unless it says so.
    virtual bool isCompatibleWithOverlayScrollers() const;

    // What the user prefers for all scrollers (the system setting): the style
    // and, for the legacy style, the arrows. Overlay without arrows by default.
    static Style preferredScrollerStyle();
    static void setPreferredScrollerStyle(Style style);
    static ArrowsPosition preferredArrowsPosition();
    static void setPreferredArrowsPosition(ArrowsPosition position);

    Style scrollerStyle() const { return m_style; }
    virtual void setScrollerStyle(Style style);
    // The arrows this scroller shows: none in the overlay style.
    ArrowsPosition arrowsPosition() const;

    double doubleValue() const { return m_value; }
    void setDoubleValue(double value);
    double knobProportion() const { return m_proportion; }
    void setKnobProportion(double proportion);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    // Part geometry in the scroller's own (top-down) coordinates; an empty
    // rectangle for a part the scroller does not show now.
    virtual QRectF rectForPart(Part part) const;
    // The part under a point of the scroller's own coordinates.
    Part testPart(const QPointF &point) const;
    // The part pressed now (NoPart when the mouse button is up).
    Part hitPart() const { return m_hitPart; }

    // Told while the user scrolls with this scroller (pressed arrows and page
    // areas repeat while held).
    void setAction(std::function<void(Scroller *)> action) { m_action = std::move(action); }

    // Drawing: the slot, then the arrows, then the knob. Subclasses replace
    // any of the pieces, or drawRect as a whole.
    void drawRect(const QRectF &dirtyRect) override;
    virtual void drawKnobSlotInRect(const QRectF &slotRect, bool highlight);
    virtual void drawArrow(Arrow arrow, bool highlight);
    virtual void drawKnob();

    void mouseDown(const Event &event) override;
    void mouseDragged(const Event &event) override;
    void mouseUp(const Event &event) override;

    // Whether a piece may be painted into the rectangle: only a positive size
    // (a negative target rectangle can come out mirrored rather than empty).
    static bool isDrawableRect(const QRectF &rect) { return rect.width() > 0 && rect.height() > 0; }

private:
    // Along the scroller: the start coordinate and length of a rectangle, and
    // back from those to a rectangle.
    double along(const QPointF &p) const { return isHorizontal() ? p.x() : p.y(); }
    QRectF spanRect(double start, double length) const;
    double length() const { return isHorizontal() ? frame().width() : frame().height(); }
    void fireAction();
    void repeatPressedPart();
    void trackKnobTo(const QPointF &point);

    double m_value = 0;
    double m_proportion = 0;
    bool m_enabled = true;
    Style m_style;
    Part m_hitPart = NoPart;
    double m_knobGrab = 0;
    QPointF m_pressPoint;
    QTimer m_repeat;
    std::function<void(Scroller *)> m_action;
};

} // namespace platform
