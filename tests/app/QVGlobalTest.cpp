/*
 * Exercises the helpers that turn managed objects into URL references and back, find the document
 * behind a context, window or view, and keep one edited flag, together with a screen controller's
 * link to its document. The fixture's document controller makes QVDocument objects, and
 * newDocument() opens an untitled one through it. The tests of the current document change state
 * shared by the whole process, namely the preferences document and the main window. They set it
 * back to null before they end, because it outlives the fixture.
 */
#include "app/QVController.h"
#include "app/QVDocument.h"
#include "app/QVGlobal.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/Context.h"
#include "platform/store/ManagedObject.h"
#include "platform/ui/Application.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "preferences/QVPreferencesController.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::ManagedObject;

namespace {

class QVGlobalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        defaults = std::make_unique<platform::UserDefaults>(dir.filePath(QStringLiteral("defaults.plist")));
        controller = std::make_unique<platform::DocumentController>(
            [] { return std::make_unique<QVDocument>(); }, defaults.get());
    }
    void TearDown() override
    {
        controller->closeAllDocuments();
        // Deferred deletions are run while the controller still exists, because no event loop runs
        // between the tests to do it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QVDocument *newDocument()
    {
        platform::StoreError error;
        // The cast gives null both when opening failed and when the document is of another class.
        // EXPECT_NE records the failure but still returns, so a caller that can't go on with null
        // has to assert for itself.
        auto *document = qobject_cast<QVDocument *>(controller->openUntitledDocumentAndDisplay(false, &error));
        EXPECT_NE(document, nullptr) << error.message().toStdString();
        return document;
    }
    static ManagedObject *insert(QVDocument *document, const QString &entity)
    {
        return document->managedObjectContext()->insertNewObjectForEntityForName(entity);
    }
    static QVariant variant(ManagedObject *object) { return QVariant::fromValue(object); }

    // The order of these members matters. They are destroyed in reverse, so the controller goes
    // before the defaults it holds a raw pointer to, and the folder with the defaults file goes
    // last.
    QTemporaryDir dir;
    std::unique_ptr<platform::UserDefaults> defaults;
    std::unique_ptr<platform::DocumentController> controller;
};

TEST_F(QVGlobalTest, ReferencesKeepOrderAndSkipWhatIsNoObjectOrDoesNotResolve)
{
    QVDocument *document = newDocument();
    ASSERT_NE(document, nullptr);
    ManagedObject *project = insert(document, QStringLiteral("Project"));
    ManagedObject *invoice = insert(document, QStringLiteral("Invoice"));

    // The text has no object behind it and is dropped, which leaves the project at urls[0] and the
    // invoice at urls[1]. The checks below rely on these positions.
    const QList<QUrl> urls = QVGlobal::encodeObjects(QVariantList{variant(project), QStringLiteral("text"), variant(invoice)});
    EXPECT_EQ(urls, (QList<QUrl>{QVGlobal::encodeObject(variant(project)), QVGlobal::encodeObject(variant(invoice))}));
    // A lone object is not taken as a list of one, nor a list of one as an object: the answer is
    // an empty list or an invalid URL.
    EXPECT_TRUE(QVGlobal::encodeObjects(variant(project)).isEmpty());
    EXPECT_FALSE(QVGlobal::encodeObject(QVariantList{variant(project)}).isValid());
    EXPECT_FALSE(QVGlobal::encodeObject(QVariant()).isValid());

    // Two of the four entries resolve: the string is no URL value, and the last URL names another
    // store. The result follows the list and not the order of creation, so the invoice, from
    // urls[1], comes first.
    const QVariantList mixed{QVariant(urls[1]), QStringLiteral("x-qvdb://nowhere/Invoice/p1"), QVariant(urls[0]),
                             QVariant(QUrl(QStringLiteral("x-qvdb://other-store/Invoice/p1")))};
    EXPECT_EQ(QVGlobal::decodeObjectsForDocument(document, mixed), (QList<ManagedObject *>{invoice, project}));
    EXPECT_EQ(QVGlobal::decodeObjectForDocument(document, QVariant(urls[0])), project);
    EXPECT_EQ(QVGlobal::decodeObjectForDocument(nullptr, QVariant(urls[0])), nullptr);
    // The same reference as text decodes to null, because the variant has to hold a QUrl.
    EXPECT_EQ(QVGlobal::decodeObjectForDocument(document, QVariant(urls[0].toString())), nullptr);
    EXPECT_TRUE(QVGlobal::decodeObjectsForDocument(document, QVariant(urls[0])).isEmpty());

    // A list is a list whichever list type holds it: a selection of objects,
    // or the references encodeObjects answers.
    const struct {
        const char *what;
        QVariant objects;
    } objectLists[] = {
        {"variant list", QVariantList{variant(project), variant(invoice)}},
        {"object list", QVariant::fromValue(platform::ObjectList{project, invoice})},
    };
    for (const auto &row : objectLists)
        EXPECT_EQ(QVGlobal::encodeObjects(row.objects), (QList<QUrl>{urls[0], urls[1]})) << row.what;
    const struct {
        const char *what;
        QVariant references;
    } referenceLists[] = {
        {"variant list", QVariantList{QVariant(urls[0]), QVariant(urls[1])}},
        {"url list", QVariant::fromValue(QVGlobal::encodeObjects(QVariantList{variant(project), variant(invoice)}))},
    };
    for (const auto &row : referenceLists)
        EXPECT_EQ(QVGlobal::decodeObjectsForDocument(document, row.references), (QList<ManagedObject *>{project, invoice}))
            << row.what;
    EXPECT_TRUE(QVGlobal::encodeObjects(QStringLiteral("no list")).isEmpty());
    EXPECT_TRUE(QVGlobal::decodeObjectsForDocument(document, QStringLiteral("no list")).isEmpty());

    // A reference of one document means nothing in another.
    QVDocument *other = newDocument();
    EXPECT_EQ(QVGlobal::decodeObjectForDocument(other, QVariant(urls[0])), nullptr);
}

TEST_F(QVGlobalTest, DocumentsAreFoundByContextWindowAndView)
{
    EXPECT_EQ(QVGlobal::documentsCount(), 0);
    EXPECT_EQ(QVGlobal::currentDocument(), nullptr);
    QVDocument *first = newDocument();
    QVDocument *second = newDocument();
    EXPECT_EQ(QVGlobal::documentsCount(), 2);
    EXPECT_EQ(QVGlobal::documentByContext(second->managedObjectContext()), second);
    EXPECT_EQ(QVGlobal::documentByContext(nullptr), nullptr);

    platform::Window window;
    first->addWindow(&window);
    platform::Window child;
    // The child is never added to the document itself. It is found through its parent window, and
    // the view through the window it lies in.
    window.addChildWindow(&child);
    platform::Window panel;
    auto *view = new platform::View(QRectF(0, 0, 10, 10));
    child.contentView()->addSubview(view);

    EXPECT_EQ(QVGlobal::documentForWindow(&window), first);
    EXPECT_EQ(QVGlobal::documentForWindow(&child), first);
    EXPECT_EQ(QVGlobal::documentForView(view), first);
    EXPECT_EQ(QVGlobal::documentForWindow(&panel), nullptr);
    EXPECT_EQ(QVGlobal::documentForView(nullptr), nullptr);
    // Both links are undone while the windows still exist, as they are locals and neither the
    // parent nor the document may keep a pointer to a destroyed one.
    window.removeChildWindow(&child);
    first->removeWindow(&window);

    // The document the preferences window shows comes before the main window's.
    EXPECT_EQ(QVGlobal::currentDocument(), second);
    QVPreferencesController::sharedInstance()->setPrefDoc(first);
    EXPECT_EQ(QVGlobal::currentDocument(), first);
    QVPreferencesController::sharedInstance()->setPrefDoc(nullptr);
    EXPECT_EQ(QVGlobal::currentDocument(), second);
}

TEST_F(QVGlobalTest, TheCurrentDocumentIsTheMainWindowsAndNoneForAWindowOfNoDocument)
{
    QVDocument *first = newDocument();
    QVDocument *second = newDocument();
    ASSERT_TRUE(first && second);
    platform::Window window;
    first->addWindow(&window);
    platform::Window child;
    window.addChildWindow(&child);
    platform::Window welcome;

    platform::Application *application = platform::Application::shared();
    // No main window and a main window without a document are different cases: the first falls
    // back to the document opened last, the second answers null with two documents open.
    const struct {
        const char *main;
        platform::Window *window;
        QVDocument *current;
    } rows[] = {
        {"none (the one opened last)", nullptr, second},
        {"a document's window", &window, first},
        {"a child of a document's window", &child, first},
        {"a window of no document", &welcome, nullptr},
    };
    for (const auto &row : rows) {
        application->setMainWindow(row.window);
        EXPECT_EQ(QVGlobal::currentDocument(), row.current) << row.main;
    }
    // The preferences window's document still comes first.
    QVPreferencesController::sharedInstance()->setPrefDoc(second);
    EXPECT_EQ(QVGlobal::currentDocument(), second);
    QVPreferencesController::sharedInstance()->setPrefDoc(nullptr);

    // The application object is shared, so it must not keep the address of a local window after
    // the test.
    application->setMainWindow(nullptr);
    window.removeChildWindow(&child);
    first->removeWindow(&window);
}

TEST_F(QVGlobalTest, MarkAsEditedIsOneFlagForTheProcess)
{
    EXPECT_FALSE(QVGlobal::markAsEdited());
    QVGlobal::setMarkAsEdited(true);
    EXPECT_TRUE(QVGlobal::markAsEdited());
    QVGlobal::setMarkAsEdited(false);
    EXPECT_FALSE(QVGlobal::markAsEdited());
}

// Adds nothing to the base class, so what it answers is what a screen gets that defines no
// controllerWithNib() of its own.
class PlainScreen : public QVController {};

TEST_F(QVGlobalTest, ScreenControllersKnowTheirDocumentWithoutKeepingIt)
{
    EXPECT_EQ(QVController::controllerWithNib(), nullptr);
    EXPECT_EQ(PlainScreen::controllerWithNib(), nullptr);

    PlainScreen screen;
    QVDocument *document = newDocument();
    screen.setDocument(document);
    EXPECT_EQ(screen.document(), document);
    document->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The screen was never told that the document went. Its pointer turns null by itself once the
    // deferred deletion has run.
    EXPECT_EQ(screen.document(), nullptr);
}

} // namespace
