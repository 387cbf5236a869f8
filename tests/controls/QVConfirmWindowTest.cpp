/*
 * Checks the layout and the modal run of a confirm window, and then the fixed sizes and the
 * centring of the pop-up parts by themselves. The layout tests set a message or titles and read
 * the frames back. The click test has to queue its click before it calls show(), because show()
 * returns only when the question is answered; the queued timer fires inside that modal run, and
 * the answer is read as a code by a listener and again after show().
 */
#include "controls/QVConfirmWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>

#include "PopUpTestSupport.h"
#include "controls/QVPopUpWindow.h"
#include "controls/QVPopUpWindowButton.h"
#include "controls/QVPopUpWindowLine.h"
#include "controls/QVTextView.h"
#include "kit/ZVAction.h"
#include "kit/ZVLabel.h"
#include "platform/ui/Application.h"

namespace {

const QString kDeleteQuestion = QStringLiteral(
    "Are you sure you want to delete this invoice and its items? If you would like to adjust the items in the future "
    "or use them in a new invoice, click Restore to restore them in the related project.");

// With a message field h high, the field covers 30 to h + 30, the line h + 40 to h + 42 and the
// buttons h + 48 to h + 66, which leaves 14 up to h + 80. Across, the line leaves 8 on either
// side: 8 + 344 + 8 = 360.
TEST(QVConfirmWindowTest, ThePanelIsTheMessageHeightAndEighty)
{
    QVConfirmWindow confirm;
    // The order matters: the messages go from short to long, since each height is compared with
    // the one before.
    const QString messages[] = {QStringLiteral("Add the idle time?"), kDeleteQuestion,
                                kDeleteQuestion + QStringLiteral("\n\n") + kDeleteQuestion};
    double previous = 0;
    for (const QString &message : messages) {
        confirm.setMessage(message);
        const double h = confirm.messageField()->frame().height();
        EXPECT_GT(h, previous) << "a longer message makes a taller panel";
        previous = h;
        EXPECT_EQ(confirm.messageField()->frame().y(), 30);
        EXPECT_EQ(confirm.messageField()->frame().width(), 320);
        EXPECT_EQ(confirm.lineView()->frame(), QRectF(8, h + 40, 344, 2)) << message.left(20).toStdString();
        for (QVPopUpWindowButton *button : {confirm.option1Button(), confirm.option2Button(), confirm.option3Button()})
            EXPECT_EQ(button->frame().y(), h + 48);
        // Text heights can be fractional. The line and the buttons keep the fraction, while the
        // window's height is rounded up to a whole number.
        EXPECT_EQ(confirm.popUpWindow()->frame().height(), std::ceil(h + 80)) << message.left(20).toStdString();
        EXPECT_EQ(confirm.popUpWindow()->frame().width(), 360);
    }
}

TEST(QVConfirmWindowTest, TheAnswersStandInFixedSlots)
{
    QVConfirmWindow confirm;
    // Without titles: the localized defaults, all three shown.
    EXPECT_EQ(confirm.option1Button()->label()->text(), QStringLiteral("Option 1"));
    EXPECT_EQ(confirm.option2Button()->label()->text(), QStringLiteral("Option 2"));
    EXPECT_EQ(confirm.option3Button()->label()->text(), QStringLiteral("Option 3"));
    // In a panel 360 wide the first slot ends at 276 + 64 = 340, 20 from the edge. The second ends
    // at 265, 11 before the first, and the third starts 20 from the other edge.
    EXPECT_EQ(confirm.option1Button()->frame(), QRectF(276, 75, 64, 18));
    EXPECT_EQ(confirm.option2Button()->frame(), QRectF(201, 75, 64, 18));
    EXPECT_EQ(confirm.option3Button()->frame(), QRectF(20, 75, 64, 18));

    // A key left out of the map hides its button, so the third one goes. The default title is used
    // only as long as no titles were set.
    confirm.setButtonsTitles({{QStringLiteral("option1"), QStringLiteral("Add")},
                              {QStringLiteral("option2"), QStringLiteral("Skip")}});
    EXPECT_FALSE(confirm.option1Button()->isHidden());
    EXPECT_FALSE(confirm.option2Button()->isHidden());
    EXPECT_TRUE(confirm.option3Button()->isHidden());
    EXPECT_EQ(confirm.option1Button()->label()->text(), QStringLiteral("Add"));
    EXPECT_EQ(confirm.option2Button()->frame().x(), 201) << "the others do not move";

    // A value that is no text hides its button.
    confirm.setButtonsTitles({{QStringLiteral("option1"), QStringLiteral("Restore")},
                              {QStringLiteral("option2"), 2},
                              {QStringLiteral("option3"), QStringLiteral("Cancel")}});
    // The 2 is a number and not a string, so it counts as no title. The third button, hidden by
    // the previous call, is back: each call decides anew which buttons show.
    EXPECT_TRUE(confirm.option2Button()->isHidden());
    EXPECT_FALSE(confirm.option3Button()->isHidden());
}

TEST(QVConfirmWindowTest, AClickAnswersOnlyOnceTheCodeIsSetAndEndsTheModalRun)
{
    QVConfirmWindow confirm;
    confirm.setMessage(kDeleteQuestion);
    confirm.setButtonsTitles({{QStringLiteral("option1"), QStringLiteral("Restore")},
                              {QStringLiteral("option2"), QStringLiteral("Delete")},
                              {QStringLiteral("option3"), QStringLiteral("Cancel")}});
    // Target of the action below, and at the end also the sender that is none of the three
    // buttons.
    QObject receiver;
    std::vector<std::uint64_t> told;
    // The listener pins the order within a click: the code is set and the panel is hidden before
    // anyone is told.
    confirm.clickActions()->addAction(std::make_shared<ZVAction>(
        &receiver, ZVAction::Selector{"answer", [&](QObject *, QObject *sender) {
                                          EXPECT_EQ(sender, &confirm);
                                          told.push_back(confirm.confirmWindowCode());
                                          EXPECT_FALSE(confirm.popUpWindow()->isVisible());
                                          return true;
                                      }}));

    std::vector<std::uint64_t> codesWhileShown;
    bool escapeLeftItOpen = false;
    auto answer = [&](QVPopUpWindowButton *button) {
        // A zero timer fires once the modal run inside show() handles events. The button is
        // captured by value because this parameter is gone by then; the other captures live as
        // long as the test.
        QTimer::singleShot(0, [&, button] {
            QVPopUpWindow *panel = confirm.popUpWindow();
            codesWhileShown.push_back(confirm.confirmWindowCode());
            EXPECT_TRUE(panel->isVisible());
            EXPECT_TRUE(panel->isKeyWindow()) << "the panel takes the keyboard although borderless";
            // Neither Escape nor the desktop's close ends the question.
            popuptest::typeKey(panel, Qt::Key_Escape, QStringLiteral("\x1b"));
            panel->performClose();
            // Read before the click, which takes the panel away.
            escapeLeftItOpen = panel->isVisible();
            // The centre is given in the button's own coordinates, (32, 9) for 64 by 18.
            // Converting to a null view gives the window coordinates used for the click.
            const QPointF centre = button->convertPointToView(
                QPointF(button->frame().width() / 2, button->frame().height() / 2), nullptr);
            popuptest::click(panel, centre);
        });
    };

    answer(confirm.option2Button());
    confirm.show();
    EXPECT_EQ(confirm.confirmWindowCode(), 2u);
    EXPECT_TRUE(escapeLeftItOpen);

    // A second question starts again from no answer.
    answer(confirm.option3Button());
    confirm.show();
    EXPECT_EQ(confirm.confirmWindowCode(), 3u);
    // The second 0 is the telling one: the code was 2 after the first question, so show() must
    // have cleared it before the panel appeared.
    EXPECT_EQ(codesWhileShown, (std::vector<std::uint64_t>{0, 0}));
    EXPECT_EQ(told, (std::vector<std::uint64_t>{2, 3}));

    // A click from anything else answers 0.
    confirm.confirmButtonClicked(&receiver);
    EXPECT_EQ(confirm.confirmWindowCode(), 0u);
}

// Both parts take position and width from the given rectangle but force their height, whether the
// rectangle is too high (40, 30) or too low (3, 0), and in the constructor as well as in
// setFrame().
TEST(QVPopUpWindowTest, ButtonsAreEighteenAndLinesTwoPointsHigh)
{
    QVPopUpWindowButton button(QRectF(0, 0, 64, 40));
    EXPECT_EQ(button.frame().height(), 18);
    const platform::Image before = button.image();
    button.setFrame(QRectF(0, 0, 90, 3));
    EXPECT_EQ(button.frame(), QRectF(0, 0, 90, 18));
    ASSERT_TRUE(button.image());
    // The pictures are made for the button's width, so going from 64 to 90 has to replace them.
    EXPECT_NE(button.image(), before);
    EXPECT_EQ(button.image().size().width(), 90);
    EXPECT_EQ(button.pressedImage().size().width(), 90);

    QVPopUpWindowLine line(QRectF(0, 0, 100, 30));
    EXPECT_EQ(line.frame().height(), 2);
    line.setFrame(QRectF(5, 5, 50, 0));
    EXPECT_EQ(line.frame(), QRectF(5, 5, 50, 2));
}

TEST(QVPopUpWindowTest, CentringIsNotClampedToTheScreen)
{
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    // The panel is wider than the screen by 100, so centring puts half of that outside on the
    // left: (w - (w + 100)) / 2 = -50. Clamping would give 0.
    QVPopUpWindow panel(QSizeF(screen.width() + 100, 120));
    panel.moveToCenter();
    EXPECT_EQ(panel.frame().x(), -50);
    // Whole-number division: with a screen 1079 high the expected y is 959 / 2 = 479.
    EXPECT_EQ(panel.frame().y(), (screen.height() - 120) / 2);
    EXPECT_TRUE(panel.canBecomeKeyWindow());
    EXPECT_TRUE(panel.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(panel.testAttribute(Qt::WA_TranslucentBackground));
}

} // namespace
