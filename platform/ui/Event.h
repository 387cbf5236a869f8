#pragma once

#include <QPointF>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <memory>

class QInputEvent;
class QKeyEvent;

namespace platform {

class Window;
class TrackingArea;

// An input event with the values the kit compares: the other platform's event
// types, modifier bits and virtual key codes, a location in window coordinates
// and a click count.
//
// Window coordinates run top-down from the top left corner of the window's
// content area; views convert them with View::convertPointFromView(p, nullptr).
class Event {
public:
    enum Type {
        None = 0,
        LeftMouseDown = 1,
        LeftMouseUp = 2,
        RightMouseDown = 3,
        RightMouseUp = 4,
        MouseMoved = 5,
        LeftMouseDragged = 6,
        RightMouseDragged = 7,
        MouseEntered = 8,
        MouseExited = 9,
        KeyDown = 10,
        KeyUp = 11,
        FlagsChanged = 12,
        CursorUpdate = 17,
        ScrollWheel = 22,
        OtherMouseDown = 25,
        OtherMouseUp = 26,
        OtherMouseDragged = 27,
    };

    // Modifier bits in the other platform's layout. Command is Ctrl here,
    // Option is Alt and Control is the Meta (Super) key.
    enum ModifierFlag : unsigned {
        AlphaShiftKeyMask = 1u << 16,
        ShiftKeyMask = 1u << 17,
        ControlKeyMask = 1u << 18,
        AlternateKeyMask = 1u << 19,
        CommandKeyMask = 1u << 20,
        NumericPadKeyMask = 1u << 21,
        HelpKeyMask = 1u << 22,
        FunctionKeyMask = 1u << 23,
        DeviceIndependentModifierFlagsMask = 0xffff0000u,
    };

    // Virtual key codes the kit compares.
    enum KeyCode : unsigned short {
        KeyReturn = 36,
        KeyTab = 48,
        KeySpace = 49,
        KeyDelete = 51,
        KeyEscape = 53,
        KeyEnter = 76,
        KeyForwardDelete = 117,
        KeyLeftArrow = 123,
        KeyRightArrow = 124,
        KeyDownArrow = 125,
        KeyUpArrow = 126,
        KeyF10 = 109,
    };

    // Characters of the keys that type none (as the other platform spells them).
    enum FunctionKeyCharacter : char16_t {
        UpArrowFunctionKey = 0xF700,
        DownArrowFunctionKey = 0xF701,
        LeftArrowFunctionKey = 0xF702,
        RightArrowFunctionKey = 0xF703,
        F1FunctionKey = 0xF704,
        DeleteFunctionKey = 0xF728,
        HomeFunctionKey = 0xF729,
        EndFunctionKey = 0xF72B,
        PageUpFunctionKey = 0xF72C,
        PageDownFunctionKey = 0xF72D,
    };

    Event() = default;

    static Event mouseEvent(Type type, const QPointF &locationInWindow, unsigned modifierFlags,
                            Window *window, int clickCount = 1);
    static Event keyEvent(Type type, unsigned short keyCode, const QString &characters,
                          const QString &charactersIgnoringModifiers, unsigned modifierFlags,
                          Window *window, bool isARepeat = false);
    static Event enterExitEvent(Type type, const QPointF &locationInWindow, unsigned modifierFlags,
                                Window *window, const std::shared_ptr<TrackingArea> &area);
    static Event scrollEvent(const QPointF &locationInWindow, double deltaX, double deltaY,
                             bool hasPreciseDeltas, unsigned modifierFlags, Window *window);

    Type type() const { return m_type; }
    QPointF locationInWindow() const { return m_location; }
    unsigned modifierFlags() const { return m_modifierFlags; }
    int clickCount() const { return m_clickCount; }
    int buttonNumber() const { return m_buttonNumber; }
    Window *window() const;
    double timestamp() const { return m_timestamp; }

    unsigned short keyCode() const { return m_keyCode; }
    QString characters() const { return m_characters; }
    QString charactersIgnoringModifiers() const { return m_charactersIgnoringModifiers; }
    bool isARepeat() const { return m_isARepeat; }

    double scrollingDeltaX() const { return m_deltaX; }
    double scrollingDeltaY() const { return m_deltaY; }
    bool hasPreciseScrollingDeltas() const { return m_preciseDeltas; }

    TrackingArea *trackingArea() const { return m_trackingArea.get(); }
    QVariantMap userData() const;

    bool isMouseEvent() const;
    bool isKeyEvent() const { return m_type == KeyDown || m_type == KeyUp; }

    void setLocationInWindow(const QPointF &p) { m_location = p; }
    void setClickCount(int count) { m_clickCount = count; }
    void setButtonNumber(int number) { m_buttonNumber = number; }
    void setTimestamp(double seconds) { m_timestamp = seconds; }
    void setType(Type type) { m_type = type; }
    void setModifierFlags(unsigned flags) { m_modifierFlags = flags; }

    // Translation of Qt's values.
    static unsigned modifierFlagsFromQt(Qt::KeyboardModifiers modifiers);
    static Qt::KeyboardModifiers qtModifiersFromFlags(unsigned flags);
    // The virtual key code of a Qt key (0xFFFF when there is none).
    static unsigned short keyCodeFromQt(int qtKey, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode = 0);
    // The characters the other platform reports for a key press.
    static QString charactersForKey(int qtKey, const QString &text);
    static Event fromQKeyEvent(const QKeyEvent &event, Window *window);

private:
    Type m_type = None;
    QPointF m_location;
    unsigned m_modifierFlags = 0;
    int m_clickCount = 0;
    int m_buttonNumber = 0;
    QPointer<Window> m_window;
    double m_timestamp = 0;
    unsigned short m_keyCode = 0;
    QString m_characters;
    QString m_charactersIgnoringModifiers;
    bool m_isARepeat = false;
    double m_deltaX = 0;
    double m_deltaY = 0;
    bool m_preciseDeltas = false;
    std::shared_ptr<TrackingArea> m_trackingArea;
};

} // namespace platform
