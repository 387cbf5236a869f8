#pragma once

#include <QRectF>

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"

class QVTextView;
class ZVLabel;

namespace platform {
class View;
}

// The fields of report rows: labels and wrapping text views in the rows'
// dark grey with a white shadow, kept at the row's top left.
class QVReportsFields {
public:
    QVReportsFields() = delete;

    static platform::Color textColor();
    // Alignment in the label kit's numbers: 0 left, 1 right, 2 centre.
    static ZVLabel *label(const QRectF &frame, unsigned long alignment, const platform::Font &font);
    // A read-only text view that wraps its text and keeps its frame.
    static QVTextView *textView(const QRectF &frame, const platform::Font &font);

    static platform::Font fontOf(platform::View *field);
    static void setFont(platform::View *field, const platform::Font &font);
    static void setText(platform::View *field, const QString &text);
    static QString textOf(platform::View *field);
    static platform::Color shadowColorOf(platform::View *field);
    static void setShadowColor(platform::View *field, const platform::Color &color);
};
