#pragma once

#include "kit/ZVButton.h"

// A filter tab: a click puts it down; only its owner brings it up again.
class QVFilterButton : public ZVButton {
    Q_OBJECT
public:
    explicit QVFilterButton(const QRectF &frame = QRectF());
    ~QVFilterButton() override;

    void updateImages();
    void clicked(QObject *sender);
    void press();
    void unpress();
    void sizeToFit() override;

private:
    void setDownColors();
};
