/*
 * Tests the cover that hides a locked document's window until the password is entered. A fake
 * document supplies the settings, the sidebar and the bar areas, and logs each request the cover
 * makes, so the tests can check the order as well as the result. Typed text goes through a real
 * window to the focused field; Return then leads either to a shake, or to an unlock, a reload and
 * a fade. The document's reload in turn sets whether the cover is hidden, so control runs both
 * ways between the two.
 */
#include "ControlsTestSupport.h"
#include "tests/support/ScreenshotFolder.h"

#include "controls/QVPasswordProtectedDocument.h"
#include "controls/QVPasswordProtectedView.h"
#include "kit/ZVLabel.h"
#include "model/QVContextDatabase.h"
#include "model/QVDocModel.h"
#include "model/QVDocumentService.h"
#include "model/QVPreferences.h"
#include "platform/store/Context.h"
#include "platform/store/PersistentStore.h"
#include "platform/ui/SecureTextField.h"
#include "platform/ui/Window.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A document as the cover sees it: settings in a store of their own, and a
// log of what the cover asks of it.
class FakeLockedDocument : public platform::Responder, public QVDocumentService, public QVPasswordProtectedDocument {
public:
    // The settings object comes out of the given context, so this document must be gone before the
    // context is.
    explicit FakeLockedDocument(platform::Context *context)
        : settings(QVContextDatabase::getPreferencesInContext(context))
    {
    }
    QVPreferences *preferences() override { return settings; }
    // Only sets the flag and logs. The reload has to be asked for separately, which lets a test
    // see which came first.
    void unlockWithoutReload() override
    {
        unlocked = true;
        log.append(QStringLiteral("unlock"));
    }
    void reloadGroups() override
    {
        // The sidebar's rule: the cover shows exactly while locked.
        log.append(unlocked ? QStringLiteral("reload open") : QStringLiteral("reload locked"));
        // With a password set, the cover shows until unlocked is true. A reload before the unlock
        // would therefore put the cover straight back.
        if (cover)
            cover->setHidden(!(settings->hasLockPassword() && !unlocked));
    }
    void shake(QObject *sender) override
    {
        log.append(QStringLiteral("shake"));
        shakenBy = sender;
    }
    platform::View *lockScreenSidebar() const override { return sidebar; }
    QList<platform::View *> lockScreenBarAreas() const override { return areas; }

    QVPreferences *settings;
    // Not owned, and null until SetUp ends; reloadGroups checks for that.
    QVPasswordProtectedView *cover = nullptr;
    platform::View *sidebar = nullptr;
    QList<platform::View *> areas;
    bool unlocked = false;
    QStringList log;
    QObject *shakenBy = nullptr;
};

// Lays out a window 800 by 600 with a sidebar, tabs and three bar areas, and puts the cover over
// all of it, with "Secret 1" stored as the password. The cover starts hidden, so each test chooses
// how it is first shown.
class PasswordProtectedViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        platform::StoreError error;
        // A store on disk in a temporary folder, new for each test, so a password set or cleared
        // in one never reaches another.
        store = platform::PersistentStore::open(dir.filePath(QStringLiteral("doc.qvdb")), QVDocModel::model(), &error);
        ASSERT_TRUE(store);
        context = platform::Context::create(store, platform::Context::ConcurrencyType::MainQueue, &error);
        ASSERT_TRUE(context);
        document = std::make_unique<FakeLockedDocument>(context.get());
        ASSERT_TRUE(document->settings->setLockPassword(QStringLiteral("Secret 1")));

        // Prompt texts measure the same everywhere.
        ZVLabel::setTextMeasurer([](const QString &, const platform::Font &) { return QSizeF(120.4, 17); });
        fixture = std::make_unique<controlstest::WindowFixture>(800, 600);
        // Makes the fake the window's document, the object the cover's requests end up at.
        fixture->window->setDocumentResponder(document.get());
        tabs = new platform::View(QRectF(200, 48, 600, 552));
        document->sidebar = new platform::View(QRectF(0, 48, 200, 552));
        for (int i = 0; i < 3; ++i) {
            document->areas.append(new platform::View(QRectF(i * 100, 0, 100, 48)));
            fixture->root->addSubview(document->areas.back());
        }
        fixture->root->addSubview(tabs);
        fixture->root->addSubview(document->sidebar);
        cover = new QVPasswordProtectedView(QRectF(0, 0, 800, 600));
        cover->setTabs(tabs);
        // Hidden before it joins the window, so that it is not built yet; one test depends on
        // finding it without subviews.
        cover->setHidden(true);
        fixture->root->addSubview(cover);
        document->cover = cover;
    }
    void TearDown() override
    {
        // The order matters: the views go while the document they refer to still exists, and the
        // document goes before the context that holds its settings.
        fixture.reset();
        // The measurer is set for all labels, so it is put back for the tests that follow.
        ZVLabel::setTextMeasurer({});
        document.reset();
        context.reset();
    }
    // Types into the focused field and presses Return, as the user does.
    void enter(const QString &typed)
    {
        fixture->type(typed);
        fixture->pressReturn();
    }
    // Runs the event loop until the fade ends. After five seconds it gives up, so a fade that
    // never finishes fails the caller's next check instead of hanging the run.
    static void waitForFade(QVPasswordProtectedView *view)
    {
        QElapsedTimer timer;
        timer.start();
        while (view->isFading() && timer.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // True when the cover is the one thing showing: tabs, sidebar and every bar area must be
    // hidden, and a single visible area is enough to make it false.
    bool coverOnly() const
    {
        bool areasHidden = true;
        for (platform::View *area : document->areas)
            areasHidden = areasHidden && area->isHidden();
        return !cover->isHidden() && tabs->isHidden() && document->sidebar->isHidden() && areasHidden;
    }

    // Declared first and so destroyed last, after the store whose file lies in this folder.
    QTemporaryDir dir;
    std::shared_ptr<platform::PersistentStore> store;
    std::unique_ptr<platform::Context> context;
    std::unique_ptr<FakeLockedDocument> document;
    std::unique_ptr<controlstest::WindowFixture> fixture;
    // Plain pointers to views that were added to the window's root; they are not valid once the
    // fixture is reset.
    platform::View *tabs = nullptr;
    QVPasswordProtectedView *cover = nullptr;
};

TEST_F(PasswordProtectedViewTest, ThePromptAndFieldStandCentredInTheirGroup)
{
    // Asking for the prompt is enough to have the cover's content built, even while the cover is
    // hidden.
    ASSERT_NE(cover->message(), nullptr);
    ASSERT_NE(cover->password(), nullptr);
    EXPECT_EQ(cover->message()->text(), QStringLiteral("Enter the Password:"));
    // The measured 120.4 rounds up to 121, and the label is 6 points wider than that; the field
    // begins 10 points after it, at 137.
    EXPECT_EQ(cover->message()->frame(), QRectF(0, 0, 127, 30));
    EXPECT_EQ(cover->message()->horizontalAlignment(), 1u);
    EXPECT_EQ(cover->password()->frame(), QRectF(137, 1, 127, 22));
    EXPECT_EQ(cover->password()->textColor(), platform::Color::white());
    EXPECT_FALSE(cover->password()->drawsBackground());
    // The group is the measured prompt (121) plus 137 wide, centred on the
    // field's height.
    platform::View *group = cover->message()->superview();
    ASSERT_NE(group, nullptr);
    // Across, (800 - 258) / 2 = 271. Up, the field's height of 22 is used and not the group's 30:
    // (600 - 22) / 2 = 289.
    EXPECT_EQ(group->frame(), QRectF(271, 289, 258, 30));
    // Resizing keeps it centred.
    cover->setFrame(QRectF(0, 0, 1000, 700));
    // The same sums at the new size: (1000 - 258) / 2 = 371 and (700 - 22) / 2 = 339.
    EXPECT_EQ(group->frame(), QRectF(371, 339, 258, 30));
}

// A cover is built the first time it shows (as the sidebar's reload shows
// it), centred in the size the window has by then.
TEST_F(PasswordProtectedViewTest, TheCoverIsBuiltWhenFirstShownAtTheWindowsSizeThen)
{
    EXPECT_TRUE(cover->subviews().isEmpty());
    // Resized while still empty. Content laid out for the first size would stand at 271, 289
    // instead.
    cover->setFrame(QRectF(0, 0, 1000, 700));
    cover->setHidden(false);
    ASSERT_EQ(cover->subviews().size(), 1);
    EXPECT_EQ(cover->subviews().front()->frame(), QRectF(371, 339, 258, 30));
    EXPECT_EQ(fixture->window->firstResponder(), cover->password());
}

TEST_F(PasswordProtectedViewTest, ShowingCoversTheWindowAndEmptiesTheFocusedField)
{
    // Text left in the field from before must not survive the next showing.
    cover->password()->setStringValue(QStringLiteral("left over"));
    cover->show();
    EXPECT_TRUE(coverOnly());
    EXPECT_EQ(cover->alphaValue(), 1.0);
    EXPECT_EQ(fixture->window->firstResponder(), cover->password());
    EXPECT_TRUE(cover->password()->stringValue().isEmpty());

    // The sidebar's reload shows it through setHidden: the same focus and field.
    cover->hideWithoutAnimation();
    // Hiding undoes the whole covering: the tabs and the sidebar come back with it.
    EXPECT_TRUE(cover->isHidden());
    EXPECT_FALSE(tabs->isHidden());
    EXPECT_FALSE(document->sidebar->isHidden());
    cover->password()->setStringValue(QStringLiteral("again"));
    cover->setHidden(false);
    EXPECT_EQ(fixture->window->firstResponder(), cover->password());
    EXPECT_TRUE(cover->password()->stringValue().isEmpty());

    // Taking away a cover that is not there changes nothing.
    cover->hideWithoutAnimation();
    // The odd alpha is a marker. A second hide that still worked on the areas would overwrite it.
    document->areas[0]->setAlphaValue(0.25);
    cover->hideWithoutAnimation();
    EXPECT_EQ(document->areas[0]->alphaValue(), 0.25);
}

// Each wrong entry must lead to one shake and nothing else, leaving the text in place for the user
// to correct.
TEST_F(PasswordProtectedViewTest, AWrongPasswordShakesAndKeepsTheCoverAndTheText)
{
    cover->show();
    // Wrong by case, by a space after or before, by being cut short, and by being empty: the
    // comparison is exact, with no trimming.
    for (const char *wrong : {"secret 1", "Secret 1 ", " Secret 1", "Secret", ""}) {
        document->log.clear();
        // The cover keeps a rejected text, so without this the next one would be typed on to the
        // end of it.
        cover->password()->setStringValue(QString());
        enter(QString::fromUtf8(wrong));
        // The whole log is compared, so an unlock or a reload slipping in beside the shake would
        // fail too.
        EXPECT_EQ(document->log, QStringList{QStringLiteral("shake")}) << wrong;
        EXPECT_EQ(document->shakenBy, cover);
        EXPECT_FALSE(document->unlocked) << wrong;
        EXPECT_TRUE(coverOnly()) << wrong;
        EXPECT_EQ(cover->password()->stringValue(), QString::fromUtf8(wrong));
    }
}

TEST_F(PasswordProtectedViewTest, TheRightPasswordOpensTheDocumentThenReloadsThenFades)
{
    cover->show();
    // Return runs unlock, reload and the start of the fade before it comes back, so the checks
    // below see the state in mid-fade.
    enter(QStringLiteral("Secret 1"));
    // Open before the reload, so that the reload puts the screen back.
    EXPECT_EQ(document->log, (QStringList{QStringLiteral("unlock"), QStringLiteral("reload open")}));
    EXPECT_TRUE(document->unlocked);
    // The cover fades over the content, which is already there.
    EXPECT_TRUE(cover->isFading());
    EXPECT_FALSE(cover->isHidden());
    EXPECT_FALSE(tabs->isHidden());
    EXPECT_FALSE(document->sidebar->isHidden());
    EXPECT_FALSE(document->areas[1]->isHidden());
    // The field gives up the focus at once, so keys pressed during the fade no longer go into it.
    EXPECT_NE(fixture->window->firstResponder(), cover->password());
    waitForFade(cover);
    EXPECT_TRUE(cover->isHidden());
    // The fade leaves the cover at alpha 0 as well as hidden, so the next show has to set the
    // alpha back to 1.
    EXPECT_EQ(cover->alphaValue(), 0.0);
    for (platform::View *area : document->areas)
        EXPECT_EQ(area->alphaValue(), 1.0);
    // The next show is opaque again.
    cover->show();
    EXPECT_EQ(cover->alphaValue(), 1.0);
}

// With no password stored there is nothing to compare, so whatever was typed is accepted.
TEST_F(PasswordProtectedViewTest, WithoutAStoredPasswordReturnOnlyTakesTheCoverAway)
{
    document->settings->clearLockPassword();
    cover->show();
    enter(QStringLiteral("anything"));
    // An empty log means no shake, but no unlock or reload either: the cover just fades away and
    // the document's flag stays as it was.
    EXPECT_TRUE(document->log.isEmpty());
    EXPECT_FALSE(document->unlocked);
    waitForFade(cover);
    EXPECT_TRUE(cover->isHidden());
}

TEST_F(PasswordProtectedViewTest, ThePasswordFieldShowsBulletsAndGivesNothingAway)
{
    cover->show();
    fixture->type(QStringLiteral("Secret 1"));
    // The line edit that does the typing, present while the field has the focus. The echo mode is
    // read from it because it is what draws the bullets.
    QLineEdit *editor = cover->password()->currentEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->echoMode(), QLineEdit::Password);
    // Copy and cut are refused both when asked about and when performed, so a menu and a direct
    // call get the same answer. Paste stays allowed.
    EXPECT_FALSE(cover->password()->respondsToAction("copy:"));
    EXPECT_FALSE(cover->password()->respondsToAction("cut:"));
    EXPECT_FALSE(cover->password()->performAction("copy:", nullptr));
    EXPECT_TRUE(cover->password()->respondsToAction("paste:"));
}

TEST_F(PasswordProtectedViewTest, TheCoverLooksFinished)
{
    cover->show();
    QCoreApplication::processEvents();
    // The grab is in the screen's pixels, which may be several to a point; scale, pixel width over
    // width in points, turns the positions below into pixels.
    const QImage image = cover->grab().toImage();
    // The surface, grey-blue, at a corner; the field's ring in the middle of
    // the field (x 408 to 535, 288 to 310 from the top).
    const double scale = image.width() / cover->frame().width();
    EXPECT_EQ(QColor(image.pixel(5, 5)), QColor(115, 132, 146));
    // At 470, 299, about the middle of the field, something other than the surface colour must be
    // drawn. At 470, 280, eight points above the field's top, the plain surface must show again.
    EXPECT_NE(QColor(image.pixel(int(470 * scale), int(299 * scale))), QColor(115, 132, 146));
    EXPECT_EQ(QColor(image.pixel(int(470 * scale), int(280 * scale))), QColor(115, 132, 146));
    // The picture is kept for viewing, and failing to write it fails the test.
    EXPECT_TRUE(image.save(testsupport::ScreenshotFolder::filePath(QStringLiteral("billwright-lock-cover.png"))));
}

} // namespace
