// The Edit menu's commands on the lists of the projects screens: which state
// of the list each needs, and that only that state is read.

#include "platform/foundation/Pasteboard.h"
#include "screens/projects/QVEditMenuCheck.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <gtest/gtest.h>

namespace {

// Each row of the table gives the list's state, the expected answer and how often each state may
// be asked for. In {18, true, false, false, 0, 1} there is a selection but no items, so the
// command is off, and the selection was not read at all.
TEST(QVEditMenuCheckTest, EachCommandReadsTheStateItNeeds)
{
    // With this type on the clipboard, tag 15 is enabled although its row has neither selection
    // nor items.
    const QString type = QStringLiteral("EditMenuCheckTestCopy");
    platform::Pasteboard copied;
    copied.declareTypes({type}, nullptr);
    copied.setData(QByteArray("x"), type);
    QGuiApplication::clipboard()->setMimeData(copied.takeMimeData());

    const struct {
        int tag;
        bool selection;
        bool items;
        bool enabled;
        int selectionReads;
        int itemReads;
    } cases[] = {
        {13, true, false, true, 1, 0},  {14, false, true, false, 1, 0}, {17, true, true, true, 1, 0},
        {18, false, true, true, 0, 1},  {18, true, false, false, 0, 1}, {15, false, false, true, 0, 0},
        {1051, false, false, true, 0, 0},
    };
    for (const auto &c : cases) {
        int selectionReads = 0;
        int itemReads = 0;
        const bool enabled = QVEditMenuCheck::validate(
            c.tag, [&] { ++selectionReads; return c.selection; }, type, [&] { ++itemReads; return c.items; });
        EXPECT_EQ(enabled, c.enabled) << c.tag;
        EXPECT_EQ(selectionReads, c.selectionReads) << c.tag;
        EXPECT_EQ(itemReads, c.itemReads) << c.tag;
    }
    // Selection and items are both present here, yet the clipboard lacks this type, so the command
    // stays off.
    EXPECT_FALSE(QVEditMenuCheck::validate(15, [] { return true; }, QStringLiteral("OtherCopy"), [] { return true; }));
}

} // namespace
