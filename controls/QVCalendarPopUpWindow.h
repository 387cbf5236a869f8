#pragma once

#include <QRectF>
#include <memory>

#include "kit/ZVActionList.h"
#include "platform/foundation/Date.h"
#include "platform/ui/Event.h"
#include "platform/ui/Window.h"

class QVCalendarPopUpPicker;

// The borderless window that shows a month calendar under a date field. One
// of them serves the whole process (the date pickers share it); it knows
// nothing of the pickers: they give it a date, a frame and the rectangle where
// a click must not close it, listen to dateChangedActions and read the date.
//
// It closes by itself on a left click in another window of the application
// outside the ignore rectangle (the click still reaches its target), on
// Escape or Return in it (the key goes no further), and when the application
// stops being active (which is all this platform tells of events in other
// applications). Right clicks and keys in other windows leave it open.
//
// Coordinates: the ignore rectangle is in the top-down coordinates of the
// window an event arrives in, as event locations are; frames are top-down
// screen coordinates.
class QVCalendarPopUpWindow : public platform::Window {
    Q_OBJECT
public:
    static constexpr double Width = 153;
    static constexpr double Height = 162;

    // A new window with the zero rectangle; the first frame given sizes it.
    static QVCalendarPopUpWindow *popUpWindow();
    explicit QVCalendarPopUpWindow(const QRectF &contentRect);
    ~QVCalendarPopUpWindow() override;

    // Shows the window in the frame and starts watching events; nothing
    // happens while it is visible.
    void showInFrame(const QRectF &frame);
    // Orders the window out and stops watching events.
    void closeWindow();
    // The field that showed it went, or the document shows another state:
    // its own close, which tells whoever opened it.
    void ownerViewWentAway() override { closeWindow(); }
    // The calendar's action: tells dateChangedActions, then orders the window
    // out (the event watch stays until the next close or showing).
    void dateChanged(QObject *sender);
    void close(QObject *sender);
    // Orders the window out for an event of another window that is no key
    // press, or for Escape.
    void closeOnEvent(const platform::Event &event);

    void setSelectedDate(const platform::Date &date);
    platform::Date selectedDate() const;

    QRectF ignoreRect() const { return m_ignoreRect; }
    void setIgnoreRect(const QRectF &rect) { m_ignoreRect = rect; }
    QVCalendarPopUpPicker *picker() const { return m_picker; }
    void setPicker(QVCalendarPopUpPicker *picker);
    ZVActionList *dateChangedActions() const { return m_dateChangedActions.get(); }

    // The process's event watch: the monitor and the deactivation observer
    // (0 when none is installed).
    static int localCalendarMonitor();
    static bool hasGlobalCalendarMonitor();
    static bool isMonitoring();

    bool worksWhenModal() const { return true; }
    bool hidesOnDeactivate() const { return true; }

private:
    // Whether the monitor lets the event go on.
    bool handleLocalEvent(const platform::Event &event);
    static void removeMonitors();

    QRectF m_ignoreRect;
    QVCalendarPopUpPicker *m_picker = nullptr;
    platform::Date m_selectedDate;
    std::unique_ptr<ZVActionList> m_dateChangedActions;
};
