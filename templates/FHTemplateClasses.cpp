/*
 * Ties each template entity name to a factory that makes objects of its C++ class, and hands the
 * pairs to the document model. Registration runs over entityNames(), so a name added there needs
 * its own branch in factoryForEntityName, or an empty factory is registered for it.
 */
#include "templates/FHTemplateClasses.h"

#include "model/QVDocModel.h"

#include "templates/FHInvoiceElementClass.h"
#include "templates/FHInvoiceTemplateClass.h"
#include "templates/FHInvoiceTemplateColumnClass.h"
#include "templates/FHInvoiceTemplatePageClass.h"

QStringList FHTemplateClasses::entityNames()
{
    return {FHInvoiceTemplateClass::EntityName, FHInvoiceTemplatePageClass::EntityName, FHInvoiceElementClass::EntityName,
            FHInvoiceTemplateColumnClass::EntityName};
}

platform::ObjectFactory FHTemplateClasses::factoryForEntityName(const QString &entityName)
{
    // The cast gives the lambda the base class as its return type. Every call makes a new object,
    // and nothing here keeps a pointer to it.
    if (entityName == FHInvoiceTemplateClass::EntityName)
        return [] { return static_cast<platform::ManagedObject *>(new FHInvoiceTemplateClass); };
    if (entityName == FHInvoiceTemplatePageClass::EntityName)
        return [] { return static_cast<platform::ManagedObject *>(new FHInvoiceTemplatePageClass); };
    if (entityName == FHInvoiceElementClass::EntityName)
        return [] { return static_cast<platform::ManagedObject *>(new FHInvoiceElementClass); };
    if (entityName == FHInvoiceTemplateColumnClass::EntityName)
        return [] { return static_cast<platform::ManagedObject *>(new FHInvoiceTemplateColumnClass); };
    return {};
}

void FHTemplateClasses::registerWithDocumentModel()
{
    for (const QString &name : entityNames())
        QVDocModel::setEntityFactory(name, factoryForEntityName(name));
}
