/*
 * Drives the version manager through files of a small format in three versions: telling a file's
 * version, opening it, upgrading it and copying its objects to another store. The fixture keeps
 * the models in a table, which the manager asks by name, and sends temporary files to a folder it
 * can list. Its tests start from a version 1 file, act through the manager, then open the result
 * and compare the contents, or hash the bytes where a file must not change. An upgrade returns an
 * optional error, so a false result means success. Two tests do without the fixture, one of them
 * on the real document format.
 */
#include "model/ZVVersionManager.h"

#include "model/QVDocModel.h"
#include "platform/store/Context.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/Model.h"
#include "platform/store/PersistentStore.h"
#include "platform/store/StoreValues.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::AttributeType;
using platform::Context;
using platform::ManagedObject;

namespace {

// Three versions of a small format: the second drops "fax" and adds
// "rating" (default 3); the third adds notes.
std::shared_ptr<const platform::Model> testModel(int version)
{
    // The name has to match the key in the fixture's table and the model name given to addVersion,
    // since the manager finds a model by this text alone.
    auto m = std::make_shared<platform::Model>(QStringLiteral("VMTest_%1").arg(version));
    auto &client = m->addEntity(QStringLiteral("Client"));
    client.addAttribute(QStringLiteral("name"), AttributeType::String);
    if (version == 1)
        client.addAttribute(QStringLiteral("fax"), AttributeType::String);
    else
        client.addAttribute(QStringLiteral("rating"), AttributeType::Integer32).setDefaultValue(3);
    // Transient: it has a value in memory but is not stored. Every version has it, so a copy that
    // lacks the value lacks it for that reason and not because the attribute is unknown.
    client.addAttribute(QStringLiteral("scratch"), AttributeType::String).setTransient(true);
    // The two ends name each other as inverse, to-many here and to-one on the invoice, so setting
    // an invoice's client also fills the client's invoices.
    client.addRelationship(QStringLiteral("invoices"), QStringLiteral("Invoice"), true, QStringLiteral("client"));
    auto &invoice = m->addEntity(QStringLiteral("Invoice"));
    invoice.addAttribute(QStringLiteral("number"), AttributeType::String);
    invoice.addRelationship(QStringLiteral("client"), QStringLiteral("Client"), false, QStringLiteral("invoices"));
    if (version == 3) {
        auto &note = m->addEntity(QStringLiteral("Note"));
        note.addAttribute(QStringLiteral("text"), AttributeType::String);
    }
    // The model is finished before it is handed out, as it is shared and const from then on.
    m->finalize();
    return m;
}

// SHA-256 of the whole file, so a change of a single byte shows. A file that cannot be opened
// gives an empty array, so the tests that compare digests leave the file readable.
QByteArray digest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

class VersionManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_temp.isValid());
        // Temporary stores of an upgrade go here, so the test sees them all.
        m_oldTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
        for (int v = 1; v <= 3; ++v)
            m_models.insert(QStringLiteral("VMTest_%1").arg(v), testModel(v));
    }
    void TearDown() override
    {
        if (m_oldTemp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_oldTemp);
    }

    // Versions are added as 3, 1, 2 on purpose, so the manager has to order them itself. The
    // provider reads the fixture's table at each call: a test can take a model away later, and a
    // name that is missing gives a null model. As it captures the fixture, the manager must not
    // outlive the test.
    ZVVersionManager manager(bool withHooks = true)
    {
        ZVVersionManager m;
        m.setModelProvider([this](const QString &name) { return m_models.value(name); });
        const ZVVersionManager::CopyHook hook = withHooks ? &ZVVersionManager::copyAllObjectsFromContext
                                                          : ZVVersionManager::CopyHook();
        m.addVersion(QStringLiteral("3"), QStringLiteral("VMTest_3"), ZVVersionManager::SQLiteStoreType, hook);
        // The first version needs no hook in either case: a hook fills a store from the version
        // before it, and there is none.
        m.addVersion(QStringLiteral("1"), QStringLiteral("VMTest_1"), ZVVersionManager::SQLiteStoreType);
        m.addVersion(QStringLiteral("2"), QStringLiteral("VMTest_2"), ZVVersionManager::SQLiteStoreType, hook);
        return m;
    }

    // A store of the first version: two clients, three invoices.
    QString firstVersionFile()
    {
        // The name is the same each time, so a test that calls this twice removes the old file
        // first. Store and context are locals and closed on return, which leaves the file free for
        // the manager to open.
        const QString path = m_dir.filePath(QStringLiteral("old.qvdb"));
        platform::StoreError error;
        auto store = platform::PersistentStore::open(path, m_models.value(QStringLiteral("VMTest_1")), &error);
        EXPECT_TRUE(store) << error.message().toStdString();
        auto context = Context::create(store, Context::ConcurrencyType::Confinement, &error);
        ManagedObject *ann = context->insertNewObjectForEntityForName(QStringLiteral("Client"));
        ann->setValueForKey(QStringLiteral("Ann"), QStringLiteral("name"));
        ann->setValueForKey(QStringLiteral("555-1"), QStringLiteral("fax"));
        // Bob has no invoices and the loose invoice below no client, so the copies are also
        // checked for links that must stay empty.
        ManagedObject *bob = context->insertNewObjectForEntityForName(QStringLiteral("Client"));
        bob->setValueForKey(QStringLiteral("Bob"), QStringLiteral("name"));
        for (const char *number : {"A-1", "A-2"}) {
            ManagedObject *invoice = context->insertNewObjectForEntityForName(QStringLiteral("Invoice"));
            invoice->setValueForKey(QString::fromLatin1(number), QStringLiteral("number"));
            invoice->setRelatedObject(ann, QStringLiteral("client"));
        }
        ManagedObject *loose = context->insertNewObjectForEntityForName(QStringLiteral("Invoice"));
        loose->setValueForKey(QStringLiteral("X-9"), QStringLiteral("number"));
        EXPECT_TRUE(context->save(&error)) << error.message().toStdString();
        return path;
    }

    QStringList leftoverTemporaryFiles() const { return QDir(m_temp.path()).entryList(QDir::Files); }

    QTemporaryDir m_dir;
    QTemporaryDir m_temp;
    QByteArray m_oldTemp;
    QHash<QString, std::shared_ptr<const platform::Model>> m_models;
};

QStringList versionNames(const ZVVersionManager &m)
{
    QStringList names;
    for (const auto &v : m.versions())
        names << v.version;
    return names;
}

} // namespace

// Versions are compared as text, character by character: "1.10" comes before "1.9" because 1 is
// less than 9 at the third character. A new version's name has to sort after the older ones to
// count as the latest.
TEST(ZVVersionManagerOrderTest, VersionsAreKeptInTextOrder)
{
    ZVVersionManager m;
    for (const char *v : {"250", "240a", "1.9", "1.10", "230"})
        m.addVersion(QString::fromLatin1(v), QStringLiteral("model"), ZVVersionManager::SQLiteStoreType);
    EXPECT_EQ(versionNames(m), (QStringList{"1.10", "1.9", "230", "240a", "250"}));
}

TEST_F(VersionManagerTest, IdentifiesAndOpensTheVersionOfAFile)
{
    const QString path = firstVersionFile();
    const ZVVersionManager m = manager();
    EXPECT_EQ(versionNames(m), (QStringList{"1", "2", "3"}));
    const auto version = m.versionInformationForURL(QUrl::fromLocalFile(path));
    ASSERT_TRUE(version);
    EXPECT_EQ(version->version, QStringLiteral("1"));
    // An empty URL and a missing file both give no version, rather than a guess.
    EXPECT_FALSE(m.versionInformationForURL(QUrl()));
    EXPECT_FALSE(m.versionInformationForURL(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("missing.qvdb")))));

    // Opening does not upgrade: the context uses the model the file was written with, and its
    // three invoices are readable as they are.
    std::unique_ptr<Context> context = m.managedObjectContextForURL(QUrl::fromLocalFile(path));
    ASSERT_TRUE(context);
    EXPECT_EQ(context->model().versionName(), QStringLiteral("VMTest_1"));
    EXPECT_EQ(context->executeFetchRequest(platform::FetchRequest(QStringLiteral("Invoice"))).size(), 3);
}

TEST_F(VersionManagerTest, UpgradesStepByStepThroughTemporaryStores)
{
    const QString path = firstVersionFile();
    const ZVVersionManager m = manager();
    // Goes from 1 to 2 and on to 3, with the hook copying the objects at each step. The listing
    // after it shows that no store made on the way is left behind.
    EXPECT_FALSE(m.upgradeToTheLatestVersionURL(QUrl::fromLocalFile(path)));
    EXPECT_TRUE(leftoverTemporaryFiles().isEmpty()) << leftoverTemporaryFiles().join(u' ').toStdString();

    const auto version = m.versionInformationForURL(QUrl::fromLocalFile(path));
    ASSERT_TRUE(version);
    EXPECT_EQ(version->version, QStringLiteral("3"));
    std::unique_ptr<Context> context = m.managedObjectContextForURL(QUrl::fromLocalFile(path));
    ASSERT_TRUE(context);
    platform::FetchRequest clients(QStringLiteral("Client"));
    // Without a sort the order of a fetch is open; by name, Ann comes before Bob, so the first
    // object is hers.
    clients.setSortDescriptors({platform::SortDescriptor(QStringLiteral("name"), true)});
    const platform::ObjectList found = context->executeFetchRequest(clients);
    ASSERT_EQ(found.size(), 2);
    ManagedObject *ann = found.at(0);
    EXPECT_EQ(ann->valueForKey(QStringLiteral("name")).toString(), QStringLiteral("Ann"));
    EXPECT_EQ(ann->valueForKey(QStringLiteral("rating")).toInt(), 3);
    EXPECT_EQ(ann->relatedObjectCount(QStringLiteral("invoices")), 2);
    const platform::ObjectList invoices = context->executeFetchRequest(platform::FetchRequest(QStringLiteral("Invoice")));
    ASSERT_EQ(invoices.size(), 3);
    // Pointers are compared, not names: within one context the invoices' client must be the very
    // object fetched above. Only X-9 has none.
    for (ManagedObject *invoice : invoices) {
        const bool loose = invoice->valueForKey(QStringLiteral("number")).toString() == QLatin1String("X-9");
        EXPECT_EQ(invoice->relatedObject(QStringLiteral("client")), loose ? nullptr : ann);
    }

    // A current file stays as it is.
    context.reset();
    // Taken after the context is closed, so that only the second upgrade could change the bytes.
    const QByteArray before = digest(path);
    EXPECT_FALSE(m.upgradeToTheLatestVersionURL(QUrl::fromLocalFile(path)));
    EXPECT_EQ(digest(path), before);
}

// Without a hook nothing carries the objects over, yet the upgrade succeeds: the file ends as
// version 3 with no clients in it. A version added without a hook therefore means starting empty.
TEST_F(VersionManagerTest, AStepWithoutHookYieldsAnEmptyStore)
{
    const QString path = firstVersionFile();
    const ZVVersionManager m = manager(false);
    EXPECT_FALSE(m.upgradeToTheLatestVersionURL(QUrl::fromLocalFile(path)));
    std::unique_ptr<Context> context = m.managedObjectContextForURL(QUrl::fromLocalFile(path));
    ASSERT_TRUE(context);
    EXPECT_EQ(context->model().versionName(), QStringLiteral("VMTest_3"));
    EXPECT_TRUE(context->executeFetchRequest(platform::FetchRequest(QStringLiteral("Client"))).isEmpty());
}

TEST_F(VersionManagerTest, AFailedUpgradeLeavesTheFileUntouched)
{
    // The step that spoils the file or the table of models, and the reason the upgrade has to give
    // for it. Both failures share code 1, so only the reason tells them apart.
    struct Case {
        const char *what;
        std::function<void(QString &path)> prepare;
        const char *reason;
    };
    const QList<Case> cases = {
        {"a file no model opens",
         [](QString &path) {
             // Replaces the whole store by 4096 bytes without an SQLite header. The file is closed
             // when the lambda ends, before its digest is taken.
             QFile file(path);
             file.open(QIODevice::WriteOnly | QIODevice::Truncate);
             file.write(QByteArray(4096, 'x'));
         },
         "Can't retrieve file information."},
        {"a later model that is missing", [this](QString &) { m_models.remove(QStringLiteral("VMTest_3")); },
         "Can't open new data model."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a new store, since the first one has been overwritten with plain
        // bytes.
        QFile::remove(m_dir.filePath(QStringLiteral("old.qvdb")));
        QString path = firstVersionFile();
        c.prepare(path);
        // After the preparation, as it is the spoiled file that the upgrade must leave alone.
        const QByteArray before = digest(path);
        const auto error = manager().upgradeToTheLatestVersionURL(QUrl::fromLocalFile(path));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, 1);
        EXPECT_EQ(error->localizedFailureReason, QString::fromLatin1(c.reason));
        EXPECT_EQ(digest(path), before);
        EXPECT_TRUE(leftoverTemporaryFiles().isEmpty()) << leftoverTemporaryFiles().join(u' ').toStdString();
        // Gives back the model the second case removed; for the first it only replaces one of the
        // same shape.
        m_models.insert(QStringLiteral("VMTest_3"), testModel(3));
    }
}

TEST_F(VersionManagerTest, CopiesChosenEntitiesWithTheRelationshipsAmongThem)
{
    const QString path = firstVersionFile();
    const ZVVersionManager m = manager();
    std::unique_ptr<Context> source = m.managedObjectContextForURL(QUrl::fromLocalFile(path));
    ASSERT_TRUE(source);
    ManagedObject *ann = nullptr;
    for (ManagedObject *c : source->executeFetchRequest(platform::FetchRequest(QStringLiteral("Client"))))
        if (c->valueForKey(QStringLiteral("name")).toString() == QLatin1String("Ann"))
            ann = c;
    ASSERT_NE(ann, nullptr);
    // Set on the source object and never saved. The copy below must not take it over, as the
    // attribute is transient.
    ann->setValueForKey(QStringLiteral("draft"), QStringLiteral("scratch"));

    QTemporaryDir dir;
    platform::StoreError error;
    auto targetStore = platform::PersistentStore::open(dir.filePath(QStringLiteral("new.qvdb")),
                                                       m_models.value(QStringLiteral("VMTest_2")), &error);
    ASSERT_TRUE(targetStore);
    auto target = Context::create(targetStore, Context::ConcurrencyType::Confinement, &error);

    // Relationships are followed only among the objects being copied. No clients are copied here,
    // so all three invoices arrive without one, including A-1 and A-2, which have Ann in the
    // source.
    const auto invoicesOnly = ZVVersionManager::copyObjectsWithEntities(QStringList{QStringLiteral("Invoice")},
                                                                        source.get(), target.get());
    EXPECT_EQ(invoicesOnly.size(), 3);
    for (ManagedObject *copy : invoicesOnly)
        EXPECT_EQ(copy->relatedObject(QStringLiteral("client")), nullptr);

    // No list means every entity. The invoices are copied a second time, but Ann's copy counts 2
    // and not 4: links are made within one call and do not reach the copies of an earlier one.
    const auto all = ZVVersionManager::copyObjectsWithEntities(std::nullopt, source.get(), target.get());
    // The result is keyed by the URI of the source object, which is how a caller gets from an
    // original to its copy.
    ManagedObject *annCopy = all.value(ann->objectID().URIText());
    ASSERT_NE(annCopy, nullptr);
    EXPECT_EQ(annCopy->relatedObjectCount(QStringLiteral("invoices")), 2);
    EXPECT_FALSE(annCopy->valueForKey(QStringLiteral("scratch")).isValid());
    // The source model has no rating, so the copy keeps the default of the target's model.
    EXPECT_EQ(annCopy->valueForKey(QStringLiteral("rating")).toInt(), 3);
    EXPECT_TRUE(target->save(&error)) << error.message().toStdString();
}

TEST(ZVVersionManagerDocumentTest, TheDocumentFormatOpensDocuments)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.qvdb"));
    {
        platform::StoreError error;
        // The braces close the store again before the manager opens the same file.
        auto store = platform::PersistentStore::open(path, QVDocModel::model(), &error);
        ASSERT_TRUE(store) << error.message().toStdString();
    }
    const std::unique_ptr<ZVVersionManager> m = ZVVersionManager::documentFormatManager();
    ASSERT_FALSE(m->versions().empty());
    // The versions are sorted, so the last is the latest, and it has to be the model the program
    // itself writes. Were a new model not registered with the manager, this line would fail.
    EXPECT_EQ(m->versions().back().model, QVDocModel::currentVersionName());
    EXPECT_TRUE(m->versionInformationForURL(QUrl::fromLocalFile(path)));
    EXPECT_FALSE(m->upgradeToTheLatestVersionURL(QUrl::fromLocalFile(path)));
    EXPECT_TRUE(m->managedObjectContextForURL(QUrl::fromLocalFile(path)));
}

TEST_F(VersionManagerTest, CopiesFromACopyOfAStoreThatMustStayAsItIs)
{
    const QString path = firstVersionFile();
    // Read-only for its owner: the digest can still be taken, while the copying has to work
    // without writing to the file.
    QFile::setPermissions(path, QFile::ReadOwner);
    const QByteArray before = digest(path);
    const ZVVersionManager m = manager();

    QTemporaryDir dir;
    platform::StoreError error;
    auto targetStore = platform::PersistentStore::open(dir.filePath(QStringLiteral("doc.qvdb")),
                                                       m_models.value(QStringLiteral("VMTest_3")), &error);
    ASSERT_TRUE(targetStore);
    auto target = Context::create(targetStore, Context::ConcurrencyType::Confinement, &error);
    // The source is version 1 and the target version 3. The two clients are copied, the invoices
    // are not asked for, and the entity "Nothing", which no model has, is passed over without an
    // error.
    const auto copies = m.copyObjectsFromStoreCopy(QUrl::fromLocalFile(path),
                                                   QStringList{QStringLiteral("Client"), QStringLiteral("Nothing")},
                                                   target.get());
    EXPECT_EQ(copies.size(), 2);
    EXPECT_EQ(digest(path), before);
    EXPECT_TRUE(leftoverTemporaryFiles().isEmpty()) << leftoverTemporaryFiles().join(u' ').toStdString();
    // A source that does not exist gives an empty result, the same as one with nothing to copy.
    EXPECT_TRUE(m.copyObjectsFromStoreCopy(QUrl::fromLocalFile(dir.filePath(QStringLiteral("none.qvdb"))), std::nullopt,
                                           target.get())
                    .isEmpty());
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}
