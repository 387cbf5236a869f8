/*
 * Paints a window's bottom bar row by row: the separating line, the gradient from top to bottom,
 * then the dark outline of the lower corners. The window's state is read at each drawing and
 * chooses the greys and the number of gradient rows, so a change of state shows only after a
 * repaint.
 */
#include "kit/FHRoundedInvoiceContentView.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Window.h"

using platform::Color;
using platform::CompositingOperation;
using platform::GraphicsContext;

namespace {

void fillGrey(GraphicsContext *context, const QRectF &rect, double grey)
{
    context->fillRect(rect, Color::calibratedWhite(grey, 1), CompositingOperation::SourceOver);
}

} // namespace

bool FHRoundedInvoiceContentView::drawsActiveLook() const
{
    const platform::Window *w = window();
    return w && w->isMainWindow() && !w->attachedSheet();
}

void FHRoundedInvoiceContentView::drawRect(const QRectF &)
{
    GraphicsContext *context = GraphicsContext::current();
    if (!context)
        return;
    // The whole bar, whatever part the platform asks for.
    const double w = bounds().width();
    fillGrey(context, QRectF(0, 23, w, 1), 0.404);
    float top;
    float bottom;
    int rows;
    // The active look gives row 22 to a light line, which leaves 21 rows for the gradient instead
    // of 22.
    if (drawsActiveLook()) {
        fillGrey(context, QRectF(0, 22, w, 1), 0.87);
        top = 0.71f;
        bottom = 0.59f;
        rows = 21;
    } else {
        top = 0.87f;
        bottom = 0.82f;
        rows = 22;
    }
    const float span = top - bottom;
    for (int i = rows; i >= 1; --i) {
        const float share = float(i) / float(rows);
        // In the active look row 21 gets 0.71 and row 1 about 0.596, just short of bottom.
        const double grey = double(top) - (1.0 - double(share)) * double(span);
        // Rows 3, 2 and 1 are inset by 0, 1 and 2 points, which leaves room for the outline's
        // corner points.
        const double inset = i <= 3 ? 3 - i : 0;
        fillGrey(context, QRectF(inset, i, w - 2 * inset, 1), grey);
    }
    // The rounded lower edge.
    fillGrey(context, QRectF(2, 0, w - 4, 1), 0.48);
    fillGrey(context, QRectF(1, 1, 1, 1), 0.48);
    fillGrey(context, QRectF(0, 2, 1, 1), 0.48);
    fillGrey(context, QRectF(w - 2, 1, 1, 1), 0.48);
    fillGrey(context, QRectF(w - 1, 2, 1, 1), 0.48);
}

void FHRoundedInvoiceContentView::mouseDown(const platform::Event &event)
{
    View::mouseDown(event);
}
