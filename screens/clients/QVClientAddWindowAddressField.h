#pragma once

#include "controls/QVTextArea.h"

// The client window's multi-line address: a text area that draws no box of
// its own, because the frame view around it draws one. It asks that frame to
// redraw when the focus comes or goes and when editing ends, so that the
// frame's look follows the focus.
class QVClientAddWindowAddressField : public QVTextArea {
    Q_OBJECT
public:
    explicit QVClientAddWindowAddressField(const QRectF &frame = QRectF());
    ~QVClientAddWindowAddressField() override;

    // The view that draws the box: the superview of the enclosing scroll view.
    platform::View *frameView() const;
    void textDidEndEditing(QObject *sender);
    void drawRect(const QRectF &dirtyRect) override;
};
