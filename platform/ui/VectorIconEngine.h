#pragma once

#include <QIconEngine>
#include <QString>
#include <memory>

class QSvgRenderer;

namespace platform {

// An icon drawn from an SVG file by this process itself, read the first time
// it is drawn or asked about. Qt's own icon of an SVG file loads the SVG icon
// plugin and reads the file when the icon is made: at every launch, for a
// window icon the platform may never draw.
class VectorIconEngine : public QIconEngine {
public:
    explicit VectorIconEngine(const QString &svgPath);
    ~VectorIconEngine() override;

    // The icon of the SVG file; null only once it is found unreadable.
    static QIcon icon(const QString &svgPath);

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override;
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    bool isNull() override;
    QString key() const override;
    QIconEngine *clone() const override;

private:
    QSvgRenderer *renderer();

    QString m_path;
    std::unique_ptr<QSvgRenderer> m_renderer;
};

} // namespace platform
