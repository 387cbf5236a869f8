#pragma once

#include "controls/QVTimeField.h"

class ZVImage;

// A time field drawn in white on blue (the time spent of the project
// header): a blue box behind the text, a blue focus ring while it is being
// edited, or a dashed box when asked; always 21 points high.
class QVBlueTimeField : public QVTimeField {
    Q_OBJECT
public:
    explicit QVBlueTimeField(const QRectF &box = QRectF());
    ~QVBlueTimeField() override;

    bool showFieldPlaceholder() const { return m_showFieldPlaceholder; }
    void setShowFieldPlaceholder(bool show);
    ZVImage *background() const { return m_background; }
    ZVImage *fieldPlaceholder() const { return m_fieldPlaceholder; }

    void drawRect(const QRectF &dirtyRect) override;
    // Puts the images of the current state into the two image views (each
    // state sets only the view it names; the other keeps its image).
    void updateImages();

private:
    ZVImage *m_background = nullptr;
    ZVImage *m_fieldPlaceholder = nullptr;
    bool m_showFieldPlaceholder = false;
    enum class Look { None, FocusRing, Background };
    Look m_backgroundLook = Look::None;
    QSizeF m_backgroundSize;
    QSizeF m_placeholderSize;
};
