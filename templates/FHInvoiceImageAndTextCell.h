#pragma once

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"

#include <QRectF>
#include <QString>
#include <optional>

// A cell that draws a picture, unscaled and centred, above a one-line title
// band at the bottom of its frame. Its title is never edited in place.
class FHInvoiceImageAndTextCell {
public:
    FHInvoiceImageAndTextCell();
    virtual ~FHInvoiceImageAndTextCell();
    // A copy shares the picture.
    FHInvoiceImageAndTextCell(const FHInvoiceImageAndTextCell &) = default;
    FHInvoiceImageAndTextCell &operator=(const FHInvoiceImageAndTextCell &) = default;

    platform::Image image() const { return m_image; }
    void setImage(const platform::Image &image) { m_image = image; }
    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    // The title's own font; none draws it in the system font.
    std::optional<platform::Font> titleFont() const { return m_titleFont; }
    void setTitleFont(const std::optional<platform::Font> &font) { m_titleFont = font; }
    // The font the cell took at its last drawing (the 11-point title font).
    platform::Font font() const { return m_font; }
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool on) { m_highlighted = on; }
    bool drawsBackground() const { return m_drawsBackground; }
    void setDrawsBackground(bool on) { m_drawsBackground = on; }
    platform::Color backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const platform::Color &color) { m_backgroundColor = color; }
    bool isEditable() const { return true; }
    bool isSelectable() const { return true; }

    // In the flipped coordinates of the view the cell is drawn in.
    QRectF imageRectForBounds(const QRectF &bounds) const;
    QRectF titleRectForBounds(const QRectF &bounds) const;
    // Where the picture is drawn: centred in the picture area without scaling.
    QRectF pictureRect(const QRectF &frame) const;

    void drawWithFrame(const QRectF &frame);
    virtual void drawImage(const platform::Image &image, const QRectF &rect);
    virtual void drawInteriorWithFrame(const QRectF &frame);

    static platform::Color titleColor();

protected:
    // The title's font at the size, bold or not.
    platform::Font titleFontAt(double size, bool bold) const;
    void setFont(const platform::Font &font) { m_font = font; }
    // The height of the title drawn in the font.
    double titleHeight(const platform::Font &font) const;

private:
    platform::Image m_image;
    QString m_title;
    std::optional<platform::Font> m_titleFont;
    platform::Font m_font;
    bool m_highlighted = false;
    bool m_drawsBackground = false;
    platform::Color m_backgroundColor = platform::Color::white();
};
