/*
 * Shows one invoice line as a table row and writes back what the user types in it. setRowItem
 * hands over a line or a blank value, and setItem and reload fill the fields from it. Typing is
 * recorded by wasEdited; when a field ends editing, dataChanged turns a blank row into a real line
 * through createObject, and save then writes the typed fields to the model. typeChanged and
 * createFromEntry swap the line for another object in both the list and the row. These steps
 * change the list that holds the row, so several methods watch themselves through a QPointer and
 * stop if the row has gone.
 */
#include "screens/invoices/QVInvoiceViewItem.h"

#include "app/QVDocument.h"
#include "app/QVGlobal.h"
#include "controls/QVItemsPopUp.h"
#include "controls/QVQuantityField.h"
#include "controls/QVTaxField.h"
#include "controls/QVTextField.h"
#include "controls/QVTimeTextField.h"
#include "kit/QVMinusButton.h"
#include "kit/ZVActionList.h"
#include "kit/ZVButton.h"
#include "kit/ZVConvert.h"
#include "kit/ZVDate.h"
#include "kit/ZVFonts.h"
#include "kit/ZVFormatting.h"
#include "kit/ZVFunctions.h"
#include "kit/ZVGraphics.h"
#include "kit/ZVLabel.h"
#include "kit/ZVTextField.h"
#include "model/QVCurrency.h"
#include "model/QVDatabase.h"
#include "model/QVDecimalNumberBehavior.h"
#include "model/QVInventory.h"
#include "model/QVInvoice.h"
#include "model/QVMaterial.h"
#include "model/QVTax.h"
#include "model/QVTimer.h"
#include "platform/foundation/NumberFormatter.h"
#include "platform/foundation/StringTable.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/store/Context.h"
#include "platform/store/StoreValues.h"
#include "platform/ui/Window.h"
#include "screens/invoices/QVInvoiceInfoTotalView.h"
#include "screens/invoices/QVInvoiceView.h"

using platform::Color;
using platform::Decimal;
using platform::Image;
using platform::View;

namespace {

// The one row under the mouse, shared by all rows. A QPointer turns null when that row is
// destroyed, so hoveredRow never returns a dangling pointer.
QPointer<QVInvoiceViewItem> g_hoveredRow;

Color grey()
{
    return Color::deviceRGB(59 / 255.0, 59 / 255.0, 59 / 255.0, 1);
}

// The label is added to the row before it is returned, so the caller only keeps the pointer and
// must not add it a second time.
ZVLabel *makeRowLabel(View *row, const QRectF &frame, const platform::Font &font, unsigned long alignment)
{
    auto *label = new ZVLabel(frame);
    label->setFont(font);
    label->setColor(grey());
    label->setShadowColor(Color::white());
    label->setHorizontalAlignment(alignment);
    label->setAutoresizingMask(View::MaxXMargin | View::MaxYMargin);
    row->addSubview(label);
    return label;
}

// Colour and alignment belong to the inner text field, which may be absent; the border and the
// frame belong to the outer control.
QVTextField *makeField(View *row, const QRectF &frame, bool border, unsigned long alignment)
{
    auto *field = new QVTextField(frame);
    field->setShowBorder(border);
    field->setAutoresizingMask(View::MaxXMargin | View::MaxYMargin);
    if (ZVTextField *inner = field->field()) {
        inner->setColor(grey());
        inner->setTextAlignment(alignment);
    }
    row->addSubview(field);
    return field;
}

} // namespace

// Builds the controls first and connects their actions afterwards, because the connections reach
// through the controls to their inner text fields. Some frames coincide: added, updated and sku
// all start at x 47, discount and price both at x 448. These rectangles are therefore starting
// positions and not a layout in which every column can be seen at once.
QVInvoiceViewItem::QVInvoiceViewItem(const QRectF &frame) : ZVView(frame)
{
    // With flipped coordinates y grows downwards, so the small y values below are distances from
    // the top of the row.
    setFlipped(true);
    const double w = frame.width();
    // Placed from the right edge of the initial width: a row 900 wide puts the button at x 854.
    // The margins set below do not make it follow the right edge when the row is widened later.
    m_minusButton = new QVMinusButton(QRectF(w - 46, 10, 16, 16));
    m_minusButton->setImage(Image::named(QStringLiteral("minusButton.png")));
    m_minusButton->setPressedImage(Image::named(QStringLiteral("minusButtonPressed.png")));
    m_minusButton->setAutoresizingMask(MaxXMargin | MaxYMargin);
    addSubview(m_minusButton);
    m_minusButton->clickActions()->addTarget(this, &QVInvoiceViewItem::deleteClicked);

    m_added = makeRowLabel(this, QRectF(47, 7, 99, 20), ZVFonts::lucidaGrandeWithSize(12), 2);
    m_updated = makeRowLabel(this, QRectF(47, 7, 99, 20), ZVFonts::lucidaGrandeWithSize(12), 2);
    m_sku = makeField(this, QRectF(47, 7, 99, 20), false, 0);
    m_quantity = new QVQuantityField(QRectF(156, 7, 118, 20));
    m_quantity->setAutoresizingMask(MaxXMargin | MaxYMargin);
    addSubview(m_quantity);
    m_name = makeField(this, QRectF(281, 7, 156, 20), false, 0);
    m_discount = makeField(this, QRectF(448, 7, 79, 20), true, 1);
    m_discountInCash = makeRowLabel(this, QRectF(774, 0, 58, 35), ZVFonts::helveticaWithSize(12), 1);
    m_price = makeField(this, QRectF(448, 7, 79, 20), true, 1);
    m_priceWithDiscount = makeRowLabel(this, QRectF(844, 0, 58, 35), ZVFonts::helveticaWithSize(12), 1);
    m_tax = new QVTaxField(QRectF(536, 7, 68, 28));
    m_tax->setAutoresizingMask(MaxXMargin | MaxYMargin);
    if (ZVTextField *inner = m_tax->field())
        inner->setTextAlignment(1);
    addSubview(m_tax);
    m_total = makeRowLabel(this, QRectF(614, 0, 118, 35), ZVFonts::helveticaBoldWithSize(14), 1);
    // As the totals under the lines: a long amount shrinks rather than lose its digits.
    m_total->setAutosizeToSize(QVInvoiceInfoTotalView::AmountSmallestSize);
    for (ZVLabel *amount : {m_total, m_discountInCash, m_priceWithDiscount})
        amount->setShowsNumber(true);

    // Leaving the sku field both saves the row and closes the chooser, while each change of its
    // text marks the row as edited and opens or refilters the chooser.
    if (ZVTextField *f = inner(m_sku)) {
        f->endEditingActions()->addTarget(this, &QVInvoiceViewItem::dataChanged);
        f->endEditingActions()->addTarget(this, &QVInvoiceViewItem::hidePopUp);
        f->textChangedActions()->addTarget(this, &QVInvoiceViewItem::wasEdited);
        f->textChangedActions()->addTarget(this, &QVInvoiceViewItem::markPopUpEdited);
        f->textChangedActions()->addTarget(this, &QVInvoiceViewItem::showPopUp);
        f->becomeActiveActions()->addTarget(this, &QVInvoiceViewItem::markPopUpUnedited);
        f->becomeActiveActions()->addTarget(this, &QVInvoiceViewItem::skuSelect);
        f->enterPressedActions()->addTarget(this, &QVInvoiceViewItem::endEdit);
    }
    wireQuantityField();
    m_quantity->typeChangedActions()->addTarget(this, &QVInvoiceViewItem::typeChanged);
    if (ZVTextField *f = inner(m_name)) {
        f->endEditingActions()->addTarget(this, &QVInvoiceViewItem::dataChanged);
        f->textChangedActions()->addTarget(this, &QVInvoiceViewItem::wasEdited);
        f->becomeActiveActions()->addTarget(this, &QVInvoiceViewItem::select);
        f->enterPressedActions()->addTarget(this, &QVInvoiceViewItem::endEdit);
    }
    if (ZVTextField *f = inner(m_discount)) {
        f->setFormatter(ZVFormatting::typedDiscountFormatter());
        f->textChangedActions()->addTarget(this, &QVInvoiceViewItem::wasEdited);
        // dataChanged is added ahead of updateDiscount because the save has to read the typed text
        // before the field is overwritten with the formatted stored value. The price field below
        // follows the same order.
        f->endEditingActions()->addTarget(this, &QVInvoiceViewItem::dataChanged);
        f->endEditingActions()->addTarget(this, &QVInvoiceViewItem::updateDiscount);
        // An aborted edit is connected to the redisplay alone and not to dataChanged, so the
        // stored discount replaces the abandoned text.
        f->abortEditingActions()->addTarget(this, &QVInvoiceViewItem::updateDiscount);
        f->becomeActiveActions()->addTarget(this, &QVInvoiceViewItem::discountBeginEdit);
        f->becomeActiveActions()->addTarget(this, &QVInvoiceViewItem::select);
        f->enterPressedActions()->addTarget(this, &QVInvoiceViewItem::endEdit);
    }
    if (ZVTextField *f = inner(m_price)) {
        f->setFormatter(ZVFormatting::typedAmountFormatter());
        f->textChangedActions()->addTarget(this, &QVInvoiceViewItem::wasEdited);
        f->endEditingActions()->addTarget(this, &QVInvoiceViewItem::dataChanged);
        f->endEditingActions()->addTarget(this, &QVInvoiceViewItem::updatePrice);
        f->abortEditingActions()->addTarget(this, &QVInvoiceViewItem::updatePrice);
        f->becomeActiveActions()->addTarget(this, &QVInvoiceViewItem::priceBeginEdit);
        f->becomeActiveActions()->addTarget(this, &QVInvoiceViewItem::select);
        f->enterPressedActions()->addTarget(this, &QVInvoiceViewItem::endEdit);
    }
    // wasEdited has to come before dataChanged, which returns at once while the row is unedited.
    // Choosing a tax involves no typing in the row's other fields, so nothing else would have set
    // the flag.
    m_tax->taxChangedActions()->addTarget(this, &QVInvoiceViewItem::wasEdited);
    m_tax->taxChangedActions()->addTarget(this, &QVInvoiceViewItem::dataChanged);
    if (ZVTextField *f = inner(m_tax)) {
        f->textChangedActions()->addTarget(this, &QVInvoiceViewItem::wasEdited);
        f->becomeActiveActions()->addTarget(this, &QVInvoiceViewItem::taxBeginEdit);
        f->becomeActiveActions()->addTarget(this, &QVInvoiceViewItem::select);
        // The end of editing in the tax text only redisplays the stored rate. The save for this
        // column is reached through taxChangedActions above.
        f->endEditingActions()->addTarget(this, &QVInvoiceViewItem::updateTax);
        f->abortEditingActions()->addTarget(this, &QVInvoiceViewItem::updateTax);
        f->enterPressedActions()->addTarget(this, &QVInvoiceViewItem::endEdit);
    }
    updateKeyViews();
    setAutoresizingMask(WidthSizable);
}

QVInvoiceViewItem::~QVInvoiceViewItem() = default;

// Connects the text field that the quantity control offers at the time of the call, and does
// nothing if there is none. The quantity is not reformatted when editing ends, unlike discount,
// price and tax.
void QVInvoiceViewItem::wireQuantityField()
{
    ZVTextField *f = quantityInner();
    if (!f)
        return;
    f->endEditingActions()->addTarget(this, &QVInvoiceViewItem::dataChanged);
    f->becomeActiveActions()->addTarget(this, &QVInvoiceViewItem::select);
    f->enterPressedActions()->addTarget(this, &QVInvoiceViewItem::endEdit);
    f->textChangedActions()->addTarget(this, &QVInvoiceViewItem::wasEdited);
}

// Passes a null control on as a null text field, so callers need a single test before they use the
// result.
ZVTextField *QVInvoiceViewItem::inner(QVTextField *field) const
{
    return field ? field->field() : nullptr;
}

ZVTextField *QVInvoiceViewItem::quantityInner() const
{
    return m_quantity ? m_quantity->field() : nullptr;
}

QVInvoiceViewItem *QVInvoiceViewItem::hoveredRow()
{
    return g_hoveredRow.data();
}

// Parallel to columnFields: the identifier at a position names the control at the same position
// there, for example "description" and m_name, both fifth. A column added or moved in one list
// must be added or moved in the other.
QStringList QVInvoiceViewItem::columnIdentifiers()
{
    return {QStringLiteral("added"),         QStringLiteral("updated"),         QStringLiteral("sku"),
            QStringLiteral("quantity"),      QStringLiteral("description"),     QStringLiteral("discount"),
            QStringLiteral("discountInCash"), QStringLiteral("price"),          QStringLiteral("priceWithDiscount"),
            QStringLiteral("tax"),           QStringLiteral("total")};
}

QList<View *> QVInvoiceViewItem::columnFields() const
{
    return {m_added, m_updated, m_sku, m_quantity, m_name, m_discount, m_discountInCash, m_price,
            m_priceWithDiscount, m_tax, m_total};
}

// --- reading typed text ------------------------------------------------------------------

Decimal QVInvoiceViewItem::discountFromText(const QString &text)
{
    // A percentage is short: one separator is its decimal separator, unless
    // it is the locale's grouping separator followed by exactly three digits.
    QString s = ZVConvert::decimalStringFromString(text);
    // Only a leading minus makes the value negative, but every minus is removed, so that the
    // digits can be parsed on their own and the sign put back at the end.
    const bool negative = s.startsWith(QLatin1Char('-'));
    s.remove(QLatin1Char('-'));
    qsizetype last = -1;
    int separators = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s.at(i) == QLatin1Char(',') || s.at(i) == QLatin1Char('.')) {
            last = i;
            ++separators;
        }
    }
    QString digits;
    if (last < 0) {
        digits = s;
    } else {
        // Where the comma is the grouping separator, "1,250" has one separator with three digits
        // after it and reads as 1250, while "12,5" has one digit after it and reads as 12.5. With
        // two or more separators the last one is the decimal separator: "1.250,5" becomes 1250.5.
        const QString grouping = platform::NumberFormatter().groupingSeparator();
        const bool grouped = separators == 1 && s.size() - last - 1 == 3 && QString(s.at(last)) == grouping;
        for (qsizetype i = 0; i < s.size(); ++i) {
            const QChar c = s.at(i);
            if (c.isDigit())
                digits += c;
            else if (i == last && !grouped)
                digits += QLatin1Char('.');
        }
    }
    // An emptied field, or one without digits, means no discount and not an error.
    if (digits.isEmpty() || digits == QLatin1String("."))
        return Decimal::zero();
    bool ok = false;
    Decimal percent = Decimal::fromString(digits, &ok);
    if (!ok || percent.isNaN())
        return Decimal::zero();
    if (negative)
        percent = percent.negated();
    // The model holds a fraction: "12.5" is stored as 0.125. The cap applies to the upper side, so
    // "150" becomes 1.5 and is cut to 1, a discount of the whole price, while "-5" stays -0.05.
    Decimal fraction = percent.divide(Decimal(100));
    if (fraction > Decimal::one())
        fraction = Decimal::one();
    return fraction;
}

// The rounding follows the currency whose code is passed in, so the stored price can differ from
// the typed digits.
Decimal QVInvoiceViewItem::priceFromText(const QString &text, const QString &currencyCode)
{
    return QVDecimalNumberBehavior::roundedToCurrency(ZVConvert::decimalNumberFromString(text), currencyCode);
}

// Turns a typed percentage into a fraction, "19" into 0.19. Unlike discountFromText it sets no
// upper limit and leaves the reading of separators to the number formatter. Empty or unreadable
// text gives zero.
Decimal QVInvoiceViewItem::taxFromText(const QString &text)
{
    const QString reduced = ZVConvert::decimalStringFromString(text);
    const std::optional<Decimal> rate =
        reduced.isEmpty() ? std::nullopt : platform::NumberFormatter(platform::NumberFormatter::Style::Decimal)
                                               .numberFromString(reduced);
    if (!rate || rate->isNaN())
        return Decimal::zero();
    return rate->divide(Decimal(100));
}

// Uses the same reduction that the reading functions above begin with, so the text offered for
// editing is already in the form they work from.
QString QVInvoiceViewItem::beginEditText(const QString &text)
{
    return ZVConvert::decimalStringFromString(text);
}

// --- the document and the line --------------------------------------------------------------

QVDocument *QVInvoiceViewItem::document() const
{
    // The line's own context is asked first, as it ties the line to its document whatever view
    // shows it. A blank row has no line, so it falls back to the list and finally to the view
    // itself.
    if (m_item && m_item->managedObjectContext())
        if (QVDocument *doc = QVGlobal::documentByContext(m_item->managedObjectContext()))
            return doc;
    if (QVInvoiceView *list = m_tableView.data())
        return list->document();
    return QVGlobal::documentForView(this);
}

// The test made before the line's values are read or written: there is a line, it still belongs to
// a context and it is not deleted. A blank row fails it, which is why the update methods leave
// such a row's empty labels alone.
bool QVInvoiceViewItem::isLive() const
{
    return m_item && !m_placeholder && m_item->managedObjectContext() && !m_item->isDeleted();
}

QString QVInvoiceViewItem::invoiceCurrencyCode() const
{
    // The invoice shown by the list takes precedence over the one the line refers to. Without an
    // invoice or a currency the code is an empty string, which callers pass on to the formatters
    // as it is.
    QVInvoice *invoice = m_tableView ? m_tableView->invoice() : nullptr;
    if (!invoice && m_item)
        invoice = m_item->invoice();
    QVCurrency *currency = invoice ? invoice->currency() : nullptr;
    return currency ? currency->code() : QString();
}

void QVInvoiceViewItem::setRowItem(const QVariant &value, QVTableView *table, int row)
{
    // The list has to be known before setItem runs, because the reload it triggers takes the
    // currency from the list's invoice.
    m_tableView = qobject_cast<QVInvoiceView *>(table);
    if (m_tax)
        m_tax->resetTax();
    // An invalid value stands for the blank row at which a new line can be typed. A valid value
    // that is not a QVItem also shows empty, but it is not a placeholder, so createObject will not
    // turn it into a line.
    if (!value.isValid())
        setItem(nullptr, true);
    else
        setItem(dynamic_cast<QVItem *>(platform::StoreValues::toObject(value)), false);
    m_tableIndex = row;
}

void QVInvoiceViewItem::setItem(QVItem *item, bool placeholder)
{
    // Whatever the row showed before, the new line is untouched.
    m_edited = false;
    m_typed.clear();
    m_justCreated = false;
    // The flags are settled before reload, which relies on isLive. A given item overrides the
    // placeholder argument, so a row never counts as blank while it holds a line.
    m_item = item;
    m_placeholder = placeholder && !item;
    reload();
}

// --- showing -------------------------------------------------------------------------------------

void QVInvoiceViewItem::setLabelsEmpty()
{
    for (QVTextField *field : {m_sku, m_name, m_price, static_cast<QVTextField *>(m_tax), m_discount})
        if (ZVTextField *f = inner(field))
            f->setText(QString());
    if (ZVTextField *f = quantityInner())
        f->setText(QString());
    for (ZVLabel *label : {m_added, m_updated, m_discountInCash, m_priceWithDiscount, m_total})
        label->setText(QString());
}

// Fills the row from the model in one of two ways: a row without a live line is emptied, otherwise
// each field is rewritten from the line. Text typed but not yet saved is lost in both cases.
void QVInvoiceViewItem::reload()
{
    if (!isLive()) {
        // The row may have shown a line with a chosen tax: a blank row has
        // none, or the line typed into it would be charged a tax its empty
        // field does not show.
        m_tax->setSelectedTax(nullptr);
        setLabelsEmpty();
        updateTotal();
        updateStatus();
        return;
    }
    m_minusButton->setHidden(true);
    if (ZVTextField *f = inner(m_sku))
        f->setText(m_item->sku());
    if (ZVTextField *f = inner(m_name))
        f->setText(m_item->name());
    if (ZVTextField *f = inner(m_discount))
        f->setText(ZVFormatting::percentFormatter(m_item->discount().value_or(Decimal::zero())));
    const QString code = invoiceCurrencyCode();
    m_discountInCash->setText(ZVFormatting::currencyFormatter(m_item->discountInCash(), code));
    m_priceWithDiscount->setText(ZVFormatting::currencyFormatter(m_item->priceWithDiscount(), code));
    // The price is shown in the line's own currency if it has one, while the derived amounts and
    // the total use the invoice's currency.
    QVCurrency *own = m_item->currency();
    if (ZVTextField *f = inner(m_price))
        f->setText(ZVFunctions::currencyFormatter(m_item->price().value_or(Decimal::zero()),
                                                  own ? own->code() : code));
    // The kind of line decides the mode of the quantity control: a material shows a quantity, a
    // timer shows time. The mode is selected before the value is set, so that the value goes to
    // the control for that kind.
    if (auto *material = dynamic_cast<QVMaterial *>(m_item)) {
        m_quantity->selectQuantity();
        if (ZVTextField *f = quantityInner())
            f->setText(material->quantity() ? material->quantity()->toString() : QStringLiteral("0"));
    } else if (auto *timer = dynamic_cast<QVTimer *>(m_item)) {
        m_quantity->selectHours();
        if (QVTimeTextField *time = m_quantity->timeField())
            time->setIntegerValue(timer->secondsIntegerValue());
    }
    QVDocument *doc = document();
    // The tax is looked up by the name and the rate stored on the line. If the document has no
    // such tax, the selection is cleared and updateTax shows the bare rate, so the charge stays
    // visible.
    QVTax *tax = doc && doc->database() ? doc->database()->getTaxWithName(m_item->taxName(), m_item->tax()) : nullptr;
    m_tax->setSelectedTax(tax);
    if (!tax)
        updateTax();
    reloadDates();
    updateTotal();
    updateStatus();
}

// Also called at the end of save, so the dates on show are read again from the line after it has
// been written.
void QVInvoiceViewItem::reloadDates()
{
    if (!m_item || m_placeholder)
        return;
    m_added->setText(ZVDate::dateFromatterShortStyle(m_item->added()));
    m_updated->setText(ZVDate::dateFromatterShortStyle(m_item->updateDate()));
}

void QVInvoiceViewItem::updateTotal()
{
    if (!isLive())
        return;
    m_total->setText(ZVFunctions::currencyFormatter(m_item->total(), invoiceCurrencyCode()));
}

// Shows the stored discount again, whatever text the field holds, together with the two amounts
// that go with it. It writes nothing to the model.
void QVInvoiceViewItem::updateDiscount(QObject *)
{
    if (!isLive())
        return;
    if (ZVTextField *f = inner(m_discount))
        f->setText(ZVFormatting::percentFormatter(m_item->discount().value_or(Decimal::zero())));
    const QString code = invoiceCurrencyCode();
    m_discountInCash->setText(ZVFormatting::currencyFormatter(m_item->discountInCash(), code));
    m_priceWithDiscount->setText(ZVFormatting::currencyFormatter(m_item->priceWithDiscount(), code));
}

// The discount in cash and the discounted price are refreshed along with the price, since a new
// price makes the amounts shown beside it out of date.
void QVInvoiceViewItem::updatePrice(QObject *)
{
    if (!isLive())
        return;
    QVCurrency *own = m_item->currency();
    const QString code = invoiceCurrencyCode();
    if (ZVTextField *f = inner(m_price))
        f->setText(ZVFunctions::currencyFormatter(m_item->price().value_or(Decimal::zero()),
                                                  own ? own->code() : code));
    m_discountInCash->setText(ZVFormatting::currencyFormatter(m_item->discountInCash(), code));
    m_priceWithDiscount->setText(ZVFormatting::currencyFormatter(m_item->priceWithDiscount(), code));
}

void QVInvoiceViewItem::updateTax(QObject *)
{
    if (!isLive())
        return;
    if (ZVTextField *f = inner(m_tax))
        f->setText(ZVFormatting::percentFormatter(m_item->tax().value_or(Decimal::zero())));
}

// --- the look ------------------------------------------------------------------------------------

void QVInvoiceViewItem::updateStatus()
{
    // A row has the editing look while it is hovered or selected: borders, images on the tax and
    // quantity controls and a visible minus button. A negative index means that the row has no
    // place in the table and cannot be selected.
    const bool selected = m_tableView && m_tableIndex >= 0 && m_tableView->isRowSelected(int(m_tableIndex));
    const bool editing = g_hoveredRow.data() == this || selected;
    for (QVTextField *field : {m_sku, m_name, m_price, static_cast<QVTextField *>(m_quantity), m_discount,
                               static_cast<QVTextField *>(m_tax)})
        field->setShowBorder(editing);
    if (editing)
        m_quantity->setImages();
    else
        m_quantity->unsetImages();
    if (ZVButton *button = m_tax->button()) {
        // An empty Image takes the picture off the button, so an idle row shows plain values.
        button->setImage(editing ? Image::named(QStringLiteral("taxButton.png")) : Image());
        button->setPressedImage(editing ? Image::named(QStringLiteral("taxButtonPressed.png")) : Image());
    }
    m_minusButton->setCanPressDown(true);
    m_minusButton->setImage(editing ? Image::named(QStringLiteral("minusButton.png")) : Image());
    m_minusButton->setPressedImage(editing ? Image::named(QStringLiteral("minusButtonPressed.png")) : Image());
    m_minusButton->setHidden(!editing);
    setNeedsDisplay(true);
    updateKeyViews();
}

void QVInvoiceViewItem::updateKeyViews()
{
    // Tab follows the fields as they are seen, also after the user moved or
    // hid columns.
    recalculateKeyViewLoop();
}

void QVInvoiceViewItem::drawRect(const QRectF &)
{
    // There is a current context only while drawing is in progress; without one there is nothing
    // to paint on.
    platform::GraphicsContext *context = platform::GraphicsContext::current();
    if (!context)
        return;
    const QRectF b = bounds();
    const bool selected = m_tableView && m_tableIndex >= 0 && m_tableView->isRowSelected(int(m_tableIndex));
    context->fillRect(b, selected ? Color::fromBytes(237, 242, 247) : Color::white(),
                      platform::CompositingOperation::SourceOver);
    // The hover picture is used only for a hovered row that is not selected. Every other state,
    // idle rows included, uses the second picture.
    const Image handle = Image::named(!selected && g_hoveredRow.data() == this ? QStringLiteral("dragOver.png")
                                                                              : QStringLiteral("dragSelected.png"));
    if (handle) {
        // The frame is worked out once, from the first picture that loads, and kept from then on.
        // Both pictures are drawn from the same corner at (17, 11).
        if (m_dragImageFrame.isEmpty())
            m_dragImageFrame = QRectF(QPointF(17, 11), handle.size());
        ZVGraphics::draw(handle, this, m_dragImageFrame.topLeft());
    }
    const Color line = Color::fromBytes(213, 218, 223);
    // One-unit lines along the top and bottom edges: in a row 35 high they fill y 0 to 1 and y 34
    // to 35. They are painted after the background, which would otherwise cover them.
    context->fillRect(QRectF(0, 0, b.width(), 1), line, platform::CompositingOperation::SourceOver);
    context->fillRect(QRectF(0, b.height() - 1, b.width(), 1), line, platform::CompositingOperation::SourceOver);
}

// --- editing -------------------------------------------------------------------------------------

void QVInvoiceViewItem::typedInto(QObject *sender)
{
    // The set holds senders purely as identities, to be compared in save with the row's own
    // fields.
    if (sender)
        m_typed.insert(sender);
}

// Two records are kept: m_edited lets dataChanged go ahead at all, and m_typed tells save which
// fields to write.
void QVInvoiceViewItem::wasEdited(QObject *sender)
{
    m_edited = true;
    typedInto(sender);
}

// On a real line the formatted percentage is replaced by a plain number when editing begins. A
// blank row is left as it is. Price and tax do the same below.
void QVInvoiceViewItem::discountBeginEdit(QObject *)
{
    if (m_item && !m_placeholder)
        if (ZVTextField *f = inner(m_discount))
            f->setText(beginEditText(f->text()));
}

void QVInvoiceViewItem::priceBeginEdit(QObject *)
{
    if (m_item && !m_placeholder)
        if (ZVTextField *f = inner(m_price))
            f->setText(beginEditText(f->text()));
}

void QVInvoiceViewItem::taxBeginEdit(QObject *)
{
    if (m_item && !m_placeholder)
        if (ZVTextField *f = inner(m_tax))
            f->setText(beginEditText(f->text()));
}

void QVInvoiceViewItem::dataChanged(QObject *sender)
{
    // Tabbing through an untouched row must neither create a line nor write one. The flag stays
    // set until the next setItem, so later calls do pass here, and m_typed then limits what is
    // written.
    if (!m_edited)
        return;
    // A negative quantity, such as "-3", is refused before anything is created or saved. The test
    // applies only when the quantity field is the sender and the control is in quantity mode, not
    // when it shows time.
    if (sender && sender == quantityInner() && m_quantity->quantitySelected()
        && ZVConvert::intFromString(quantityInner()->text()) < 0)
        return;
    // createObject replaces an entry of the list, which may rebuild its rows and destroy this one,
    // so the row is checked again before its members are used.
    QPointer<QVInvoiceViewItem> self(this);
    createObject();
    if (!self || !isLive())
        return;
    QVDocument *doc = document();
    QVDatabase *database = doc ? doc->database() : nullptr;
    // Puts the writes of one save into a single undo step. The matching end below is called under
    // the same condition, so the two stay paired.
    if (database)
        database->beginUndoGroupingWithName(platform::localized(QStringLiteral("Edit Item")));
    save();
    if (database)
        database->endUndoGrouping();
    updateTotal();
    updateTotalView();
    if (self && doc)
        doc->refreshSidebar();
}

// Does nothing unless the row is the blank one and the list has an invoice, so it can be called
// before every save. A quantity control in quantity mode gives a material, otherwise a timer.
void QVInvoiceViewItem::createObject()
{
    QVInvoiceView *list = m_tableView.data();
    QVInvoice *invoice = list ? list->invoice() : nullptr;
    if (!m_placeholder || !invoice)
        return;
    QVDocument *doc = document();
    QVDatabase *database = doc ? doc->database() : nullptr;
    if (!database)
        return;
    list->setNewlyAddedRowIndex(QVTableView::NotFound);
    QVItem *created = nullptr;
    if (m_quantity->quantitySelected())
        created = database->createMaterial();
    else
        created = database->createTimer();
    if (!created)
        return;
    created->setInvoice(invoice);
    // The blank row appears in the list as an invalid QVariant. Its position is found first and is
    // -1 if the list shows no blank row, in which case nothing is replaced.
    const qsizetype index = list->displayItems().indexOf(QVariant());
    m_item = created;
    m_placeholder = false;
    // A new line has none of the row's values yet, so this flag makes save write all fields and
    // not just the typed ones. The save comes before the list is told of the line, because a
    // refill from a still empty line would wipe out what the user typed.
    m_justCreated = true;
    save();
    if (index >= 0)
        list->replaceObjectAtIndex(int(index), platform::StoreValues::fromObject(created));
    list->saveSortIndexes();
}

void QVInvoiceViewItem::save()
{
    if (!isLive())
        return;
    const bool all = m_justCreated;
    // Decides whether a field is written: always on a line just created, otherwise only if the
    // user changed it. Untouched fields hold formatted and perhaps rounded text, and writing that
    // back could alter the stored value.
    auto typed = [this, all](QObject *field) { return all || (field && m_typed.contains(field)); };
    // Only what was typed in the row is written, and a value typed again
    // over the line's own is still the user's: the save meets another
    // program's change of it.
    platform::Context *context = m_item->managedObjectContext();
    // Everything up to endTypedValues counts as typed by the user. The two calls must stay paired,
    // so no early return belongs between them.
    if (context)
        context->beginTypedValues();
    if (ZVTextField *f = inner(m_sku); typed(f))
        m_item->setSku(f->text());
    if (ZVTextField *f = inner(m_name); typed(f))
        m_item->setName(f->text());
    if (ZVTextField *f = inner(m_discount); typed(f))
        m_item->setDiscount(discountFromText(f->text()));
    if (ZVTextField *f = inner(m_price); typed(f))
        m_item->setPrice(priceFromText(f->text(), invoiceCurrencyCode()));
    // A change can be recorded under the tax control or under its inner text field, depending on
    // which one sent the action, so both are looked up.
    if (typed(inner(m_tax)) || typed(m_tax)) {
        // A chosen tax is stored as it is defined; only a typed rate is read
        // from the field.
        if (QVTax *tax = m_tax->selectedTax()) {
            m_item->setTax(tax->value().value_or(Decimal::zero()));
            m_item->setTaxName(tax->name());
        } else {
            // A refused text has been put back: the rate it shows is the
            // line's own, which keeps its tax's name.
            const Decimal rate = taxFromText(inner(m_tax) ? inner(m_tax)->text() : QString());
            // On a line with rate 0.19, the text "19" gives the same rate and leaves the tax's
            // name in place. "7" gives 0.07, which is stored, and the name is cleared because it
            // would no longer match the rate.
            if (rate != m_item->tax().value_or(Decimal::zero())) {
                m_item->setTax(rate);
                m_item->setTaxName(QString());
            }
        }
    }
    // The value is read from the control that belongs to the line's class, not from the mode now
    // selected. typeChanged therefore has to replace the line before it saves.
    if (auto *material = dynamic_cast<QVMaterial *>(m_item)) {
        if (ZVTextField *f = m_quantity->unitField(); typed(f))
            material->setQuantity(ZVConvert::decimalNumberFromString(f->text()));
    } else if (auto *timer = dynamic_cast<QVTimer *>(m_item)) {
        // The field shows whole minutes: the exact seconds stay until the
        // hours themselves are typed.
        if (QVTimeTextField *f = m_quantity->timeField(); typed(f))
            timer->setSecondsIntegerValue(f->integerValue());
    }
    if (context)
        context->endTypedValues();
    // What was typed is the line's now: a later save of the row (another
    // field's end, a refill after another program's commit) writes only
    // what is typed from here on.
    m_typed.clear();
    m_justCreated = false;
    reloadDates();
    updateTotal();
}

// Switching between quantity and time changes the class of the line, so the line is replaced by a
// converted copy. A blank row first becomes a line of the newly selected kind and then needs no
// conversion.
void QVInvoiceViewItem::typeChanged(QObject *)
{
    QPointer<QVInvoiceViewItem> self(this);
    // The switch is an edit: the converted value is written.
    m_edited = true;
    createObject();
    if (!self)
        return;
    QVInvoiceView *list = m_tableView.data();
    QVDocument *doc = document();
    QVDatabase *database = doc ? doc->database() : nullptr;
    QVItem *replacement = nullptr;
    if (isLive() && database) {
        // A copy is made only if the line's class disagrees with the selected mode. Selecting the
        // mode that the line already has keeps the same object.
        if (dynamic_cast<QVMaterial *>(m_item) && !m_quantity->quantitySelected())
            replacement = m_item->copyAsTimer();
        else if (dynamic_cast<QVTimer *>(m_item) && m_quantity->quantitySelected())
            replacement = m_item->copyAsMaterial();
    }
    if (replacement) {
        QVItem *old = m_item;
        if (list) {
            // The old line's place is taken over by the copy before the old line is deleted, so
            // the list does not go on showing a deleted object and the order of lines is kept.
            const qsizetype index = list->displayItems().indexOf(platform::StoreValues::fromObject(old));
            if (index >= 0)
                list->replaceObjectAtIndex(int(index), platform::StoreValues::fromObject(replacement));
        }
        database->deleteObject(old);
        m_item = replacement;
    }
    // No key was pressed in the quantity field, so it is entered as typed by hand; otherwise save
    // would skip it.
    typedInto(quantityInner());
    dataChanged(quantityInner());
}

// --- the catalogue chooser -------------------------------------------------------------------------

void QVInvoiceViewItem::showPopUp(QObject *sender)
{
    QVDocument *doc = document();
    if (!doc)
        return;
    ZVTextField *field = inner(m_sku);
    platform::Window *w = window();
    if (!field || !w)
        return;
    // The field that is becoming active tells us so before the window
    // names it first responder: asking again would start over.
    if (sender != field && w->firstResponder() != field && !QVTextField::isFieldFocused(field))
        w->makeFirstResponder(field);
    QVItemsPopUp *popUp = QVItemsPopUp::sharedInstance();
    // The chooser is placed and connected only when it opens or when it last served another
    // document. While it stays open, further typing just changes the filter.
    if (!popUp->isVisible() || popUp->document() != doc) {
        popUp->setFrame(QRectF(0, 0, 400, 200));
        popUp->setDocument(doc);
        // Converting to a null view gives window coordinates, which fit the window passed on below
        // as the chooser's base.
        QRectF base = m_sku->convertRectToView(m_sku->bounds(), nullptr);
        base.translate(0, 3);
        popUp->setBaseRect(base);
        popUp->setBaseWindow(w);
        // The chooser is one shared object. Without clearing, a row that used it earlier would
        // also receive the selection and replace its own line.
        popUp->selectionActions()->clearActions();
        popUp->selectionActions()->addTarget(this, &QVInvoiceViewItem::createFromObject);
    }
    popUp->setFilterByString(field->text());
    popUp->show();
}

void QVInvoiceViewItem::hidePopUp(QObject *)
{
    QVItemsPopUp::sharedInstance()->hide();
}

// Sent when the sku field becomes active and set back by markPopUpEdited at the first change, so
// the chooser can tell a visit to the field from typing in it.
void QVInvoiceViewItem::markPopUpUnedited(QObject *)
{
    QVItemsPopUp::sharedInstance()->setEdited(false);
}

void QVInvoiceViewItem::markPopUpEdited(QObject *)
{
    QVItemsPopUp::sharedInstance()->setEdited(true);
}

void QVInvoiceViewItem::skuSelect(QObject *sender)
{
    // Showing the chooser may move the focus, which can end another field's edit and save it. That
    // may remove this row, so select is called only if it still exists.
    QPointer<QVInvoiceViewItem> self(this);
    showPopUp(sender);
    if (self)
        select(sender);
}

void QVInvoiceViewItem::createFromObject(QObject *)
{
    createFromEntry(QVItemsPopUp::sharedInstance()->selectedEntry());
}

// Puts a line made from the chosen catalogue entry in place of the row's current one, or in place
// of the blank row. Without an entry, a database or a list, nothing changes.
void QVInvoiceViewItem::createFromEntry(QVInventory *entry)
{
    QVDocument *doc = document();
    QVDatabase *database = doc ? doc->database() : nullptr;
    QVInvoiceView *list = m_tableView.data();
    if (!entry || !database || !list)
        return;
    database->beginUndoGroupingWithName(platform::localized(QStringLiteral("Add Item")));
    QVItem *created = entry->createItem();
    if (!created) {
        // This exit lies inside the undo group, so it has to close the group itself.
        database->endUndoGrouping();
        return;
    }
    QVInvoice *invoice = list->invoice();
    created->setInvoice(invoice);
    // The list holds an invalid value for the blank row and the line's object otherwise, so one
    // lookup finds the row's position in both cases.
    const QVariant current = m_placeholder || !m_item ? QVariant() : platform::StoreValues::fromObject(m_item);
    const qsizetype index = list->displayItems().indexOf(current);
    if (index >= 0)
        list->replaceObjectAtIndex(int(index), platform::StoreValues::fromObject(created));
    if (m_item && !m_placeholder)
        database->deleteObject(m_item);
    // Besides showing the new line, this drops the edited state. The letters typed to search the
    // catalogue are thus not saved over the sku of the chosen entry when the field ends editing.
    setItem(created, false);
    list->setNewlyAddedRowIndex(QVTableView::NotFound);
    if (invoice && invoice->project())
        created->setProject(invoice->project());
    database->endUndoGrouping();
    // The sidebar refresh may have effects that reach the list and its rows, so the row is checked
    // before it goes on.
    QPointer<QVInvoiceViewItem> self(this);
    doc->refreshSidebar();
    if (!self || !list)
        return;
    if (QVInvoiceInfoTotalView *totals = list->totalView())
        totals->reload();
    updateTotalView();
    list->saveSortIndexes();
}

// --- selection, focus, deletion ---------------------------------------------------------------------

void QVInvoiceViewItem::updateTotalView()
{
    if (QVInvoiceView *list = m_tableView.data())
        list->updateTotal();
}

// Makes this row the whole selection, so moving into a field selects the line being edited and
// drops the others.
void QVInvoiceViewItem::select(QObject *)
{
    if (QVInvoiceView *list = m_tableView.data(); list && m_tableIndex >= 0)
        list->selectRowIndexes({int(m_tableIndex)}, false);
}

void QVInvoiceViewItem::mouseUp(const platform::Event &event)
{
    QVInvoiceView *list = m_tableView.data();
    if (!list || m_tableIndex < 0)
        return;
    const int row = int(m_tableIndex);
    const unsigned flags = event.modifierFlags();
    // Command and shift act alike here: either one adds or removes this single row, and shift does
    // not select a range. With rows 2 and 3 selected, a command click on 3 leaves 2, while a plain
    // click on 3 leaves only 3.
    const bool command = flags & (1u << 20);
    const bool shift = flags & (1u << 17);
    if (list->isRowSelected(row)) {
        if (command || shift)
            list->deselectRow(row);
        else
            list->selectRowIndexes({row}, false);
    } else {
        list->selectRowIndexes({row}, command || shift);
    }
}

// Moving the focus to the row takes it away from the field, which ends the edit. The saving is
// done by the actions connected to the end of editing, not here.
void QVInvoiceViewItem::endEdit(QObject *)
{
    if (platform::Window *w = window())
        w->makeFirstResponder(this);
}

void QVInvoiceViewItem::deleteClicked(QObject *)
{
    // Taking the focus ends a running edit and may save it, which can replace rows. The list and
    // the index are therefore read only afterwards, and only if this row still exists.
    QPointer<QVInvoiceViewItem> self(this);
    if (platform::Window *w = window())
        w->makeFirstResponder(this);
    if (!self)
        return;
    QVInvoiceView *list = m_tableView.data();
    if (list && m_tableIndex >= 0)
        list->removeItemsAtIndexes({int(m_tableIndex)});
}

void QVInvoiceViewItem::mouseEntered(const platform::Event &)
{
    if (g_hoveredRow.data() == this)
        return;
    // The shared pointer is moved before either row is refreshed, because updateStatus compares it
    // with the row itself. In the reverse order the previous row would keep its hover look.
    QPointer<QVInvoiceViewItem> previous = g_hoveredRow;
    g_hoveredRow = this;
    if (previous)
        previous->updateStatus();
    updateStatus();
}

void QVInvoiceViewItem::mouseExited(const platform::Event &)
{
    // When the mouse enters the next row before this one is told of the exit, the pointer already
    // names that row and must not be cleared.
    if (g_hoveredRow.data() != this)
        return;
    g_hoveredRow = nullptr;
    updateStatus();
}
