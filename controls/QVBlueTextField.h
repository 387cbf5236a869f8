#pragma once

#include <QPointer>
#include <QSizeF>

#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

class ZVImage;
class ZVTextField;

// The single-line field of the blue info headers: white text over, by state,
// a blue focus ring while the inner field is edited, otherwise a blue
// background, otherwise (when asked) a dashed placeholder box. The images go
// into two image views that the screens also fade out and in themselves when
// a header collapses and expands; the field never clears them, so each view
// keeps its last image until a later state replaces it.
class QVBlueTextField : public platform::View {
    Q_OBJECT
public:
    explicit QVBlueTextField(const QRectF &frame = QRectF());
    ~QVBlueTextField() override;

    void refresh(QObject *sender = nullptr);

    ZVImage *background() const { return m_background; }
    ZVImage *fieldPlaceholder() const { return m_fieldPlaceholder; }
    ZVTextField *field() const { return m_field; }

    bool editable() const { return m_editable; }
    void setEditable(bool editable);
    bool drawsBackground() const { return m_drawsBackground; }
    void setDrawsBackground(bool draws);
    bool selectable() const { return m_selectable; }
    void setSelectable(bool selectable);
    bool showFieldPlaceHolder() const { return m_showFieldPlaceHolder; }
    void setShowFieldPlaceHolder(bool show);

    void drawRect(const QRectF &dirtyRect) override;
    // Puts the images of the current state into the image views; drawing
    // does it too.
    void updateImages();

    // The blue looks, composed at a size, shared with the other blue fields:
    // the focus ring (nine parts), the background bar (three parts) and the
    // dashed placeholder box (nine parts).
    static platform::Image focusRingImage(const QSizeF &size, bool flipped);
    static platform::Image backgroundImage(int width, bool flipped);
    static platform::Image placeholderBoxImage(const QSizeF &size, bool flipped);

private:
    ZVImage *m_background = nullptr;
    ZVImage *m_fieldPlaceholder = nullptr;
    ZVTextField *m_field = nullptr;
    bool m_editable = true;
    bool m_drawsBackground = true;
    bool m_selectable = true;
    bool m_showFieldPlaceHolder = false;
    // What the image views were last given.
    enum class Look { None, FocusRing, Background };
    Look m_backgroundLook = Look::None;
    QSizeF m_backgroundSize;
    QSizeF m_placeholderSize;
};
