#pragma once

#include "platform/ui/View.h"

class ZVLabel;

// A screen's title bar: always 35 points high, a background image stretched
// across and one centred title label over the top 33 points.
class QVTitleView : public platform::View {
    Q_OBJECT
public:
    explicit QVTitleView(const QRectF &frame = QRectF());
    ~QVTitleView() override;

    bool isFlipped() const override { return true; }
    void drawRect(const QRectF &dirtyRect) override;
    ZVLabel *label() const { return m_label; }

    // Also draws the title shadow line along the bottom edge (off unless set).
    bool drawShadow() const { return m_drawShadow; }
    void setDrawShadow(bool on);

private:
    ZVLabel *m_label = nullptr;
    bool m_drawShadow = false;
};
