/*
 * Paints a scroll bar from bitmap pieces. One drawRect pass paints the slot, the two arrows and
 * then the knob, each over the one before. Each step asks the base class for its part's rectangle,
 * picks a picture and passes both to paint, which drops pieces without room before drawPiece
 * stretches the rest. The picture set is fixed from the constructor's frame, while the layout asks
 * isHorizontal again at each drawing. The slot, arrow and knob methods each load the pictures
 * first, so they also work when called on their own.
 */
#include "kit/HXScroller.h"

#include "kit/QVDrawnArtwork.h"
#include "platform/ui/Window.h"

namespace {

// Only a thickness of exactly 1 is replaced: 200 x 1 becomes 200 x 15 and 1 x 200 becomes 15 x
// 200, while 200 x 10 is kept. A square counts as upright.
QRectF thickenedFrame(const QRectF &frame)
{
    QRectF f = frame;
    if (frame.width() > frame.height()) {
        if (frame.height() == 1)
            f.setHeight(HXScroller::scrollerWidth());
    } else if (frame.width() == 1) {
        f.setWidth(HXScroller::scrollerWidth());
    }
    return f;
}

// A null picture is passed on as it is, and paint later skips its piece.
platform::Image loadFlipped(const char *name)
{
    platform::Image image = QVDrawnArtwork::imageNamed(QString::fromLatin1(name));
    if (image)
        image.setFlipped(true);
    return image;
}

} // namespace

// The pictures are chosen from the frame as given, not from the thickened one: 10 x 1 is lying,
// but its thickened 10 x 15 would compare as upright. The default empty frame takes the upright
// set.
HXScroller::HXScroller(const QRectF &frame)
    : Scroller(thickenedFrame(frame)), m_horizontalImages(frame.width() > frame.height())
{
}

void HXScroller::loadImages()
{
    if (m_imagesLoaded)
        return;
    // Set before the loading, so a picture that comes back null is not looked up again at every
    // drawing.
    m_imagesLoaded = true;
    // In both sets "left" is the start and "right" the end; in the upright set the left cap is
    // painted at the smaller y. The D pictures serve an inactive window, the P pictures a
    // highlighted arrow.
    if (m_horizontalImages) {
        m_fillImg = loadFlipped("ScrollerFill_horiz.tiff");
        m_leftImg = loadFlipped("ScrollerLeft_horiz.tiff");
        m_rightImg = loadFlipped("ScrollerRight_horiz.tiff");
        m_fillImgD = loadFlipped("ScrollerFill_D_horiz.tiff");
        m_leftImgD = loadFlipped("ScrollerLeft_D_horiz.tiff");
        m_rightImgD = loadFlipped("ScrollerRight_D_horiz.tiff");
        m_leftArrow = loadFlipped("ScrollbarLeftArrow.tiff");
        m_rightArrow = loadFlipped("ScrollbarRightArrow.tiff");
        m_leftArrowD = loadFlipped("ScrollbarLeftArrow_D.tiff");
        m_rightArrowD = loadFlipped("ScrollbarRightArrow_D.tiff");
        m_leftArrowP = loadFlipped("ScrollbarLeftArrow_P.tiff");
        m_rightArrowP = loadFlipped("ScrollbarRightArrow_P.tiff");
        m_noArrow = loadFlipped("ScrollbarLeft_horiz.tiff");
        m_slotImage = loadFlipped("ScrollbarSlot_horiz.tiff");
    } else {
        m_fillImg = loadFlipped("ScrollerFill_vert.tiff");
        m_leftImg = loadFlipped("ScrollerLeft_vert.tiff");
        m_rightImg = loadFlipped("ScrollerRight_vert.tiff");
        m_fillImgD = loadFlipped("ScrollerFill_D_vert.tiff");
        m_leftImgD = loadFlipped("ScrollerLeft_D_vert.tiff");
        m_rightImgD = loadFlipped("ScrollerRight_D_vert.tiff");
        m_leftArrow = loadFlipped("ScrollbarLeftArrow_vert.tiff");
        m_rightArrow = loadFlipped("ScrollbarRightArrow_vert.tiff");
        m_leftArrowD = loadFlipped("ScrollbarLeftArrow_D_vert.tiff");
        m_rightArrowD = loadFlipped("ScrollbarRightArrow_D_vert.tiff");
        m_leftArrowP = loadFlipped("ScrollbarLeftArrow_P_vert.tiff");
        m_rightArrowP = loadFlipped("ScrollbarRightArrow_P_vert.tiff");
        m_noArrow = loadFlipped("ScrollbarLeft_vert.tiff");
        m_slotImage = loadFlipped("ScrollbarSlot_vert.tiff");
    }
}

HXScroller::~HXScroller() = default;

bool HXScroller::isActive() const
{
    platform::Window *w = window();
    // A view without a window counts as inactive, and the null test has to come first.
    return w && w->isMainWindow() && !w->attachedSheet();
}

void HXScroller::paint(const platform::Image &image, const QRectF &rect)
{
    // Nothing for a piece without room: a negative target could come out
    // mirrored (the middle of a knob shorter than its two caps).
    if (!image || !isDrawableRect(rect))
        return;
    drawPiece(image, rect);
}

// Calls from this class come through paint, so an override gets a picture that is not null and a
// rectangle with room.
void HXScroller::drawPiece(const platform::Image &image, const QRectF &rect)
{
    image.drawInRect(rect, QRectF(QPointF(0, 0), image.size()), platform::CompositingOperation::SourceOver, 1.0);
}

void HXScroller::drawRect(const QRectF &)
{
    drawKnobSlotInRect(rectForPart(KnobSlot), false);
    drawArrow(IncrementArrow, hitPart() == IncrementLine);
    drawArrow(DecrementArrow, hitPart() == DecrementLine);
    drawKnob();
}

void HXScroller::drawKnobSlotInRect(const QRectF &slotRect, bool)
{
    loadImages();
    // One visible arrow is enough to call for the rounded cap, so the decrement part is tried when
    // the increment part has no height.
    QRectF arrowRect = rectForPart(IncrementLine);
    if (arrowRect.height() == 0)
        arrowRect = rectForPart(DecrementLine);
    const bool arrows = arrowRect.height() != 0;
    const bool horizontal = isHorizontal();
    // Without arrows this stays empty at the origin, so its far edge is 0 and a slot starting at 0
    // or later is not shortened below.
    QRectF cap;
    if (arrows) {
        const QSizeF capSize = m_noArrow ? m_noArrow.size() : QSizeF();
        cap = horizontal ? QRectF(0, 0, capSize.width(), slotRect.height())
                         : QRectF(0, 0, slotRect.width(), capSize.height());
        paint(m_noArrow, cap);
    }
    QRectF slot = slotRect;
    if (horizontal) {
        // The slot gives way to the cap so that the two do not overlap. With a cap 8 wide and a
        // slot starting at 2 the overlap is 6: setX moves only the left edge, so the slot starts
        // at 8 and is 6 shorter.
        const double overlap = cap.right() - slot.x();
        if (overlap > 0) {
            slot.setX(slot.x() + overlap);
        }
    } else {
        const double overlap = cap.bottom() - slot.y();
        if (overlap > 0) {
            slot.setY(slot.y() + overlap);
        }
    }
    paint(m_slotImage, slot);
}

void HXScroller::drawArrow(Arrow arrow, bool highlight)
{
    loadImages();
    const bool active = isActive();
    const bool horizontal = isHorizontal();
    if (arrow == IncrementArrow) {
        const QRectF r = rectForPart(IncrementLine);
        if (!isDrawableRect(r))
            return;
        // The highlight wins over the window state: a pressed arrow shows its P picture even in an
        // inactive window.
        paint(highlight ? m_rightArrowP : active ? m_rightArrow : m_rightArrowD, r);
        return;
    }
    if (arrow != DecrementArrow)
        return;
    QRectF r = rectForPart(DecrementLine);
    // No decrement part, no arrow (it would otherwise hang off the start).
    if (!isDrawableRect(r))
        return;
    // As long as the pressed picture, ending where the part ends: the start
    // may reach into the track.
    const QSizeF pressed = m_leftArrowP ? m_leftArrowP.size() : QSizeF();
    if (horizontal) {
        const double end = r.right();
        // A part ending at 100 with a pressed picture 20 wide gives 80 to 100, however long the
        // part itself is.
        r.setX(end - pressed.width());
        r.setWidth(pressed.width());
    } else {
        const double end = r.bottom();
        r.setY(end - pressed.height());
        r.setHeight(pressed.height());
    }
    paint(highlight ? m_leftArrowP : active ? m_leftArrow : m_leftArrowD, r);
}

void HXScroller::drawKnob()
{
    loadImages();
    QRectF knob = rectForPart(Knob);
    const bool horizontal = isHorizontal();
    if (horizontal) {
        // Leaves one point free on both sides across the knob. setY keeps the bottom edge, so it
        // already takes one point off the height: 0 to 15 becomes 1 to 15, and the next line makes
        // it 1 to 14.
        knob.setY(knob.y() + 1);
        knob.setHeight(knob.height() - 1);
    } else {
        knob.setX(knob.x() + 1);
        knob.setWidth(knob.width() - 1);
    }
    if (!isDrawableRect(knob))
        return;
    // The caps keep the active pictures' lengths, dimmed or not.
    const QSizeF startSize = m_leftImg ? m_leftImg.size() : QSizeF();
    const QSizeF endSize = m_rightImg ? m_rightImg.size() : QSizeF();
    QRectF start, end, middle;
    if (horizontal) {
        start = QRectF(knob.x(), knob.y(), startSize.width(), knob.height());
        end = QRectF(knob.right() - endSize.width(), knob.y(), endSize.width(), knob.height());
        // The middle takes what the caps leave: a knob 40 long with caps of 6 has a middle of 28.
        // A knob 10 long gives -2, so paint skips the middle and the end cap overlaps the start
        // cap by 2.
        middle = QRectF(knob.x() + startSize.width(), knob.y(), knob.width() - startSize.width() - endSize.width(),
                        knob.height());
    } else {
        start = QRectF(knob.x(), knob.y(), knob.width(), startSize.height());
        end = QRectF(knob.x(), knob.bottom() - endSize.height(), knob.width(), endSize.height());
        middle = QRectF(knob.x(), knob.y() + startSize.height(), knob.width(),
                        knob.height() - startSize.height() - endSize.height());
    }
    const bool active = isActive();
    paint(active ? m_leftImg : m_leftImgD, start);
    paint(active ? m_rightImg : m_rightImgD, end);
    paint(active ? m_fillImg : m_fillImgD, middle);
}
