#pragma once

#include "platform/ui/View.h"

namespace platform {

// A determinate progress bar: a rounded track filled from the left in
// proportion to where the value lies between the minimum and the maximum.
// Values outside the range draw as the nearer end; a range of no width
// draws empty.
class ProgressIndicator : public View {
    Q_OBJECT
public:
    explicit ProgressIndicator(const QRectF &frame = QRectF());
    ~ProgressIndicator() override;

    double minValue() const { return m_minValue; }
    void setMinValue(double value);
    double maxValue() const { return m_maxValue; }
    void setMaxValue(double value);
    double doubleValue() const { return m_value; }
    void setDoubleValue(double value);
    void incrementBy(double delta);
    // The filled share of the track, 0 to 1.
    double fraction() const;

    bool isFlipped() const override { return true; }
    void drawRect(const QRectF &dirtyRect) override;

private:
    double m_minValue = 0;
    double m_maxValue = 100;
    double m_value = 0;
};

} // namespace platform
