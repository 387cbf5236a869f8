#pragma once

#include <QPointer>
#include <memory>

#include "controls/QVPopUpCloseMonitor.h"
#include "kit/ZVAction.h"
#include "platform/ui/Event.h"
#include "platform/ui/Window.h"

class QVBlackPopUpView;
class ZVVerticalList;

// A borderless floating window with a dark background drawn from a picture,
// shown at a view: centred on the view's width with its bottom edge on the
// line of the view's origin, which for the kit's flipped views is their top
// edge, so the window stands above the view with its arrow pointing at it.
//
// While it shows it closes on a mouse-down outside it, on scrolling outside
// it, on Escape in any window, when the application stops being active and
// when a menu opens; every close sends the action to the target (when the
// target still lives) with a "QVBlackPopUpWindowDidClose" notification. Its
// content is a vertical list that the owner fills, sizes and shows. It never
// takes the focus.
class QVBlackPopUpWindow : public platform::Window {
    Q_OBJECT
public:
    static const char *const didCloseNotification; // "QVBlackPopUpWindowDidClose"

    // A new window with the zero rectangle (the caller owns it).
    static QVBlackPopUpWindow *popUpWindow();
    explicit QVBlackPopUpWindow(const QRectF &contentRect);
    ~QVBlackPopUpWindow() override;

    // Places the window above the view and shows it, unless it is visible.
    void showWindowToView(platform::View *view);
    void hide();
    void close(QObject *sender);
    // The view it was shown to went, or the document shows another state:
    // it closes as for any other reason, which tells whoever opened it.
    void ownerViewWentAway() override { close(nullptr); }
    const platform::Event &closeOnEvent(const platform::Event &event);
    void windowClosed(QObject *sender);

    double documentHeight() const;
    double documentWidth() const;
    // The blur behind the window is the compositor's business: the window is
    // translucent, which is all that shows where no blur is to be had.
    void blurIfNeeded();
    void orderFront();
    void makeKeyAndOrderFront();
    void display();

    ZVVerticalList *documentView() const { return m_documentView; }
    QVBlackPopUpView *backgroundView() const { return m_backgroundView; }
    QObject *target() const { return m_target.data(); }
    void setTarget(QObject *target) { m_target = target; }
    const ZVAction::Selector &action() const { return m_action; }
    void setAction(ZVAction::Selector action) { m_action = std::move(action); }
    template <class T, class S>
    void setAction(void (T::*method)(S *))
    {
        m_action = ZVAction::selector(method);
    }
    bool isMonitoring() const { return m_closeMonitor.isMonitoring(); }

    // The top-down screen frame for showing a window of the given size at a
    // view whose origin lies at the screen point, for a view of that width.
    static QRectF frameAtView(const QPointF &viewOriginOnScreen, double viewWidth, const QSizeF &size);

private:
    ZVVerticalList *m_documentView = nullptr;
    QVBlackPopUpView *m_backgroundView = nullptr;
    QPointer<QObject> m_target;
    ZVAction::Selector m_action;
    // Each window keeps its own monitor, so that showing one dark window
    // while another shows leaves nothing behind.
    QVPopUpCloseMonitor m_closeMonitor{this};
};
