/*
 * Checks what the stock stores made by the build hold and how their templates reach a new
 * document. The fixture points TMPDIR at an empty directory of its own, so a temporary copy left
 * behind by FHStockTemplates would show up there. Two tests copy templates into a fresh document
 * and then look at the objects by entity and key; the third opens its own copy of the sample store
 * directly. Names, counts and amounts are compared with fixed values, so a change to the contents
 * of the stores has to be repeated here.
 */
#include "templates/FHArchivedValues.h"
#include "templates/FHGeometry.h"
#include "templates/FHInvoiceElementClass.h"
#include "templates/FHStockTemplates.h"
#include "templates/FHTemplateClasses.h"

#include "model/QVDocModel.h"
#include "model/QVInvoice.h"
#include "model/ZVVersionManager.h"
#include "platform/foundation/Decimal.h"
#include "platform/store/Context.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/PersistentStore.h"
#include "platform/store/SortDescriptor.h"

#include <QDir>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::Context;
using platform::ManagedObject;
using platform::ObjectList;

namespace {

class StockStoresTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The template classes, as the application has them, before the model is first made.
        FHTemplateClasses::registerWithDocumentModel();
        ASSERT_TRUE(m_dir.isValid());
        // Both directories were made with the fixture, before TMPDIR changes, so neither lies
        // inside the other.
        ASSERT_TRUE(m_temp.isValid());
        // The temporary copies of the stock stores go here, so the test sees them.
        m_oldTemp = qgetenv("TMPDIR");
        // Qt takes its temporary path from TMPDIR on Unix. The old value is read first so that
        // TearDown can put it back.
        qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
        // An empty path means that the store was not found; stopping here gives one clear message
        // instead of a row of later failures.
        ASSERT_FALSE(FHStockTemplates::storePath(FHStockTemplates::TemplatesStoreName).isEmpty())
            << "the build makes the stock stores (target billwright_stock_stores)";
    }

    void TearDown() override
    {
        // qgetenv gives a null array for a variable that was not set. It is then removed again,
        // not left as an empty value for the tests that follow in the same process.
        if (m_oldTemp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_oldTemp);
    }

    std::unique_ptr<Context> newDocument()
    {
        platform::StoreError error;
        // The file name is fixed, so this is meant for one document a test. The fixture keeps the
        // store, as the caller receives just the context.
        m_store = platform::PersistentStore::open(m_dir.filePath(QStringLiteral("new.qvdb")), QVDocModel::model(), &error);
        EXPECT_TRUE(m_store) << error.message().toStdString();
        return Context::create(m_store, Context::ConcurrencyType::MainQueue, &error);
    }

    // A context on a copy of a stock store, as the application opens them.
    std::unique_ptr<Context> stockStore(const QString &name)
    {
        // The copy goes to m_dir and not to m_temp, which is watched for leftovers. It also keeps
        // the build's own store unchanged.
        const QString copy = m_dir.filePath(name + QStringLiteral(".qvdb"));
        EXPECT_TRUE(QFile::copy(FHStockTemplates::storePath(name), copy));
        return m_manager->managedObjectContextForURL(QUrl::fromLocalFile(copy));
    }

    static ObjectList all(Context *context, const char *entity, const char *sortKey = nullptr)
    {
        // Without a sort key the order is left open, so such calls serve for counting or for a
        // single object. Subentities are not excluded.
        platform::FetchRequest request(QString::fromLatin1(entity));
        if (sortKey)
            request.setSortDescriptors({platform::SortDescriptor(QString::fromLatin1(sortKey), true)});
        return context->executeFetchRequest(request);
    }

    static QStringList names(const ObjectList &objects, const char *key = "name")
    {
        QStringList result;
        for (ManagedObject *o : objects)
            result << o->valueForKey(QString::fromLatin1(key)).toString();
        return result;
    }

    QTemporaryDir m_dir;
    QTemporaryDir m_temp;
    QByteArray m_oldTemp;
    std::shared_ptr<platform::PersistentStore> m_store;
    // Opens the stores for both ways in: it is handed to FHStockTemplates for copying and used
    // directly by stockStore.
    std::unique_ptr<ZVVersionManager> m_manager = ZVVersionManager::documentFormatManager();
};

// Every element of a template, with its type and frame.
QList<ManagedObject *> elementsOf(ManagedObject *invoiceTemplate)
{
    QList<ManagedObject *> result;
    // Elements hang on the pages and not on the template, so they are gathered page by page;
    // callers do not rely on their order.
    for (ManagedObject *page : invoiceTemplate->relatedObjects(QStringLiteral("pages")))
        result << page->relatedObjects(QStringLiteral("elements"));
    return result;
}

} // namespace

TEST_F(StockStoresTest, ANewDocumentGetsTheFiveStockTemplates)
{
    std::unique_ptr<Context> document = newDocument();
    ASSERT_TRUE(document);
    // The returned list is compared unsorted, so its order is part of what is checked.
    const ObjectList templates = FHStockTemplates::getTemplatesInContext(document.get(), *m_manager);
    EXPECT_EQ(names(templates), (QStringList{"Blue Simple", "Sky", "Time", "Rainbow", "Wave"}));
    // Asked again, the document keeps what it has.
    EXPECT_EQ(FHStockTemplates::getTemplatesInContext(document.get(), *m_manager), templates);
    // Counted in the context, because equal lists alone would not show a second set inserted along
    // the way.
    EXPECT_EQ(all(document.get(), "InvoiceTemplate").size(), 5);

    for (ManagedObject *t : templates) {
        SCOPED_TRACE(t->valueForKey(QStringLiteral("name")).toString().toStdString());
        EXPECT_EQ(t->relatedObjectCount(QStringLiteral("pages")), 1);
        // No stored size: each template takes the paper of the print settings.
        EXPECT_FALSE(t->valueForKey(QStringLiteral("size")).isValid());
        // Each page carries its picture: more than a blank sheet in a frame.
        for (ManagedObject *page : t->relatedObjects(QStringLiteral("pages"))) {
            const QImage thumbnail = QImage::fromData(page->valueForKey(QStringLiteral("previewImageData")).toByteArray());
            ASSERT_FALSE(thumbnail.isNull());
            EXPECT_LE(thumbnail.width(), 70);
            EXPECT_LE(thumbnail.height(), 90);
            int inked = 0;
            // Two pixels on each side are skipped so that a frame line does not count as content.
            // A pixel is inked when its grey value is below 200 of 255, so a pale tint alone is
            // not enough.
            for (int y = 2; y < thumbnail.height() - 2; ++y)
                for (int x = 2; x < thumbnail.width() - 2; ++x)
                    inked += qGray(thumbnail.pixel(x, y)) < 200;
            EXPECT_GT(inked, 20);
        }
        // Collected anew for each template, so that the required types are checked in each one and
        // not just across all five.
        QSet<int> types;
        for (ManagedObject *element : elementsOf(t)) {
            const int type = element->valueForKey(QStringLiteral("type")).toInt();
            types << type;
            const QRectF frame = FHGeometry::rectFromString(element->valueForKey(QStringLiteral("frame")).toString());
            // Shapes may bleed off the page; everything else stays on the
            // part that US Letter and A4 share.
            if (type < FHInvoiceElementClass::RoundedRectangle) {
                // In points, A4 is 595 wide and US Letter 792 high, the smaller width and the
                // smaller height of the two. The right edge may go 8 further; the other two limits
                // are strict. The condition relies on shapes being numbered from RoundedRectangle
                // upwards.
                EXPECT_GE(frame.left(), 0) << type;
                EXPECT_LE(frame.right(), 595 + 8) << type;
                EXPECT_LE(frame.bottom(), 792) << type;
            }
            // Elements without text are passed over; text that is there must still be readable
            // after the copy.
            const QByteArray text = element->valueForKey(QStringLiteral("text")).toByteArray();
            if (!text.isEmpty()) {
                EXPECT_FALSE(FHArchivedValues::unarchiveStyledText(text).isNull());
            }
            if (type == FHInvoiceElementClass::InvoiceItems) {
                // Columns are objects of their own, so a copy that stopped at the element would
                // have none here.
                EXPECT_EQ(element->relatedObjectCount(QStringLiteral("columns")), 9);
                EXPECT_TRUE(FHArchivedValues::unarchiveTextAttributes(
                    element->valueForKey(QStringLiteral("textAttributes")).toByteArray()));
            }
            if (type == FHInvoiceElementClass::TotalAmounts) {
                // Rows and columns are separate relationships of the element. A row is reached
                // through rows, while its own element link has to stay null.
                EXPECT_EQ(element->relatedObjectCount(QStringLiteral("columns")), 2);
                EXPECT_EQ(element->relatedObjectCount(QStringLiteral("rows")), 7);
                for (ManagedObject *line : element->relatedObjects(QStringLiteral("rows")))
                    EXPECT_EQ(line->relatedObject(QStringLiteral("element")), nullptr);
            }
        }
        // Each of these type numbers must occur at least once in the template; further types are
        // allowed.
        for (int type : {2, 3, 4, 5, 6, 8, 9, 11, 13, 14})
            EXPECT_TRUE(types.contains(type)) << type;
    }
    // The temporary copy of the stock store is gone.
    EXPECT_TRUE(QDir(m_temp.path()).entryList(QDir::Files).isEmpty());
    // The copied objects must also be accepted by the store and not just exist in the context.
    ASSERT_TRUE(document->save());
}

TEST_F(StockStoresTest, TheFarthelStylesAreThereInOrder)
{
    std::unique_ptr<Context> document = newDocument();
    // Copies straight into an empty document that has not asked for its stock templates, so the
    // fetch below sees the templates of this store alone.
    const auto copies = FHStockTemplates::copyTemplatesFromStore(FHStockTemplates::FarthelTemplatesStoreName, *m_manager,
                                                                 document.get());
    EXPECT_FALSE(copies.isEmpty());
    // The order comes from creationDate, so the dates must still differ and rise in this sequence
    // after the copy. The copies themselves are checked just for not being empty.
    EXPECT_EQ(names(all(document.get(), "InvoiceTemplate", "creationDate")),
              (QStringList{"Green", "Black", "Blue", "Yellow", "Orange", "Simple"}));
    // An unknown store name gives an empty list.
    EXPECT_TRUE(FHStockTemplates::copyTemplatesFromStore(QStringLiteral("noSuchStore"), *m_manager, document.get()).isEmpty());
}

TEST_F(StockStoresTest, TheSampleHoldsWhatItsSeedSays)
{
    std::unique_ptr<Context> sample = stockStore(FHStockTemplates::SampleStoreName);
    ASSERT_TRUE(sample);
    EXPECT_EQ(names(all(sample.get(), "Client", "fullName"), "fullName"),
              (QStringList{"David Okafor", "Emma Lindqvist", "Lena Kähler", "Sofia Ramirez"}));
    const ObjectList currencies = all(sample.get(), "Currency", "code");
    EXPECT_EQ(names(currencies, "code"), (QStringList{"EUR", "USD"}));
    // Index 1 is USD because the fetch is sorted by code.
    EXPECT_TRUE(currencies.at(1)->valueForKey(QStringLiteral("isDefault")).toBool());
    EXPECT_EQ(all(sample.get(), "Preferences").size(), 1);
    EXPECT_EQ(all(sample.get(), "InvoiceTemplate").size(), 5);

    // Has its own request because all() leaves subentities in. Without them, five is the number of
    // objects of the entity Invoice itself.
    platform::FetchRequest plain(QStringLiteral("Invoice"));
    plain.setIncludesSubentities(false);
    plain.setSortDescriptors({platform::SortDescriptor(QStringLiteral("identification"), true)});
    const ObjectList invoices = sample->executeFetchRequest(plain);
    // Fatal, because first() below needs a list that is not empty.
    ASSERT_EQ(invoices.size(), 5);
    QSet<qint64> statuses;
    for (ManagedObject *invoice : invoices) {
        statuses << invoice->valueForKey(QStringLiteral("status")).toLongLong();
        EXPECT_NE(invoice->relatedObject(QStringLiteral("template")), nullptr);
        EXPECT_NE(invoice->relatedObject(QStringLiteral("client")), nullptr);
        EXPECT_GT(invoice->relatedObjectCount(QStringLiteral("items")), 0);
    }
    // Compared as a set: the five invoices share these three values, each occurs at least once and
    // no other does.
    EXPECT_EQ(statuses, (QSet<qint64>{1, 2, 3}));
    // The cached totals were worked out when the store was made.
    auto *first = dynamic_cast<QVInvoice *>(invoices.first());
    // The invoice is INV-0001 because of the sort by identification. The cast is needed for
    // total(), which a plain ManagedObject is not asked for here.
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->valueForKey(QStringLiteral("identification")).toString(), QStringLiteral("INV-0001"));
    ASSERT_TRUE(first->total());
    // The presence of a total is checked first, as it is dereferenced here. Comparing Decimals
    // keeps the amount free of binary rounding and of how it is written, such as a trailing zero.
    EXPECT_EQ(first->total()->compare(platform::Decimal::fromString(QStringLiteral("2927.40"))), 0)
        << first->total()->toString().toStdString();
    EXPECT_EQ(all(sample.get(), "Payment").size(), 3);

    const ObjectList recurring = all(sample.get(), "RecurringInvoice");
    // With exactly one object, first() needs no sort key.
    ASSERT_EQ(recurring.size(), 1);
    EXPECT_EQ(recurring.first()->valueForKey(QStringLiteral("repeatInterval")).toLongLong(), 5);
    // Timers and materials have lower bounds, so the sample may hold more of them; the two counts
    // after them are exact.
    EXPECT_GE(all(sample.get(), "Timer").size(), 5);
    EXPECT_GE(all(sample.get(), "Material").size(), 5);
    EXPECT_EQ(all(sample.get(), "TimerInterval").size(), 3);
    EXPECT_EQ(all(sample.get(), "Project").size(), 4);
}
