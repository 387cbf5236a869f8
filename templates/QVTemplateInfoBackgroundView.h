#pragma once

#include "platform/ui/View.h"

// A plain slate-blue background of the template editor.
class QVTemplateInfoBackgroundView : public platform::View {
    Q_OBJECT
public:
    explicit QVTemplateInfoBackgroundView(const QRectF &frame = QRectF());
    void drawRect(const QRectF &dirtyRect) override;
};
