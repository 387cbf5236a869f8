/*
 * Draws the element's picture, or the localized words "Your Logo" in the same rectangle when there
 * is none; the words are never stored.
 */
#include "templates/FHDraggableLogoContainer.h"

#include "platform/foundation/StringTable.h"
#include "platform/graphics/StyledText.h"

FHDraggableLogoContainer::FHDraggableLogoContainer(const QRectF &frame) : FHDraggableImageContainer(frame) {}

void FHDraggableLogoContainer::drawSubview()
{
    if (drawElementImage())
        return;
    platform::StyledText(platform::localized(QStringLiteral("Your Logo"))).drawInRect(getInsideRectNoBorder());
}
