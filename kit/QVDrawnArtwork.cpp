#include "kit/QVDrawnArtwork.h"

#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <functional>

namespace {

// Pictures are drawn at twice their size in points, so that they stay sharp
// on fine screens.
constexpr double kScale = 2.0;

// The scroller pieces are drawn lying down (length along x, thickness along
// y); the upright set is the same picture mirrored along its diagonal.
constexpr double kThickness = 15.0;

struct Piece {
    QSizeF size;
    std::function<void(QPainter &, const QSizeF &)> draw;
};

QColor rgb(int r, int g, int b, double a = 1.0)
{
    return QColor(r, g, b, int(a * 255 + 0.5));
}

// The track: a hollow with a darker edge on the side facing the content.
void fillTrack(QPainter &p, const QRectF &r)
{
    QLinearGradient g(0, r.top(), 0, r.bottom());
    g.setColorAt(0, rgb(214, 219, 225));
    g.setColorAt(0.35, rgb(233, 236, 240));
    g.setColorAt(1, rgb(246, 247, 249));
    p.fillRect(r, g);
    p.fillRect(QRectF(r.left(), r.top(), r.width(), 1), rgb(182, 190, 199));
}

void drawTrack(QPainter &p, const QSizeF &s)
{
    fillTrack(p, QRectF(QPointF(0, 0), s));
}

// The start of the track, rounded where the knob's travel begins.
void drawTrackStart(QPainter &p, const QSizeF &s)
{
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(1.5, 1.5, s.width() + 8, s.height() - 3), 6, 6);
    p.save();
    p.setClipPath(path);
    fillTrack(p, QRectF(QPointF(0, 0), s));
    p.restore();
    p.setPen(QPen(rgb(182, 190, 199), 1));
    p.drawPath(path);
}

// The knob: a pill with a slate fill, a darker rim and a light upper edge.
// Each piece draws the part of the whole pill that falls into it.
void drawPill(QPainter &p, const QRectF &pill, const QSizeF &s, bool active)
{
    p.setRenderHint(QPainter::Antialiasing);
    const double radius = s.height() / 2 - 0.5;
    QPainterPath path;
    path.addRoundedRect(pill, radius, radius);
    QLinearGradient g(0, 0, 0, s.height());
    if (active) {
        g.setColorAt(0, rgb(163, 176, 190));
        g.setColorAt(0.5, rgb(135, 150, 166));
        g.setColorAt(1, rgb(118, 133, 150));
    } else {
        g.setColorAt(0, rgb(212, 218, 224));
        g.setColorAt(1, rgb(190, 198, 206));
    }
    p.fillPath(path, g);
    p.setPen(QPen(active ? rgb(96, 111, 128) : rgb(168, 177, 187), 1));
    p.drawPath(path);
    p.setPen(QPen(rgb(255, 255, 255, active ? 0.35 : 0.5), 1));
    p.drawLine(QPointF(pill.left() + radius, pill.top() + 1.5), QPointF(pill.right() - radius, pill.top() + 1.5));
}

void drawKnobStart(QPainter &p, const QSizeF &s, bool active)
{
    drawPill(p, QRectF(0.5, 0.5, s.width() * 4, s.height() - 1), s, active);
}

void drawKnobEnd(QPainter &p, const QSizeF &s, bool active)
{
    drawPill(p, QRectF(-s.width() * 3, 0.5, s.width() * 4 - 0.5, s.height() - 1), s, active);
}

void drawKnobMiddle(QPainter &p, const QSizeF &s, bool active)
{
    drawPill(p, QRectF(-20, 0.5, s.width() + 40, s.height() - 1), s, active);
}

// An arrow button: a raised square with a separating line and a triangle.
// The decrement button is longer than its part: its first points reach into
// the track and round it off.
void drawArrowButton(QPainter &p, const QSizeF &s, bool increment, bool active, bool pressed)
{
    p.setRenderHint(QPainter::Antialiasing);
    const double start = increment ? 0 : s.width() - 16;
    if (!increment)
        fillTrack(p, QRectF(0, 0, start + 4, s.height()));
    QPainterPath button;
    if (increment)
        button.addRect(QRectF(0, 0, s.width(), s.height()));
    else
        button.addRoundedRect(QRectF(start - 6, 0.5, 16 + 6, s.height() - 1), 7, 7);
    QLinearGradient g(0, 0, 0, s.height());
    if (pressed) {
        g.setColorAt(0, rgb(160, 171, 183));
        g.setColorAt(1, rgb(136, 148, 161));
    } else {
        g.setColorAt(0, rgb(246, 247, 249));
        g.setColorAt(1, rgb(214, 219, 225));
    }
    p.fillPath(button, g);
    p.setPen(QPen(rgb(170, 179, 189), 1));
    if (increment)
        p.drawLine(QPointF(0.5, 0), QPointF(0.5, s.height()));
    else
        p.drawPath(button);
    p.fillRect(QRectF(0, 0, s.width(), 1), rgb(182, 190, 199));

    const QPointF c(start + 8, s.height() / 2 + 0.5);
    const double d = 3.0;
    QPainterPath triangle;
    if (increment) {
        triangle.moveTo(c.x() + d, c.y());
        triangle.lineTo(c.x() - d + 0.5, c.y() - d - 0.5);
        triangle.lineTo(c.x() - d + 0.5, c.y() + d + 0.5);
    } else {
        triangle.moveTo(c.x() - d, c.y());
        triangle.lineTo(c.x() + d - 0.5, c.y() - d - 0.5);
        triangle.lineTo(c.x() + d - 0.5, c.y() + d + 0.5);
    }
    triangle.closeSubpath();
    const QColor ink = pressed ? rgb(36, 44, 53) : active ? rgb(70, 82, 96) : rgb(160, 168, 178);
    p.fillPath(triangle, ink);
}

// The strip behind "Show Archived": dark slate with a light upper edge.
void fillDarkStrip(QPainter &p, const QPainterPath &shape, const QSizeF &s)
{
    QLinearGradient g(0, 0, 0, s.height());
    g.setColorAt(0, rgb(84, 99, 114));
    g.setColorAt(1, rgb(62, 74, 87));
    p.fillPath(shape, g);
    p.save();
    p.setClipPath(shape);
    p.fillRect(QRectF(0, 0, s.width(), 1), rgb(255, 255, 255, 0.14));
    p.fillRect(QRectF(0, s.height() - 1, s.width(), 1), rgb(40, 49, 58));
    p.restore();
}

void drawArchiveMiddle(QPainter &p, const QSizeF &s)
{
    QPainterPath shape;
    shape.addRect(QRectF(QPointF(0, 0), s));
    fillDarkStrip(p, shape, s);
}

void drawArchiveRight(QPainter &p, const QSizeF &s)
{
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(-s.width(), 0, s.width() * 2, s.height()), s.height() / 2, s.height() / 2);
    fillDarkStrip(p, shape, s);
}

void drawScrollerCorner(QPainter &p, const QSizeF &s)
{
    QLinearGradient g(0, 0, s.width(), s.height());
    g.setColorAt(0, rgb(238, 240, 243));
    g.setColorAt(1, rgb(226, 230, 235));
    p.fillRect(QRectF(QPointF(0, 0), s), g);
}

// Beside a table's header: the header's own light gradient and bottom line.
void drawHeaderCorner(QPainter &p, const QSizeF &s)
{
    QLinearGradient g(0, 0, 0, s.height() - 1);
    g.setColorAt(0, rgb(255, 255, 255));
    g.setColorAt(1, rgb(238, 242, 245));
    p.fillRect(QRectF(0, 0, s.width(), s.height() - 1), g);
    p.fillRect(QRectF(0, s.height() - 1, s.width(), 1), rgb(195, 204, 214));
    p.fillRect(QRectF(0, 0, 1, s.height()), rgb(195, 204, 214));
}

// The top edge of the paper sheet: a soft shadow over the blue, then the
// light rim of the sheet.
void drawPaperLine(QPainter &p, const QSizeF &s)
{
    const double alphas[] = {0.05, 0.10, 0.16, 0.24};
    for (int i = 0; i < 4; ++i)
        p.fillRect(QRectF(0, i, s.width(), 1), rgb(0, 0, 0, alphas[i]));
    p.fillRect(QRectF(0, 4, s.width(), 1), rgb(225, 230, 235));
}

// A shadow that falls from the left edge into the view.
void drawEdgeShadow(QPainter &p, const QSizeF &s)
{
    QLinearGradient g(0, 0, s.width(), 0);
    g.setColorAt(0, rgb(0, 0, 0, 1.0));
    g.setColorAt(1, rgb(0, 0, 0, 0.0));
    p.fillRect(QRectF(QPointF(0, 0), s), g);
}

// Lying-down scroller pieces by their base name without "_horiz"/"_vert".
const QHash<QString, Piece> &scrollerPieces()
{
    static const QHash<QString, Piece> pieces = [] {
        QHash<QString, Piece> h;
        const double t = kThickness;
        h.insert("ScrollerFill", {QSizeF(8, t - 2), [](QPainter &p, const QSizeF &s) { drawKnobMiddle(p, s, true); }});
        h.insert("ScrollerLeft", {QSizeF(7, t - 2), [](QPainter &p, const QSizeF &s) { drawKnobStart(p, s, true); }});
        h.insert("ScrollerRight", {QSizeF(7, t - 2), [](QPainter &p, const QSizeF &s) { drawKnobEnd(p, s, true); }});
        h.insert("ScrollerFill_D", {QSizeF(8, t - 2), [](QPainter &p, const QSizeF &s) { drawKnobMiddle(p, s, false); }});
        h.insert("ScrollerLeft_D", {QSizeF(7, t - 2), [](QPainter &p, const QSizeF &s) { drawKnobStart(p, s, false); }});
        h.insert("ScrollerRight_D", {QSizeF(7, t - 2), [](QPainter &p, const QSizeF &s) { drawKnobEnd(p, s, false); }});
        h.insert("ScrollbarLeftArrow",
                 {QSizeF(21, t), [](QPainter &p, const QSizeF &s) { drawArrowButton(p, s, false, true, false); }});
        h.insert("ScrollbarRightArrow",
                 {QSizeF(16, t), [](QPainter &p, const QSizeF &s) { drawArrowButton(p, s, true, true, false); }});
        h.insert("ScrollbarLeftArrow_D",
                 {QSizeF(21, t), [](QPainter &p, const QSizeF &s) { drawArrowButton(p, s, false, false, false); }});
        h.insert("ScrollbarRightArrow_D",
                 {QSizeF(16, t), [](QPainter &p, const QSizeF &s) { drawArrowButton(p, s, true, false, false); }});
        h.insert("ScrollbarLeftArrow_P",
                 {QSizeF(21, t), [](QPainter &p, const QSizeF &s) { drawArrowButton(p, s, false, true, true); }});
        h.insert("ScrollbarRightArrow_P",
                 {QSizeF(16, t), [](QPainter &p, const QSizeF &s) { drawArrowButton(p, s, true, true, true); }});
        h.insert("ScrollbarLeft", {QSizeF(9, t), drawTrackStart});
        h.insert("ScrollbarSlot", {QSizeF(8, t), drawTrack});
        return h;
    }();
    return pieces;
}

const QHash<QString, Piece> &otherPieces()
{
    static const QHash<QString, Piece> pieces = [] {
        QHash<QString, Piece> h;
        h.insert("dark_show_archived_middle", {QSizeF(4, 25), drawArchiveMiddle});
        h.insert("dark_show_archived_right", {QSizeF(14, 25), drawArchiveRight});
        h.insert("scrollerCorner", {QSizeF(15, 15), drawScrollerCorner});
        h.insert("scrollCorner2", {QSizeF(15, 22), drawHeaderCorner});
        h.insert("paperLine", {QSizeF(8, 5), drawPaperLine});
        h.insert("desinio-fono-seselis", {QSizeF(4, 32), drawEdgeShadow});
        return h;
    }();
    return pieces;
}

QString baseName(const QString &name)
{
    for (const char *ext : {".tiff", ".tif", ".png"}) {
        if (name.endsWith(QLatin1String(ext)))
            return name.left(name.size() - int(qstrlen(ext)));
    }
    return name;
}

// Finds the piece and whether it is the upright variant of a scroller piece.
const Piece *findPiece(const QString &name, bool *upright)
{
    const QString base = baseName(name);
    *upright = false;
    if (auto it = otherPieces().constFind(base); it != otherPieces().constEnd())
        return &it.value();
    QString key = base;
    if (key.endsWith(QLatin1String("_vert"))) {
        key.chop(5);
        *upright = true;
    } else if (key.endsWith(QLatin1String("_horiz"))) {
        key.chop(6);
    }
    if (auto it = scrollerPieces().constFind(key); it != scrollerPieces().constEnd())
        return &it.value();
    return nullptr;
}

platform::Image render(const Piece &piece, bool upright)
{
    const QSizeF lying = piece.size;
    const QSizeF size = upright ? lying.transposed() : lying;
    QImage pixels((size * kScale).toSize(), QImage::Format_ARGB32_Premultiplied);
    pixels.fill(Qt::transparent);
    QPainter painter(&pixels);
    painter.scale(kScale, kScale);
    if (upright) {
        // Mirror along the diagonal: the length runs down, the thickness across.
        painter.setTransform(QTransform(0, 1, 1, 0, 0, 0), true);
    }
    piece.draw(painter, lying);
    painter.end();
    return platform::Image::fromQImage(pixels, kScale);
}

} // namespace

bool QVDrawnArtwork::drawsImageNamed(const QString &name)
{
    bool upright = false;
    return findPiece(name, &upright) != nullptr;
}

platform::Image QVDrawnArtwork::imageNamed(const QString &name)
{
    // A name once drawn has no file among the resources, which do not
    // change while we run: it is not looked for on the disk again.
    static QHash<QString, platform::Image> drawn;
    if (auto it = drawn.constFind(name); it != drawn.constEnd())
        return it.value();
    if (platform::Image found = platform::Image::named(name))
        return found;
    const QString key = baseName(name);
    if (auto it = drawn.constFind(key); it != drawn.constEnd()) {
        drawn.insert(name, it.value());
        return it.value();
    }
    bool upright = false;
    const Piece *piece = findPiece(name, &upright);
    if (!piece)
        return platform::Image();
    platform::Image image = render(*piece, upright);
    drawn.insert(key, image);
    drawn.insert(name, image);
    return image;
}
