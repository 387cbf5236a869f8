#pragma once

#include "platform/graphics/Color.h"
#include "platform/ui/View.h"

// A placeholder area filled with the highlight colour of controls.
class QVEmptyView : public platform::View {
    Q_OBJECT
public:
    using View::View;
    void drawRect(const QRectF &dirtyRect) override;
    // The light grey of a control's highlight.
    static platform::Color controlHighlightColor();
};
