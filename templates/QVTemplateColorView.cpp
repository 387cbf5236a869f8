/*
 * Shows a colour and lets the user change it through one dialog shared by all wells. A click makes
 * the well the dialog's client; from then on a colour picked there reaches changeColor(), which
 * stores it, redraws and informs the action list. While there is no client, the picked colour goes
 * to the function given to setPanelTarget(), as long as its owner lives. Both are held by guarded
 * pointers, so a destroyed well or owner simply stops receiving.
 */
#include "templates/QVTemplateColorView.h"

#include "kit/ZVGraphics.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Event.h"
#include "platform/ui/Window.h"

#include <QColorDialog>

namespace {

QPointer<QColorDialog> &sharedPanel()
{
    static QPointer<QColorDialog> panel;
    return panel;
}

QPointer<QVTemplateColorView> &client()
{
    static QPointer<QVTemplateColorView> well;
    return well;
}

struct Target {
    QPointer<QObject> owner;
    QVTemplateColorView::PanelTarget call;
};

Target &panelTarget()
{
    static Target target;
    return target;
}

} // namespace

void QVTemplateColorView::setPanelTarget(QObject *owner, PanelTarget target)
{
    panelTarget() = Target{owner, std::move(target)};
}

void QVTemplateColorView::clearPanelClient()
{
    client() = nullptr;
}

QVTemplateColorView::QVTemplateColorView(const QRectF &frame)
    : platform::View(frame), m_color(platform::Color::white()), m_colorChangedAction(ZVActionList::list())
{
}

QVTemplateColorView::~QVTemplateColorView() = default;

QColorDialog *QVTemplateColorView::colorPanel()
{
    QPointer<QColorDialog> &panel = sharedPanel();
    if (!panel) {
        panel = new QColorDialog();
        panel->setOptions(QColorDialog::NoButtons | QColorDialog::DontUseNativeDialog);
        panel->setWindowTitle(QObject::tr("Colors"));
        QObject::connect(panel.data(), &QColorDialog::currentColorChanged, panel.data(), [](const QColor &color) {
            if (QVTemplateColorView *well = client().data()) {
                well->changeColor(platform::Color::fromQColor(color));
                return;
            }
            // Copied, so that a call which sets another target does not destroy the function while
            // it is running.
            const Target target = panelTarget();
            if (target.owner && target.call)
                target.call(platform::Color::fromQColor(color));
        });
    }
    return panel.data();
}

// Asks without making the panel, which colorPanel() would do.
bool QVTemplateColorView::colorPanelExists()
{
    return !sharedPanel().isNull();
}

QVTemplateColorView *QVTemplateColorView::panelClient()
{
    return client().data();
}

void QVTemplateColorView::setColor(const std::optional<platform::Color> &color)
{
    m_color = color;
    if (color && client().data() == this && colorPanelExists()) {
        // Moving the panel must not come back here as the user's choice.
        QColorDialog *panel = colorPanel();
        const QSignalBlocker quiet(panel);
        panel->setCurrentColor(color->toQColor());
    }
    setNeedsDisplay(true);
}

void QVTemplateColorView::mouseDown(const platform::Event &)
{
    // Taken so that the release comes here.
}

void QVTemplateColorView::mouseUp(const platform::Event &event)
{
    const QPointF point = convertPointFromView(event.locationInWindow(), nullptr);
    const QSizeF size = frame().size();
    // A release outside the well cancels the click. The far edges are outside: in a well 40 wide,
    // x may be 0 but not 40.
    if (point.x() < 0 || point.y() < 0 || point.x() >= size.width() || point.y() >= size.height())
        return;
    if (platform::Window *w = window())
        w->makeFirstResponder(this);
    client() = this;
    QColorDialog *panel = colorPanel();
    if (m_color) {
        // Showing the well's own colour must not count as a choice. A well without a colour leaves
        // the panel at the colour it had.
        const QSignalBlocker quiet(panel);
        panel->setCurrentColor(m_color->toQColor());
    }
    panel->show();
    panel->raise();
}

// The colour is stored before the list is informed, so a listener that reads color() gets the new
// one.
void QVTemplateColorView::changeColor(const platform::Color &color)
{
    QPointer<QVTemplateColorView> self(this);
    setColor(color);
    m_colorChangedAction->inform(this);
    if (!self)
        return;
}

QRectF QVTemplateColorView::colorRect() const
{
    return QRectF(2, 2, bounds().width() - 4, bounds().height() - 4);
}

void QVTemplateColorView::drawRect(const QRectF &dirtyRect)
{
    platform::View::drawRect(dirtyRect);
    platform::GraphicsContext *gc = platform::GraphicsContext::current();
    if (gc && m_color)
        gc->fillRect(colorRect(), *m_color, platform::CompositingOperation::SourceOver);
    ZVGraphics::draw(platform::Image::named(QStringLiteral("gradient_remas.png")), bounds(), isFlipped());
}
