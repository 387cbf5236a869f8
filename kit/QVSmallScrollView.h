#pragma once

#include "kit/QVScrollView.h"

// A scroll view with QVScrollers that stays in the overlay style whatever
// style it is asked for.
class QVSmallScrollView : public QVScrollView {
    Q_OBJECT
public:
    explicit QVSmallScrollView(const QRectF &frame = QRectF());
    ~QVSmallScrollView() override;

    virtual void awakeFromNib();
    void setScrollerStyle(platform::Scroller::Style style) override;

private:
    void installScrollers();
};
