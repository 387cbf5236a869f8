#pragma once

#include "platform/ui/View.h"

// The template chooser's backdrop: a grey gradient from 0.765 along the bottom
// edge to 0.95 along the top, over the whole view.
class FHInvoiceTemplateChooserView : public platform::View {
    Q_OBJECT
public:
    using View::View;
    void drawRect(const QRectF &dirtyRect) override;
};
