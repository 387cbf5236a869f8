/*
 * Fills a context with the templates of a resource store and fetches them. getTemplatesInContext
 * looks in the context first; only when that gives nothing does it have copyTemplatesFromStore
 * bring in the stock store, and then it fetches again. The copying itself is the version manager's
 * work; this code supplies the store's path and the entities to copy.
 */
#include "templates/FHStockTemplates.h"

#include "templates/FHInvoiceElementClass.h"
#include "templates/FHInvoiceTemplateClass.h"
#include "templates/FHInvoiceTemplateColumnClass.h"
#include "templates/FHInvoiceTemplatePageClass.h"

#include "model/ZVVersionManager.h"
#include "platform/foundation/Resources.h"
#include "platform/store/Context.h"
#include "platform/store/Model.h"

#include <QUrl>


const QString FHStockTemplates::TemplatesStoreName = QStringLiteral("templates");
const QString FHStockTemplates::FarthelTemplatesStoreName = QStringLiteral("farthelTemplates");
const QString FHStockTemplates::SampleStoreName = QStringLiteral("Sample");
const QString FHStockTemplates::StoreType = QStringLiteral("qvdb");

QStringList FHStockTemplates::templateEntityNames()
{
    return {FHInvoiceTemplateClass::EntityName, FHInvoiceTemplatePageClass::EntityName, FHInvoiceElementClass::EntityName,
            FHInvoiceTemplateColumnClass::EntityName};
}

QString FHStockTemplates::storePath(const QString &storeName)
{
    if (storeName.isEmpty())
        return QString();
    // The store "templates" becomes the resource "templates.qvdb".
    return platform::Resources::path(storeName + QLatin1Char('.') + StoreType);
}

QHash<QString, platform::ManagedObject *> FHStockTemplates::copyTemplatesFromStore(const QString &storeName,
                                                                                  const ZVVersionManager &manager,
                                                                                  platform::Context *target)
{
    const QString stock = storePath(storeName);
    // Covers an empty store name as well as a resource that was not found.
    if (stock.isEmpty())
        return {};
    return manager.copyObjectsFromStoreCopy(QUrl::fromLocalFile(stock), templateEntityNames(), target);
}

platform::ObjectList FHStockTemplates::getTemplatesInContext(platform::Context *context, const ZVVersionManager &manager)
{
    if (!context)
        return {};
    // Shared by both attempts, so the templates found before and after the copying come from the
    // same request.
    const auto fetch = [context]() -> platform::ObjectList {
        const std::optional<platform::FetchRequest> request =
            context->model().fetchRequestFromTemplateWithName(QStringLiteral("allTemplates"), QVariantMap());
        // Without the model's request a plain one for the entity is used, which has no sort order
        // set here.
        platform::FetchRequest r = request ? *request : platform::FetchRequest(FHInvoiceTemplateClass::EntityName);
        r.setIncludesSubentities(false);
        platform::StoreError error;
        const platform::ObjectList found = context->executeFetchRequest(r, &error);
        return error ? platform::ObjectList() : found;
    };
    platform::ObjectList templates = fetch();
    if (!templates.isEmpty())
        return templates;
    // The returned hash is left aside: it has no order and is not limited to templates, since
    // pages, elements and columns are copied too. The second fetch returns templates alone.
    copyTemplatesFromStore(TemplatesStoreName, manager, context);
    return fetch();
}
