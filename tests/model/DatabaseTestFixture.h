#pragma once

// A document store with its data access, a fake document that records what
// the data access asks of it, and a small stock templates store of our own
// in a resource folder of the test.

#include "ModelTestFixture.h"

#include "model/QVDatabase.h"

#include "platform/foundation/Resources.h"
#include "platform/store/Context.h"
#include "platform/store/PersistentStore.h"

#include <QDir>

namespace databasetest {

class RecordingDocument : public modeltest::FakeDocument {
public:
    QVDatabase *database() override { return db; }
    void refreshSidebar() override { ++sidebarRefreshes; }
    void removeTemplateFromEditor(platform::ManagedObject *invoiceTemplate) override
    {
        removedTemplates.append(invoiceTemplate);
    }

    QVDatabase *db = nullptr;
    int sidebarRefreshes = 0;
    platform::ObjectList removedTemplates;
};

class DatabaseTest : public modeltest::ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        makeStockStore(QStringList{QStringLiteral("Stock A"), QStringLiteral("Stock B")});
        QVModelServices::setDocumentLookup([this](platform::Context *c) -> QVDocumentService * {
            return c == context.get() ? &doc : nullptr;
        });
        db.setDocument(&doc);
        db.setContext(context.get());
        doc.db = &db;
    }

    void TearDown() override
    {
        platform::Resources::setSearchFoldersOverride({});
        db.setContext(nullptr);
        ModelTest::TearDown();
    }

    // A stock store "templates.qvdb" with one template per name, each with
    // a page, in a resource folder searched alone.
    void makeStockStore(const QStringList &names)
    {
        const QString folder = m_dir.filePath(QStringLiteral("resources"));
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/templates.qvdb");
        QFile::remove(path);
        if (!names.isEmpty()) {
            platform::StoreError error;
            auto stockStore = platform::PersistentStore::open(path, QVDocModel::model(), &error);
            ASSERT_TRUE(stockStore);
            auto stock = platform::Context::create(stockStore, platform::Context::ConcurrencyType::Confinement, &error);
            double when = 1'600'000'000;
            for (const QString &name : names) {
                platform::ManagedObject *t = stock->insertNewObjectForEntityForName(QStringLiteral("InvoiceTemplate"));
                t->setValueForKey(name, QStringLiteral("name"));
                t->setValueForKey(QVariant::fromValue(platform::Date(when += 10)), QStringLiteral("creationDate"));
                platform::ManagedObject *page =
                    stock->insertNewObjectForEntityForName(QStringLiteral("InvoiceTemplatePage"));
                page->setRelatedObject(t, QStringLiteral("template"));
            }
            ASSERT_TRUE(stock->save(&error));
        }
        // Only this folder, so that the stock stores the build makes stay out of sight.
        platform::Resources::setSearchFoldersOverride({folder});
    }

    QString templateName(platform::ManagedObject *t) const
    {
        return t ? t->valueForKey(QStringLiteral("name")).toString() : QString();
    }

    QVInvoice *invoice(const char *number, std::optional<double> due, bool archived = false)
    {
        QVInvoice *i = make<QVInvoice>("Invoice");
        i->setIdentification(QString::fromLatin1(number));
        if (due)
            i->setDueDate(platform::Date(*due));
        i->setArchived(archived);
        return i;
    }

    static QStringList numbers(const QList<QVInvoice *> &invoices)
    {
        QStringList list;
        for (QVInvoice *i : invoices)
            list << i->identification();
        return list;
    }

    RecordingDocument doc;
    QVDatabase db;
};

} // namespace databasetest
