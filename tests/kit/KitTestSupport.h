#pragma once

// Helpers for the control tests: solid test pictures, a fixed text measure,
// and views that log what reaches them.
#include <QImage>
#include <QStringList>
#include <functional>

#include "kit/ZVLabel.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Event.h"
#include "platform/ui/View.h"

namespace kittest {

inline platform::Image solidImage(const QColor &color, const QSizeF &size = QSizeF(10, 10))
{
    QImage pixels(size.toSize(), QImage::Format_ARGB32_Premultiplied);
    pixels.fill(color);
    return platform::Image::fromQImage(pixels);
}

// Texts measure as the table says (anything else as 10 points a letter), so
// that sizes do not depend on the fonts of the machine.
class FixedMeasure {
public:
    explicit FixedMeasure(QHash<QString, double> widths)
    {
        ZVLabel::setTextMeasurer([widths](const QString &text, const platform::Font &) {
            return QSizeF(widths.value(text, 10.0 * text.size()), 15);
        });
    }
    ~FixedMeasure() { ZVLabel::setTextMeasurer({}); }
    FixedMeasure(const FixedMeasure &) = delete;
    FixedMeasure &operator=(const FixedMeasure &) = delete;
};

// A flipped parent that records the mouse events passed up to it.
class ParentLog : public platform::View {
public:
    using View::View;
    bool isFlipped() const override { return true; }
    void mouseDown(const platform::Event &) override { log.append("down"); }
    void mouseDragged(const platform::Event &) override { log.append("drag"); }
    void mouseUp(const platform::Event &) override { log.append("up"); }
    QStringList log;
};

} // namespace kittest
