/*
 * These tests follow template elements and pages through their archived form: values are packed to
 * bytes, gathered into a description dictionary, archived for the clipboard, checked on the way
 * back and applied to a new object. Round trips show what must survive, and damaged input shows
 * what must be dropped. Reading is tolerant at the level of single keys, so one bad value costs
 * that value and not the whole description, whereas a colour, a styled text or a picture is
 * accepted or refused as a unit. The checks in FHTemplateDescriptions and the readers in
 * FHArchivedValues have to agree on what is readable.
 */
#include "TemplateTestSupport.h"

#include "templates/FHArchivedValues.h"
#include "templates/FHTemplateDescriptions.h"

#include "platform/foundation/Archive.h"
#include "platform/graphics/Font.h"

#include <QBuffer>
#include <QImageWriter>

using namespace templatetest;

namespace {

// A small TIFF built in memory serves as the page thumbnail. Tests call this again to get the
// expected bytes, so it has to produce the same data each time.
QByteArray tiffThumbnail()
{
    QImage image(7, 9, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "TIFF");
    return data;
}

} // namespace

TEST(FHArchivedValuesTest, ValuesSurviveTheirArchives)
{
    const platform::Color color = platform::Color::calibratedRGB(0.25, 0.5, 0.75, 0.5);
    EXPECT_EQ(FHArchivedValues::unarchiveColor(FHArchivedValues::archiveColor(color)), color);
    // An invalid colour is written as no bytes at all rather than as an archive holding nothing.
    EXPECT_TRUE(FHArchivedValues::archiveColor(platform::Color()).isEmpty());

    platform::TextAttributes attributes;
    attributes.font = platform::Font::named(QStringLiteral("Helvetica-Bold"), 11);
    attributes.color = platform::Color::darkGray();
    attributes.alignment = platform::TextAlignment::Center;
    attributes.underlineStyle = 1;
    attributes.shadow = platform::Shadow(QSizeF(0, -1), 2, platform::Color::black());
    const auto back = FHArchivedValues::unarchiveTextAttributes(FHArchivedValues::archiveTextAttributes(attributes));
    // The result is optional, so it has to be asserted before it is dereferenced below.
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, attributes);

    platform::StyledText text(QStringLiteral("Bill to\n"), attributes);
    // The second run has default attributes, which makes the text carry two different runs. That
    // shows the run boundary survives along with the characters.
    text.appendString(QStringLiteral("[CLIENT NAME]"), platform::TextAttributes());
    EXPECT_EQ(FHArchivedValues::unarchiveStyledText(FHArchivedValues::archiveStyledText(text)), text);
    // An empty string is a value of its own here and must come back equal, not as a failed read.
    const platform::StyledText empty(QStringLiteral(""));
    EXPECT_EQ(FHArchivedValues::unarchiveStyledText(FHArchivedValues::archiveStyledText(empty)), empty);
}

TEST(FHArchivedValuesTest, BrokenArchivesReadAsAbsent)
{
    const auto archive = [](const QVariantMap &map) { return platform::Archive::encode(map); };
    // Each entry breaks one rule: a component above 1, too few components, a component that is not
    // a number, and an archive whose kind is not a colour although its components are fine.
    const QVariantList bad = {
        QVariantMap{{"kind", "color"}, {"rgba", QVariantList{1, 2, 0, 1}}},
        QVariantMap{{"kind", "color"}, {"rgba", QVariantList{0.1, 0.2}}},
        QVariantMap{{"kind", "color"}, {"rgba", QVariantList{0.1, 0.2, "x", 1}}},
        QVariantMap{{"kind", "image"}, {"rgba", QVariantList{0.1, 0.2, 0.3, 1}}},
    };
    for (const QVariant &map : bad)
        EXPECT_FALSE(FHArchivedValues::unarchiveColor(archive(map.toMap())).isValid());
    EXPECT_FALSE(FHArchivedValues::unarchiveColor(QByteArray("junk")).isValid());

    // Runs that do not cover the text exactly spoil the whole text.
    const QVariantMap shortRuns{{"kind", "styledText"},
                                {"string", "abc"},
                                {"runs", QVariantList{QVariantMap{{"length", 2}, {"attributes", QVariantMap()}}}}};
    // The single run covers 2 of the 3 characters, so the reader gives back a null text instead of
    // one with an unformatted tail.
    EXPECT_TRUE(FHArchivedValues::unarchiveStyledText(archive(shortRuns)).isNull());
    const QVariantMap longRuns{{"kind", "styledText"},
                               {"string", "abc"},
                               {"runs", QVariantList{QVariantMap{{"length", 9}, {"attributes", QVariantMap()}}}}};
    // Here the run claims 9 characters of a text of 3; it is refused, not cut to fit.
    EXPECT_TRUE(FHArchivedValues::unarchiveStyledText(archive(longRuns)).isNull());

    // Attributes are judged one at a time, unlike runs: the font with a size of 1e9 is dropped,
    // while the alignment beside it is still read.
    const QVariantMap hugeFont{{"kind", "textAttributes"},
                               {"attributes", QVariantMap{{"font", QVariantMap{{"size", 1e9}}}, {"alignment", 2}}}};
    const auto attributes = FHArchivedValues::unarchiveTextAttributes(archive(hugeFont));
    ASSERT_TRUE(attributes);
    EXPECT_TRUE(attributes->font.isNull());
    EXPECT_EQ(attributes->alignment, platform::TextAlignment::Center);

    // The bytes under the png key have to be a PNG; another picture format's signature makes the
    // image null.
    const QVariantMap notPng{{"kind", "image"}, {"png", QByteArray("GIF89a...")}, {"size", QVariantList{1, 1}}};
    EXPECT_TRUE(FHArchivedValues::unarchiveImage(archive(notPng)).isNull());
}

TEST_F(TemplateTest, AnElementDescriptionSurvivesTheClipboard)
{
    FHInvoiceElementClass *totals = newElement(FHInvoiceElementClass::TotalAmounts);
    totals->setFrame(QRectF(300, 600, 260, 120));
    totals->setOrderNr(4);
    totals->setStyle(2);
    totals->getColsArray();
    const QList<FHInvoiceTemplateColumnClass *> lines = totals->getRowsArray();
    // Two rows are edited so that the comparison in the loop below covers a hidden row and a
    // changed width, not just rows as they were created.
    lines.at(3)->setVisible(false);
    lines.at(4)->setWidth(42.5);
    platform::TextAttributes big;
    big.font = platform::Font::systemFont(15);
    totals->setAttributes(big);

    const QVariantMap description = totals->getDescriptionDict();
    // No colour was set on the element, so the key is left out of the description altogether. A
    // reader can then tell an unset value from a set one.
    EXPECT_FALSE(description.contains(QStringLiteral("color")));
    EXPECT_EQ(description.value(QStringLiteral("rows")).toList().size(), 7);
    EXPECT_EQ(description.value(QStringLiteral("columns")).toList().size(), 2);

    const QByteArray payload = FHTemplateDescriptions::archivedDescription(description);
    ASSERT_FALSE(payload.isEmpty());
    const auto pasted = FHTemplateDescriptions::elementDescriptionFromData(payload);
    ASSERT_TRUE(pasted);

    // The copy is created on a page of a different template, so nothing it holds can come from the
    // source's own page.
    FHInvoiceElementClass *copy = templateWithTags({0})->getSortedPages().first()->newElement();
    copy->initWithDescriptionDictionary(*pasted);
    EXPECT_EQ(copy->type(), FHInvoiceElementClass::TotalAmounts);
    EXPECT_EQ(copy->frame(), QRectF(300, 600, 260, 120));
    EXPECT_EQ(copy->orderNr(), 4);
    EXPECT_EQ(copy->style(), 2);
    EXPECT_EQ(copy->getAttributes().font, big.font);
    // The new element keeps its own colour default: the source had none.
    EXPECT_FALSE(copy->valueForKey(QStringLiteral("color")).isValid());
    const QList<FHInvoiceTemplateColumnClass *> copied = copy->getRowsArray();
    ASSERT_EQ(copied.size(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(copied.at(i)->colID(), lines.at(i)->colID());
        EXPECT_EQ(copied.at(i)->name(), lines.at(i)->name());
        EXPECT_EQ(copied.at(i)->visible(), lines.at(i)->visible());
        EXPECT_EQ(copied.at(i)->width(), lines.at(i)->width());
        EXPECT_EQ(copied.at(i)->getColumnAttributes(), lines.at(i)->getColumnAttributes());
        // Pasting has to create new row records. If the copy shared the source's objects, editing
        // one element would change the other, and the value checks above would still pass.
        EXPECT_FALSE(lines.contains(copied.at(i)));
    }
    EXPECT_EQ(copy->getColsArray().size(), 2);
    // Saving shows that the context accepts the pasted element with its new rows and columns.
    ASSERT_TRUE(context->save());
}

TEST_F(TemplateTest, APageDescriptionBringsItsElementsAndThumbnail)
{
    FHInvoiceTemplateClass *t = templateWithTags({0, 1});
    FHInvoiceTemplatePageClass *page = t->getSortedPages().at(1);
    page->setValueForKey(tiffThumbnail(), QStringLiteral("previewImageData"));
    FHInvoiceElementClass *text = page->newElement();
    // The order numbers run against the order of creation: the text is made first but gets 2, the
    // line gets 1. The sorted elements of the copy must therefore begin with the line, which shows
    // that the numbers travel with the description.
    text->setOrderNr(2);
    text->setAttributedString(platform::StyledText(QStringLiteral("Thank you")));
    FHInvoiceElementClass *line = page->newElement();
    line->setType(FHInvoiceElementClass::Line);
    line->setOrderNr(1);
    line->setBgColor(platform::Color::gray());

    const QVariantMap description = page->getDescriptionDict();
    EXPECT_EQ(description.value(QStringLiteral("tag")).toLongLong(), 1);
    const auto pasted = FHTemplateDescriptions::pageDescriptionFromData(FHTemplateDescriptions::archivedDescription(description));
    ASSERT_TRUE(pasted);

    auto *copy = dynamic_cast<FHInvoiceTemplatePageClass *>(
        context->insertNewObjectForEntityForName(FHInvoiceTemplatePageClass::EntityName));
    // The new page is inserted straight into the context, so it has to be tied to its template by
    // hand before the description fills it.
    copy->setRelatedObject(t, QStringLiteral("template"));
    copy->initWithDescriptionDictionary(*pasted);
    EXPECT_EQ(copy->valueForKey(QStringLiteral("previewImageData")).toByteArray(), tiffThumbnail());
    const QList<FHInvoiceElementClass *> elements = copy->getSortedElements();
    ASSERT_EQ(elements.size(), 2);
    EXPECT_EQ(elements.at(0)->type(), FHInvoiceElementClass::Line);
    EXPECT_EQ(elements.at(0)->bgColor(), platform::Color::gray());
    EXPECT_EQ(elements.at(1)->attributedString().string(), QStringLiteral("Thank you"));
    // A text element had no column records, so its copy has none either.
    EXPECT_EQ(elements.at(1)->relatedObjectCount(QStringLiteral("columns")), 0);

    FHInvoiceTemplatePageClass *empty = templateWithTags({0})->getSortedPages().first();
    const QVariantMap emptyDescription = empty->getDescriptionDict();
    // A page without elements still writes the key with an empty list, so the key's presence does
    // not depend on the contents.
    ASSERT_TRUE(emptyDescription.contains(QStringLiteral("elements")));
    EXPECT_TRUE(emptyDescription.value(QStringLiteral("elements")).toList().isEmpty());
}

TEST_F(TemplateTest, UnknownKeysOfADictionaryHaveNoEffect)
{
    FHInvoiceElementClass *element = newElement(FHInvoiceElementClass::CustomText);
    // This dictionary reaches the element without passing the clipboard check, so the initialiser
    // has to cope by itself: it takes the type, ignores the key it does not know, and makes no
    // rows from a string.
    element->initWithDescriptionDictionary(QVariantMap{{"type", 20}, {"fromAnotherVersion", 7}, {"rows", "not a list"}});
    EXPECT_EQ(element->type(), 20);
    EXPECT_EQ(element->relatedObjectCount(QStringLiteral("rows")), 0);
}

TEST(FHTemplateDescriptionsTest, ClipboardDataIsCheckedKeyByKey)
{
    const QByteArray goodColor = FHArchivedValues::archiveColor(platform::Color::red());
    // Just style, color and one column come through. The others fail on their own: an unknown
    // type, a frame with nan, an order number given as text, bytes that are no archive, a colour
    // archive in the place of text attributes, a number in the place of a picture, and a key that
    // is not in use.
    const QVariantMap hostile{
        {"type", 99},
        {"frame", "{{1, 2}, {nan, 4}}"},
        {"style", 3},
        {"orderNr", "7"},
        {"isHidden", 1},
        {"color", goodColor},
        {"text", QByteArray("not an archive")},
        {"textAttributes", goodColor},
        {"image", 5},
        {"script", "rm -rf"},
        {"columns", QVariantList{QVariantMap{{"colID", "_sku_"}, {"nr", -4}, {"width", 1e300}, {"visible", true}},
                                 "junk"}},
    };
    const auto checked = FHTemplateDescriptions::elementDescriptionFromData(FHTemplateDescriptions::archivedDescription(hostile));
    ASSERT_TRUE(checked);
    // QVariantMap keeps its keys sorted, so the expected list is alphabetical and not in the order
    // of the input.
    EXPECT_EQ(checked->keys(), (QStringList{"color", "columns", "style"}));
    const QVariantList columns = checked->value(QStringLiteral("columns")).toList();
    ASSERT_EQ(columns.size(), 1);
    // Columns are filtered in the same way: the negative nr and the width of 1e300 go, the rest of
    // that column stays, and the list entry that is no dictionary disappears.
    EXPECT_EQ(columns.first().toMap(), (QVariantMap{{"colID", "_sku_"}, {"visible", true}}));

    struct Frame {
        const char *text;
        bool kept;
    };
    // Spaces and exponents are accepted, so the second frame reads as (1.5, 2, 300, 4). A missing
    // height, a negative width, a coordinate of 1e9 and an infinite one each cost the frame.
    for (const Frame &f : {Frame{"{{40, 700}, {200, 24}}", true}, Frame{" { {1.5,2} , {3e2,4} } ", true},
                           Frame{"{{1, 2}, {3}}", false}, Frame{"{{1, 2}, {-3, 4}}", false},
                           Frame{"{{1e9, 2}, {3, 4}}", false}, Frame{"{{inf, 2}, {3, 4}}", false}}) {
        SCOPED_TRACE(f.text);
        const QVariantMap out =
            FHTemplateDescriptions::sanitizedElementDescription(QVariantMap{{"frame", QString::fromLatin1(f.text)}, {"type", 23}});
        EXPECT_EQ(out.contains(QStringLiteral("frame")), f.kept);
        // The type beside a refused frame has to survive in every case.
        EXPECT_EQ(out.value(QStringLiteral("type")).toLongLong(), 23);
    }

    EXPECT_FALSE(FHTemplateDescriptions::elementDescriptionFromData(QByteArray("plain text")));
    // The archive itself is readable here, but it holds a list where a page description needs a
    // dictionary.
    EXPECT_FALSE(FHTemplateDescriptions::pageDescriptionFromData(platform::Archive::encode(QVariantList{1, 2})));
    const auto page = FHTemplateDescriptions::pageDescriptionFromData(
        platform::Archive::encode(QVariantMap{{"tag", 2}, {"previewImageData", QByteArray("no picture")}}));
    ASSERT_TRUE(page);
    // The unreadable thumbnail is dropped, and the elements key is added as an empty list although
    // the input had none.
    EXPECT_EQ(*page, (QVariantMap{{"tag", qint64(2)}, {"elements", QVariantList()}}));
}

// A template element pasted from the clipboard is checked from its picture's
// header, without decoding it; what the check keeps is what reads back.
TEST(FHArchivedValuesTest, ArchivedPicturesAreJudgedByTheirHeader)
{
    auto encodedAs = [](const QImage &image, const char *format) {
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        return data;
    };
    auto archivedPicture = [](const QByteArray &bytes) {
        // The stored size of 20 by 10 is separate from the pixels of the picture, which is 40 by
        // 20 in the cases below.
        return platform::Archive::encode(
            QVariantMap{{"kind", "image"}, {"png", bytes}, {"size", QVariantList{20, 10}}});
    };
    QImage picture(40, 20, QImage::Format_ARGB32);
    picture.fill(Qt::green);
    QByteArray wide = encodedAs(picture, "PNG");
    // The header's width (at 16) made 12001 pixels; its check sum (at 29) made good.
    wide[16] = 0, wide[17] = 0, wide[18] = char(0x2e), wide[19] = char(0xe1);
    // This is the CRC-32 that PNG uses, one bit at a time. The subtraction gives a mask of all
    // ones when the low bit is set and zero otherwise, so the polynomial is applied without a
    // branch. It runs over 17 bytes from offset 12, the chunk's type and its 13 data bytes, as the
    // PNG format requires.
    const auto crc = [](const QByteArray &bytes) {
        quint32 c = 0xffffffffu;
        for (const char byte : bytes) {
            c ^= quint8(byte);
            for (int bit = 0; bit < 8; ++bit)
                c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
        }
        return ~c;
    }(wide.mid(12, 17));
    // PNG stores the sum with the highest byte first, so byte 29 gets the top 8 bits. With a
    // matching sum, the width is what remains to refuse the picture for.
    for (int i = 0; i < 4; ++i)
        wide[29 + i] = char((crc >> (24 - 8 * i)) & 0xff);

    struct Case {
        const char *name;
        QByteArray data;
        bool readable;
    };
    const Case cases[] = {
        {"a PNG", archivedPicture(encodedAs(picture, "PNG")), true},
        {"a TIFF", archivedPicture(encodedAs(picture, "TIFF")), false},
        {"an SVG", archivedPicture("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"/>"), false},
        {"a PNG wider than a picture may be", archivedPicture(wide), false},
        {"no picture", archivedPicture("GIF89a..."), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Three paths must give one answer: the quick check, the actual reading, and the filter
        // for pasted elements. If the check accepted more than the reader, an element could keep a
        // picture that never shows.
        EXPECT_EQ(FHArchivedValues::isImageArchive(c.data), c.readable);
        EXPECT_EQ(FHArchivedValues::unarchiveImage(c.data).isValid(), c.readable);
        const QVariantMap element = FHTemplateDescriptions::sanitizedElementDescription(
            QVariantMap{{"type", FHInvoiceElementClass::ImageElement}, {"image", c.data}});
        EXPECT_EQ(element.contains(QStringLiteral("image")), c.readable);
    }
}
