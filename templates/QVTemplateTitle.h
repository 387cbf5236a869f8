#pragma once

#include "platform/ui/View.h"

// The "Invoice Info" band that the invoice screens show at the right end of
// their title bar while the template editor is open.
class QVTemplateTitle : public platform::View {
    Q_OBJECT
public:
    explicit QVTemplateTitle(const QRectF &frame = QRectF());
    bool isFlipped() const override { return true; }
    void drawRect(const QRectF &dirtyRect) override;
};
