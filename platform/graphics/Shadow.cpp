/*
 * Falls back to translucent black when no valid colour was set, and installs or removes the
 * current context's shadow, doing nothing without a context.
 */
#include "platform/graphics/Shadow.h"

#include "platform/graphics/GraphicsContext.h"

namespace platform {

Color Shadow::color() const
{
    return m_color.isValid() ? m_color : Color::deviceWhite(0, 1.0 / 3.0);
}

void Shadow::set() const
{
    if (GraphicsContext *context = GraphicsContext::current())
        context->setShadow(*this);
}

void Shadow::clear()
{
    if (GraphicsContext *context = GraphicsContext::current())
        context->setShadow(std::nullopt);
}

} // namespace platform
