/*
 * Sets up a tracking area: AssumeInside makes it start as inside, and View fills in m_view on
 * adding it.
 */
#include "platform/ui/TrackingArea.h"

namespace platform {

TrackingArea::TrackingArea(const QRectF &rect, unsigned options, Responder *owner,
                           const QVariantMap &userInfo)
    : m_rect(rect), m_options(options), m_owner(owner), m_userInfo(userInfo),
      m_inside((options & AssumeInside) != 0)
{
}

View *TrackingArea::view() const
{
    return m_view;
}

} // namespace platform
