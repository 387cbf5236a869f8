/*
 * Lays out a fixed column of draggable items and marks those whose tag also belongs to an element
 * showing on the canvas. awakeFromNib() has to run first, because the items are kept as subviews
 * and the lookups scan those. The canvas has to be set before updateAllActiveItems() can find
 * placed elements.
 */
#include "templates/FHInvoiceElementsView.h"

#include "templates/FHDraggableContainer.h"
#include "templates/FHDraggableView.h"
#include "templates/FHInvoiceTemplateView.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"

#include <QSet>
#include <cmath>

FHInvoiceElementsView::FHInvoiceElementsView(const QRectF &frame) : platform::View(frame) {}

QList<int> FHInvoiceElementsView::itemTags()
{
    return {3, 15, 4, 5, 6, 8, 9, 13, 2, 11, 14};
}

QRectF FHInvoiceElementsView::itemFrame(int row, double paletteWidth)
{
    // Rows start at 17 and are 27 apart, so row 0 is at y 17 and row 10 at 287. Flooring half the
    // gap keeps x a whole number.
    return QRectF(std::floor((paletteWidth - FHDraggableView::Width) / 2) - 18, 17 + 27 * row, FHDraggableView::Width,
                  FHDraggableView::Height);
}

void FHInvoiceElementsView::awakeFromNib()
{
    // Stops a second call from stacking duplicates on the items.
    if (!items().isEmpty())
        return;
    const QList<int> tags = itemTags();
    for (int row = 0; row < tags.size(); ++row) {
        auto *item = new FHDraggableView(itemFrame(row, frame().width()));
        item->setTag(tags.at(row));
        addSubview(item);
    }
}

QList<FHDraggableView *> FHInvoiceElementsView::items() const
{
    QList<FHDraggableView *> list;
    for (platform::View *view : subviews())
        if (auto *item = dynamic_cast<FHDraggableView *>(view))
            list.append(item);
    return list;
}

FHDraggableView *FHInvoiceElementsView::itemWithTag(int tag) const
{
    for (FHDraggableView *item : items())
        if (item->tag() == tag)
            return item;
    return nullptr;
}

FHInvoiceTemplateView *FHInvoiceElementsView::templateView() const
{
    // Null once the canvas is destroyed, because m_templateView is a QPointer; callers have to
    // check.
    return dynamic_cast<FHInvoiceTemplateView *>(m_templateView.data());
}

void FHInvoiceElementsView::setTemplateView(FHInvoiceTemplateView *view)
{
    m_templateView = view;
}

// Switches matching items on and leaves the others as they are; updateAllActiveItems() is what
// switches items off.
void FHInvoiceElementsView::activatePropertyWithTag(int tag)
{
    for (FHDraggableView *item : items())
        if (item->tag() == tag)
            item->setIsActive(true);
}

void FHInvoiceElementsView::updateAllActiveItems()
{
    // Placed is what shows on the page: an element beyond the paper's edges
    // is drawn nowhere, and a click on its item places it on the page.
    QSet<int> placed;
    // Without a canvas the set stays empty, so the loop below switches the items off. Several
    // elements with one tag count once.
    if (FHInvoiceTemplateView *canvas = templateView())
        for (FHDraggableContainer *view : canvas->elementViews())
            if (canvas->showsOnPage(view))
                placed.insert(view->tag());
    for (FHDraggableView *item : items())
        item->setIsActive(placed.contains(item->tag()));
}

void FHInvoiceElementsView::drawRect(const QRectF &)
{
    platform::GraphicsContext *gc = platform::GraphicsContext::current();
    if (!gc)
        return;
    const QRectF b = bounds();
    gc->fillRect(b, platform::Color::deviceRGB(84 / 255.0, 98 / 255.0, 112 / 255.0, 1),
                 platform::CompositingOperation::SourceOver);
    const platform::Image separator = platform::Image::named(QStringLiteral("templateSeparator.png"));
    if (separator.isValid())
        separator.drawInRect(QRectF(0, 0, b.width(), 2), QRectF(), platform::CompositingOperation::SourceOver, 1.0, true);
    else
        gc->fillRect(QRectF(0, 0, b.width(), 1), platform::Color::fromBytes(60, 70, 82),
                     platform::CompositingOperation::SourceOver);
    // Painted last, so it darkens the left edge over both background and separator; 0.25 * 0.4
    // gives an alpha of 0.1.
    gc->fillRect(QRectF(0, 0, 4, b.height()), platform::Color::black().withAlphaComponent(0.25 * 0.4),
                 platform::CompositingOperation::SourceOver);
}
