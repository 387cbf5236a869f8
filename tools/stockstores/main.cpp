// Builds the stock stores the application ships ("templates", "Sample",
// "farthelTemplates") from the readable seeds in resources/seeds, at build
// time:   billwright_stockstores <seeds folder> <output folder>
// and then draws the pages' thumbnails into the stores made:
//   billwright_stockstores --thumbnails <store>...

#include "StockSampleBuilder.h"
#include "StockTemplateBuilder.h"

#include "kit/ZVFonts.h"
#include "platform/graphics/Image.h"
#include "templates/FHGeometry.h"
#include "templates/FHInvoiceTemplateClass.h"
#include "templates/FHInvoiceTemplatePageClass.h"
#include "templates/FHInvoiceTemplateView.h"
#include "templates/FHTemplateClasses.h"
#include "model/QVDocModel.h"
#include "model/QVDocumentService.h"
#include "model/QVInvoice.h"
#include "model/QVModelServices.h"
#include "model/QVPreferences.h"
#include "platform/store/Context.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/PersistentStore.h"

#include <QDir>
#include <QFile>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

namespace {

// What the entities need of a document while the sample's totals are worked
// out: its settings, for the tax switches.
class SeedDocument : public QVDocumentService {
public:
    QVPreferences *preferences() override { return settings; }
    QVPreferences *settings = nullptr;
};

void fail(const QString &message)
{
    std::fprintf(stderr, "billwright_stockstores: %s\n", qPrintable(message));
}

bool readSeed(const QString &path, QJsonObject *out)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("cannot read %1").arg(path));
        return false;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (!document.isObject()) {
        fail(QStringLiteral("%1: %2 at offset %3").arg(path, error.errorString()).arg(error.offset));
        return false;
    }
    *out = document.object();
    return true;
}

// Builds one store in a fresh file beside the target and puts it in place
// only when everything succeeded.
bool writeStore(const QString &target, const std::function<bool(platform::Context *, QString *)> &fill)
{
    const QString temporary = target + QStringLiteral(".new");
    QFile::remove(temporary);
    {
        platform::StoreError storeError;
        auto store = platform::PersistentStore::open(temporary, QVDocModel::model(), &storeError);
        if (!store) {
            fail(storeError.message());
            return false;
        }
        auto context = platform::Context::create(store, platform::Context::ConcurrencyType::Confinement, &storeError);
        if (!context) {
            fail(storeError.message());
            return false;
        }
        QString error;
        if (!fill(context.get(), &error)) {
            fail(QStringLiteral("%1: %2").arg(QFileInfo(target).fileName(), error));
            return false;
        }
        context->processPendingChanges();
        if (!context->save(&storeError)) {
            fail(storeError.message());
            return false;
        }
    }
    QFile::remove(target);
    if (!QFile::rename(temporary, target)) {
        fail(QStringLiteral("cannot write %1").arg(target));
        return false;
    }
    return true;
}

// Each page of the store's templates carries its picture, as the editor's
// canvas draws it: the template pickers and the page list show these until
// a page is edited. The pictures are drawn in one context of the store,
// opened with the template classes as the application opens a document, and
// thrown away with what the drawing touched; only the pictures go into the
// store, through a second context.
bool renderThumbnails(const QString &path)
{
    platform::StoreError storeError;
    auto store = platform::PersistentStore::open(path, QVDocModel::model(), &storeError);
    if (!store) {
        fail(storeError.message());
        return false;
    }
    QList<QPair<platform::ObjectID, QByteArray>> thumbnails;
    {
        auto drawing = platform::Context::create(store, platform::Context::ConcurrencyType::Confinement, &storeError);
        if (!drawing) {
            fail(storeError.message());
            return false;
        }
        for (platform::ManagedObject *object :
             drawing->executeFetchRequest(platform::FetchRequest(FHInvoiceTemplateClass::EntityName))) {
            auto *invoiceTemplate = dynamic_cast<FHInvoiceTemplateClass *>(object);
            if (!invoiceTemplate)
                continue;
            // A template without a size takes the paper of the document it
            // goes into: it is drawn on US Letter.
            if (invoiceTemplate->valueForKey(QStringLiteral("size")).toString().isEmpty())
                invoiceTemplate->setValueForKey(FHGeometry::stringFromSize(QSizeF(612, 792)), QStringLiteral("size"));
            const QSizeF size = invoiceTemplate->pageSize();
            for (FHInvoiceTemplatePageClass *page : invoiceTemplate->getSortedPages()) {
                QImage picture;
                {
                    FHInvoiceTemplateView canvas(QRectF(QPointF(0, 0), size));
                    canvas.setRenderOnly(true);
                    canvas.setPage(page);
                    picture = canvas.renderedImage();
                    canvas.removeAllSubviews();
                }
                const QImage thumbnail = FHInvoiceTemplateView::thumbnailFromImage(picture);
                if (!thumbnail.isNull())
                    thumbnails.append({page->objectID(), platform::Image::fromQImage(thumbnail).tiffData()});
            }
        }
    }
    auto context = platform::Context::create(store, platform::Context::ConcurrencyType::Confinement, &storeError);
    if (!context) {
        fail(storeError.message());
        return false;
    }
    for (const auto &[pageID, data] : std::as_const(thumbnails))
        if (platform::ManagedObject *page = context->objectWithID(pageID))
            page->setValueForKey(data, QStringLiteral("previewImageData"));
    context->processPendingChanges();
    if (!context->save(&storeError)) {
        fail(storeError.message());
        return false;
    }
    return true;
}

bool buildTemplates(platform::Context *context, const QJsonObject &seed, QHash<QString, platform::ManagedObject *> *made,
                    QString *error)
{
    StockTemplateBuilder builder(context);
    for (const QJsonValue &t : seed.value(QStringLiteral("templates")).toArray()) {
        platform::ManagedObject *object = builder.buildTemplate(t.toObject(), error);
        if (!object)
            return false;
        if (made)
            made->insert(object->valueForKey(QStringLiteral("name")).toString(), object);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Widgets, for the canvas that draws the pages' thumbnails.
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() >= 2 && arguments.at(1) == QLatin1String("--thumbnails")) {
        // A pass of its own: the template classes must be known before the
        // model is first made, and the stores are built without them.
        FHTemplateClasses::registerWithDocumentModel();
        ZVFonts::initializeFonts();
        bool ok = true;
        for (qsizetype i = 2; i < arguments.size(); ++i)
            ok = ok && renderThumbnails(arguments.at(i));
        return ok ? 0 : 1;
    }
    if (arguments.size() != 3) {
        fail(QStringLiteral("usage: billwright_stockstores <seeds folder> <output folder>"));
        return 2;
    }
    const QDir seeds(arguments.at(1));
    const QDir output(arguments.at(2));
    if (!QDir().mkpath(output.path())) {
        fail(QStringLiteral("cannot make %1").arg(output.path()));
        return 1;
    }
    ZVFonts::initializeFonts();

    QJsonObject templatesSeed, farthelSeed, sampleSeed;
    if (!readSeed(seeds.filePath(QStringLiteral("templates.json")), &templatesSeed)
        || !readSeed(seeds.filePath(QStringLiteral("farthelTemplates.json")), &farthelSeed)
        || !readSeed(seeds.filePath(QStringLiteral("Sample.json")), &sampleSeed))
        return 1;

    bool ok = writeStore(output.filePath(QStringLiteral("templates.qvdb")),
                         [&](platform::Context *context, QString *error) {
                             return buildTemplates(context, templatesSeed, nullptr, error);
                         });
    ok = ok && writeStore(output.filePath(QStringLiteral("farthelTemplates.qvdb")),
                          [&](platform::Context *context, QString *error) {
                              return buildTemplates(context, farthelSeed, nullptr, error);
                          });
    ok = ok && writeStore(output.filePath(QStringLiteral("Sample.qvdb")), [&](platform::Context *context, QString *error) {
        // The sample document carries the stock templates, so its invoices
        // have theirs.
        QHash<QString, platform::ManagedObject *> templates;
        if (!buildTemplates(context, templatesSeed, &templates, error))
            return false;
        StockSampleBuilder builder(context, seeds.path());
        for (auto it = templates.begin(); it != templates.end(); ++it)
            builder.addTemplate(it.key(), it.value());
        if (!builder.build(sampleSeed.value(QStringLiteral("objects")).toArray(), error))
            return false;
        context->processPendingChanges();

        SeedDocument document;
        const platform::ObjectList settings =
            context->executeFetchRequest(platform::FetchRequest(QStringLiteral("Preferences")));
        document.settings = settings.isEmpty() ? nullptr : dynamic_cast<QVPreferences *>(settings.first());
        QVModelServices::setDocumentLookup([&](platform::Context *c) -> QVDocumentService * {
            return c == context ? &document : nullptr;
        });
        for (platform::ManagedObject *object : context->executeFetchRequest(platform::FetchRequest(QStringLiteral("Invoice")))) {
            if (auto *invoice = dynamic_cast<QVInvoice *>(object))
                invoice->updateCachedValues();
        }
        context->processPendingChanges();
        QVModelServices::setDocumentLookup({});
        // The totals were just worked out from the lines: the file says so
        // (the mark of QVDocument::TotalsCurrentKey), as a document's save
        // does, so that opening the sample has nothing to work out again
        // and nothing to write while it is only looked at.
        context->setDocumentValueForSaves(QStringLiteral("totalsCurrent"),
                                          [] { return std::optional<QString>(QStringLiteral("1")); });
        return true;
    });
    return ok ? 0 : 1;
}
