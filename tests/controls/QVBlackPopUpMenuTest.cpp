/*
 * Checks the black pop-up menu from its parts up to its behaviour on screen: the row heights, the
 * drawn background with its arrow, the highlight, the actions of rows and the notices of closing.
 * The fixture shows a window with a button and prepares a menu of one enabled and one disabled
 * row, but each test opens the menu itself. Synthetic events then go to the pop-up or to the
 * window behind it. Results are read from the owner's list of chosen titles and from a counter of
 * hide notifications.
 */
#include "controls/QVBlackPopUpMenu.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

#include "PopUpTestSupport.h"
#include "controls/QVBlackPopUpMenuItem.h"
#include "controls/QVBlackPopUpView.h"
#include "controls/QVBlackPopUpWindow.h"
#include "kit/ZVLabel.h"
#include "kit/ZVVerticalList.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace {

// What the rows' actions and the menu's notifications did.
class Owner : public QObject {
    Q_OBJECT
public:
    // A null sender is written down as "?", so a wrong call shows up as a failed comparison and
    // not as a crash.
    void chose(QVBlackPopUpMenuItem *item) { chosen << (item ? item->title() : QStringLiteral("?")); }
    QStringList chosen;
};

struct ShownMenu : ::testing::Test {
    void SetUp() override
    {
        window = std::make_unique<platform::Window>(QRectF(100, 300, 500, 300));
        auto *content = new platform::View(QRectF(0, 0, 500, 300));
        window->setContentView(content);
        button = new platform::View(QRectF(200, 250, 40, 30));
        content->addSubview(button);
        popuptest::showAndWait(window.get());

        menu = std::make_unique<QVBlackPopUpMenu>();
        invoice = new QVBlackPopUpMenuItem(QStringLiteral("New Invoice"), &Owner::chose);
        invoice->setTarget(&owner);
        fromTimers = new QVBlackPopUpMenuItem(QStringLiteral("From Timers"), &Owner::chose);
        fromTimers->setTarget(&owner);
        fromTimers->setDisabled(true);
        menu->addPopUpMenuItem(invoice);
        menu->addPopUpMenuItem(fromTimers);
        // Only notifications sent by this menu count. The block captures the fixture, so the token
        // is kept and the observer removed in TearDown, before the fixture goes away.
        hides = platform::NotificationCenter::defaultCenter().addObserver(
            QString::fromLatin1(QVBlackPopUpMenu::didHideNotification), menu.get(),
            [this](const platform::Notification &) { ++hidden; });
    }
    void TearDown() override { platform::NotificationCenter::defaultCenter().removeObserver(hides); }

    // The middle of a row, 17 being half its height of 34, converted to the coordinates of the
    // window that holds the row. The pop-up must have been shown first, so that the row has its
    // place there.
    QPointF inRow(QVBlackPopUpMenuItem *row) const
    {
        return row->convertPointToView(QPointF(row->frame().width() / 2, 17), nullptr);
    }

    std::unique_ptr<platform::Window> window;
    platform::View *button = nullptr;
    std::unique_ptr<QVBlackPopUpMenu> menu;
    QVBlackPopUpMenuItem *invoice = nullptr;
    QVBlackPopUpMenuItem *fromTimers = nullptr;
    Owner owner;
    platform::NotificationCenter::Token hides = 0;
    int hidden = 0;
};

TEST(QVBlackPopUpMenuTest, FourteenAboveThirtyFourARowAndTwentyTwoBelow)
{
    QVBlackPopUpMenu menu;
    platform::View view(QRectF(0, 0, 40, 20));
    EXPECT_EQ(QVBlackPopUpMenu::heightForRows(2), 104);
    // With no rows the fixed parts remain: 14 + 22 = 36. Two rows make 14 + 2 * 34 + 22 = 104.
    EXPECT_EQ(QVBlackPopUpMenu::heightForRows(0), 36);
    menu.showForView(&view);
    EXPECT_EQ(menu.popUp()->frame().size(), QSizeF(163, 36));
    menu.hide();
    // Rows added while the menu is hidden must be counted at the next showing, although the pop-up
    // was already sized for none. Their empty selectors give them nothing to do.
    menu.addPopUpMenuItem(new QVBlackPopUpMenuItem(QStringLiteral("One"), ZVAction::Selector()));
    menu.addPopUpMenuItem(new QVBlackPopUpMenuItem(QStringLiteral("Two"), ZVAction::Selector()));
    menu.showForView(&view);
    EXPECT_EQ(menu.popUp()->frame().size(), QSizeF(163, 104));
    const auto rows = menu.popUp()->documentView()->views();
    ASSERT_EQ(rows.size(), 2);
    // Each row leaves 4 points on either side, 163 - 8 = 155, and the second starts where the
    // first ends, at 14 + 34 = 48.
    EXPECT_EQ(rows[0]->frame(), QRectF(4, 14, 155, 34));
    EXPECT_EQ(rows[1]->frame(), QRectF(4, 48, 155, 34));
    menu.hide();
}

TEST(QVBlackPopUpMenuItemTest, TheTitleIsCentredThirteenPointsHigh)
{
    QVBlackPopUpMenuItem row(QRectF(0, 0, 155, 10));
    // A row keeps its own height: 10 was asked for and 34 results.
    EXPECT_EQ(row.frame().height(), 34);
    EXPECT_EQ(row.rectForTitle(), QRectF(5, 9, 145, 13));
    EXPECT_EQ(row.titleLabel()->horizontalAlignment(), 2u);
    row.setDisabled(true);
    EXPECT_EQ(row.titleLabel()->color(), platform::Color::deviceRGB(1, 1, 1, 0.5));
    row.setDisabled(false);
    EXPECT_EQ(row.titleLabel()->color(), platform::Color::deviceRGB(1, 1, 1, 1));
}

TEST_F(ShownMenu, StandsAboveTheButtonCentredOnIt)
{
    menu->showForView(button);
    // The menu is centred by adding half the button's width, 20, and taking off half its own,
    // 81.5. That leaves a half point, hence the rounding. Its lower edge meets the button's
    // origin, 104 being its height.
    const QPointF origin = button->convertPointToScreen(QPointF(0, 0));
    // On whole points, keeping the size.
    EXPECT_EQ(menu->popUp()->frame(), QRectF(std::round(origin.x() + 20 - 81.5), origin.y() - 104, 163, 104));
    EXPECT_FALSE(menu->popUp()->canBecomeKeyWindow());
    menu->hide();
}

TEST_F(ShownMenu, TheRowUnderTheMouseIsHighlightedUnlessDisabled)
{
    menu->showForView(button);
    platform::Window *popUp = menu->popUp();
    uitest::move(popUp, inRow(invoice));
    EXPECT_TRUE(invoice->isMouseOver());
    EXPECT_FALSE(fromTimers->isMouseOver());
    // Drawn now, because the highlight is gone as soon as the pointer moves to the other row.
    const QImage lit = invoice->imageOfBounds();
    uitest::move(popUp, inRow(fromTimers));
    EXPECT_FALSE(invoice->isMouseOver());
    EXPECT_TRUE(fromTimers->isMouseOver());
    // A disabled row draws no highlight.
    const QImage disabled = fromTimers->imageOfBounds();
    // Column 3 lies left of the title, which starts 5 points in, so the pixel shows the highlight
    // alone and no letter can disturb it.
    const QColor litPixel = lit.pixelColor(3, lit.height() / 2);
    const QColor disabledPixel = disabled.pixelColor(3, disabled.height() / 2);
    EXPECT_GT(litPixel.alpha(), 200);
    EXPECT_GT(litPixel.blue(), litPixel.red());
    EXPECT_EQ(disabledPixel.alpha(), 0);

    // Shown again, no row stays highlighted.
    uitest::move(popUp, inRow(invoice));
    // Hidden while a row is still highlighted; without clearing that state the row would be lit at
    // the next showing with no pointer over it.
    menu->hide();
    menu->showForView(button);
    EXPECT_FALSE(invoice->isMouseOver());
    menu->hide();
}

TEST_F(ShownMenu, ARowActsOnMouseDownAndTheMenuStaysOpen)
{
    menu->showForView(button);
    platform::Window *popUp = menu->popUp();
    popuptest::press(popUp, inRow(invoice));
    EXPECT_EQ(owner.chosen, QStringList{QStringLiteral("New Invoice")});
    popuptest::release(popUp, inRow(invoice));
    EXPECT_EQ(owner.chosen.size(), 1) << "not again on mouse-up";
    EXPECT_TRUE(popUp->isVisible());
    // A disabled row, or one without a target, ignores the press.
    popuptest::click(popUp, inRow(fromTimers));
    // The same row acted a moment ago, so the missing target is the only reason for the second
    // press to do nothing.
    invoice->setTarget(nullptr);
    popuptest::click(popUp, inRow(invoice));
    EXPECT_EQ(owner.chosen.size(), 1);
    EXPECT_TRUE(popUp->isVisible());
    EXPECT_EQ(hidden, 0);
    menu->hide();
}

TEST_F(ShownMenu, EveryCloseIsAnnouncedOnce)
{
    menu->hide();
    EXPECT_EQ(hidden, 0) << "a menu that is not shown announces nothing";
    menu->showForView(button);
    menu->hide();
    EXPECT_EQ(hidden, 1);
    // A press on the button that opened it closes it before the button hears it.
    menu->showForView(button);
    // The press goes to the window behind, not to the pop-up, so the menu has to notice events
    // meant for other windows.
    popuptest::click(window.get(), button->convertPointToView(QPointF(20, 15), nullptr));
    EXPECT_FALSE(menu->popUp()->isVisible());
    EXPECT_EQ(hidden, 2);
    // Escape, wherever it is typed.
    menu->showForView(button);
    // The pop-up cannot become the key window, so Escape is typed into the main window and must
    // still reach the menu.
    popuptest::typeKey(window.get(), Qt::Key_Escape, QStringLiteral("\x1b"));
    EXPECT_EQ(hidden, 3);
    // Watching for outside events has to end with the closing, however the menu was closed.
    EXPECT_FALSE(menu->popUp()->isMonitoring());
}

TEST(QVBlackPopUpWindowTest, AWindowWhoseTargetWentAwayClosesQuietly)
{
    QVBlackPopUpWindow popUp(QRectF(0, 0, 163, 60));
    platform::View view(QRectF(0, 0, 40, 20));
    int told = 0;
    {
        Owner target;
        popUp.setTarget(&target);
        // The action only counts its calls; the counter is declared outside the inner block
        // because the last check comes after the target is gone.
        popUp.setAction(ZVAction::Selector{"close", [&](QObject *, QObject *) {
                                               ++told;
                                               return true;
                                           }});
        popUp.showWindowToView(&view);
        popUp.hide();
        EXPECT_EQ(told, 1);
        popUp.hide();
        EXPECT_EQ(told, 1) << "hiding a hidden window sends nothing";
        // Shown again so that the window is still open when the target is destroyed at the end of
        // the block. The hide that follows has nobody to tell, and the count stays at 1.
        popUp.showWindowToView(&view);
    }
    popUp.hide();
    EXPECT_EQ(told, 1);
}

TEST(QVBlackPopUpViewTest, TheArrowColumnsLandInTheMiddle)
{
    // Both values fit half of what exceeds 69: (163 - 69) / 2 = 47, and nothing at 69 itself.
    EXPECT_EQ(QVBlackPopUpView::middleOffset(163), 47);
    EXPECT_EQ(QVBlackPopUpView::middleOffset(69), 0);
    const platform::Image image = QVBlackPopUpView::backgroundImage(QSizeF(163, 104), false);
    ASSERT_TRUE(image);
    EXPECT_EQ(image.size(), QSizeF(163, 104));
    // The arrow tip (the picture's column 78.5, near its bottom) lies at 47 +
    // 78.5 - 67 + 24 = 82.5 of the width, below the box.
    const QImage pixels = image.toQImage();
    const double scale = pixels.width() / 163.0;
    // Five points above the lower edge, where only the arrow is painted: opaque at its tip and
    // empty at 30 points across.
    const int tipRow = int((104 - 5) * scale);
    EXPECT_GT(pixels.pixelColor(int(82.5 * scale), tipRow).alpha(), 150);
    EXPECT_EQ(pixels.pixelColor(int(30 * scale), tipRow).alpha(), 0);
    // The cache is rebuilt only after a change of frame.
    QVBlackPopUpView view(QRectF(0, 0, 163, 104));
    (void)view.imageOfBounds();
    // Drawing fills the cache. An equal image after a second drawing shows that it was reused.
    const platform::Image cached = view.cachedImage();
    ASSERT_TRUE(cached);
    (void)view.imageOfBounds();
    EXPECT_EQ(view.cachedImage(), cached);
    // Three rows high, 14 + 3 * 34 + 22 = 138. The cache is dropped at once by the new frame and
    // not merely at the next drawing.
    view.setFrame(QRectF(0, 0, 163, 138));
    EXPECT_FALSE(view.cachedImage());
}

} // namespace

#include "QVBlackPopUpMenuTest.moc"
