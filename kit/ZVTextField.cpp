/*
 * Turns the platform field's focus, key and editing hooks into calls on action lists, with the
 * field as the sender. Plain text passes through the cell, which styles it before the platform
 * field takes it. Proposed changes are checked against the optional character set. The flag
 * m_endTold spans an editing session: its start clears the flag, and a normal end or a refusal
 * sets it, so that losing the focus afterwards does not tell the end again. Several methods hold a
 * QPointer because the field may be deleted while listeners run.
 */
#include "kit/ZVTextField.h"

#include <QPointer>
#include <QStringList>
#include <algorithm>

#include "platform/foundation/StringTable.h"
#include "platform/ui/Application.h"
#include "platform/ui/RefusalNote.h"
#include "platform/ui/Event.h"
#include "platform/ui/Window.h"

namespace {

// Reads Latin-1 characters up to the terminating zero. Repeats collapse in the set: "01234567890"
// has eleven characters and gives ten entries.
ZVTextField::CharacterSet characterSet(const char *characters)
{
    ZVTextField::CharacterSet set;
    for (const char *c = characters; *c; ++c)
        set.insert(QChar(QLatin1Char(*c)));
    return set;
}

} // namespace

ZVTextField::ZVTextField(const QRectF &frame)
    : TextField(frame)
{
    initialize();
}

ZVTextField::~ZVTextField() = default;

void ZVTextField::initialize()
{
    // The lists are made before anything else because the overrides below call inform() on them
    // without a null check.
    m_abortEditingActions = std::make_unique<ZVActionList>();
    m_enterPressedActions = std::make_unique<ZVActionList>();
    m_escPressedActions = std::make_unique<ZVActionList>();
    m_textChangedActions = std::make_unique<ZVActionList>();
    m_becomeActiveActions = std::make_unique<ZVActionList>();
    m_resignResponderActions = std::make_unique<ZVActionList>();
    m_beginEditingActions = std::make_unique<ZVActionList>();
    m_endEditingActions = std::make_unique<ZVActionList>();
    m_selectAllOnEditing = false;
    setAllowsEditingTextAttributes(true);
    // A fresh plain cell: no border, no bezel, no background; the owners
    // style the field afterwards.
    m_cell = std::make_unique<ZVTextFieldCell>(this);
    setBordered(false);
    setBezeled(false);
    setDrawsBackground(false);
    setEditable(true);
    setSelectable(true);
    // Needs the cell made above, which builds this empty styled text from the field's current
    // font, colour and alignment.
    TextField::setAttributedStringValue(m_cell->createAttributedStringFromString(QString()));
}

bool ZVTextField::becomeFirstResponder()
{
    // Listeners hear of the focus only when the platform field accepted it. The answer is kept in
    // a local, so nothing of the field is read after they have run.
    const bool accepted = TextField::becomeFirstResponder();
    if (accepted)
        m_becomeActiveActions->inform(this);
    return accepted;
}

bool ZVTextField::doCommandBySelector(const QByteArray &command)
{
    if (command == "insertNewline:")
        m_enterPressedActions->inform(this);
    return false;
}

void ZVTextField::keyUp(const platform::Event &event)
{
    // Esc is told on release of the key, before the platform handling, which is skipped when a
    // listener has deleted the field.
    if (event.keyCode() == platform::Event::KeyEscape) {
        QPointer<ZVTextField> self(this);
        m_escPressedActions->inform(this);
        if (!self)
            return;
    }
    TextField::keyUp(event);
}

bool ZVTextField::resignFirstResponder()
{
    QPointer<ZVTextField> self(this);
    const bool accepted = TextField::resignFirstResponder();
    if (!accepted || !self)
        return accepted;
    // If the platform call above already ended the session through textDidEndEditing(), the flag
    // is set and only the loss of focus is told below. Otherwise the end is told here first,
    // unless it is withheld, so listeners hear the end before the resignation.
    if (!m_endTold && !endWithheld()) {
        m_endTold = true;
        m_endEditingActions->inform(this);
        if (!self)
            return accepted;
    }
    m_resignResponderActions->inform(this);
    return accepted;
}

void ZVTextField::updateCell()
{
    update();
    if (currentEditor())
        m_cell->updateTextStyle(this);
}

platform::Menu *ZVTextField::menuForEvent(const platform::Event &event)
{
    // The field's own menu is never offered: the nearest ancestor's is.
    for (platform::View *view = superview(); view; view = view->superview()) {
        if (platform::Menu *menu = view->menuForEvent(event))
            return menu;
    }
    return nullptr;
}

bool ZVTextField::abortEditing()
{
    QPointer<ZVTextField> self(this);
    // Only an abort that really stopped an editing session is told; a call on an idle field just
    // returns false.
    const bool wasEditing = TextField::abortEditing();
    if (wasEditing && self)
        m_abortEditingActions->inform(this);
    return wasEditing;
}

void ZVTextField::textDidEndEditing(TextMovement movement)
{
    TextField::textDidEndEditing(movement);
    // Set before the listeners run: one that moves the focus away re-enters
    // resignFirstResponder(), which must find the end already told.
    m_endTold = true;
    m_endEditingActions->inform(this);
}

void ZVTextField::textDidRefuseEditing(const QString &errorDescription)
{
    TextField::textDidRefuseEditing(errorDescription);
    // The session is over: losing the focus later tells no end.
    m_endTold = true;
    m_abortEditingActions->inform(this);
}

void ZVTextField::textDidChange()
{
    QPointer<ZVTextField> self(this);
    TextField::textDidChange();
    if (self)
        m_textChangedActions->inform(this);
}

void ZVTextField::textDidBeginEditing()
{
    QPointer<ZVTextField> self(this);
    TextField::textDidBeginEditing();
    if (self)
        m_beginEditingActions->inform(this);
}

void ZVTextField::editingSessionDidStart()
{
    // Arms the end notice for the new session. Without this, a loss of focus in a second session
    // could pass without the end being told.
    m_endTold = false;
    m_cell->selectWithFrame(this);
}

void ZVTextField::setText(const QString &text)
{
    setStringValue(text.isNull() ? QString(QLatin1String("")) : text);
    updateCell();
    update();
}

void ZVTextField::setPlaceholderText(const QString &text)
{
    m_cell->setPlaceholderString(text);
}

// The cell reads textColor() from the field each time it builds text, so strings set after this
// call take the new colour.
void ZVTextField::setColor(const platform::Color &color)
{
    setTextColor(color);
    updateCell();
    update();
}

void ZVTextField::setTextAlignment(unsigned long alignment)
{
    // The number is stored as given, while any value other than 1 or 2 aligns left: after 7 the
    // field is left-aligned and textAlignment() still returns 7.
    m_textAlignment = alignment;
    setAlignment(alignment == 1   ? platform::TextAlignment::Right
                 : alignment == 2 ? platform::TextAlignment::Center
                                  : platform::TextAlignment::Left);
}

void ZVTextField::setShadowColor(const platform::Color &color)
{
    m_shadowColor = color;
    m_cell->setShadowColor(color);
}

void ZVTextField::setYShadowOffset(double offset)
{
    m_yShadowOffset = offset;
    m_cell->setYShadowOffset(offset);
}

// Overrides the platform setter so that plain strings also get the field's font, colour, alignment
// and shadow; setText() relies on this.
void ZVTextField::setStringValue(const QString &text)
{
    setAttributedStringValue(m_cell->createAttributedStringFromString(text));
}

// Digits are folded into one word and the other characters are quoted one by one. For
// floatCharacters() the parts are digits, “,” and “.”, joined as: digits, “,” and “.”. A single
// part stands alone without the "and".
QString ZVTextField::refusalOfCharacters(const QString &refused, const CharacterSet &taken)
{
    const auto quoted = [](const QString &text) { return QStringLiteral("“%1”").arg(text); };
    QStringList parts;
    bool digits = false;
    QList<QChar> others;
    for (QChar c : taken) {
        if (c.isDigit())
            digits = true;
        else
            others << c;
    }
    // A QSet has no fixed order; sorting keeps the wording the same from one refusal to the next.
    std::sort(others.begin(), others.end());
    if (digits)
        parts << platform::localized(QStringLiteral("digits"));
    for (QChar c : others)
        parts << quoted(QString(c));
    QString what;
    if (parts.size() == 1)
        what = parts.constFirst();
    else if (!parts.isEmpty())
        what = platform::localized(QStringLiteral("%1 and %2"))
                   .arg(parts.mid(0, parts.size() - 1).join(QStringLiteral(", ")), parts.constLast());
    // Both values go into one arg() call, so a percent sign typed by the user is not taken for a
    // place marker.
    return platform::localized(QStringLiteral("%1 cannot be typed here: this field takes %2 only."))
        .arg(quoted(refused), what);
}

bool ZVTextField::shouldChangeTextInRange(const Range &, const QString &replacement)
{
    // No set means no filter, whereas an empty set refuses every insertion. Deletions have an
    // empty replacement and pass in either case.
    if (!m_availableCharacters)
        return true;
    // All or nothing: one character outside the set refuses the whole change,
    // with words under the field. Dropping the stranger alone would change
    // the number without a word ("-5" would read as 5, "1e3" as 13).
    QString refused;
    // Gathers each stranger once, in the order typed: "a1ba" against the digits gives "ab". Only
    // characters are checked, not the form of the number, so "1.,2" passes floatCharacters().
    for (QChar c : replacement)
        if (!m_availableCharacters->contains(c) && !refused.contains(c))
            refused += c;
    if (refused.isEmpty())
        return true;
    if (platform::Application *app = platform::Application::existing())
        app->beep();
    platform::RefusalNote::showUnder(this, refusalOfCharacters(refused, *m_availableCharacters));
    return false;
}

void ZVTextField::mouseDown(const platform::Event &event)
{
    if (!m_selectAllOnEditing) {
        TextField::mouseDown(event);
        return;
    }
    // Becoming first responder selects the whole text; the click is kept
    // from the editor so that it does not place the caret.
    selectText();
}

ZVTextField::CharacterSet ZVTextField::intCharacters()
{
    return characterSet("01234567890");
}

ZVTextField::CharacterSet ZVTextField::floatCharacters()
{
    return characterSet("01234567890,.");
}

// The only one of these sets with a minus sign: "-5" passes here and is refused by the other
// three.
ZVTextField::CharacterSet ZVTextField::floatPercentage()
{
    return characterSet("01234567890-,.%");
}

// The colon lets through a text such as "1:30"; the comma and the point are taken as well.
ZVTextField::CharacterSet ZVTextField::hourCharacters()
{
    return characterSet("01234567890,.:");
}
