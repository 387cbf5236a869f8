#pragma once

#include "platform/ui/View.h"

// The welcome sheet's background: its picture stretched over the whole view.
class QVWelcomeBackground : public platform::View {
    Q_OBJECT
public:
    using View::View;
    void drawRect(const QRectF &dirtyRect) override;
};
