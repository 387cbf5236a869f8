#include "model/QVDocModel.h"

#include "platform/store/EntityDescription.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/Model.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

class DocModelNamedTemplate : public platform::ManagedObject {};

} // namespace

// The one model of the process is built by whatever needs it first; a class
// named for a template entity afterwards still makes that entity's objects,
// so no document's templates depend on which came first.
TEST(QVDocModelClasses, AClassNamedAfterTheModelIsBuiltMakesTheNextObjects)
{
    const std::shared_ptr<const platform::Model> model = QVDocModel::model();
    const platform::EntityDescription *entity = model->entityNamed(QStringLiteral("InvoiceTemplatePage"));
    ASSERT_NE(entity, nullptr);
    const auto make = [entity] { return std::unique_ptr<platform::ManagedObject>(entity->makeObject()); };

    QVDocModel::setEntityFactory(QStringLiteral("InvoiceTemplatePage"), [] { return new DocModelNamedTemplate; });
    EXPECT_NE(dynamic_cast<DocModelNamedTemplate *>(make().get()), nullptr);
    // Without a class the entity's objects are plain stored objects.
    QVDocModel::setEntityFactory(QStringLiteral("InvoiceTemplatePage"), platform::ObjectFactory());
    const std::unique_ptr<platform::ManagedObject> plain = make();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(dynamic_cast<DocModelNamedTemplate *>(plain.get()), nullptr);
}
