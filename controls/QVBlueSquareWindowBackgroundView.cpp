/*
 * Constructs the image view with window dragging off until a caller allows it.
 */
#include "controls/QVBlueSquareWindowBackgroundView.h"

QVBlueSquareWindowBackgroundView::QVBlueSquareWindowBackgroundView(const QRectF &frame) : platform::ImageView(frame) {}

QVBlueSquareWindowBackgroundView::~QVBlueSquareWindowBackgroundView() = default;
