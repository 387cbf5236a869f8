#pragma once

#include "controls/QVCurrencyPopUp.h"

// The currency pop-up of the blue headers: blue button images and a white
// title.
class QVBlueCurrencyPopUp : public QVCurrencyPopUp {
    Q_OBJECT
public:
    explicit QVBlueCurrencyPopUp(const QRectF &frame = QRectF());
    ~QVBlueCurrencyPopUp() override;

    void updateMenu() override;
    void updateImages() override;
};
