#pragma once

#include <QSizeF>

#include "platform/ui/Window.h"

class QVPopUpWindowView;
class ZVView;

// The application's own panel: a borderless, transparent window floating at
// the level of pop-up menus that draws its frame from nine images and is
// centred on the main screen before it shows. It can become the key window
// although it has no title bar, so that its owners' text fields take the
// keyboard. Its owner adds its controls to the flipped document view.
//
// The blur behind the panel is left to the compositor: the panel asks for a
// translucent background, which is all that shows where no blur is to be had.
class QVPopUpWindow : public platform::Window {
    Q_OBJECT
public:
    // Not on screen yet; the content rectangle is at the screen's origin.
    explicit QVPopUpWindow(const QSizeF &size);
    ~QVPopUpWindow() override;

    bool canBecomeKeyWindow() const override { return true; }
    bool canBecomeMainWindow() const override { return false; }

    // Asks for what lies behind the panel to show through, blurred where the
    // desktop can; harmless to repeat.
    void blurIfNeeded();
    // Centres the panel on the main screen (the screen's own origin is not
    // added), then blurs.
    void moveToCenter();
    void orderFront();
    void makeKeyAndOrderFront();
    void display();

    ZVView *documentView() const { return m_documentView; }
    QVPopUpWindowView *backgroundView() const { return m_backgroundView; }

private:
    QVPopUpWindowView *m_backgroundView = nullptr;
    ZVView *m_documentView = nullptr;
};
