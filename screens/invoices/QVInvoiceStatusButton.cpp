/*
 * Shows an invoice's status as the selected item of a blue pop-up and paints the matching bulb
 * into the pop-up's background. Statuses run from 1 to 3 and item indexes from 0 to 2, and two
 * static functions convert between them, so setting status 3 selects index 2 and reading it back
 * gives 3. The bulb is chosen from the selection, so the selection has to be set before the images
 * are updated.
 */
#include "screens/invoices/QVInvoiceStatusButton.h"


#include "kit/ZVGraphics.h"
#include "kit/ZVImage.h"
#include "platform/foundation/StringTable.h"
#include "platform/graphics/Image.h"
#include "platform/ui/MenuItem.h"

using platform::Image;

QVInvoiceStatusButton::QVInvoiceStatusButton(const QRectF &frame) : QVBluePopUp(frame)
{
    setItems({platform::localized(QStringLiteral("Draft")), platform::localized(QStringLiteral("Sent")),
              platform::localized(QStringLiteral("Paid"))});
    setRepresentedObjects({1, 2, 3});
    setStatus(1);
}

QVInvoiceStatusButton::~QVInvoiceStatusButton() = default;

qint64 QVInvoiceStatusButton::indexForStatus(qint64 status)
{
    // A number other than 2 or 3 falls through to Draft, so 0 or 7 selects index 0 and reads back
    // as 1.
    if (status == 2)
        return 1;
    if (status == 3)
        return 2;
    return 0;
}

qint64 QVInvoiceStatusButton::statusForIndex(qint64 index)
{
    if (index == 1)
        return 2;
    if (index == 2)
        return 3;
    return 1;
}

QString QVInvoiceStatusButton::bulbImageName(qint64 status)
{
    if (status == 2)
        return QStringLiteral("statusSentBulb.png");
    if (status == 3)
        return QStringLiteral("statusPaidBulb.png");
    return QStringLiteral("statusDraftBulb.png");
}

void QVInvoiceStatusButton::setStatus(qint64 status)
{
    setSelectedIndex(indexForStatus(status));
    updateImages();
}

qint64 QVInvoiceStatusButton::status() const
{
    return statusForIndex(selectedIndex());
}

void QVInvoiceStatusButton::updateImages()
{
    // The base class goes first, because the bulb is added to the picture the background view
    // holds afterwards.
    QVBluePopUp::updateImages();
    ZVImage *view = background();
    if (!view)
        return;
    // The background is a fresh picture of this button alone, so painting
    // the bulb into it touches no other user of the blue artwork.
    Image picture = view->image();
    const Image bulb = Image::named(bulbImageName(status()));
    // With either picture missing the background stays as the base class left it.
    if (!picture || !bulb)
        return;
    picture = picture.copy();
    picture.lockFocus();
    ZVGraphics::draw(bulb, bulbOrigin(), isFlipped());
    picture.unlockFocus();
    view->setImage(picture);
}

void QVInvoiceStatusButton::itemChanged(QObject *sender)
{
    auto *item = qobject_cast<platform::MenuItem *>(sender);
    if (!item)
        return;
    // The bulb shows the new status before anyone listening saves it.
    setSelectedIndex(item->representedObject().toLongLong());
    updateImages();
    valueChangedActions()->inform(this);
}
