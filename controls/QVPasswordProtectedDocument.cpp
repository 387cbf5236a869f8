/*
 * Finds the document behind a view by climbing from its window to the parent window, or else the
 * sheet's parent, until a document responder implements this interface.
 */
#include "controls/QVPasswordProtectedDocument.h"

#include "platform/ui/View.h"
#include "platform/ui/Window.h"

QVPasswordProtectedDocument::~QVPasswordProtectedDocument() = default;

QVPasswordProtectedDocument *QVPasswordProtectedDocument::documentForView(const platform::View *view)
{
    const platform::Window *window = view ? view->window() : nullptr;
    // The limit of 64 windows ends the climb even if the parents form a loop.
    for (int depth = 0; window && depth < 64; ++depth) {
        if (auto *document = dynamic_cast<QVPasswordProtectedDocument *>(window->documentResponder()))
            return document;
        window = window->parentWindow() ? window->parentWindow() : window->sheetParent();
    }
    return nullptr;
}
