#pragma once

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <memory>

#include "kit/ZVActionList.h"
#include "platform/ui/Event.h"

class QVSmallScrollView;
class QVWhitePopUpContainer;
#include "controls/QVWhitePopUpHeader.h"
class QVWhitePopUpShadowOver;
class QVWhitePopUpWindow;

namespace platform {
class View;
class Window;
}

// The controller of a list that opens under a field while the user types, or
// under a small button: a white pop-up window holding an optional header row
// (title and close button) and a container row with a scroll view and the
// border drawn over it.
//
// The owner tells it where to open (a base rectangle in a base window's
// top-down coordinates), which views may be clicked without closing it, and
// listens to closeActions, which are told at every hide: twice when the owner
// (or the header's close button) hides a showing list, once when the window
// closes by itself. Keys typed while a list shows reach keyDown through one
// key monitor for the whole process, so the field keeps the keyboard.
class QVDropDownPopUp : public QObject {
    Q_OBJECT
public:
    QVDropDownPopUp();
    ~QVDropDownPopUp() override;

    // Opens the window under the base rectangle, unless blocked, without a base
    // window or with an empty base rectangle; starts the key monitor.
    void show();
    // Closes the window if it shows, removes the key monitor, informs closeActions.
    // Every way the window closes comes here (the window closing by itself
    // too), so that a list lets go of the records it showed whichever way it
    // went: a list kept for the next time must not hold records of a state of
    // the document the windows have since left.
    virtual void hide();
    void hide(QObject *sender);
    bool isVisible() const;
    // The window's frame (its top edge and size then follow the list).
    void setFrame(const QRectF &frame);
    QRectF frame() const;

    void setHeaderVisible(bool visible);
    bool isHeaderVisible() const { return m_headerVisible; }
    void addHeader();
    void removeHeader();
    void setHeaderTitle(const QString &title);
    QString headerTitle() const;

    // A key pressed while the list shows: true lets it go on to the focused
    // field, false swallows it. Lets every key through here.
    virtual bool keyDown(const platform::Event &event);
    void enableLocalEventMonitor();
    void disableLocalEventMonitor();
    // Whether the process-wide key monitor is installed, and by which drop-down.
    static bool hasKeyDownMonitor();
    static QVDropDownPopUp *keyDownMonitorOwner();

    void addIgnoreClickInView(platform::View *view);
    void removeIgnoreClickInView(platform::View *view);
    void removeAllIgnoreClickInViews();

    bool isBlocked() const { return m_blocked; }
    void setBlocked(bool blocked) { m_blocked = blocked; }
    QRectF baseRect() const { return m_baseRect; }
    void setBaseRect(const QRectF &rect) { m_baseRect = rect; }
    platform::Window *baseWindow() const { return m_baseWindow.data(); }
    void setBaseWindow(platform::Window *window) { m_baseWindow = window; }

    ZVActionList *closeActions() const { return m_closeActions.get(); }
    QVSmallScrollView *popUpScrollView() const { return m_popUpScrollView; }
    QVWhitePopUpWindow *popUpWindow() const { return m_popUp.get(); }
    QVWhitePopUpContainer *popUpContainer() const { return m_popUpContainer; }
    QVWhitePopUpHeader *popUpHeader() const { return m_popUpHeader.data(); }
    QVWhitePopUpShadowOver *popUpOverlay() const { return m_popUpOverlay; }

private:
    std::unique_ptr<QVWhitePopUpWindow> m_popUp;
    QVWhitePopUpContainer *m_popUpContainer = nullptr;
    QPointer<QVWhitePopUpHeader> m_popUpHeader;
    QVWhitePopUpShadowOver *m_popUpOverlay = nullptr;
    QVSmallScrollView *m_popUpScrollView = nullptr;
    bool m_headerVisible = false;
    bool m_blocked = false;
    std::unique_ptr<ZVActionList> m_closeActions;
    QRectF m_baseRect;
    QPointer<platform::Window> m_baseWindow;
};
