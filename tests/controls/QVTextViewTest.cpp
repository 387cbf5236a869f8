/*
 * Checks a text view that fits its height to its text and tells lists of actions about focus,
 * text, frame and the end of editing. Log subscribes to those lists and keeps the entries in the
 * order they arrive, so a test can compare whole sequences; it is made after the setup calls whose
 * tells should not count. InWindow puts the view and a second one into a shown window, because
 * focus and frame tells depend on one. Two tests do without it, one of them to show that frame
 * changes then stay silent.
 */
#include "controls/QVTextView.h"

#include <QTextEdit>
#include <gtest/gtest.h>
#include <memory>

#include "PopUpTestSupport.h"
#include "kit/ZVAction.h"
#include "kit/ZVFonts.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace {

// Notes, in order, which of the view's lists were told and with what sender.
struct Log {
    // The actions registered here capture this and the receiver's address, so a Log has to stay
    // where it is while the lists can fire.
    explicit Log(QVTextView *view) : view(view)
    {
        watch(view->becomeActiveActions(), "active");
        watch(view->resignResponderActions(), "resign");
        watch(view->frameDidChangeActions(), "frame");
        watch(view->textChangedActions(), "text");
        watch(view->endEditingActions(), "end");
    }
    void watch(ZVActionList *list, const char *name)
    {
        list->addAction(std::make_shared<ZVAction>(
            &receiver, ZVAction::Selector{name, [this, name](QObject *, QObject *sender) {
                                              QString entry = QString::fromLatin1(name);
                                              // The mark (other) means any sender but the watched
                                              // view; it does not stand for the fixture's second
                                              // view of that name.
                                              if (sender != view)
                                                  entry += QStringLiteral("(other)");
                                              // The caret state is taken at the moment of the
                                              // tell, which shows whether the list runs before or
                                              // after the flag is set.
                                              if (QString::fromLatin1(name) == QStringLiteral("active"))
                                                  entry += view->shouldDrawInsertionPoint() ? "+caret" : "-caret";
                                              entries << entry;
                                              return true;
                                          }}));
    }
    QVTextView *view;
    QObject receiver;
    QStringList entries;
};

struct InWindow : ::testing::Test {
    void SetUp() override
    {
        window = std::make_unique<platform::Window>(QRectF(100, 100, 400, 300));
        auto *content = new platform::View(QRectF(0, 0, 400, 300));
        window->setContentView(content);
        view = new QVTextView(QRectF(10, 10, 200, 40));
        view->setEditable(true);
        content->addSubview(view);
        other = new QVTextView(QRectF(10, 100, 200, 40));
        content->addSubview(other);
        popuptest::showAndWait(window.get());
    }
    std::unique_ptr<platform::Window> window;
    QVTextView *view = nullptr;
    QVTextView *other = nullptr;
};

TEST(QVTextViewTest, AFrameChangeOutsideAWindowTellsNobody)
{
    QVTextView view(QRectF(0, 0, 100, 20));
    Log log(&view);
    view.setFrame(QRectF(0, 0, 120, 30));
    view.setText(QStringLiteral("Some words"));
    EXPECT_TRUE(log.entries.isEmpty());
}

TEST_F(InWindow, SettingNoTextShowsNothingAndOnlyTheHeightIsTold)
{
    Log log(view);
    view->setText(QString());
    // Qt compares a null and an empty string as equal, so isNull is needed to tell that no text is
    // kept; the comparison of string below would pass for either.
    EXPECT_TRUE(view->text().isNull());
    EXPECT_EQ(view->string(), QString());
    EXPECT_EQ(log.entries, QStringList{QStringLiteral("frame")}) << "the height fitting, nothing else";
    EXPECT_TRUE(view->isFrameUpdatingEnabled());
}

TEST_F(InWindow, TheHeightFollowsTheText)
{
    view->setText(QStringLiteral("one line"));
    const double one = view->frame().height();
    EXPECT_GT(one, 0);
    view->setText(QStringLiteral("one line\nand another\nand a third"));
    EXPECT_GT(view->frame().height(), 2.5 * one);
    // A minimum set by the owner holds.
    view->setMinSize(QSizeF(0, 100));
    view->setText(QStringLiteral("short"));
    EXPECT_EQ(view->frame().height(), 100);
    EXPECT_EQ(view->frame().topLeft(), QPointF(10, 10));
}

TEST_F(InWindow, TheHeightForATextIsTheHeightTheTextGets)
{
    // Lists size rows they have not made from this answer, so it must be
    // what setting the text and fitting gives, on both sides of the one-line
    // shortcut.
    view->setFont(ZVFonts::helveticaWithSize(12));
    const QString texts[] = {QString(), QStringLiteral("Acme"), QStringLiteral("Müller & Söhne GmbH"),
                             QStringLiteral("Alpha Beta Gamma Delta Epsilon Zeta Eta Theta"),
                             QStringLiteral("first\nsecond"), QStringLiteral("tab\tstop"),
                             QStringLiteral("Averyveryverylongwordwithoutanyspace")};
    for (double width : {40.0, 90.0, 150.0, 400.0}) {
        for (const QString &text : texts) {
            // Asked before the view gets the new width and text, so the answer cannot lean on the
            // state it has to predict. The widths run from 40, where the long texts wrap, to 400.
            const double predicted = view->heightFittingText(text, width);
            view->setFrame(QRectF(10, 10, width, 20));
            view->setText(text);
            EXPECT_EQ(predicted, view->frame().height()) << text.toStdString() << " at " << width;
        }
    }
}

TEST_F(InWindow, TextSetByOtherMeansIsNotTheTextUntilTheUserChangesIt)
{
    view->setText(QStringLiteral("kept"));
    Log log(view);
    // This changes what is shown but tells no list, and text still answers what setText gave.
    view->setString(QStringLiteral("put in another way"));
    EXPECT_EQ(view->text(), QStringLiteral("kept"));
    EXPECT_TRUE(log.entries.isEmpty());
}

TEST_F(InWindow, FocusIsToldInOrderAndTheCaretOnlyShowsWhileFocused)
{
    Log log(view);
    EXPECT_FALSE(view->shouldDrawInsertionPoint());
    ASSERT_TRUE(window->makeFirstResponder(view));
    // Told before the flag is set.
    EXPECT_EQ(log.entries, QStringList{QStringLiteral("active-caret")});
    EXPECT_TRUE(view->shouldDrawInsertionPoint());
    EXPECT_EQ(view->editor()->cursorWidth(), 1);

    // Typing changes the text and the height, and makes the end of editing a
    // session of its own.
    log.entries.clear();
    popuptest::typeKey(window.get(), Qt::Key_H, QStringLiteral("h"));
    popuptest::typeKey(window.get(), Qt::Key_I, QStringLiteral("i"));
    EXPECT_EQ(view->text(), QStringLiteral("hi"));
    EXPECT_TRUE(log.entries.contains(QStringLiteral("text")));

    log.entries.clear();
    ASSERT_TRUE(window->makeFirstResponder(other));
    // After typing, the end is told twice: first with a sender that is not the view, then by the
    // view itself. Without typing, as below, the first of the two is missing.
    EXPECT_EQ(log.entries, (QStringList{QStringLiteral("end(other)"), QStringLiteral("end"), QStringLiteral("resign")}));
    EXPECT_FALSE(view->shouldDrawInsertionPoint());
    EXPECT_EQ(view->editor()->cursorWidth(), 0);

    // Without typing, losing focus ends editing once.
    ASSERT_TRUE(window->makeFirstResponder(view));
    log.entries.clear();
    ASSERT_TRUE(window->makeFirstResponder(other));
    EXPECT_EQ(log.entries, (QStringList{QStringLiteral("end"), QStringLiteral("resign")}));
}

TEST_F(InWindow, TheShadowIsAppliedOnlyWithAColourAndStaysWhenTheColourGoes)
{
    view->setText(QStringLiteral("shadowed"));
    view->setYShadowOffset(-1);
    // Two renderings of the same state have to match, otherwise the inequality below would prove
    // nothing about the shadow.
    EXPECT_EQ(view->imageOfBounds(), view->imageOfBounds());
    const QImage plain = view->imageOfBounds();
    view->setShadowColor(platform::Color::fromBytes(255, 0, 0));
    const QImage shadowed = view->imageOfBounds();
    EXPECT_NE(shadowed, plain);
    view->setShadowColor(platform::Color());
    EXPECT_EQ(view->imageOfBounds(), shadowed);
}

TEST(QVTextViewTest, NothingCanBeDropped)
{
    QVTextView view(QRectF(0, 0, 100, 20));
    // Both layers refuse: the view answers with no operation, and the inner editor, a widget that
    // could take drops by itself, is switched off too.
    EXPECT_EQ(view.dragOperationForDraggingInfo(), 0);
    EXPECT_FALSE(view.editor()->acceptDrops());
}

} // namespace
