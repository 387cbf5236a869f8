/*
 * Stores one template element's settings as key-value attributes and keeps its column and line
 * records fit for a table to show and edit. Colours, pictures, texts and text attributes pass
 * through FHArchivedValues as byte arrays. getColsArray() and getRowsArray() are more than
 * getters: they may insert, renumber or delete records before they return them sorted by nr. The
 * table data source methods go through these two, so a row index is a position in the repaired,
 * sorted list. Copying and describing read the relations through records() instead and repair
 * nothing.
 */
#include "templates/FHInvoiceElementClass.h"

#include "templates/FHArchivedValues.h"
#include "templates/FHColumnTableView.h"
#include "templates/FHGeometry.h"
#include "templates/FHInvoiceTemplateColumnClass.h"
#include "templates/FHInvoiceTemplatePageClass.h"
#include "templates/FHTemplateNotifications.h"

#include "kit/ZVFonts.h"
#include "model/QVDocumentService.h"
#include "model/QVModelServices.h"
#include "model/QVPreferences.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/StringTable.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Shadow.h"
#include "platform/store/Context.h"

#include <QSet>
#include <algorithm>

namespace {

// Has to equal the identifier in ItemColumns, because both the filter for the standard lists and
// the deletion in getColsArray() compare by text.
const QString TaxColumn = QStringLiteral("_tax_");
const QString TaxLine = QStringLiteral("_total_table_tax_");

// A stored record is matched to its entry by identifier, through its colID. After a change of
// identifier the old record would no longer match, and a new one would be added beside it.
struct ItemColumn {
    const char *identifier;
    const char *title;
    bool visible;
};

// The items table's columns in their standard order.
const ItemColumn ItemColumns[] = {
    {"_sku_", "SKU", true},
    {"_description_", "Description", true},
    {"_quantity_", "Units/Hours", true},
    {"_tax_", "Tax", true},
    {"_discount_", "Discount", false},
    {"_discount_in_cash_", "Discount In Cash", false},
    {"_unitprice_", "Unit Price", true},
    {"_unitprice_with_discount_", "Unit Price w. Discount", false},
    {"_cost_", "Cost", true},
};

// The index is the nr of a newly made line. getRowsArray() accepts stored lines if each colID is
// found here, so removing an entry causes the tables that use it to be rebuilt.
const char *const TotalLineIdentifiers[] = {
    "_total_table_subtotal_", "_total_table_tax_", "_total_table_tax2_", "_total_table_discount_",
    "_total_table_total_",    "_total_table_paid_", "_total_table_left_",
};
// Paired with TotalLineIdentifiers by index: getRowsArray() reads a title for each identifier, so
// both arrays need the same length and order.
const char *const TotalLineTitles[] = {"Subtotal", "Tax", "Tax 2", "Discount", "Total", "Paid", "Left"};

// Each word with its first letter in upper case and the rest in lower case.
QString capitalized(const QString &text)
{
    // Lowering everything first turns "TAX 2" into "Tax 2". White space alone starts a new word,
    // so "Units/Hours" would become "Units/hours".
    QString result = text.toLower();
    bool atWordStart = true;
    for (qsizetype i = 0; i < result.size(); ++i) {
        const QChar c = result.at(i);
        if (c.isSpace()) {
            atWordStart = true;
        } else if (atWordStart) {
            result[i] = c.toUpper();
            atWordStart = false;
        }
    }
    return result;
}

void sortByNr(QList<FHInvoiceTemplateColumnClass *> &records)
{
    // Stable, so records that share an nr keep the relative order they had in the relation.
    std::stable_sort(records.begin(), records.end(),
                     [](FHInvoiceTemplateColumnClass *a, FHInvoiceTemplateColumnClass *b) { return a->nr() < b->nr(); });
}

} // namespace

const QString FHInvoiceElementClass::EntityName = QStringLiteral("InvoiceElement");

FHInvoiceElementClass::FHInvoiceElementClass() = default;

FHInvoiceElementClass::~FHInvoiceElementClass()
{
    // Tells the view to let go of the element before its pointer dangles. The view has to be alive
    // here, so if it goes first, the pointer must have been cleared with setTableView(nullptr).
    if (m_tableView)
        m_tableView->elementWillGoAway(this);
}

int FHInvoiceElementClass::type() const
{
    return int(integerForKey(QStringLiteral("type")));
}

void FHInvoiceElementClass::setType(int type)
{
    setValueForKey(type, QStringLiteral("type"));
}

QRectF FHInvoiceElementClass::frame() const
{
    return FHGeometry::rectFromString(valueForKey(QStringLiteral("frame")).toString());
}

void FHInvoiceElementClass::setFrame(const QRectF &frame)
{
    setValueForKey(FHGeometry::stringFromRect(frame), QStringLiteral("frame"));
}

qint64 FHInvoiceElementClass::orderNr() const
{
    return integerForKey(QStringLiteral("orderNr"));
}

void FHInvoiceElementClass::setOrderNr(qint64 orderNr)
{
    setValueForKey(orderNr, QStringLiteral("orderNr"));
}

bool FHInvoiceElementClass::isHidden() const
{
    return valueForKey(QStringLiteral("isHidden")).toBool();
}

void FHInvoiceElementClass::setIsHidden(bool hidden)
{
    setValueForKey(hidden, QStringLiteral("isHidden"));
}

int FHInvoiceElementClass::style() const
{
    return int(integerForKey(QStringLiteral("style")));
}

void FHInvoiceElementClass::setStyle(int style)
{
    setValueForKey(style, QStringLiteral("style"));
}

// Null when no page is linked or the related object has another class, so callers have to check.
FHInvoiceTemplatePageClass *FHInvoiceElementClass::page() const
{
    return dynamic_cast<FHInvoiceTemplatePageClass *>(relatedObject(QStringLiteral("page")));
}

QStringList FHInvoiceElementClass::totalTableRowsIdentifiers()
{
    QStringList identifiers;
    for (const char *identifier : TotalLineIdentifiers)
        identifiers << QString::fromLatin1(identifier);
    return identifiers;
}

QStringList FHInvoiceElementClass::totalTableRowsTitles()
{
    QStringList titles;
    for (const char *title : TotalLineTitles)
        titles << platform::localized(QString::fromLatin1(title));
    return titles;
}

// Filters exactly as itemColumnTitles() does, so index i means the same column in both lists if
// both get the same flag. With taxes there are nine entries and _discount_ is at 4; without them
// there are eight and it moves to 3.
QStringList FHInvoiceElementClass::itemColumnIdentifiers(bool taxesEnabled)
{
    QStringList identifiers;
    for (const ItemColumn &column : ItemColumns) {
        if (taxesEnabled || TaxColumn != QLatin1String(column.identifier))
            identifiers << QString::fromLatin1(column.identifier);
    }
    return identifiers;
}

QStringList FHInvoiceElementClass::itemColumnTitles(bool taxesEnabled)
{
    QStringList titles;
    for (const ItemColumn &column : ItemColumns) {
        if (taxesEnabled || TaxColumn != QLatin1String(column.identifier))
            titles << platform::localized(QString::fromLatin1(column.title));
    }
    return titles;
}

platform::Color FHInvoiceElementClass::bgColor() const
{
    const platform::Color stored = FHArchivedValues::unarchiveColor(valueForKey(QStringLiteral("color")).toByteArray());
    // The default is returned without being written back, so the attribute stays as it was.
    return stored.isValid() ? stored : platform::Color::calibratedRGB(0.416, 0.784, 0.902, 1.0);
}

void FHInvoiceElementClass::setBgColor(const platform::Color &color)
{
    // An invalid colour leaves the stored one in place, so this method can't bring back the
    // default.
    if (!color.isValid())
        return;
    setValueForKey(FHArchivedValues::archiveColor(color), QStringLiteral("color"));
}

platform::Image FHInvoiceElementClass::imageToDraw() const
{
    return FHArchivedValues::unarchiveImage(valueForKey(QStringLiteral("image")).toByteArray());
}

void FHInvoiceElementClass::setNewImage(const platform::Image &image)
{
    // Neither an invalid picture nor one that archives to no bytes replaces the stored picture, so
    // this method can't clear it.
    if (!image.isValid())
        return;
    const QByteArray data = FHArchivedValues::archiveImage(image);
    if (!data.isEmpty())
        setValueForKey(data, QStringLiteral("image"));
}

platform::StyledText FHInvoiceElementClass::attributedString() const
{
    const platform::StyledText stored =
        FHArchivedValues::unarchiveStyledText(valueForKey(QStringLiteral("text")).toByteArray());
    return stored.isNull() ? platform::StyledText(QStringLiteral("")) : stored;
}

void FHInvoiceElementClass::setAttributedString(const platform::StyledText &text)
{
    // Null clears the attribute, while an empty but non-null text is archived like other text.
    if (text.isNull()) {
        setValueForKey(QVariant(), QStringLiteral("text"));
        return;
    }
    // Compares decoded texts rather than bytes and skips the write when they are equal, so setting
    // the same text again leaves the attribute untouched.
    const QByteArray current = valueForKey(QStringLiteral("text")).toByteArray();
    if (!current.isEmpty() && FHArchivedValues::unarchiveStyledText(current) == text)
        return;
    setValueForKey(FHArchivedValues::archiveStyledText(text), QStringLiteral("text"));
}

// Not const, because a read that finds no usable attributes writes the default, the system font at
// 12, into the store before returning it.
platform::TextAttributes FHInvoiceElementClass::getAttributes()
{
    if (const auto stored =
            FHArchivedValues::unarchiveTextAttributes(valueForKey(QStringLiteral("textAttributes")).toByteArray()))
        return *stored;
    platform::TextAttributes attributes;
    attributes.font = platform::Font::systemFont(12);
    setAttributes(attributes);
    return attributes;
}

void FHInvoiceElementClass::setAttributes(const platform::TextAttributes &attributes)
{
    setValueForKey(FHArchivedValues::archiveTextAttributes(attributes), QStringLiteral("textAttributes"));
}

// A missing document, missing preferences or a setting without a value counts as taxes off, and
// getColsArray() then deletes the tax column of an items table.
bool FHInvoiceElementClass::taxesEnabled() const
{
    QVDocumentService *document = QVModelServices::documentByContext(managedObjectContext());
    QVPreferences *preferences = document ? document->preferences() : nullptr;
    return preferences && preferences->taxesEnabled().value_or(false);
}

// Gives the records in relation order, not by nr, and skips objects of other classes. The list is
// the caller's own, so records can be unlinked or deleted while it is walked.
QList<FHInvoiceTemplateColumnClass *> FHInvoiceElementClass::records(const QString &key) const
{
    QList<FHInvoiceTemplateColumnClass *> result;
    for (platform::ManagedObject *object : relatedObjects(key)) {
        if (auto *record = dynamic_cast<FHInvoiceTemplateColumnClass *>(object))
            result.append(record);
    }
    return result;
}

// Fills in a new record but doesn't link it: the caller has to pass it to addRelatedObject() under
// "columns" or "rows". Null when the insertion yields no record of the expected class.
FHInvoiceTemplateColumnClass *FHInvoiceElementClass::insertColumn(int position, const QString &identifier,
                                                                  const QString &title, bool visible,
                                                                  const platform::TextAttributes &attributes)
{
    auto *record = dynamic_cast<FHInvoiceTemplateColumnClass *>(insertObjectOfEntity(FHInvoiceTemplateColumnClass::EntityName));
    if (!record)
        return nullptr;
    record->setNr(position);
    record->setVisible(visible);
    record->setName(title);
    record->setColID(identifier);
    record->setColumnAttributes(attributes);
    return record;
}

// Works by case. Without columns it creates the standard set for an items table, or name and value
// for another type. An items table that has columns is matched to the standard list by colID:
// positions are corrected, missing columns are added, and the tax column goes when taxes are off.
// Existing columns of another type are just sorted. A call made for reading can therefore change
// the store.
QList<FHInvoiceTemplateColumnClass *> FHInvoiceElementClass::getColsArray()
{
    if (!managedObjectContext())
        return {};
    const bool taxes = taxesEnabled();
    const QStringList identifiers = itemColumnIdentifiers(taxes);
    const QStringList titles = itemColumnTitles(taxes);
    // Applies to newly made records; a column that already exists keeps its own visible flag.
    static const QSet<QString> hidden = {QStringLiteral("_discount_"), QStringLiteral("_discount_in_cash_"),
                                         QStringLiteral("_unitprice_with_discount_")};
    const QString columnsKey = QStringLiteral("columns");

    QList<FHInvoiceTemplateColumnClass *> columns = records(columnsKey);
    if (columns.isEmpty()) {
        if (type() == InvoiceItems) {
            for (int i = 0; i < identifiers.size(); ++i) {
                if (auto *record = insertColumn(i, identifiers.at(i), titles.at(i), !hidden.contains(identifiers.at(i)),
                                                FHInvoiceTemplateColumnClass::defaultAttributesForPosition(i)))
                    addRelatedObject(record, columnsKey);
            }
        } else {
            const QString name = QStringLiteral("name");
            const QString value = QStringLiteral("value");
            if (auto *record = insertColumn(0, name, name, true, FHInvoiceTemplateColumnClass::defaultAttributesForPosition(0)))
                addRelatedObject(record, columnsKey);
            if (auto *record = insertColumn(1, value, value, true, FHInvoiceTemplateColumnClass::defaultAttributesForPosition(1)))
                addRelatedObject(record, columnsKey);
        }
    } else if (type() == InvoiceItems) {
        for (int i = 0; i < identifiers.size(); ++i) {
            FHInvoiceTemplateColumnClass *existing = nullptr;
            // Read anew for each identifier, as the loop itself may have added a record. If two
            // records share a colID, the first one found gets the position and the other keeps its
            // nr.
            for (FHInvoiceTemplateColumnClass *record : records(columnsKey)) {
                if (record->colID() == identifiers.at(i)) {
                    existing = record;
                    break;
                }
            }
            if (existing) {
                // Written on a difference alone, so a table already in order isn't touched. When
                // taxes go off, _discount_ moves from 4 to 3 here.
                if (existing->nr() != i)
                    existing->setNr(i);
                continue;
            }
            // A standard column deleted elsewhere comes back looking like
            // its neighbours.
            const QList<FHInvoiceTemplateColumnClass *> current = records(columnsKey);
            // The neighbour is the last record in relation order, which needn't be the one with
            // the highest nr.
            const platform::TextAttributes attributes = current.isEmpty()
                ? FHInvoiceTemplateColumnClass::defaultAttributesForPosition(i)
                : current.last()->getColumnAttributes();
            if (auto *record = insertColumn(i, identifiers.at(i), titles.at(i), !hidden.contains(identifiers.at(i)),
                                            attributes))
                addRelatedObject(record, columnsKey);
            processPendingChanges();
        }
        // The positions above came from the list without tax, so the tax record can now share its
        // nr with another: tax still has 3 while _discount_ was just given 3. It has to go before
        // the final sort.
        if (!taxes) {
            for (FHInvoiceTemplateColumnClass *record : records(columnsKey)) {
                if (record->colID() == TaxColumn) {
                    managedObjectContext()->deleteObject(record);
                    processPendingChanges();
                    break;
                }
            }
        }
    }
    QList<FHInvoiceTemplateColumnClass *> result = records(columnsKey);
    sortByNr(result);
    return result;
}

// Lines of a type other than totals are just sorted. A totals table keeps its lines if there are
// some and each colID is known, so a shorter set of known lines passes and isn't filled up.
// Otherwise the whole set is replaced by the seven standard lines.
QList<FHInvoiceTemplateColumnClass *> FHInvoiceElementClass::getRowsArray()
{
    platform::Context *context = managedObjectContext();
    if (!context)
        return {};
    const QString rowsKey = QStringLiteral("rows");
    QList<FHInvoiceTemplateColumnClass *> lines = records(rowsKey);
    if (type() != TotalAmounts) {
        sortByNr(lines);
        return lines;
    }
    const QStringList identifiers = totalTableRowsIdentifiers();
    // all_of() is true for an empty list, so emptiness needs its own test; without it a new totals
    // table would stay without lines. Positions aren't examined here, as sortByNr() follows.
    const bool inOrder = !lines.isEmpty() && std::all_of(lines.begin(), lines.end(), [&](FHInvoiceTemplateColumnClass *line) {
        return identifiers.contains(line->colID());
    });
    if (!inOrder) {
        std::optional<platform::TextAttributes> kept;
        if (!lines.isEmpty()) {
            // Has to be read before the old lines are deleted. The look of the last one passes to
            // all the new lines, while the old names, widths and visible flags are dropped.
            kept = lines.last()->getColumnAttributes();
            for (FHInvoiceTemplateColumnClass *line : lines) {
                // Unlinked before deletion, so that records() below doesn't return old lines
                // beside the new ones.
                removeRelatedObject(line, rowsKey);
                context->deleteObject(line);
            }
            processPendingChanges();
        }
        const QStringList titles = totalTableRowsTitles();
        for (int i = 0; i < identifiers.size(); ++i) {
            const platform::TextAttributes attributes =
                kept ? *kept : FHInvoiceTemplateColumnClass::defaultAttributesForPosition(i);
            if (auto *line = insertColumn(i, identifiers.at(i), capitalized(titles.at(i)), true, attributes))
                addRelatedObject(line, rowsKey);
        }
        lines = records(rowsKey);
    }
    sortByNr(lines);
    return lines;
}

QList<FHInvoiceTemplateColumnClass *> FHInvoiceElementClass::tableRecords()
{
    return type() == TotalAmounts ? getRowsArray() : getColsArray();
}

// Lets the first record take what the visible others leave of 100: with widths 40, 20 and 30 the
// others need 50, so the first becomes 50. When the others alone exceed 100, the visible records
// are cut from the end instead.
void FHInvoiceElementClass::updateColumnsWidthsFromIndex(int)
{
    const QList<FHInvoiceTemplateColumnClass *> list = tableRecords();
    if (!list.isEmpty()) {
        double rest = 0;
        for (qsizetype i = 1; i < list.size(); ++i) {
            if (list.at(i)->visible())
                rest += list.at(i)->width();
        }
        if (rest <= 100) {
            list.first()->setWidth(100 - rest);
        } else {
            // Walks from the front until 100 is used up. Widths 50, 60 and 50 become 50, 50 and 0:
            // the second is trimmed to what is left and the third gets nothing.
            double total = 0;
            bool reached = false;
            for (FHInvoiceTemplateColumnClass *record : list) {
                if (!record->visible())
                    continue;
                if (reached) {
                    record->setWidth(0);
                    continue;
                }
                const double width = record->width();
                // With >= a record that lands exactly on 100 keeps its width and still ends the
                // sharing, so later visible ones get 0.
                if (total + width >= 100) {
                    record->setWidth(100 - total);
                    reached = true;
                } else {
                    total += width;
                }
            }
        }
    }
    // Comes before the notification, so observers that read the records at once find the balanced
    // widths settled.
    processPendingChanges();
    platform::NotificationCenter::defaultCenter().postNotificationName(FHTemplateNotifications::TableViewNeedsReload, this);
}

// Walks lists of its own from records(), so the relations may change during the loops. Both
// relations are set to empty afterwards, which leaves no deleted record linked. Without a context
// nothing happens.
void FHInvoiceElementClass::deleteColumnsAndRows()
{
    platform::Context *context = managedObjectContext();
    if (!context)
        return;
    for (FHInvoiceTemplateColumnClass *column : records(QStringLiteral("columns"))) {
        column->setRelatedObject(nullptr, QStringLiteral("element"));
        context->deleteObject(column);
        context->processPendingChanges();
    }
    setRelatedObjects({}, QStringLiteral("columns"));
    for (FHInvoiceTemplateColumnClass *line : records(QStringLiteral("rows"))) {
        context->deleteObject(line);
        context->processPendingChanges();
    }
    setRelatedObjects({}, QStringLiteral("rows"));
}

int FHInvoiceElementClass::numberOfRowsInTableView() const
{
    // The const_cast is needed because the getters may repair the records: even asking for the
    // count can insert or delete some.
    auto *self = const_cast<FHInvoiceElementClass *>(this);
    if (type() == InvoiceItems)
        return int(self->getColsArray().size());
    if (type() == TotalAmounts)
        return int(self->getRowsArray().size());
    return 0;
}

bool FHInvoiceElementClass::tableViewShouldEditTableColumn(const QString &, int row)
{
    if (type() != TotalAmounts)
        return true;
    const QList<FHInvoiceTemplateColumnClass *> lines = getRowsArray();
    // The tax line is found by colID and not by position, because an accepted set of lines may be
    // shorter or in another order. A row outside the list counts as editable.
    return row < 0 || row >= lines.size() || lines.at(row)->colID() != TaxLine;
}

QVariant FHInvoiceElementClass::tableViewObjectValueForTableColumn(const QString &identifier, int row)
{
    const bool totals = type() == TotalAmounts;
    const QList<FHInvoiceTemplateColumnClass *> list = totals ? getRowsArray() : getColsArray();
    // hasAttribute() keeps a table column that the record doesn't know from reaching
    // valueForKey(); like a row out of range, it gives an invalid QVariant.
    if (row < 0 || row >= list.size() || !list.at(row)->hasAttribute(identifier))
        return QVariant();
    FHInvoiceTemplateColumnClass *record = list.at(row);
    // Outside a totals table the name leaves as styled text, so tableViewSetObjectValue() has to
    // be ready to get styled text back.
    if (!totals && identifier == QLatin1String("name")) {
        platform::TextAttributes attributes;
        attributes.font = ZVFonts::myriadProRegularWithSize(12);
        attributes.color = platform::Color::deviceRGB(1, 1, 1, 1);
        attributes.shadow = platform::Shadow(QSizeF(0, -1), 0, platform::Color::black());
        attributes.alignment = platform::TextAlignment::Left;
        return QVariant::fromValue(platform::StyledText(record->name(), attributes));
    }
    return record->valueForKey(identifier);
}

void FHInvoiceElementClass::tableViewSetObjectValue(const QVariant &value, const QString &identifier, int row)
{
    // Styled text is reduced to its characters before storing; other values, such as a width or a
    // flag, pass unchanged.
    QVariant plain = value;
    if (value.metaType() == QMetaType::fromType<platform::StyledText>())
        plain = value.value<platform::StyledText>().string();
    // Runs for a totals table too, where it creates the name and value columns if there are none.
    const QList<FHInvoiceTemplateColumnClass *> columns = getColsArray();
    const QList<FHInvoiceTemplateColumnClass *> list = type() == TotalAmounts ? getRowsArray() : columns;
    if (row >= 0 && row < list.size() && list.at(row)->hasAttribute(identifier)) {
        list.at(row)->setValueForKey(plain, identifier);
        // Both attributes change how the 100 is shared. Hiding a later column of width 30 in a
        // balanced table makes the first one grow by 30.
        if (identifier == QLatin1String("width") || identifier == QLatin1String("visible"))
            updateColumnsWidthsFromIndex(row);
    }
    // Posted even when the row or identifier was refused, so the table is asked to reload in that
    // case too.
    platform::NotificationCenter::defaultCenter().postNotificationName(FHTemplateNotifications::TableViewNeedsReload, this);
}

// Lines and columns get record copies of their own, so editing the copy leaves this element's
// records alone. A child whose getCopy() returns null is left out.
FHInvoiceElementClass *FHInvoiceElementClass::getCopy() const
{
    auto *copy = dynamic_cast<FHInvoiceElementClass *>(insertCopyOfStoredAttributes());
    if (!copy)
        return nullptr;
    for (FHInvoiceTemplateColumnClass *line : records(QStringLiteral("rows"))) {
        if (FHInvoiceTemplateColumnClass *lineCopy = line->getCopy())
            copy->addRelatedObject(lineCopy, QStringLiteral("rows"));
    }
    for (FHInvoiceTemplateColumnClass *column : records(QStringLiteral("columns"))) {
        if (FHInvoiceTemplateColumnClass *columnCopy = column->getCopy())
            copy->addRelatedObject(columnCopy, QStringLiteral("columns"));
    }
    return copy;
}

// Puts the children under the keys that initWithDescriptionDictionary() reads; an empty relation
// adds no key.
QVariantMap FHInvoiceElementClass::getDescriptionDict() const
{
    QVariantMap description = storedValuesDictionary();
    QVariantList columns;
    for (FHInvoiceTemplateColumnClass *column : records(QStringLiteral("columns")))
        columns.append(column->getDescriptionDict());
    if (!columns.isEmpty())
        description.insert(QStringLiteral("columns"), columns);
    QVariantList lines;
    for (FHInvoiceTemplateColumnClass *line : records(QStringLiteral("rows")))
        lines.append(line->getDescriptionDict());
    if (!lines.isEmpty())
        description.insert(QStringLiteral("rows"), lines);
    return description;
}

// Adds the described records to those already linked. On an element that has records,
// deleteColumnsAndRows() has to come first, or old and new ones stand side by side.
void FHInvoiceElementClass::initWithDescriptionDictionary(const QVariantMap &description)
{
    takeValuesFromDictionary(description);
    const auto build = [this, &description](const QString &key) {
        const QVariant children = description.value(key);
        // A missing key or a value that isn't a list adds nothing, while inside a list an entry
        // that isn't a map is skipped by itself.
        if (children.metaType().id() != QMetaType::QVariantList)
            return;
        for (const QVariant &child : children.toList()) {
            if (child.metaType().id() != QMetaType::QVariantMap)
                continue;
            auto *record =
                dynamic_cast<FHInvoiceTemplateColumnClass *>(insertObjectOfEntity(FHInvoiceTemplateColumnClass::EntityName));
            // Gives up on the rest of this list, since the next child would ask for the same
            // entity.
            if (!record)
                return;
            record->initWithDescriptionDictionary(child.toMap());
            addRelatedObject(record, key);
        }
    };
    build(QStringLiteral("rows"));
    build(QStringLiteral("columns"));
}
