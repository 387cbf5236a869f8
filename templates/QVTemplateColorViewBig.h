#pragma once

#include "templates/QVTemplateColorView.h"

// The large colour well of a plain colour background: the small well's
// look with its colour laid over the shading and a frame of its own on top.
class QVTemplateColorViewBig : public QVTemplateColorView {
    Q_OBJECT
public:
    explicit QVTemplateColorViewBig(const QRectF &frame = QRectF());
    void drawRect(const QRectF &dirtyRect) override;
};
