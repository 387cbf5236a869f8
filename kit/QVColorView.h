#pragma once

#include "platform/graphics/Color.h"
#include "platform/ui/View.h"

// A view filled with its background colour, or transparent without one.
// Setting the colour only stores it: the caller redraws when it wants to.
class QVColorView : public platform::View {
    Q_OBJECT
public:
    explicit QVColorView(const QRectF &frame = QRectF());
    platform::Color backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const platform::Color &color) { m_backgroundColor = color; }
    void drawRect(const QRectF &dirtyRect) override;

private:
    platform::Color m_backgroundColor;
};
