/*
 * Draws a row and handles the pointer over it. setTemplate fixes the check mark and discards the
 * cached picture; the next drawRect renders the content anew and later ones reuse it. The
 * highlight stays out of that picture, so hovering costs no new text layout. Clicks go to the
 * row's listeners on mouse up.
 */
#include "templates/QVTemplateStylePopUpListItem.h"

#include "templates/FHInvoiceTemplateClass.h"
#include "templates/QVTemplateStylePopUp.h"
#include "templates/QVTemplateStylePopUpList.h"

#include "platform/foundation/StringTable.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/StyledText.h"
#include "platform/ui/Event.h"
#include "platform/ui/TrackingArea.h"

#include <QPainter>
#include <QPointer>

QVTemplateStylePopUpListItem::QVTemplateStylePopUpListItem(const QRectF &frame) : platform::View(frame)
{
    updateTrackings();
}

QVTemplateStylePopUpListItem::~QVTemplateStylePopUpListItem() = default;

QVTemplateStylePopUpList *QVTemplateStylePopUpListItem::popUpList() const
{
    // The list is held as a plain view in a QPointer, so this gives null once the list is
    // destroyed or when none was set, as for the editor row.
    return dynamic_cast<QVTemplateStylePopUpList *>(m_list.data());
}

void QVTemplateStylePopUpListItem::setPopUpList(QVTemplateStylePopUpList *list)
{
    m_list = list;
}

// The check mark is worked out here and not followed afterwards: a changed selection needs another
// call. A null template, list or pop-up leaves the row unchecked.
void QVTemplateStylePopUpListItem::setTemplate(FHInvoiceTemplateClass *invoiceTemplate)
{
    m_template = invoiceTemplate;
    m_highlighted = false;
    m_checked = false;
    QVTemplateStylePopUpList *list = popUpList();
    QVTemplateStylePopUp *popUp = list ? list->popUp() : nullptr;
    if (invoiceTemplate && popUp)
        m_checked = popUp->selectedItems().contains(invoiceTemplate);
    // The only place where the picture is dropped, so a template's new name or cover shows only
    // after another call.
    m_cachedImage = QImage();
    setNeedsDisplay(true);
}

void QVTemplateStylePopUpListItem::sizeToFit()
{
    setFrameSize(QSizeF(Width, Height));
    // The tracking area was made from the old bounds and must follow the new size.
    updateTrackings();
}

void QVTemplateStylePopUpListItem::updateTrackings()
{
    // Iterates over a copy, because removing areas changes the view's own list; the shared
    // pointers also keep each area alive during its removal.
    for (const auto &area : std::vector<std::shared_ptr<platform::TrackingArea>>(trackingAreas()))
        removeTrackingArea(area.get());
    addTrackingArea(std::make_shared<platform::TrackingArea>(
        bounds(),
        platform::TrackingArea::MouseEnteredAndExited | platform::TrackingArea::MouseMoved
            | platform::TrackingArea::ActiveAlways,
        this));
}

void QVTemplateStylePopUpListItem::mouseEntered(const platform::Event &)
{
    if (m_highlighted)
        return;
    // The editor row has no template and does not scroll, so it lights up even while the list
    // moves.
    QVTemplateStylePopUpList *list = popUpList();
    QVTemplateStylePopUp *popUp = list ? list->popUp() : nullptr;
    // Rows passing under a resting pointer while the list scrolls stay dark.
    if (m_template && popUp && popUp->isScrolling())
        return;
    m_highlighted = true;
    setNeedsDisplay(true);
}

void QVTemplateStylePopUpListItem::mouseExited(const platform::Event &)
{
    if (!m_highlighted)
        return;
    m_highlighted = false;
    setNeedsDisplay(true);
}

void QVTemplateStylePopUpListItem::deselect()
{
    m_highlighted = false;
    setNeedsDisplay(true);
}

// The release decides: letting go outside the row cancels the click.
void QVTemplateStylePopUpListItem::mouseUp(const platform::Event &event)
{
    const QPointF point = convertPointFromView(event.locationInWindow(), nullptr);
    if (bounds().contains(point))
        m_clickActions.inform(this);
}

void QVTemplateStylePopUpListItem::drawContent()
{
    platform::TextAttributes attributes;
    attributes.font = platform::Font::named(QStringLiteral("MyriadPro-Semibold"), 13);
    if (attributes.font.isNull())
        attributes.font = platform::Font::boldSystemFont(13);
    attributes.color = platform::Color::deviceRGB(1, 1, 1, 1);
    attributes.lineBreakMode = platform::LineBreakMode::TruncateTail;
    const QRectF b = bounds();
    // Captures the attributes by reference, so the alignment set after this point still takes
    // effect. Text 16 high in a 34 high row starts at y 9.
    auto centredText = [&](const QString &text, const QRectF &rect) {
        const double height = platform::StyledText::sizeOfString(text, attributes).height();
        platform::StyledText(text, attributes)
            .drawInRect(QRectF(rect.x(), rect.y() + (rect.height() - height) / 2, rect.width(), height + 1));
    };
    if (!m_template) {
        attributes.alignment = platform::TextAlignment::Center;
        centredText(platform::localized(QStringLiteral("Template Editor")), b.adjusted(5, 0, -5, 0));
        return;
    }
    attributes.alignment = platform::TextAlignment::Left;
    // The check mark takes 30 points at the right: in a 155 wide row the name gets 125 - 38 = 87
    // points with it and 150 - 38 = 112 without.
    const double right = b.width() - (m_checked ? 30 : 5);
    centredText(m_template->name(), QRectF(38, 0, right - 38, b.height()));
    const platform::Image cover = m_template->coverImage();
    if (cover.isValid() && cover.size().width() > 0 && cover.size().height() > 0) {
        // The smaller ratio keeps the proportions and fits both limits: a 200 x 290 cover gets
        // min(0.5, 0.1) and is drawn at 20 x 29.
        const double scale = std::min(100 / cover.size().width(), 29 / cover.size().height());
        cover.drawInRect(QRectF(3, 2, cover.size().width() * scale, cover.size().height() * scale), QRectF(),
                         platform::CompositingOperation::SourceOver, 1.0);
    }
    if (m_checked) {
        const platform::Image check = platform::Image::named(QStringLiteral("templatePopupItemCheck.png"));
        if (check.isValid()) {
            check.drawInRect(QRectF(QPointF(b.width() - 20, 12), check.size()), QRectF(),
                             platform::CompositingOperation::SourceOver, 1.0);
        } else {
            // Without the artwork a tick is stroked in about the same place.
            platform::BezierPath mark;
            mark.moveTo(QPointF(b.width() - 19, 17));
            mark.lineTo(QPointF(b.width() - 15, 21));
            mark.lineTo(QPointF(b.width() - 8, 12));
            if (platform::GraphicsContext *gc = platform::GraphicsContext::current()) {
                gc->setStrokeColor(platform::Color::white());
                mark.setLineWidth(2);
                mark.stroke();
            }
        }
    }
}

void QVTemplateStylePopUpListItem::drawRect(const QRectF &)
{
    platform::GraphicsContext *gc = platform::GraphicsContext::current();
    if (!gc)
        return;
    // Rendering the cache comes back into this method; the flag makes that inner call draw just
    // the content, without the highlight and without starting another cache.
    if (m_makingCache) {
        drawContent();
        return;
    }
    if (m_highlighted) {
        const platform::Image selector = platform::Image::named(QStringLiteral("blackPopUpSelector.png"));
        if (selector.isValid())
            selector.drawInRect(bounds(), QRectF(), platform::CompositingOperation::SourceOver, 1.0, true);
        else
            gc->fillRect(bounds(), platform::Color::fromBytes(44, 107, 204), platform::CompositingOperation::SourceOver);
    }
    if (m_cachedImage.isNull()) {
        // The content is laid out once, then only composited.
        m_makingCache = true;
        // The scale here must match the one given to fromQImage below, or the picture would have
        // the wrong size in points.
        m_cachedImage = imageOfBounds(2.0);
        m_makingCache = false;
    }
    platform::Image::fromQImage(m_cachedImage, 2.0)
        .drawInRect(bounds(), QRectF(), platform::CompositingOperation::SourceOver, 1.0, true);
}
