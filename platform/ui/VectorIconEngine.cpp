/*
 * Draws an icon from an SVG file on demand. Painting and pixmap requests both end in
 * scaledPixmap(), which fits the picture to the size asked for, renders it into a transparent
 * image and lets the style alter it for modes other than Normal. The renderer is made on first use
 * and shared by all these calls.
 */
#include "platform/ui/VectorIconEngine.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>

namespace platform {

VectorIconEngine::VectorIconEngine(const QString &svgPath) : m_path(svgPath) {}

VectorIconEngine::~VectorIconEngine() = default;

QIcon VectorIconEngine::icon(const QString &svgPath)
{
    return QIcon(new VectorIconEngine(svgPath));
}

QSvgRenderer *VectorIconEngine::renderer()
{
    // Kept even when the file proves unreadable, so it is not read again; callers get null each
    // time.
    if (!m_renderer)
        m_renderer = std::make_unique<QSvgRenderer>(m_path);
    return m_renderer->isValid() ? m_renderer.get() : nullptr;
}

void VectorIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state)
{
    const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // A 16 by 16 rectangle at a ratio of 2 is rendered as 32 by 32 pixels.
    const QPixmap drawn = scaledPixmap(rect.size() * scale, mode, state, scale);
    if (!drawn.isNull())
        painter->drawPixmap(rect, drawn);
}

QPixmap VectorIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    return scaledPixmap(size, mode, state, 1.0);
}

// The size is in pixels already, as QIcon asks: the scale only marks the result.
QPixmap VectorIconEngine::scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State, qreal scale)
{
    QSvgRenderer *svg = renderer();
    const QSize pixels = actualSize(size, mode, QIcon::Off);
    if (!svg || pixels.isEmpty())
        return QPixmap();
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is moved from.
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        svg->render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
    }
    QPixmap drawn = QPixmap::fromImage(std::move(image));
    // A disabled or selected look as the style draws it for any other icon.
    if (mode != QIcon::Normal && qobject_cast<QApplication *>(QCoreApplication::instance())) {
        QStyleOption option;
        option.palette = QApplication::palette();
        const QPixmap generated = QApplication::style()->generatedIconPixmap(mode, drawn, &option);
        if (!generated.isNull())
            drawn = generated;
    }
    // Set last, because the style may have returned a different pixmap.
    drawn.setDevicePixelRatio(scale);
    return drawn;
}

QSize VectorIconEngine::actualSize(const QSize &size, QIcon::Mode, QIcon::State)
{
    // Drawn at any size, in the picture's own proportions within the one asked for.
    QSvgRenderer *svg = renderer();
    if (!svg)
        return QSize();
    const QSize natural = svg->defaultSize();
    if (natural.isEmpty())
        return size;
    // A 200 by 100 picture asked for at 32 by 32 gives 32 by 16.
    return natural.scaled(size, Qt::KeepAspectRatio);
}

bool VectorIconEngine::isNull()
{
    return renderer() == nullptr;
}

QString VectorIconEngine::key() const
{
    return QStringLiteral("VectorIconEngine");
}

QIconEngine *VectorIconEngine::clone() const
{
    // Only the path is copied; the clone reads the file itself when first needed.
    return new VectorIconEngine(m_path);
}

} // namespace platform
