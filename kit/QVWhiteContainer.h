#pragma once

#include "platform/ui/View.h"

// A view filled with white over its whole area.
class QVWhiteContainer : public platform::View {
    Q_OBJECT
public:
    using View::View;
    void drawRect(const QRectF &dirtyRect) override;
};
