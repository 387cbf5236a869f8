/*
 * Exercises the template, page, element and column entities against a live managed object context,
 * together with the text form of rectangles and sizes. Most cases build a small object tree
 * through the fixture, act on it once and then check three things: the attributes, the notices
 * caught by a NotificationRecorder, and whether objects are still in the context. Order matters: a
 * recorder counts from where it is made, so it follows the setup it should not count, and pending
 * changes are processed before deletions or the undo stack are examined. Several getters,
 * getColsArray and getRowsArray above all, also create or repair records, so some calls are there
 * for that effect alone.
 */
#include "TemplateTestSupport.h"

#include "templates/FHArchivedValues.h"
#include "templates/FHGeometry.h"
#include "templates/FHTemplateNotifications.h"

#include "platform/foundation/StringTable.h"
#include "platform/graphics/Font.h"
#include "platform/store/UndoManager.h"

#include <QSet>

using namespace templatetest;
using platform::TextAlignment;

namespace {

// Keeps the order of the list, so comparing the result checks the sequence of the columns as well
// as their presence.
QStringList identifiers(const QList<FHInvoiceTemplateColumnClass *> &records)
{
    QStringList result;
    for (FHInvoiceTemplateColumnClass *r : records)
        result << r->colID();
    return result;
}

// Reads the stored numbers instead of list positions, which lets a test notice a gap or a
// duplicate that sorting alone would hide.
QList<qint64> numbers(const QList<FHInvoiceTemplateColumnClass *> &records)
{
    QList<qint64> result;
    for (FHInvoiceTemplateColumnClass *r : records)
        result << r->nr();
    return result;
}

} // namespace

// ---- Geometry texts ------------------------------------------------------

TEST(FHGeometryTest, RectAndSizeTextsReadBackLeniently)
{
    // Whole numbers are written without a decimal point and fractions are kept, so 40 stays "40"
    // and 24.5 stays "24.5".
    EXPECT_EQ(FHGeometry::stringFromRect(QRectF(40, 700, 200, 24.5)), QStringLiteral("{{40, 700}, {200, 24.5}}"));
    EXPECT_EQ(FHGeometry::stringFromSize(QSizeF(612, 792)), QStringLiteral("{612, 792}"));
    // Signs and exponents are read as part of a number: "-1.5" is the x value and "2e1" gives a y
    // of 20.
    EXPECT_EQ(FHGeometry::rectFromString(QStringLiteral("{{-1.5, 2e1}, {3, 4}}")), QRectF(-1.5, 20, 3, 4));
    // Numbers that are missing at the end count as zero, so a text with only an origin gives a
    // rectangle of no size.
    EXPECT_EQ(FHGeometry::rectFromString(QStringLiteral("{{1, 2}}")), QRectF(1, 2, 0, 0));
    // The words "nan" and "inf" must not be read as numbers, or a damaged text would put
    // non-finite values into the layout.
    EXPECT_EQ(FHGeometry::rectFromString(QStringLiteral("garbage nan inf")), QRectF());
    EXPECT_EQ(FHGeometry::sizeFromString(QStringLiteral("{300,50}")), QSizeF(300, 50));
    // Leading space is skipped and reading stops at the first character that is no digit. Without
    // any digit the result is 0, as the next check shows.
    EXPECT_EQ(FHGeometry::leadingIntValue(QStringLiteral(" 12abc")), 12);
    EXPECT_EQ(FHGeometry::leadingIntValue(QStringLiteral("x")), 0);
}

// ---- Pages ----------------------------------------------------------------

TEST_F(TemplateTest, AddingAPageMovesTheLaterPagesUpAndTellsTheEditor)
{
    FHInvoiceTemplateClass *t = templateWithTags({0, 1, 2});
    NotificationRecorder pages(FHTemplateNotifications::PagesTableViewNeedsReload);
    NotificationRecorder previews(FHTemplateNotifications::PreviewAllImagesNeedsUpdate);
    // The tags alone could not tell an insertion at 1 from a page appended at 3, since both end as
    // 0, 1, 2, 3. Remembering the old pages lets the test identify the new one as an object.
    const QList<FHInvoiceTemplatePageClass *> before = t->getSortedPages();

    // The new page takes tag 1, and the old pages 1 and 2 become 2 and 3.
    t->addPageWithTag(1);

    EXPECT_EQ(tags(t), (QList<qint64>{0, 1, 2, 3}));
    FHInvoiceTemplatePageClass *added = t->getSortedPages().at(1);
    EXPECT_FALSE(before.contains(added));
    // The two notices have different senders: the page list reload comes from the added page, the
    // preview update from the template.
    ASSERT_EQ(pages.senders.size(), 1);
    EXPECT_EQ(pages.senders.first(), added);
    ASSERT_EQ(previews.senders.size(), 1);
    EXPECT_EQ(previews.senders.first(), t);
}

// Positions and tags are different things here: a position counts through the sorted pages, while
// a tag is the stored number and may leave gaps.
TEST_F(TemplateTest, PageTagsAfterAddingAndRemoving)
{
    struct Case {
        const char *what;
        std::initializer_list<int> start;
        std::function<void(FHInvoiceTemplateClass *)> action;
        QList<qint64> expected;
        int posts;
    };
    // Removing by position renumbers what is left from 0, so {0, 4, 9} without its first page
    // becomes {0, 1}. Removing by tag does not: {0, 1, 2} without tag 1 stays {0, 2}. Adding tag 7
    // to {0, 1} finds no later page to move and keeps the gap. Calls that match no page change
    // nothing and must not post either.
    const Case cases[] = {
        {"add beyond the end leaves a gap", {0, 1}, [](auto *t) { t->addPageWithTag(7); }, {0, 1, 7}, 1},
        {"remove by position renumbers", {0, 1, 2}, [](auto *t) { t->removePageAtIndex(1); }, {0, 1}, 1},
        {"remove by tag keeps tags", {0, 1, 2}, [](auto *t) { t->removePageWithTag(1); }, {0, 2}, 1},
        {"negative position is ignored", {0, 1, 2}, [](auto *t) { t->removePageAtIndex(-1); }, {0, 1, 2}, 0},
        {"position past the end is ignored", {0, 1, 2}, [](auto *t) { t->removePageAtIndex(3); }, {0, 1, 2}, 0},
        {"unknown tag is ignored", {0, 2}, [](auto *t) { t->removePageWithTag(1); }, {0, 2}, 0},
        {"remove by position closes gaps", {0, 4, 9}, [](auto *t) { t->removePageAtIndex(0); }, {0, 1}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FHInvoiceTemplateClass *t = templateWithTags(c.start);
        // Made anew in each round, after the template is built, so the count covers the action
        // alone.
        NotificationRecorder pages(FHTemplateNotifications::PagesTableViewNeedsReload);
        c.action(t);
        EXPECT_EQ(tags(t), c.expected);
        EXPECT_EQ(pages.senders.size(), c.posts);
    }
}

TEST_F(TemplateTest, RemovingAPageDeletesItsElementsAndTheirColumns)
{
    FHInvoiceTemplateClass *t = templateWithTags({0, 1});
    FHInvoiceTemplatePageClass *page = t->getSortedPages().at(1);
    FHInvoiceElementClass *table = page->newElement();
    table->setType(FHInvoiceElementClass::InvoiceItems);
    // Reading the columns is what fills them in for an items table. Without this call there would
    // be no column records whose deletion could be checked.
    const QList<FHInvoiceTemplateColumnClass *> columns = table->getColsArray();
    ASSERT_FALSE(columns.isEmpty());
    context->processPendingChanges();

    t->removePageAtIndex(1);
    // Deletion has to spread from the page to its elements and on to their columns; processing the
    // changes completes that before the checks.
    context->processPendingChanges();

    // Either state is accepted, marked as deleted or already gone from the context, because the
    // test does not depend on when the page leaves it.
    EXPECT_TRUE(page->isDeleted() || !page->managedObjectContext());
    EXPECT_EQ(table->managedObjectContext(), nullptr);
    for (FHInvoiceTemplateColumnClass *column : columns)
        EXPECT_EQ(column->managedObjectContext(), nullptr);
    // Saving also checks that what remains can be stored, with no required link left pointing at a
    // removed record.
    ASSERT_TRUE(context->save());
}

TEST_F(TemplateTest, UpdateAfterInsertGivesTheFirstPage)
{
    FHInvoiceTemplateClass *t = newTemplate();
    EXPECT_TRUE(t->valueForKey(QStringLiteral("creationDate")).isValid());
    // The creation date is there as soon as the object is inserted, while the page with tag 0 is
    // expected only after this separate call.
    t->updateAfterInsert();
    EXPECT_EQ(tags(t), QList<qint64>{0});
}

// ---- Page size and positions ---------------------------------------------

TEST_F(TemplateTest, PageSizeComesFromTheStoredTextElseThePrintSettings)
{
    FHInvoiceTemplateClass *stored = newTemplate();
    stored->setValueForKey(QStringLiteral("{300, 50}"), QStringLiteral("size"));
    // The stored text decides here without regard to the paper of the print settings.
    EXPECT_EQ(stored->pageSize(), QSizeF(300, 50));

    FHInvoiceTemplateClass *tiny = newTemplate();
    context->processPendingChanges();
    platform::UndoManager *undo = context->undoManager();
    ASSERT_NE(undo, nullptr);
    // The insertion of the template has been processed above and its undo steps are dropped here,
    // so a later canUndo can only be caused by reading the page size.
    undo->removeAllActions();
    // A paper of 0 by 0 is unusable as a page, so pageSize falls back to 612 by 792 instead of
    // passing it on.
    FHInvoiceTemplateClass::setPaperSizeLookup([](platform::Context *) { return std::optional<QSizeF>(QSizeF(0, 0)); });
    EXPECT_EQ(tiny->pageSize(), QSizeF(612, 792));
    // Worked out, not stored: reading it changes nothing.
    EXPECT_EQ(tiny->valueForKey(QStringLiteral("size")).toString(), QString());
    context->processPendingChanges();
    EXPECT_FALSE(undo->canUndo());

    FHInvoiceTemplateClass *a4 = newTemplate();
    FHInvoiceTemplateClass::setPaperSizeLookup([](platform::Context *) { return std::optional<QSizeF>(QSizeF(595, 842)); });
    EXPECT_EQ(a4->pageSize(), QSizeF(595, 842));
    // Before the paper of the print settings changes, each template without
    // a size keeps the one it takes; from then on the stored text decides.
    context->processPendingChanges();
    // The insertion of this template is an undoable step of its own. It has to be cleared first,
    // or the canUndo check below would fail for the wrong reason.
    undo->removeAllActions();
    // Writes the size now in force, 595 by 842, into each template that has none. It has to run
    // before the lookup changes, because afterwards the old paper can no longer be asked for.
    FHInvoiceTemplateClass::keepPaperOfTemplatesWithoutSize(context.get());
    EXPECT_EQ(a4->valueForKey(QStringLiteral("size")).toString(), QStringLiteral("{595, 842}"));
    context->processPendingChanges();
    EXPECT_FALSE(undo->canUndo()) << "keeping the paper is no step of the user's";
    // A clearly different paper of 1 by 1 shows that the size is now taken from the stored text
    // and not from the lookup.
    FHInvoiceTemplateClass::setPaperSizeLookup([](platform::Context *) { return std::optional<QSizeF>(QSizeF(1, 1)); });
    EXPECT_EQ(a4->pageSize(), QSizeF(595, 842));
}

TEST_F(TemplateTest, RememberedPositionsKeepOneEntryPerType)
{
    FHInvoiceTemplateClass *t = newTemplate();
    // An unknown tag gives an empty rectangle, which callers cannot tell from a remembered empty
    // one.
    EXPECT_EQ(t->positionWithTag(5), QRectF());
    // Entries are a rectangle text, a "+" and the tag, joined by "|". The text holds tag 5 twice,
    // and one rectangle whose exponent "1e+2" contains the separator itself.
    t->setValueForKey(QStringLiteral("{{1, 2}, {3, 4}}+5|{{6, 7}, {8, 9}}+5|{{1e+2, 1}, {1, 1}}+3|{{0, 0}, {2, 2}}+4"),
                      QStringLiteral("positions"));
    // With two entries for one tag the first one wins.
    EXPECT_EQ(t->positionWithTag(5), QRectF(1, 2, 3, 4));
    // A rectangle text with a "+" of its own does not count.
    EXPECT_EQ(t->positionWithTag(3), QRectF());

    // Storing a position rewrites the whole text. Both entries of tag 5 go, the entry that could
    // not be read for tag 3 goes as well, tag 4 stays, and the new entry is put at the end.
    t->addPosition(QRectF(10, 20, 30, 40), 5);
    EXPECT_EQ(t->valueForKey(QStringLiteral("positions")).toString(),
              QStringLiteral("{{0, 0}, {2, 2}}+4|{{10, 20}, {30, 40}}+5"));
    EXPECT_EQ(t->positionWithTag(5), QRectF(10, 20, 30, 40));
    EXPECT_EQ(t->positionWithTag(4), QRectF(0, 0, 2, 2));
}

// ---- Titles, backgrounds, change notices ---------------------------------

TEST_F(TemplateTest, CoverTitleAndBackgroundDefaults)
{
    FHInvoiceTemplateClass *t = newTemplate();
    // The table's text, never its key.
    EXPECT_EQ(t->coverTitle(), QStringLiteral("Untitled"));
    t->setName(QStringLiteral("Sky"));
    EXPECT_EQ(t->coverTitle(), QStringLiteral("Sky"));
    EXPECT_EQ(t->bgColor(), platform::Color::white());
    EXPECT_EQ(t->bgColor2(), platform::Color::white());
    EXPECT_TRUE(t->bgImage().isNull());
    EXPECT_TRUE(t->coverImage().isNull());
    // Bytes that cannot be unarchived are treated like a missing colour and give the white
    // default.
    t->setValueForKey(QByteArray("not an archive"), QStringLiteral("backgroundColor"));
    EXPECT_EQ(t->bgColor(), platform::Color::white());

    // The cover image was null before this call. Afterwards it is a flipped image of 70 by 90,
    // although no thumbnail has been stored by the test.
    t->updateAfterInsert();
    const platform::Image cover = t->coverImage();
    ASSERT_TRUE(cover.isValid());
    EXPECT_TRUE(cover.isFlipped());
    EXPECT_EQ(cover.size(), QSizeF(70, 90));
}

TEST_F(TemplateTest, RenamingByUndoPostsNoStylesMenuNotice)
{
    FHInvoiceTemplateClass *t = newTemplate();
    context->processPendingChanges();
    platform::UndoManager *undo = context->undoManager();
    ASSERT_NE(undo, nullptr);
    // Leaves the rename as the only step on the stack, so the undo below reverses that and not the
    // insertion of the template.
    undo->removeAllActions();
    NotificationRecorder styles(FHTemplateNotifications::NeedsReloadInvoiceStylesMenu);
    // The explicit group closes the rename as one complete step before undo is called.
    undo->beginUndoGrouping();
    t->setName(QStringLiteral("Renamed"));
    undo->endUndoGrouping();
    context->processPendingChanges();
    EXPECT_EQ(styles.senders.size(), 1);
    undo->undo();
    context->processPendingChanges();
    EXPECT_NE(t->name(), QStringLiteral("Renamed"));
    // The count is still the one from setName: undo restores the old name without going through
    // the path that posts the notice.
    EXPECT_EQ(styles.senders.size(), 1);
}

TEST_F(TemplateTest, ThumbnailChangesTellTheEditorAboutTheTemplate)
{
    FHInvoiceTemplateClass *t = templateWithTags({0});
    FHInvoiceTemplatePageClass *page = t->getSortedPages().first();
    // Inserted straight into the context, so this page belongs to no template.
    auto *orphan = dynamic_cast<FHInvoiceTemplatePageClass *>(
        context->insertNewObjectForEntityForName(FHInvoiceTemplatePageClass::EntityName));
    NotificationRecorder previews(FHTemplateNotifications::PreviewImageChange);
    page->setValueForKey(QByteArray("tiff"), QStringLiteral("previewImageData"));
    orphan->setValueForKey(QByteArray("tiff"), QStringLiteral("previewImageData"));
    // Two pages changed but only one notice arrives, because the orphan has no template to name as
    // the sender.
    ASSERT_EQ(previews.senders.size(), 1);
    EXPECT_EQ(previews.senders.first(), t);

    // A page without thumbnail data shows the placeholder, not stored.
    const platform::Image placeholder = orphan->previewImageFlipped(false);
    EXPECT_EQ(placeholder.size(), QSizeF(70, 90));
    EXPECT_FALSE(placeholder.isFlipped());
    // The stored bytes cannot be read as an image. The placeholder stands in for them on screen
    // only, and the data stays as it was set.
    EXPECT_EQ(orphan->valueForKey(QStringLiteral("previewImageData")).toByteArray(), QByteArray("tiff"));
}

TEST_F(TemplateTest, TableStyleReachesOnlyTheTables)
{
    FHInvoiceTemplateClass *t = templateWithTags({0});
    FHInvoiceTemplatePageClass *page = t->getSortedPages().first();
    NotificationRecorder reload(FHTemplateNotifications::TableViewNeedsReload);
    page->tableStyleChanged(3);
    // With no elements on the page there is nothing to restyle, and no reload is posted.
    EXPECT_TRUE(reload.senders.isEmpty());

    FHInvoiceElementClass *text = page->newElement();
    FHInvoiceElementClass *items = page->newElement();
    items->setType(FHInvoiceElementClass::InvoiceItems);
    FHInvoiceElementClass *totals = page->newElement();
    totals->setType(FHInvoiceElementClass::TotalAmounts);
    page->tableStyleChanged(3);
    // The plain text element keeps its style of 0; only the items and totals tables take the 3.
    EXPECT_EQ(text->style(), 0);
    EXPECT_EQ(items->style(), 3);
    EXPECT_EQ(totals->style(), 3);
    // One reload for each of the two tables. The recorder was already running while the elements
    // were made, so creating them and setting their types must add nothing.
    EXPECT_EQ(reload.senders.size(), 2);
}

// ---- Archived element values ---------------------------------------------

TEST_F(TemplateTest, ElementArchivedValuesHaveTheirDefaultsAndNilRules)
{
    FHInvoiceElementClass *e = newElement(FHInvoiceElementClass::CustomText);
    EXPECT_EQ(e->bgColor(), platform::Color::calibratedRGB(0.416, 0.784, 0.902, 1.0));
    EXPECT_TRUE(e->imageToDraw().isNull());
    EXPECT_EQ(e->attributedString().string(), QString());
    // Without stored text the getter gives an empty styled text that is not null. The difference
    // matters because setting a null one clears the attribute, as checked at the end.
    EXPECT_FALSE(e->attributedString().isNull());

    // The first read of the attributes stores the default.
    EXPECT_FALSE(e->valueForKey(QStringLiteral("textAttributes")).isValid());
    // Unlike pageSize on a template, this getter writes: the default with the 12 point system font
    // is archived into the element, which therefore counts as changed.
    const platform::TextAttributes attributes = e->getAttributes();
    EXPECT_EQ(attributes.font, platform::Font::systemFont(12));
    EXPECT_TRUE(e->valueForKey(QStringLiteral("textAttributes")).isValid());

    e->setBgColor(platform::Color::red());
    // A null colour is ignored by the setter, so the red set before remains. The image setter
    // below follows the same rule.
    e->setBgColor(platform::Color());
    EXPECT_EQ(e->bgColor(), platform::Color::red());

    QImage pixels(4, 3, QImage::Format_ARGB32);
    pixels.fill(Qt::blue);
    e->setNewImage(platform::Image::fromQImage(pixels));
    e->setNewImage(platform::Image());
    ASSERT_TRUE(e->imageToDraw().isValid());
    EXPECT_EQ(e->imageToDraw().toQImage().pixelColor(1, 1), QColor(Qt::blue));

    platform::TextAttributes bold;
    bold.font = platform::Font::boldSystemFont(14);
    bold.color = platform::Color::darkGray();
    // Two runs with different attributes make the comparison cover the styling as well as the
    // characters.
    platform::StyledText text(QStringLiteral("Invoice "), bold);
    text.appendString(QStringLiteral("[INVOICE NUMBER]"), platform::TextAttributes());
    e->setAttributedString(text);
    EXPECT_EQ(e->attributedString(), text);
    ASSERT_TRUE(context->save());
    // The save has cleared the change flag. Setting an equal text must leave it clear, so the
    // setter has to compare before it writes; otherwise every redisplay of the same text would
    // dirty the document.
    e->setAttributedString(platform::StyledText(text));
    EXPECT_FALSE(e->hasChanges());
    // Here null does have a meaning: it removes the stored text, whereas a null colour or image
    // leaves the old value.
    e->setAttributedString(platform::StyledText());
    EXPECT_FALSE(e->valueForKey(QStringLiteral("text")).isValid());
}

// ---- Columns and lines -----------------------------------------------------

TEST_F(TemplateTest, ItemsTableColumnsFollowTheTaxSwitch)
{
    setTaxes(true);
    FHInvoiceElementClass *items = newElement(FHInvoiceElementClass::InvoiceItems);
    QList<FHInvoiceTemplateColumnClass *> columns = items->getColsArray();
    ASSERT_EQ(columns.size(), 9);
    EXPECT_EQ(numbers(columns), (QList<qint64>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(identifiers(columns), FHInvoiceElementClass::itemColumnIdentifiers(true));
    for (FHInvoiceTemplateColumnClass *c : columns) {
        SCOPED_TRACE(c->colID().toStdString());
        // These three discount columns exist from the start but are hidden, so they have records
        // and numbers without taking up width.
        const bool hidden = c->colID() == QLatin1String("_discount_") || c->colID() == QLatin1String("_discount_in_cash_")
            || c->colID() == QLatin1String("_unitprice_with_discount_");
        EXPECT_EQ(c->visible(), !hidden);
        EXPECT_EQ(c->getColumnAttributes().alignment,
                  c->colID() == QLatin1String("_sku_") ? TextAlignment::Left : TextAlignment::Right);
        EXPECT_EQ(c->element(), items);
    }
    EXPECT_EQ(columns.at(2)->name(), QStringLiteral("Units/Hours"));

    setTaxes(false);
    // The list has to be read again, since it is this call that brings the records in line with
    // the tax switch. It drops the tax column and closes the gap, so "_discount_" moves down to
    // number 3.
    columns = items->getColsArray();
    ASSERT_EQ(columns.size(), 8);
    EXPECT_FALSE(identifiers(columns).contains(QStringLiteral("_tax_")));
    EXPECT_EQ(numbers(columns), (QList<qint64>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(columns.at(3)->colID(), QStringLiteral("_discount_"));

    // Back on: the tax column returns at 3, dressed like the others.
    platform::TextAttributes serif;
    serif.font = platform::Font::named(QStringLiteral("Georgia"), 9);
    // Set while the tax column does not exist, so if the column has this font later, it was given
    // it on being created.
    items->setAttributes(serif);
    setTaxes(true);
    columns = items->getColsArray();
    ASSERT_EQ(columns.size(), 9);
    EXPECT_EQ(columns.at(3)->colID(), QStringLiteral("_tax_"));
    EXPECT_EQ(columns.at(3)->name(), QStringLiteral("Tax"));
    // The columns behind the returned tax column move up by one, which takes the last from 7 to 8.
    EXPECT_EQ(columns.at(8)->nr(), 8);
    // Reads the archived bytes of the column itself. getColumnAttributes would prove less, because
    // it can take the font from the element.
    const auto stored = FHArchivedValues::unarchiveTextAttributes(columns.at(3)->valueForKey(QStringLiteral("textAttributes")).toByteArray());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->font, serif.font);
}

TEST_F(TemplateTest, AStandardColumnDeletedElsewhereComesBack)
{
    setTaxes(false);
    FHInvoiceElementClass *items = newElement(FHInvoiceElementClass::InvoiceItems);
    QList<FHInvoiceTemplateColumnClass *> columns = items->getColsArray();
    context->deleteObject(columns.at(1));
    context->processPendingChanges();
    // Reading the columns finds the missing standard one and puts it back in its old place, with
    // the numbers again running from 0 to 7.
    columns = items->getColsArray();
    EXPECT_EQ(identifiers(columns), FHInvoiceElementClass::itemColumnIdentifiers(false));
    EXPECT_EQ(numbers(columns), (QList<qint64>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(TemplateTest, WithoutADocumentTaxesCountAsDisabled)
{
    // With an empty lookup no document can be asked about taxes, and the table gets the same 8
    // columns as with taxes switched off.
    QVModelServices::setDocumentLookup({});
    FHInvoiceElementClass *items = newElement(FHInvoiceElementClass::InvoiceItems);
    EXPECT_EQ(items->getColsArray().size(), 8);
}

TEST_F(TemplateTest, TotalsTableColumnsAndLines)
{
    FHInvoiceElementClass *totals = newElement(FHInvoiceElementClass::TotalAmounts);
    const QList<FHInvoiceTemplateColumnClass *> columns = totals->getColsArray();
    EXPECT_EQ(identifiers(columns), (QStringList{QStringLiteral("name"), QStringLiteral("value")}));
    EXPECT_EQ(columns.at(0)->getColumnAttributes().alignment, TextAlignment::Left);
    EXPECT_EQ(columns.at(1)->getColumnAttributes().alignment, TextAlignment::Right);

    // A totals table has two sets of records of the same class: columns, which belong to it as
    // their element, and lines, whose element link stays null. Code that goes from a record to its
    // element must allow for that.
    const QList<FHInvoiceTemplateColumnClass *> lines = totals->getRowsArray();
    QStringList titles;
    for (FHInvoiceTemplateColumnClass *line : lines) {
        titles << line->name();
        EXPECT_EQ(line->element(), nullptr);
        EXPECT_EQ(line->getColumnAttributes().alignment,
                  line->nr() == 0 ? TextAlignment::Left : TextAlignment::Right);
    }
    EXPECT_EQ(titles, (QStringList{"Subtotal", "Tax", "Tax 2", "Discount", "Total", "Paid", "Left"}));
    EXPECT_EQ(identifiers(lines), FHInvoiceElementClass::totalTableRowsIdentifiers());

    // Six good lines stay as they are.
    context->deleteObject(lines.at(5));
    context->processPendingChanges();
    // A missing line is not replaced as long as the remaining ones have known identifiers. This
    // differs from the items table, where a deleted standard column comes back.
    EXPECT_EQ(totals->getRowsArray().size(), 6);

    // A line of an unknown identifier makes all seven anew, dressed like an old one.
    const QList<FHInvoiceTemplateColumnClass *> six = totals->getRowsArray();
    // Centring is no default of any line, so it marks the old attributes. All six lines get it,
    // and the result does not depend on which one serves as the pattern.
    platform::TextAttributes centred;
    centred.alignment = TextAlignment::Center;
    for (FHInvoiceTemplateColumnClass *line : six)
        line->setColumnAttributes(centred);
    six.at(2)->setColID(QStringLiteral("_something_else_"));
    const QList<FHInvoiceTemplateColumnClass *> rebuilt = totals->getRowsArray();
    ASSERT_EQ(rebuilt.size(), 7);
    for (FHInvoiceTemplateColumnClass *line : rebuilt) {
        // The good lines are not reused: one bad identifier replaces the whole set with new
        // records. Pointers kept from an earlier call then refer to records outside the context.
        EXPECT_FALSE(six.contains(line));
        EXPECT_EQ(line->getColumnAttributes().alignment, TextAlignment::Center);
    }
    for (FHInvoiceTemplateColumnClass *old : six)
        EXPECT_EQ(old->managedObjectContext(), nullptr);
}

TEST_F(TemplateTest, WidthRuleBalancesTheVisibleWidths)
{
    struct Case {
        const char *what;
        QList<double> widths;
        QList<bool> visible;
        QList<double> expected;
    };
    // The first case has 30 + 40 = 70 behind the first column, which gets the other 30. In the
    // second the later columns need 120, so the walk goes 20, 80, then cuts 50 to 20 and leaves 0
    // for the last. In the fourth the hidden 90 is passed over and kept: 30 + 50 = 80, so 40
    // becomes 20 and 30 becomes 0.
    const QList<Case> cases = {
        {"room left: the first takes the rest", {50, 30, 40}, {true, true, true}, {30, 30, 40}},
        {"too wide: cut where 100 is reached", {20, 60, 50, 10}, {true, true, true, true}, {20, 60, 20, 0}},
        {"all hidden but the first", {10, 50, 70}, {true, false, false}, {100, 50, 70}},
        {"hidden records are skipped in the walk", {30, 90, 50, 40, 30}, {true, false, true, true, true}, {30, 90, 50, 20, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A custom text element is used because a table would restore its own standard columns on
        // each read and upset the given number of records.
        FHInvoiceElementClass *totals = newElement(FHInvoiceElementClass::CustomText);
        // A non-table element's columns are plain records: give it as many as needed.
        QList<FHInvoiceTemplateColumnClass *> records = totals->getColsArray();
        while (records.size() < c.widths.size()) {
            auto *r = dynamic_cast<FHInvoiceTemplateColumnClass *>(
                context->insertNewObjectForEntityForName(FHInvoiceTemplateColumnClass::EntityName));
            // The present size is the next free number, so each new record sorts behind the others
            // and matches the same index in the case data.
            r->setNr(records.size());
            totals->addRelatedObject(r, QStringLiteral("columns"));
            records = totals->getColsArray();
        }
        for (int i = 0; i < c.widths.size(); ++i) {
            records.at(i)->setWidth(c.widths.at(i));
            records.at(i)->setVisible(c.visible.at(i));
        }
        // Starts after the widths and visibilities are set, so the single reload expected below
        // belongs to the rebalancing.
        NotificationRecorder reload(FHTemplateNotifications::TableViewNeedsReload);
        totals->updateColumnsWidthsFromIndex();
        QList<double> widths;
        for (FHInvoiceTemplateColumnClass *r : totals->getColsArray())
            widths << r->width();
        EXPECT_EQ(widths, c.expected);
        EXPECT_EQ(reload.senders, QList<const void *>{totals});
    }
}

TEST_F(TemplateTest, ColumnTableDataSource)
{
    FHInvoiceElementClass *text = newElement(FHInvoiceElementClass::CustomText);
    EXPECT_EQ(text->numberOfRowsInTableView(), 0);

    FHInvoiceElementClass *totals = newElement(FHInvoiceElementClass::TotalAmounts);
    // For a totals table the rows of the editor are its seven lines, not its two columns.
    EXPECT_EQ(totals->numberOfRowsInTableView(), 7);
    EXPECT_FALSE(totals->tableViewShouldEditTableColumn(QStringLiteral("name"), 1));
    EXPECT_TRUE(totals->tableViewShouldEditTableColumn(QStringLiteral("name"), 0));
    EXPECT_EQ(totals->tableViewObjectValueForTableColumn(QStringLiteral("name"), 4).toString(), QStringLiteral("Total"));

    setTaxes(true);
    FHInvoiceElementClass *items = newElement(FHInvoiceElementClass::InvoiceItems);
    EXPECT_EQ(items->numberOfRowsInTableView(), 9);
    const QVariant title = items->tableViewObjectValueForTableColumn(QStringLiteral("name"), 1);
    // In an items table the title comes as styled text, here in white, while the totals title
    // above is read as a plain string.
    ASSERT_EQ(title.metaType(), QMetaType::fromType<platform::StyledText>());
    const platform::StyledText styled = title.value<platform::StyledText>();
    EXPECT_EQ(styled.string(), QStringLiteral("Description"));
    EXPECT_EQ(styled.attributesAt(0).color, platform::Color::deviceRGB(1, 1, 1, 1));
    // Both an unknown key and a row past the end give an invalid variant instead of failing.
    EXPECT_FALSE(items->tableViewObjectValueForTableColumn(QStringLiteral("noSuchKey"), 1).isValid());
    EXPECT_FALSE(items->tableViewObjectValueForTableColumn(QStringLiteral("name"), 99).isValid());

    NotificationRecorder reload(FHTemplateNotifications::TableViewNeedsReload);
    // The editor hands back styled text, but only its characters are kept as the name of the
    // column.
    items->tableViewSetObjectValue(QVariant::fromValue(platform::StyledText(QStringLiteral("Item"))),
                                   QStringLiteral("name"), 1);
    EXPECT_EQ(items->getColsArray().at(1)->name(), QStringLiteral("Item"));
    EXPECT_EQ(reload.senders.size(), 1);

    // Showing a column rebalances the widths; the reload is posted by both.
    QList<FHInvoiceTemplateColumnClass *> columns = items->getColsArray();
    for (FHInvoiceTemplateColumnClass *c : columns)
        c->setWidth(10);
    // Six columns were visible and this one makes seven. At 10 each they add up to 70, so
    // rebalancing has to find the missing 30 for the sum of 100.
    items->tableViewSetObjectValue(true, QStringLiteral("visible"), 4);
    EXPECT_TRUE(columns.at(4)->visible());
    double sum = 0;
    for (FHInvoiceTemplateColumnClass *c : columns)
        sum += c->visible() ? c->width() : 0;
    EXPECT_DOUBLE_EQ(sum, 100);
    // One reload came from the rename, and two more come from showing the column: one for the
    // changed value and one for the rebalancing.
    EXPECT_EQ(reload.senders.size(), 3);
    // Writing to an unknown key has to be tolerated; no result is checked, the call just has to
    // return.
    items->tableViewSetObjectValue(1, QStringLiteral("noSuchKey"), 1);
}

TEST_F(TemplateTest, ColumnAttributesTakeTheElementsFont)
{
    FHInvoiceElementClass *items = newElement(FHInvoiceElementClass::InvoiceItems);
    platform::TextAttributes none;
    // An element without a font makes the column fall back to 12 points, while the alignment to
    // the right is still found.
    items->setAttributes(none);
    FHInvoiceTemplateColumnClass *cost = items->getColsArray().last();
    const platform::TextAttributes bold = cost->getBoldColumnAttributes();
    EXPECT_TRUE(bold.font.isBold());
    EXPECT_DOUBLE_EQ(bold.font.pointSize(), 12);
    EXPECT_EQ(bold.alignment, TextAlignment::Right);

    platform::TextAttributes element;
    element.font = platform::Font::systemFont(9);
    element.alignment = TextAlignment::Center;
    items->setAttributes(element);
    const platform::TextAttributes effective = cost->getColumnAttributes();
    // Once the element has a font and an alignment, both show in the column: 9 points replaces the
    // fallback, and centring replaces the alignment to the right.
    EXPECT_DOUBLE_EQ(effective.font.pointSize(), 9);
    EXPECT_EQ(effective.alignment, TextAlignment::Center);
}

// ---- Deep copy -----------------------------------------------------------

TEST_F(TemplateTest, ACopiedTemplateSharesNothingWithItsOriginal)
{
    setTaxes(true);
    // Tags with gaps show whether the copy keeps them, since renumbering would turn them into 0,
    // 1, 2.
    FHInvoiceTemplateClass *original = templateWithTags({0, 2, 5});
    original->setName(QStringLiteral("Wave"));
    original->setValueForKey(FHArchivedValues::archiveColor(platform::Color::blue()), QStringLiteral("backgroundColor"));
    platform::ManagedObject *invoice = context->insertNewObjectForEntityForName(QStringLiteral("Invoice"));
    // Gives the original a link that must not be copied. An invoice belongs to one template, and
    // the copy has to start with none.
    invoice->setRelatedObject(original, QStringLiteral("template"));
    FHInvoiceTemplatePageClass *page = original->getSortedPages().at(1);
    FHInvoiceElementClass *items = page->newElement();
    items->setType(FHInvoiceElementClass::InvoiceItems);
    // The table made first gets the higher order number, so the sorted elements differ from the
    // order of creation.
    items->setOrderNr(2);
    // Called only to create the column records before the copy is made; the same goes for the
    // calls on the totals table below.
    items->getColsArray();
    FHInvoiceElementClass *totals = page->newElement();
    totals->setType(FHInvoiceElementClass::TotalAmounts);
    totals->setOrderNr(1);
    totals->getColsArray();
    totals->getRowsArray();
    context->processPendingChanges();

    FHInvoiceTemplateClass *copy = original->getCopy();
    ASSERT_NE(copy, nullptr);
    context->processPendingChanges();
    EXPECT_EQ(copy->name(), QStringLiteral("Wave"));
    EXPECT_EQ(copy->bgColor(), platform::Color::blue());
    EXPECT_EQ(tags(copy), (QList<qint64>{0, 2, 5}));
    EXPECT_EQ(copy->relatedObjectCount(QStringLiteral("invoices")), 0);
    EXPECT_EQ(original->relatedObjectCount(QStringLiteral("invoices")), 1);

    // Walk both trees: nothing of the copy belongs to the original.
    QSet<platform::ManagedObject *> originals;
    // Held in a std::function because the lambda calls itself. It follows only the relationships
    // that lead down the tree, so it does not climb back to an owner or stray to the invoice.
    std::function<void(platform::ManagedObject *, QSet<platform::ManagedObject *> &)> collect =
        [&](platform::ManagedObject *o, QSet<platform::ManagedObject *> &into) {
            into.insert(o);
            for (const char *key : {"pages", "elements", "columns", "rows"}) {
                // The entities have different relationships, so each key is checked before it is
                // followed.
                if (o->relationshipForKey(QLatin1String(key)))
                    for (platform::ManagedObject *child : o->relatedObjects(QLatin1String(key)))
                        collect(child, into);
            }
        };
    QSet<platform::ManagedObject *> copies;
    collect(original, originals);
    collect(copy, copies);
    // Equal counts show that nothing was left out, and the empty intersection that no record is
    // shared. Either check alone would miss the other mistake.
    EXPECT_EQ(originals.size(), copies.size());
    EXPECT_FALSE(originals.intersects(copies));

    FHInvoiceTemplatePageClass *pageCopy = copy->getSortedPages().at(1);
    const QList<FHInvoiceElementClass *> elements = pageCopy->getSortedElements();
    ASSERT_EQ(elements.size(), 2);
    EXPECT_EQ(elements.at(0)->type(), FHInvoiceElementClass::TotalAmounts);
    // Counts the relationship directly. The getters could create missing records while reading and
    // so hide an incomplete copy.
    EXPECT_EQ(elements.at(0)->relatedObjectCount(QStringLiteral("rows")), 7);
    EXPECT_EQ(elements.at(0)->relatedObjectCount(QStringLiteral("columns")), 2);
    EXPECT_EQ(elements.at(1)->getColsArray().size(), 9);

    // Changing the copy leaves the original alone.
    elements.at(1)->getColsArray().first()->setName(QStringLiteral("Code"));
    // The first column still has its standard title, so renaming its counterpart in the copy did
    // not reach it.
    EXPECT_EQ(items->getColsArray().first()->name(), QStringLiteral("SKU"));
    ASSERT_TRUE(context->save());
}

TEST_F(TemplateTest, APageCopiedOnItsOwnHasNoOwner)
{
    FHInvoiceTemplateClass *t = templateWithTags({0});
    FHInvoiceTemplatePageClass *copy = t->getSortedPages().first()->getCopy();
    ASSERT_NE(copy, nullptr);
    // A page copied by itself is not attached to the template it came from; whoever asks for the
    // copy has to give it an owner. Elements behave the same towards their page.
    EXPECT_EQ(copy->templateObject(), nullptr);
    FHInvoiceElementClass *element = newElement(FHInvoiceElementClass::Oval);
    FHInvoiceElementClass *elementCopy = element->getCopy();
    EXPECT_EQ(elementCopy->page(), nullptr);
    EXPECT_EQ(elementCopy->type(), FHInvoiceElementClass::Oval);
}
