#pragma once

#include "platform/ui/View.h"

// A window content view that paints a 24-point bar along its bottom edge: a
// dark separating line on top, a vertical grey gradient below it and rounded
// lower corners with a dark outline, brighter while its window is the main
// window without a sheet and paler otherwise. Nothing above the bar; the
// subviews fill the rest. Not flipped: row y counts up from the bottom edge.
class FHRoundedInvoiceContentView : public platform::View {
    Q_OBJECT
public:
    using View::View;

    void drawRect(const QRectF &dirtyRect) override;
    void mouseDown(const platform::Event &event) override;
    // The look decided at each drawing from the window's state then.
    bool drawsActiveLook() const;
};
