/*
 * Keeps two edge views over the scroll view and shows each one while covers are hidden beyond its
 * side. reload() decides this from the visible rectangle and is called by the window and again on
 * each drawing.
 */
#include "templates/QVTemplatePreviewWindowOverlay.h"

#include "platform/ui/ClipView.h"
#include "platform/ui/ScrollView.h"

QVTemplatePreviewWindowOverlay::QVTemplatePreviewWindowOverlay(const QRectF &frame) : platform::View(frame)
{
    // Clicks pass to the list beneath: the covers and their delete marks.
    setIgnoresMouse(true);
    m_left = new platform::View(QRectF(20, 30, 112, 67));
    // Keeps 20 points from the right edge. The flexible left margin holds it there when the
    // overlay is widened.
    m_right = new platform::View(QRectF(frame.width() - 20 - 112, 30, 112, 67));
    m_right->setAutoresizingMask(MinXMargin);
    for (platform::View *fade : {m_left, m_right}) {
        fade->setIgnoresMouse(true);
        fade->setAlphaValue(0);
        addSubview(fade);
    }
}

void QVTemplatePreviewWindowOverlay::setScrollview(platform::ScrollView *scrollView)
{
    m_scrollview = scrollView;
}

void QVTemplatePreviewWindowOverlay::reload()
{
    if (!m_scrollview || !m_scrollview->documentView())
        return;
    const QRectF visible = m_scrollview->contentView()->documentVisibleRect();
    const double width = m_scrollview->documentView()->frame().width();
    // With a list 900 wide and 650 visible, offset 0 shows only the right view and offset 250 only
    // the left, as 900 > 900 is false.
    const bool left = visible.x() > 0;
    const bool right = width > visible.x() + visible.width();
    if (left && m_left->alphaValue() == 0)
        m_left->setAlphaValue(1);
    else if (!left && m_left->alphaValue() == 1)
        m_left->setAlphaValue(0);
    if (right && m_right->alphaValue() == 0)
        m_right->setAlphaValue(1);
    else if (!right && m_right->alphaValue() == 1)
        m_right->setAlphaValue(0);
}

void QVTemplatePreviewWindowOverlay::drawRect(const QRectF &)
{
    reload();
}
