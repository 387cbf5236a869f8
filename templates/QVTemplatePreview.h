#pragma once

#include "kit/ZVGridListItem.h"
#include "platform/ui/ScrollView.h"

#include <memory>

class QVTemplateEditorController;
class QVTemplatePreviewView;
class QVTemplatePreviewWindow;

// The band of template covers in the bottom bar while a screen shows the
// template editor: at most 284 x 39 points, the current template framed.
// When the pointer enters the covers the band hides and its preview window
// grows out of its place; when that window has gone the band shows again.
// The bar's layout list sizes it like its buttons.
class QVTemplatePreview : public platform::ScrollView, public ZVGridListItem {
public:
    static constexpr double MaximumWidth = 284;
    static constexpr double StripHeight = 39;

    explicit QVTemplatePreview(const QRectF &frame = QRectF());
    ~QVTemplatePreview() override;

    void setController(QVTemplateEditorController *controller);
    QVTemplateEditorController *controller() const { return m_controller; }
    QVTemplatePreviewView *list() const { return m_list; }
    QVTemplatePreviewWindow *previewWindow() const { return m_previewWindow.get(); }

    void reload();
    // Reloads the strip and its preview window, placed over the strip's
    // window (as the screens do while their template editor is shown).
    void reloadWithPreviewWindow();
    void sizeToFit() override;
    // The hand-over to the preview window.
    void showPreviewWindow();

private:
    QVTemplatePreviewView *m_list = nullptr;
    std::unique_ptr<QVTemplatePreviewWindow> m_previewWindow;
    QVTemplateEditorController *m_controller = nullptr;
};
