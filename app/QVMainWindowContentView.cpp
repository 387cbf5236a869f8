/*
 * Hands the frame to the base view and adds nothing else.
 */
#include "app/QVMainWindowContentView.h"

QVMainWindowContentView::QVMainWindowContentView(const QRectF &frame) : platform::View(frame) {}

QVMainWindowContentView::~QVMainWindowContentView() = default;
