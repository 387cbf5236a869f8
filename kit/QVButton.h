#pragma once

#include "kit/ZVButton.h"

// The application's push button: a title over a three-part image that is
// composed again whenever the button's width changes.
class QVButton : public ZVButton {
    Q_OBJECT
public:
    explicit QVButton(const QRectF &frame = QRectF());
    ~QVButton() override;

    void updateImages();
    void frameChanged(QObject *notification = nullptr);
    void setFrame(const QRectF &frame) override;
    void setFrameOrigin(const QPointF &origin) override;
    void setFrameRotation(double degrees) override;
    void setFrameSize(const QSizeF &size) override;
    void sizeToFit() override;

    // The three named parts composed to the width (see ZVGraphics), shared by
    // every button that asks for the same parts, width and orientation: a list
    // of equal buttons composes its pictures once.
    static platform::Image threePartImage(const char *left, const char *middle, const char *right, int width,
                                          bool flipped);
};
