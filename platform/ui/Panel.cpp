#include "platform/ui/Panel.h"

namespace platform {

Panel::Panel(const QRectF &contentRect, unsigned styleMask) : Window(contentRect, styleMask)
{
}

} // namespace platform
