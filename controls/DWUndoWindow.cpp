#include "controls/DWUndoWindow.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Panel.h"
#include "platform/ui/View.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPropertyAnimation>

namespace {

QFont noticeFont()
{
    QFont font;
    font.setPointSizeF(18);
    font.setBold(true);
    return font;
}

constexpr double HorizontalPadding = 24;
constexpr double VerticalPadding = 14;

class NoticeView : public platform::View {
public:
    explicit NoticeView(const QRectF &frame) : platform::View(frame) {}

    bool isFlipped() const override { return true; }

    void setText(const QString &text)
    {
        m_text = text;
        setNeedsDisplay();
    }
    const QString &text() const { return m_text; }

    void drawRect(const QRectF &) override
    {
        platform::GraphicsContext *context = platform::GraphicsContext::current();
        QPainter *painter = context ? context->painter() : nullptr;
        if (!painter)
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(bounds(), 12, 12);
        painter->fillPath(path, QColor(0, 0, 0, 178));
        painter->setPen(Qt::white);
        painter->setFont(noticeFont());
        painter->drawText(bounds(), Qt::AlignCenter, m_text);
        painter->restore();
    }

private:
    QString m_text;
};

struct Notice {
    QPointer<platform::Panel> panel;
    NoticeView *view = nullptr;
    QPointer<QPropertyAnimation> fade;
};

Notice &notice()
{
    static Notice shared;
    return shared;
}

void makePanel(Notice &n)
{
    auto *panel = new platform::Panel(QRectF(0, 0, 200, 60),
                                      platform::Window::Borderless | platform::Window::NonactivatingPanel);
    panel->setKind(platform::Window::Kind::PopUp);
    panel->setOpaque(false);
    panel->setAttribute(Qt::WA_DeleteOnClose, false);
    auto *view = new NoticeView(QRectF(0, 0, 200, 60));
    panel->setContentView(view);
    n.panel = panel;
    n.view = view;
}

} // namespace

void DWUndoWindow::displayString(const QString &text, const QPointF &pos)
{
    Notice &n = notice();
    if (!n.panel)
        makePanel(n);
    if (n.fade)
        n.fade->stop();
    n.view->setText(text);
    const QFontMetricsF metrics(noticeFont());
    const QSizeF size(qMax(120.0, std::ceil(metrics.horizontalAdvance(text)) + 2 * HorizontalPadding),
                      std::ceil(metrics.height()) + 2 * VerticalPadding);
    n.panel->setFrame(QRectF(QPointF(pos.x() - size.width() / 2, pos.y() - size.height() / 2), size));
    n.panel->setWindowOpacity(1.0);
    n.panel->orderFront();

    if (!n.fade) {
        n.fade = new QPropertyAnimation(n.panel.data(), "windowOpacity", n.panel.data());
        n.fade->setStartValue(1.0);
        n.fade->setEndValue(0.0);
        n.fade->setDuration(fadeDuration());
        n.fade->setEasingCurve(QEasingCurve::InQuad);
        QObject::connect(n.fade.data(), &QPropertyAnimation::finished, n.panel.data(), [] {
            if (notice().panel)
                notice().panel->orderOut();
        });
    }
    n.fade->start();
}

platform::Window *DWUndoWindow::window()
{
    return notice().panel.data();
}

QString DWUndoWindow::text()
{
    return notice().panel ? notice().view->text() : QString();
}

bool DWUndoWindow::isShowing()
{
    return notice().panel && notice().panel->isVisible();
}

void DWUndoWindow::finishFading()
{
    Notice &n = notice();
    if (n.fade && n.fade->state() == QAbstractAnimation::Running)
        n.fade->setCurrentTime(n.fade->duration());
    else if (n.panel)
        n.panel->orderOut();
}
