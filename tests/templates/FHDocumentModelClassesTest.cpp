/*
 * Registers the template classes with the document model, then lets four entities make an object
 * each and checks by dynamic_cast that each is of the class expected for its name.
 */
#include "templates/FHInvoiceElementClass.h"
#include "templates/FHInvoiceTemplateClass.h"
#include "templates/FHInvoiceTemplateColumnClass.h"
#include "templates/FHInvoiceTemplatePageClass.h"
#include "templates/FHTemplateClasses.h"

#include "model/QVDocModel.h"
#include "platform/store/Model.h"

#include <gtest/gtest.h>
#include <memory>

// The document model makes its template objects with the template classes
// once they are registered, as the application does at start-up.
TEST(FHDocumentModelClasses, RegisteredClassesMakeTheDocumentsTemplateObjects)
{
    FHTemplateClasses::registerWithDocumentModel();
    const std::shared_ptr<const platform::Model> model = QVDocModel::model();
    auto make = [&](const char *name) {
        const platform::EntityDescription *entity = model->entityNamed(QString::fromLatin1(name));
        EXPECT_NE(entity, nullptr) << name;
        // An unknown entity gives a null pointer, so the cast below fails as well instead of
        // crashing. The temporary unique_ptr frees the object at the end of the checking
        // statement, after the cast's result was compared.
        return std::unique_ptr<platform::ManagedObject>(entity ? entity->makeObject() : nullptr);
    };
    EXPECT_NE(dynamic_cast<FHInvoiceTemplateClass *>(make("InvoiceTemplate").get()), nullptr);
    EXPECT_NE(dynamic_cast<FHInvoiceTemplatePageClass *>(make("InvoiceTemplatePage").get()), nullptr);
    EXPECT_NE(dynamic_cast<FHInvoiceElementClass *>(make("InvoiceElement").get()), nullptr);
    EXPECT_NE(dynamic_cast<FHInvoiceTemplateColumnClass *>(make("InvoiceTemplateColumn").get()), nullptr);
}
