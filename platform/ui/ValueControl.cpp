/*
 * Stores a control's kind as a dynamic Qt property, so any widget class can carry it.
 */
#include "platform/ui/ValueControl.h"

#include <QVariant>
#include <QWidget>

namespace platform {

namespace {
constexpr const char *kProperty = "billwrightValueControl";
}

void ValueControl::mark(QWidget *control, Kind kind)
{
    if (control)
        control->setProperty(kProperty, int(kind));
}

ValueControl::Kind ValueControl::kindOf(const QWidget *control)
{
    if (!control)
        return Kind::None;
    const QVariant kind = control->property(kProperty);
    // An unmarked control yields an invalid QVariant, read as None.
    return kind.isValid() ? Kind(kind.toInt()) : Kind::None;
}

} // namespace platform
