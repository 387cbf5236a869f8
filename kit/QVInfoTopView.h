#pragma once

#include "platform/ui/View.h"

// The base of the header panels above the invoice, project, recurring-invoice
// and report screens: draws nothing, holds the metrics its subclasses place by.
class QVInfoTopView : public platform::View {
    Q_OBJECT
public:
    explicit QVInfoTopView(const QRectF &frame = QRectF()) : View(frame) {}

    double spacing() const { return m_spacing; }
    void setSpacing(double v) { m_spacing = v; }
    double smallSpacing() const { return m_smallSpacing; }
    void setSmallSpacing(double v) { m_smallSpacing = v; }
    double maxFieldWidth() const { return m_maxFieldWidth; }
    void setMaxFieldWidth(double v) { m_maxFieldWidth = v; }

private:
    double m_spacing = 0;
    double m_smallSpacing = 0;
    double m_maxFieldWidth = 100;
};
