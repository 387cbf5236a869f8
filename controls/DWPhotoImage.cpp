/*
 * Keeps the bare photo apart from the framed picture composed of it, and hands only the latter to
 * the base image view. A drop and the file chooser both read through imageFromLocalFile, then call
 * setCurrentImage and inform the action list; a right click takes the same path with a null image.
 * The flag m_withDrop gates drags, hit testing and left clicks together. Where control leaves the
 * view and comes back, a QPointer tells whether the view still exists.
 */
#include "controls/DWPhotoImage.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPointer>
#include <QUrl>
#include <cmath>

#include "kit/ZVGraphics.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Event.h"
#include "platform/ui/OpenPanel.h"
#include "platform/ui/Window.h"

using platform::Image;

namespace {

// One test shared by all wells, built on first use. Until one is installed the function is empty
// and tests false.
DWPhotoImage::VersionsBrowsingTest &versionsBrowsingTest()
{
    static DWPhotoImage::VersionsBrowsingTest test;
    return test;
}

// The one local file a drag carries; empty when it carries none or several,
// or anything that is not a local file.
QString singleLocalFile(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return QString();
    const QList<QUrl> urls = data->urls();
    // The size is tested first, so constFirst is never asked of an empty list.
    if (urls.size() != 1 || !urls.constFirst().isLocalFile())
        return QString();
    return urls.constFirst().toLocalFile();
}

} // namespace

DWPhotoImage::DWPhotoImage(const QRectF &frame)
    : ImageView(frame), m_imageChangedActions(std::make_unique<ZVActionList>())
{
    awakeFromNib();
}

DWPhotoImage::~DWPhotoImage() = default;

// Calling this again empties the well, since it sets a null image; no listener is informed.
void DWPhotoImage::awakeFromNib()
{
    m_withDrop = true;
    setAcceptDrops(true);
    setCurrentImage(Image());
}

void DWPhotoImage::setAllowsDrop(bool allows)
{
    m_withDrop = allows;
    if (platform::Window *w = window())
        w->invalidateCursorRectsForView(this);
}

void DWPhotoImage::setVersionsBrowsingTest(VersionsBrowsingTest test)
{
    versionsBrowsingTest() = std::move(test);
}

// The framed picture is composed at the size the view has at the time of the call.
void DWPhotoImage::setCurrentImage(const Image &image)
{
    m_currentImage = image;
    if (image.isValid())
        setImage(borderedImageFromImage(image));
    else
        setImage(Image::named(QStringLiteral("photo_frame_none")));
}

// Up to and including a width of 90 the margins are uneven. A well of 80 by 80 gives the box (8,
// 7, 64, 69); one of 100 by 100 gives (4, 4, 92, 92).
QRectF DWPhotoImage::boxForWell(const QSizeF &well)
{
    double left = 8, right = 8, top = 4, bottom = 7;
    if (well.width() > 90)
        left = right = top = bottom = 4;
    return QRectF(left, bottom, well.width() - left - right, well.height() - top - bottom);
}

QRectF DWPhotoImage::photoRectInWell(const QSizeF &well, const QSizeF &photo)
{
    const QRectF box = boxForWell(well);
    // Guards the division below against a zero side.
    if (photo.width() <= 0 || photo.height() <= 0)
        return QRectF(box.topLeft(), QSizeF(0, 0));
    // In a 100 by 100 well, a photo of 184 by 92 gets the scale 92 / 184 = 0.5, so it becomes 92
    // by 46 at (4, 27). A small photo is enlarged, as the scale has no upper limit.
    const double scale = photo.height() > photo.width() ? box.height() / photo.height() : box.width() / photo.width();
    const double w = std::floor(photo.width() * scale);
    const double h = std::floor(photo.height() * scale);
    return QRectF(box.x() + (box.width() - w) / 2, box.y() + (box.height() - h) / 2, w, h);
}

Image DWPhotoImage::borderedImageFromImage(const Image &photo) const
{
    const QSizeF well = frame().size();
    // Twice the pixels of the well, sharp on high-density screens.
    Image framed(well, 2.0);
    // Returns before lockFocus, so that each lock has its unlock.
    if (framed.isNull())
        return framed;
    framed.lockFocus();
    // Without a valid photo the result is the frame alone.
    if (photo.isValid())
        photo.drawInRect(photoRectInWell(well, photo.size()), QRectF(), platform::CompositingOperation::SourceOver, 1.0,
                         false);
    const Image border = Image::named(QStringLiteral("photo_frame"));
    if (border)
        ZVGraphics::draw(border, QPointF(0, 0), false);
    framed.unlockFocus();
    return framed;
}

Qt::DropAction DWPhotoImage::draggingEntered(const QMimeData *) const
{
    // Calling an empty std::function throws, so the test is run only when there is one. The
    // dragged data is not looked at here: a drag of the wrong kind is refused at the drop.
    const bool browsing = versionsBrowsingTest() && versionsBrowsingTest()(this);
    return !browsing && m_withDrop ? Qt::CopyAction : Qt::IgnoreAction;
}

bool DWPhotoImage::performDragOperation(const QMimeData *data)
{
    const QString path = singleLocalFile(data);
    if (path.isEmpty())
        return false;
    const Image image = imageFromLocalFile(path);
    if (!image.isValid())
        return false;
    // Reached only with a valid picture, so a refused drop leaves the old photo. The photo is set
    // before listeners are informed, so they read the new one.
    setCurrentImage(image);
    m_imageChangedActions->inform(this);
    return true;
}

Image DWPhotoImage::imageFromLocalFile(const QString &path)
{
    if (path.isEmpty())
        return Image();
    // Only plain files (a link counts as what it leads to): a device or a pipe
    // would be read without end.
    const QFileInfo info(path);
    // The size is checked before anything is read; a file of exactly the maximum still passes.
    if (!info.exists() || !info.isFile() || !info.isReadable() || info.size() > maximumFileBytes)
        return Image();
    const Image image = Image::fromFile(info.absoluteFilePath());
    return image.isValid() ? image : Image();
}

void DWPhotoImage::rightMouseDown(const platform::Event &event)
{
    // Taken before the photo is cleared, so that a right click on an empty well informs nobody.
    const bool hadPhoto = m_currentImage.isValid();
    setCurrentImage(Image());
    QPointer<DWPhotoImage> self(this);
    ImageView::rightMouseDown(event);
    if (self && hadPhoto)
        m_imageChangedActions->inform(this);
}

void DWPhotoImage::mouseUp(const platform::Event &event)
{
    const QPointF p = convertPointFromView(event.locationInWindow(), nullptr);
    QPointer<DWPhotoImage> self(this);
    // A release outside the view or the second click of a double click opens no chooser, but still
    // reaches the base class.
    if (bounds().contains(p) && m_withDrop && event.clickCount() == 1)
        beginPictureTaker();
    if (self)
        ImageView::mouseUp(event);
}

platform::View *DWPhotoImage::hitTest(const QPointF &pointInSuperview)
{
    // With drops off no point hits the view, whatever the base class would find.
    return m_withDrop ? ImageView::hitTest(pointInSuperview) : nullptr;
}

void DWPhotoImage::beginPictureTaker()
{
    auto *panel = new platform::OpenPanel(this);
    panel->setAllowsMultipleSelection(false);
    panel->setAllowedFileTypes({QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                QStringLiteral("tif"), QStringLiteral("tiff"), QStringLiteral("gif"),
                                QStringLiteral("bmp"), QStringLiteral("webp")});
    // The handler may run after the view or the panel is gone, so it holds both weakly and tests
    // each before use.
    QPointer<DWPhotoImage> self(this);
    QPointer<platform::OpenPanel> guard(panel);
    panel->beginSheetModalForWindow(window(), [self, guard](int response) {
        Image chosen;
        if (response == platform::SavePanel::OK && guard)
            chosen = imageFromLocalFile(guard->url().isLocalFile() ? guard->url().toLocalFile() : QString());
        // Deleted later, not at once, because the panel may still be running the code that called
        // this handler.
        if (guard)
            guard->deleteLater();
        if (self)
            self->pictureTakerDidEnd(response, chosen);
    });
}

void DWPhotoImage::pictureTakerDidEnd(int returnCode, const Image &outputImage)
{
    // A file that could not be read arrives with OK and a null image, hence both tests.
    if (returnCode != 1 || !outputImage.isValid())
        return;
    setCurrentImage(outputImage);
    m_imageChangedActions->inform(this);
}

void DWPhotoImage::dragEnterEvent(QDragEnterEvent *event)
{
    if (draggingEntered(event->mimeData()) == Qt::CopyAction) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void DWPhotoImage::dragMoveEvent(QDragMoveEvent *event)
{
    // Asked again on each move, so that switching drops off in the middle of a drag takes effect.
    if (draggingEntered(event->mimeData()) == Qt::CopyAction) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void DWPhotoImage::dropEvent(QDropEvent *event)
{
    if (draggingEntered(event->mimeData()) != Qt::CopyAction) {
        event->ignore();
        return;
    }
    if (performDragOperation(event->mimeData())) {
        // Reports a copy whatever the source proposed; told of a move, a source may delete its
        // original.
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}
