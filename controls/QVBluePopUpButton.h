/*
 * Replaces the two background drawing methods of QVPopUpButton with blue ones and inherits the
 * rest of its behaviour.
 */
#pragma once

#include "controls/QVPopUpButton.h"

// The pop-up list button on blue backgrounds.
class QVBluePopUpButton : public QVPopUpButton {
    Q_OBJECT
public:
    explicit QVBluePopUpButton(const QRectF &frame = QRectF(), bool pullsDown = false);
    ~QVBluePopUpButton() override;

    void drawBackground(const QRectF &rect) override;
    void drawBackgroundActive(const QRectF &rect) override;
};
