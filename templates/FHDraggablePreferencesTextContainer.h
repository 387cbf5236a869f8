#pragma once

#include "templates/FHDraggableInvoiceTextContainer.h"

// The view of the business's own block: Your Info lists the business's
// placeholders and one line per custom info field of the document.
class FHDraggablePreferencesTextContainer : public FHDraggableInvoiceTextContainer {
public:
    explicit FHDraggablePreferencesTextContainer(const QRectF &frame = QRectF());

    // The Your Info sample for the custom field columns given.
    static QString yourInfoSample(const QStringList &customColumns);

    platform::StyledText getAttributedStringForTextView() const override;
    QString getStringValue() const override;
};
