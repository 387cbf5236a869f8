/*
 * Draws one row of a pop-up menu and turns a press on it into a drag. Tracking-area events flip a
 * hover flag and ask for a redraw, and drawRect reads that flag together with the selected flag to
 * choose colours. titleRect repeats the picture's placement from drawRect, so the two must change
 * together. The press writes the tag to a pasteboard, whose contents travel with a snapshot of the
 * row.
 */
#include "templates/FHDraggableMenuImageView.h"

#include "templates/FHInvoiceTemplateView.h"

#include "kit/ZVGraphics.h"
#include "platform/foundation/Pasteboard.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/StyledText.h"
#include "platform/ui/DraggingSession.h"
#include "platform/ui/TrackingArea.h"

#include <QFontDatabase>
#include <QPixmap>
#include <cmath>

namespace {

// Serves both measuring and drawing, so the height found in titleRect fits the text drawn. The
// family list is searched first because Helvetica need not be installed; the system font at the
// same size stands in.
platform::TextAttributes titleAttributes(const platform::Color &color)
{
    platform::TextAttributes a;
    a.font = QFontDatabase::families().contains(QStringLiteral("Helvetica"))
                 ? platform::Font::named(QStringLiteral("Helvetica"), 12)
                 : platform::Font::systemFont(12);
    a.alignment = platform::TextAlignment::Left;
    a.color = color;
    return a;
}

} // namespace

FHDraggableMenuImageView::FHDraggableMenuImageView(const QRectF &frame)
    : platform::View(frame), m_checkMark(platform::Image::named(QStringLiteral("stylemnu_varna")))
{
    updateTrackingAreas();
}

FHDraggableMenuImageView::~FHDraggableMenuImageView() = default;

void FHDraggableMenuImageView::updateTrackingAreas()
{
    // The old area goes before its replacement is added, or both would report the same pointer.
    if (m_trackingArea)
        removeTrackingArea(m_trackingArea.get());
    m_trackingArea = std::make_shared<platform::TrackingArea>(
        bounds(), platform::TrackingArea::MouseEnteredAndExited | platform::TrackingArea::ActiveAlways, this);
    addTrackingArea(m_trackingArea);
}

void FHDraggableMenuImageView::mouseEntered(const platform::Event &)
{
    m_inside = true;
    setNeedsDisplay(true);
}

void FHDraggableMenuImageView::mouseExited(const platform::Event &)
{
    m_inside = false;
    setNeedsDisplay(true);
}

// With a 10-wide check mark, a 32 by 16 picture and text 14 high in bounds of 200 by 24, the
// picture is at x 22, y 4, and the title at x 62, y 5, 130 wide.
QRectF FHDraggableMenuImageView::titleRect() const
{
    const QRectF r = bounds();
    const QSizeF check = m_checkMark.isValid() ? m_checkMark.size() : QSizeF();
    const QSizeF picture = m_image.isValid() ? m_image.size() : QSizeF();
    const double imageX = r.x() + check.width() + 12;
    const double imageY = r.y() + std::floor((r.height() - picture.height()) / 2);
    // An empty title is measured as a space, so the rectangle still has the height of a line.
    const double height = platform::StyledText::sizeOfString(m_title.isEmpty() ? QStringLiteral(" ") : m_title,
                                                             titleAttributes(platform::Color::black()))
                              .height();
    const double x = imageX + picture.width() + 8;
    return QRectF(x, imageY + std::floor((picture.height() - height) / 2), r.width() - x - 8, height);
}

void FHDraggableMenuImageView::drawRect(const QRectF &)
{
    platform::GraphicsContext *gc = platform::GraphicsContext::current();
    const QRectF r = bounds();
    // A selected row is never lit: it keeps its black title under the pointer.
    const bool lit = m_inside && !m_selected;
    if (lit && gc)
        gc->fillRect(r, platform::Color::calibratedRGB(0.17, 0.42, 0.8), platform::CompositingOperation::SourceOver);
    // The check mark's width is counted even when the mark is not drawn, so selecting a row does
    // not shift its picture or title.
    const QSizeF check = m_checkMark.isValid() ? m_checkMark.size() : QSizeF();
    if (m_selected && m_checkMark.isValid())
        ZVGraphics::draw(m_checkMark,
                         QRectF(r.x() + 6, r.y() + std::floor((r.height() - check.height()) / 2), check.width(),
                                check.height()),
                         isFlipped());
    if (m_image.isValid()) {
        const QSizeF picture = m_image.size();
        const QRectF imageRect(r.x() + check.width() + 12, r.y() + std::floor((r.height() - picture.height()) / 2),
                               picture.width(), picture.height());
        ZVGraphics::draw(m_image, imageRect, isFlipped());
        // The frame goes on after the picture and inside its rectangle, or the picture would cover
        // it.
        if (gc) {
            const platform::Color grey = platform::Color::lightGray();
            gc->fillRect(QRectF(imageRect.x(), imageRect.y(), imageRect.width(), 1), grey,
                         platform::CompositingOperation::SourceOver);
            gc->fillRect(QRectF(imageRect.x(), imageRect.bottom() - 1, imageRect.width(), 1), grey,
                         platform::CompositingOperation::SourceOver);
            gc->fillRect(QRectF(imageRect.x(), imageRect.y(), 1, imageRect.height()), grey,
                         platform::CompositingOperation::SourceOver);
            gc->fillRect(QRectF(imageRect.right() - 1, imageRect.y(), 1, imageRect.height()), grey,
                         platform::CompositingOperation::SourceOver);
        }
    }
    platform::StyledText(m_title, titleAttributes(lit ? platform::Color::white() : platform::Color::black()))
        .drawInRect(titleRect());
}

QImage FHDraggableMenuImageView::imageForDrag()
{
    return grab().toImage();
}

void FHDraggableMenuImageView::mouseDown(const platform::Event &)
{
    // At once, with no threshold: the menu is up only while the button is.
    platform::Pasteboard pasteboard;
    // The tag travels as decimal text, so the receiver must parse it back into a number.
    pasteboard.declareTypes({FHInvoiceTemplateView::ElementsDragType}, this);
    pasteboard.setData(QByteArray::number(m_tag), FHInvoiceTemplateView::ElementsDragType);
    platform::DraggingSession::run(this, pasteboard.takeMimeData(), QPixmap::fromImage(imageForDrag()), QPoint(0, 0),
                                   Qt::CopyAction, Qt::CopyAction);
}
