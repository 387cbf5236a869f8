#pragma once

#include "kit/QVScrollView.h"

// A scroll view with QVScrollers in the overlay style and a slate-blue fill
// behind its content.
class QVBlueScrollView : public QVScrollView {
    Q_OBJECT
public:
    explicit QVBlueScrollView(const QRectF &frame = QRectF());
    ~QVBlueScrollView() override;

    // Installs the scrollers again (as after loading from an interface file).
    virtual void awakeFromNib();
    void drawRect(const QRectF &dirtyRect) override;

protected:
    void installScrollers();
};
