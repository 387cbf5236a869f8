/*
 * Builds Event values and translates between Qt's modifiers, keys and text and the other
 * platform's. The factories fill a default Event and stamp it with the current time; enter, exit
 * and scroll events start from mouseEvent and add their own fields. fromQKeyEvent ties the
 * translations together: it derives flags, characters and key code from one Qt event and hands
 * them to keyEvent. The lookup tables are built on first use and stay constant.
 */
#include "platform/ui/Event.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QHash>

#include "platform/ui/TrackingArea.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {

// Wall-clock seconds since the Unix epoch with millisecond resolution, so 1500 ms gives 1.5. An
// adjustment of the system clock can make a later event's stamp smaller than an earlier one's.
double nowSeconds()
{
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

// The other platform's virtual key codes (its ANSI keyboard layout numbers).
const QHash<int, unsigned short> &keyTable()
{
    // The codes number key positions, not characters (6 is 22 but 5 is 23), so they have to be
    // listed rather than computed. Backtab shares 48 with Tab because Qt reports Shift+Tab as a
    // key of its own.
    static const QHash<int, unsigned short> table = {
        {Qt::Key_A, 0}, {Qt::Key_S, 1}, {Qt::Key_D, 2}, {Qt::Key_F, 3}, {Qt::Key_H, 4},
        {Qt::Key_G, 5}, {Qt::Key_Z, 6}, {Qt::Key_X, 7}, {Qt::Key_C, 8}, {Qt::Key_V, 9},
        {Qt::Key_B, 11}, {Qt::Key_Q, 12}, {Qt::Key_W, 13}, {Qt::Key_E, 14}, {Qt::Key_R, 15},
        {Qt::Key_Y, 16}, {Qt::Key_T, 17}, {Qt::Key_1, 18}, {Qt::Key_2, 19}, {Qt::Key_3, 20},
        {Qt::Key_4, 21}, {Qt::Key_6, 22}, {Qt::Key_5, 23}, {Qt::Key_Equal, 24}, {Qt::Key_9, 25},
        {Qt::Key_7, 26}, {Qt::Key_Minus, 27}, {Qt::Key_8, 28}, {Qt::Key_0, 29},
        {Qt::Key_BracketRight, 30}, {Qt::Key_O, 31}, {Qt::Key_U, 32}, {Qt::Key_BracketLeft, 33},
        {Qt::Key_I, 34}, {Qt::Key_P, 35}, {Qt::Key_Return, 36}, {Qt::Key_L, 37}, {Qt::Key_J, 38},
        {Qt::Key_Apostrophe, 39}, {Qt::Key_K, 40}, {Qt::Key_Semicolon, 41},
        {Qt::Key_Backslash, 42}, {Qt::Key_Comma, 43}, {Qt::Key_Slash, 44}, {Qt::Key_N, 45},
        {Qt::Key_M, 46}, {Qt::Key_Period, 47}, {Qt::Key_Tab, 48}, {Qt::Key_Backtab, 48},
        {Qt::Key_Space, 49}, {Qt::Key_QuoteLeft, 50}, {Qt::Key_Backspace, 51},
        {Qt::Key_Escape, 53}, {Qt::Key_Control, 55}, {Qt::Key_Shift, 56},
        {Qt::Key_CapsLock, 57}, {Qt::Key_Alt, 58}, {Qt::Key_Meta, 59}, {Qt::Key_Enter, 76},
        {Qt::Key_F5, 96}, {Qt::Key_F6, 97}, {Qt::Key_F7, 98}, {Qt::Key_F3, 99},
        {Qt::Key_F8, 100}, {Qt::Key_F9, 101}, {Qt::Key_F11, 103}, {Qt::Key_F13, 105},
        {Qt::Key_F14, 107}, {Qt::Key_F10, 109}, {Qt::Key_F12, 111}, {Qt::Key_F15, 113},
        {Qt::Key_Help, 114}, {Qt::Key_Home, 115}, {Qt::Key_PageUp, 116}, {Qt::Key_Delete, 117},
        {Qt::Key_F4, 118}, {Qt::Key_End, 119}, {Qt::Key_F2, 120}, {Qt::Key_PageDown, 121},
        {Qt::Key_F1, 122}, {Qt::Key_Left, 123}, {Qt::Key_Right, 124}, {Qt::Key_Down, 125},
        {Qt::Key_Up, 126},
    };
    return table;
}

const QHash<int, unsigned short> &keypadTable()
{
    // Qt uses the same key value for a digit on the main row and on the keypad; this table gives
    // the keypad one its own code, so 1 is 83 here and 18 in keyTable(). The codes skip from 89
    // for 7 to 91 for 8.
    static const QHash<int, unsigned short> table = {
        {Qt::Key_Period, 65}, {Qt::Key_Asterisk, 67}, {Qt::Key_Plus, 69}, {Qt::Key_Clear, 71},
        {Qt::Key_Slash, 75}, {Qt::Key_Enter, 76}, {Qt::Key_Minus, 78}, {Qt::Key_Equal, 81},
        {Qt::Key_0, 82}, {Qt::Key_1, 83}, {Qt::Key_2, 84}, {Qt::Key_3, 85}, {Qt::Key_4, 86},
        {Qt::Key_5, 87}, {Qt::Key_6, 88}, {Qt::Key_7, 89}, {Qt::Key_8, 91}, {Qt::Key_9, 92},
    };
    return table;
}

} // namespace

Window *Event::window() const
{
    // Null when the event was made without a window, and also once the window has been destroyed,
    // since the event only holds a QPointer.
    return m_window.data();
}

Event Event::mouseEvent(Type type, const QPointF &locationInWindow, unsigned modifierFlags,
                        Window *window, int clickCount)
{
    Event e;
    e.m_type = type;
    e.m_location = locationInWindow;
    e.m_modifierFlags = modifierFlags;
    e.m_window = window;
    e.m_clickCount = clickCount;
    e.m_timestamp = nowSeconds();
    // Left, move, enter, exit and scroll events keep button 0. Every "other" button is reported as
    // 2; a caller that must tell further buttons apart has to use setButtonNumber().
    if (type == RightMouseDown || type == RightMouseUp || type == RightMouseDragged)
        e.m_buttonNumber = 1;
    else if (type == OtherMouseDown || type == OtherMouseUp || type == OtherMouseDragged)
        e.m_buttonNumber = 2;
    return e;
}

Event Event::keyEvent(Type type, unsigned short keyCode, const QString &characters,
                      const QString &charactersIgnoringModifiers, unsigned modifierFlags,
                      Window *window, bool isARepeat)
{
    // Location, click count and button number keep their zero defaults, so a key event says
    // nothing about the pointer.
    Event e;
    e.m_type = type;
    e.m_keyCode = keyCode;
    e.m_characters = characters;
    e.m_charactersIgnoringModifiers = charactersIgnoringModifiers;
    e.m_modifierFlags = modifierFlags;
    e.m_window = window;
    e.m_isARepeat = isARepeat;
    e.m_timestamp = nowSeconds();
    return e;
}

Event Event::enterExitEvent(Type type, const QPointF &locationInWindow, unsigned modifierFlags,
                            Window *window, const std::shared_ptr<TrackingArea> &area)
{
    // The click count is passed as 0 because mouseEvent would otherwise default to 1, and crossing
    // an edge is no click. The shared pointer set next keeps the area alive as long as a copy of
    // the event exists.
    Event e = mouseEvent(type, locationInWindow, modifierFlags, window, 0);
    e.m_trackingArea = area;
    return e;
}

Event Event::scrollEvent(const QPointF &locationInWindow, double deltaX, double deltaY,
                         bool hasPreciseDeltas, unsigned modifierFlags, Window *window)
{
    Event e = mouseEvent(ScrollWheel, locationInWindow, modifierFlags, window, 0);
    e.m_deltaX = deltaX;
    e.m_deltaY = deltaY;
    e.m_preciseDeltas = hasPreciseDeltas;
    return e;
}

QVariantMap Event::userData() const
{
    // Only enterExitEvent sets an area; other events answer an empty map.
    return m_trackingArea ? m_trackingArea->userInfo() : QVariantMap();
}

bool Event::isMouseEvent() const
{
    switch (m_type) {
    case LeftMouseDown:
    case LeftMouseUp:
    case RightMouseDown:
    case RightMouseUp:
    case MouseMoved:
    case LeftMouseDragged:
    case RightMouseDragged:
    case MouseEntered:
    case MouseExited:
    case ScrollWheel:
    case OtherMouseDown:
    case OtherMouseUp:
    case OtherMouseDragged:
        return true;
    // Key events, FlagsChanged, CursorUpdate and None end here, while entering, exiting and
    // scrolling count as mouse events above.
    default:
        return false;
    }
}

unsigned Event::modifierFlagsFromQt(Qt::KeyboardModifiers modifiers)
{
    // Each Qt modifier sets one bit, so Ctrl+Shift gives 0x100000 | 0x20000 = 0x120000. Caps Lock
    // is not among Qt's keyboard modifiers, so AlphaShiftKeyMask is never set here.
    unsigned flags = 0;
    if (modifiers & Qt::ShiftModifier)
        flags |= ShiftKeyMask;
    if (modifiers & Qt::ControlModifier)
        flags |= CommandKeyMask;
    if (modifiers & Qt::AltModifier)
        flags |= AlternateKeyMask;
    if (modifiers & Qt::MetaModifier)
        flags |= ControlKeyMask;
    if (modifiers & Qt::KeypadModifier)
        flags |= NumericPadKeyMask;
    return flags;
}

Qt::KeyboardModifiers Event::qtModifiersFromFlags(unsigned flags)
{
    // The inverse of modifierFlagsFromQt for the five modifiers both handle. Bits without a
    // counterpart here, such as HelpKeyMask, are dropped.
    Qt::KeyboardModifiers m;
    if (flags & ShiftKeyMask)
        m |= Qt::ShiftModifier;
    if (flags & CommandKeyMask)
        m |= Qt::ControlModifier;
    if (flags & AlternateKeyMask)
        m |= Qt::AltModifier;
    if (flags & ControlKeyMask)
        m |= Qt::MetaModifier;
    if (flags & NumericPadKeyMask)
        m |= Qt::KeypadModifier;
    return m;
}

unsigned short Event::keyCodeFromQt(int qtKey, Qt::KeyboardModifiers modifiers, quint32)
{
    // The keypad table has to come first, or keypad digits would get main-row codes. Keypad keys
    // it lacks fall through: Key_Left with the keypad modifier still gives 123.
    if (modifiers & Qt::KeypadModifier) {
        auto it = keypadTable().constFind(qtKey);
        if (it != keypadTable().constEnd())
            return *it;
    }
    auto it = keyTable().constFind(qtKey);
    if (it != keyTable().constEnd())
        return *it;
    // Shifted symbols share the key of their base character.
    static const QHash<int, int> shifted = {
        {Qt::Key_Exclam, Qt::Key_1}, {Qt::Key_At, Qt::Key_2}, {Qt::Key_NumberSign, Qt::Key_3},
        {Qt::Key_Dollar, Qt::Key_4}, {Qt::Key_Percent, Qt::Key_5}, {Qt::Key_AsciiCircum, Qt::Key_6},
        {Qt::Key_Ampersand, Qt::Key_7}, {Qt::Key_Asterisk, Qt::Key_8}, {Qt::Key_ParenLeft, Qt::Key_9},
        {Qt::Key_ParenRight, Qt::Key_0}, {Qt::Key_Underscore, Qt::Key_Minus}, {Qt::Key_Plus, Qt::Key_Equal},
        {Qt::Key_BraceLeft, Qt::Key_BracketLeft}, {Qt::Key_BraceRight, Qt::Key_BracketRight},
        {Qt::Key_Colon, Qt::Key_Semicolon}, {Qt::Key_QuoteDbl, Qt::Key_Apostrophe},
        {Qt::Key_Less, Qt::Key_Comma}, {Qt::Key_Greater, Qt::Key_Period},
        {Qt::Key_Question, Qt::Key_Slash}, {Qt::Key_Bar, Qt::Key_Backslash},
        {Qt::Key_AsciiTilde, Qt::Key_QuoteLeft},
    };
    // Reached only when the key has no code of its own. Key_Exclam leads to Key_1 and so to 18;
    // Key_Asterisk leads to Key_8 and 28, though on the keypad it was already answered with 67.
    // The pairs follow the US layout.
    auto base = shifted.constFind(qtKey);
    if (base != shifted.constEnd())
        return keyTable().value(*base, 0xFFFF);
    // Zero cannot mean "no code", because it is the code of the A key.
    return 0xFFFF;
}

QString Event::charactersForKey(int qtKey, const QString &text)
{
    auto one = [](char16_t c) { return QString(QChar(c)); };
    switch (qtKey) {
    case Qt::Key_Up: return one(UpArrowFunctionKey);
    case Qt::Key_Down: return one(DownArrowFunctionKey);
    case Qt::Key_Left: return one(LeftArrowFunctionKey);
    case Qt::Key_Right: return one(RightArrowFunctionKey);
    case Qt::Key_Delete: return one(DeleteFunctionKey);
    case Qt::Key_Home: return one(HomeFunctionKey);
    case Qt::Key_End: return one(EndFunctionKey);
    case Qt::Key_PageUp: return one(PageUpFunctionKey);
    case Qt::Key_PageDown: return one(PageDownFunctionKey);
    // These control characters replace Qt's text, which spells some keys differently: Backspace is
    // 0x08 there. Return and Enter stay distinguishable as 0x0D and 0x03.
    case Qt::Key_Backspace: return one(0x7F);
    case Qt::Key_Return: return one(0x0D);
    case Qt::Key_Enter: return one(0x03);
    case Qt::Key_Tab: return one(0x09);
    case Qt::Key_Backtab: return one(0x19);
    case Qt::Key_Escape: return one(0x1B);
    default:
        break;
    }
    // Function keys are consecutive on both sides, so an offset is enough: F5 gives 0xF704 + 4 =
    // 0xF708, and F35 ends at 0xF726, below DeleteFunctionKey.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F35)
        return one(char16_t(F1FunctionKey + (qtKey - Qt::Key_F1)));
    return text;
}

Event Event::fromQKeyEvent(const QKeyEvent &event, Window *window)
{
    const Qt::KeyboardModifiers mods = event.modifiers();
    const unsigned flags = modifierFlagsFromQt(mods);
    const int key = event.key();
    const QString characters = charactersForKey(key, event.text());
    // Without modifiers: the key's own character, lower-case unless Shift.
    QString ignoring = characters;
    // Letters are rebuilt from the key, since Qt's text may hold a control character or an
    // accented form. Only Shift decides the case here; Caps Lock does not.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        const QChar c(char16_t('a' + (key - Qt::Key_A)));
        ignoring = (mods & Qt::ShiftModifier) ? QString(c.toUpper()) : QString(c);
    } else if (ignoring.size() == 1 && ignoring.at(0).unicode() < 0x20 && key >= 0x20 && key < 0x7F) {
        // A printable key whose text came out as a control character gets its own character back:
        // 0x1B from Ctrl+[ becomes "[". Return and Escape keep theirs, because their Qt key values
        // lie far above 0x7F.
        ignoring = QString(QChar(char16_t(key)));
    }
    QString typed = characters;
    // With Ctrl held, a letter is reported as itself: Ctrl+C gives "c" rather than 0x03, which
    // charactersForKey uses for Enter.
    if ((mods & Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z)
        typed = ignoring;
    // Whatever is not a release counts as a press, auto-repeats included.
    const Type type = event.type() == QEvent::KeyRelease ? KeyUp : KeyDown;
    return keyEvent(type, keyCodeFromQt(key, mods, event.nativeScanCode()), typed, ignoring, flags,
                    window, event.isAutoRepeat());
}

} // namespace platform
