#pragma once

#include "templates/FHDraggableTextViewContainer.h"

// The view of an invoice field (number, dates, client blocks, comments,
// purchase order): without a stored text it shows the sample text of its
// type, and the first assignment stores that sample in one font.
class FHDraggableInvoiceTextContainer : public FHDraggableTextViewContainer {
public:
    explicit FHDraggableInvoiceTextContainer(const QRectF &frame = QRectF());

    // The sample text of an element type; empty for types without one.
    static QString sampleText(int type);

    void setElementas(FHInvoiceElementClass *element) override;
    platform::StyledText getAttributedStringForTextView() const override;
    virtual QString getStringValue() const;
    platform::StyledText attributedStringValue() const;
    void changeFont(const FontConversion &convert) override;
    void drawSubview() override;
};
