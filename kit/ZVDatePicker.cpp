#include "kit/ZVDatePicker.h"

#include <QPointer>

#include "platform/ui/Event.h"

using platform::Event;

ZVDatePicker::ZVDatePicker(const QRectF &frame)
    : DatePicker(frame),
      m_becomeActiveActions(std::make_unique<ZVActionList>()),
      m_resignActiveActions(std::make_unique<ZVActionList>()),
      m_enterPressedActions(std::make_unique<ZVActionList>()),
      m_escPressedActions(std::make_unique<ZVActionList>()),
      m_mouseDownActions(std::make_unique<ZVActionList>())
{
}

ZVDatePicker::~ZVDatePicker() = default;

void ZVDatePicker::keyDown(const Event &event)
{
    QPointer<ZVDatePicker> self(this);
    if (event.keyCode() == Event::KeyEscape)
        m_escPressedActions->inform(this);
    else if (event.keyCode() == Event::KeyReturn || event.keyCode() == Event::KeyEnter)
        m_enterPressedActions->inform(this);
    if (self)
        DatePicker::keyDown(event);
}

void ZVDatePicker::mouseDown(const Event &event)
{
    QPointer<ZVDatePicker> self(this);
    m_mouseDownActions->inform(this);
    if (self)
        DatePicker::mouseDown(event);
}

bool ZVDatePicker::resignFirstResponder()
{
    update();
    const bool accepted = DatePicker::resignFirstResponder();
    if (accepted)
        m_resignActiveActions->inform(this);
    return accepted;
}

void ZVDatePicker::animateHide()
{
    animator().setAlphaValue(0);
}

void ZVDatePicker::animateUnhide()
{
    animator().setAlphaValue(1);
}

bool ZVDatePicker::becomeFirstResponder()
{
    const bool accepted = DatePicker::becomeFirstResponder();
    if (accepted)
        m_becomeActiveActions->inform(this);
    return accepted;
}
