#include "screens/projects/QVProjectStatusButton.h"

#include "kit/ZVImage.h"
#include "platform/foundation/StringTable.h"
#include "platform/ui/MenuItem.h"
#include "screens/projects/QVProjectArtwork.h"

#include <QImage>
#include <QPainter>

QVProjectStatusButton::QVProjectStatusButton(const QRectF &frame) : QVBluePopUp(frame)
{
    setItems({platform::localized(QStringLiteral("Draft")), platform::localized(QStringLiteral("Active")),
              platform::localized(QStringLiteral("Closed"))});
    setRepresentedObjects({qint64(1), qint64(2), qint64(3)});
    setStatus(1);
}

QVProjectStatusButton::~QVProjectStatusButton() = default;

QString QVProjectStatusButton::bulbImageName(qint64 status)
{
    switch (status) {
    case 2:
        return QStringLiteral("statusPaidBulb.png");
    case 3:
        return QStringLiteral("statusClosedBulb.png");
    default:
        return QStringLiteral("statusDraftBulb.png");
    }
}

void QVProjectStatusButton::setStatus(qint64 status)
{
    m_status = status;
    setSelectedIndex(status == 2 ? 1 : status == 3 ? 2 : 0);
    updateImages();
}

qint64 QVProjectStatusButton::status() const
{
    switch (selectedIndex()) {
    case 1:
        return 2;
    case 2:
        return 3;
    default:
        return 1;
    }
}

void QVProjectStatusButton::updateImages()
{
    QVBluePopUp::updateImages();
    ZVImage *target = background();
    if (!target)
        return;
    const platform::Image base = target->image();
    const platform::Image bulb = QVProjectArtwork::imageNamed(bulbImageName(status()));
    if (!base.isValid() || !bulb.isValid())
        return;
    QImage pixels = base.toQImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const double scale = base.size().width() > 0 ? pixels.width() / base.size().width() : 1.0;
    {
        QPainter painter(&pixels);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.scale(scale, scale);
        // The picture is top-down like the button itself.
        painter.drawImage(QRectF(QPointF(10, 6), bulb.size()), bulb.toQImage());
    }
    target->setImage(platform::Image::fromQImage(pixels, scale));
}

void QVProjectStatusButton::itemChanged(QObject *sender)
{
    auto *item = qobject_cast<platform::MenuItem *>(sender);
    if (!item)
        return;
    setSelectedIndex(item->representedObject().toLongLong());
    updateImages();
    valueChangedActions()->inform(this);
}
