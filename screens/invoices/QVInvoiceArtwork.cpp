/*
 * Supplies pictures by name. A picture that platform::Image::named finds is returned first, and
 * otherwise one is painted from a table that pairs a size with a drawing function. Names pass
 * through baseName before the table is searched, so "x" and "x.png" lead to the same entry. A
 * painted picture is kept in a static hash inside imageNamed and handed out again on later calls.
 * The drawing functions work in points, as the painter they receive is already scaled.
 */
#include "screens/invoices/QVInvoiceArtwork.h"

#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <functional>

namespace {

// Drawn at twice their size in points, so that they stay sharp on fine screens.
constexpr double kScale = 2.0;

// The size is in points and is passed back to draw as its second argument.
struct Piece {
    QSizeF size;
    std::function<void(QPainter &, const QSizeF &)> draw;
};

QColor rgb(int r, int g, int b, double a = 1.0)
{
    // Adding 0.5 before the cut to int rounds the alpha to the nearest step: 0.5 gives 127.5 + 0.5
    // = 128, and 1.0 gives 255.5, cut to 255.
    return QColor(r, g, b, int(a * 255 + 0.5));
}

void headerBackground(QPainter &p, const QSizeF &s, bool sorted)
{
    QLinearGradient g(0, 0, 0, s.height());
    if (sorted) {
        g.setColorAt(0, rgb(220, 229, 239));
        g.setColorAt(1, rgb(196, 210, 226));
    } else {
        g.setColorAt(0, rgb(255, 255, 255));
        g.setColorAt(1, rgb(236, 240, 244));
    }
    p.fillRect(QRectF(QPointF(0, 0), s), g);
}

// An open-the-invoice arrow in a blue disc.
void rowIcon(QPainter &p, const QSizeF &s)
{
    p.setRenderHint(QPainter::Antialiasing);
    // The one-point outline is centred on the edge of the disc, so half a point is taken off each
    // side to keep it inside. In a 15 by 15 piece the disc runs from 0.5 to 14.5 and the outline
    // reaches 0 and 15.
    const QRectF disc = QRectF(QPointF(0, 0), s).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient g(0, 0, 0, s.height());
    g.setColorAt(0, rgb(110, 160, 226));
    g.setColorAt(1, rgb(54, 110, 190));
    p.setBrush(g);
    p.setPen(QPen(rgb(46, 92, 160), 1));
    p.drawEllipse(disc);
    QPainterPath arrow;
    const double cx = s.width() / 2, cy = s.height() / 2;
    arrow.moveTo(cx - 3.5, cy - 1.2);
    arrow.lineTo(cx, cy - 1.2);
    arrow.lineTo(cx, cy - 4);
    arrow.lineTo(cx + 4, cy);
    arrow.lineTo(cx, cy + 4);
    arrow.lineTo(cx, cy + 1.2);
    arrow.lineTo(cx - 3.5, cy + 1.2);
    arrow.closeSubpath();
    // Without this the disc's blue pen would outline the arrow as well.
    p.setPen(Qt::NoPen);
    p.setBrush(rgb(255, 255, 255));
    p.drawPath(arrow);
}

QColor symbolColor(bool pressed)
{
    return pressed ? rgb(255, 255, 255) : rgb(84, 100, 119);
}

// Three rows with a heading bar.
void tableSymbol(QPainter &p, const QSizeF &s, bool pressed)
{
    const QColor c = symbolColor(pressed);
    // In a piece 12 points high the bar covers 1 to 3 and the rows start at 4, 7 and 10, the last
    // ending at 11.5.
    for (int row = 0; row < 4; ++row)
        p.fillRect(QRectF(0, 1 + row * 3, s.width(), row == 0 ? 2 : 1.5), c);
}

// Four tiles.
void gridSymbol(QPainter &p, const QSizeF &s, bool pressed)
{
    const QColor c = symbolColor(pressed);
    // Leaves one point between the tiles and one above them: 11 by 12 gives tiles of 5 by 5 at x 0
    // and 6 and y 1 and 7.
    const double w = (s.width() - 1) / 2, h = (s.height() - 2) / 2;
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column)
            p.fillRect(QRectF(column * (w + 1), 1 + row * (h + 1), w, h), c);
}

const QHash<QString, Piece> &pieces()
{
    // Filled on the first call and unchanged afterwards, so iterators into it stay valid between
    // calls.
    static const QHash<QString, Piece> all = [] {
        QHash<QString, Piece> p;
        p.insert(QStringLiteral("tableViewSortBackground"),
                 {QSizeF(4, 20), [](QPainter &q, const QSizeF &s) { headerBackground(q, s, false); }});
        p.insert(QStringLiteral("tableViewSortBackgroundDown"),
                 {QSizeF(4, 20), [](QPainter &q, const QSizeF &s) { headerBackground(q, s, true); }});
        p.insert(QStringLiteral("tableViewSeparator"), {QSizeF(1, 20), [](QPainter &q, const QSizeF &s) {
                      q.fillRect(QRectF(0, 4, s.width(), s.height() - 8), rgb(162, 170, 174));
                  }});
        p.insert(QStringLiteral("tableViewRowIcon"), {QSizeF(15, 15), rowIcon});
        p.insert(QStringLiteral("tableViewImage"),
                 {QSizeF(11, 12), [](QPainter &q, const QSizeF &s) { tableSymbol(q, s, false); }});
        p.insert(QStringLiteral("tableViewImagePressed"),
                 {QSizeF(11, 12), [](QPainter &q, const QSizeF &s) { tableSymbol(q, s, true); }});
        p.insert(QStringLiteral("gridViewImage"),
                 {QSizeF(11, 12), [](QPainter &q, const QSizeF &s) { gridSymbol(q, s, false); }});
        p.insert(QStringLiteral("gridViewImagePressed"),
                 {QSizeF(11, 12), [](QPainter &q, const QSizeF &s) { gridSymbol(q, s, true); }});
        return p;
    }();
    return all;
}

QString baseName(const QString &name)
{
    QString key = name;
    if (key.endsWith(QLatin1String(".png")))
        key.chop(4);
    return key;
}

} // namespace

bool QVInvoiceArtwork::drawsImageNamed(const QString &name)
{
    return pieces().contains(baseName(name));
}

platform::Image QVInvoiceArtwork::imageNamed(const QString &name)
{
    // Asked with the full name and ahead of the cache, so a named picture wins even after one was
    // drawn for the same key.
    if (platform::Image found = platform::Image::named(name))
        return found;
    static QHash<QString, platform::Image> drawn;
    const QString key = baseName(name);
    if (auto it = drawn.constFind(key); it != drawn.constEnd())
        return it.value();
    const auto piece = pieces().constFind(key);
    if (piece == pieces().constEnd())
        return platform::Image();
    // A 15 by 15 piece gets 30 by 30 pixels. QImage leaves new pixels uninitialised, hence the
    // transparent fill before painting.
    QImage pixels((piece->size * kScale).toSize(), QImage::Format_ARGB32_Premultiplied);
    pixels.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixels are turned into an image.
        QPainter painter(&pixels);
        painter.scale(kScale, kScale);
        piece->draw(painter, piece->size);
    }
    const platform::Image image = platform::Image::fromQImage(pixels, kScale);
    drawn.insert(key, image);
    return image;
}
