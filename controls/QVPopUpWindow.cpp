/*
 * Builds a borderless floating panel from two stacked views, a background that paints the frame
 * and a flipped document view over it for the owner's controls. Both start at the window's size
 * and are set to stretch with it. The methods that show, centre or redraw the panel each go
 * through blurIfNeeded, so translucency is asked for again if it has been lost.
 */
#include "controls/QVPopUpWindow.h"

#include <QGuiApplication>
#include <QScreen>

#include "controls/QVPopUpWindowView.h"
#include "kit/ZVView.h"
#include "platform/ui/View.h"

QVPopUpWindow::QVPopUpWindow(const QSizeF &size)
    : platform::Window(QRectF(QPointF(0, 0), size), Borderless)
{
    // Floating above the document windows, at the pop-up menus' level.
    setKind(Kind::Floating);
    setOpaque(false);

    const QRectF bounds(QPointF(0, 0), size);
    m_backgroundView = new QVPopUpWindowView(bounds);
    m_backgroundView->setAutoresizingMask(platform::View::WidthSizable | platform::View::HeightSizable);
    m_backgroundView->setMouseCanMoveWindow(true);
    setContentView(m_backgroundView);

    m_documentView = new ZVView(bounds);
    m_documentView->setFlipped(true);
    m_documentView->setMouseCanMoveWindow(true);
    m_documentView->setAutoresizingMask(platform::View::WidthSizable | platform::View::HeightSizable);
    m_backgroundView->addSubview(m_documentView);
}

QVPopUpWindow::~QVPopUpWindow() = default;

// Tests the widget attribute first, so the request is made only while the window is not yet
// translucent.
void QVPopUpWindow::blurIfNeeded()
{
    if (!testAttribute(Qt::WA_TranslucentBackground))
        setOpaque(false);
}

void QVPopUpWindow::moveToCenter()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QSizeF screenSize = screen ? QSizeF(screen->geometry().size()) : QSizeF();
    const QRectF f = frame();
    // On a 1920 by 1080 screen a panel of 400 by 300 gets the origin (760, 390). Without a screen
    // the size counts as zero and the origin turns negative.
    setFrameOrigin(QPointF((screenSize.width() - f.width()) / 2, (screenSize.height() - f.height()) / 2));
    blurIfNeeded();
}

void QVPopUpWindow::orderFront()
{
    platform::Window::orderFront();
    blurIfNeeded();
}

void QVPopUpWindow::makeKeyAndOrderFront()
{
    platform::Window::makeKeyAndOrderFront();
    blurIfNeeded();
}

void QVPopUpWindow::display()
{
    blurIfNeeded();
    if (contentView())
        contentView()->display();
}
