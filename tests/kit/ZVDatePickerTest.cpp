#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTimeEdit>

#include "kit/ZVDatePicker.h"
#include "platform/ui/AnimationContext.h"
#include "tests/kit/KitTestSupport.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace {

class Recorder : public QObject {
public:
    Recorder(QString name, QStringList *log, ZVDatePicker *picker) : m_name(std::move(name)), m_log(log), m_picker(picker)
    {
    }
    // Notes the list and the part the editor is on when told.
    void told(QObject *)
    {
        m_log->append(m_name);
        sectionWhenTold = m_picker->editor()->currentSection();
        dateWhenTold = m_picker->editor()->date();
    }
    QDateTimeEdit::Section sectionWhenTold = QDateTimeEdit::NoSection;
    QDate dateWhenTold;

private:
    QString m_name;
    QStringList *m_log;
    ZVDatePicker *m_picker;
};

struct PickerFixture : ::testing::Test {
    platform::Window *window = nullptr;
    kittest::ParentLog *root = nullptr;
    ZVDatePicker *picker = nullptr;
    platform::View *other = nullptr;
    QStringList log;
    std::vector<std::unique_ptr<Recorder>> recorders;

    void SetUp() override
    {
        window = uitest::makeWindow(300, 100);
        root = new kittest::ParentLog(QRectF(0, 0, 300, 100));
        window->setContentView(root);
        picker = new ZVDatePicker(QRectF(10, 10, 150, 24));
        root->addSubview(picker);
        other = new ZVDatePicker(QRectF(10, 50, 150, 24));
        root->addSubview(other);
        picker->editor()->setDate(QDate(2024, 3, 15));
        window->makeKeyWindow();
        QApplication::setActiveWindow(window);
        listen("becomeActive", picker->becomeActiveActions());
        listen("resign", picker->resignActiveActions());
        listen("enter", picker->enterPressedActions());
        listen("esc", picker->escPressedActions());
        listen("down", picker->mouseDownActions());
    }
    void TearDown() override { delete window; }
    Recorder *listen(const QString &name, ZVActionList *list)
    {
        recorders.push_back(std::make_unique<Recorder>(name, &log, picker));
        list->addTarget(recorders.back().get(), &Recorder::told);
        return recorders.back().get();
    }
};

} // namespace

TEST_F(PickerFixture, KeysReportedOnKeyDownBeforeTheEditor)
{
    struct Case {
        const char *name;
        int key;
        Qt::KeyboardModifiers mods;
        QString text;
        QStringList expected;
    } const cases[] = {
        {"Return", Qt::Key_Return, Qt::NoModifier, "\r", {"enter"}},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, "\r", {"enter"}},
        {"Esc", Qt::Key_Escape, Qt::NoModifier, "\x1b", {"esc"}},
        {"arrow", Qt::Key_Up, Qt::NoModifier, "", {}},
    };
    ASSERT_TRUE(window->makeFirstResponder(picker));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        uitest::key(window, QEvent::KeyPress, c.key, c.mods, c.text);
        uitest::key(window, QEvent::KeyRelease, c.key, c.mods, c.text);
        EXPECT_EQ(log, c.expected);
    }
    // The arrow still edited the date (the day, the part being edited).
    EXPECT_EQ(picker->editor()->date(), QDate(2024, 3, 16));
}

TEST_F(PickerFixture, ClickReportedBeforeThePartUnderTheMouseIsSelected)
{
    Recorder *down = recorders.back().get();
    const QRect yearRect = [&] {
        // The year is the last part of "dd.MM.yyyy": near the right end of the text.
        const QFontMetrics metrics(picker->editor()->font());
        const int x = metrics.horizontalAdvance("15.03.20");
        return QRect(x, 0, 4, 24);
    }();
    uitest::click(window, QPointF(10 + yearRect.x() + 2, 22));
    EXPECT_TRUE(log.contains("down"));
    EXPECT_NE(down->sectionWhenTold, QDateTimeEdit::YearSection);
    EXPECT_EQ(picker->editor()->currentSection(), QDateTimeEdit::YearSection);
}

TEST_F(PickerFixture, FocusChangesAreReported)
{
    ASSERT_TRUE(window->makeFirstResponder(picker));
    ASSERT_TRUE(window->makeFirstResponder(other));
    EXPECT_EQ(log, (QStringList{"becomeActive", "resign"}));
}

TEST_F(PickerFixture, FadedPickerStillTakesClicksAndKeys)
{
    platform::AnimationContext::Scope instant(0);
    picker->animateHide();
    EXPECT_EQ(picker->alphaValue(), 0);
    uitest::click(window, QPointF(20, 22));
    EXPECT_TRUE(log.contains("down"));
    uitest::key(window, QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, "\x1b");
    EXPECT_TRUE(log.contains("esc"));
    picker->animateUnhide();
    EXPECT_EQ(picker->alphaValue(), 1);
}
