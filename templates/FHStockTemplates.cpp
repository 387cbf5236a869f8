#include "templates/FHStockTemplates.h"

#include "templates/FHInvoiceElementClass.h"
#include "templates/FHInvoiceTemplateClass.h"
#include "templates/FHInvoiceTemplateColumnClass.h"
#include "templates/FHInvoiceTemplatePageClass.h"

#include "kit/ZVFunctions.h"
#include "model/ZVVersionManager.h"
#include "platform/foundation/Resources.h"
#include "platform/store/Context.h"
#include "platform/store/Model.h"

#include <QFile>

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
    return platform::Resources::path(storeName + QLatin1Char('.') + StoreType);
}

QHash<QString, platform::ManagedObject *> FHStockTemplates::copyTemplatesFromStore(const QString &storeName,
                                                                                  const ZVVersionManager &manager,
                                                                                  platform::Context *target)
{
    QHash<QString, platform::ManagedObject *> copies;
    const QString stock = storePath(storeName);
    if (stock.isEmpty() || !target)
        return copies;
    const QString copy = ZVFunctions::generateTemporaryFilePath();
    if (QFile::copy(stock, copy)) {
        // An installed store may be read-only; its copy must be writable to
        // be upgraded.
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        const QUrl url = QUrl::fromLocalFile(copy);
        // A store that cannot be upgraded is still read when a model opens it.
        manager.upgradeToTheLatestVersionURL(url);
        if (std::unique_ptr<platform::Context> source = manager.managedObjectContextForURL(url)) {
            QStringList entities;
            for (const QString &name : templateEntityNames()) {
                if (source->model().entityNamed(name) && target->model().entityNamed(name))
                    entities << name;
            }
            copies = ZVVersionManager::copyObjectsWithEntities(entities, source.get(), target);
        }
    }
    // The temporary copy and whatever its journal left beside it go at once.
    QList<QUrl> leftovers;
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        leftovers << QUrl::fromLocalFile(copy + QLatin1String(suffix));
    ZVFunctions::deleteFilesAtURLs(leftovers);
    return copies;
}

platform::ObjectList FHStockTemplates::getTemplatesInContext(platform::Context *context, const ZVVersionManager &manager)
{
    if (!context)
        return {};
    const auto fetch = [context]() -> platform::ObjectList {
        const std::optional<platform::FetchRequest> request =
            context->model().fetchRequestFromTemplateWithName(QStringLiteral("allTemplates"), QVariantMap());
        platform::FetchRequest r = request ? *request : platform::FetchRequest(FHInvoiceTemplateClass::EntityName);
        r.setIncludesSubentities(false);
        platform::StoreError error;
        const platform::ObjectList found = context->executeFetchRequest(r, &error);
        return error ? platform::ObjectList() : found;
    };
    platform::ObjectList templates = fetch();
    if (!templates.isEmpty())
        return templates;
    copyTemplatesFromStore(TemplatesStoreName, manager, context);
    return fetch();
}
