#pragma once

#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

// The thumbnail of a template's background picture in the inspector, inside
// its frame artwork.
class QVTemplateBackgroundView : public platform::View {
    Q_OBJECT
public:
    explicit QVTemplateBackgroundView(const QRectF &frame = QRectF());

    platform::Image image() const { return m_image; }
    // Stored only; the owner asks for the redraw.
    void setImage(const platform::Image &image) { m_image = image; }
    void drawRect(const QRectF &dirtyRect) override;

private:
    platform::Image m_image;
};
