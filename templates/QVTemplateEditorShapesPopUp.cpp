/*
 * Builds four 61 by 34 image buttons, one per shape, and stacks them in the list of a dark pop-up
 * window. Each button gets a normal and a hover image, painted once in the constructor. Showing
 * resets the buttons' hover state before the window appears and then sets the list's borders;
 * hiding also drops the click actions, so an opener has to register its actions for each showing.
 */
#include "templates/QVTemplateEditorShapesPopUp.h"

#include "controls/QVBlackPopUpWindow.h"
#include "kit/ZVButton.h"
#include "kit/ZVVerticalList.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"

#include <QPainter>

namespace {

enum class Shape { Line, Rectangle, RoundedRectangle, Circle };

// The shape's icon: the artwork when there is one, else drawn here.
void drawIcon(QPainter &painter, Shape shape)
{
    // Indexed by the enum's value, so the names must stay in the order of Shape: Circle is 3 and
    // takes the fourth name.
    static const char *const names[] = {"lineButton.png", "rectangleButton.png", "roundedRectangleButton.png",
                                        "circleButton.png"};
    const platform::Image artwork = platform::Image::named(QString::fromLatin1(names[int(shape)]));
    if (artwork.isValid()) {
        painter.drawImage(QPointF(19, 6), artwork.toQImage());
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(220, 226, 232));
    // The 22 by 22 box leaves 6 points above and below in the 34 point button. The line is a bar 2
    // high around its middle, from y 16 to 18; both rectangles lose 3 at top and bottom and come
    // out 22 by 16.
    const QRectF box(19, 6, 22, 22);
    switch (shape) {
    case Shape::Line:
        painter.drawRect(QRectF(box.x(), box.center().y() - 1, box.width(), 2));
        break;
    case Shape::Rectangle:
        painter.drawRect(box.adjusted(0, 3, 0, -3));
        break;
    case Shape::RoundedRectangle:
        painter.drawRoundedRect(box.adjusted(0, 3, 0, -3), 5, 5);
        break;
    case Shape::Circle:
        painter.drawEllipse(box);
        break;
    }
}

ZVButton *makeButton(Shape shape)
{
    auto *button = new ZVButton(QRectF(0, 0, 61, 34));
    QImage normal(61, 34, QImage::Format_ARGB32_Premultiplied);
    normal.fill(Qt::transparent);
    {
        QPainter painter(&normal);
        drawIcon(painter, shape);
    }
    QImage over(61, 34, QImage::Format_ARGB32_Premultiplied);
    over.fill(Qt::transparent);
    {
        QPainter painter(&over);
        const platform::Image selector = platform::Image::named(QStringLiteral("blackPopUpSelector.png"));
        if (selector.isValid())
            painter.drawImage(QRectF(0, 0, 61, 34), selector.toQImage());
        else
            painter.fillRect(QRectF(0, 0, 61, 34), QColor(44, 107, 204));
        // The icon goes on after the selector, which fills the whole button and would otherwise
        // cover it.
        drawIcon(painter, shape);
    }
    button->setImage(platform::Image::fromQImage(normal));
    button->setOverImage(platform::Image::fromQImage(over));
    button->setMinSize(QSizeF(61, 34));
    return button;
}

} // namespace

QVTemplateEditorShapesPopUp::QVTemplateEditorShapesPopUp()
    : m_popUp(std::make_unique<QVBlackPopUpWindow>(QRectF(0, 0, 69, 172)))
{
    m_line = makeButton(Shape::Line);
    m_rectangle = makeButton(Shape::Rectangle);
    m_roundedRectangle = makeButton(Shape::RoundedRectangle);
    m_circle = makeButton(Shape::Circle);
    if (ZVVerticalList *list = m_popUp->documentView())
        for (ZVButton *button : {m_line, m_rectangle, m_roundedRectangle, m_circle})
            list->addView(button);
}

QVTemplateEditorShapesPopUp::~QVTemplateEditorShapesPopUp() = default;

void QVTemplateEditorShapesPopUp::showForView(platform::View *view)
{
    platform::Application *application = platform::Application::existing();
    // The buttons live on between showings, so one may still be drawn as hovered from last time.
    // Without a running application an empty event does.
    for (ZVButton *button : {m_line, m_rectangle, m_roundedRectangle, m_circle})
        button->mouseExited(application ? application->currentEvent() : platform::Event());
    if (view)
        m_popUp->showWindowToView(view);
    if (ZVVerticalList *list = m_popUp->documentView()) {
        // The side borders add up with the button to the window's width: 4 + 61 + 4 = 69.
        list->setLeftBorder(4);
        list->setRightBorder(4);
        list->setTopBorder(20);
        list->setBottomBorder(22);
        list->sizeToFit();
    }
}

void QVTemplateEditorShapesPopUp::hide()
{
    m_popUp->hide();
    // Actions left in place would run again beside those registered for the next showing.
    for (ZVButton *button : {m_line, m_rectangle, m_roundedRectangle, m_circle})
        if (ZVActionList *actions = button->clickActions())
            actions->clearActions();
}
