/*
 * Paints a background picture over the bounds and a thin grey line across it, keeping no state of
 * its own.
 */
#include "screens/projects/QVProjectTableViewCornerView.h"

#include "kit/ZVGraphics.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/GraphicsContext.h"
#include "screens/projects/QVProjectArtwork.h"

QVProjectTableViewCornerView::QVProjectTableViewCornerView(const QRectF &frame) : platform::View(frame) {}

QVProjectTableViewCornerView::~QVProjectTableViewCornerView() = default;

void QVProjectTableViewCornerView::drawRect(const QRectF &)
{
    ZVGraphics::draw(QVProjectArtwork::imageNamed(QStringLiteral("tableViewSortBackground.png")), bounds(), true);
    // Drawn after the picture so the line stays on top; in flipped coordinates it covers 1 to 2
    // points below the top edge.
    if (platform::GraphicsContext *context = platform::GraphicsContext::current())
        context->fillRect(QRectF(0, 1, bounds().width(), 1), platform::Color::fromBytes(162, 170, 174),
                          platform::CompositingOperation::SourceOver);
}
