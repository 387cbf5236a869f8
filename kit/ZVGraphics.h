#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QtGlobal>

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/StyledText.h"

namespace platform {
class View;
}

// Drawing images and text into the current graphics context, and building new
// images from images (stretched with fixed caps, composed from pieces,
// resized, cut, faded, laid over each other).
//
// Drawing an image may set its flipped flag first (to the view's, the
// context's or the given one); the flag stays on the shared image afterwards.
// Every image is drawn with source-over at full opacity unless stated.
//
// A composition with a flag (three and nine parts) is drawn in that
// orientation, so that the pieces come out upright in the new image; drawn
// into the view it was made for, it looks as its artwork.
class ZVGraphics {
public:
    ZVGraphics() = delete;

    // Whole images.
    static QRectF imageRect(const platform::Image &image);
    static void draw(const platform::Image &image);
    static void draw(const platform::Image &image, bool flipped);
    static void draw(const platform::Image &image, const QPointF &atPoint);
    static void draw(const platform::Image &image, const QPointF &atPoint, bool flipped);
    static void draw(const platform::Image &image, platform::View *inView);
    static void draw(const platform::Image &image, platform::View *inView, const QPointF &atPoint);
    static void draw(const platform::Image &image, const QRectF &inRect, bool flipped);

    // Tiles.
    static void drawTile(const platform::Image &image, platform::View *inView);
    static void drawHorizontalTile(const platform::Image &image, platform::View *inView, const QPointF &fromPoint);
    static void drawHorizontalTile(const platform::Image &image, const QRectF &inRect);

    // Single-line texts: aligned (0 left, 1 right, 2 centre on a whole
    // coordinate, anything else left), centred vertically on a whole
    // coordinate, shortened with an ellipsis when too wide, optionally shrunk
    // point by point down to a minimum size, with an optional shadow copy
    // (drawn first, yShadowOffset further along y) and an optional underline.
    static void drawText(const QString &text, platform::View *inView, const platform::Font &font,
                         const platform::Color &color);
    static void drawText(const QString &text, platform::View *inView, const platform::Font &font,
                         const platform::Color &color, quint64 horizontalAlignment);
    static void drawText(const QString &text, const QRectF &inRect, const platform::Font &font,
                         quint64 horizontalAlignment, const platform::Color &color,
                         const platform::Color &shadowColor, float yShadowOffset);
    static void drawText(const QString &text, const QRectF &inRect, const platform::Font &font, double autosizeToSize,
                         quint64 horizontalAlignment, const platform::Color &color,
                         const platform::Color &shadowColor, float yShadowOffset);
    static void drawText(const QString &text, const QRectF &inRect, const platform::Font &font, double autosizeToSize,
                         quint64 horizontalAlignment, const platform::Color &color,
                         const platform::Color &shadowColor, float yShadowOffset, bool withUnderline);
    // The text as drawText draws it in a width: shrunk point by point down
    // to autosizeToSize (none when 0), then shortened with an ellipsis.
    static platform::StyledText textFittedToWidth(const QString &text, double width, const platform::Font &font,
                                                  double autosizeToSize, const platform::Color &color);

    // Snapshots of a view (its bounds, or a rectangle in its coordinates).
    static platform::Image imageForView(platform::View *view);
    static platform::Image imageForView(platform::View *view, const QRectF &frame);

    // New images.
    static platform::Image resizeImage(const platform::Image &image, const QSizeF &toSize);
    static platform::Image resizeImage(const platform::Image &image, int toWidth);
    static platform::Image resizeImageProportionally(const platform::Image &image, const QSizeF &toSize);
    static platform::Image imageWithAlpha(float alpha, const platform::Image &fromImage);
    static platform::Image subImageFromImage(const platform::Image &image, const QRectF &subFrame, bool flipped);
    static platform::Image compositedImageFromBackground(const platform::Image &background,
                                                         const platform::Image &topImage, const QPointF &atPoint,
                                                         bool flipped);
    static platform::Image resizeImage(const platform::Image &image, int toWidth, int leftCap, int rightCap);
    static platform::Image resizeImage(const platform::Image &image, const QSizeF &toSize, int leftCap, int rightCap,
                                       int topCap, int bottomCap, bool flipped);
    static platform::Image imageFromLeftImage(const platform::Image &leftImage, const platform::Image &middle,
                                              const platform::Image &right, int toWidth, bool flipped);
    static platform::Image imageFromTopImage(const platform::Image &topImage, const platform::Image &middle,
                                             const platform::Image &bottom, int toHeight, bool flipped);
    static platform::Image imageFromTopLeftImage(const platform::Image &topLeftImage, const platform::Image &top,
                                                 const platform::Image &topRight, const platform::Image &left,
                                                 const platform::Image &center, const platform::Image &right,
                                                 const platform::Image &bottomLeft, const platform::Image &bottom,
                                                 const platform::Image &bottomRight, const QSizeF &withSize,
                                                 bool flipped);
};
