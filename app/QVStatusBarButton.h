#pragma once

#include "kit/ZVButton.h"

#include <QString>

// A command button of the bottom bar: an icon above a short title. Its width
// follows the title: at least its minimum width, and the title's width plus
// six points once the title is wider. Title, width and height are the values
// the button takes at its next sizing; only sizeToFit() changes its frame.
class QVStatusBarButton : public ZVButton {
    Q_OBJECT
public:
    explicit QVStatusBarButton(const QRectF &frame = QRectF());
    ~QVStatusBarButton() override;

    // Recomputes the width from the title; the frame stays.
    void updateSizes();
    // Takes the width and height, lays the title out across the whole width
    // and centres the icon horizontally.
    void sizeToFit() override;
    // The minimum width and the width; then the width from the title.
    void setWidth(double width);
    void setTitle(const QString &title);
    void drawRect(const QRectF &dirtyRect) override;

    QString title() const { return m_title; }
    double width() const { return m_width; }
    double height() const { return m_height; }
    void setHeight(double height) { m_height = height; }
    double orgWidth() const { return m_orgWidth; }

private:
    QString m_title;
    double m_width = 45;
    double m_height = 45;
    double m_orgWidth = 45;
};
