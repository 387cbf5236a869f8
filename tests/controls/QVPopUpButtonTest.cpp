// The pop-up list button and the drop-down: the menu built from mixed items,
// projects named with their document while several are open, picks told once,
// the button as its own only target, and the drop-down's fixed height.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "controls/QVBluePopUpButton.h"
#include "controls/QVDropDown.h"
#include "controls/QVPopUpButton.h"
#include "kit/ZVAction.h"
#include "kit/ZVActionList.h"
#include "kit/ZVLabel.h"
#include "model/QVDatabase.h"
#include "model/QVDocModel.h"
#include "model/QVProject.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/Context.h"
#include "platform/ui/Document.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/PopUpButton.h"
#include "tests/controls/ControlsTestSupport.h"

using platform::MenuItem;

namespace {

// Hooks one action onto the given list and counts how often it runs. The handler captures this, so
// a counter has to stay where it was made, and the list must not run the action once the counter
// is gone.
struct Counter {
    explicit Counter(ZVActionList *list)
    {
        list->addAction(std::make_shared<ZVAction>(&receiver, ZVAction::Selector{"told", [this](QObject *, QObject *) {
                                                                                     ++told;
                                                                                     return true;
                                                                                 }}));
    }
    QObject receiver;
    int told = 0;
};

// Reads the titles in menu order, so a comparison checks the order of the rows as well as their
// text.
QStringList titles(platform::PopUpButton *button)
{
    QStringList all;
    for (MenuItem *item : button->itemArray())
        all.append(item->title());
    return all;
}

// Open documents as the document controller lists them, each with a store.
class Documents : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The settings file lies in the temporary folder, which keeps the test away from the
        // user's own settings.
        defaults = std::make_unique<platform::UserDefaults>(dir.filePath(QStringLiteral("defaults.plist")));
        // The controller gets a plain pointer to the defaults, so they have to outlive it.
        controller = std::make_unique<platform::DocumentController>(
            [] { return std::make_unique<platform::Document>(QVDocModel::model()); }, defaults.get());
    }
    void TearDown() override
    {
        controller->closeAllDocuments();
        // Objects handed to deleteLater go when an event loop gets to them, and the test body has
        // ended by now. Delivering these events here frees them while the controller and its
        // defaults still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    platform::Document *open() { return controller->openUntitledDocumentAndDisplay(false, nullptr); }
    // Makes a project in the store of the given document. A null name skips setName, which is how
    // a test gets a project without a name; an empty string that is not null would still be set.
    QVProject *project(platform::Document *document, const QString &name)
    {
        QVDatabase db;
        db.setContext(document->managedObjectContext());
        QVProject *project = db.createProject();
        if (!name.isNull())
            project->setName(name);
        // The database object is a local, so it lets go of the document's context before it goes
        // out of scope.
        db.setContext(nullptr);
        return project;
    }
    static QVariant element(platform::ManagedObject *object) { return QVariant::fromValue(object); }

    // Members are destroyed from the last to the first: the controller, then the defaults it
    // points to, then the folder that holds their file.
    QTemporaryDir dir;
    std::unique_ptr<platform::UserDefaults> defaults;
    std::unique_ptr<platform::DocumentController> controller;
};

} // namespace

using PopUpButton = Documents;

TEST_F(PopUpButton, ProjectsReadWithTheirDocumentOnlyWhileSeveralAreOpen)
{
    platform::Document *first = open();
    ASSERT_TRUE(first);
    QVProject *website = project(first, QStringLiteral("Website"));
    QVProject *unnamed = project(first, QString());
    QVPopUpButton button(QRectF(0, 0, 150, 20));
    button.setItems({element(website), element(unnamed)});
    // With one document open the names stand alone, and the project whose name was not set still
    // gets a readable title.
    EXPECT_EQ(titles(&button), QStringList({"Website", "(No Name)"}));

    platform::Document *second = open();
    ASSERT_TRUE(second);
    QVProject *other = project(second, QStringLiteral("Website"));
    // Titles are made when the menu is built, not when documents come and go.
    EXPECT_EQ(titles(&button), QStringList({"Website", "(No Name)"}));
    button.setItems({element(website), element(other)});
    EXPECT_EQ(titles(&button), QStringList({QStringLiteral("Website - %1").arg(first->displayName()),
                                             QStringLiteral("Website - %1").arg(second->displayName())}))
        << "two projects of one name both stay";
    // Both titles start with the same name, so the represented object is what proves that the
    // second row stands for the second project.
    EXPECT_EQ(button.itemAtIndex(1)->representedObject().value<platform::ManagedObject *>(), other);
}

TEST_F(PopUpButton, TextsOfOneTitleGiveOneItemAndMenuItemsKeepTheirObjectAndTag)
{
    QVPopUpButton button(QRectF(0, 0, 150, 20));
    auto *given = new MenuItem(QStringLiteral("Hours"));
    given->setTag(7);
    given->setRepresentedObject(42);
    // Traced through: Units goes in, Hours follows it, and the second Units takes the place of the
    // first at the end of the menu. That leaves Hours at index 0 and Units at index 1.
    button.setItems({QStringLiteral("Units"), QVariant::fromValue(given), QStringLiteral("Units")});
    EXPECT_EQ(titles(&button), QStringList({"Hours", "Units"}));
    EXPECT_EQ(button.itemAtIndex(0)->tag(), 7);
    EXPECT_EQ(button.itemAtIndex(0)->representedObject().toInt(), 42);
    // The test made this item with new and frees it itself, after the last check that reads the
    // button's rows.
    delete given;
}

TEST_F(PopUpButton, APickTellsOnceAndSelectingInCodeTellsNobody)
{
    platform::Document *document = open();
    ASSERT_TRUE(document);
    QVPopUpButton button(QRectF(0, 0, 150, 20), true);
    EXPECT_FALSE(button.pullsDown()) << "always a pop-up list";
    // The counter listens before the items are set, so the count of zero below covers filling the
    // menu as well as selecting in code.
    Counter changed(button.valueChangedActions());
    button.setItems({QStringLiteral("One"), QStringLiteral("Two"), element(project(document, QStringLiteral("Site")))});

    button.selectItemAtIndex(1);
    EXPECT_EQ(button.label()->text(), QStringLiteral("Two"));
    EXPECT_EQ(changed.told, 0);

    // A text row (no action of its own) and a project row (its own action).
    button.menu()->performActionForItem(button.itemAtIndex(0));
    EXPECT_EQ(changed.told, 1);
    EXPECT_EQ(button.indexOfSelectedItem(), 0);
    EXPECT_EQ(button.label()->text(), QStringLiteral("One"));
    button.menu()->performActionForItem(button.itemAtIndex(2));
    // The project row has an action of its own, and still the count goes from 1 to 2. Telling the
    // list once for the row and once for the button would give 3.
    EXPECT_EQ(changed.told, 2);
    EXPECT_EQ(button.indexOfSelectedItem(), 2);
    EXPECT_EQ(button.label()->text(), QStringLiteral("Site"));
}

TEST_F(PopUpButton, OnlyTheButtonIsItsTargetAndTheFrameMakesRoomForTheRing)
{
    QVBluePopUpButton button(QRectF(10, 20, 100, 22));
    // The ring takes 4 points on each side: 10 - 4 = 6, 20 - 4 = 16, 100 + 8 = 108 and 22 + 8 =
    // 30.
    EXPECT_EQ(button.frame(), QRectF(6, 16, 108, 30));
    EXPECT_EQ(button.label()->frame(), QRectF(8, 0, 108 - 34, 30 - 3));
    QVPopUpButton other;
    button.setTarget(&other);
    EXPECT_EQ(button.target(), &button);
}

TEST_F(PopUpButton, DrawsItsBackgroundOnlyWhenDecorated)
{
    controlstest::WindowFixture ui(380, 60);
    auto *button = new QVPopUpButton(QRectF(20, 20, 120, 20));
    ui.root->addSubview(button);
    button->setItems({QStringLiteral("Monthly")});
    const QImage decorated = button->grab().toImage();
    button->setDecorated(false);
    // The title is emptied before the second picture because a letter could otherwise cover the
    // middle pixel that is compared.
    button->label()->setText(QString());
    const QImage bare = button->grab().toImage();
    const QPoint middle(button->width() / 2, button->height() / 2);
    EXPECT_NE(decorated.pixelColor(middle), bare.pixelColor(middle));
    // The reference pixel is near the top right corner of the root view, clear of the button,
    // which starts 20 points down.
    EXPECT_EQ(bare.pixelColor(middle), ui.root->grab().toImage().pixelColor(ui.root->width() - 2, 2))
        << "nothing but the window's background";

    // The three looks side by side, for a look by eye.
    button->setDecorated(true);
    button->selectItemAtIndex(0);
    auto *blue = new QVBluePopUpButton(QRectF(160, 20, 120, 20));
    ui.root->addSubview(blue);
    blue->setItems({QStringLiteral("Weekly")});
    auto *dropDown = new QVDropDown(QRectF(300, 24, 60, 20));
    dropDown->label()->setText(QStringLiteral("All"));
    ui.root->addSubview(dropDown);
    // Without the variable no file is written and the test ends here. The folder has to exist
    // already, since this test does not create it.
    const QString folder = qEnvironmentVariable("BILLWRIGHT_RENDER_DIR");
    if (!folder.isEmpty())
        ui.root->imageOfBounds(2.0).save(QDir(folder).filePath(QStringLiteral("popUpButtons.png")));
}

TEST(DropDown, IsTwentyHighAndAPickWithoutTargetOnlyRenamesTheLabel)
{
    QVDropDown dropDown(QRectF(0, 0, 120, 35));
    EXPECT_EQ(dropDown.frame().height(), 20);
    // An assertion that stops the test, because the rows up to index 99 are read below. Titles
    // count from 0, so the hundredth row is Item 99.
    ASSERT_EQ(dropDown.button()->numberOfItems(), 100);
    EXPECT_EQ(dropDown.button()->itemAtIndex(99)->title(), QStringLiteral("Item 99"));
    EXPECT_TRUE(dropDown.button()->pullsDown());

    dropDown.button()->menu()->performActionForItem(dropDown.button()->itemAtIndex(3));
    EXPECT_EQ(dropDown.label()->text(), QStringLiteral("Item 3"));

    // With a target the pick goes on to it.
    platform::View receiver;
    QObject *sender = nullptr;
    receiver.registerAction("picked:", [&](QObject *s) { sender = s; });
    dropDown.setTarget(&receiver);
    dropDown.setAction("picked:");
    dropDown.button()->menu()->performActionForItem(dropDown.button()->itemAtIndex(5));
    // The receiver is told that the drop-down sent the action, not the inner button whose menu ran
    // the row.
    EXPECT_EQ(sender, &dropDown);
    EXPECT_EQ(dropDown.label()->text(), QStringLiteral("Item 5"));
}
