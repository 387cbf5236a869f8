/*
 * Draws a palette item and turns a mouse press into a drag or a click that changes the invoice
 * canvas. A press clears m_dragged, the first movement sets it, and the release clicks only if it
 * is still clear. The tag selects the title and is the value sent to the canvas or put on the
 * pasteboard. The active flag switches the look, blocks dragging and makes a click remove the
 * element instead of adding it.
 */
#include "templates/FHDraggableView.h"

#include "templates/FHDraggableMenuImageView.h"
#include "templates/FHInvoiceElementsView.h"
#include "templates/FHInvoiceTemplateView.h"

#include "platform/foundation/Pasteboard.h"
#include "platform/foundation/StringTable.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Shadow.h"
#include "platform/graphics/StyledText.h"
#include "platform/ui/DraggingSession.h"
#include "platform/ui/Event.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/Window.h"

#include <QMimeData>
#include <QPixmap>
#include <QPointer>

FHDraggableView::FHDraggableView(const QRectF &frame) : platform::View(frame) {}

QString FHDraggableView::titleForTag(int tag)
{
    const char *title = nullptr;
    switch (tag) {
    case 1:
        title = "Shape";
        break;
    case 2:
        title = "Total Amounts";
        break;
    case 3:
        title = "Invoice Number";
        break;
    case 4:
        title = "Invoice Date";
        break;
    case 5:
        title = "Due Date";
        break;
    case 6:
        title = "Your Info";
        break;
    case 7:
        title = "Your Address";
        break;
    case 8:
        title = "Your Logo";
        break;
    case 9:
        title = "Client Info";
        break;
    case 10:
        title = "Client Address";
        break;
    case 11:
        title = "Page Number";
        break;
    case 13:
        title = "Invoice Items";
        break;
    case 14:
        title = "Invoice Comments";
        break;
    case 15:
        title = "Purchase Order";
        break;
    default:
        // Reached by tags without a case, among them 12 and the initial 0. This title is returned
        // as it is, while the others go through the string table.
        return QStringLiteral("Custom Text");
    }
    return platform::localized(QString::fromLatin1(title));
}

void FHDraggableView::setIsActive(bool active)
{
    m_isActive = active;
    setNeedsDisplay(true);
}

void FHDraggableView::drawRect(const QRectF &)
{
    platform::GraphicsContext *gc = platform::GraphicsContext::current();
    if (!gc)
        return;
    const QRectF b = bounds();
    const QString prefix = m_isActive ? QStringLiteral("templateItemActive") : QStringLiteral("templateItem");
    const platform::Image left = platform::Image::named(prefix + QStringLiteral("Left.png"));
    const platform::Image center = platform::Image::named(prefix + QStringLiteral("Center.png"));
    const platform::Image right = platform::Image::named(prefix + QStringLiteral("Right.png"));
    // All three pictures are needed; if one is missing, the item is drawn as a plain rounded
    // rectangle instead.
    if (left.isValid() && center.isValid() && right.isValid()) {
        const double lw = left.size().width();
        const double rw = right.size().width();
        left.drawInRect(QRectF(0, 0, lw, b.height()), QRectF(), platform::CompositingOperation::SourceOver, 1.0);
        // Only the middle piece stretches: an item 161 wide with end pieces of 10 points each
        // leaves it 141.
        center.drawInRect(QRectF(lw, 0, b.width() - lw - rw, b.height()), QRectF(),
                          platform::CompositingOperation::SourceOver, 1.0);
        right.drawInRect(QRectF(b.width() - rw, 0, rw, b.height()), QRectF(), platform::CompositingOperation::SourceOver,
                         1.0);
    } else {
        gc->setFillColor(m_isActive ? platform::Color::fromBytes(61, 133, 198) : platform::Color::fromBytes(104, 118, 133));
        platform::BezierPath::roundedRect(b.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4).fill();
    }
    platform::TextAttributes attributes;
    attributes.font = platform::Font::named(QStringLiteral("MyriadPro-Regular"), 12);
    // The named font may not be installed, and the text must be measured and drawn with one that
    // exists.
    if (attributes.font.isNull())
        attributes.font = platform::Font::systemFont(12);
    attributes.color = platform::Color::white();
    attributes.alignment = platform::TextAlignment::Center;
    attributes.shadow = platform::Shadow(QSizeF(0, -1), 0, platform::Color::black().withAlphaComponent(0.35));
    // The title sits 9 points below the item's top in unflipped terms: its
    // text is centred in the lower part of the item.
    const double textHeight = platform::StyledText::sizeOfString(getTitle(), attributes).height();
    // Centred on the measured height, with two spare points: in an item 21 high, a text 15 high
    // starts at 3 and gets a rectangle 17 high.
    platform::StyledText(getTitle(), attributes)
        .drawInRect(QRectF(0, (b.height() - textHeight) / 2, b.width(), textHeight + 2));
}

QImage FHDraggableView::imageForDrag()
{
    const QImage drawn = imageOfBounds(1.0);
    // Opacity applies to what a painter draws, so the item is painted a second time, at 70
    // percent, onto an image that starts fully transparent.
    QImage faded(drawn.size(), QImage::Format_ARGB32_Premultiplied);
    faded.fill(Qt::transparent);
    QPainter painter(&faded);
    painter.setOpacity(0.7);
    painter.drawImage(0, 0, drawn);
    // Ended before the image is returned, so that no painter is still active on it.
    painter.end();
    return faded;
}

void FHDraggableView::mouseDown(const platform::Event &)
{
    // Reset on each press, so a drag whose release never reached this view cannot swallow the next
    // click.
    m_dragged = false;
    if (m_tag == 1)
        showShapeMenu();
}

void FHDraggableView::showShapeMenu()
{
    // Made afresh on every press; its entries start the drags themselves.
    m_shapeMenu = std::make_unique<platform::Menu>();
    m_shapeMenu->setAutoenablesItems(false);
    // titleForTag has no case for these tags, so each entry is given its title explicitly.
    const struct {
        const char *title;
        int tag;
    } entries[] = {{"Rounded Rectangle", 20}, {"Rectangle", 21}, {"Oval", 22}};
    for (const auto &entry : entries) {
        auto *item = new platform::MenuItem(QString::fromLatin1(entry.title));
        auto *view = new FHDraggableMenuImageView(QRectF(0, 0, 150, 36));
        view->setTag(entry.tag);
        view->setTitle(QString::fromLatin1(entry.title));
        item->setView(view);
        m_shapeMenu->addItem(item);
    }
    // The menu is complete by now, so shapeMenu() returns it even when the item is in no palette
    // or window and nothing pops up.
    platform::View *palette = superview();
    platform::Window *w = window();
    if (!palette || !w)
        return;
    // Below the item's bottom left corner, two points to its left.
    const QPointF anchor = palette->convertPointToView(QPointF(frame().x() - 2, frame().y() + frame().height()), nullptr);
    // The call takes an event, so a left press is made up at the anchor. An item with frame (10,
    // 40, 161, 21) has its anchor at (8, 61) in the palette, before conversion.
    platform::Menu::popUpContextMenu(m_shapeMenu.get(),
                                     platform::Event::mouseEvent(platform::Event::LeftMouseDown, anchor, 0, w, 1),
                                     w->contentView());
}

void FHDraggableView::mouseDragged(const platform::Event &)
{
    if (m_dragged)
        return;
    // Set before the active check: moving the mouse on a placed item starts no drag, but it still
    // counts as one, so the release does not remove the element.
    m_dragged = true;
    if (m_isActive)
        return;
    platform::Pasteboard pasteboard;
    pasteboard.declareTypes({FHInvoiceTemplateView::ElementsDragType}, this);
    // The tag travels as decimal text, for example "8" for tag 8, and whoever takes the drop has
    // to parse it back into a number.
    pasteboard.setData(QByteArray::number(m_tag), FHInvoiceTemplateView::ElementsDragType);
    platform::DraggingSession::run(this, pasteboard.takeMimeData(), QPixmap::fromImage(imageForDrag()), QPoint(0, 0),
                                   Qt::CopyAction, Qt::CopyAction);
}

void FHDraggableView::mouseUp(const platform::Event &)
{
    // The click changes the canvas, and that may delete this item. The guard then turns null, and
    // m_dragged is left alone.
    QPointer<FHDraggableView> guard(this);
    if (!m_dragged)
        click();
    if (guard)
        m_dragged = false;
}

void FHDraggableView::click()
{
    // Needs the palette as the direct superview, with a canvas attached to it; in any other place
    // a click does nothing.
    auto *palette = dynamic_cast<FHInvoiceElementsView *>(superview());
    FHInvoiceTemplateView *canvas = palette ? palette->templateView() : nullptr;
    if (!canvas)
        return;
    if (m_isActive)
        canvas->removeElementWithTag(m_tag);
    else
        canvas->addElementWithTag(m_tag);
}
