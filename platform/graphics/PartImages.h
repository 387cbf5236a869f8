#pragma once

#include <QRectF>

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"

namespace platform {

// Draws a bar from three pieces into the frame of the current context: the
// caps at their natural length at the ends (the start cap left, or at the
// visual top when vertical), the centre repeated between them. Only the tiles
// inside the clip and the device are drawn, so a very long frame costs no more
// than what is visible. `flipped` tells whether the context is flipped: the
// pieces are drawn as if they had that flag (their own flags are untouched).
void drawThreePartImage(const QRectF &frame, const Image &startCap, const Image &centerFill, const Image &endCap,
                        bool vertical, CompositingOperation operation, double alpha, bool flipped);

// Draws a box from nine pieces, given row by row from the visual top left: the
// corners at their natural size, the edges repeated along the spans between
// them, the centre repeated over the rest.
void drawNinePartImage(const QRectF &frame, const Image &topLeft, const Image &top, const Image &topRight,
                       const Image &left, const Image &center, const Image &right, const Image &bottomLeft,
                       const Image &bottom, const Image &bottomRight, CompositingOperation operation, double alpha,
                       bool flipped);

} // namespace platform
