#pragma once

#include "platform/store/ManagedObject.h"

#include <QObject>
#include <QPointer>

class QVDocumentService;

namespace platform {
class Context;
class View;
} // namespace platform

// The template editor of a document window. The editor's canvas and lists
// are not built yet; the controller already keeps the list of the document's
// templates that the document attaches to its context and detaches again.
class QVTemplateEditorController : public QObject {
public:
    // The document's templates, as the editor lists them.
    class Templates {
    public:
        platform::Context *managedObjectContext() const { return m_context; }
        // Attaching fetches the templates of the context; null detaches and empties the list.
        void setManagedObjectContext(platform::Context *context);
        const platform::ObjectList &arrangedObjects() const { return m_arranged; }
        const platform::ObjectList &selectedObjects() const { return m_selected; }
        void setSelectedObjects(const platform::ObjectList &objects);
        // A template that is being deleted leaves the list at once.
        void removeObject(platform::ManagedObject *object);
        bool automaticallyRearrangesObjects() const { return m_rearranges; }
        void setAutomaticallyRearrangesObjects(bool on) { m_rearranges = on; }
        bool automaticallyPreparesContent() const { return m_preparesContent; }
        void setAutomaticallyPreparesContent(bool on) { m_preparesContent = on; }

    private:
        platform::Context *m_context = nullptr;
        platform::ObjectList m_arranged;
        platform::ObjectList m_selected;
        bool m_rearranges = true;
        bool m_preparesContent = true;
    };

    static QVTemplateEditorController *controllerWithNib();
    ~QVTemplateEditorController() override;

    // The document, not owned.
    QVDocumentService *document() const { return m_document; }
    void setDocument(QVDocumentService *document) { m_document = document; }

    Templates &templates() { return m_templates; }
    platform::View *view() const;

    // Stops and resumes observing the templates and the template notifications.
    void disable();
    void enable();
    bool isEnabled() const { return m_enabled; }

    // Runs the page-layout sheet on the document's template print settings.
    void runPageLayout(QObject *sender);

private:
    explicit QVTemplateEditorController(QObject *parent = nullptr);

    QVDocumentService *m_document = nullptr;
    Templates m_templates;
    QPointer<platform::View> m_view;
    bool m_enabled = true;
};
