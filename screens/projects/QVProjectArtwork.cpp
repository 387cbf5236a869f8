/*
 * Draws a fixed set of small pictures with QPainter and hands them out by name. pieces() maps a
 * name to a size and a drawing function; imageNamed() asks the resources first, then its own
 * cache, and only then renders the piece at double resolution and stores the result. The drawing
 * functions work in unscaled units and know nothing of the pixel scale. Each piece gets a fresh
 * painter, so they may leave pen, brush or transform changed. The cache has no lock, so
 * imageNamed() must not be called from several threads at once.
 */
#include "screens/projects/QVProjectArtwork.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <functional>

namespace {

// Pixels per drawing unit. A folder of 219 x 166 units is rendered into 438 x 332 pixels.
constexpr double kScale = 2.0;

// The size is in drawing units and is passed back to the function, so one function can serve
// pieces of different sizes.
struct Piece {
    QSizeF size;
    std::function<void(QPainter &, const QSizeF &)> draw;
};

QColor rgb(int r, int g, int b, double a = 1.0)
{
    // Alpha runs from 0 to 1 and is rounded to the nearest of 255 steps: 0.12 gives 30.6 + 0.5,
    // cut to 31.
    return QColor(r, g, b, int(a * 255 + 0.5));
}

// A folder seen from the front: a tab on the upper left, the body below it
// with a lighter top edge, in the colours of the status.
void drawFolder(QPainter &p, const QSizeF &s, const QColor &light, const QColor &dark)
{
    // Painted from back to front, each shape covering part of the one before; changing the order
    // would hide the paper or the front. The tab's x positions are fixed while the body follows
    // the width, so the outline needs a width well above 98 to keep 86 left of w - 12.
    p.setRenderHint(QPainter::Antialiasing);
    const double w = s.width();
    const double h = s.height();
    // The shadow under the folder.
    p.setPen(Qt::NoPen);
    p.setBrush(rgb(0, 0, 0, 0.12));
    // Reaches down to h, while the front ends at h - 3.5, so a thin strip of shadow stays visible
    // below.
    p.drawRoundedRect(QRectF(3, 14, w - 4, h - 14), 9, 9);
    // The back with its tab.
    QPainterPath back;
    back.moveTo(2, 16);
    back.quadTo(2, 6, 12, 6);
    back.lineTo(72, 6);
    back.quadTo(78, 6, 82, 12);
    back.lineTo(86, 18);
    back.lineTo(w - 12, 18);
    back.quadTo(w - 2, 18, w - 2, 28);
    back.lineTo(w - 2, h - 14);
    back.lineTo(2, h - 14);
    back.closeSubpath();
    p.setBrush(dark);
    p.drawPath(back);
    // A sheet of paper peeking out.
    p.setBrush(rgb(250, 250, 248));
    // Spans y 22 to 62, but the front starts at 32.5, leaving only about ten units of paper in
    // view.
    p.drawRoundedRect(QRectF(12, 22, w - 26, 40), 3, 3);
    // The front.
    QLinearGradient front(0, 30, 0, h - 4);
    front.setColorAt(0, light);
    front.setColorAt(1, dark);
    p.setBrush(front);
    p.setPen(QPen(dark.darker(125), 1));
    // The half-unit offsets put the one-unit outline on whole units: centred on 1.5 it covers 1 to
    // 2, which keeps straight edges sharp despite antialiasing.
    p.drawRoundedRect(QRectF(1.5, 32.5, w - 3, h - 36), 9, 9);
    p.setPen(QPen(rgb(255, 255, 255, 0.6), 1));
    p.drawLine(QPointF(10, 34.5), QPointF(w - 10, 34.5));
}

void drawSelection(QPainter &p, const QSizeF &s, const QColor &colour)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 2));
    QColor fill = colour;
    // Only the fill is made translucent; the outline keeps the full colour because the pen was set
    // from the unchanged one.
    fill.setAlphaF(0.18);
    p.setBrush(fill);
    // The two-unit stroke is centred on the inset edge, so it covers 1 to 3 and is not cut off at
    // the picture's border.
    p.drawRoundedRect(QRectF(2, 2, s.width() - 4, s.height() - 4), 12, 12);
}

void drawBulb(QPainter &p, const QSizeF &s, const QColor &colour)
{
    p.setRenderHint(QPainter::Antialiasing);
    // The light spot sits above and left of the centre. For a bulb of 9 units it lies at (3.6,
    // 3.15) with a radius of 5.4; beyond that radius the plain colour continues.
    QRadialGradient g(QPointF(s.width() * 0.4, s.height() * 0.35), s.width() * 0.6);
    g.setColorAt(0, colour.lighter(150));
    g.setColorAt(1, colour);
    p.setBrush(g);
    p.setPen(QPen(colour.darker(140), 0.8));
    p.drawEllipse(QRectF(0.5, 0.5, s.width() - 1, s.height() - 1));
}

void drawRibbon(QPainter &p, const QSizeF &s, int part)
{
    // part 0 left cap, 1 middle, 2 right cap.
    p.setRenderHint(QPainter::Antialiasing);
    // The shading depends on the height alone, and all three parts are 25 high, so their colours
    // meet without a step when placed side by side.
    QLinearGradient g(0, 0, 0, s.height());
    g.setColorAt(0, rgb(214, 64, 64));
    g.setColorAt(1, rgb(164, 43, 43));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    QPainterPath path;
    const double w = s.width();
    const double h = s.height();
    // The left cap rounds its outer corners by 3 units and keeps a straight right edge for the
    // next part to join.
    if (part == 0) {
        path.moveTo(w, 0);
        path.lineTo(3, 0);
        path.quadTo(0, 0, 0, 3);
        path.lineTo(0, h - 3);
        path.quadTo(0, h, 3, h);
        path.lineTo(w, h);
    } else if (part == 2) {
        path.moveTo(0, 0);
        path.lineTo(w, 0);
        // Cuts a notch into the right end: at 12 x 25 the outline runs in to (6, 12.5) and back
        // out to the lower corner.
        path.lineTo(w - 6, h / 2);
        path.lineTo(w, h);
        path.lineTo(0, h);
    } else {
        path.addRect(QRectF(0, 0, w, h));
    }
    path.closeSubpath();
    p.drawPath(path);
    p.setPen(QPen(rgb(255, 255, 255, 0.35), 1));
    // The highlight covers the topmost unit. On the left cap it starts at 3, where the rounded
    // corner ends.
    p.drawLine(QPointF(part == 0 ? 3 : 0, 0.5), QPointF(part == 2 ? w : w, 0.5));
}

void drawCorner(QPainter &p, const QSizeF &s)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(rgb(120, 28, 28));
    QPainterPath path;
    // The triangle fills the upper right half; the lower left half stays transparent.
    path.moveTo(0, 0);
    path.lineTo(s.width(), 0);
    path.lineTo(s.width(), s.height());
    path.closeSubpath();
    p.drawPath(path);
}

void drawStamp(QPainter &p, const QSizeF &s)
{
    p.setRenderHint(QPainter::Antialiasing);
    // The origin moves to the centre before the rotation, so the stamp turns about its middle. A
    // negative angle turns it anticlockwise and the text rises to the right.
    p.translate(s.width() / 2, s.height() / 2);
    p.rotate(-12);
    // Given relative to the centre. At 150 x 70 the box is 122 x 30, and tilted by 12 degrees it
    // needs about 126 x 55, so its corners stay inside the picture.
    const QRectF box(-s.width() / 2 + 14, -15, s.width() - 28, 30);
    p.setPen(QPen(rgb(200, 40, 40, 0.85), 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box, 4, 4);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(18);
    p.setFont(font);
    // Text takes the colour of the current pen, so it matches the frame. Drawing text needs a
    // running QGuiApplication.
    p.drawText(box, Qt::AlignCenter, QStringLiteral("OVERDUE"));
}

void drawHeaderBackground(QPainter &p, const QSizeF &s, bool down)
{
    QLinearGradient g(0, 0, 0, s.height());
    if (down) {
        g.setColorAt(0, rgb(222, 230, 238));
        g.setColorAt(1, rgb(200, 210, 220));
    } else {
        g.setColorAt(0, rgb(249, 250, 251));
        g.setColorAt(1, rgb(229, 233, 237));
    }
    p.fillRect(QRectF(QPointF(0, 0), s), g);
}

void drawRowIcon(QPainter &p, const QSizeF &s)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(rgb(84, 128, 190));
    p.drawEllipse(QRectF(0.5, 0.5, s.width() - 1, s.height() - 1));
    p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const double cx = s.width() / 2;
    const double cy = s.height() / 2;
    // A shaft and two strokes meeting at its right end form an arrow. In the 15-unit icon the
    // shaft runs from 4.5 to 10.5 and the tip is at (10.5, 7.5).
    p.drawLine(QPointF(cx - 3, cy), QPointF(cx + 3, cy));
    p.drawLine(QPointF(cx, cy - 3), QPointF(cx + 3, cy));
    p.drawLine(QPointF(cx, cy + 3), QPointF(cx + 3, cy));
}

void drawClock(QPainter &p, const QSizeF &s, bool pressed)
{
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = pressed ? rgb(40, 52, 66) : rgb(230, 236, 242);
    p.setPen(QPen(colour, 1.4));
    p.setBrush(Qt::NoBrush);
    // The width is used for both sides to keep the face round: in 15 x 16 it is 13 x 13, starting
    // at y 1.5.
    const QRectF face(1, 1.5, s.width() - 2, s.width() - 2);
    p.drawEllipse(face);
    p.drawLine(face.center(), face.center() + QPointF(0, -4));
    p.drawLine(face.center(), face.center() + QPointF(3, 1));
}

void drawTableSymbol(QPainter &p, const QSizeF &s, bool pressed)
{
    const QColor colour = pressed ? rgb(255, 255, 255) : rgb(84, 100, 119);
    // Four bars of two units with one-unit gaps, at y 1, 4, 7 and 10; the last ends at 12, the
    // full height of the piece. Whole coordinates keep them sharp without antialiasing.
    for (int row = 0; row < 4; ++row)
        p.fillRect(QRectF(0, 1 + row * 3, s.width(), 2), colour);
}

void drawGridSymbol(QPainter &p, const QSizeF &s, bool pressed)
{
    const QColor colour = pressed ? rgb(255, 255, 255) : rgb(84, 100, 119);
    // Two cells and a one-unit gap fill the width. A width of 11 gives cells of 5 at x 0 and 6,
    // with rows at y 1 and 7.
    const double cell = (s.width() - 1) / 2;
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column)
            p.fillRect(QRectF(column * (cell + 1), 1 + row * (cell + 1), cell, cell), colour);
}

const QHash<QString, Piece> &pieces()
{
    // Built on the first call and constant afterwards, so the references and iterators
    // imageNamed() takes from it stay valid. Keys carry no file extension, because baseName()
    // removes it before each lookup.
    static const QHash<QString, Piece> all = [] {
        QHash<QString, Piece> p;
        const QSizeF folder(219, 166);
        p.insert(QStringLiteral("folder_draft"),
                 {folder, [](QPainter &q, const QSizeF &s) { drawFolder(q, s, rgb(244, 232, 196), rgb(222, 200, 146)); }});
        p.insert(QStringLiteral("folder_active"),
                 {folder, [](QPainter &q, const QSizeF &s) { drawFolder(q, s, rgb(204, 228, 246), rgb(146, 188, 226)); }});
        p.insert(QStringLiteral("folder_closed"),
                 {folder, [](QPainter &q, const QSizeF &s) { drawFolder(q, s, rgb(226, 228, 230), rgb(178, 182, 188)); }});
        p.insert(QStringLiteral("projectSelection"),
                 {QSizeF(243, 184), [](QPainter &q, const QSizeF &s) { drawSelection(q, s, rgb(56, 117, 215)); }});
        p.insert(QStringLiteral("projectSelectionInactive"),
                 {QSizeF(243, 184), [](QPainter &q, const QSizeF &s) { drawSelection(q, s, rgb(150, 160, 172)); }});
        // Functions that need nothing beyond painter and size are stored directly; the others are
        // wrapped to fix their colours, part or state.
        p.insert(QStringLiteral("overdue_label_corner"), {QSizeF(10, 8), drawCorner});
        p.insert(QStringLiteral("overdue_label_left"),
                 {QSizeF(8, 25), [](QPainter &q, const QSizeF &s) { drawRibbon(q, s, 0); }});
        p.insert(QStringLiteral("overdue_label_center"),
                 {QSizeF(4, 25), [](QPainter &q, const QSizeF &s) { drawRibbon(q, s, 1); }});
        p.insert(QStringLiteral("overdue_label_right"),
                 {QSizeF(12, 25), [](QPainter &q, const QSizeF &s) { drawRibbon(q, s, 2); }});
        p.insert(QStringLiteral("statusDraftBulb"),
                 {QSizeF(9, 9), [](QPainter &q, const QSizeF &s) { drawBulb(q, s, rgb(170, 176, 184)); }});
        p.insert(QStringLiteral("statusPaidBulb"),
                 {QSizeF(9, 9), [](QPainter &q, const QSizeF &s) { drawBulb(q, s, rgb(92, 178, 72)); }});
        p.insert(QStringLiteral("statusClosedBulb"),
                 {QSizeF(9, 9), [](QPainter &q, const QSizeF &s) { drawBulb(q, s, rgb(92, 102, 116)); }});
        p.insert(QStringLiteral("projectOverdue"), {QSizeF(150, 70), drawStamp});
        p.insert(QStringLiteral("paperLine"), {QSizeF(4, 3), [](QPainter &q, const QSizeF &s) {
                      q.fillRect(QRectF(0, 0, s.width(), 1), rgb(0, 0, 0, 0.10));
                      q.fillRect(QRectF(0, 1, s.width(), 1), rgb(0, 0, 0, 0.20));
                      q.fillRect(QRectF(0, 2, s.width(), 1), rgb(255, 255, 255));
                  }});
        p.insert(QStringLiteral("tableViewSortBackground"),
                 {QSizeF(4, 20), [](QPainter &q, const QSizeF &s) { drawHeaderBackground(q, s, false); }});
        p.insert(QStringLiteral("tableViewSortBackgroundDown"),
                 {QSizeF(4, 20), [](QPainter &q, const QSizeF &s) { drawHeaderBackground(q, s, true); }});
        p.insert(QStringLiteral("tableViewSeparator"), {QSizeF(1, 20), [](QPainter &q, const QSizeF &s) {
                      // Leaves four units free at the top and bottom, so the line is 12 units tall
                      // in a height of 20.
                      q.fillRect(QRectF(0, 4, s.width(), s.height() - 8), rgb(162, 170, 174));
                  }});
        p.insert(QStringLiteral("tableViewRowIcon"), {QSizeF(15, 15), drawRowIcon});
        p.insert(QStringLiteral("invoiceLogClock"),
                 {QSizeF(15, 16), [](QPainter &q, const QSizeF &s) { drawClock(q, s, false); }});
        p.insert(QStringLiteral("invoiceLogPressed"),
                 {QSizeF(15, 16), [](QPainter &q, const QSizeF &s) { drawClock(q, s, true); }});
        p.insert(QStringLiteral("tableViewImage"),
                 {QSizeF(11, 12), [](QPainter &q, const QSizeF &s) { drawTableSymbol(q, s, false); }});
        p.insert(QStringLiteral("tableViewImagePressed"),
                 {QSizeF(11, 12), [](QPainter &q, const QSizeF &s) { drawTableSymbol(q, s, true); }});
        p.insert(QStringLiteral("gridViewImage"),
                 {QSizeF(11, 12), [](QPainter &q, const QSizeF &s) { drawGridSymbol(q, s, false); }});
        p.insert(QStringLiteral("gridViewImagePressed"),
                 {QSizeF(11, 12), [](QPainter &q, const QSizeF &s) { drawGridSymbol(q, s, true); }});
        return p;
    }();
    return all;
}

QString baseName(const QString &name)
{
    QString key = name;
    // "folder_draft.png" and "folder_draft" lead to the same piece. The test is case-sensitive, so
    // a name ending in ".PNG" is left whole and finds none.
    if (key.endsWith(QLatin1String(".png")))
        key.chop(4);
    return key;
}

} // namespace

bool QVProjectArtwork::drawsImageNamed(const QString &name)
{
    // Looks only at the drawn pieces, so the answer is also true for a name the resources could
    // supply.
    return pieces().contains(baseName(name));
}

platform::Image QVProjectArtwork::imageNamed(const QString &name)
{
    // Asked on each call with the name as given, before the cache, so a picture from the resources
    // wins even over one already drawn.
    if (platform::Image found = platform::Image::named(name))
        return found;
    static QHash<QString, platform::Image> drawn;
    const QString key = baseName(name);
    if (auto it = drawn.constFind(key); it != drawn.constEnd())
        return it.value();
    const auto piece = pieces().constFind(key);
    // An unknown name gives an empty image and is not cached.
    if (piece == pieces().constEnd())
        return platform::Image();
    QImage pixels((piece->size * kScale).toSize(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, so it must be cleared before shapes that leave
    // parts of it uncovered are painted.
    pixels.fill(Qt::transparent);
    QPainter painter(&pixels);
    // From here on one unit covers two pixels, which lets the piece draw with its unscaled size.
    painter.scale(kScale, kScale);
    piece->draw(painter, piece->size);
    // Ended before the conversion, so no painter is still active on the pixels when they are
    // handed over.
    painter.end();
    platform::Image image = platform::Image::fromQImage(pixels, kScale);
    drawn.insert(key, image);
    return image;
}
