// Renders the application's icons from their SVG artwork into the PNG sizes
// of the desktop's icon theme, at build time:
//   billwright_icon_renderer <output folder> <sizes> <context>:<file.svg>...
// makes <output folder>/<N>x<N>/<context>/<name>.png for every size N of the
// comma-separated list.
// An artwork may come with a simpler drawing for the smallest sizes beside it
// ("<name>-small.svg"), which is used below SmallestDetailedSize pixels.

#include <QFileInfo>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

namespace {

constexpr int SmallestDetailedSize = 32;

void fail(const QString &message)
{
    std::fprintf(stderr, "billwright_icons: %s\n", qPrintable(message));
}

bool render(const QString &svg, int size, const QString &target)
{
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) {
        fail(QStringLiteral("cannot read %1").arg(svg));
        return false;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        renderer.render(&painter, QRectF(0, 0, size, size));
    }
    if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !image.save(target, "PNG")) {
        fail(QStringLiteral("cannot write %1").arg(target));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 4) {
        fail(QStringLiteral("usage: billwright_icon_renderer <output folder> <sizes> <context>:<file.svg>..."));
        return 2;
    }
    const QDir output(arguments.at(1));
    QList<int> sizes;
    for (const QString &text : arguments.at(2).split(QLatin1Char(','))) {
        bool ok = false;
        const int size = text.toInt(&ok);
        if (!ok || size < 1 || size > 1024) {
            fail(QStringLiteral("%1 is no icon size").arg(text));
            return 2;
        }
        sizes.append(size);
    }
    for (qsizetype i = 3; i < arguments.size(); ++i) {
        const qsizetype colon = arguments.at(i).indexOf(QLatin1Char(':'));
        if (colon <= 0) {
            fail(QStringLiteral("%1 names no context").arg(arguments.at(i)));
            return 2;
        }
        const QString context = arguments.at(i).left(colon);
        const QFileInfo svg(arguments.at(i).mid(colon + 1));
        const QFileInfo small(svg.absolutePath() + QLatin1Char('/') + svg.completeBaseName() + QStringLiteral("-small.svg"));
        for (const int size : std::as_const(sizes)) {
            const QString drawing = size < SmallestDetailedSize && small.exists() ? small.filePath() : svg.filePath();
            const QString target =
                output.filePath(QStringLiteral("%1x%1/%2/%3.png").arg(size).arg(context, svg.completeBaseName()));
            if (!render(drawing, size, target))
                return 1;
        }
    }
    return 0;
}
