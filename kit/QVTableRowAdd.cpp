/*
 * Draws a band with two edge lines and an optional text, and informs one action list when it is
 * activated. A mouse release inside the bounds informs the list directly; Return and Enter get
 * there through performPress.
 */
#include "kit/QVTableRowAdd.h"

#include "kit/ZVFonts.h"
#include "kit/ZVGUI.h"
#include "kit/ZVGraphics.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Event.h"
#include "platform/ui/Window.h"

using platform::Color;
using platform::CompositingOperation;
using platform::GraphicsContext;

QVTableRowAdd::QVTableRowAdd(const QRectF &frame) : View(frame)
{
    m_clickedActions = std::make_unique<ZVActionList>();
    m_color = Color::white();
    m_xDiff = 0;
}

QVTableRowAdd::~QVTableRowAdd() = default;

void QVTableRowAdd::sizeToFit()
{
    ZVGUI::setHeight(34, this);
}

// Leaves out the base call, so the press ends here instead of travelling on to the list around it.
void QVTableRowAdd::mouseDown(const platform::Event &)
{
}

void QVTableRowAdd::mouseDragged(const platform::Event &)
{
}

void QVTableRowAdd::mouseUp(const platform::Event &event)
{
    const QPointF p = convertPointFromView(event.locationInWindow(), nullptr);
    // No press is remembered: a release inside the bounds is enough to inform the list.
    if (mouseInRect(p, bounds()))
        m_clickedActions->inform(this);
}

bool QVTableRowAdd::performPress()
{
    m_clickedActions->inform(this);
    return true;
}

void QVTableRowAdd::keyDown(const platform::Event &event)
{
    const unsigned short code = event.keyCode();
    platform::Window *w = window();
    // Return counts only while this row itself is the first responder; otherwise it goes to the
    // base like other keys.
    if ((code == platform::Event::KeyReturn || code == platform::Event::KeyEnter) && w && w->firstResponder() == this) {
        performPress();
        return;
    }
    View::keyDown(event);
}

void QVTableRowAdd::setColor(const Color &color)
{
    m_color = color;
    update();
}

void QVTableRowAdd::drawRect(const QRectF &)
{
    GraphicsContext *context = GraphicsContext::current();
    if (!context)
        return;
    const QRectF b = bounds();
    context->fillRect(b, m_color, CompositingOperation::SourceOver);
    const Color line = Color::fromBytes(213, 218, 223);
    context->fillRect(QRectF(0, 0, b.width(), 1), line, CompositingOperation::SourceOver);
    // The view is flipped, so this is the bottom line: in a row 34 high it fills y 33 to 34.
    context->fillRect(QRectF(0, frame().height() - 1, b.width(), 1), line, CompositingOperation::SourceOver);
    if (!m_text.isEmpty()) {
        ZVGraphics::drawText(m_text, QRectF(m_xDiff + 53, b.y(), b.width(), b.height()),
                             ZVFonts::myriadProItalicWithSize(11), 0, Color::fromBytes(115, 132, 146, 0.5), Color(),
                             0);
    }
}
