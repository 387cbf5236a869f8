#pragma once

#include "kit/QVBlueScrollView.h"

// The template editor's main scroll view: a blue scroll view.
class FHInvoiceTemplateMainScrollView : public QVBlueScrollView {
    Q_OBJECT
public:
    explicit FHInvoiceTemplateMainScrollView(const QRectF &frame = QRectF());
    ~FHInvoiceTemplateMainScrollView() override;
};
