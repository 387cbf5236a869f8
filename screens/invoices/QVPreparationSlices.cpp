/*
 * Runs a callback again and again from a zero-interval timer, falling back to a look every 50 ms
 * for as long as the view's window is not exposed.
 */
#include "screens/invoices/QVPreparationSlices.h"

#include "platform/ui/View.h"

#include <QTimer>

namespace {

// How often the slices look whether their window is on screen yet.
constexpr int ExposureWait = 50;

} // namespace

// The view is also the QObject parent, so the timer goes with it and no tick comes after.
QVPreparationSlices::QVPreparationSlices(platform::View *view, std::function<void()> slice)
    : QObject(view), m_view(view), m_slice(std::move(slice)), m_timer(new QTimer(this))
{
    m_timer->setInterval(0);
    connect(m_timer, &QTimer::timeout, this, [this] { tick(); });
}

void QVPreparationSlices::start()
{
    m_timer->start();
}

void QVPreparationSlices::stop()
{
    m_timer->stop();
}

bool QVPreparationSlices::isActive() const
{
    return m_timer->isActive();
}

void QVPreparationSlices::tick()
{
    if (!m_view->windowIsExposed()) {
        m_timer->setInterval(ExposureWait);
        return;
    }
    m_timer->setInterval(0);
    m_slice();
}
