/*
 * Draws a client's picture or a placeholder, and lets the user replace or remove the picture. A
 * double click leads through showImagePicker() to a sheet whose answer comes back in
 * pictureTakerDidEnd(); that stores the picture and informs the change list, the owner's cue to
 * read image(). The open chooser is kept in file-wide variables, so the static methods can find or
 * cancel it without knowing the well. Informed targets may destroy the well, so a QPointer to it
 * is checked before its members are touched after such a call.
 */
#include "screens/clients/QVClientPhoto.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QPointer>

#include "app/QVDocument.h"
#include "app/QVGlobal.h"
#include "app/QVWindow.h"
#include "controls/QVTextField.h"
#include "kit/ZVGraphics.h"
#include "platform/foundation/StringTable.h"
#include "platform/ui/Event.h"
#include "platform/ui/OpenPanel.h"
#include "platform/ui/Window.h"

namespace {

// Becomes null by itself once the panel is destroyed. The panel goes through deleteLater(), so
// just after the sheet ends this can still be set while g_pictureTakerVisible is already false.
QPointer<platform::OpenPanel> g_pictureTaker;
QPointer<platform::Window> g_pictureTakerWindow;
bool g_pictureTakerVisible = false;

} // namespace

QVClientPhoto::QVClientPhoto(const QRectF &frame)
    : ZVView(frame), m_imageChanged(ZVActionList::list()), m_willShowImagePicker(ZVActionList::list()),
      m_willHideImagePicker(ZVActionList::list()), m_enterActions(ZVActionList::list()),
      m_mouseDownActions(ZVActionList::list())
{
    setFlipped(false);
    m_isCompany = false;
}

QVClientPhoto::~QVClientPhoto() = default;

void QVClientPhoto::setImage(const platform::Image &image)
{
    m_image = image;
    setNeedsDisplay(true);
}

void QVClientPhoto::setIsCompany(bool isCompany)
{
    m_isCompany = isCompany;
    setNeedsDisplay(true);
}

void QVClientPhoto::reload()
{
    setNeedsDisplay(true);
}

platform::OpenPanel *QVClientPhoto::sharedPictureTaker()
{
    return g_pictureTaker.data();
}

bool QVClientPhoto::isPictureTakerVisible()
{
    return g_pictureTakerVisible;
}

void QVClientPhoto::cancelPictureTaker()
{
    // The chooser is a dialog over the document's window; rejecting it ends
    // the sheet as a cancel.
    if (platform::Window *window = g_pictureTakerWindow.data()) {
        for (QFileDialog *dialog : window->findChildren<QFileDialog *>(Qt::FindDirectChildrenOnly))
            dialog->reject();
    }
}

platform::Image QVClientPhoto::pictureFromFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > MaxPictureFileSize)
        return platform::Image();
    QImageReader reader(path);
    // Turns the picture as its orientation data asks when it is read. size() still reports the
    // unturned sides, which makes no difference below because width and height share one limit.
    reader.setAutoTransform(true);
    // Asked before read(), so a picture with too long a side is refused without decoding its
    // pixels: 8192 by 8192 passes, 8193 by 10 does not. A format that cannot tell its size in
    // advance gives an invalid one and is refused too.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > MaxPictureSide || size.height() > MaxPictureSide)
        return platform::Image();
    const QImage image = reader.read();
    if (image.isNull())
        return platform::Image();
    return platform::Image::fromQImage(image);
}

void QVClientPhoto::showImagePicker()
{
    QPointer<QVClientPhoto> self(this);
    m_willShowImagePicker->inform(this);
    if (!self)
        return;
    auto *panel = new platform::OpenPanel(this);
    panel->setAllowsMultipleSelection(false);
    panel->setTitle(platform::localized(QStringLiteral("Choose a Picture")));
    panel->setAllowedFileTypes({QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                QStringLiteral("gif"), QStringLiteral("bmp"), QStringLiteral("tif"),
                                QStringLiteral("tiff"), QStringLiteral("webp")});
    g_pictureTaker = panel;
    g_pictureTakerVisible = true;
    // The sheet goes on the main window of the well's own document: the
    // current document may be another one (the preferences' document).
    QVDocument *document = QVGlobal::documentForView(this);
    if (!document)
        document = QVGlobal::currentDocument();
    platform::Window *sheetWindow = document ? document->mainWindow() : nullptr;
    g_pictureTakerWindow = sheetWindow;
    QPointer<platform::OpenPanel> guard(panel);
    // The callback runs after this method has returned, so it holds guarded pointers: the well or
    // the panel may be gone by then. The visible flag is cleared first, so targets informed by
    // pictureTakerDidEnd() already see the chooser as closed.
    panel->beginSheetModalForWindow(sheetWindow, [self, guard](int response) {
        g_pictureTakerVisible = false;
        platform::Image picked;
        if (guard && response == PickerConfirmed && !guard->urls().isEmpty())
            picked = pictureFromFile(guard->urls().constFirst().toLocalFile());
        // Deletion waits for the event loop, because the panel may still be running the code that
        // called this.
        if (guard)
            guard->deleteLater();
        if (self)
            self->pictureTakerDidEnd(response, picked);
    });
}

void QVClientPhoto::pictureTakerDidEnd(int returnCode, const platform::Image &picked)
{
    QPointer<QVClientPhoto> self(this);
    // Informed after a cancel as well, and before the new picture is stored, so image() still
    // gives the old one here.
    m_willHideImagePicker->inform(this);
    if (!self)
        return;
    // A confirmed file that could not be read arrives as a null picture and leaves the present one
    // in place.
    if (returnCode != PickerConfirmed || picked.isNull())
        return;
    // The well keeps its own flattened copy of the picture.
    QImage flat(picked.toQImage().convertToFormat(QImage::Format_ARGB32_Premultiplied));
    setImage(platform::Image::fromQImage(flat));
    m_imageChanged->inform(this);
    if (self)
        setNeedsDisplay(true);
}

void QVClientPhoto::mouseDown(const platform::Event &)
{
    // Neither the kit view nor the row underneath sees the press.
    m_mouseDownActions->inform(this);
}

void QVClientPhoto::mouseUp(const platform::Event &event)
{
    // Exactly the second click of a series opens the chooser. The second release must also fall
    // inside the well, or nothing opens.
    if (event.clickCount() != 2) {
        ZVView::mouseUp(event);
        return;
    }
    const QPointF point = convertPointFromView(event.locationInWindow(), nullptr);
    if (!bounds().contains(point))
        return;
    showImagePicker();
}

void QVClientPhoto::keyDown(const platform::Event &event)
{
    switch (event.keyCode()) {
    case platform::Event::KeyDelete:
    case platform::Event::KeyForwardDelete: {
        QPointer<QVClientPhoto> self(this);
        // A null image makes drawRect() show the placeholder again. setImage() informs nobody, so
        // the change list is informed separately.
        setImage(platform::Image());
        m_imageChanged->inform(this);
        if (self)
            setNeedsDisplay(true);
        return;
    }
    case platform::Event::KeyReturn:
    case platform::Event::KeyEnter:
        m_enterActions->inform(this);
        return;
    default:
        ZVView::keyDown(event);
    }
}

bool QVClientPhoto::becomeFirstResponder()
{
    // The focus frame is part of drawRect(), so gaining or losing focus needs a repaint.
    setNeedsDisplay(true);
    return true;
}

bool QVClientPhoto::resignFirstResponder()
{
    setNeedsDisplay(true);
    return true;
}

void QVClientPhoto::drawRect(const QRectF &)
{
    const QRectF b = bounds();
    const bool flipped = isFlipped();
    if (platform::Window *w = window(); w && w->firstResponder() == this)
        QVTextField::drawNineParts(QStringLiteral("whiteFR"), b, flipped);
    if (m_image.isNull()) {
        const platform::Image placeholder =
            platform::Image::named(m_isCompany ? QStringLiteral("photoCompany.png") : QStringLiteral("photoClient.png"));
        ZVGraphics::draw(placeholder, QRectF(4, 4, b.width() - 8, b.height() - 8), flipped);
        return;
    }
    // The picture is inset by 6 on each side, the placeholder by 4: in a well of 60 by 60 the
    // picture takes 48 by 48. The border is drawn last so that it lies over the picture.
    ZVGraphics::draw(m_image, QRectF(6, 6, b.width() - 12, b.height() - 12), flipped);
    ZVGraphics::draw(platform::Image::named(QStringLiteral("photoBorder.png")), QPointF(4, 4), flipped);
}
