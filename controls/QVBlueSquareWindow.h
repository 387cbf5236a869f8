#pragma once

#include <QSizeF>

#include "platform/ui/Window.h"

class QVBlueSquareWindowBackgroundView;
class ZVView;

// A borderless window at the pop-up menus' level whose background is a blue
// framed picture stretched to the window's size with fixed 50-point edges,
// and whose content is a document view that follows the window's size. It can
// be centred on the main screen and can become the key window.
class QVBlueSquareWindow : public platform::Window {
    Q_OBJECT
public:
    static constexpr double capSize = 50;

    // A window of 254 by 177 with an unflipped document view, showing the
    // picture unstretched until its frame first changes.
    QVBlueSquareWindow();
    // A window of the size with a flipped document view and its background
    // built at once.
    explicit QVBlueSquareWindow(const QSizeF &size);
    ~QVBlueSquareWindow() override;

    bool canBecomeKeyWindow() const override { return true; }
    bool canBecomeMainWindow() const override { return false; }

    // A height that is no whole number is rounded, keeping the window's
    // current top edge; then the background follows the new size.
    void setFrame(const QRectF &frame, bool display);
    void setFrame(const QRectF &frame) { setFrame(frame, true); }
    // Builds the background for the window's size (nothing when the current
    // picture has that size already).
    void updateBackgroundImage();
    void moveToCenter();
    static QPointF centeredOrigin(const QSizeF &screenSize, const QSizeF &windowSize);

    ZVView *documentView() const { return m_documentView; }
    void setDocumentView(ZVView *view);
    QVBlueSquareWindowBackgroundView *backgroundView() const { return m_backgroundView; }
    // How many times the background was built (for tests of the caching).
    int backgroundBuilds() const { return m_backgroundBuilds; }

private:
    void build(const QSizeF &size, bool flippedDocument);

    QVBlueSquareWindowBackgroundView *m_backgroundView = nullptr;
    ZVView *m_documentView = nullptr;
    int m_backgroundBuilds = 0;
};
