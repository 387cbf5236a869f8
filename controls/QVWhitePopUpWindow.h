#pragma once

#include <QMetaObject>
#include <QRectF>
#include <memory>

#include "controls/QVClosingPopUpWindow.h"
#include "kit/ZVActionList.h"
#include "platform/ui/Event.h"
#include "platform/ui/Window.h"

class QVWhitePopUpView;
class ZVVerticalList;

// The white window with a small pointed arrow that hangs under a field or a
// button of a document window and carries a drop-down list.
//
// Its rows stack in a vertical list between borders that depend on where the
// arrow is, and the window follows the list's size with its top edge kept in
// place. It places itself under a base rectangle of another window, the arrow
// pointing into it, and never opens above it. It never becomes the key window,
// so the field that opened it keeps the keyboard.
//
// While it shows it closes on a mouse press in another window (except in the
// views registered to ignore clicks), on a scroll elsewhere by more than 0.1,
// on Escape in any window, when the application stops being active and when a
// menu opens. It announces showing and hiding with "QVBluePopUpWindowDidShow"
// and "QVBluePopUpWindowDidHide" (object: the window) and informs closeActions
// at every close.
//
// Geometry: frames are top-down screen coordinates like every window's; the
// placement under the base rectangle is worked out bottom-up (see
// originForRect), as it was drawn.
class QVWhitePopUpWindow : public QVClosingPopUpWindow {
    Q_OBJECT
public:
    static const char *const didShowNotification; // "QVBluePopUpWindowDidShow"
    static const char *const didHideNotification; // "QVBluePopUpWindowDidHide"

    // A new window with the zero rectangle (the caller owns it).
    static QVWhitePopUpWindow *popUpWindow();
    explicit QVWhitePopUpWindow(const QRectF &contentRect);
    ~QVWhitePopUpWindow() override;

    // Places the window under the rectangle (in the given window's top-down
    // coordinates) and shows it, unless it is already visible.
    void showWindowInRect(const QRectF &rect, platform::Window *fromWindow);

    int arrowPosition() const { return m_arrowPosition; }
    void setArrowPosition(int position);

    // The frame change, followed by both inner views and the list's layout.
    void setFrame(const QRectF &frame, bool display);
    void setFrame(const QRectF &frame) { setFrame(frame, true); }
    void setDocumentWidth(double width);
    double documentWidth() const;
    void setDocumentHeight(double height);
    double documentHeight() const;
    void enableFrameChangeObservers();
    void disableFrameChangeObservers();
    void backgroundViewFrameDidChange();
    void documentViewFrameDidChange();

    ZVVerticalList *documentView() const { return m_documentView; }
    QVWhitePopUpView *backgroundView() const { return m_backgroundView; }

    // The bottom-up screen origin for showing under the rectangle r (in the
    // base window's bottom-up coordinates) of a window whose bottom-up frame
    // origin is baseOrigin, for a pop-up of the given size.
    static QPointF originForRect(int arrowPosition, int arrowPadding, double arrowWidth, const QRectF &r,
                                 const QPointF &baseOrigin, const QSizeF &size);

private:
    void followView(platform::View *view);

    int m_arrowPosition = 1;
    ZVVerticalList *m_documentView = nullptr;
    QVWhitePopUpView *m_backgroundView = nullptr;
    QMetaObject::Connection m_backgroundObserver;
    QMetaObject::Connection m_documentObserver;
};
