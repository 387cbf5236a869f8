#pragma once

#include <QPointF>
#include <QSizeF>
#include <memory>

#include "kit/ZVActionList.h"
#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

// A rotary knob: a background image over the whole view and a small spin
// image on a circle around the centre at the knob's angle. Pressing or
// dragging turns the knob towards the mouse and reports the change.
class ZVSpinner : public platform::View {
    Q_OBJECT
public:
    explicit ZVSpinner(const QRectF &frame = QRectF());
    ~ZVSpinner() override;

    // Degrees, counter-clockwise on screen from pointing right.
    double angle() const { return m_angle; }
    void setAngle(double angle);
    bool isFlipped() const override { return true; }
    void updateValueFromPoint(const QPointF &point);
    void mouseDown(const platform::Event &event) override;
    void mouseDragged(const platform::Event &event) override;
    void mouseUp(const platform::Event &event) override;
    void drawRect(const QRectF &dirtyRect) override;

    double radius() const { return m_radius; }
    void setRadius(double radius) { m_radius = radius; }
    platform::Image backgroundImage() const { return m_backgroundImage; }
    void setBackgroundImage(const platform::Image &image) { m_backgroundImage = image; }
    platform::Image spinImage() const { return m_spinImage; }
    void setSpinImage(const platform::Image &image) { m_spinImage = image; }
    ZVActionList *valueChangedActions() const { return m_valueChangedActions.get(); }

    // The angle in [0, 360) that points from the centre of a view of the
    // size towards the point.
    static double angleForPoint(const QPointF &point, const QSizeF &size);
    // Where the spin image's origin goes for the angle.
    static QPointF spinImageOrigin(double angle, double radius, const QSizeF &viewSize, const QSizeF &imageSize);

private:
    double m_angle = 0;
    double m_radius = 0;
    platform::Image m_backgroundImage;
    platform::Image m_spinImage;
    std::unique_ptr<ZVActionList> m_valueChangedActions;
};
