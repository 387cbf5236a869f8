/*
 * Drives the kit's controls with simulated mouse events and checks which action targets are told,
 * which events reach the parent view and what gets drawn. The fixture gives each test a window
 * with a ParentLog as its content; controls that need events are added to that parent, while those
 * checked only for drawing or geometry can live on the stack. Listener collects the senders it
 * hears from. The table of deletion cases at the end runs one gesture on each control with a
 * handler that deletes the control in the middle of its own event.
 */
#include <gtest/gtest.h>

#include <memory>

#include "../platform/ui/UiTestSupport.h"
#include "KitTestSupport.h"
#include "kit/QVAddItemView.h"
#include "kit/QVButton.h"
#include "kit/QVFilterButton.h"
#include "kit/QVImageToggleButton.h"
#include "kit/QVLabelWithSort.h"
#include "kit/QVPreviousNextButtons.h"
#include "kit/QVViewButton.h"
#include "kit/ZVButton.h"
#include "kit/ZVDatePicker.h"
#include "kit/ZVImage.h"
#include "kit/ZVAmountText.h"
#include "kit/ZVLabel.h"
#include "kit/ZVSpinner.h"
#include "kit/ZVView.h"
#include "platform/graphics/StyledText.h"
#include "platform/ui/AnimationContext.h"
#include "platform/ui/TrackingArea.h"

using kittest::ParentLog;
using platform::Color;
using platform::Image;

namespace {

// Records which sender told it and what the button state was then.
class Listener : public QObject {
public:
    // Stores the sender as a bare pointer for comparison. The button state is noted only for a
    // ZVButton, so downWhenTold can be shorter than senders.
    void heard(QObject *sender)
    {
        senders.append(sender);
        if (auto *b = dynamic_cast<ZVButton *>(sender))
            downWhenTold.append(b->buttonDown());
    }
    QList<QObject *> senders;
    QList<bool> downWhenTold;
};

// A window with a flipped parent at the top left of its content.
struct Controls : ::testing::Test {
    platform::Window *window = nullptr;
    ParentLog *parent = nullptr;
    Listener listener;

    void SetUp() override
    {
        // The parent covers the whole content, so a view placed at (10, 10) in it is hit by the
        // window point (20, 20).
        window = uitest::makeWindow(300, 200);
        parent = new ParentLog(QRectF(0, 0, 300, 200));
        window->setContentView(parent);
    }
    // GoogleTest calls this also after a failed ASSERT has left the test early, so the window does
    // not outlive its test.
    void TearDown() override { delete window; }
};

// Draws the view afresh on each call, so a reading shows the state at that moment and nothing has
// to be redrawn first.
QColor pixel(platform::View *view, int x, int y)
{
    return view->imageOfBounds().pixelColor(x, y);
}

} // namespace

TEST_F(Controls, BaseViewDefaultsAndPassesClicksOn)
{
    auto *view = new ZVView(QRectF(10, 10, 50, 50));
    parent->addSubview(view);
    EXPECT_TRUE(view->isFlipped());
    EXPECT_FALSE(view->mouseDownCanMoveWindow());
    view->mouseClickedActions()->addTarget(&listener, &Listener::heard);
    uitest::click(window, QPointF(20, 20));
    // Both halves of the click travel on to the parent, although the view's own list was told as
    // well.
    EXPECT_EQ(parent->log, (QStringList{"down", "up"}));
    EXPECT_EQ(listener.senders, (QList<QObject *>{view}));
    view->setFlipped(false);
    EXPECT_FALSE(view->isFlipped());
}

TEST_F(Controls, BaseViewDrawsImageUprightOverColour)
{
    QImage twoTone(10, 10, QImage::Format_ARGB32_Premultiplied);
    twoTone.fill(Qt::blue);
    // Rows 0 to 4 become red and 5 to 9 stay blue, so an image drawn upside down would swap the
    // two colours read below.
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 5; ++y)
            twoTone.setPixelColor(x, y, Qt::red);
    for (bool flipped : {true, false}) {
        ZVView view(QRectF(0, 0, 20, 20));
        view.setFlipped(flipped);
        EXPECT_EQ(pixel(&view, 1, 1).alpha(), 0) << "nothing of its own";
        view.setBackgroundColor(Color::green());
        EXPECT_EQ(pixel(&view, 1, 1), QColor(Qt::green));
        view.setBackgroundImage(Image::fromQImage(twoTone));
        EXPECT_EQ(pixel(&view, 1, 1), QColor(Qt::red)) << "upright, flipped " << flipped;
        // Row 18 lies beyond the image's own 10 rows, so finding blue there also shows that the
        // image is stretched over the 20-point view.
        EXPECT_EQ(pixel(&view, 1, 18), QColor(Qt::blue));
    }
}

TEST_F(Controls, FadedViewStillTakesClicks)
{
    // A duration of 0 makes the fades below take effect at once. The scope has to stay alive for
    // as long as they are started, and without it the presentation value could still be on its way
    // to 1.
    platform::AnimationContext::Scope instant(0);
    auto *view = new ZVView(QRectF(10, 10, 50, 50));
    parent->addSubview(view);
    view->animateHide();
    EXPECT_EQ(view->alphaValue(), 0);
    // Hiding only changes the opacity: at alpha 0 the view is still the one found under the mouse.
    EXPECT_EQ(window->hitTest(QPointF(20, 20)), view);
    view->animateUnhide();
    EXPECT_EQ(view->presentationAlphaValue(), 1);
}

TEST_F(Controls, LabelSizeToFit)
{
    // Fixed text widths keep the expected frames independent of the fonts installed on the
    // machine.
    kittest::FixedMeasure measure({{"", 0}, {"Total", 30.6}});
    ZVLabel label(QRectF(5, 6, 100, 17));
    label.sizeToFit();
    EXPECT_EQ(label.frame(), QRectF(5, 6, 1, 17)) << "an empty text is one point wide";
    label.setText("Total");
    label.setMinSize(QSizeF(20, 10));
    // The measured 30.6 is rounded up to 31, which beats the minimum of 20. The height stays 17
    // because the minimum of 10 is lower.
    label.sizeToFit();
    EXPECT_EQ(label.frame(), QRectF(5, 6, 31, 17)) << "never lowers the height";
    label.setMinSize(QSizeF(40, 30));
    // Now the minimum wins both ways: 40 over 31 and 30 over 17.
    label.sizeToFit();
    EXPECT_EQ(label.frame(), QRectF(5, 6, 40, 30));
    // A null string is treated differently from an empty one. It takes the minimum as it is, so
    // the height drops from 30 to 4, which no text with content would allow.
    label.setText(QString());
    label.setMinSize(QSizeF(3, 4));
    label.sizeToFit();
    EXPECT_EQ(label.frame(), QRectF(5, 6, 3, 4)) << "no text at all: exactly the minimum";
}

TEST_F(Controls, LabelClickNeedsTheReleaseInside)
{
    auto *label = new ZVLabel(QRectF(10, 10, 100, 20));
    parent->addSubview(label);
    label->clickActions()->addTarget(&listener, &Listener::heard);
    // Out and back in: one click.
    uitest::press(window, QPointF(20, 20));
    uitest::drag(window, QPointF(200, 100));
    // The label spans 10 to 110 across and 10 to 30 down, so this point lies exactly on both
    // edges.
    uitest::drag(window, QPointF(110, 30)); // the far corner counts as inside
    uitest::release(window, QPointF(110, 30));
    EXPECT_EQ(listener.senders.size(), 1);
    // Out and released outside: nobody.
    uitest::press(window, QPointF(20, 20));
    uitest::drag(window, QPointF(200, 100));
    uitest::release(window, QPointF(200, 100));
    EXPECT_EQ(listener.senders.size(), 1);
    // Both releases are counted here, including the one outside that told no click target.
    EXPECT_EQ(parent->log.count("up"), 2) << "every event also reaches the parent";
}

TEST_F(Controls, LabelTrackingAreaOnlyWithOverColours)
{
    ZVLabel label(QRectF(0, 0, 50, 20));
    EXPECT_EQ(label.trackingArea(), nullptr);
    EXPECT_TRUE(label.trackingAreas().empty());
    label.setOverColor(Color::red());
    ASSERT_NE(label.trackingArea(), nullptr);
    EXPECT_EQ(label.trackingArea()->rect(), QRectF(0, 0, 50, 20));
    // Masked and compared with the whole constant, so the check holds only if each bit of
    // ActiveAlways is set, while other options may be present too.
    EXPECT_EQ(label.trackingArea()->options() & platform::TrackingArea::ActiveAlways,
              unsigned(platform::TrackingArea::ActiveAlways));
    label.setFrame(QRectF(0, 0, 80, 20));
    EXPECT_EQ(label.trackingArea()->rect(), QRectF(0, 0, 80, 20));
    // The new frame must replace the tracking area. If the old one were kept, the count would be 2
    // and the mouse would be followed in an outdated rectangle as well.
    EXPECT_EQ(label.trackingAreas().size(), 1u);
    // Taking the keyboard focus is opt-in: a label refuses it until setCanBecomeKeyView(true).
    EXPECT_FALSE(label.acceptsFirstResponder());
    label.setCanBecomeKeyView(true);
    EXPECT_TRUE(label.acceptsFirstResponder());
}

TEST_F(Controls, LabelTakesItsOverColourFromTheLatestEvent)
{
    auto *label = new ZVLabel(QRectF(10, 10, 120, 40));
    parent->addSubview(label);
    // Large bold letters have strokes wide enough to hold solidly coloured pixels, which the count
    // below relies on.
    label->setFont(platform::Font::boldSystemFont(30));
    label->setText("MMM");
    label->setOverColor(Color::red());
    auto redPixels = [label]() {
        const QImage drawn = label->imageOfBounds();
        int count = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const QColor c = drawn.pixelColor(x, y);
                // Adds 1 for a pixel that is nearly opaque and clearly red. The limits leave out
                // the faint pixels at the smoothed edges of the letters.
                count += c.alpha() > 200 && c.red() > 200 && c.green() < 60;
            }
        return count;
    };
    // The label ends at (130, 50), so this first move stays outside it and the text keeps its
    // normal colour. The next move goes inside.
    uitest::move(window, QPointF(200, 150));
    EXPECT_EQ(redPixels(), 0);
    uitest::move(window, QPointF(20, 20));
    EXPECT_GT(redPixels(), 0);
}

TEST_F(Controls, LabelShrinksToItsSmallestSizeThenCuts)
{
    // What a 12-point label that may shrink to 9 draws equals the plain
    // drawing at 9 points once even 9 points is too wide.
    const QString text = "A rather long caption that does not fit at all";
    const platform::Font font = platform::Font::systemFont(12);
    ZVLabel shrinking(QRectF(0, 0, 80, 20));
    shrinking.setFont(font);
    shrinking.setText(text);
    shrinking.setAutosizeToSize(9);
    ZVLabel small(QRectF(0, 0, 80, 20));
    small.setFont(font.withSize(9));
    small.setText(text);
    ZVLabel large(QRectF(0, 0, 80, 20));
    large.setFont(font);
    large.setText(text);
    const QImage shrunk = shrinking.imageOfBounds();
    EXPECT_EQ(shrunk, small.imageOfBounds());
    // Guards the check above: if both sizes drew the same picture, a label that never shrank would
    // pass as well.
    EXPECT_NE(shrunk, large.imageOfBounds());
}

// A label showing a number (an amount) shrinks past its smallest size down
// to the size amounts still read at, and no further: an amount wider than
// the label at that size has the label grow, away from the edge its text
// keeps, rather than be cut ("$1,234,567,…" reads as another amount) or
// drawn in glyphs too small to read. Words keep being cut at the smallest
// size.
TEST_F(Controls, ANumberLabelShrinksToWhereItReadsAndGrowsRatherThanBeCut)
{
    struct Case {
        const char *text;
        double width;
        bool cutAsWords; // too wide even at the smallest size
        bool grows;      // too wide even at the size amounts read at
    };
    // The second and third rows hold the same amount, so the width alone decides: at 40 points it
    // has to grow, at 100 it fits once shrunk.
    const Case cases[] = {{"$10,799,891,999,999,999,179.21", 118, true, true},
                          {"$1,733,333,313.00", 40, true, true},
                          {"$1,733,333,313.00", 100, false, false},
                          {"$12.00", 80, false, false}};
    const platform::Font font = platform::Font::boldSystemFont(14);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(int(c.width)));
        const QString text = QString::fromUtf8(c.text);
        // Starting at x = 200 leaves room on the left. In the first case the right edge is 200 +
        // 118 = 318 and must stay there while the left edge moves.
        const QRectF given(200, 0, c.width, 20);
        // Builds both labels the same way apart from setShowsNumber(), so a difference between
        // them can only come from that flag.
        const auto label = [&](bool number) {
            auto made = std::make_unique<ZVLabel>(given);
            made->setFont(font);
            made->setHorizontalAlignment(1);
            made->setText(text);
            made->setAutosizeToSize(7);
            made->setShowsNumber(number);
            return made;
        };
        const auto number = label(true);
        const platform::StyledText shown = number->textShown();
        // The text shown may carry no font of its own, in which case the label's 14-point font is
        // the one to check.
        const platform::Font drawn = shown.attributesAt(0).font ? shown.attributesAt(0).font : font;
        EXPECT_EQ(shown.string(), text) << "the amount is cut";
        EXPECT_GE(drawn.pointSize(), ZVAmountText::SmallestPointSize) << "the amount is drawn too small to read";
        // Half a point of slack absorbs rounding between the measured text and the frame.
        EXPECT_LE(shown.size().width(), number->bounds().width() + 0.5) << "the amount overflows the label";
        EXPECT_EQ(number->frame().width() > c.width, c.grows) << number->frame().width();
        EXPECT_EQ(number->frame().right(), given.right()) << "a right-aligned amount grows to the left";
        // Set back to the frame given, it takes the room it needs again.
        number->setFrame(given);
        EXPECT_EQ(number->frame().width() > c.width, c.grows);
        // What is drawn is what textShown says: the plain drawing in the
        // size it shrank to.
        ZVLabel plain(QRectF(QPointF(0, 0), number->frame().size()));
        plain.setFont(drawn);
        plain.setHorizontalAlignment(1);
        plain.setText(text);
        EXPECT_EQ(number->imageOfBounds(), plain.imageOfBounds()) << "the drawing differs from textShown";
        // The same text without the number flag must end in an ellipsis exactly where the table
        // says that words are cut.
        const QString words = label(false)->textShown().string();
        EXPECT_EQ(words.endsWith(QChar(0x2026)), c.cutAsWords) << words.toStdString();
    }
}

TEST_F(Controls, ButtonClickAndToggle)
{
    auto *button = new ZVButton(QRectF(10, 10, 100, 30));
    parent->addSubview(button);
    // One listener is on both lists, so a single click counts twice: once for the press and once
    // for the click.
    button->mouseDownActions()->addTarget(&listener, &Listener::heard);
    button->clickActions()->addTarget(&listener, &Listener::heard);
    uitest::click(window, QPointF(20, 20));
    EXPECT_EQ(listener.senders.size(), 2);
    EXPECT_FALSE(button->buttonDown());
    EXPECT_TRUE(parent->log.isEmpty()) << "an enabled button keeps its events";

    // Needed for the states below: buttonDown() answers false for as long as there is no down
    // image.
    button->setDownImage(kittest::solidImage(Qt::blue));
    button->setCanPressDown(true);
    button->setCanUnpress(false);
    listener.downWhenTold.clear();
    // The first press is told while the button is still up, and its release toggles it before
    // telling, which gives false, true. The second click finds it down and may not release it,
    // which gives true, true.
    uitest::click(window, QPointF(20, 20));
    uitest::click(window, QPointF(20, 20));
    EXPECT_TRUE(button->buttonDown());
    EXPECT_EQ(listener.downWhenTold, (QList<bool>{false, true, true, true})) << "told after the toggle";
}

TEST_F(Controls, ButtonReleasedOutsideReportsOnlyThePress)
{
    auto *button = new ZVButton(QRectF(10, 10, 100, 30));
    parent->addSubview(button);
    int downs = 0, clicks = 0, labelClicks = 0;
    // One listener for each list, so that the press, the button's click and the title's click can
    // be counted apart.
    Listener d, c, l;
    button->mouseDownActions()->addTarget(&d, &Listener::heard);
    button->clickActions()->addTarget(&c, &Listener::heard);
    button->label()->clickActions()->addTarget(&l, &Listener::heard);
    uitest::press(window, QPointF(20, 20));
    uitest::drag(window, QPointF(250, 150));
    uitest::release(window, QPointF(250, 150));
    // The label's count is kept as a starting point, so the check at the end asks only for one
    // more click from the second gesture.
    downs = d.senders.size(), clicks = c.senders.size(), labelClicks = l.senders.size();
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(clicks, 0);
    uitest::press(window, QPointF(20, 20));
    uitest::drag(window, QPointF(250, 150));
    // Coming back before the release makes it a click again: leaving the button in between does
    // not cancel the gesture.
    uitest::drag(window, QPointF(30, 30));
    uitest::release(window, QPointF(30, 30));
    EXPECT_EQ(c.senders.size(), 1);
    EXPECT_EQ(l.senders.size(), labelClicks + 1) << "the title label hears the click too";
}

TEST_F(Controls, DisabledButtonPassesClicksToItsParent)
{
    auto *button = new ZVButton(QRectF(10, 10, 100, 30));
    parent->addSubview(button);
    button->mouseDownActions()->addTarget(&listener, &Listener::heard);
    button->clickActions()->addTarget(&listener, &Listener::heard);
    button->label()->setColor(Color::red());
    button->setDisabledColor(Color::gray());
    button->setDisabled(true);
    EXPECT_EQ(button->label()->color(), Color::gray());
    // Disabled twice on purpose. The second call must not save the grey now showing as the colour
    // to restore, or enabling the button would leave its title grey.
    button->setDisabled(true);
    uitest::click(window, QPointF(20, 20));
    EXPECT_TRUE(listener.senders.isEmpty());
    // A disabled button lets both events through, whereas an enabled one keeps them from its
    // parent.
    EXPECT_EQ(parent->log, (QStringList{"down", "up"}));
    EXPECT_FALSE(button->acceptsFirstResponder());
    button->setDisabled(false);
    EXPECT_EQ(button->label()->color(), Color::red()) << "a second disabling kept the first colour";
}

TEST_F(Controls, ButtonImageChoice)
{
    ZVButton button(QRectF(0, 0, 20, 20));
    EXPECT_EQ(button.minSize(), QSizeF(0, 0));
    // With no image there is nothing to fit, so the button collapses to an empty frame. That is
    // why the frame is set again before anything is drawn.
    button.sizeToFit();
    EXPECT_EQ(button.frame(), QRectF(0, 0, 0, 0));
    button.setFrame(QRectF(0, 0, 20, 20));
    button.setImage(kittest::solidImage(Qt::red));
    EXPECT_EQ(pixel(&button, 1, 1), QColor(Qt::red));
    // Toggled down without a down image: still the normal image, and not "down".
    button.setButtonDown(true);
    EXPECT_FALSE(button.buttonDown());
    EXPECT_EQ(pixel(&button, 1, 1), QColor(Qt::red));
    // No second setButtonDown() is needed: the state set earlier was remembered and shows as soon
    // as there is an image for it.
    button.setDownImage(kittest::solidImage(Qt::blue));
    EXPECT_EQ(pixel(&button, 1, 1), QColor(Qt::blue));
    // The button is still down here, so green shows that the disabled image takes precedence over
    // the down image.
    button.setDisabledImage(kittest::solidImage(Qt::green));
    button.setDisabled(true);
    EXPECT_EQ(pixel(&button, 1, 1), QColor(Qt::green));
    button.setDisabled(false);
    // The image now covers only 10 to 15 in both directions, so the point (1, 1) is left clear and
    // (12, 12) is painted.
    button.setImageFrame(QRectF(10, 10, 5, 5));
    button.setButtonDown(false);
    EXPECT_EQ(pixel(&button, 1, 1).alpha(), 0);
    EXPECT_EQ(pixel(&button, 12, 12), QColor(Qt::red));
}

TEST_F(Controls, ImageViewChoiceAlphaAndDrawRect)
{
    ZVImage view(QRectF(0, 0, 20, 20));
    EXPECT_EQ(pixel(&view, 5, 5).alpha(), 0);
    view.setOverImage(kittest::solidImage(Qt::blue));
    EXPECT_EQ(pixel(&view, 5, 5).alpha(), 0) << "only the over image: empty until the mouse is over";
    view.setImage(kittest::solidImage(Qt::red));
    EXPECT_EQ(pixel(&view, 5, 5), QColor(Qt::red));
    view.setAlpha(0.5);
    // An 8-bit channel cannot hold one half exactly: 127/255 is 0.498 and 128/255 is 0.502, and
    // the tolerance admits both.
    EXPECT_NEAR(pixel(&view, 5, 5).alphaF(), 0.5, 0.01);
    view.setAlpha(1);
    // A rectangle with no height counts as not set, although its width of 40 is given. The 5 by 5
    // one below is used as it stands and leaves (18, 18) clear.
    view.setDrawRect(QRectF(0, 0, 40, 0));
    EXPECT_EQ(pixel(&view, 18, 18), QColor(Qt::red)) << "no height: stretched over the bounds";
    view.setDrawRect(QRectF(0, 0, 5, 5));
    EXPECT_EQ(pixel(&view, 18, 18).alpha(), 0);
    // The over image gave the view a tracking area, which has to follow the new size for roll-over
    // to work in the added part.
    view.setFrame(QRectF(0, 0, 30, 30));
    ASSERT_NE(view.trackingArea(), nullptr);
    EXPECT_EQ(view.trackingArea()->rect(), QRectF(0, 0, 30, 30));
}

TEST_F(Controls, ImageViewRollOverAndClicksToTheParent)
{
    auto *view = new ZVImage(QRectF(10, 10, 50, 50));
    parent->addSubview(view);
    view->setImage(kittest::solidImage(Qt::red));
    view->setOverImage(kittest::solidImage(Qt::blue));
    uitest::move(window, QPointF(20, 20));
    EXPECT_TRUE(view->isMouseOver());
    uitest::move(window, QPointF(200, 150));
    EXPECT_FALSE(view->isMouseOver());
    uitest::click(window, QPointF(20, 20));
    EXPECT_EQ(parent->log, (QStringList{"down", "up"}));
}

// A handler that deletes the control that told it, as a list row does that
// removes itself: the control must touch nothing of itself afterwards. A plain
// run rarely notices a use after free; the valgrind entry of this program
// (tests/CMakeLists.txt) runs these tests again and fails on any.
namespace {

// Is a QObject, so that action lists can call remove() directly, and a Responder, so that a
// control can reach it through a target and a named action.
class Remover : public QObject, public platform::Responder {
public:
    Remover()
    {
        // Ties the name "remove:" to the method, for the one case that sends an action by name
        // instead of telling a list.
        registerAction("remove:", [this](QObject *sender) { remove(sender); });
    }
    void remove(QObject *sender)
    {
        ++told;
        // The sender is still inside its own event handling here, further up the call stack, and
        // comes back to code of a deleted object.
        delete sender;
    }
    int told = 0;
};

struct DeletionCase {
    const char *name;
    // Makes the control in the parent; answers it and the list to register with
    // (none for a control that sends its action to a target).
    std::function<std::pair<platform::View *, ZVActionList *>(platform::View *parent)> make;
    bool click; // a whole click, or only the press
    QPointF at;
};

// Returns the view with its own type, so that a case can go on to ask for lists that
// platform::View does not have.
template <class T>
T *placed(platform::View *parent, T *view)
{
    parent->addSubview(view);
    return view;
}

// Cases with click set to false use a list that is told on the press already, so the control is
// gone before the release arrives. In the others the handler runs on the release.
const DeletionCase kDeletionCases[] = {
    {"button press", [](platform::View *p) {
         auto *b = placed(p, new ZVButton(QRectF(10, 10, 100, 20)));
         return std::pair<platform::View *, ZVActionList *>(b, b->mouseDownActions());
     }, false, {20, 20}},
    {"button click", [](platform::View *p) {
         auto *b = placed(p, new ZVButton(QRectF(10, 10, 100, 20)));
         return std::pair<platform::View *, ZVActionList *>(b, b->clickActions());
     }, true, {20, 20}},
    {"push button click", [](platform::View *p) {
         auto *b = placed(p, new QVButton(QRectF(10, 10, 100, 20)));
         return std::pair<platform::View *, ZVActionList *>(b, b->clickActions());
     }, true, {20, 20}},
    {"filter tab click", [](platform::View *p) {
         auto *b = placed(p, new QVFilterButton(QRectF(10, 10, 100, 20)));
         return std::pair<platform::View *, ZVActionList *>(b, b->clickActions());
     }, true, {20, 20}},
    {"view switch click", [](platform::View *p) {
         auto *b = placed(p, new QVViewButton(QRectF(10, 10, 100, 20)));
         return std::pair<platform::View *, ZVActionList *>(b, b->clickActions());
     }, true, {20, 20}},
    {"label click", [](platform::View *p) {
         auto *l = placed(p, new ZVLabel(QRectF(10, 10, 100, 20)));
         return std::pair<platform::View *, ZVActionList *>(l, l->clickActions());
     }, true, {20, 20}},
    {"label clicked list", [](platform::View *p) {
         auto *l = placed(p, new ZVLabel(QRectF(10, 10, 100, 20)));
         return std::pair<platform::View *, ZVActionList *>(l, l->mouseClickedActions());
     }, true, {20, 20}},
    {"view click", [](platform::View *p) {
         auto *v = placed(p, new ZVView(QRectF(10, 10, 100, 20)));
         return std::pair<platform::View *, ZVActionList *>(v, v->mouseClickedActions());
     }, true, {20, 20}},
    {"image click", [](platform::View *p) {
         auto *v = placed(p, new ZVImage(QRectF(10, 10, 100, 20)));
         return std::pair<platform::View *, ZVActionList *>(v, v->mouseClickedActions());
     }, true, {20, 20}},
    {"add-item link press", [](platform::View *p) {
         auto *v = placed(p, new QVAddItemView(QRectF(10, 10, 100, 20)));
         return std::pair<platform::View *, ZVActionList *>(v, v->mouseDownActions());
     }, false, {20, 20}},
    {"add-item link click", [](platform::View *p) {
         auto *v = placed(p, new QVAddItemView(QRectF(10, 10, 100, 20)));
         return std::pair<platform::View *, ZVActionList *>(v, v->clickActions());
     }, true, {20, 20}},
    {"previous", [](platform::View *p) {
         // The pair spans x from 10 to 59. A click at 15 falls on the left part, and the one at 50
         // in the next case on the right.
         auto *v = placed(p, new QVPreviousNextButtons(QRectF(10, 10, 49, 21)));
         return std::pair<platform::View *, ZVActionList *>(v, v->previousClickedActions());
     }, true, {15, 15}},
    {"next", [](platform::View *p) {
         auto *v = placed(p, new QVPreviousNextButtons(QRectF(10, 10, 49, 21)));
         return std::pair<platform::View *, ZVActionList *>(v, v->nextClickedActions());
     }, true, {50, 15}},
    {"spinner press", [](platform::View *p) {
         auto *v = placed(p, new ZVSpinner(QRectF(10, 10, 40, 40)));
         return std::pair<platform::View *, ZVActionList *>(v, v->valueChangedActions());
     }, false, {12, 12}},
    {"sort header press", [](platform::View *p) {
         auto *v = placed(p, new QVLabelWithSort(QRectF(10, 10, 100, 20)));
         return std::pair<platform::View *, ZVActionList *>(v, v->mouseDownActions());
     }, false, {20, 20}},
    {"sort header release", [](platform::View *p) {
         auto *v = placed(p, new QVLabelWithSort(QRectF(10, 10, 100, 20)));
         return std::pair<platform::View *, ZVActionList *>(v, v->mouseUpActions());
     }, true, {20, 20}},
    {"sort header sort", [](platform::View *p) {
         auto *v = placed(p, new QVLabelWithSort(QRectF(10, 10, 100, 20)));
         // The two cases above leave sorting at its defaults. Here it is switched on and shown, so
         // that the control is deleted while it reports a changed sort.
         v->setHasSort(true);
         v->setSortVisible(true);
         return std::pair<platform::View *, ZVActionList *>(v, v->sortChangedAction());
     }, true, {20, 20}},
    {"toggle press", [](platform::View *p) {
         auto *v = placed(p, new QVImageToggleButton(QRectF(10, 10, 20, 20)));
         return std::pair<platform::View *, ZVActionList *>(v, v->becomeActiveActions());
     }, false, {15, 15}},
    {"toggle action", [](platform::View *p) {
         auto *v = placed(p, new QVImageToggleButton(QRectF(10, 10, 20, 20)));
         // A null list makes the test use target and action. The view must then be a
         // platform::Control, because the test casts to it without checking.
         return std::pair<platform::View *, ZVActionList *>(v, nullptr);
     }, true, {15, 15}},
    {"date picker press", [](platform::View *p) {
         auto *v = placed(p, new ZVDatePicker(QRectF(10, 10, 150, 24)));
         return std::pair<platform::View *, ZVActionList *>(v, v->mouseDownActions());
     }, false, {20, 20}},
};

} // namespace

TEST_F(Controls, HandlerDeletesSender)
{
    for (const DeletionCase &c : kDeletionCases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so the counts start at zero, and declared before the control,
        // so that both outlive it.
        Remover remover;
        Listener later;
        const auto [view, list] = c.make(parent);
        // Becomes null by itself when the view is destroyed, which allows asking whether it is
        // gone without touching it.
        const QPointer<platform::View> guard(view);
        if (list) {
            list->addTarget(&remover, &Remover::remove);
            // Registered after the remover: the list goes with its control, so
            // this one is never told.
            list->addTarget(&later, &Listener::heard);
        } else {
            auto *control = static_cast<platform::Control *>(view);
            control->setTarget(&remover);
            control->setAction("remove:");
        }
        uitest::press(window, c.at);
        if (c.click)
            uitest::release(window, c.at);
        EXPECT_TRUE(guard.isNull());
        EXPECT_EQ(remover.told, 1);
        // Would hold an entry if the pass had gone on to the second target after the first one
        // deleted the control and its list.
        EXPECT_TRUE(later.senders.isEmpty());
        // What the gesture still sends reaches the parent, or nobody.
        if (!c.click)
            uitest::release(window, c.at);
        // Clicks the same spot once more. A control that had survived would tell the remover again
        // and raise the count to 2.
        uitest::click(window, c.at);
        EXPECT_EQ(remover.told, 1);
        // A failed EXPECT does not end the loop. A control left behind would cover the spot that
        // the next case clicks, so it is removed here.
        if (guard)
            delete guard.data();
    }
}
