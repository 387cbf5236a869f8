#pragma once

#include "platform/ui/View.h"

// The separator of the panels: two points high whatever frame it is given,
// one image drawn along its width.
class QVPopUpWindowLine : public platform::View {
    Q_OBJECT
public:
    static constexpr double lineHeight = 2;

    explicit QVPopUpWindowLine(const QRectF &frame = QRectF());
    ~QVPopUpWindowLine() override;

    void setFrame(const QRectF &frame) override;
    void drawRect(const QRectF &dirtyRect) override;
};
