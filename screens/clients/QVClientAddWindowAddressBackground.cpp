/*
 * Paints the box and decides at each draw which of two looks it gets. isFocused compares the
 * window's first responder with the area's text view and stores nothing, so a change of focus
 * shows once something asks for a redraw: mouseDown does so here, and the address field does so
 * through its frameView.
 */
#include "screens/clients/QVClientAddWindowAddressBackground.h"

#include <QCursor>

#include "controls/QVTextField.h"
#include "controls/QVTextView.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Window.h"
#include "screens/clients/QVClientAddWindowAddressField.h"

QVClientAddWindowAddressBackground::QVClientAddWindowAddressBackground(const QRectF &frame) : platform::View(frame) {}

QVClientAddWindowAddressBackground::~QVClientAddWindowAddressBackground() = default;

bool QVClientAddWindowAddressBackground::isFocused() const
{
    platform::Window *w = window();
    QVTextView *text = m_area ? m_area->field() : nullptr;
    return w && text && w->firstResponder() == text;
}

void QVClientAddWindowAddressBackground::drawRect(const QRectF &)
{
    platform::GraphicsContext *context = platform::GraphicsContext::current();
    if (!context)
        return;
    const QRectF b = bounds();
    // The focus frame fills the whole bounds, while the plain box sits inside the ring's margin,
    // so the box keeps its place when the ring appears. With an inset of 3, a width of 100 gives
    // r1 from 3 to 97 and r2 from 5 to 95.
    const QSizeF inset = QVTextArea::focusRingInset();
    const QRectF r1 = b.adjusted(inset.width(), inset.height(), -inset.width(), -inset.height());
    const QRectF r2 = r1.adjusted(2, 2, -2, -2);
    if (isFocused()) {
        context->fillRect(r1, platform::Color::white(), platform::CompositingOperation::SourceOver);
        QVTextField::drawNineParts(QStringLiteral("whiteFR"), b, isFlipped());
    } else {
        context->fillRect(r2, platform::Color::white(), platform::CompositingOperation::SourceOver);
        QVTextField::drawNineParts(QStringLiteral("textbox"), r1, isFlipped());
    }
}

void QVClientAddWindowAddressBackground::resetCursorRects()
{
    addCursorRect(bounds(), QCursor(Qt::IBeamCursor));
}

void QVClientAddWindowAddressBackground::mouseDown(const platform::Event &)
{
    platform::Window *w = window();
    if (w && m_area && m_area->field())
        w->makeFirstResponder(m_area->field());
    setNeedsDisplay(true);
}
