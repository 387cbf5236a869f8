#include "app/QVStatusBarView.h"

#include "kit/ZVGridList.h"
#include "platform/graphics/Image.h"

#include <cmath>

namespace {

constexpr double AreaHeight = 50;
constexpr double AreaTopBorder = 2;
constexpr double AreaOuterBorder = 30;
constexpr double LeftWidth = 300;
constexpr double CenterWidth = 400;
constexpr double RightWidth = 450;

} // namespace

QVStatusBarView::QVStatusBarView(const QRectF &frame) : platform::View(frame)
{
    const double width = frame.width();

    m_leftGrid = new ZVGridList(QRectF(0, 0, LeftWidth, AreaHeight));
    m_leftGrid->setTopBorder(AreaTopBorder);
    m_leftGrid->setLeftBorder(AreaOuterBorder);
    m_leftGrid->setHorizontalAlignment(0);
    m_leftGrid->setAutoresizingMask(MaxXMargin | MaxYMargin);
    addSubview(m_leftGrid);

    // The middle is rounded the way the bar was always placed: halves away
    // from zero, on the single-precision half.
    const double centerX = std::round(float((width - CenterWidth) / 2));
    m_centerGrid = new ZVGridList(QRectF(centerX, 0, CenterWidth, AreaHeight));
    m_centerGrid->setTopBorder(AreaTopBorder);
    m_centerGrid->setRightBorder(AreaOuterBorder);
    m_centerGrid->setHorizontalAlignment(2);
    m_centerGrid->setAutoresizingMask(MinXMargin | MaxXMargin | MaxYMargin);
    addSubview(m_centerGrid);

    m_rightGrid = new ZVGridList(QRectF(width - RightWidth, 0, RightWidth, AreaHeight));
    m_rightGrid->setTopBorder(AreaTopBorder);
    m_rightGrid->setRightBorder(AreaOuterBorder);
    m_rightGrid->setHorizontalAlignment(1);
    m_rightGrid->setAutoresizingMask(MinXMargin | MaxYMargin);
    addSubview(m_rightGrid);
}

QVStatusBarView::~QVStatusBarView() = default;

void QVStatusBarView::sizeToFit()
{
    // Twice each: the first pass gives every view its size, the second
    // places the views by the sizes they have now.
    m_leftGrid->sizeToFit();
    m_leftGrid->sizeToFit();
    m_centerGrid->sizeToFit();
    m_centerGrid->sizeToFit();
    m_rightGrid->sizeToFit();
    m_rightGrid->sizeToFit();
}

void QVStatusBarView::drawRect(const QRectF &)
{
    // The pieces go straight into the bar, at the screen's own pixels. A
    // picture of the whole width composed first would be made at the
    // artwork's finest scale, two wide pictures of some 900 KB each on every
    // draw of the bar, only to be scaled down again.
    const QRectF box = bounds();
    const platform::Image left = platform::Image::named(QStringLiteral("statusBarBackgroundLeft.png"));
    const platform::Image middle = platform::Image::named(QStringLiteral("statusBarBackgroundCenter.png"));
    const platform::Image right = platform::Image::named(QStringLiteral("statusBarBackgroundRight.png"));
    const bool flipped = isFlipped();
    const double leftWidth = left.size().width();
    const double rightWidth = right.size().width();
    const double middleWidth = box.width() - leftWidth - rightWidth;
    const double top = box.top();
    const double height = box.height();
    if (left.isValid())
        left.drawInRect(QRectF(box.left(), top, leftWidth, height), QRectF(), platform::CompositingOperation::SourceOver,
                        1.0, flipped);
    if (middle.isValid() && middleWidth > 0)
        middle.drawInRect(QRectF(box.left() + leftWidth, top, middleWidth, height), QRectF(),
                          platform::CompositingOperation::SourceOver, 1.0, flipped);
    if (right.isValid())
        right.drawInRect(QRectF(box.left() + leftWidth + middleWidth, top, rightWidth, height), QRectF(),
                         platform::CompositingOperation::SourceOver, 1.0, flipped);
}
