#pragma once

#include "kit/QVScrollView.h"

// A scroll view with QVScrollers in the overlay style.
class QVWhiteScrollView : public QVScrollView {
    Q_OBJECT
public:
    explicit QVWhiteScrollView(const QRectF &frame = QRectF());
    ~QVWhiteScrollView() override;

    virtual void awakeFromNib();

private:
    void installScrollers();
};
