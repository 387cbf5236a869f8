#include "app/QVGlobal.h"

#include "app/QVDocument.h"
#include "platform/store/Context.h"
#include "platform/store/ManagedObject.h"
#include "platform/ui/Application.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "preferences/QVPreferencesController.h"

#include <optional>

namespace {

bool g_markAsEdited = false;

platform::ManagedObject *managedObjectIn(const QVariant &value)
{
    if (value.typeId() != qMetaTypeId<platform::ManagedObject *>())
        return nullptr;
    return value.value<platform::ManagedObject *>();
}

// The entries of a list, whatever list type holds them: a variant list, a
// list of objects (a selection) or a list of references (what
// encodeObjects answers). Nothing for anything that is no list.
std::optional<QVariantList> listEntries(const QVariant &value)
{
    if (value.typeId() == QMetaType::QVariantList)
        return value.toList();
    if (value.metaType() == QMetaType::fromType<QList<platform::ManagedObject *>>()
        || value.metaType() == QMetaType::fromType<QList<QUrl>>())
        return value.value<QVariantList>();
    return std::nullopt;
}

} // namespace

QVDocument *QVGlobal::currentDocument()
{
    // The preferences window works on the document it shows, whichever
    // window is main.
    QVPreferencesController *preferences = QVPreferencesController::existingInstance();
    if (QVDocument *shown = preferences ? preferences->prefDoc() : nullptr)
        return shown;
    platform::DocumentController *controller = platform::DocumentController::sharedDocumentController();
    if (!controller)
        return nullptr;
    // A main window of no document (the welcome window) has no document to
    // act on: the commands must not reach a document window behind it.
    if (platform::Application *application = platform::Application::existing()) {
        if (platform::Window *main = application->mainWindow())
            return documentForWindow(main);
    }
    return qobject_cast<QVDocument *>(controller->currentDocument());
}

QVDocument *QVGlobal::documentByContext(const platform::Context *context)
{
    platform::DocumentController *controller = platform::DocumentController::sharedDocumentController();
    if (!context)
        return nullptr;
    // Our contexts have no parents: each is its own root.
    if (controller)
        for (platform::Document *document : controller->documents())
            if (document->managedObjectContext() == context)
                return qobject_cast<QVDocument *>(document);
    // A document still opening (its templates may be drawn before the
    // controller lists it) is the context's all the same: read without it,
    // its preferences would look like defaults (taxes off, say), and what
    // follows from them would change the file on its own.
    return QVDocument::documentWithContext(context);
}

int QVGlobal::documentsCount()
{
    platform::DocumentController *controller = platform::DocumentController::sharedDocumentController();
    return controller ? int(controller->documents().size()) : 0;
}

QVDocument *QVGlobal::documentForWindow(const platform::Window *window)
{
    for (int depth = 0; window && depth < 64; ++depth) {
        platform::Responder *document = window->documentResponder();
        if (auto *found = document ? dynamic_cast<QVDocument *>(document) : nullptr)
            return found;
        window = window->parentWindow() ? window->parentWindow() : window->sheetParent();
    }
    return nullptr;
}

QVDocument *QVGlobal::documentForView(const platform::View *view)
{
    return view ? documentForWindow(view->window()) : nullptr;
}

void QVGlobal::setMarkAsEdited(bool markAsEdited)
{
    g_markAsEdited = markAsEdited;
}

bool QVGlobal::markAsEdited()
{
    return g_markAsEdited;
}

QUrl QVGlobal::encodeObject(const QVariant &object)
{
    platform::ManagedObject *managed = managedObjectIn(object);
    return managed ? managed->objectID().URIRepresentation() : QUrl();
}

QList<QUrl> QVGlobal::encodeObjects(const QVariant &objects)
{
    QList<QUrl> urls;
    const std::optional<QVariantList> entries = listEntries(objects);
    if (!entries)
        return urls;
    for (const QVariant &entry : *entries) {
        const QUrl url = encodeObject(entry);
        if (url.isValid())
            urls.append(url);
    }
    return urls;
}

platform::ManagedObject *QVGlobal::decodeObjectForDocument(QVDocument *document, const QVariant &url)
{
    if (!document || url.typeId() != QMetaType::QUrl)
        return nullptr;
    platform::Context *context = document->managedObjectContext();
    if (!context)
        return nullptr;
    const std::optional<platform::ObjectID> id = context->managedObjectIDForURIRepresentation(url.toUrl());
    if (!id)
        return nullptr;
    // Only objects the store still has: a reference to a deleted row is gone.
    return context->existingObjectWithID(*id);
}

QList<platform::ManagedObject *> QVGlobal::decodeObjectsForDocument(QVDocument *document, const QVariant &urls)
{
    QList<platform::ManagedObject *> objects;
    const std::optional<QVariantList> entries = listEntries(urls);
    if (!document || !entries)
        return objects;
    for (const QVariant &entry : *entries)
        if (platform::ManagedObject *object = decodeObjectForDocument(document, entry))
            objects.append(object);
    return objects;
}
