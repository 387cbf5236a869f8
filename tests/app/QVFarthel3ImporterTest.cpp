#include <QBuffer>
#include "tests/support/ScreenshotFolder.h"
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimeZone>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <plist/plist.h>
#include <sqlite3.h>

#include "app/QVApplication.h"
#include "app/QVApplicationDelegate.h"
#include "app/QVDocument.h"
#include "app/QVDocumentController.h"
#include "app/QVFarthel3Importer.h"
#include "app/QVFarthel3Preferences.h"
#include "app/QVFarthel3Reader.h"
#include "app/QVMainMenu.h"
#include "app/QVWelcomeWindow.h"
#include "app/QVWindow.h"
#include "model/QVClient.h"
#include "model/QVDatabase.h"
#include "model/QVInventory.h"
#include "model/QVInvoice.h"
#include "model/QVMaterial.h"
#include "model/QVPreferences.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Decimal.h"
#include "platform/foundation/PrivateTemp.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/StyledText.h"
#include "platform/store/Context.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/UndoManager.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/SavePanel.h"
#include "platform/ui/WindowRestoration.h"
#include "templates/FHArchivedValues.h"
#include "templates/FHInvoiceElementClass.h"
#include "templates/FHInvoiceTemplateClass.h"
#include "templates/FHInvoiceTemplatePageClass.h"
#include "templates/FHTemplateClasses.h"

using platform::Decimal;
using platform::ManagedObject;

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// ---- Fixture files in the layout of Farthel's object store ------------------
//
// Made here from nothing: tables "Z" + entity, columns "Z" + key, Z_PK keys,
// Z_PRIMARYKEY naming the entities, dates as seconds since 2001.

using Row = QList<std::pair<QByteArray, QVariant>>;

void exec(sqlite3 *db, const QByteArray &sql)
{
    char *message = nullptr;
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &message) != SQLITE_OK)
        ADD_FAILURE() << sql.constData() << ": " << (message ? message : "?");
    sqlite3_free(message);
}

void insert(sqlite3 *db, const QByteArray &table, const Row &row)
{
    QByteArray columns, places;
    for (const auto &[column, value] : row) {
        columns += (columns.isEmpty() ? "" : ", ") + column;
        places += places.isEmpty() ? "?" : ", ?";
    }
    const QByteArray sql = "INSERT INTO " + table + " (" + columns + ") VALUES (" + places + ")";
    sqlite3_stmt *statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr), SQLITE_OK) << sql.constData();
    int index = 1;
    for (const auto &[column, value] : row) {
        switch (value.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
            sqlite3_bind_int64(statement, index, value.toLongLong());
            break;
        case QMetaType::Double:
            sqlite3_bind_double(statement, index, value.toDouble());
            break;
        case QMetaType::QString: {
            const QByteArray text = value.toString().toUtf8();
            sqlite3_bind_text(statement, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QByteArray: {
            const QByteArray data = value.toByteArray();
            sqlite3_bind_blob(statement, index, data.constData(), int(data.size()), SQLITE_TRANSIENT);
            break;
        }
        default:
            sqlite3_bind_null(statement, index);
            break;
        }
        ++index;
    }
    EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE) << sql.constData() << ": " << sqlite3_errmsg(db);
    sqlite3_finalize(statement);
}

// Seconds since 2001-01-01 UTC of a UTC day.
double farthelDate(int year, int month, int day)
{
    const QDateTime at(QDate(year, month, day), QTime(0, 0), Qt::UTC);
    return double(at.toSecsSinceEpoch()) - QVFarthel3Reader::ReferenceDateSinceEpoch;
}

platform::Date unixDate(int year, int month, int day)
{
    return platform::Date::fromSecondsSinceEpoch(
        double(QDateTime(QDate(year, month, day), QTime(0, 0), Qt::UTC).toSecsSinceEpoch()));
}

std::optional<Decimal> decimal(const char *text)
{
    return Decimal::fromString(QString::fromLatin1(text));
}

QByteArray archivedText(const QString &text)
{
    return FHArchivedValues::archiveStyledText(platform::StyledText(text));
}

struct FixtureOptions {
    // The layout of an older Farthel: no templates, and some columns missing.
    bool older = false;
    // Leaves the last writes in the write-ahead log beside the file.
    bool writeAheadLog = false;
    // Names the first payee, to tell files apart.
    QString firstPayee = QStringLiteral("Jan");
};

void writeFixture(const QString &path, const FixtureOptions &options = FixtureOptions())
{
    QFile::remove(path);
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                              nullptr),
              SQLITE_OK);
    exec(db, "CREATE TABLE Z_PRIMARYKEY (Z_ENT INTEGER PRIMARY KEY, Z_NAME VARCHAR, Z_SUPER INTEGER, Z_MAX INTEGER)");
    exec(db, "CREATE TABLE Z_METADATA (Z_VERSION INTEGER PRIMARY KEY, Z_UUID VARCHAR(255), Z_PLIST BLOB)");
    const bool older = options.older;
    exec(db, older ? "CREATE TABLE ZPAYEE (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, ZADDRESS VARCHAR,"
                     " ZCOMPANY VARCHAR, ZPHONE VARCHAR, ZISCOMPANY INTEGER, ZFIRSTNAME VARCHAR, ZLASTNAME VARCHAR)"
                   : "CREATE TABLE ZPAYEE (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, ZADDRESS VARCHAR,"
                     " ZCOMPANY VARCHAR, ZEMAIL VARCHAR, ZPHONE VARCHAR, ZISCOMPANY INTEGER, ZFIRSTNAME VARCHAR,"
                     " ZLASTNAME VARCHAR)");
    exec(db, older ? "CREATE TABLE ZINVOICE (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, ZDATE TIMESTAMP,"
                     " ZDUEDATE TIMESTAMP, ZNR VARCHAR, ZCOMMENTS VARCHAR, ZTAX2 DECIMAL, ZSTATUS INTEGER,"
                     " ZBILLPAYEE INTEGER)"
                   : "CREATE TABLE ZINVOICE (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, ZDATE TIMESTAMP,"
                     " ZDUEDATE TIMESTAMP, ZNR VARCHAR, ZCOMMENTS VARCHAR, ZTAX2 DECIMAL, ZDISCOUNTPERCENT DECIMAL,"
                     " ZSTATUS INTEGER, ZBILLPAYEE INTEGER, ZTEMPLATE INTEGER, ZSTYLE INTEGER)");
    exec(db, older ? "CREATE TABLE ZINVENTOR (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, ZITEM VARCHAR,"
                     " ZSKU VARCHAR, ZUNITPRICE DECIMAL, ZTAX DECIMAL, ZINVOICE INTEGER)"
                   : "CREATE TABLE ZINVENTOR (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, ZITEM VARCHAR,"
                     " ZSKU VARCHAR, ZUNITPRICE DECIMAL, ZTAX DECIMAL, ZQUANTITY DECIMAL, ZINVOICE INTEGER)");
    // An entity the import has no use for.
    exec(db, "CREATE TABLE ZACCOUNT (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, ZNAME VARCHAR)");

    const Row entities[] = {
        {{"Z_ENT", 1}, {"Z_NAME", QStringLiteral("Payee")}, {"Z_SUPER", 0}},
        {{"Z_ENT", 2}, {"Z_NAME", QStringLiteral("Invoice")}, {"Z_SUPER", 0}},
        {{"Z_ENT", 3}, {"Z_NAME", QStringLiteral("Inventor")}, {"Z_SUPER", 0}},
        {{"Z_ENT", 4}, {"Z_NAME", QStringLiteral("Account")}, {"Z_SUPER", 0}},
        // A sub-entity: its rows share the payees' table.
        {{"Z_ENT", 5}, {"Z_NAME", QStringLiteral("CompanyPayee")}, {"Z_SUPER", 1}},
    };
    for (const Row &row : entities)
        insert(db, "Z_PRIMARYKEY", row);
    insert(db, "ZACCOUNT", {{"Z_PK", 1}, {"Z_ENT", 4}, {"ZNAME", QStringLiteral("Bank")}});

    if (options.writeAheadLog) {
        // Everything from here on stays in the log: no checkpoint, none at close.
        exec(db, "PRAGMA journal_mode=WAL");
        exec(db, "PRAGMA wal_autocheckpoint=0");
        int keep = 1;
        sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &keep);
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }

    // Payees: the name rule, company flag, a sub-entity's row.
    insert(db, "ZPAYEE", {{"Z_PK", 1}, {"Z_ENT", 1}, {"ZFIRSTNAME", options.firstPayee},
                          {"ZLASTNAME", QStringLiteral("Novak")}, {"ZADDRESS", QStringLiteral("Main Street 1")},
                          {"ZPHONE", QStringLiteral("+49 30 1234")}, {"ZISCOMPANY", 0}});
    insert(db, "ZPAYEE", {{"Z_PK", 2}, {"Z_ENT", 1}, {"ZFIRSTNAME", QStringLiteral("Anna")},
                          {"ZLASTNAME", QStringLiteral("")}});
    insert(db, "ZPAYEE", {{"Z_PK", 3}, {"Z_ENT", 1}, {"ZFIRSTNAME", QStringLiteral("")},
                          {"ZLASTNAME", QStringLiteral("")}});
    insert(db, "ZPAYEE", {{"Z_PK", 4}, {"Z_ENT", 5}, {"ZLASTNAME", QStringLiteral("Solo")},
                          {"ZCOMPANY", QStringLiteral("Solo Works")}, {"ZISCOMPANY", 1}});
    if (!older)
        exec(db, "UPDATE ZPAYEE SET ZEMAIL = 'jan@example.org' WHERE Z_PK = 1");

    // Invoices: status and percent mapping, payees, templates by style and by link.
    insert(db, "ZINVOICE", {{"Z_PK", 1}, {"Z_ENT", 2}, {"ZNR", QStringLiteral("F-1001")},
                            {"ZDATE", farthelDate(2024, 3, 15)}, {"ZDUEDATE", farthelDate(2024, 4, 14)},
                            {"ZCOMMENTS", QStringLiteral("Thank you")}, {"ZTAX2", 19}, {"ZSTATUS", 3},
                            {"ZBILLPAYEE", 1}});
    insert(db, "ZINVOICE", {{"Z_PK", 2}, {"Z_ENT", 2}, {"ZNR", QStringLiteral("F-1002")}, {"ZSTATUS", 2},
                            {"ZBILLPAYEE", 4}});
    insert(db, "ZINVOICE", {{"Z_PK", 3}, {"Z_ENT", 2}, {"ZNR", QStringLiteral("F-1003")}, {"ZSTATUS", 1},
                            {"ZBILLPAYEE", 99}});
    insert(db, "ZINVOICE", {{"Z_PK", 4}, {"Z_ENT", 2}, {"ZNR", 1004}, {"ZSTATUS", 7}});
    if (!older) {
        exec(db, "UPDATE ZINVOICE SET ZDISCOUNTPERCENT = 5, ZSTYLE = 2 WHERE Z_PK = 1");
        exec(db, "UPDATE ZINVOICE SET ZTEMPLATE = 1 WHERE Z_PK = 2");
        exec(db, "UPDATE ZINVOICE SET ZSTYLE = 9 WHERE Z_PK = 3");
        exec(db, "UPDATE ZINVOICE SET ZTEMPLATE = 77 WHERE Z_PK = 4");
    }

    // Catalogue entries, and the lines of invoices 1 and 2.
    insert(db, "ZINVENTOR", {{"Z_PK", 1}, {"Z_ENT", 3}, {"ZITEM", QStringLiteral("Design hour")},
                             {"ZSKU", QStringLiteral("DH")}, {"ZUNITPRICE", 80}, {"ZTAX", 19}});
    insert(db, "ZINVENTOR", {{"Z_PK", 2}, {"Z_ENT", 3}, {"ZITEM", QStringLiteral("Print")}, {"ZSKU", 77},
                             {"ZUNITPRICE", 12.5}});
    insert(db, "ZINVENTOR", {{"Z_PK", 3}, {"Z_ENT", 3}, {"ZITEM", QStringLiteral("Logo")},
                             {"ZSKU", QStringLiteral("L1")}, {"ZUNITPRICE", 250.5}, {"ZTAX", 7}, {"ZINVOICE", 1}});
    insert(db, "ZINVENTOR", {{"Z_PK", 4}, {"Z_ENT", 3}, {"ZITEM", QStringLiteral("Cards")}, {"ZUNITPRICE", 30},
                             {"ZINVOICE", 1}});
    insert(db, "ZINVENTOR", {{"Z_PK", 5}, {"Z_ENT", 3}, {"ZITEM", QStringLiteral("Consulting")},
                             {"ZUNITPRICE", 100}, {"ZINVOICE", 2}});
    if (!older) {
        exec(db, "UPDATE ZINVENTOR SET ZQUANTITY = 2 WHERE Z_PK = 3");
        exec(db, "UPDATE ZINVENTOR SET ZQUANTITY = 1.5 WHERE Z_PK = 4");
        exec(db, "UPDATE ZINVENTOR SET ZQUANTITY = 3 WHERE Z_PK = 5");
    }

    if (!older) {
        // Farthel's own template: three pages, a text naming the client by
        // parts twice, a text of the other platform's archive form.
        exec(db, "CREATE TABLE ZINVOICETEMPLATE (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER,"
                 " ZNAME VARCHAR, ZCREATIONDATE TIMESTAMP, ZSIZE VARCHAR, ZPOSITIONS VARCHAR,"
                 " ZBACKGROUNDTYPE INTEGER, ZBACKGROUNDCOLOR BLOB, ZBACKGROUNDCOLOR2 BLOB,"
                 " ZBACKGROUNDGRADIENTANGLE INTEGER, ZBACKGROUNDIMAGE BLOB, ZBACKGROUNDIMAGETYPE INTEGER,"
                 " ZPREVIEWIMAGEDATA BLOB)");
        exec(db, "CREATE TABLE ZINVOICETEMPLATEPAGE (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER,"
                 " ZTAG INTEGER, ZPREVIEWIMAGEDATA BLOB, ZTEMPLATE INTEGER)");
        exec(db, "CREATE TABLE ZINVOICEELEMENT (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER,"
                 " ZTYPE INTEGER, ZFRAME VARCHAR, ZORDERNR INTEGER, ZISHIDDEN INTEGER, ZSTYLE INTEGER, ZTEXT BLOB,"
                 " ZTEXTATTRIBUTES BLOB, ZCOLOR BLOB, ZIMAGE BLOB, ZPAGE INTEGER)");
        exec(db, "CREATE TABLE ZINVOICETEMPLATECOLUMN (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER,"
                 " ZCOLID VARCHAR, ZNAME VARCHAR, ZNR INTEGER, ZVISIBLE INTEGER, ZWIDTH FLOAT,"
                 " ZTEXTATTRIBUTES BLOB, ZELEMENT INTEGER)");
        const Row templateEntities[] = {
            {{"Z_ENT", 6}, {"Z_NAME", QStringLiteral("InvoiceTemplate")}, {"Z_SUPER", 0}},
            {{"Z_ENT", 7}, {"Z_NAME", QStringLiteral("InvoiceTemplatePage")}, {"Z_SUPER", 0}},
            {{"Z_ENT", 8}, {"Z_NAME", QStringLiteral("InvoiceElement")}, {"Z_SUPER", 0}},
            {{"Z_ENT", 9}, {"Z_NAME", QStringLiteral("InvoiceTemplateColumn")}, {"Z_SUPER", 0}},
        };
        for (const Row &row : templateEntities)
            insert(db, "Z_PRIMARYKEY", row);
        insert(db, "ZINVOICETEMPLATE", {{"Z_PK", 1}, {"Z_ENT", 6}, {"ZNAME", QStringLiteral("Farthel Custom")},
                                        {"ZSIZE", QStringLiteral("{595, 842}")}, {"ZBACKGROUNDTYPE", 0},
                                        {"ZBACKGROUNDCOLOR", QByteArray("streamtyped\x81\x03\x84", 14)}});
        for (int tag = 0; tag < 3; ++tag)
            insert(db, "ZINVOICETEMPLATEPAGE", {{"Z_PK", tag + 1}, {"Z_ENT", 7}, {"ZTAG", tag}, {"ZTEMPLATE", 1}});
        // A page of no template stays behind.
        insert(db, "ZINVOICETEMPLATEPAGE", {{"Z_PK", 9}, {"Z_ENT", 7}, {"ZTAG", 0}});
        insert(db, "ZINVOICEELEMENT",
               {{"Z_PK", 1}, {"Z_ENT", 8}, {"ZTYPE", 9}, {"ZFRAME", QStringLiteral("{{40, 200}, {280, 90}}")},
                {"ZORDERNR", 1}, {"ZPAGE", 1},
                {"ZTEXT", archivedText(QStringLiteral("Dear [LAST NAME] [FIRST NAME], [LAST NAME] [FIRST NAME]"))}});
        insert(db, "ZINVOICEELEMENT", {{"Z_PK", 2}, {"Z_ENT", 8}, {"ZTYPE", 0}, {"ZORDERNR", 2}, {"ZPAGE", 1},
                                       {"ZTEXT", QByteArray("streamtyped\x81\x03\x84\x01@", 17)}});
        insert(db, "ZINVOICEELEMENT", {{"Z_PK", 3}, {"Z_ENT", 8}, {"ZTYPE", 13}, {"ZORDERNR", 1}, {"ZPAGE", 2}});
        insert(db, "ZINVOICETEMPLATECOLUMN", {{"Z_PK", 1}, {"Z_ENT", 9}, {"ZCOLID", QStringLiteral("_sku_")},
                                              {"ZNAME", QStringLiteral("SKU")}, {"ZNR", 0}, {"ZVISIBLE", 1},
                                              {"ZWIDTH", 20.5}, {"ZELEMENT", 1}});
    }
    sqlite3_close(db);
}

// Farthel's preferences in either form.
QByteArray logoPng()
{
    QImage image(8, 6, QImage::Format_ARGB32);
    image.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

QByteArray binaryPreferences()
{
    plist_t root = plist_new_dict();
    plist_dict_set_item(root, "preferences_invoice_companyname", plist_new_string("Farthel Binary GmbH"));
    plist_dict_set_item(root, "preferences_invoice_address", plist_new_string("Hauptstr. 5\n10115 Berlin"));
    plist_dict_set_item(root, "preferences_invoice_email", plist_new_string("office@example.org"));
    plist_dict_set_item(root, "preferences_invoice_phone", plist_new_string("030 555"));
    plist_dict_set_item(root, "preferences_invoice_yourname", plist_new_string("Erika Muster"));
    plist_dict_set_item(root, "preferences_invoice_startnr", plist_new_uint(42));
    const QByteArray logo = logoPng();
    plist_dict_set_item(root, "preferences_invoice_logo", plist_new_data(logo.constData(), uint64_t(logo.size())));
    // Of the wrong kind: left alone.
    plist_dict_set_item(root, "preferences_invoice_phone_unused", plist_new_bool(1));
    char *bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bytes, &length);
    const QByteArray data(bytes, qsizetype(length));
    free(bytes);
    plist_free(root);
    return data;
}

QByteArray xmlPreferences()
{
    return platform::PropertyList::write(QVariantMap{
        {QStringLiteral("preferences_invoice_companyname"), QStringLiteral("Farthel XML GmbH")},
        {QStringLiteral("preferences_invoice_yourname"), QStringLiteral("Max Muster")},
        {QStringLiteral("preferences_invoice_startnr"), QStringLiteral("INV-0100")},
        // A number where a text belongs: not taken.
        {QStringLiteral("preferences_invoice_email"), qint64(5)},
    });
}

void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file below the folder, with its size.
QStringList listing(const QString &folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        entries << it.filePath() + QLatin1Char(':') + QString::number(it.fileInfo().size());
    }
    entries.sort();
    return entries;
}

template <typename T>
QList<T *> objects(QVDocument *document, const QString &entity)
{
    QList<T *> found;
    for (ManagedObject *object : document->managedObjectContext()->executeFetchRequest(platform::FetchRequest(entity)))
        if (auto *typed = dynamic_cast<T *>(object))
            found << typed;
    return found;
}

// What an import may change, to see that a refused one changes nothing.
QMap<QString, qsizetype> counts(QVDocument *document)
{
    QMap<QString, qsizetype> result;
    for (const char *entity : {"Client", "Invoice", "Item", "Inventory", "InvoiceTemplate", "InvoiceTemplatePage",
                               "InvoiceElement", "InvoiceTemplateColumn"}) {
        const QString name = QString::fromLatin1(entity);
        result.insert(name, document->managedObjectContext()->countForFetchRequest(platform::FetchRequest(name)));
    }
    return result;
}

QString settingsText(QVDocument *document, const char *key)
{
    return document->preferences()->valueForKey(QString::fromLatin1(key)).toString();
}

class FarthelImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        if (!platform::Application::existing())
            new QVApplication(qApp);
        application = QVApplication::sharedApplication();
        ASSERT_NE(application, nullptr);
        // The template entities come with their own classes, as at start-up.
        FHTemplateClasses::registerWithDocumentModel();
        platform::UserDefaults::setStandardFolder(dir.filePath(QStringLiteral("defaults")));
        dataFolder = dir.filePath(QStringLiteral("Farthel"));
        ASSERT_TRUE(QDir().mkpath(dataFolder));
        preferencesFile = dir.filePath(QStringLiteral("com.zelvant.Farthel3.plist"));
        platform::UserDefaults &defaults = platform::UserDefaults::standardUserDefaults();
        defaults.setObject(dataFolder, QVFarthel3Importer::DataFolderKey);
        defaults.setObject(preferencesFile, QVFarthel3Importer::PreferencesFileKey);
        restoration = std::make_unique<platform::WindowRestoration>(dir.filePath(QStringLiteral("restoration")));
        QVDocument::setWindowRestoration(restoration.get());
        delegate = std::make_unique<QVApplicationDelegate>();
        application->setDelegate(delegate.get());
        controller = std::make_unique<QVDocumentController>();
        application->setDocumentController(controller.get());
        mainMenu = QVMainMenu::build(application, delegate.get());
        application->setMainMenu(mainMenu.get());
        platform::Alert::setResponderForTesting([this](const platform::Alert &alert) {
            alerts << alert.messageText();
            explanations << alert.informativeText();
            buttons << alert.buttonTitles().join(QLatin1Char('|'));
            // "Don't Save" for the documents closed at the end.
            return alert.buttonTitles().size() >= 3 ? int(platform::Alert::ThirdButtonReturn)
                                                    : int(platform::Alert::FirstButtonReturn);
        });
        // The user's choice in the open panel: nothing (cancelled) unless a test says.
        platform::SavePanel::setResponderForTesting([this](const platform::SavePanel &panel) {
            panelsAskedIn << panel.directoryUrl().toLocalFile();
            return chosen;
        });
    }
    void TearDown() override
    {
        controller->closeAllDocuments();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::Alert::setResponderForTesting({});
        platform::SavePanel::setResponderForTesting({});
        application->setMainWindow(nullptr);
        application->setMainMenu(nullptr);
        application->setDelegate(nullptr);
        application->setDocumentController(nullptr);
        delegate.reset();
        controller.reset();
        QVDocument::setWindowRestoration(nullptr);
        platform::UserDefaults::setStandardFolder(QString());
    }

    // A new document in front, as the user has it when choosing the command.
    QVDocument *frontDocument()
    {
        auto *document = qobject_cast<QVDocument *>(controller->newDocument(nullptr));
        EXPECT_NE(document, nullptr);
        if (!document)
            return nullptr;
        document->mainWindow()->makeKeyAndOrderFront();
        application->setMainWindow(document->mainWindow());
        QCoreApplication::processEvents();
        // Its stock templates are made now, not halfway through a test.
        document->completeOpening();
        return document;
    }
    QString dataFile(const QString &version) const
    {
        return QDir(dataFolder).filePath(QStringLiteral("FARTHEL_DATA_FILE_%1.zfdf").arg(version));
    }
    // The File menu's import item, validated as when its menu opens.
    bool menuItemEnabled() const
    {
        platform::Menu *file = mainMenu->itemWithTag(QVMainMenu::FileTag)->submenu();
        platform::Menu *import = file->itemWithTag(QVMainMenu::ImportTag)->submenu();
        import->update();
        platform::MenuItem *item = import->itemWithTag(QVApplicationDelegate::ImportFarthel3SubmenuTag);
        return item && item->isEnabled();
    }
    bool validates(int tag) const
    {
        platform::MenuItem item(QString(), QByteArrayLiteral("importFarthel3:"));
        item.setTag(tag);
        return delegate->validateMenuItem(&item);
    }

    QTemporaryDir dir;
    QString dataFolder;
    QString preferencesFile;
    QVApplication *application = nullptr;
    std::unique_ptr<platform::WindowRestoration> restoration;
    std::unique_ptr<QVApplicationDelegate> delegate;
    std::unique_ptr<QVDocumentController> controller;
    std::unique_ptr<platform::Menu> mainMenu;
    QStringList alerts;
    QStringList explanations;
    QStringList buttons;
    QList<QUrl> chosen;
    QStringList panelsAskedIn;
};

// ---- Finding the file --------------------------------------------------------

TEST_F(FarthelImportTest, TheNewestDataFileInTheFolderOfTheSettingIsTheOneFound)
{
    QVFarthel3Importer *importer = QVFarthel3Importer::sharedInstance();
    EXPECT_EQ(importer->applicationSupportFolder(), dataFolder);
    EXPECT_EQ(importer->files().first(), QStringLiteral("FARTHEL_DATA_FILE_210.zfdf"));
    EXPECT_EQ(importer->files().last(), QStringLiteral("FARTHEL_DATA_FILE_340.zfdf"));
    EXPECT_EQ(importer->files().size(), 11);

    struct Case {
        QStringList present;
        QString expected; // empty: none found
    };
    const Case cases[] = {
        {{}, QString()},
        {{QStringLiteral("250")}, QStringLiteral("250")},
        {{QStringLiteral("250"), QStringLiteral("330")}, QStringLiteral("330")},
        {{QStringLiteral("240"), QStringLiteral("240a")}, QStringLiteral("240a")},
        {{QStringLiteral("210"), QStringLiteral("340"), QStringLiteral("300")}, QStringLiteral("340")},
    };
    for (const Case &c : cases) {
        QDir(dataFolder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dataFolder));
        for (const QString &version : c.present)
            writeFile(dataFile(version), "x");
        QString path;
        const std::optional<QVFarthel3Importer::Version> found = importer->getLatestVersion(&path);
        EXPECT_EQ(importer->farthel3FileExists(), !c.expected.isEmpty()) << c.present.join(',').toStdString();
        if (c.expected.isEmpty()) {
            EXPECT_FALSE(found);
            continue;
        }
        ASSERT_TRUE(found) << c.present.join(',').toStdString();
        EXPECT_EQ(found->version, c.expected);
        EXPECT_EQ(path, dataFile(c.expected));
    }

    // A folder in a file's place is no file.
    QDir(dataFolder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(dataFile(QStringLiteral("340"))));
    EXPECT_FALSE(importer->farthel3FileExists());
}

// ---- The transfer ------------------------------------------------------------

TEST_F(FarthelImportTest, PayeesInvoicesLinesAndTheCatalogueComeFromTheNewestFile)
{
    FixtureOptions older;
    older.older = true;
    older.firstPayee = QStringLiteral("Old");
    writeFixture(dataFile(QStringLiteral("250")), older);
    writeFixture(dataFile(QStringLiteral("330")));
    QVDocument *document = frontDocument();
    ASSERT_NE(document, nullptr);
    const QMap<QString, qsizetype> before = counts(document);

    delegate->importFarthel3(nullptr);
    ASSERT_EQ(alerts, QStringList{QStringLiteral("Import Completed")});

    // Payees: the full name by the rule; only the 330 file was read.
    QMap<QString, QVClient *> clients;
    for (QVClient *client : objects<QVClient>(document, QStringLiteral("Client")))
        clients.insert(client->fullNameValue(), client);
    EXPECT_EQ(clients.keys(), (QStringList{QString(), QStringLiteral("Anna"), QStringLiteral("Jan Novak"),
                                           QStringLiteral("Solo")}));
    ASSERT_TRUE(clients.value(QStringLiteral("Jan Novak")));
    EXPECT_FALSE(clients.value(QString())->fullNameValue().isNull());
    EXPECT_EQ(clients.value(QStringLiteral("Jan Novak"))->emailValue(), QStringLiteral("jan@example.org"));
    EXPECT_EQ(clients.value(QStringLiteral("Jan Novak"))->addressValue(), QStringLiteral("Main Street 1"));
    EXPECT_EQ(clients.value(QStringLiteral("Jan Novak"))->isCompanyValue(), std::optional<bool>(false));
    EXPECT_EQ(clients.value(QStringLiteral("Solo"))->isCompanyValue(), std::optional<bool>(true));
    EXPECT_EQ(clients.value(QStringLiteral("Solo"))->companyValue(), QStringLiteral("Solo Works"));
    EXPECT_EQ(clients.value(QStringLiteral("Anna"))->isCompanyValue(), std::optional<bool>(false));

    // Invoices: numbers kept, status mapped, percents as fractions, clients
    // through the payees, templates by link or by style.
    QMap<QString, QVInvoice *> invoices;
    for (QVInvoice *invoice : objects<QVInvoice>(document, QStringLiteral("Invoice")))
        invoices.insert(invoice->identification(), invoice);
    ASSERT_EQ(invoices.keys(), (QStringList{QStringLiteral("1004"), QStringLiteral("F-1001"),
                                            QStringLiteral("F-1002"), QStringLiteral("F-1003")}));
    struct Expected {
        const char *number;
        qint64 status;
        const char *client;   // null: none
        const char *templateName;
    };
    const ManagedObject *firstTemplate = document->database()->getTemplates().first();
    const QString firstTemplateName = firstTemplate->valueForKey(QStringLiteral("name")).toString();
    const Expected expected[] = {
        {"F-1001", 2, "Jan Novak", "Blue"},          // status 3 is Sent; style 2
        {"F-1002", 3, "Solo", "Farthel Custom"},     // status 2 is Paid; its own template
        {"F-1003", 2, nullptr, nullptr},             // status 1 is Sent; no such payee; style beyond the list
        {"1004", 1, nullptr, ""},                    // any other status is a draft; a template not in the file
    };
    for (const Expected &e : expected) {
        QVInvoice *invoice = invoices.value(QString::fromLatin1(e.number));
        ASSERT_NE(invoice, nullptr) << e.number;
        EXPECT_EQ(invoice->status(), std::optional<qint64>(e.status)) << e.number;
        EXPECT_EQ(invoice->client() ? invoice->client()->fullNameValue() : QString(),
                  e.client ? QString::fromLatin1(e.client) : QString())
            << e.number;
        ManagedObject *invoiceTemplate = invoice->invoiceTemplate();
        const QString templateName = invoiceTemplate ? invoiceTemplate->valueForKey(QStringLiteral("name")).toString()
                                                     : QStringLiteral("");
        EXPECT_EQ(templateName, e.templateName ? QString::fromLatin1(e.templateName) : firstTemplateName) << e.number;
    }
    QVInvoice *first = invoices.value(QStringLiteral("F-1001"));
    EXPECT_EQ(first->taxes(), decimal("0.19"));
    EXPECT_EQ(first->discount(), decimal("0.05"));
    EXPECT_EQ(first->date(), std::optional<platform::Date>(unixDate(2024, 3, 15)));
    EXPECT_EQ(first->dueDate(), std::optional<platform::Date>(unixDate(2024, 4, 14)));
    EXPECT_EQ(first->notes(), QStringLiteral("Thank you"));
    EXPECT_FALSE(invoices.value(QStringLiteral("F-1002"))->taxes());

    // Lines: the entries that name an invoice.
    QMap<QString, QVMaterial *> lines;
    for (QVMaterial *line : objects<QVMaterial>(document, QStringLiteral("Material")))
        lines.insert(line->name(), line);
    ASSERT_EQ(lines.keys(),
              (QStringList{QStringLiteral("Cards"), QStringLiteral("Consulting"), QStringLiteral("Logo")}));
    EXPECT_EQ(lines.value(QStringLiteral("Logo"))->invoice(), first);
    EXPECT_EQ(lines.value(QStringLiteral("Logo"))->price(), decimal("250.5"));
    EXPECT_EQ(lines.value(QStringLiteral("Logo"))->tax(), decimal("0.07"));
    EXPECT_EQ(lines.value(QStringLiteral("Logo"))->quantity(), std::optional<Decimal>(Decimal(2)));
    EXPECT_EQ(lines.value(QStringLiteral("Logo"))->sku(), QStringLiteral("L1"));
    EXPECT_EQ(lines.value(QStringLiteral("Cards"))->quantity(), decimal("1.5"));
    EXPECT_FALSE(lines.value(QStringLiteral("Cards"))->tax());
    EXPECT_EQ(lines.value(QStringLiteral("Consulting"))->invoice(), invoices.value(QStringLiteral("F-1002")));

    // The catalogue: only the entries of no invoice.
    QMap<QString, QVInventory *> inventory;
    for (QVInventory *entry : objects<QVInventory>(document, QStringLiteral("Inventory")))
        inventory.insert(entry->name(), entry);
    ASSERT_EQ(inventory.keys(), (QStringList{QStringLiteral("Design hour"), QStringLiteral("Print")}));
    EXPECT_EQ(inventory.value(QStringLiteral("Design hour"))->customTax(),
              decimal("0.19"));
    EXPECT_EQ(inventory.value(QStringLiteral("Design hour"))->price(), std::optional<Decimal>(Decimal(80)));
    EXPECT_EQ(inventory.value(QStringLiteral("Design hour"))->isMaterial(), std::optional<bool>(true));
    EXPECT_EQ(inventory.value(QStringLiteral("Print"))->sku(), QStringLiteral("77"));
    EXPECT_EQ(inventory.value(QStringLiteral("Print"))->price(), decimal("12.5"));
    EXPECT_FALSE(inventory.value(QStringLiteral("Print"))->customTax());

    // Six style templates and Farthel's own one came along.
    const QMap<QString, qsizetype> after = counts(document);
    EXPECT_EQ(after.value(QStringLiteral("InvoiceTemplate")), before.value(QStringLiteral("InvoiceTemplate")) + 7);

    // The original files are as they were, and nothing was put beside them.
    EXPECT_EQ(QDir(dataFolder).entryList(QDir::Files).size(), 2);
}

TEST_F(FarthelImportTest, TheBusinessDataComeFromBinaryOrXmlPreferences)
{
    writeFixture(dataFile(QStringLiteral("340")));
    struct Case {
        const char *form;
        QByteArray data;
        QMap<const char *, QString> expected;
        bool logo;
    };
    const Case cases[] = {
        {"binary", binaryPreferences(),
         {{"infoCompany", QStringLiteral("Farthel Binary GmbH")},
          {"infoAddressStreet", QStringLiteral("Hauptstr. 5\n10115 Berlin")},
          {"infoAddressCity", QStringLiteral("")},
          {"infoAddressPostalCode", QStringLiteral("")},
          {"infoAddressCountry", QStringLiteral("")},
          {"infoEmail", QStringLiteral("office@example.org")},
          {"infoPhone", QStringLiteral("030 555")},
          {"infoFirstName", QStringLiteral("Erika Muster")},
          {"infoLastName", QStringLiteral("")},
          {"nextInvoiceNumber", QStringLiteral("42")}},
         true},
        {"XML", xmlPreferences(),
         {{"infoCompany", QStringLiteral("Farthel XML GmbH")},
          {"infoAddressStreet", QStringLiteral("Before Street")},
          {"infoAddressCity", QStringLiteral("Before City")},
          {"infoEmail", QStringLiteral("before@example.org")},
          {"infoFirstName", QStringLiteral("Max Muster")},
          {"infoLastName", QStringLiteral("")},
          {"nextInvoiceNumber", QStringLiteral("INV-0100")}},
         false},
        {"unreadable", QByteArray("bplist00 not really"),
         {{"infoCompany", QStringLiteral("Before Ltd")},
          {"infoFirstName", QStringLiteral("Before")},
          {"infoLastName", QStringLiteral("Name")},
          {"nextInvoiceNumber", QStringLiteral("7")}},
         false},
    };
    for (const Case &c : cases) {
        writeFile(preferencesFile, c.data);
        QVDocument *document = frontDocument();
        ASSERT_NE(document, nullptr);
        QVPreferences *settings = document->preferences();
        document->database()->disableUndoRegistration();
        const std::pair<const char *, const char *> earlier[] = {
            {"infoCompany", "Before Ltd"},        {"infoAddressStreet", "Before Street"},
            {"infoAddressCity", "Before City"},   {"infoEmail", "before@example.org"},
            {"infoFirstName", "Before"},          {"infoLastName", "Name"},
            {"nextInvoiceNumber", "7"}};
        for (const auto &[key, value] : earlier)
            settings->setValueForKey(QString::fromLatin1(value), QString::fromLatin1(key));
        document->database()->enableUndoRegistration();

        delegate->importFarthel3(nullptr);
        ASSERT_EQ(alerts.last(), QStringLiteral("Import Completed")) << c.form;
        for (auto it = c.expected.constBegin(); it != c.expected.constEnd(); ++it)
            EXPECT_EQ(settingsText(document, it.key()), it.value()) << c.form << " " << it.key();
        EXPECT_EQ(!settings->valueForKey(QStringLiteral("infoPhoto")).toByteArray().isEmpty(), c.logo) << c.form;
        // The rest of the import went on regardless.
        EXPECT_EQ(objects<QVClient>(document, QStringLiteral("Client")).size(), 4) << c.form;
    }
}

TEST_F(FarthelImportTest, AnOlderFileWithoutSomeColumnsImportsWhatItHas)
{
    FixtureOptions older;
    older.older = true;
    writeFixture(dataFile(QStringLiteral("250")), older);
    QVDocument *document = frontDocument();
    ASSERT_NE(document, nullptr);
    const qsizetype templatesBefore = counts(document).value(QStringLiteral("InvoiceTemplate"));

    delegate->importFarthel3(nullptr);
    ASSERT_EQ(alerts, QStringList{QStringLiteral("Import Completed")});

    QMap<QString, QVInvoice *> invoices;
    for (QVInvoice *invoice : objects<QVInvoice>(document, QStringLiteral("Invoice")))
        invoices.insert(invoice->identification(), invoice);
    ASSERT_EQ(invoices.size(), 4);
    QVInvoice *first = invoices.value(QStringLiteral("F-1001"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->taxes(), decimal("0.19"));
    EXPECT_FALSE(first->discount()); // no such column yet
    // Without a style, the first style; without templates in the file, no own ones.
    for (QVInvoice *invoice : invoices) {
        ASSERT_NE(invoice->invoiceTemplate(), nullptr);
        EXPECT_EQ(invoice->invoiceTemplate()->valueForKey(QStringLiteral("name")).toString(), QStringLiteral("Green"));
    }
    EXPECT_EQ(counts(document).value(QStringLiteral("InvoiceTemplate")), templatesBefore + 6);
    for (QVMaterial *line : objects<QVMaterial>(document, QStringLiteral("Material")))
        EXPECT_EQ(line->quantity(), std::optional<Decimal>(Decimal(0))) << line->name().toStdString();
    for (QVClient *client : objects<QVClient>(document, QStringLiteral("Client")))
        EXPECT_TRUE(client->emailValue().isEmpty());
    EXPECT_EQ(objects<QVInventory>(document, QStringLiteral("Inventory")).size(), 2);
}

TEST_F(FarthelImportTest, ChangesStillInTheWriteAheadLogAreImported)
{
    FixtureOptions options;
    options.writeAheadLog = true;
    writeFixture(dataFile(QStringLiteral("340")), options);
    ASSERT_TRUE(QFileInfo::exists(dataFile(QStringLiteral("340")) + QStringLiteral("-wal")));
    const QStringList files = listing(dataFolder);
    QVDocument *document = frontDocument();
    ASSERT_NE(document, nullptr);

    delegate->importFarthel3(nullptr);
    ASSERT_EQ(alerts, QStringList{QStringLiteral("Import Completed")});
    EXPECT_EQ(objects<QVClient>(document, QStringLiteral("Client")).size(), 4);
    EXPECT_EQ(objects<QVInvoice>(document, QStringLiteral("Invoice")).size(), 4);
    // The log was read from a copy: nothing beside the original changed.
    EXPECT_EQ(listing(dataFolder), files);
}

// ---- Undo and the document's own templates -----------------------------------

TEST_F(FarthelImportTest, TheImportIsOneUndoStepThatLeavesTheDocumentsOwnTemplatesAlone)
{
    writeFixture(dataFile(QStringLiteral("340")));
    writeFile(preferencesFile, binaryPreferences());
    QVDocument *document = frontDocument();
    ASSERT_NE(document, nullptr);
    platform::Context *context = document->managedObjectContext();
    QVDatabase *database = document->database();

    // The user's own template: two pages, a text naming the client by parts.
    database->disableUndoRegistration();
    auto *own = dynamic_cast<FHInvoiceTemplateClass *>(
        context->insertNewObjectForEntityForName(FHInvoiceTemplateClass::EntityName));
    ASSERT_NE(own, nullptr);
    own->setName(QStringLiteral("My Two Pages"));
    own->addPageWithTag(0);
    own->addPageWithTag(1);
    ASSERT_EQ(own->getSortedPages().size(), 2);
    FHInvoiceElementClass *greeting = own->getSortedPages().first()->newElement();
    const QString ownText = QStringLiteral("Dear [FIRST NAME] [LAST NAME]");
    greeting->setAttributedString(platform::StyledText(ownText));
    document->preferences()->setValueForKey(QStringLiteral("My Company"), QStringLiteral("infoCompany"));
    database->enableUndoRegistration();
    context->processPendingChanges();

    QMap<ManagedObject *, qsizetype> pagesBefore;
    for (FHInvoiceTemplateClass *t : objects<FHInvoiceTemplateClass>(document, FHInvoiceTemplateClass::EntityName))
        pagesBefore.insert(t, t->getSortedPages().size());
    const QMap<QString, qsizetype> before = counts(document);
    platform::UndoManager *undo = document->undoManager();
    ASSERT_NE(undo, nullptr);
    const bool couldUndo = undo->canUndo();

    delegate->importFarthel3(nullptr);
    ASSERT_EQ(alerts, QStringList{QStringLiteral("Import Completed")});
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Import Farthel3 Data"));

    // The document's templates keep every page and their texts.
    for (auto it = pagesBefore.constBegin(); it != pagesBefore.constEnd(); ++it)
        EXPECT_EQ(dynamic_cast<FHInvoiceTemplateClass *>(it.key())->getSortedPages().size(), it.value())
            << dynamic_cast<FHInvoiceTemplateClass *>(it.key())->name().toStdString();
    EXPECT_EQ(greeting->attributedString().string(), ownText);

    // The imported ones have their first page only, and the full name.
    FHInvoiceTemplateClass *farthels = nullptr;
    for (FHInvoiceTemplateClass *t : objects<FHInvoiceTemplateClass>(document, FHInvoiceTemplateClass::EntityName)) {
        if (pagesBefore.contains(t))
            continue;
        EXPECT_EQ(t->getSortedPages().size(), 1) << t->name().toStdString();
        if (t->name() == QLatin1String("Farthel Custom"))
            farthels = t;
    }
    ASSERT_NE(farthels, nullptr);
    EXPECT_EQ(farthels->valueForKey(QStringLiteral("size")).toString(), QStringLiteral("{595, 842}"));
    // The other platform's archive counts as not stored.
    EXPECT_FALSE(farthels->valueForKey(QStringLiteral("backgroundColor")).isValid());
    const QList<FHInvoiceElementClass *> elements = farthels->getSortedPages().first()->getSortedElements();
    ASSERT_EQ(elements.size(), 2);
    EXPECT_EQ(elements.at(0)->attributedString().string(),
              QStringLiteral("Dear [FULL NAME], [LAST NAME] [FIRST NAME]"));
    EXPECT_FALSE(elements.at(1)->valueForKey(QStringLiteral("text")).isValid());
    EXPECT_EQ(elements.at(0)->relatedObjects(QStringLiteral("columns")).size(), 1);
    EXPECT_EQ(settingsText(document, "infoCompany"), QStringLiteral("Farthel Binary GmbH"));

    // One undo takes all of it back.
    undo->undo();
    context->processPendingChanges();
    EXPECT_EQ(counts(document), before);
    EXPECT_EQ(settingsText(document, "infoCompany"), QStringLiteral("My Company"));
    EXPECT_TRUE(settingsText(document, "infoAddressCity").isEmpty());
    EXPECT_EQ(own->getSortedPages().size(), 2);
    EXPECT_EQ(greeting->attributedString().string(), ownText);
    EXPECT_EQ(undo->canUndo(), couldUndo);
}

// ---- Files that are refused -------------------------------------------------

TEST_F(FarthelImportTest, DamagedOrHostileFilesAreRefusedAndChangeNothing)
{
    struct Case {
        const char *name;
        std::function<void(const QString &path)> spoil;
        const char *reason; // part of the explanation
    };
    const auto sql = [](const QByteArray &statements) {
        return [statements](const QString &path) {
            sqlite3 *db = nullptr;
            ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
            exec(db, statements);
            sqlite3_close(db);
        };
    };
    const Case cases[] = {
        {"not a database", [](const QString &path) { writeFile(path, QByteArray(8192, 'z')); },
         "It is not a data file of Farthel."},
        {"empty file", [](const QString &path) { writeFile(path, QByteArray()); }, "It is not a data file of Farthel."},
        {"damaged pages",
         [](const QString &path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             const qint64 size = file.size();
             ASSERT_GT(size, 8192);
             file.seek(4096 + 8);
             file.write(QByteArray(int(size - 4096 - 8 - 1024), char(0xA5)));
         }, "It is damaged."},
        {"cut short",
         [](const QString &path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             file.resize(file.size() / 2 + 100);
         }, "It is damaged."},
        {"no table of entities", sql("DROP TABLE Z_PRIMARYKEY"), "It is not a data file of Farthel."},
        {"a blob where a name belongs", sql("UPDATE ZPAYEE SET ZFIRSTNAME = x'00ff10' WHERE Z_PK = 2"),
         "Its value “firstname” of “Payee” has the wrong kind."},
        {"a text where a percent belongs", sql("UPDATE ZINVOICE SET ZTAX2 = 'nineteen' WHERE Z_PK = 1"),
         "Its value “tax2” of “Invoice” has the wrong kind."},
        {"a text where a link belongs", sql("UPDATE ZINVOICE SET ZBILLPAYEE = 'one' WHERE Z_PK = 1"),
         "Its value “billPayee” of “Invoice” has the wrong kind."},
        {"a real where a status belongs", sql("UPDATE ZINVOICE SET ZSTATUS = 2.5 WHERE Z_PK = 1"),
         "Its value “status” of “Invoice” has the wrong kind."},
        {"an endless date", sql("UPDATE ZINVOICE SET ZDATE = 1e999 WHERE Z_PK = 1"),
         "Its value “date” of “Invoice” has the wrong kind."},
        {"a text key", sql("CREATE TABLE P2 (Z_PK, Z_ENT, ZFIRSTNAME); INSERT INTO P2 VALUES ('k', 1, 'x');"
                           " DROP TABLE ZPAYEE; ALTER TABLE P2 RENAME TO ZPAYEE"), "It is damaged."},
        {"keys twice", sql("CREATE TABLE P2 AS SELECT * FROM ZPAYEE; INSERT INTO P2 SELECT * FROM ZPAYEE;"
                           " DROP TABLE ZPAYEE; ALTER TABLE P2 RENAME TO ZPAYEE"), "It is damaged."},
        {"a huge picture", sql("UPDATE ZINVOICEELEMENT SET ZIMAGE = zeroblob(40 * 1024 * 1024) WHERE Z_PK = 3"),
         "Its value “image” of “InvoiceElement” is too large."},
        {"a huge text", sql("UPDATE ZPAYEE SET ZCOMPANY = printf('%.*c', 2000000, 'x') WHERE Z_PK = 1"),
         "Its value “company” of “Payee” is too large."},
        {"a trigger", sql("CREATE TRIGGER wipe AFTER INSERT ON ZACCOUNT BEGIN DELETE FROM ZINVOICE; END"),
         "views, triggers or virtual tables"},
        {"a view in a table's place",
         sql("ALTER TABLE ZPAYEE RENAME TO ZREAL; CREATE VIEW ZPAYEE AS SELECT * FROM ZREAL"),
         "views, triggers or virtual tables"},
        {"a view beside the tables", sql("CREATE VIEW summary AS SELECT count(*) FROM ZINVOICE"),
         "views, triggers or virtual tables"},
        {"a virtual table", sql("CREATE VIRTUAL TABLE notes USING fts5(body)"), "views, triggers or virtual tables"},
        {"a generated column",
         sql("ALTER TABLE ZPAYEE RENAME TO ZREAL; CREATE TABLE ZPAYEE (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER,"
             " ZLASTNAME VARCHAR, ZFIRSTNAME VARCHAR GENERATED ALWAYS AS (upper(ZLASTNAME)))"), "generated columns"},
        {"an entity its own parent", sql("UPDATE Z_PRIMARYKEY SET Z_SUPER = Z_ENT WHERE Z_NAME = 'Payee'"), "layout"},
        {"an entity under a stranger",
         sql("INSERT INTO Z_PRIMARYKEY (Z_ENT, Z_NAME, Z_SUPER) VALUES (99, 'Evil', 0);"
             " UPDATE Z_PRIMARYKEY SET Z_SUPER = 99 WHERE Z_NAME = 'Payee'"), "layout"},
        {"an entity named twice", sql("INSERT INTO Z_PRIMARYKEY (Z_ENT, Z_NAME, Z_SUPER) VALUES (50, 'Invoice', 0)"),
         "layout"},
        {"a table missing", sql("DROP TABLE ZINVENTOR"), "layout"},
    };

    const QString path = dataFile(QStringLiteral("340"));
    QVDocument *document = frontDocument();
    ASSERT_NE(document, nullptr);
    writeFile(preferencesFile, binaryPreferences());
    const QMap<QString, qsizetype> before = counts(document);
    const QString companyBefore = settingsText(document, "infoCompany");
    platform::UndoManager *undo = document->undoManager();
    ASSERT_NE(undo, nullptr);
    const bool couldUndo = undo->canUndo();
    const QString privateFolder = platform::PrivateTemp::folder();

    for (const Case &c : cases) {
        writeFixture(path);
        c.spoil(path);
        if (::testing::Test::HasFatalFailure())
            return;
        const QByteArray original = bytesOf(path);
        const QStringList files = listing(dataFolder);
        const QStringList privateFiles = listing(privateFolder);
        alerts.clear();
        explanations.clear();

        delegate->importFarthel3(nullptr);

        ASSERT_EQ(alerts.size(), 1) << c.name;
        EXPECT_EQ(alerts.first(), QStringLiteral("Can't import Farthel3 data")) << c.name;
        EXPECT_TRUE(explanations.first().contains(QStringLiteral("FARTHEL_DATA_FILE_340.zfdf"))) << c.name;
        EXPECT_TRUE(explanations.first().contains(QString::fromUtf8(c.reason)))
            << c.name << ": " << explanations.first().toStdString();
        EXPECT_EQ(counts(document), before) << c.name;
        EXPECT_EQ(settingsText(document, "infoCompany"), companyBefore) << c.name;
        EXPECT_EQ(undo->canUndo(), couldUndo) << c.name;
        EXPECT_EQ(bytesOf(path), original) << c.name;
        EXPECT_EQ(listing(dataFolder), files) << c.name;
        EXPECT_EQ(listing(privateFolder), privateFiles) << c.name;
    }

    // The same file, sound again, imports.
    writeFixture(path);
    alerts.clear();
    delegate->importFarthel3(nullptr);
    EXPECT_EQ(alerts, QStringList{QStringLiteral("Import Completed")});
}

TEST_F(FarthelImportTest, WithoutADataFileTheImportSaysWhereItLookedAndOffersToChoose)
{
    QVDocument *document = frontDocument();
    ASSERT_NE(document, nullptr);
    const QMap<QString, qsizetype> before = counts(document);
    delegate->importFarthel3(nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(alerts, QStringList{QStringLiteral("Can't find Farthel3 data files")});
    ASSERT_EQ(explanations.size(), 1);
    EXPECT_TRUE(explanations.first().contains(dataFolder)) << explanations.first().toStdString();
    EXPECT_TRUE(explanations.first().contains(QStringLiteral("FARTHEL_DATA_FILE_340.zfdf")));
    EXPECT_EQ(buttons, QStringList{QStringLiteral("Choose…|Cancel")});
    // "Choose…" asks in the folder it looked in; cancelled, nothing changes.
    EXPECT_EQ(panelsAskedIn, QStringList{dataFolder});
    EXPECT_EQ(counts(document), before);
    EXPECT_FALSE(document->undoManager()->canUndo());
}

TEST_F(FarthelImportTest, AChosenDataFileOrFolderIsImportedAndKept)
{
    QVDocument *document = frontDocument();
    ASSERT_NE(document, nullptr);
    QVFarthel3Importer *importer = QVFarthel3Importer::sharedInstance();
    platform::UserDefaults &defaults = platform::UserDefaults::standardUserDefaults();

    // A copy anywhere, under a name of the user's.
    const QString elsewhere = dir.filePath(QStringLiteral("copied from the old computer"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const QString copy = QDir(elsewhere).filePath(QStringLiteral("farthel data.zfdf"));
    writeFixture(copy);
    chosen = {QUrl::fromLocalFile(copy)};
    delegate->importFarthel3(nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(alerts, QStringList({QStringLiteral("Can't find Farthel3 data files"), QStringLiteral("Import Completed")}));
    EXPECT_FALSE(counts(document).value(QStringLiteral("Client")) == 0);
    EXPECT_EQ(defaults.stringForKey(QVFarthel3Importer::DataFileKey), copy);
    QString found;
    ASSERT_TRUE(importer->getLatestVersion(&found));
    EXPECT_EQ(found, copy);

    // A folder chosen instead: its newest data file, and no single file any more.
    const QString folder = dir.filePath(QStringLiteral("farthel folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    writeFixture(QDir(folder).filePath(QStringLiteral("FARTHEL_DATA_FILE_330.zfdf")));
    EXPECT_TRUE(importer->rememberDataLocation(folder));
    EXPECT_EQ(defaults.stringForKey(QVFarthel3Importer::DataFolderKey), folder);
    EXPECT_TRUE(defaults.stringForKey(QVFarthel3Importer::DataFileKey).isEmpty());
    const std::optional<QVFarthel3Importer::Version> version = importer->getLatestVersion(&found);
    ASSERT_TRUE(version);
    EXPECT_EQ(version->version, QStringLiteral("330"));
    EXPECT_EQ(found, QDir(folder).filePath(QStringLiteral("FARTHEL_DATA_FILE_330.zfdf")));
    EXPECT_FALSE(importer->rememberDataLocation(dir.filePath(QStringLiteral("nothing here"))));
}

TEST_F(FarthelImportTest, ReadingLeavesNoCopyBehind)
{
    writeFixture(dataFile(QStringLiteral("340")));
    const QString privateFolder = platform::PrivateTemp::folder();
    const QStringList before = listing(privateFolder);
    QVFarthel3Reader reader;
    ASSERT_TRUE(reader.read(dataFile(QStringLiteral("340")))) << reader.errorString().toStdString();
    EXPECT_EQ(listing(privateFolder), before);
    EXPECT_TRUE(reader.hasEntity(QVFarthel3Reader::TemplateEntity));
    EXPECT_EQ(reader.records(QVFarthel3Reader::PayeeEntity).size(), 4);

    // A file too large for the limits is refused before it is read.
    QVFarthel3Reader::Limits limits;
    limits.maxFileBytes = 1024;
    QVFarthel3Reader small(limits);
    EXPECT_FALSE(small.read(dataFile(QStringLiteral("340"))));
    EXPECT_FALSE(small.errorString().isEmpty());
    EXPECT_EQ(listing(privateFolder), before);
}

TEST_F(FarthelImportTest, PreferencesThatAreNoDictionaryGiveNothing)
{
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray("bplist00"),
        QByteArray("bplist00\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff", 24),
        platform::PropertyList::write(QVariantList{QStringLiteral("a")}),
        QByteArray("<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
                   "<plist><dict><key>preferences_invoice_companyname</key><string>&e;</string></dict></plist>"),
    };
    for (const QByteArray &data : cases)
        EXPECT_TRUE(QVFarthel3Preferences::fromData(data).isEmpty()) << data.left(40).toStdString();
    const QVariantMap binary = QVFarthel3Preferences::fromData(binaryPreferences());
    EXPECT_EQ(binary.value(QVFarthel3Preferences::StartNumberKey), QVariant(QStringLiteral("42")));
    EXPECT_EQ(binary.size(), 7);
}

// ---- The menu item and the welcome window --------------------------------------

TEST_F(FarthelImportTest, TheMenuItemAndTheWelcomeButtonAreOfferedWithOrWithoutTheFile)
{
    QVDocument *document = frontDocument();
    ASSERT_NE(document, nullptr);
    delegate->showWelcome(nullptr);
    QVWelcomeWindow *welcome = delegate->welcomeWindow();
    ASSERT_NE(welcome, nullptr);
    application->setMainWindow(document->mainWindow());
    const int importTags[] = {QVApplicationDelegate::ImportFarthel3Tag,
                              QVApplicationDelegate::ImportFarthel3SubmenuTag};

    // No file: both, to ask for it.
    for (int tag : importTags)
        EXPECT_TRUE(validates(tag)) << tag;
    welcome->validateImportButton();
    EXPECT_TRUE(welcome->importButton()->isEnabled());
    EXPECT_TRUE(menuItemEnabled());

    // A file: both.
    writeFixture(dataFile(QStringLiteral("330")));
    for (int tag : importTags)
        EXPECT_TRUE(validates(tag)) << tag;
    EXPECT_TRUE(menuItemEnabled());
    welcome->validateImportButton();
    EXPECT_TRUE(welcome->importButton()->isEnabled());

    welcome->makeKeyAndOrderFront();
    application->setMainWindow(document->mainWindow());
    welcome->validateImportButton();
    QCoreApplication::processEvents();
    const QImage picture = welcome->grab().toImage();
    EXPECT_TRUE(picture.save(testsupport::ScreenshotFolder::filePath(QStringLiteral("billwright-welcome-import.png"))));

    // A document locked with its password takes nothing in.
    document->database()->disableUndoRegistration();
    ASSERT_TRUE(document->preferences()->setLockPassword(QStringLiteral("secret")));
    document->database()->enableUndoRegistration();
    ASSERT_TRUE(document->isLockedWithPassword());
    EXPECT_FALSE(validates(QVApplicationDelegate::ImportFarthel3Tag));
    const QMap<QString, qsizetype> before = counts(document);
    delegate->importFarthel3(nullptr);
    EXPECT_EQ(counts(document), before);
    welcome->orderOut();
}

} // namespace
