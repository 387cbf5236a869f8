/*
 * Forwards press, drag and release unchanged to the redirect view. The target is a QPointer tested
 * on every event, so once that view is deleted the events go nowhere.
 */
#include "kit/QVGridViewOverlay.h"

QVGridViewOverlay::QVGridViewOverlay(const QRectF &frame)
    : View(frame)
{
}

QVGridViewOverlay::~QVGridViewOverlay() = default;

void QVGridViewOverlay::mouseDown(const platform::Event &event)
{
    if (m_redirectView)
        m_redirectView->mouseDown(event);
}

void QVGridViewOverlay::mouseDragged(const platform::Event &event)
{
    if (m_redirectView)
        m_redirectView->mouseDragged(event);
}

void QVGridViewOverlay::mouseUp(const platform::Event &event)
{
    if (m_redirectView)
        m_redirectView->mouseUp(event);
}
