#pragma once

#include "platform/ui/View.h"

#include <QPointer>

namespace platform {
class ScrollView;
}

// Fades the preview window's list at an end that has more to scroll to.
class QVTemplatePreviewWindowOverlay : public platform::View {
public:
    explicit QVTemplatePreviewWindowOverlay(const QRectF &frame = QRectF());

    void setScrollview(platform::ScrollView *scrollView);
    platform::View *leftShadow() const { return m_left; }
    platform::View *rightShadow() const { return m_right; }
    // Applies the fade rule at once.
    void reload();
    void drawRect(const QRectF &dirtyRect) override;

private:
    QPointer<platform::ScrollView> m_scrollview;
    platform::View *m_left = nullptr;
    platform::View *m_right = nullptr;
};
