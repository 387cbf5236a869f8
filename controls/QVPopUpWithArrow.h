#pragma once

#include <QMetaObject>
#include <memory>

#include "controls/QVClosingPopUpWindow.h"
#include "kit/ZVActionList.h"
#include "platform/ui/Event.h"
#include "platform/ui/Window.h"

class QVPopUpWithArrowView;
class ZVVerticalList;

// A borderless pop-up window whose panel has an arrow on any of its sides
// (see QVPopUpWithArrowView), with a vertical list laid out inside the panel.
//
// Its closing rules are the white pop-up window's: a click in another window
// (except in the views registered to ignore clicks), a scroll elsewhere by
// more than 0.1, Escape in any window, the application losing activation and
// a menu opening close it; every close informs closeActions. It posts
// "QVPopUpWithArrowDidShow" when shown and "QVPopUpWithArrowDidHide" when
// closed (object: the window). It shows at a fixed place of the screen.
//
// The list fills the panel, and the window takes the list's height plus the
// arrow's room, keeping its top edge: after every layout of its own, and when
// the owner changes the list's frame (after adding rows). Its own layout does
// not feed back into itself.
class QVPopUpWithArrow : public QVClosingPopUpWindow {
    Q_OBJECT
public:
    static const char *const didShowNotification; // "QVPopUpWithArrowDidShow"
    static const char *const didHideNotification; // "QVPopUpWithArrowDidHide"

    // A new window with the zero rectangle (the caller owns it).
    static QVPopUpWithArrow *popUpWindow();
    explicit QVPopUpWithArrow(const QRectF &contentRect);
    ~QVPopUpWithArrow() override;

    // Shows the window with its lower left corner at (500, 500) of the screen,
    // counted bottom-up; the rectangle and the window are not used.
    void showWindowInRect(const QRectF &rect, platform::Window *fromWindow);

    int arrowPosition() const { return m_arrowPosition; }
    void setArrowPosition(int position);
    void setDocumentHeight(double height);
    void setDocumentWidth(double width);
    double documentHeight() const;
    double documentWidth() const;
    void setFrame(const QRectF &frame, bool display);
    void setFrame(const QRectF &frame) { setFrame(frame, true); }
    void enableFrameChangeObservers();
    void disableFrameChangeObservers();
    void backgroundViewFrameDidChange();
    void documentViewFrameDidChange();

    ZVVerticalList *documentView() const { return m_documentView; }
    QVPopUpWithArrowView *backgroundView() const { return m_backgroundView; }

private:
    void layOut();

    int m_arrowPosition = 2;
    ZVVerticalList *m_documentView = nullptr;
    QVPopUpWithArrowView *m_backgroundView = nullptr;
    QMetaObject::Connection m_backgroundObserver;
    QMetaObject::Connection m_documentObserver;
};
