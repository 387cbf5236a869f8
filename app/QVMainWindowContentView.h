#pragma once

#include "platform/ui/View.h"

// The content view of a document window. A press on its own background
// never starts moving the window: the sidebar and the screens lie on it, and
// a drag that misses them by a point must not carry the window away.
class QVMainWindowContentView : public platform::View {
    Q_OBJECT
public:
    explicit QVMainWindowContentView(const QRectF &frame = QRectF());
    ~QVMainWindowContentView() override;

    bool mouseDownCanMoveWindow() const override { return false; }
};
