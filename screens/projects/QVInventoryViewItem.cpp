/*
 * Edits one catalogue entry in a list row, or stands as the blank row from which a new entry is
 * made. setItem() decides between the two and reload() copies the entry into the fields; in the
 * other direction save() writes the fields to the entry, and the update methods then show the
 * stored values again. The state and the object belong together, and reading or writing goes
 * through liveEntry(), which gives null unless there is an entry still in its context.
 * createObject() is the step from blank row to entry. The row under the mouse is kept in one slot
 * shared by all rows.
 */
#include "screens/projects/QVInventoryViewItem.h"

#include "app/QVDocument.h"
#include "app/QVGlobal.h"
#include "controls/QVTaxField.h"
#include "controls/QVTextField.h"
#include "kit/QVMinusButton.h"
#include "kit/ZVConvert.h"
#include "kit/ZVFonts.h"
#include "kit/ZVFormatting.h"
#include "kit/ZVGraphics.h"
#include "kit/ZVLabel.h"
#include "kit/ZVTextField.h"
#include "model/QVCurrency.h"
#include "model/QVDecimalNumberBehavior.h"
#include "model/QVDatabase.h"
#include "model/QVInventory.h"
#include "model/QVTax.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/store/StoreValues.h"
#include "platform/store/TypedValues.h"
#include "kit/ZVButton.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "screens/projects/QVInventoryController.h"
#include "screens/projects/QVInventoryTypeSelection.h"
#include "screens/projects/QVInventoryView.h"

using platform::Color;
using platform::Decimal;

namespace {

// One slot for all rows, made at the first call. It is a weak pointer, so it does not keep a row
// alive.
QPointer<QVEditableRowItem> &enteredRow()
{
    static QPointer<QVEditableRowItem> row;
    return row;
}

const Color kText = Color::deviceRGB(59 / 255.0, 59 / 255.0, 59 / 255.0, 1);

void styleAmountLabel(ZVLabel *label)
{
    label->setFont(ZVFonts::helveticaWithSize(12));
    label->setColor(kText);
    label->setShadowColor(Color::white());
    label->setHorizontalAlignment(1);
}

} // namespace

QVInventoryViewItem::QVInventoryViewItem(const QRectF &frame) : QVEditableRowItem(frame)
{
    setFlipped(true);
    const double width = frame.width();

    // Placed from the right edge, unlike the other fields: in a row 900 wide it starts at 854 and
    // ends at 870, leaving 30 free.
    m_minusButton = new QVMinusButton(QRectF(width - 46, 10, 16, 16));
    m_minusButton->clickActions()->addTarget(this, &QVInventoryViewItem::deleteClicked);
    addSubview(m_minusButton);

    m_sku = new QVTextField(QRectF(47, 8, 99, 20));
    m_sku->setShowBorder(true);
    m_sku->field()->setColor(kText);
    addSubview(m_sku);

    m_name = new QVTextField(QRectF(167, 8, 99, 20));
    m_name->field()->setColor(kText);
    addSubview(m_name);

    m_type = new QVInventoryTypeSelection(QRectF(287, 8, 118, 20));
    addSubview(m_type);

    m_tax = new QVTaxField(QRectF(427, 8, 68, 28));
    addSubview(m_tax);

    m_discount = new QVTextField(QRectF(517, 8, 58, 20));
    m_discount->setShowBorder(true);
    m_discount->field()->setTextAlignment(1);
    m_discount->field()->setColor(kText);
    addSubview(m_discount);

    m_price = new QVTextField(QRectF(694, 8, 58, 20));
    m_price->setShowBorder(true);
    m_price->field()->setTextAlignment(1);
    m_price->field()->setColor(kText);
    addSubview(m_price);

    m_priceWithDiscount = new ZVLabel(QRectF(774, 0, 58, 35));
    styleAmountLabel(m_priceWithDiscount);
    addSubview(m_priceWithDiscount);
    m_discountInCash = new ZVLabel(QRectF(844, 0, 58, 35));
    styleAmountLabel(m_discountInCash);
    addSubview(m_discountInCash);

    connectTextField(m_sku);
    connectTextField(m_name);
    // The base pointer matches the member functions of the base class that are given as actions
    // below.
    QVEditableRowItem *row = this;
    m_type->becomeActiveActions()->addTarget(this, &QVInventoryViewItem::select);
    // The selector reports a pick even when the choice stays the same, so choosing the current
    // kind again also counts as an edit.
    m_type->typeChangedActions()->addTarget(row, &QVEditableRowItem::wasEdited);
    m_type->typeChangedActions()->addTarget(row, &QVEditableRowItem::dataChanged);

    connectNumberField(m_tax, &QVEditableRowItem::taxBeginEdit, &QVEditableRowItem::updateTax);
    m_tax->taxChangedActions()->addTarget(row, &QVEditableRowItem::dataChanged);
    connectNumberField(m_discount, &QVEditableRowItem::discountBeginEdit, &QVEditableRowItem::updateDiscount);
    connectNumberField(m_price, &QVEditableRowItem::priceBeginEdit, &QVEditableRowItem::updatePrice);

    // Holds only until setItem() or clearItem() sets the flag for what the row shows.
    m_edited = true;
    // Has to come after all fields are made, because it sets images and borders on them without
    // testing for null.
    updateStatus();
    updateKeyViews();
}

QVInventoryViewItem::~QVInventoryViewItem()
{
    // Empties the slot only if it holds this row; another row the mouse has entered since stays
    // recorded.
    if (enteredRow() == this)
        enteredRow() = nullptr;
}

// ---- the entry -----------------------------------------------------------------------

QVInventoryView *QVInventoryViewItem::tableView() const
{
    return qobject_cast<QVInventoryView *>(list());
}

void QVInventoryViewItem::setTableView(QVInventoryView *table)
{
    setList(table);
}

QVInventory *QVInventoryViewItem::entry() const
{
    return m_state == State::Object ? dynamic_cast<QVInventory *>(m_object) : nullptr;
}

// An entry that has lost its context, as after a delete, counts as none. The row then shows
// blanks, and save() and the update methods leave the object alone.
QVInventory *QVInventoryViewItem::liveEntry() const
{
    QVInventory *inventory = entry();
    return inventory && inventory->managedObjectContext() ? inventory : nullptr;
}

// The list is set before the item, since setItem() reloads the row at once and the amounts need
// the currency of the list's document. A table of another kind leaves the row without a list.
void QVInventoryViewItem::setRowItem(const QVariant &item, QVTableView *table, int row)
{
    setList(qobject_cast<QVInventoryView *>(table));
    m_tableIndex = row;
    setItem(item);
}

// Anything that is not an inventory entry, a null value included, makes this the placeholder.
void QVInventoryViewItem::setItem(const QVariant &item)
{
    // Only a row that showed an entry saves at the end of an edit without
    // typing; the placeholder always starts unedited, so that tabbing
    // through a blank row makes nothing.
    const bool showedEntry = m_state == State::Object;
    platform::ManagedObject *object = platform::StoreValues::toObject(item);
    if (object && dynamic_cast<QVInventory *>(object)) {
        m_state = State::Object;
        m_object = object;
        // Uses the state from before this call: going from one entry to another gives true, going
        // from the placeholder to an entry gives false.
        m_edited = showedEntry;
    } else {
        m_state = State::Placeholder;
        m_object = nullptr;
        m_edited = false;
    }
    reload();
}

// Unlike the placeholder, a cleared row cannot become an entry: createObject() turns this state
// away.
void QVInventoryViewItem::clearItem()
{
    m_state = State::Nothing;
    m_object = nullptr;
    m_edited = false;
    reload();
}

// Gives an empty code when the document, its database or the default currency is missing; the
// callers pass it on as it is.
QString QVInventoryViewItem::currencyCode() const
{
    QVDocument *document = rowDocument();
    QVDatabase *database = document ? document->database() : nullptr;
    QVCurrency *currency = database ? database->getDefaultCurrency() : nullptr;
    return currency ? currency->code() : QString();
}

// Reads the amounts from the entry, not from the fields, so a new price or discount must be stored
// before this is called.
void QVInventoryViewItem::showAmounts(QVInventory *inventory)
{
    const QString code = currencyCode();
    m_discountInCash->setText(ZVFormatting::decimalFormatter(inventory->discountInCash(), code));
    m_priceWithDiscount->setText(ZVFormatting::decimalFormatter(inventory->priceWithDiscount().value_or(Decimal()), code));
}

void QVInventoryViewItem::reload()
{
    QVInventory *inventory = liveEntry();
    if (!inventory) {
        // The cast gives the list a single element type, as the tax field is of a derived class.
        for (QVTextField *text : {m_sku, m_name, static_cast<QVTextField *>(m_tax), m_price, m_discount})
            text->field()->setText(QString());
        m_discountInCash->setText(QString());
        m_priceWithDiscount->setText(QString());
        return;
    }
    m_sku->field()->setText(inventory->sku());
    m_name->field()->setText(inventory->name());
    m_price->field()->setText(ZVFormatting::decimalFormatter(inventory->price().value_or(Decimal()), currencyCode()));
    m_discount->field()->setText(ZVFormatting::percentFormatter(inventory->discount().value_or(Decimal())));
    showAmounts(inventory);
    // An entry whose kind was never set shows as hours. Neither call reports a change, so filling
    // the row does not mark it as edited.
    if (inventory->isMaterial().value_or(false))
        m_type->selectQuantity();
    else
        m_type->selectHours();
    if (QVTax *tax = inventory->tax()) {
        m_tax->setSelectedTax(tax);
    } else {
        // The selection is cleared first and the custom rate written after it, so that the rate is
        // what the field ends up showing.
        m_tax->setSelectedTax(nullptr);
        m_tax->field()->setText(ZVFormatting::percentFormatter(inventory->customTax().value_or(Decimal())));
    }
    updateStatus();
}

// ---- editing ------------------------------------------------------------------------------

void QVInventoryViewItem::select(QObject *)
{
    // Selecting a row can make the list rebuild its rows and destroy this one, so the status is
    // updated only if it still exists.
    QPointer<QVInventoryViewItem> self(this);
    if (QVInventoryView *table = tableView())
        table->selectRowIndexes({int(m_tableIndex)}, false);
    if (self)
        updateStatus();
}

void QVInventoryViewItem::updateDiscount(QObject *)
{
    QVInventory *inventory = liveEntry();
    if (!inventory)
        return;
    // Replaces what was typed with the stored discount in percent form; an unset discount shows as
    // zero.
    m_discount->field()->setText(ZVFormatting::percentFormatter(inventory->discount().value_or(Decimal())));
    showAmounts(inventory);
}

void QVInventoryViewItem::updatePrice(QObject *)
{
    QVInventory *inventory = liveEntry();
    if (!inventory)
        return;
    m_price->field()->setText(ZVFormatting::decimalFormatter(inventory->price().value_or(Decimal()), currencyCode()));
    showAmounts(inventory);
}

void QVInventoryViewItem::updateTax(QObject *)
{
    QVInventory *inventory = liveEntry();
    if (!inventory)
        return;
    // The rate in force, whether it comes from a chosen tax or a custom rate. The two amount
    // labels are not refreshed, since they show only discount figures.
    const Decimal rate = inventory->taxValue().value_or(Decimal());
    m_tax->field()->setText(ZVFormatting::percentFormatter(rate));
}

// Turns the placeholder into an entry of the list's document, fills it from the fields and puts it
// in the blank row's place. Without a database or a list, or if no entry can be made, the row
// stays a placeholder.
void QVInventoryViewItem::createObject()
{
    if (m_state != State::Placeholder)
        return;
    // The entry belongs to the document of the list the row is in, which
    // need not be the document the user looks at (the preferences window
    // may show another one).
    QVDocument *document = rowDocument();
    QVDatabase *database = document ? document->database() : nullptr;
    QVInventoryView *table = tableView();
    if (!database || !table)
        return;
    QPointer<QVInventoryViewItem> self(this);
    // Cleared before the entry is made. A reload of the list begins with deleteNewlyAddedRow(),
    // which must not find this row still marked as new.
    table->setNewlyAddedRowIndex(QVTableView::NotFound);
    QVInventory *inventory = database->createInventory();
    if (!inventory)
        return;
    // The blank row is the null value among the display items. Its position is taken before
    // save(), which may set off changes in the list, and is -1 if there is none.
    const qsizetype index = table->displayItems().indexOf(QVariant());
    // Must be set before save(), which finds its entry through liveEntry() and would write nothing
    // in the placeholder state.
    m_state = State::Object;
    m_object = inventory;
    // An entry whose tax was left alone is charged the document's first tax,
    // the one its tax menus offer first, where its field could charge it (a
    // negative one is a second tax's withholding, never a line's).
    if (!m_tax->selectedTax() && m_tax->field() && m_tax->field()->text().trimmed().isEmpty()) {
        const QList<QVTax *> taxes = database->getTaxes();
        QVTax *first = taxes.isEmpty() ? nullptr : taxes.constFirst();
        // Only the first tax is considered. If it is -15 and the field takes no negative rates,
        // none is selected, even if the second is 20. A first tax without a value counts as zero
        // and is taken.
        if (first && (m_tax->allowsNegativeRates() || !first->value().value_or(platform::Decimal()).isNegative()))
            m_tax->setSelectedTax(first);
    }
    save();
    if (!self || !table)
        return;
    if (index >= 0)
        table->replaceObjectAtIndex(int(index), platform::StoreValues::fromObject(inventory));
    // Runs after the replacement, so that the new entry is in the list when the indexes are
    // written.
    table->saveSortIndexes();
}

void QVInventoryViewItem::save()
{
    QVInventory *inventory = liveEntry();
    if (!inventory)
        return;
    // Only what the user changed is written, as the user's even as the
    // entry holds it; the other fields only show what the entry holds (a
    // discount of none shows as 0 %, a price in the currency's writing).
    {
        // Each field has its own block, so this marker ends at the brace and does not reach the
        // next field's setter.
        platform::UserValue user(inventory, changedByUser(m_sku));
        inventory->setSku(m_sku->field()->text());
    }
    {
        platform::UserValue user(inventory, changedByUser(m_name));
        inventory->setName(m_name->field()->text());
    }
    {
        platform::UserValue user(inventory, changedByUser(m_price));
        // The price is parsed from the text in the field and rounded for the document's default
        // currency before it is stored.
        inventory->setPrice(QVDecimalNumberBehavior::roundedToCurrency(
            ZVConvert::decimalNumberFromString(m_price->field()->text()), currencyCode()));
    }
    {
        platform::UserValue user(inventory, changedByUser(m_discount));
        inventory->setDiscount(discountFromText(m_discount->field()->text()));
    }
    {
        platform::UserValue user(inventory, changedByUser(m_tax));
        // An entry has either a chosen tax or a custom rate. Storing one resets the other, and
        // reload() relies on this when it looks at tax() first and at the custom rate only without
        // one.
        if (QVTax *tax = m_tax->selectedTax()) {
            inventory->setCustomTax(Decimal());
            inventory->setTax(tax);
        } else {
            inventory->setCustomTax(taxRateFromText(m_tax->field()->text()));
            inventory->setTax(nullptr);
        }
    }
    {
        platform::UserValue user(inventory, changedByUser(m_type));
        inventory->setIsMaterial(m_type->quantitySelected());
    }
}

void QVInventoryViewItem::deleteClicked(QObject *)
{
    // Removing the row can destroy this editor and, in turn, the list. The index is therefore
    // copied beforehand, the list is held weakly, and no member is used after the removal.
    QPointer<QVInventoryView> table = tableView();
    if (!table)
        return;
    const int row = int(m_tableIndex);
    table->removeRows({row});
    if (table)
        table->reloadFromController();
}

// ---- look ------------------------------------------------------------------------------------

void QVInventoryViewItem::updateStatus()
{
    // The whole look follows the highlight: a row that is not highlighted has no borders, no tax
    // image and no usable minus button, and reads as plain text.
    const bool active = isHighlighted();
    m_minusButton->setHidden(!active);
    m_minusButton->setDisabled(!active);
    if (active) {
        m_minusButton->setImage(platform::Image::named(QStringLiteral("minusButton.png")));
        m_minusButton->setPressedImage(platform::Image::named(QStringLiteral("minusButtonPressed.png")));
        m_tax->button()->setImage(platform::Image::named(QStringLiteral("taxButton.png")));
        m_tax->button()->setPressedImage(platform::Image::named(QStringLiteral("taxButtonPressed.png")));
    } else {
        m_minusButton->setImage(platform::Image::named(QStringLiteral("minusButtonDisabled.png")));
        m_minusButton->setPressedImage(platform::Image::named(QStringLiteral("minusButtonDisabled.png")));
        m_tax->button()->setImage(platform::Image());
        m_tax->button()->setPressedImage(platform::Image());
    }
    for (QVTextField *text : {m_sku, m_name, m_price, m_discount, static_cast<QVTextField *>(m_tax)})
        text->setShowBorder(active);
    m_type->setShowBorder(active);
    update();
    // Runs last, because hiding or showing the minus button changes which views can be seen.
    updateKeyViews();
}

void QVInventoryViewItem::updateKeyViews()
{
    // Tab follows the fields as they are seen, also after the user moved or
    // hid columns.
    recalculateKeyViewLoop();
}

// Hands the base class the shared slot itself, by reference, so that a change made there is seen
// by the two static methods below.
QPointer<QVEditableRowItem> &QVInventoryViewItem::enteredRowSlot() const
{
    return enteredRow();
}

QVInventoryViewItem *QVInventoryViewItem::mouseEnteredView()
{
    // The slot is typed for the base class, so a row of another kind in it gives null here.
    return qobject_cast<QVInventoryViewItem *>(enteredRow().data());
}

// Does nothing when another row has been entered in the meantime, so a late call for an old row
// does not wipe out the new one.
void QVInventoryViewItem::resetMouseEnteredViewIfNeeded(QVInventoryViewItem *view)
{
    if (enteredRow() == view)
        enteredRow() = nullptr;
}

void QVInventoryViewItem::drawRect(const QRectF &)
{
    drawRow(true, 0);
}
