#pragma once

#include "templates/FHInvoiceImageAndTextCell.h"

// A cell of the editor's row of templates: an orange frame around the
// picture of the highlighted template and an engraved bold title.
class FHTemplateMatrixCell : public FHInvoiceImageAndTextCell {
public:
    static platform::Color selectionColor();
    void drawImage(const platform::Image &image, const QRectF &rect) override;
    void drawInteriorWithFrame(const QRectF &frame) override;
};
