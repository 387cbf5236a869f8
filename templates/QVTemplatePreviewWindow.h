#pragma once

#include "platform/ui/Window.h"

#include <QPointer>

class QVTemplateEditorController;
class QVTemplatePreviewWindowContentView;
class QVTemplatePreviewWindowList;
class QVTemplatePreviewWindowOverlay;
class QVTemplatePreviewWindowScrollView;

// The larger row of template covers that grows out of the preview strip
// when the pointer enters it: covers can be made current or deleted there.
// It stands centred on the document window, 7 points below its bottom edge.
class QVTemplatePreviewWindow : public platform::Window {
public:
    static constexpr double Height = 114;
    static constexpr double MaximumWidth = 690;

    static QVTemplatePreviewWindow *window();
    explicit QVTemplatePreviewWindow(const QRectF &contentRect);
    ~QVTemplatePreviewWindow() override;

    // The window's screen frame (top-down) for the document window's frame
    // and the list's width.
    static QRectF placement(const QRectF &documentWindowFrame, double listWidth);

    void setController(QVTemplateEditorController *controller);
    // The strip that shows again when the window has shrunk away.
    void setStrip(platform::View *strip);
    QVTemplatePreviewWindowContentView *content() const { return m_content; }
    QVTemplatePreviewWindowList *list() const { return m_list; }
    QVTemplatePreviewWindowOverlay *overlay() const { return m_overlay; }
    QVTemplatePreviewWindowScrollView *scrollView() const { return m_scroll; }

    // Reloads the list and places the window over the document window.
    void reloadForWindow(platform::Window *documentWindow);
    // Shows the window growing out of the strip.
    void showForWindow(platform::Window *documentWindow);

private:
    void place(platform::Window *documentWindow);
    void layoutContent();

    QVTemplatePreviewWindowContentView *m_content = nullptr;
    QVTemplatePreviewWindowScrollView *m_scroll = nullptr;
    QVTemplatePreviewWindowList *m_list = nullptr;
    QVTemplatePreviewWindowOverlay *m_overlay = nullptr;
    QPointer<platform::View> m_strip;
    QPointer<platform::Window> m_documentWindow;
};
