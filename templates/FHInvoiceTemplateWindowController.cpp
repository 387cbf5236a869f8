/*
 * Runs the template editor in a window of its own and remembers where that window stood. The
 * constructor fills the window's content view with the editor's view. From then on
 * toggleTemplateEditor stores the frame when it hides the window and restores it before showing it
 * again, while refreshData and willUndoRedo hand the call on to the editor's controller.
 */
#include "templates/FHInvoiceTemplateWindowController.h"

#include "templates/FHGeometry.h"
#include "templates/QVTemplateEditorController.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace {

// Saving and restoring both take the key from here, so the two cannot drift apart.
QString frameKey()
{
    return QStringLiteral("NSWindow Frame %1").arg(FHInvoiceTemplateWindowController::windowFrameAutosaveName());
}

} // namespace

FHInvoiceTemplateWindowController::FHInvoiceTemplateWindowController()
    : m_templateDelegate(QVTemplateEditorController::controllerWithNib()),
      m_window(std::make_unique<platform::Window>(QRectF(100, 100, 1000, 760)))
{
    m_window->setTitle(QStringLiteral("Template Editor"));
    if (platform::View *editor = m_templateDelegate->view()) {
        m_window->contentView()->addSubview(editor);
        // The view starts at the size of the content view, and the mask keeps it filling the
        // window as that is resized.
        editor->setFrame(m_window->contentView()->bounds());
        editor->setAutoresizingMask(platform::View::WidthSizable | platform::View::HeightSizable);
    }
}

FHInvoiceTemplateWindowController::~FHInvoiceTemplateWindowController()
{
    // The editor's views go with the window; the controller first.
    m_templateDelegate.reset();
}

QString FHInvoiceTemplateWindowController::windowFrameAutosaveName()
{
    return QStringLiteral("FHInvoiceTemplateWindow");
}

void FHInvoiceTemplateWindowController::toggleTemplateEditor()
{
    if (m_window->isVisibleWindow()) {
        saveFrame();
        m_window->orderOut();
        return;
    }
    const QString saved = platform::UserDefaults::standardUserDefaults().stringForKey(frameKey());
    const QRectF frame = saved.isEmpty() ? QRectF() : FHGeometry::rectFromString(saved);
    // An empty or unreadable entry gives a rectangle without size and takes the other branch: the
    // window built at 1000 by 760 keeps its corner and height and opens at 1200 by 760.
    if (frame.width() > 0 && frame.height() > 0) {
        m_window->setFrame(frame);
    } else {
        const QRectF current = m_window->frame();
        m_window->setFrame(QRectF(current.topLeft(), QSizeF(1200, current.height())));
    }
    resizeButtons();
    m_window->makeKeyAndOrderFront();
}

void FHInvoiceTemplateWindowController::resizeButtons()
{
    if (!m_buttonsResized)
        m_buttonsResized = true;
}

void FHInvoiceTemplateWindowController::refreshData()
{
    if (m_templateDelegate)
        m_templateDelegate->refreshData();
}

void FHInvoiceTemplateWindowController::willUndoRedo()
{
    if (m_templateDelegate)
        m_templateDelegate->willUndoRedo();
}

void FHInvoiceTemplateWindowController::saveFrame()
{
    platform::UserDefaults::standardUserDefaults().setObject(FHGeometry::stringFromRect(m_window->frame()), frameKey());
}
