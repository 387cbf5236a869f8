#include "controls/DWUndoWindow.h"

#include <cmath>

#include "controls/DWUndoContentView.h"
#include "kit/ZVAnimation.h"
#include "platform/ui/ScreenCoordinates.h"

namespace {

QPointer<DWUndoWindow> &sharedPanel()
{
    static QPointer<DWUndoWindow> panel;
    return panel;
}

} // namespace

DWUndoWindow::DWUndoWindow() : platform::Panel(QRectF(), Borderless | NonactivatingPanel)
{
    setFloatingPanel(true);
    setOpaque(false);
    // The notice tells of the document's last change: no view opened it.
    setOwnerView(nullptr);
    // Clicks go through the notice to what lies below. The window manager
    // leaves it alone as well: a frame of its own around the notice would
    // take the clicks that the notice lets through.
    setWindowFlag(Qt::WindowTransparentForInput, true);
    setWindowFlag(Qt::BypassWindowManagerHint, true);
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    m_contentView = new DWUndoContentView(QRectF());
    m_contentView->setAutoresizingMask(platform::View::WidthSizable | platform::View::HeightSizable);
    setContentView(m_contentView);
}

DWUndoWindow::~DWUndoWindow() = default;

DWUndoWindow *DWUndoWindow::sharedInstance()
{
    QPointer<DWUndoWindow> &panel = sharedPanel();
    if (!panel)
        panel = new DWUndoWindow();
    return panel.data();
}

DWUndoWindow *DWUndoWindow::window()
{
    return sharedPanel().data();
}

void DWUndoWindow::displayString(const QString &text, const QPointF &pos)
{
    displayString(text, pos, DWUndoContentView::defaultDuration);
}

void DWUndoWindow::displayString(const QString &text, const QPointF &pos, float length)
{
    sharedInstance()->show(text, pos, length);
}

void DWUndoWindow::show(const QString &text, const QPointF &pos, float length)
{
    const QPointF point(std::round(float(pos.x())), std::round(float(pos.y())));
    // The resizing below shows no half-drawn state.
    setUpdatesEnabled(false);
    m_contentView->setString(text);

    // Centred the other platform's way: the halves are whole points, taken
    // from the lower left corner counted upwards.
    const QSizeF size = m_contentView->frame().size();
    const QPointF up = platform::ScreenCoordinates::bottomUpPoint(point);
    const QRectF bottomUp(up.x() - int(size.width()) / 2, up.y() - int(size.height()) / 2, size.width(),
                          size.height());
    m_noticeFrame = platform::ScreenCoordinates::topDownFromBottomUp(bottomUp);

    orderFront();
    setFrame(m_noticeFrame);
    m_contentView->startAnimationWithDuration(length);
    m_openingFrom = QRectF(point, QSizeF(0, 0));
    setFrame(m_openingFrom);
    setUpdatesEnabled(true);

    // The box grows out of the point to its full size.
    if (m_opening) {
        ZVAnimation *old = m_opening.data();
        m_opening = nullptr;
        old->stopAnimation();
        old->deleteLater();
    }
    auto *opening = new ZVAnimation(openingDuration, platform::Animation::EaseInOut);
    opening->setParent(this);
    opening->setAnimationBlockingMode(platform::Animation::Nonblocking);
    opening->progressActions()->addTarget(this, &DWUndoWindow::openingProgressed);
    m_opening = opening;
    opening->startAnimation();
}

void DWUndoWindow::openingProgressed(ZVAnimation *animation)
{
    if (!animation || animation != m_opening)
        return;
    const double t = animation->currentValue();
    if (animation->currentProgress() >= 1.0f) {
        setFrame(m_noticeFrame);
        return;
    }
    const QRectF &a = m_openingFrom;
    const QRectF &b = m_noticeFrame;
    setFrame(QRectF(a.x() + (b.x() - a.x()) * t, a.y() + (b.y() - a.y()) * t, a.width() + (b.width() - a.width()) * t,
                    a.height() + (b.height() - a.height()) * t));
}

QString DWUndoWindow::text()
{
    DWUndoWindow *panel = window();
    return panel ? panel->m_contentView->string() : QString();
}

bool DWUndoWindow::isShowing()
{
    DWUndoWindow *panel = window();
    return panel && panel->isVisible() && panel->windowOpacity() > 0;
}

void DWUndoWindow::finishFading()
{
    DWUndoWindow *panel = window();
    if (!panel)
        return;
    if (ZVAnimation *opening = panel->m_opening.data()) {
        opening->stopAnimation();
        opening->setCurrentProgress(1.0f);
    }
    if (ZVAnimation *fade = panel->m_contentView->animation()) {
        fade->stopAnimation();
        fade->setCurrentProgress(1.0f);
    }
}
