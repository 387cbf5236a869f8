/*
 * Builds an invoice template from a JSON seed as a tree of store objects: the template, its pages,
 * their elements and, for tables, columns and lines. Control runs from buildTemplate through
 * buildElement to the two table methods, and each level links its new objects to the parent it was
 * given. Positions in the JSON arrays become page tags and order numbers, so the order of the seed
 * matters. An element reports a short reason, to which buildTemplate adds the template, page and
 * element. After a failure the objects already inserted remain in the context, so the caller has
 * to discard them.
 */
#include "StockTemplateBuilder.h"

#include "templates/FHArchivedValues.h"
#include "templates/FHGeometry.h"
#include "templates/FHInvoiceElementClass.h"
#include "templates/FHInvoiceTemplateColumnClass.h"

#include "platform/foundation/Date.h"
#include "platform/graphics/Font.h"
#include "platform/store/Context.h"

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>

using platform::ManagedObject;
using platform::TextAttributes;

namespace {

// The numbers are what the element's type attribute stores. They also have to agree with the cases
// of frameForBox and with the constants of FHInvoiceElementClass that buildElement compares
// against. Numbers left out here, such as 1, 7 and 10, cannot be made from a seed.
const QHash<QString, int> &typeNames()
{
    static const QHash<QString, int> names = {
        {"customText", 0},  {"totals", 2},          {"invoiceNumber", 3},   {"invoiceDate", 4},  {"dueDate", 5},
        {"yourInfo", 6},    {"logo", 8},            {"clientInfo", 9},      {"pageNumber", 11},  {"image", 12},
        {"items", 13},      {"comments", 14},       {"purchaseOrder", 15},  {"roundedRectangle", 20},
        {"rectangle", 21},  {"oval", 22},           {"line", 23},
    };
    return names;
}

// The element frame whose drawn content fills `box`: the invoice view insets
// texts, pictures, tables and shapes by different amounts.
QRectF frameForBox(int type, const QRectF &box)
{
    // Logos and images grow by 1 on each side: a box at 10, 10 of 100 by 50 gets a frame at 9, 9
    // of 102 by 52.
    switch (type) {
    case 8:
    case 12:
        return box.adjusted(-1, -1, 1, 1);
    // Totals and items gain 5 on the left and top and 7 on the right and bottom, so a box at 50,
    // 300 of 500 by 200 gets a frame at 45, 295 of 512 by 212.
    case 2:
    case 13:
        return QRectF(box.x() - 5, box.y() - 5, box.width() + 12, box.height() + 12);
    // Closed shapes gain 3 on the left, 4 on the right, 2 at the top and 4 at the bottom.
    case 20:
    case 21:
    case 22:
        return QRectF(box.x() - 3, box.y() - 2, box.width() + 7, box.height() + 6);
    // A line differs from the closed shapes only in height: it gains 3 at the bottom instead of 4.
    case 23:
        return QRectF(box.x() - 3, box.y() - 2, box.width() + 7, box.height() + 5);
    // The remaining types are text elements, which gain 8 on either side, 2 at the top and 4 at
    // the bottom: a box at 40, 40 of 200 by 20 gets a frame at 32, 38 of 216 by 26.
    default:
        return QRectF(box.x() - 8, box.y() - 2, box.width() + 16, box.height() + 6);
    }
}

// Takes what QColor reads, such as "#ff0000" or a colour name; with eight digits the alpha comes
// first. A text that is no colour gives a default Color and does not stop the build.
platform::Color colorFromText(const QString &text)
{
    const QColor color = QColor::fromString(text);
    if (!color.isValid())
        return platform::Color();
    return platform::Color::calibratedRGB(color.redF(), color.greenF(), color.blueF(), color.alphaF());
}

// No value means that the seed names no known alignment, which lets the caller keep the one it
// has.
std::optional<platform::TextAlignment> alignmentFromText(const QString &text)
{
    if (text == QLatin1String("left"))
        return platform::TextAlignment::Left;
    if (text == QLatin1String("right"))
        return platform::TextAlignment::Right;
    if (text == QLatin1String("center"))
        return platform::TextAlignment::Center;
    return std::nullopt;
}

// The attributes a seed object names, on top of `base`.
TextAttributes attributesFrom(const QJsonObject &seed, TextAttributes base)
{
    const QString fontName = seed.value(QStringLiteral("font")).toString();
    // The size falls back to that of the base font, so a seed that names only a font keeps the
    // size: with a 10 point base, a bold font comes out at 10 points too.
    const double size = seed.value(QStringLiteral("size")).toDouble(base.font.isNull() ? 10 : base.font.pointSize());
    if (!fontName.isEmpty()) {
        const platform::Font font = platform::Font::named(fontName, size);
        // A font that this system does not have is replaced by the system font at the same size,
        // so text is never left without a font on that account.
        base.font = font.isNull() ? platform::Font::systemFont(size) : font;
    } else if (!base.font.isNull() && seed.contains(QStringLiteral("size"))) {
        // With a size but no font name, the base font is kept and only resized.
        base.font = base.font.withSize(size);
    }
    // The presence of the key decides: a colour that cannot be read still replaces the base
    // colour, by the default Color.
    if (seed.contains(QStringLiteral("color")))
        base.color = colorFromText(seed.value(QStringLiteral("color")).toString());
    if (const auto alignment = alignmentFromText(seed.value(QStringLiteral("align")).toString()))
        base.alignment = alignment;
    return base;
}

} // namespace

StockTemplateBuilder::StockTemplateBuilder(platform::Context *context) : m_context(context) {}

ManagedObject *StockTemplateBuilder::insert(const QString &entity)
{
    return m_context->insertNewObjectForEntityForName(entity);
}

// Returns the template linked to all its pages, not yet saved, or null with the reason in `error`.
// The pointer must be valid, as it is written without a check.
ManagedObject *StockTemplateBuilder::buildTemplate(const QJsonObject &seed, QString *error)
{
    const QString name = seed.value(QStringLiteral("name")).toString();
    // Checked before the first insert, so a seed without a name leaves nothing in the context. The
    // later checks come after it.
    if (name.isEmpty()) {
        *error = QStringLiteral("a template without a name");
        return nullptr;
    }
    ManagedObject *t = insert(QStringLiteral("InvoiceTemplate"));
    t->setValueForKey(name, QStringLiteral("name"));
    const QDateTime created = QDateTime::fromString(seed.value(QStringLiteral("creationDate")).toString(), Qt::ISODate);
    if (!created.isValid()) {
        *error = QStringLiteral("template \"%1\": no valid creationDate").arg(name);
        return nullptr;
    }
    t->setValueForKey(QVariant::fromValue(platform::Date::fromDateTime(created)), QStringLiteral("creationDate"));
    // Without a size the template takes the paper of the print settings the
    // first time it is shown, so it suits US Letter and A4 alike.
    if (seed.contains(QStringLiteral("size"))) {
        // Width first, then height, as in [595, 842]. A missing entry counts as 0.
        const QJsonArray size = seed.value(QStringLiteral("size")).toArray();
        t->setValueForKey(FHGeometry::stringFromSize(QSizeF(size.at(0).toDouble(), size.at(1).toDouble())),
                          QStringLiteral("size"));
    }
    // Without a background this is an empty object, so type and angle become 0 and neither colour
    // is set.
    const QJsonObject background = seed.value(QStringLiteral("background")).toObject();
    t->setValueForKey(background.value(QStringLiteral("type")).toInt(0), QStringLiteral("backgroundType"));
    if (background.contains(QStringLiteral("color")))
        t->setValueForKey(FHArchivedValues::archiveColor(colorFromText(background.value(QStringLiteral("color")).toString())),
                          QStringLiteral("backgroundColor"));
    if (background.contains(QStringLiteral("color2")))
        t->setValueForKey(FHArchivedValues::archiveColor(colorFromText(background.value(QStringLiteral("color2")).toString())),
                          QStringLiteral("backgroundColor2"));
    t->setValueForKey(background.value(QStringLiteral("angle")).toInt(0), QStringLiteral("backgroundGradientAngle"));
    t->setValueForKey(0, QStringLiteral("backgroundImageType"));

    // The style for all elements of the template that do not name their own, or 1 when the seed
    // gives none.
    const int tableStyle = seed.value(QStringLiteral("tableStyle")).toInt(1);
    const QJsonArray pages = seed.value(QStringLiteral("pages")).toArray();
    if (pages.isEmpty()) {
        *error = QStringLiteral("template \"%1\": no pages").arg(name);
        return nullptr;
    }
    for (int p = 0; p < pages.size(); ++p) {
        ManagedObject *page = insert(QStringLiteral("InvoiceTemplatePage"));
        // Tags count from 0 in the order of the array, so moving a page in the seed changes its
        // tag.
        page->setValueForKey(p, QStringLiteral("tag"));
        page->setRelatedObject(t, QStringLiteral("template"));
        const QJsonArray elements = pages.at(p).toObject().value(QStringLiteral("elements")).toArray();
        for (int e = 0; e < elements.size(); ++e) {
            QString elementError;
            // The index serves both as the element's order number and as its place in the error
            // message.
            if (!buildElement(page, elements.at(e).toObject(), e, tableStyle, &elementError)) {
                *error = QStringLiteral("template \"%1\", page %2, element %3: %4").arg(name).arg(p).arg(e).arg(elementError);
                return nullptr;
            }
        }
    }
    return t;
}

bool StockTemplateBuilder::buildElement(ManagedObject *page, const QJsonObject &seed, int order, int tableStyle,
                                        QString *error)
{
    const QString typeName = seed.value(QStringLiteral("type")).toString();
    // This check has to come before the lookup: for an unknown name value() would return 0, which
    // is the number of customText.
    if (!typeNames().contains(typeName)) {
        *error = QStringLiteral("unknown type \"%1\"").arg(typeName);
        return false;
    }
    const int type = typeNames().value(typeName);
    const QJsonArray box = seed.value(QStringLiteral("box")).toArray();
    // A missing box reads as an empty array and is refused here as well.
    if (box.size() != 4) {
        *error = QStringLiteral("a box needs x, y, width and height");
        return false;
    }
    const QRectF content(box.at(0).toDouble(), box.at(1).toDouble(), box.at(2).toDouble(), box.at(3).toDouble());

    ManagedObject *element = insert(QStringLiteral("InvoiceElement"));
    element->setRelatedObject(page, QStringLiteral("page"));
    element->setValueForKey(type, QStringLiteral("type"));
    // The seed describes where the content shall appear; what is stored is the larger frame around
    // it. Storing the box itself would shift and shrink the drawn content.
    element->setValueForKey(FHGeometry::stringFromRect(frameForBox(type, content)), QStringLiteral("frame"));
    element->setValueForKey(order, QStringLiteral("orderNr"));
    // A style of the element's own wins over the template's table style, whatever the element's
    // type.
    element->setValueForKey(seed.value(QStringLiteral("style")).toInt(tableStyle), QStringLiteral("style"));

    // Attributes are layered: these defaults, then what the element names, then what a single run
    // of its text names.
    TextAttributes base;
    base.font = platform::Font::named(QStringLiteral("Helvetica"), 10);
    base.color = colorFromText(QStringLiteral("#222222"));
    base.alignment = platform::TextAlignment::Left;
    base = attributesFrom(seed, base);

    // The element's color attribute holds the fill. The seed's "color" is the colour of the text
    // and goes into the text attributes instead.
    if (seed.contains(QStringLiteral("fill")))
        element->setValueForKey(FHArchivedValues::archiveColor(colorFromText(seed.value(QStringLiteral("fill")).toString())),
                                QStringLiteral("color"));

    if (seed.contains(QStringLiteral("text"))) {
        platform::StyledText text;
        const QJsonValue runs = seed.value(QStringLiteral("text"));
        // A plain string is one run in the element's attributes. In a list, each run starts from
        // those attributes and not from the run before: after a run of 14 points, one without a
        // size is back at 10.
        if (runs.isString()) {
            text.appendString(runs.toString(), base);
        } else {
            for (const QJsonValue &run : runs.toArray()) {
                const QJsonObject r = run.toObject();
                text.appendString(r.value(QStringLiteral("text")).toString(), attributesFrom(r, base));
            }
        }
        element->setValueForKey(FHArchivedValues::archiveStyledText(text), QStringLiteral("text"));
    }

    if (type == FHInvoiceElementClass::InvoiceItems || type == FHInvoiceElementClass::TotalAmounts) {
        // The font and colour of a table are the element's; the columns keep
        // their alignment.
        TextAttributes tableAttributes;
        // Alignment is left out on purpose of the columns, so "align" in the seed of a table has
        // no effect on its cells.
        tableAttributes.font = base.font;
        tableAttributes.color = base.color;
        element->setValueForKey(FHArchivedValues::archiveTextAttributes(tableAttributes), QStringLiteral("textAttributes"));
        QStringList hidden;
        for (const QJsonValue &h : seed.value(QStringLiteral("hidden")).toArray())
            hidden << h.toString();
        if (type == FHInvoiceElementClass::InvoiceItems)
            buildItemColumns(element, seed.value(QStringLiteral("columns")).toObject(), hidden);
        else
            buildTotals(element, seed);
    }
    return true;
}

// Makes one column for each identifier the element class knows. Hidden ones are stored as well,
// with visible set to false, so numbers and order do not depend on what is shown.
void StockTemplateBuilder::buildItemColumns(ManagedObject *element, const QJsonObject &widths, const QStringList &hidden)
{
    // Identifiers and titles are paired by index, so both calls need the same argument.
    const QStringList identifiers = FHInvoiceElementClass::itemColumnIdentifiers(true);
    const QStringList titles = FHInvoiceElementClass::itemColumnTitles(true);
    // A line's own discount shows beside its tax, so that the client sees why
    // a line costs less than its quantity times its price; the discount in
    // cash and the discounted price would only say it again.
    static const QStringList hiddenByDefault = {QStringLiteral("_discount_in_cash_"),
                                                QStringLiteral("_unitprice_with_discount_")};
    for (int i = 0; i < identifiers.size(); ++i) {
        ManagedObject *column = insert(QStringLiteral("InvoiceTemplateColumn"));
        column->setValueForKey(identifiers.at(i), QStringLiteral("colID"));
        column->setValueForKey(titles.at(i), QStringLiteral("name"));
        column->setValueForKey(i, QStringLiteral("nr"));
        // The seed can hide further columns but cannot show the two that are hidden by default.
        const bool visible = !hiddenByDefault.contains(identifiers.at(i)) && !hidden.contains(identifiers.at(i));
        column->setValueForKey(visible, QStringLiteral("visible"));
        // Widths are looked up by column identifier; a column the seed does not mention gets 60.
        column->setValueForKey(float(widths.value(identifiers.at(i)).toDouble(60)), QStringLiteral("width"));
        // The second column takes the attributes of the first position; the others take those of
        // their own, so 0, 1, 2, 3 become 0, 0, 2, 3.
        column->setValueForKey(FHArchivedValues::archiveTextAttributes(
                                   FHInvoiceTemplateColumnClass::defaultAttributesForPosition(i == 1 ? 0 : i)),
                               QStringLiteral("textAttributes"));
        column->setRelatedObject(element, QStringLiteral("element"));
    }
}

// A totals table has two sets of objects of one entity: two columns for name and value, and a line
// for each kind of total. They differ in how they are linked to the element.
void StockTemplateBuilder::buildTotals(ManagedObject *element, const QJsonObject &seed)
{
    const QJsonArray widths = seed.value(QStringLiteral("columnWidths")).toArray();
    const char *const names[] = {"name", "value"};
    for (int i = 0; i < 2; ++i) {
        ManagedObject *column = insert(QStringLiteral("InvoiceTemplateColumn"));
        column->setValueForKey(QString::fromLatin1(names[i]), QStringLiteral("colID"));
        column->setValueForKey(QString::fromLatin1(names[i]), QStringLiteral("name"));
        column->setValueForKey(i, QStringLiteral("nr"));
        column->setValueForKey(true, QStringLiteral("visible"));
        // The seed gives these widths by position and not by identifier. A missing one becomes
        // 110, so [150] gives 150 and 110.
        column->setValueForKey(float(widths.at(i).toDouble(i == 0 ? 110 : 110)), QStringLiteral("width"));
        column->setValueForKey(FHArchivedValues::archiveTextAttributes(FHInvoiceTemplateColumnClass::defaultAttributesForPosition(i)),
                               QStringLiteral("textAttributes"));
        // The columns are linked through their element relationship, as in the items table.
        column->setRelatedObject(element, QStringLiteral("element"));
    }
    QStringList hiddenLines;
    for (const QJsonValue &h : seed.value(QStringLiteral("hiddenLines")).toArray())
        hiddenLines << h.toString();
    // As with the item columns, index i has to mean the same line in both lists.
    const QStringList identifiers = FHInvoiceElementClass::totalTableRowsIdentifiers();
    const QStringList titles = FHInvoiceElementClass::totalTableRowsTitles();
    for (int i = 0; i < identifiers.size(); ++i) {
        ManagedObject *line = insert(QStringLiteral("InvoiceTemplateColumn"));
        line->setValueForKey(identifiers.at(i), QStringLiteral("colID"));
        line->setValueForKey(titles.at(i), QStringLiteral("name"));
        line->setValueForKey(i, QStringLiteral("nr"));
        // Lines are hidden by identifier. An identifier that matches no line is passed over
        // without an error.
        line->setValueForKey(!hiddenLines.contains(identifiers.at(i)), QStringLiteral("visible"));
        line->setValueForKey(FHArchivedValues::archiveTextAttributes(FHInvoiceTemplateColumnClass::defaultAttributesForPosition(i)),
                             QStringLiteral("textAttributes"));
        // Lines go into rows, from the element's side. Setting their element relationship instead
        // would put them among the columns.
        element->addRelatedObject(line, QStringLiteral("rows"));
    }
}
