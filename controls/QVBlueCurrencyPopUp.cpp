/*
 * Restyles the currency pop-up through two overrides that pass blue-header colours and picture
 * names to the base class's own builders, adding no state.
 */
#include "controls/QVBlueCurrencyPopUp.h"

#include "platform/graphics/Color.h"

using platform::Color;

QVBlueCurrencyPopUp::QVBlueCurrencyPopUp(const QRectF &frame) : QVCurrencyPopUp(frame)
{
}

QVBlueCurrencyPopUp::~QVBlueCurrencyPopUp() = default;

void QVBlueCurrencyPopUp::updateMenu()
{
    buildMenu(Color::deviceRGB(1, 1, 1, 1), Color::deviceRGB(0, 0, 0, 0.3));
}

void QVBlueCurrencyPopUp::updateImages()
{
    updateImagesNamed(QStringLiteral("bluePopUp.png"), QStringLiteral("bluePopUpPressed.png"));
}
