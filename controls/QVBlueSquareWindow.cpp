/*
 * A borderless floating window whose background picture is fitted to its size, with a document
 * view on top for the content. Each change of frame goes through setFrame, which makes the height
 * whole and then has updateBackgroundImage build a new picture if the size differs. The picture is
 * stretched in two steps, first in height and then in width, so that its corners keep their size.
 */
#include "controls/QVBlueSquareWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

#include "controls/QVBlueSquareWindowBackgroundView.h"
#include "kit/ZVGraphics.h"
#include "kit/ZVView.h"
#include "platform/graphics/Image.h"

using platform::Image;

// Uses the picture as it is and an unflipped document view. The constructor with a size flips the
// document view and fits the picture at once.
QVBlueSquareWindow::QVBlueSquareWindow() : platform::Window(QRectF(0, 0, 254, 177), Borderless)
{
    build(QSizeF(254, 177), false);
}

QVBlueSquareWindow::QVBlueSquareWindow(const QSizeF &size) : platform::Window(QRectF(QPointF(0, 0), size), Borderless)
{
    build(size, true);
    updateBackgroundImage();
}

QVBlueSquareWindow::~QVBlueSquareWindow() = default;

void QVBlueSquareWindow::build(const QSizeF &size, bool flippedDocument)
{
    setKind(Kind::Floating);
    setOpaque(false);
    // The background view decides whether a press on it moves the window.
    setMovableByWindowBackground(true);
    const QRectF bounds(QPointF(0, 0), size);
    m_backgroundView = new QVBlueSquareWindowBackgroundView(bounds);
    m_backgroundView->setImage(Image::named(QStringLiteral("popUpBlueSquareWindow.png")));
    m_backgroundView->setImageScaling(platform::ImageView::Scaling::None);
    m_backgroundView->setAutoresizingMask(platform::View::WidthSizable | platform::View::HeightSizable);
    setContentView(m_backgroundView);
    m_documentView = new ZVView(bounds);
    m_documentView->setAutoresizingMask(platform::View::WidthSizable | platform::View::HeightSizable);
    m_documentView->setFlipped(flippedDocument);
    m_backgroundView->addSubview(m_documentView);
}

// The window disposes of the view it had. Null is allowed and leaves the window without a document
// view. The frame and flipping of a new view are left as the caller set them.
void QVBlueSquareWindow::setDocumentView(ZVView *view)
{
    // Without this return, setting the present view again would schedule it for deletion while
    // still in use.
    if (view == m_documentView)
        return;
    if (m_documentView) {
        m_documentView->removeFromSuperview();
        // Deletion waits for the event loop, so a view may be replaced from within one of its own
        // handlers.
        m_documentView->deleteLater();
    }
    m_documentView = view;
    if (view)
        m_backgroundView->addSubview(view);
}

void QVBlueSquareWindow::setFrame(const QRectF &frame, bool display)
{
    // Painting is held back until the new frame and its picture are both in place.
    setUpdatesEnabled(false);
    QRectF f = frame;
    // A window at y = 50 asked for (10, 80, 254, 177.4) gets (10, 50, 254, 177): with a fractional
    // height the requested y is dropped. A whole height keeps the y that was asked for.
    const double rounded = double(std::round(float(f.height())));
    if (f.height() != rounded) {
        // The top edge stays where it is now.
        const QRectF current = this->frame();
        f = QRectF(f.x(), current.y(), f.width(), rounded);
    }
    platform::Window::setFrame(f);
    updateBackgroundImage();
    setUpdatesEnabled(true);
    if (display && contentView())
        contentView()->display();
}

void QVBlueSquareWindow::updateBackgroundImage()
{
    const QSizeF size = frame().size();
    const Image current = m_backgroundView->image();
    // A picture that already has the right size is kept, so moving the window costs no rebuild and
    // is not counted as one.
    if (current && current.size() == size)
        return;
    const Image source = Image::named(QStringLiteral("popUpBlueSquareWindow.png"));
    // If the picture cannot be found, the present background stays.
    if (!source)
        return;
    const double sw = source.size().width();
    const double sh = source.size().height();
    // Three bands of the picture, counted bottom-up as the picture is.
    const Image bottom = ZVGraphics::subImageFromImage(source, QRectF(0, 0, sw, capSize), source.isFlipped());
    const Image top = ZVGraphics::subImageFromImage(source, QRectF(0, sh - capSize, sw, capSize), source.isFlipped());
    const Image middle =
        ZVGraphics::subImageFromImage(source, QRectF(0, capSize, sw, sh - 2 * capSize), source.isFlipped());

    // Still as wide as the source, only the height is fitted here. With a capSize of 10, a source
    // 100 high and a window 160 high, the middle band grows from 80 to 140 and the top band starts
    // at 150. The height must exceed twice capSize to leave the middle any room.
    Image tall(QSizeF(sw, size.height()), 2.0);
    tall.lockFocus();
    bottom.drawInRect(QRectF(0, 0, sw, capSize), ZVGraphics::imageRect(bottom));
    middle.drawInRect(QRectF(0, capSize, sw, size.height() - 2 * capSize), ZVGraphics::imageRect(middle));
    top.drawInRect(QRectF(0, size.height() - capSize, sw, capSize), ZVGraphics::imageRect(top));
    tall.unlockFocus();

    // Now the width is fitted, with capSize kept at the left and right ends.
    m_backgroundView->setImage(ZVGraphics::resizeImage(tall, int(size.width()), int(capSize), int(capSize)));
    ++m_backgroundBuilds;
}

// A window of 254 by 177 on a screen of 1920 by 1080 gets (833, 451.5). Halves are not rounded,
// and a window larger than the screen gets a negative origin.
QPointF QVBlueSquareWindow::centeredOrigin(const QSizeF &screenSize, const QSizeF &windowSize)
{
    return QPointF((screenSize.width() - windowSize.width()) / 2, (screenSize.height() - windowSize.height()) / 2);
}

void QVBlueSquareWindow::moveToCenter()
{
    // Centres on the full geometry of the primary screen, with the space of task bars and docks
    // included, whichever screen the window is on.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QSizeF screenSize = screen ? QSizeF(screen->geometry().size()) : QSizeF();
    setFrameOrigin(centeredOrigin(screenSize, frame().size()));
}
