#pragma once

#include <QRectF>
#include <memory>

#include "controls/QVPopUpCloseMonitor.h"
#include "kit/ZVActionList.h"
#include "platform/ui/Event.h"
#include "platform/ui/Window.h"

// A borderless floating pop-up that never takes the focus and closes when the
// user turns elsewhere: a mouse press in another window (except in the views
// registered to ignore clicks), a scroll elsewhere by more than 0.1, Escape in
// any window, the application losing activation and a menu opening. Every
// close informs closeActions. It posts its own "did show" and "did hide"
// notifications (object: the window), named by the window that it is.
class QVClosingPopUpWindow : public platform::Window {
    Q_OBJECT
public:
    QVClosingPopUpWindow(const QRectF &contentRect, const char *didShowNotification,
                         const char *didHideNotification);
    ~QVClosingPopUpWindow() override;

    void hide();
    void close(QObject *sender);
    void windowClosed(QObject *sender);
    // Closes the window when the event calls for it; returns the event as it came.
    const platform::Event &closeOnEvent(const platform::Event &event);
    bool shouldIgnoreMouseClick(const platform::Event &event) const;
    void addIgnoreClickInView(platform::View *view);
    void removeIgnoreClickInView(platform::View *view);
    void removeAllIgnoreClickInViews();

    ZVActionList *closeActions() const { return m_closeActions.get(); }
    // Whether the window watches events now (between showing and closing).
    bool isMonitoring() const { return m_closeMonitor.isMonitoring(); }

protected:
    // Watches for the reasons to close and announces the showing; for the
    // window that has just come to the front.
    void didShow();
    // The view that opened it went, or the document shows another state:
    // it closes as for any other reason, which tells whoever opened it.
    void ownerViewWentAway() override { close(nullptr); }

private:
    const char *m_didShowNotification;
    const char *m_didHideNotification;
    std::unique_ptr<ZVActionList> m_closeActions;
    QVPopUpCloseMonitor m_closeMonitor{this};
};
