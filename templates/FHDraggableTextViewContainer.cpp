/*
 * Draws an element's stored styled text and lays an editor over it while it is being edited. A
 * double click makes the editor if there is none, loads the stored text into it and hands it the
 * focus; when the editor resigns, its handler hides it and writes the text back to the element.
 * The editor hands back a plain string only, so m_loadedAttributes carries the style across an
 * edit. Style changes bypass the editor: they are applied to the element's own text over its whole
 * length, then stored.
 */
#include "templates/FHDraggableTextViewContainer.h"

#include "templates/FHDraggableTextView.h"
#include "templates/FHInvoiceElementClass.h"

#include "platform/ui/Window.h"

#include <optional>
#include <utility>

FHDraggableTextViewContainer::FHDraggableTextViewContainer(const QRectF &frame) : FHDraggableContainer(frame) {}

namespace {

// Both respondsToAction and performAction ask this table first, so the names claimed and the names
// handled cannot drift apart. A name that is not here gives nullopt and falls through to the
// container's own commands.
std::optional<platform::TextAlignment> alignmentCommand(const QByteArray &action)
{
    static const std::pair<const char *, platform::TextAlignment> commands[] = {
        {"alignLeft:", platform::TextAlignment::Left},
        {"alignRight:", platform::TextAlignment::Right},
        {"alignCenter:", platform::TextAlignment::Center},
        {"alignJustified:", platform::TextAlignment::Justified},
    };
    for (const auto &[name, alignment] : commands)
        if (action == name)
            return alignment;
    return std::nullopt;
}

} // namespace

bool FHDraggableTextViewContainer::respondsToAction(const QByteArray &action) const
{
    return alignmentCommand(action).has_value() || FHDraggableContainer::respondsToAction(action);
}

bool FHDraggableTextViewContainer::performAction(const QByteArray &action, QObject *sender)
{
    if (const std::optional<platform::TextAlignment> alignment = alignmentCommand(action)) {
        setAlignment(*alignment);
        return true;
    }
    return FHDraggableContainer::performAction(action, sender);
}

// One point in from the left and top, with right and bottom edges unchanged: an inside rectangle
// of (0, 0, 100, 20) gives (1, 1, 99, 19).
QRectF FHDraggableTextViewContainer::textViewFrame() const
{
    const QRectF inside = getInsideRect();
    return QRectF(inside.x() + 1, inside.y() + 1, inside.width() - 1, inside.height() - 1);
}

FHDraggableTextView *FHDraggableTextViewContainer::makeTextView()
{
    if (m_tv)
        return m_tv;
    m_tv = new FHDraggableTextView(textViewFrame());
    m_tv->setDrawsBackground(false);
    // Starts hidden, because isEditing() takes a visible editor to mean that an edit is under way.
    m_tv->setHidden(true);
    addSubview(m_tv);
    m_tv->setAutoresizingMask(MinXMargin | WidthSizable | MaxXMargin | MinYMargin | HeightSizable | MaxYMargin);
    m_tv->setDidEndEditingHandler([this] { textDidEndEditing(); });
    m_tv->setStoredTextHandlers([this] { return getAttributedStringForTextView().string(); },
                                [this] { storeText(editedText()); });
    return m_tv;
}

FHDraggableTextViewContainer::~FHDraggableTextViewContainer()
{
    // The handlers capture this container, so they are cleared before it goes: an editor still
    // alive after this point must not call back into it.
    if (m_tv) {
        m_tv->setDidEndEditingHandler({});
        m_tv->setStoredTextHandlers({}, {});
    }
}

QRectF FHDraggableTextViewContainer::getTextRectFromRect(const QRectF &rect)
{
    // For a rectangle of (0, 0, 100, 20) this is (6, 0, 89, 19), which leaves 6 points free on the
    // left and 5 on the right.
    return QRectF(rect.x() + 6, rect.y(), rect.width() - 11, rect.height() - 1);
}

QRectF FHDraggableTextViewContainer::getTextRect() const
{
    return getTextRectFromRect(getInsideRect());
}

bool FHDraggableTextViewContainer::isEditing() const
{
    return m_tv && !m_tv->isHidden();
}

void FHDraggableTextViewContainer::setTextViewIsHidden(bool hidden)
{
    // A text never edited has no editing view to hide.
    if (!m_tv && (hidden || !makeTextView()))
        return;
    m_tv->setDrawsBackground(false);
    // Editable and visible change together: the editor accepts focus only while editable, and
    // reports the end of editing only if it was both editable and shown.
    m_tv->setEditable(!hidden);
    m_tv->setSelectable(!hidden);
    m_tv->setHidden(hidden);
}

platform::StyledText FHDraggableTextViewContainer::editedText() const
{
    // The whole string takes one set of attributes, so a text of mixed styles comes out of an edit
    // in the style of its first character.
    return platform::StyledText(m_tv ? m_tv->string() : QString(), m_loadedAttributes);
}

void FHDraggableTextViewContainer::loadTextView(const platform::StyledText &text)
{
    // Kept even when there is no editor yet. An empty text has no first character to ask, so it
    // falls back to default attributes.
    m_loadedAttributes = text.length() > 0 ? text.attributesAt(0) : platform::TextAttributes();
    if (!m_tv)
        return;
    if (!m_loadedAttributes.font.isNull())
        m_tv->setFont(m_loadedAttributes.font);
    m_tv->setString(text.string());
}

void FHDraggableTextViewContainer::storeText(const platform::StyledText &text)
{
    if (FHInvoiceElementClass *e = element())
        e->setAttributedString(text);
    setNeedsDisplay(true);
    postPreviewNeedsUpdate();
}

void FHDraggableTextViewContainer::textDidEndEditing()
{
    // Hidden before storing, so that isEditing() is already false when the redraw requested by
    // storeText comes; otherwise drawSubview would skip the text.
    setTextViewIsHidden(true);
    storeText(editedText());
}

void FHDraggableTextViewContainer::frameChanged()
{
    FHDraggableContainer::frameChanged();
    if (m_tv)
        m_tv->setFrame(textViewFrame());
}

void FHDraggableTextViewContainer::drawSubview()
{
    // During an edit the editor shows the text, and drawing the stored one as well would put two
    // texts on top of each other.
    if (isEditing() || !element())
        return;
    const platform::StyledText text = element()->attributedString();
    if (text.length() > 0)
        text.drawInRect(getTextRect());
}

void FHDraggableTextViewContainer::doubleClickAction()
{
    // Editing starts from the stored text, so that colour, alignment and
    // font changes made since the element was shown are not undone by it.
    makeTextView();
    loadTextView(getAttributedStringForTextView());
    // Must come before makeFirstResponder, since a hidden editor is not editable and would refuse
    // the focus.
    setTextViewIsHidden(false);
    if (platform::Window *w = window())
        w->makeFirstResponder(m_tv);
}

platform::StyledText FHDraggableTextViewContainer::getAttributedStringForTextView() const
{
    // Supplies both the text an edit starts from and the text the editor compares with to find
    // uncommitted typing, so an override changes the two together.
    return element() ? element()->attributedString() : platform::StyledText();
}

void FHDraggableTextViewContainer::setElementas(FHInvoiceElementClass *e)
{
    FHDraggableContainer::setElementas(e);
    if (e)
        loadTextView(getAttributedStringForTextView());
}

void FHDraggableTextViewContainer::changeFont(const FontConversion &convert)
{
    if (!element() || !convert)
        return;
    platform::StyledText text = element()->attributedString();
    if (text.length() == 0)
        return;
    platform::TextAttributes first = text.attributesAt(0);
    // The new font is derived from the first character's alone, or from the 12-point system font
    // if that has none, and then covers the whole text.
    const platform::Font font = convert(first.font.isNull() ? platform::Font::systemFont(12) : first.font);
    if (font.isNull())
        return;
    platform::TextAttributes change;
    change.font = font;
    text.addAttributes(change, 0, text.length());
    storeText(text);
    // Refreshes m_loadedAttributes too; with the old ones, the end of an edit in progress would
    // store the previous font again.
    loadTextView(text);
}

void FHDraggableTextViewContainer::changeAttributes(const AttributesConversion &convert)
{
    if (!element() || !convert)
        return;
    platform::StyledText text = element()->attributedString();
    if (text.length() == 0)
        return;
    // The conversion sees only the first character's attributes, and its result is spread over the
    // full length.
    text.addAttributes(convert(text.attributesAt(0)), 0, text.length());
    storeText(text);
    loadTextView(text);
}

void FHDraggableTextViewContainer::setColor(const platform::Color &color)
{
    if (!element())
        return;
    platform::StyledText text = element()->attributedString();
    platform::TextAttributes change;
    change.color = color;
    text.addAttributes(change, 0, text.length());
    storeText(text);
}

void FHDraggableTextViewContainer::setAlignment(platform::TextAlignment alignment)
{
    if (!element())
        return;
    platform::StyledText text = element()->attributedString();
    platform::TextAttributes change;
    change.alignment = alignment;
    text.addAttributes(change, 0, text.length());
    storeText(text);
}
