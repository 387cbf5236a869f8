#pragma once

#include "templates/FHDraggableInvoiceTextContainer.h"

// The view of the page-number element; its sample is "1 of 2", and a
// printed canvas puts in the sheet and the sheets of the job.
class FHDraggablePageNumberContainer : public FHDraggableInvoiceTextContainer {
public:
    explicit FHDraggablePageNumberContainer(const QRectF &frame = QRectF());

    platform::StyledText getAttributedStringForTextView() const override;
    QString getStringValue() const override;
    // On a printed sheet: the sheet's number and the job's count.
    void drawSubview() override;
};
