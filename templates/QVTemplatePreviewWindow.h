#pragma once

#include "platform/ui/Window.h"

#include <QPointer>
#include <QTimer>
#include <memory>

class QVPopUpCloseMonitor;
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
    // Shrinks the window back into the strip (the pointer left, Escape, a
    // press elsewhere).
    void shrink();
    // Takes the window off the screen at once and shows the strip again, if
    // it is still there to show.
    void closeNow();
    // Escape and presses elsewhere, as the monitor hands them on.
    void closeOnEvent(const platform::Event &event);
    void close(QObject *sender);
    // Whether the pointer is over the window (the screen's word).
    bool isPointerOver() const;

protected:
    // The strip or the screen it is on went: the window belongs to it.
    void ownerViewWentAway() override;

private:
    // The pointer left without the window hearing of it (it grew under a
    // pointer held by a press in the document window): looked at while the
    // window shows.
    void checkPointer();
    void place(platform::Window *documentWindow);
    void layoutContent();

    QVTemplatePreviewWindowContentView *m_content = nullptr;
    QVTemplatePreviewWindowScrollView *m_scroll = nullptr;
    QVTemplatePreviewWindowList *m_list = nullptr;
    QVTemplatePreviewWindowOverlay *m_overlay = nullptr;
    QPointer<platform::View> m_strip;
    QPointer<platform::Window> m_documentWindow;
    std::unique_ptr<QVPopUpCloseMonitor> m_monitor;
    QTimer m_pointerCheck;
};
