#pragma once

#include "templates/FHDraggableInvoiceTextContainer.h"

// The view of the page-number element; its sample is "1 of 2".
class FHDraggablePageNumberContainer : public FHDraggableInvoiceTextContainer {
public:
    explicit FHDraggablePageNumberContainer(const QRectF &frame = QRectF());

    platform::StyledText getAttributedStringForTextView() const override;
    QString getStringValue() const override;
};
