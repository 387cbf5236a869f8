/*
 * Tests the column header of an item list, from the merging of stored column records with default
 * ones up to clicks and drags on the finished row. The merge tests call QVItemListColumnRecord
 * directly. The header tests build a window around a header whose settings go to an in-memory
 * document, load the defaults, send mouse events at window points, and then compare the laid-out
 * row, the records, the notifications and the number of writes. Tests that need other columns must
 * edit the fixture's defaults before calling load().
 */
#include <gtest/gtest.h>

#include "../platform/ui/UiTestSupport.h"
#include "KitTestSupport.h"
#include "kit/QVDocumentSettingsService.h"
#include "kit/QVItemListColumnRecord.h"
#include "kit/QVItemListHeaderItem.h"
#include "kit/QVItemListHeaderSeparator.h"
#include "kit/QVItemListHeaderView.h"
#include "platform/foundation/Archive.h"
#include "platform/ui/Application.h"
#include "platform/ui/ClipView.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"

using platform::SortDescriptor;
using platform::View;
using R = QVItemListColumnRecord;

namespace {

// Holds settings in a map keyed by the complete key path string. The counter rises on every write,
// even one that stores an equal value, so a test can detect a needless write that the map alone
// would not reveal.
class FakeDocument : public QVDocumentSettingsService {
public:
    QVariant settingsValueForKeyPath(const QString &keyPath) const override { return values.value(keyPath); }
    void setSettingsValueWithoutUndo(const QVariant &value, const QString &keyPath) override
    {
        values.insert(keyPath, value);
        ++writes; // each write marks the document edited
    }
    QVariantMap values;
    int writes = 0;
};

// Collects the object name of each sender, or "header" when the sender is null or unnamed. This
// lets a test tell a change reported for one column from one reported for the header as a whole.
class Recorder : public QObject {
public:
    void heard(QObject *sender)
    {
        senders.append(sender && !sender->objectName().isEmpty() ? sender->objectName() : QStringLiteral("header"));
    }
    QStringList senders;
};

// Builds a visible record with a minimum width of 50 and no maximum; entries in more replace or
// extend these. The name is the identifier in upper case, so column "b" appears as "B" in the
// menu.
QVariantMap column(const QString &id, double width, const QVariantMap &more = {})
{
    QVariantMap record{{R::Identifier, id}, {R::Name, id.toUpper()}, {R::Width, width}, {R::MinWidth, 50.0},
                       {R::Hidden, false}, {R::Alignment, 0}};
    for (auto it = more.begin(); it != more.end(); ++it)
        record.insert(it.key(), it.value());
    return record;
}

QVariant descriptor(const QString &key, bool ascending = true)
{
    return R::valueWithSortDescriptor(SortDescriptor(key, ascending));
}

QStringList identifiers(const QVariantList &records)
{
    QStringList ids;
    for (const QVariant &r : records)
        ids.append(r.toMap().value(R::Identifier).toString());
    return ids;
}

// Renders the header's views in their own order as "identifier@x" for titles and "|@x" for
// anything else. With the fixture's columns, a title starts at 7, its separator lies 5 points past
// its right edge and the next title starts 10 points after that: a is 7 + 100 + 5 = 112, then b is
// at 122.
QStringList rowOf(const QVItemListHeaderView *header)
{
    QStringList row;
    for (View *view : header->views()) {
        if (auto *label = qobject_cast<QVItemListHeaderItem *>(view))
            row.append(QStringLiteral("%1@%2").arg(label->identifier()).arg(label->frame().x()));
        else
            row.append(QStringLiteral("|@%1").arg(view->frame().x()));
    }
    return row;
}

// A header in its own scroll view along the top of a window, with columns
// a (100), b (80, sortable by "name") and c (60, sortable by "total").
struct Fixture {
    Fixture()
    {
        platform::Application::shared();
        // The finder captures this fixture and hands its document to whichever view asks, so two
        // fixtures cannot be in use at once. The destructor must reset it before the document goes
        // away.
        QVDocumentSettingsService::setFinder([this](const View *) { return &document; });
        window = uitest::makeWindow(600, 200);
        auto *root = new kittest::ParentLog(QRectF(0, 0, 600, 200));
        window->setContentView(root);
        own = new platform::ScrollView(QRectF(0, 0, 600, 22));
        own->setHasHorizontalScroller(false);
        own->setHasVerticalScroller(false);
        root->addSubview(own);
        header = new QVItemListHeaderView(QRectF(0, 0, 600, 30));
        own->setDocumentView(header);
        header->setPreferencesKey(QStringLiteral("inventoryTableSettings"));
        header->columnVisibilityChanged()->addTarget(&visibility, &Recorder::heard);
        header->sortDescriptorChanged()->addTarget(&sorts, &Recorder::heard);
        defaults = {column("a", 100, {{R::MaxWidth, 150.0}}),
                    column("b", 80, {{R::SortDescriptor, descriptor("name")}}),
                    column("c", 60, {{R::SortDescriptor, descriptor("total", false)}})};
    }
    ~Fixture()
    {
        // The finder is cleared first, then the window is deleted while the document and both
        // recorders, being members, still exist.
        QVDocumentSettingsService::setFinder({});
        delete window;
    }
    // Kept out of the constructor so that a test can change the defaults first, or look at the
    // header while its row is empty.
    void load() { header->setDefaultPreferences(defaults); }
    // Returns null for a column that has no title in the row, which is how the tests recognise
    // hidden columns.
    QVItemListHeaderItem *label(const QString &id) const
    {
        for (View *view : header->views()) {
            auto *l = qobject_cast<QVItemListHeaderItem *>(view);
            if (l && l->identifier() == id)
                return l;
        }
        return nullptr;
    }
    // Decodes what the document holds under the header's preferences key. Missing or unreadable
    // data gives an empty list, so tests that index the result depend on an earlier write.
    QVariantList stored() const
    {
        return R::recordsFromArchive(document.values.value(QStringLiteral("inventoryTableSettings")).toByteArray())
            .value_or(QVariantList());
    }

    kittest::FixedMeasure measure{{}};
    FakeDocument document;
    platform::Window *window = nullptr;
    platform::ScrollView *own = nullptr;
    QVItemListHeaderView *header = nullptr;
    QVariantList defaults;
    Recorder visibility;
    Recorder sorts;
};

} // namespace

// --- the merge of stored and default records ----------------------------------------------------

TEST(ColumnRecordMerge, StoredAndDefaultRecordsGiveTheseRecords)
{
    const QVariantList defaults{
        column("a", 100, {{R::MaxWidth, 150.0}, {R::Alignment, 1}}),
        column("b", 80, {{R::SortDescriptor, descriptor("name")}}),
        column("c", 60, {{R::SortDescriptor, descriptor("total", false)}}),
    };
    // Takes the record by value, so the caller's record stays as it is; entries in more win over
    // those already present.
    const auto with = [](QVariantMap record, const QVariantMap &more) {
        for (auto it = more.begin(); it != more.end(); ++it)
            record.insert(it.key(), it.value());
        return QVariant(record);
    };
    // Each case gives the stored records, the expected order of identifiers after merging with the
    // defaults a, b, c, and an optional closer check. A null check means that the order alone is
    // compared.
    const struct Case {
        const char *what;
        QVariantList stored;
        QStringList order;
        std::function<void(const QVariantList &)> check;
    } cases[] = {
        {"nothing stored: the defaults", {}, {"a", "b", "c"}, nullptr},
        {"order, widths, hidden flags and sort state survive",
         {with(column("c", 33), {{R::Hidden, true}, {R::Sort, false}}), column("a", 120), column("b", 90)},
         {"c", "a", "b"},
         [](const QVariantList &r) {
             // The stored width of 33 survives although the minimum is 50, so the merge itself
             // does not clamp widths.
             EXPECT_EQ(r[0].toMap().value(R::Width).toDouble(), 33);
             EXPECT_TRUE(r[0].toMap().value(R::Hidden).toBool());
             EXPECT_EQ(r[0].toMap().value(R::Sort), QVariant(false));
             EXPECT_EQ(r[1].toMap().value(R::Width).toDouble(), 120);
         }},
        {"names and minimum widths follow the defaults; maximum, alignment and fixed do not",
         {with(column("a", 120), {{R::Name, "Alt"}, {R::MinWidth, 10.0}, {R::MaxWidth, 500.0}, {R::Alignment, 2},
                                  {R::Fixed, true}}),
          column("b", 80), column("c", 60)},
         {"a", "b", "c"},
         [](const QVariantList &r) {
             const QVariantMap a = r[0].toMap();
             EXPECT_EQ(a.value(R::Name), QVariant("A"));
             EXPECT_EQ(a.value(R::MinWidth).toDouble(), 50);
             EXPECT_EQ(a.value(R::MaxWidth).toDouble(), 500);
             EXPECT_EQ(a.value(R::Alignment).toInt(), 2);
             EXPECT_TRUE(a.value(R::Fixed).toBool());
         }},
        {"columns without identifier or unknown to the defaults go",
         {column("gone", 10), QVariantMap{{R::Name, "nameless"}}, column("b", 80), column("a", 100), column("c", 60)},
         {"b", "a", "c"},
         nullptr},
        {"a new default column comes in at its default index", {column("c", 60), column("a", 100)}, {"c", "b", "a"},
         nullptr},
        {"or at the end when fewer records are stored", {column("b", 80)}, {"a", "b", "c"}, nullptr},
        {"sort descriptors are the defaults', whatever was stored",
         {with(column("a", 100), {{R::SortDescriptor, descriptor("password")}}),
          with(column("b", 80), {{R::SortDescriptor, descriptor("secret", false)}}), column("c", 60)},
         {"a", "b", "c"},
         [](const QVariantList &r) {
             // Column a has no descriptor among the defaults, so its stored one is dropped. Column
             // b goes from "secret" descending back to "name" ascending, and c, stored without a
             // descriptor, gains "total".
             EXPECT_FALSE(r[0].toMap().contains(R::SortDescriptor));
             const auto b = R::sortDescriptorFromValue(r[1].toMap().value(R::SortDescriptor));
             ASSERT_TRUE(b);
             EXPECT_EQ(b->key(), QStringLiteral("name"));
             EXPECT_TRUE(b->ascending());
             EXPECT_EQ(R::sortDescriptorFromValue(r[2].toMap().value(R::SortDescriptor))->key(),
                       QStringLiteral("total"));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // An empty list stands for no data at all, not for an archive of an empty list; that case
        // belongs to the next test.
        const QByteArray data = c.stored.isEmpty() ? QByteArray() : R::archivedRecords(c.stored);
        // Without this check, a failure to archive would hand empty data to the merge, and cases
        // whose expected order equals the defaults could pass without testing anything.
        ASSERT_TRUE(c.stored.isEmpty() || !data.isEmpty());
        const QVariantList records = R::recordsFromStoredData(data, defaults);
        EXPECT_EQ(identifiers(records), c.order);
        if (c.check)
            c.check(records);
    }
}

TEST(ColumnRecordMerge, DataFromTheFileIsReadStrictly)
{
    const QVariantList defaults{column("a", 100), column("b", 80)};
    // Not an archive, an archive of something else, an empty list.
    for (const QByteArray &data : {QByteArray("bplist00garbage"), platform::Archive::encode(QVariantMap{{"a", 1}}),
                                   platform::Archive::encode(QVariantList())})
        EXPECT_EQ(identifiers(R::recordsFromStoredData(data, defaults)), (QStringList{"a", "b"}));
    // A sort descriptor that is no descriptor of ours makes the whole archive unreadable.
    R::registerArchiveType();
    QVariantMap plain{{"key", "name; drop"}, {"ascending", true}, {"comparison", 0}};
    QVariantList stored{column("b", 10), column("a", 20)};
    // The stored order b, a is the reverse of the defaults, so the order of the result shows
    // whether the archive was used or rejected.
    const QByteArray good = R::archivedRecords(QVariantList{
        QVariantMap{{R::Identifier, "b"}, {R::SortDescriptor, descriptor("name")}}, column("a", 20)});
    ASSERT_FALSE(good.isEmpty());
    EXPECT_EQ(identifiers(R::recordsFromStoredData(good, defaults)), (QStringList{"b", "a"}));
    QByteArray bad = good;
    const qsizetype at = bad.indexOf("name");
    ASSERT_GT(at, 0);
    // The replacement has the same four-byte length, so the sizes and offsets in the archive still
    // hold and only the text differs.
    bad.replace(at, 4, "na;e");
    EXPECT_EQ(identifiers(R::recordsFromStoredData(bad, defaults)), (QStringList{"a", "b"}))
        << "the defaults, not a descriptor with a key the list never named";
}

// --- the row ----------------------------------------------------------------------------------------

TEST(ItemListHeader, BuildsOneTitleAndSeparatorPerVisibleColumn)
{
    Fixture f;
    // The header was created at 600 by 30, yet it reports its own fixed size. The next step shows
    // that setFrame() takes the new origin but keeps that size.
    EXPECT_EQ(f.header->frame().size(), QSizeF(9999999, 22));
    f.header->setFrame(QRectF(3, 4, 10, 10));
    EXPECT_EQ(f.header->frame(), QRectF(3, 4, 9999999, 22));
    f.header->setFrame(QRectF(0, 0, 600, 22));
    EXPECT_EQ(f.header->minWidth(), 7) << "the empty row";
    EXPECT_TRUE(f.header->columnPositions().isEmpty());
    EXPECT_TRUE(f.header->sortDescriptors().isEmpty());
    f.load();
    EXPECT_EQ(rowOf(f.header), (QStringList{"a@7", "|@112", "b@122", "|@207", "c@217", "|@282"}));
    // The last separator starts at 282 and is 5 wide, which gives 287.
    EXPECT_EQ(f.header->minWidth(), 287);
    // A column's position runs from the right edge of the separator before it to the left edge of
    // its own: b's title at 122 less 5 gives 117, and its width of 80 plus 5 on both sides gives
    // 90.
    EXPECT_EQ(f.header->columnPositions().value("b"), QVariant("{{117, 0}, {90, 21}}"));
    EXPECT_EQ(QVItemListHeaderView::rectFromString("{{117, 0}, {90, 21}}"), QRectF(117, 0, 90, 21));
    EXPECT_EQ(QVItemListHeaderView::rectFromString("{{1, 2}, {3}}"), QRectF());
    EXPECT_EQ(f.document.writes, 0) << "loading and merging store nothing";
}

// Column visibility here depends on a document setting and not on the record's hidden flag. The
// header does not show the column until reload() is called after the setting changes, and the
// record is kept meanwhile so that its place is not lost.
TEST(ItemListHeader, TaxColumnShowsOnlyWhileTaxesAreOn)
{
    Fixture f;
    f.defaults.insert(1, column("tax", 40));
    f.load();
    EXPECT_EQ(f.label("tax"), nullptr);
    EXPECT_FALSE(f.header->columnPositions().contains("tax"));
    for (platform::MenuItem *item : f.header->visibilityMenu()->items())
        EXPECT_NE(item->representedObject(), QVariant("tax"));
    EXPECT_EQ(identifiers(f.header->preferences()), (QStringList{"a", "tax", "b", "c"})) << "the record stays";
    f.document.values.insert("taxesEnabled", true);
    f.header->reload();
    ASSERT_NE(f.label("tax"), nullptr);
    EXPECT_EQ(f.label("tax")->frame().x(), 122);
}

TEST(ItemListHeader, HiddenAndAlwaysVisibleColumnsInTheMenu)
{
    Fixture f;
    f.defaults[0] = column("a", 100, {{R::AlwaysVisible, true}});
    f.defaults[2] = column("c", 60, {{R::Hidden, true}});
    f.load();
    EXPECT_EQ(f.label("c"), nullptr);
    // With c hidden the row ends after b's separator: 207 + 5 = 212.
    EXPECT_EQ(f.header->minWidth(), 212);
    const auto items = f.header->visibilityMenu()->items();
    // Column a is always visible and therefore gets no menu item, which leaves b and c at indexes
    // 0 and 1.
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->title(), QStringLiteral("B"));
    EXPECT_EQ(items[0]->state(), platform::MenuItem::OnState);
    EXPECT_EQ(items[1]->state(), platform::MenuItem::OffState);
    EXPECT_EQ(f.header->menuForEvent(platform::Event()), f.header->visibilityMenu());
    // Showing c from the menu.
    EXPECT_TRUE(f.header->visibilityMenu()->performActionForItem(items[1]));
    EXPECT_NE(f.label("c"), nullptr);
    EXPECT_FALSE(f.stored()[2].toMap().value(R::Hidden).toBool());
    EXPECT_EQ(f.document.writes, 1);
    EXPECT_EQ(f.visibility.senders, QStringList{"c"}) << "the sender names the column";
}

// --- sorting ------------------------------------------------------------------------------------------

TEST(ItemListHeader, SortDescriptorsFollowTheClickedTitles)
{
    // Clicks are aimed at the titles: x = 150 falls in b (122 to 202), x = 240 in c (217 to 277)
    // and x = 50 in a (7 to 107).
    Fixture f;
    f.load();
    uitest::click(f.window, QPointF(150, 10)); // b
    ASSERT_EQ(f.header->sortDescriptors().size(), 1);
    EXPECT_EQ(f.header->sortDescriptors()[0].key(), QStringLiteral("name"));
    EXPECT_TRUE(f.header->sortDescriptors()[0].ascending());
    EXPECT_EQ(f.sorts.senders, QStringList{"header"});
    uitest::click(f.window, QPointF(150, 10)); // b again: reversed
    EXPECT_FALSE(f.header->sortDescriptors()[0].ascending());
    uitest::click(f.window, QPointF(150, 10));
    EXPECT_TRUE(f.header->sortDescriptors()[0].ascending()) << "twice returns to the first direction";
    // Option-click adds c as a lower-priority key, in the label's direction
    // (ascending) against the record's descending descriptor.
    uitest::press(f.window, QPointF(240, 10), Qt::LeftButton, Qt::AltModifier);
    // Sent through the general mouse helper so that the release carries the Alt modifier as the
    // press did, with no button still held.
    uitest::mouse(f.window, QEvent::MouseButtonRelease, QPointF(240, 10), Qt::LeftButton, Qt::NoButton,
                  Qt::AltModifier);
    const auto descriptors = f.header->sortDescriptors();
    ASSERT_EQ(descriptors.size(), 2);
    EXPECT_EQ(descriptors[1].key(), QStringLiteral("total"));
    EXPECT_TRUE(descriptors[1].ascending());
    EXPECT_TRUE(f.label("b")->isSortVisible());
    EXPECT_TRUE(f.label("c")->isSortVisible());
    // The sort state is kept, and comes back ordered by column position.
    f.header->reload();
    ASSERT_EQ(f.header->sortLabels().size(), 2);
    EXPECT_EQ(f.header->sortLabels()[0]->identifier(), QStringLiteral("b"));
    // A column without a descriptor sorts nothing.
    const int before = int(f.sorts.senders.size());
    uitest::click(f.window, QPointF(50, 10));
    EXPECT_EQ(f.sorts.senders.size(), before);
}

TEST(ItemListHeader, SortByIdentifierChangesOnlyTheLook)
{
    Fixture f;
    // The hidden column has a sort descriptor, so being hidden is the only reason left for the
    // call to have no effect.
    f.defaults[2] = column("c", 60, {{R::Hidden, true}, {R::SortDescriptor, descriptor("total")}});
    f.load();
    f.header->setSortByIdentifier("c", true);
    EXPECT_TRUE(f.header->sortLabels().isEmpty()) << "a hidden column changes nothing";
    f.header->setSortByIdentifier("b", false);
    ASSERT_EQ(f.header->sortDescriptors().size(), 1);
    EXPECT_FALSE(f.header->sortDescriptors()[0].ascending());
    EXPECT_TRUE(f.sorts.senders.isEmpty());
    EXPECT_EQ(f.document.writes, 0);
}

// --- moving and resizing -------------------------------------------------------------------------------

TEST(ItemListHeaderDrag, TitlePastHalfItsNeighbourSwapsAndSnapsIntoTheNewSlot)
{
    // The swap happens when the dragged title's leading edge reaches the middle of its neighbour.
    // Column b spans 122 to 202 with its middle at 162. Moving a by 50 puts its right edge at 157,
    // which is too little; moving it by 55 puts the edge at exactly 162, and the columns change
    // places.
    Fixture f;
    f.defaults.insert(1, column("h", 30, {{R::Hidden, true}}));
    f.load();
    uitest::press(f.window, QPointF(50, 10));
    EXPECT_EQ(f.header->draggedIdentifier(), QStringLiteral("a"));
    uitest::drag(f.window, QPointF(100, 10)); // 50: not yet half of b
    EXPECT_EQ(rowOf(f.header), (QStringList{"a@57", "|@162", "b@122", "|@207", "c@217", "|@282"}));
    EXPECT_EQ(f.label("a")->alphaValue(), 0.5);
    uitest::drag(f.window, QPointF(105, 10)); // 55: half of b is covered
    // During the drag, a stays under the pointer at 7 + 55 = 62 while b already takes its final
    // slot at 7. Only the release moves a to its own slot, 10 points after b's separator: 92 + 10
    // = 102.
    EXPECT_EQ(rowOf(f.header), (QStringList{"b@7", "|@92", "a@62", "|@167", "c@217", "|@282"}));
    EXPECT_EQ(identifiers(f.header->preferences()), (QStringList{"h", "b", "a", "c"}))
        << "the hidden column keeps its place before b";
    EXPECT_EQ(f.document.writes, 0) << "nothing is stored before the release";
    uitest::release(f.window, QPointF(105, 10));
    EXPECT_EQ(rowOf(f.header), (QStringList{"b@7", "|@92", "a@102", "|@207", "c@217", "|@282"}));
    EXPECT_EQ(f.label("a")->alphaValue(), 1);
    EXPECT_TRUE(f.header->draggedIdentifier().isEmpty());
    EXPECT_EQ(f.document.writes, 1);
    EXPECT_EQ(identifiers(f.stored()), (QStringList{"h", "b", "a", "c"}));
    EXPECT_EQ(f.visibility.senders, (QStringList{"header", "header", "header"})) << "two steps and the release";
}

// A single step of 150 moves a's right edge from 107 to 257, past the middle of b at 162 and of c
// at 247. One mouse event must therefore be able to pass several columns, not just the nearest.
TEST(ItemListHeaderDrag, OneLongStepPassesTwoColumns)
{
    Fixture f;
    f.load();
    uitest::press(f.window, QPointF(50, 10));
    uitest::drag(f.window, QPointF(200, 10));
    uitest::release(f.window, QPointF(200, 10));
    EXPECT_EQ(rowOf(f.header), (QStringList{"b@7", "|@92", "c@102", "|@167", "a@177", "|@282"}));
    EXPECT_EQ(identifiers(f.header->preferences()), (QStringList{"b", "c", "a"}));
}

// A fixed column neither starts a drag nor lets another title come close. Moving a by 100 would
// put its right edge at 207, only 10 points from c at 217, so the step is refused as a whole and
// the row stays as it was, without even the swap with b.
TEST(ItemListHeaderDrag, FixedColumnsBlockAndDoNotMove)
{
    Fixture f;
    f.defaults[2] = column("c", 60, {{R::Fixed, true}});
    f.load();
    uitest::press(f.window, QPointF(240, 10)); // the fixed title itself
    uitest::drag(f.window, QPointF(100, 10));
    EXPECT_EQ(f.label("c")->frame().x(), 217);
    uitest::release(f.window, QPointF(100, 10));
    uitest::press(f.window, QPointF(50, 10));
    uitest::drag(f.window, QPointF(150, 10)); // would come within 14 points of c
    EXPECT_EQ(rowOf(f.header), (QStringList{"a@7", "|@112", "b@122", "|@207", "c@217", "|@282"}));
    uitest::release(f.window, QPointF(150, 10));
    EXPECT_EQ(identifiers(f.header->preferences()), (QStringList{"a", "b", "c"}));
    // The header follows the list's scrolling again after such a drag.
    auto *list = new platform::ScrollView(QRectF(0, 30, 300, 100));
    static_cast<View *>(f.window->contentView())->addSubview(list);
    list->setDocumentView(new View(QRectF(0, 0, 2000, 1000)));
    f.header->setScrollView(list);
    // The press lands on the fixed title, so the scroll check covers a drag that never moved
    // anything.
    uitest::press(f.window, QPointF(240, 10));
    uitest::drag(f.window, QPointF(200, 10));
    uitest::release(f.window, QPointF(200, 10));
    list->contentView()->scrollToPoint(QPointF(120, 0));
    EXPECT_EQ(f.own->contentView()->bounds().x(), 120);
}

// The width follows the total distance from the press, with the fraction dropped: 144.6 - 114 =
// 30.6 gives 130, not 131. Limits apply to each step without shifting that reference, so after
// being held at 150 and then at 50, a pointer at 131 still gives 100 + 17 = 117. All the steps
// together cause one write, at the release.
TEST(ItemListHeaderDrag, SeparatorsResizeWithinTheLimitsInWholePoints)
{
    Fixture f;
    f.load();
    uitest::press(f.window, QPointF(114, 10)); // a's separator
    EXPECT_TRUE(f.header->draggedIdentifier().isEmpty());
    uitest::drag(f.window, QPointF(144.6, 10));
    EXPECT_EQ(rowOf(f.header), (QStringList{"a@7", "|@142", "b@152", "|@237", "c@247", "|@312"}));
    uitest::drag(f.window, QPointF(400, 10));
    EXPECT_EQ(f.label("a")->frame().width(), 150) << "the maximum";
    uitest::drag(f.window, QPointF(0, 10));
    EXPECT_EQ(f.label("a")->frame().width(), 50) << "the minimum";
    uitest::drag(f.window, QPointF(131, 10));
    uitest::release(f.window, QPointF(131, 10));
    EXPECT_EQ(f.stored()[0].toMap().value(R::Width), QVariant(qint64(117)));
    EXPECT_EQ(f.document.writes, 1);
}

// Storing and notifying are separate: a release writes only if the records changed, while
// listeners are told even when the row ends up where it began.
TEST(ItemListHeaderDrag, AReleaseThatChangedNothingStoresNothing)
{
    Fixture f;
    f.load();
    uitest::click(f.window, QPointF(50, 10));  // a title that does not sort
    uitest::click(f.window, QPointF(114, 10)); // a separator
    uitest::click(f.window, QPointF(400, 10)); // the background
    uitest::press(f.window, QPointF(50, 10));  // a drag that comes back
    uitest::drag(f.window, QPointF(80, 10));
    uitest::drag(f.window, QPointF(50, 10));
    uitest::release(f.window, QPointF(50, 10));
    EXPECT_EQ(f.document.writes, 0);
    EXPECT_EQ(f.visibility.senders.size(), 5) << "the list still lays its cells out again";
}

// The cursor shows which way a width can still change. Column a sits at its minimum of 100 and can
// only grow, c sits at its maximum of 60 and can only shrink, and b, with both limits at 80, gets
// no cursor rectangle.
TEST(ItemListHeaderDrag, ResizeCursorsFollowTheLimits)
{
    Fixture f;
    f.defaults[0] = column("a", 100, {{R::MinWidth, 100.0}});
    f.defaults[1] = column("b", 80, {{R::MinWidth, 80.0}, {R::MaxWidth, 80.0}});
    f.defaults[2] = column("c", 60, {{R::MaxWidth, 60.0}});
    f.load();
    // Discarding first leaves only the rectangles added by the reset below, so the count is exact.
    f.header->discardCursorRects();
    f.header->resetCursorRects();
    const auto &rects = f.header->cursorRects();
    ASSERT_EQ(rects.size(), 2u) << "b cannot change width";
    EXPECT_EQ(rects[0].rect, QRectF(112, 0, 5, 21));
    // Equal cache keys mean that both cursors share the same pixmap, which avoids comparing
    // pixels.
    EXPECT_EQ(rects[0].cursor.pixmap().cacheKey(), platform::Cursor::resizeRight().pixmap().cacheKey());
    EXPECT_EQ(rects[1].cursor.pixmap().cacheKey(), platform::Cursor::resizeLeft().pixmap().cacheKey());
}
