#pragma once

#include <QObject>
#include <memory>

class QVTemplateEditorController;

namespace platform {
class Window;
}

// The template editor in a window of its own, an alternative to the
// screens' editor tab. The window keeps its frame under the autosave name
// "FHInvoiceTemplateWindow"; until one was saved it first opens 1200 wide.
class FHInvoiceTemplateWindowController : public QObject {
public:
    FHInvoiceTemplateWindowController();
    ~FHInvoiceTemplateWindowController() override;

    static QString windowFrameAutosaveName();
    QVTemplateEditorController *templateDelegate() const { return m_templateDelegate.get(); }
    platform::Window *window() const { return m_window.get(); }
    bool buttonsResized() const { return m_buttonsResized; }

    // Hides a visible window, shows a hidden one.
    void toggleTemplateEditor();
    void resizeButtons();
    void refreshData();
    void willUndoRedo();
    // Keeps the window's frame for the next showing.
    void saveFrame();

private:
    std::unique_ptr<QVTemplateEditorController> m_templateDelegate;
    std::unique_ptr<platform::Window> m_window;
    bool m_buttonsResized = false;
};
