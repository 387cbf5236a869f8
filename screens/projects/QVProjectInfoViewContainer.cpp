/*
 * Paints the paper background of the info tab and places the overdue stamp above its other
 * subviews. The stamp is created once and kept for the life of the container; setOverdue attaches
 * or detaches it, and its position is updated even while it is detached, so it reappears in the
 * right place.
 */
#include "screens/projects/QVProjectInfoViewContainer.h"

#include "kit/ZVGraphics.h"
#include "kit/ZVImage.h"
#include "platform/foundation/StringTable.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/PartImages.h"
#include "screens/projects/QVProjectArtwork.h"

QVProjectInfoViewContainer::QVProjectInfoViewContainer(const QRectF &frame) : platform::View(frame)
{
    // Each language may have a stamp of its own.
    const QString name =
        platform::localized(QStringLiteral("projectOverdue.png"), QStringLiteral("LocalizableImages"));
    const platform::Image stamp = QVProjectArtwork::imageNamed(name);
    // If no image can be loaded, a size of 150 by 70 stands in, so the position can still be
    // worked out.
    m_overdueSubview = new ZVImage(QRectF(QPointF(-1, 0), stamp.isValid() ? stamp.size() : QSizeF(150, 70)));
    m_overdueSubview->setImage(stamp);
    // Drawn over the first rows; their controls take the clicks under it.
    m_overdueSubview->setIgnoresMouse(true);
    addSubview(m_overdueSubview);
    adjustOverdueSubview();
    // Detaches the stamp added just above, so a new container starts without it.
    setOverdue(false);
    setPostsFrameChangedNotifications(true);
    connect(this, &platform::View::frameDidChange, this, [this](platform::View *) { adjustOverdueSubview(); });
}

QVProjectInfoViewContainer::~QVProjectInfoViewContainer()
{
    // Keeps the handler from running while the base class is being torn down.
    disconnect(this, &platform::View::frameDidChange, this, nullptr);
    // The stamp is ours also while it lies outside the view.
    if (m_overdueSubview && !m_overdueSubview->superview())
        delete m_overdueSubview;
}

// Subviews loaded from the nib may lie above the stamp, which was added earlier in the
// constructor.
void QVProjectInfoViewContainer::awakeFromNib()
{
    moveToFront();
}

void QVProjectInfoViewContainer::moveToFront()
{
    if (!m_overdueSubview)
        return;
    // Adding it again makes it the last subview, which is drawn on top.
    m_overdueSubview->removeFromSuperview();
    addSubview(m_overdueSubview);
}

void QVProjectInfoViewContainer::adjustOverdueSubview()
{
    if (!m_overdueSubview)
        return;
    const double height = m_overdueSubview->frame().height();
    // A container 500 high with a stamp of 70 puts it at y 430.
    m_overdueSubview->setFrameOrigin(QPointF(-1, frame().height() - height));
}

void QVProjectInfoViewContainer::setFrame(const QRectF &frame)
{
    platform::View::setFrame(frame);
    adjustOverdueSubview();
}

void QVProjectInfoViewContainer::setOverdue(bool overdue)
{
    m_overdue = overdue;
    if (m_overdueSubview) {
        if (overdue) {
            m_overdueSubview->setHidden(false);
            moveToFront();
        } else {
            m_overdueSubview->removeFromSuperview();
        }
    }
    setNeedsDisplay(true);
}

// The white area ends where the line begins, 5 points before the end; the line takes 3 of them and
// the last 2 are left unpainted.
void QVProjectInfoViewContainer::drawRect(const QRectF &)
{
    const QRectF b = bounds();
    const platform::Image line = QVProjectArtwork::imageNamed(QStringLiteral("paperLine.png"));
    platform::drawThreePartImage(QRectF(b.x(), b.height() - 5, b.width(), 3), line, line, line, false,
                                 platform::CompositingOperation::SourceOver, 1.0, false);
    if (platform::GraphicsContext *context = platform::GraphicsContext::current())
        context->fillRect(QRectF(b.x(), b.y(), b.width(), b.height() - 5), platform::Color::white(),
                          platform::CompositingOperation::SourceOver);
}
