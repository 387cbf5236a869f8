#pragma once

#include "platform/ui/View.h"

// The piece above the projects table's vertical scroller, drawn like the
// column titles beside it.
class QVProjectTableViewCornerView : public platform::View {
    Q_OBJECT
public:
    explicit QVProjectTableViewCornerView(const QRectF &frame = QRectF());
    ~QVProjectTableViewCornerView() override;

    bool isFlipped() const override { return true; }
    void drawRect(const QRectF &dirtyRect) override;
};
