#pragma once

#include <QUrl>
#include <QVariant>
#include <QVariantList>

class QVDocument;

namespace platform {
class Context;
class ManagedObject;
class View;
class Window;
} // namespace platform

// Lookups that views, entities and controllers everywhere need: the document
// they belong to, the document the user works in, and references to managed
// objects (their identifiers' URIs) that outlive a run in the windows'
// restorable state. Answers null (or an empty list) for missing or ill-typed
// arguments and never throws.
class QVGlobal {
public:
    QVGlobal() = delete;

    // The document the preferences window shows, else the document of the
    // main window (or, while no window is main, the one opened last); null
    // when no document is open or the main window belongs to none.
    static QVDocument *currentDocument();
    static QVDocument *documentByContext(const platform::Context *context);
    static int documentsCount();
    // The document of the window, else of its nearest parent window that has one.
    static QVDocument *documentForWindow(const platform::Window *window);
    static QVDocument *documentForView(const platform::View *view);

    // Set by the New command; the next document window that loads counts
    // itself as changed and clears it. Main thread only.
    static void setMarkAsEdited(bool markAsEdited);
    static bool markAsEdited();

    // A managed object (a ManagedObject pointer in the variant) to its
    // reference; an invalid URL for anything else.
    static QUrl encodeObject(const QVariant &object);
    // A list's managed objects to references, in order, other entries
    // skipped; an empty list for anything that is no list.
    static QList<QUrl> encodeObjects(const QVariant &objects);
    static platform::ManagedObject *decodeObjectForDocument(QVDocument *document, const QVariant &url);
    static QList<platform::ManagedObject *> decodeObjectsForDocument(QVDocument *document, const QVariant &urls);
};
