#include "templates/QVTemplateEditorController.h"

#include "model/QVContextDatabase.h"
#include "platform/ui/View.h"

void QVTemplateEditorController::Templates::setManagedObjectContext(platform::Context *context)
{
    m_context = context;
    m_selected.clear();
    // Listing never makes templates: the document makes sure of them itself.
    m_arranged = context ? QVContextDatabase::fetchEntityWithRequest(QStringLiteral("InvoiceTemplate"),
                                                                     QStringLiteral("allTemplates"), context)
                         : platform::ObjectList();
}

void QVTemplateEditorController::Templates::setSelectedObjects(const platform::ObjectList &objects)
{
    m_selected.clear();
    for (platform::ManagedObject *object : objects)
        if (m_arranged.contains(object))
            m_selected.append(object);
}

void QVTemplateEditorController::Templates::removeObject(platform::ManagedObject *object)
{
    m_arranged.removeAll(object);
    m_selected.removeAll(object);
}

QVTemplateEditorController::QVTemplateEditorController(QObject *parent)
    : QObject(parent), m_view(new platform::View(QRectF(0, 0, 600, 400)))
{
}

QVTemplateEditorController::~QVTemplateEditorController()
{
    if (m_view && !m_view->parentWidget())
        delete m_view.data();
}

QVTemplateEditorController *QVTemplateEditorController::controllerWithNib()
{
    return new QVTemplateEditorController();
}

platform::View *QVTemplateEditorController::view() const
{
    return m_view.data();
}

void QVTemplateEditorController::disable()
{
    m_enabled = false;
}

void QVTemplateEditorController::enable()
{
    m_enabled = true;
}

void QVTemplateEditorController::runPageLayout(QObject *) {}
