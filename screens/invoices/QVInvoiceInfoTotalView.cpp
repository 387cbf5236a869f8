/*
 * Shows the sums of one invoice in rows (subtotal, the taxes of its items, discount, second tax,
 * total, and what is left or overpaid) and lets the user edit the discount, the second tax and the
 * order in which the two apply. reloadAllExcept carries values from the invoice to the controls;
 * dataChanged goes the other way, has the invoice recompute its cached amounts and then refills
 * the controls. Both discount fields edit one stored fraction, so an amount typed in cash is
 * divided by discountBase first. Horizontal places come from the item list's header, and the tax
 * rows show only while taxes are enabled and the header's tax column has a width. sizeToFit counts
 * the labels made by the last reload, so it belongs after setItem or reload.
 */
#include "screens/invoices/QVInvoiceInfoTotalView.h"

#include <QTimer>

#include "app/QVDocument.h"
#include "app/QVGlobal.h"
#include "controls/QVTaxField.h"
#include "controls/QVTextField.h"
#include "kit/QVItemListHeaderView.h"
#include "kit/ZVActionList.h"
#include "kit/ZVButton.h"
#include "kit/ZVConvert.h"
#include "kit/ZVFonts.h"
#include "kit/ZVFormatting.h"
#include "kit/ZVFunctions.h"
#include "kit/ZVGUI.h"
#include "kit/ZVLabel.h"
#include "kit/ZVTextField.h"
#include "model/QVCurrency.h"
#include "model/QVDatabase.h"
#include "model/QVDecimalNumberBehavior.h"
#include "model/QVInvoice.h"
#include "model/QVPreferences.h"
#include "model/QVTax.h"
#include "platform/foundation/NumberFormatter.h"
#include "platform/foundation/StringTable.h"
#include "platform/graphics/Image.h"
#include "platform/store/TypedValues.h"
#include "platform/ui/Application.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TrackingArea.h"
#include "platform/ui/Window.h"

using platform::Color;
using platform::Decimal;
using platform::Image;
using platform::View;

namespace {

Color totalCaptionColor()
{
    return Color::deviceRGB(0.4, 0.47058823529411764, 0.5411764705882353);
}

Color darkGrey()
{
    return Color::deviceRGB(0.23137254901960785, 0.23137254901960785, 0.23137254901960785);
}

// An invoice that is null or has no currency gives an empty code, which the formatting and
// rounding calls then receive as it is.
QString currencyCodeOf(const QVInvoice *invoice)
{
    QVCurrency *currency = invoice ? invoice->currency() : nullptr;
    return currency ? currency->code() : QString();
}

// A missing amount reads as zero. isAnEdit formats the stored discount through this function too,
// so the text it compares with is the text the field was given; the two must keep using the same
// formatting.
QString amountText(const std::optional<Decimal> &amount, const QString &code)
{
    return ZVFunctions::currencyFormatter(amount.value_or(Decimal::zero()), code);
}

} // namespace

// Controls are placed from the frame's height as given: the subtotal is fixed to the near edge,
// while the total and left rows hang from the far edge through their margin masks. The room
// between them is where reloadAllExcept puts the item tax rows, the discount and the second tax.
QVInvoiceInfoTotalView::QVInvoiceInfoTotalView(const QRectF &frame) : View(frame)
{
    const double h = frame.height();
    const double w = frame.width();
    const unsigned top = MaxXMargin | MaxYMargin;
    const unsigned bottom = MaxXMargin | MinYMargin;

    m_subTotalLabel = makeLabel(QRectF(300, 5, 210, 21), true, 12, false, false);
    m_subTotalLabel->setText(platform::localized(QStringLiteral("subtotal:")));
    m_subTotalLabel->setAutoresizingMask(top);
    m_subTotal = makeLabel(QRectF(614, 5, 118, 21), false, 14, false, true);
    m_subTotal->setAutoresizingMask(top);

    // This band and the second tax's band start at the same y, h - 99. They come apart when
    // reloadAllExcept places them by the invoice's calculation type.
    m_discountView = new View(QRectF(0, h - 99, w, 42));
    m_discountView->setAutoresizingMask(WidthSizable | MinYMargin);
    addSubview(m_discountView);
    m_discountLabel = new ZVLabel(QRectF(300, 10, 210, 21));
    m_discountLabel->setFont(ZVFonts::myriadProRegularWithSize(12));
    m_discountLabel->setColor(totalCaptionColor());
    m_discountLabel->setShadowColor(Color::white());
    m_discountLabel->setHorizontalAlignment(1);
    m_discountLabel->setText(platform::localized(QStringLiteral("discount:")));
    m_discountView->addSubview(m_discountLabel);
    m_discount = new QVTextField(QRectF(531, 11, 49, 21));
    m_discount->setShowBorder(true);
    if (ZVTextField *inner = m_discount->field()) {
        inner->setColor(darkGrey());
        inner->setAvailableCharacters(ZVTextField::floatPercentage());
        inner->setFormatter(ZVFormatting::typedDiscountFormatter());
        inner->setTextAlignment(1);
    }
    m_discount->setFieldRightInset(2);
    m_discountView->addSubview(m_discount);
    m_discountInCash = new QVTextField(QRectF(610, 11, 125, 21));
    m_discountInCash->setShowBorder(true);
    if (ZVTextField *inner = m_discountInCash->field()) {
        inner->setFormatter(ZVFormatting::typedAmountFormatter());
        inner->setColor(darkGrey());
        inner->setTextAlignment(1);
    }
    m_discountView->addSubview(m_discountInCash);
    m_discountButton = new ZVButton(QRectF(764, 13, 16, 16));
    m_discountButton->setImage(Image::named(QStringLiteral("discountDownArrow.png")));
    m_discountButton->setPressedImage(Image::named(QStringLiteral("discountDownArrowPressed.png")));
    m_discountButton->setDownImage(Image::named(QStringLiteral("discountUpArrow.png")));
    m_discountButton->setDownPressedImage(Image::named(QStringLiteral("discountUpArrowPressed.png")));
    m_discountButton->setCanPressDown(true);
    m_discountButton->setCanUnpress(true);
    m_discountView->addSubview(m_discountButton);

    m_tax2View = new View(QRectF(0, h - 99, w, 42));
    m_tax2View->setAutoresizingMask(WidthSizable | MinYMargin);
    addSubview(m_tax2View);
    m_tax2Label = new ZVLabel(QRectF(300, 0, 210, 35));
    m_tax2Label->setFont(ZVFonts::myriadProRegularWithSize(12));
    m_tax2Label->setColor(totalCaptionColor());
    m_tax2Label->setShadowColor(Color::white());
    m_tax2Label->setHorizontalAlignment(1);
    m_tax2Label->setText(platform::localized(QStringLiteral("tax2:")));
    m_tax2View->addSubview(m_tax2Label);
    m_tax2 = new QVTaxField(QRectF(536, 9, 68, 28));
    m_tax2->setAllowsNegativeRates(true);
    if (ZVTextField *inner = m_tax2->field())
        inner->setTextAlignment(1);
    m_tax2View->addSubview(m_tax2);
    m_tax2Total = new ZVLabel(QRectF(614, 1, 118, 35));
    m_tax2Total->setFont(ZVFonts::helveticaWithSize(12));
    m_tax2Total->setColor(Color::black());
    m_tax2Total->setShadowColor(Color::white());
    m_tax2Total->setHorizontalAlignment(1);
    m_tax2Total->setAutosizeToSize(AmountSmallestSize);
    m_tax2Total->setShowsNumber(true);
    m_tax2View->addSubview(m_tax2Total);

    m_totalLabel = makeLabel(QRectF(300, h - 60, 210, 35), true, 14, true, false);
    m_totalLabel->setText(platform::localized(QStringLiteral("total:")));
    m_totalLabel->setAutoresizingMask(bottom);
    m_total = makeLabel(QRectF(614, h - 60, 118, 35), false, 14, false, true);
    m_total->setColor(darkGrey());
    m_total->setAutoresizingMask(bottom);
    m_leftLabel = makeLabel(QRectF(300, h - 25, 210, 21), true, 12, false, false);
    m_leftLabel->setText(platform::localized(QStringLiteral("left:")));
    m_leftLabel->setAutoresizingMask(bottom);
    m_left = makeLabel(QRectF(614, h - 25, 118, 21), false, 12, false, false);
    m_left->setAutoresizingMask(bottom);

    // A refused text changes nothing: the field shows the stored value again.
    if (ZVTextField *inner = m_discount->field()) {
        // Three steps for an ended edit: dataChanged stores the value but leaves the sender's own
        // text alone, discountEnded then rewrites that text from the invoice, and endEditing
        // refreshes the borders. An aborted edit skips the first, so nothing is stored.
        inner->endEditingActions()->addTarget(this, &QVInvoiceInfoTotalView::dataChanged);
        inner->endEditingActions()->addTarget(this, &QVInvoiceInfoTotalView::discountEnded);
        inner->endEditingActions()->addTarget(this, &QVInvoiceInfoTotalView::endEditing);
        inner->abortEditingActions()->addTarget(this, &QVInvoiceInfoTotalView::discountEnded);
        inner->abortEditingActions()->addTarget(this, &QVInvoiceInfoTotalView::endEditing);
    }
    if (ZVTextField *inner = m_discountInCash->field()) {
        inner->endEditingActions()->addTarget(this, &QVInvoiceInfoTotalView::dataChanged);
        inner->endEditingActions()->addTarget(this, &QVInvoiceInfoTotalView::discountInCashEnded);
        inner->endEditingActions()->addTarget(this, &QVInvoiceInfoTotalView::endEditing);
        inner->abortEditingActions()->addTarget(this, &QVInvoiceInfoTotalView::discountInCashEnded);
        inner->abortEditingActions()->addTarget(this, &QVInvoiceInfoTotalView::endEditing);
    }
    // The second tax stores its value through this signal alone; the end of its inner field,
    // connected below, just refreshes the look.
    m_tax2->taxChangedActions()->addTarget(this, &QVInvoiceInfoTotalView::dataChanged);
    // A field reached by Tab makes the row active at once: the arrow button
    // then is in the key loop at the next Tab, however quickly it follows.
    for (QVTextField *field : {m_discount, m_discountInCash, static_cast<QVTextField *>(m_tax2)})
        if (ZVTextField *inner = field ? field->field() : nullptr)
            inner->becomeActiveActions()->addTarget(this, &QVInvoiceInfoTotalView::fieldBecameActive);
    if (ZVTextField *inner = m_tax2->field()) {
        inner->endEditingActions()->addTarget(this, &QVInvoiceInfoTotalView::endEditing);
        inner->abortEditingActions()->addTarget(this, &QVInvoiceInfoTotalView::endEditing);
    }
    m_discountButton->clickActions()->addTarget(this, &QVInvoiceInfoTotalView::discountTypeChanged);

    m_mouseEntered = false;
    // The tracking area must exist before checkIfMouseEntered reads its rectangle, and the
    // controls must all exist before it too, because it ends in updateStatus, which uses them.
    updateTrackings();
    checkIfMouseEntered();
    // Tab goes round in a ring: percentage, amount, second tax, then back to the percentage.
    if (m_discount->field() && m_discountInCash->field() && m_tax2->field()) {
        m_discount->field()->setNextKeyView(m_discountInCash->field());
        m_discountInCash->field()->setNextKeyView(m_tax2->field());
        m_tax2->field()->setNextKeyView(m_discount->field());
    }
}

QVInvoiceInfoTotalView::~QVInvoiceInfoTotalView()
{
    // The area was given a pointer to this view, so it is unregistered before the view is gone.
    if (m_trackingArea)
        removeTrackingArea(m_trackingArea.get());
}

// Makes a label directly in this view, not in the discount or second tax band. The semibold flag
// counts for captions alone and the bold flag for amounts alone; the other one is ignored.
ZVLabel *QVInvoiceInfoTotalView::makeLabel(const QRectF &frame, bool caption, int size, bool semibold, bool bold)
{
    auto *label = new ZVLabel(frame);
    if (caption)
        label->setFont(semibold ? ZVFonts::myriadProSemiboldWithSize(size) : ZVFonts::myriadProRegularWithSize(size));
    else
        label->setFont(bold ? ZVFonts::helveticaBoldWithSize(size) : ZVFonts::helveticaWithSize(size));
    label->setColor(caption ? totalCaptionColor() : Color::black());
    label->setShadowColor(Color::white());
    label->setHorizontalAlignment(1);
    // An amount wider than its column (millions, in a long currency) shrinks
    // to fit rather than lose its last digits, below the smallest size too.
    if (!caption) {
        label->setAutosizeToSize(AmountSmallestSize);
        label->setShowsNumber(true);
    }
    addSubview(label);
    return label;
}

QVItemListHeaderView *QVInvoiceInfoTotalView::header() const
{
    return m_header.data();
}

void QVInvoiceInfoTotalView::setHeader(QVItemListHeaderView *header)
{
    // Nothing is laid out here. The new header's columns take effect at the next
    // updateColumnsFrames, which a reload also runs.
    m_header = header;
}

// --- the document and its settings -----------------------------------------------------

QVDocument *QVInvoiceInfoTotalView::document() const
{
    // An invoice without a context has no document. Both tax settings below then read as off, and
    // so they do when the preference itself is unset.
    if (!m_item || !m_item->managedObjectContext())
        return nullptr;
    return QVGlobal::documentByContext(m_item->managedObjectContext());
}

bool QVInvoiceInfoTotalView::taxesEnabled() const
{
    QVDocument *doc = document();
    QVPreferences *preferences = doc ? doc->preferences() : nullptr;
    return preferences && preferences->taxesEnabled().value_or(false);
}

bool QVInvoiceInfoTotalView::taxesCombined() const
{
    QVDocument *doc = document();
    QVPreferences *preferences = doc ? doc->preferences() : nullptr;
    return preferences && preferences->taxesCombined().value_or(false);
}

// --- the arithmetic ------------------------------------------------------------------------

std::optional<Decimal> QVInvoiceInfoTotalView::parseTypedNumber(const QString &text)
{
    // Text that leaves no number gives nullopt, not zero, and the callers differ on it: a discount
    // is cleared, while a second tax becomes a rate of zero.
    const QString reduced = ZVConvert::decimalStringFromString(text);
    if (reduced.isEmpty())
        return std::nullopt;
    return platform::NumberFormatter().numberFromString(reduced);
}

// The amount that a discount of 100 % would take off. With a subtotal of 100, item taxes of 10 and
// a second tax of 0.2: calculation type 0 gives 110; another type gives 100 with taxes disabled,
// 110 × 1.2 = 132 with combined taxes, and 110 + 100 × 0.2 = 130 otherwise. The sums and products
// are rounded to the invoice's currency.
Decimal QVInvoiceInfoTotalView::discountBase(const QVInvoice *invoice, bool enabled, bool combined)
{
    if (!invoice)
        return Decimal::zero();
    const QVDecimalNumberBehavior b = QVDecimalNumberBehavior::behaviorWithCurrencyCode(currencyCodeOf(invoice));
    const Decimal subTotal = invoice->subTotal().value_or(Decimal::zero());
    const Decimal itemTaxes = invoice->itemTaxes().value_or(Decimal::zero());
    const Decimal taxes = invoice->taxes().value_or(Decimal::zero());
    const Decimal base = subTotal.add(itemTaxes, &b);
    if (invoice->calculationType().value_or(0) == 0)
        return base;
    // Here the item taxes are left out as well, unlike with calculation type 0, which adds them
    // whatever the setting.
    if (!enabled)
        return subTotal;
    if (combined) {
        // The factor is rounded to the currency as the cached discount has it.
        return base.multiply(taxes.add(Decimal::one(), &b), &b);
    }
    return base.add(subTotal.multiply(taxes, &b), &b);
}

// Turns a cash amount into the stored fraction: 50 of a base of 200 gives 0.25, and 300 of 200
// gives 1.5, which is held to 1. A base of zero gives a discount of zero, as there is nothing to
// divide by.
Decimal QVInvoiceInfoTotalView::discountFromAmount(const Decimal &amount, const Decimal &base)
{
    if (base.isZero() || base.isNaN() || amount.isNaN())
        return Decimal::zero();
    // Divided without the currency's rounding on purpose of precision: a fraction cut to the
    // currency's decimals could not give the typed amount back.
    Decimal fraction = amount.divide(base);
    if (fraction.isNaN())
        return Decimal::zero();
    if (fraction > Decimal::one())
        fraction = Decimal::one();
    return fraction;
}

// Reads a percentage as a fraction: 5 becomes 0.05, and 150 is held to 1. Text without a number
// gives nullopt, which dataChanged stores as no discount at all.
std::optional<Decimal> QVInvoiceInfoTotalView::discountFromPercentText(const QString &text)
{
    const std::optional<Decimal> percent = parseTypedNumber(text);
    if (!percent || percent->isNaN())
        return std::nullopt;
    Decimal fraction = percent->divide(Decimal(100));
    if (fraction > Decimal::one())
        fraction = Decimal::one();
    return fraction;
}

// --- tracking and look ---------------------------------------------------------------------

void QVInvoiceInfoTotalView::addTracking()
{
    // The area covers the bounds as they are at this moment and does not follow a later resize,
    // hence the rebuild in setFrame.
    m_trackingArea = std::make_shared<platform::TrackingArea>(
        bounds(),
        platform::TrackingArea::MouseEnteredAndExited | platform::TrackingArea::MouseMoved
            | platform::TrackingArea::ActiveAlways,
        this);
    addTrackingArea(m_trackingArea);
    if (platform::Window *w = window())
        w->invalidateCursorRectsForView(this);
}

void QVInvoiceInfoTotalView::updateTrackings()
{
    // The old area is unregistered while the pointer to it is still held; after the reset it could
    // no longer be named, and the view would be left with two.
    if (m_trackingArea)
        removeTrackingArea(m_trackingArea.get());
    m_trackingArea.reset();
    addTracking();
}

// Works out from the current event's position whether the mouse is over the row, for the times
// when the tracking area was replaced and the flag may no longer hold. Without an application or a
// window the mouse counts as outside. The look is refreshed in either case.
void QVInvoiceInfoTotalView::checkIfMouseEntered()
{
    bool inside = false;
    platform::Application *app = platform::Application::existing();
    if (app && window()) {
        const QPointF p = convertPointFromView(app->currentEvent().locationInWindow(), nullptr);
        inside = m_trackingArea && mouseInRect(p, m_trackingArea->rect());
    }
    m_mouseEntered = inside;
    updateStatus();
}

void QVInvoiceInfoTotalView::mouseEntered(const platform::Event &)
{
    if (m_mouseEntered)
        return;
    m_mouseEntered = true;
    updateStatus();
}

void QVInvoiceInfoTotalView::mouseExited(const platform::Event &)
{
    if (!m_mouseEntered)
        return;
    m_mouseEntered = false;
    updateStatus();
}

// The row looks editable while the mouse is over it or one of its fields has the focus. The
// discount fields need nothing more; the second tax and the arrow button also need taxes to be
// enabled and the tax column shown.
void QVInvoiceInfoTotalView::updateStatus()
{
    const bool active = m_mouseEntered || ZVFunctions::viewContainsFirstResponder(this);
    const bool taxes = taxesEnabled() && taxColumnIsVisible();
    m_discount->setShowBorder(active);
    m_discountInCash->setShowBorder(active);
    const bool full = active && taxes;
    m_tax2->setShowBorder(full);
    if (ZVButton *button = m_tax2->button()) {
        // Outside that state the button stays in place with empty images, so its look goes without
        // the field being laid out again.
        button->setImage(full ? Image::named(QStringLiteral("taxButton.png")) : Image());
        button->setPressedImage(full ? Image::named(QStringLiteral("taxButtonPressed.png")) : Image());
    }
    m_discountButton->setHidden(!full);
}

void QVInvoiceInfoTotalView::setFrame(const QRectF &frame)
{
    // The base call comes first because the new tracking area is built from bounds(), and the
    // mouse test then reads that new area.
    View::setFrame(frame);
    updateTrackings();
    checkIfMouseEntered();
}

void QVInvoiceInfoTotalView::mouseDown(const platform::Event &)
{
    // Taking the focus away can end an edit and so run dataChanged and whatever follows from it.
    // The guarded pointer tells whether this view still exists before m_deselect is read.
    QPointer<QVInvoiceInfoTotalView> self(this);
    // Ends any editing in the row's fields: the row itself takes no focus.
    if (platform::Window *w = window())
        w->makeFirstResponder(w);
    if (self && m_deselect)
        m_deselect();
}

// --- layout --------------------------------------------------------------------------------

bool QVInvoiceInfoTotalView::taxColumnIsVisible() const
{
    // Without a header, without a tax entry or with a tax width of zero the column counts as
    // hidden. The second tax and the item tax rows then go too, whatever the preference says.
    if (!m_header)
        return false;
    const QVariantMap positions = m_header->columnPositions();
    if (!positions.contains(QStringLiteral("tax")))
        return false;
    return QVItemListHeaderView::rectFromString(positions.value(QStringLiteral("tax")).toString()).width() > 0;
}

void QVInvoiceInfoTotalView::updateColumnsFrames()
{
    if (!m_header)
        return;
    // A column the header does not list keeps an empty rectangle, and alignToColumns takes a width
    // of zero as the sign to hide that column's controls.
    const QVariantMap positions = m_header->columnPositions();
    QRectF tax, total;
    if (positions.contains(QStringLiteral("tax")))
        tax = QVItemListHeaderView::rectFromString(positions.value(QStringLiteral("tax")).toString());
    if (positions.contains(QStringLiteral("total")))
        total = QVItemListHeaderView::rectFromString(positions.value(QStringLiteral("total")).toString());
    alignToColumns(tax, total);
}

// Example: tax at x 500, width 100, and total at x 610, width 107. The total is first cut to 100.
// In the tax column the percentage field gets width 81, labels 73 and the second tax field the
// full 100. In the total column the amount field goes to x 619 with width 100, labels to x 627
// with width 84. A caption 210 wide goes to 500 - 210 - 14 = 276, and the arrow button to 720.
void QVInvoiceInfoTotalView::alignToColumns(const QRectF &tax, QRectF total)
{
    if (total.width() > 0)
        total.setWidth(total.width() - 7);
    for (View *view : std::as_const(m_column2)) {
        if (tax.width() > 0) {
            double width = tax.width();
            if (view == m_discount)
                width -= 19;
            else if (qobject_cast<ZVLabel *>(view))
                width -= 27;
            const QRectF f = view->frame();
            view->setFrame(QRectF(tax.x(), f.y(), width, f.height()));
            view->setHidden(false);
        } else {
            view->setHidden(true);
        }
    }
    for (View *view : std::as_const(m_column3)) {
        if (total.width() > 0) {
            const QRectF f = view->frame();
            double x = total.x() + 9;
            double width = total.width();
            if (qobject_cast<ZVLabel *>(view)) {
                x += 8;
                width -= 16;
            }
            view->setFrame(QRectF(x, f.y(), width, f.height()));
            view->setHidden(false);
        } else {
            view->setHidden(true);
        }
    }
    // Captions end 14 before the leftmost column that is shown, so they stay clear of both even
    // when the user has put the total before the tax.
    double edge = 0;
    if (tax.width() > 0 && total.width() > 0)
        edge = std::min(tax.x(), total.x());
    else if (total.width() > 0)
        edge = total.x();
    else if (tax.width() > 0)
        edge = tax.x();
    for (View *view : std::as_const(m_column1)) {
        const QRectF f = view->frame();
        view->setFrame(QRectF(edge - f.width() - 14, f.y(), f.width(), f.height()));
    }
    const QRectF b = m_discountButton->frame();
    m_discountButton->setFrame(QRectF(total.x() + total.width() + 10, b.y(), b.width(), b.height()));
}

// The captions and amounts of the item taxes belong to the first and third columns, which
// alignToColumns does not hide for a missing tax column. Hiding the three kinds of label together
// here keeps a tax row from being shown in part.
void QVInvoiceInfoTotalView::updateTaxesPosition()
{
    QList<View *> views;
    for (ZVLabel *label : std::as_const(m_taxes))
        views.append(label);
    views << m_tax2Label << m_tax2Total << m_tax2;
    if (taxesEnabled() && taxColumnIsVisible())
        ZVGUI::unhideViews(views);
    else
        ZVGUI::hideViews(views);
}

void QVInvoiceInfoTotalView::sizeToFit()
{
    // Each tax group has three labels in m_taxes, so two groups give 6 / 3 = 2 and a height of 140
    // + 50 = 190. Without tax rows the height is 115. The controls near the far edge move with it
    // through their margin masks.
    const bool shown = m_item && taxesEnabled() && taxColumnIsVisible();
    const double height = shown ? 140 + 25 * double(m_taxes.size() / 3) : 115;
    const QRectF f = frame();
    setFrame(QRectF(f.x(), f.y(), f.width(), height));
    setNeedsDisplay(true);
}

// --- filling -------------------------------------------------------------------------------

void QVInvoiceInfoTotalView::setItem(QVInvoice *invoice)
{
    // With a null invoice, or one without a context, the reload returns at once and the controls
    // keep the texts they had.
    m_item = invoice;
    reload();
}

void QVInvoiceInfoTotalView::reload()
{
    if (m_discount->field() && m_discountInCash->field() && m_tax2->field()) {
        m_discount->field()->setNextKeyView(m_discountInCash->field());
        m_discountInCash->field()->setNextKeyView(m_tax2->field());
        m_tax2->field()->setNextKeyView(m_discount->field());
    }
    // Every field is given what the invoice holds, the one with the caret
    // too: a field keeps what the user types in it, and one only passed
    // through shows another program's change as the others do.
    reloadAllExcept(nullptr);
}

// A field may report itself or its inner text field as the sender, so both count as the same
// field.
bool QVInvoiceInfoTotalView::isTheField(QObject *object, QVTextField *field) const
{
    return object && field && (object == field || object == field->field());
}

// Fills the controls from the invoice and writes nothing to it. The field given as `except` keeps
// its text, because it is the sender of the change being handled; null refills them all. Labels
// for the item taxes are made anew each time, then the columns are laid out.
void QVInvoiceInfoTotalView::reloadAllExcept(QObject *except)
{
    if (!m_item || !m_item->managedObjectContext())
        return;
    const bool shown = taxesEnabled() && taxColumnIsVisible();
    const QString code = currencyCodeOf(m_item);

    // The column lists are rebuilt along with the tax labels: they hold plain pointers, and an old
    // list would hand alignToColumns labels that are about to be deleted.
    m_column1 = {m_subTotalLabel, m_discountLabel};
    if (shown)
        m_column1.append(m_tax2Label);
    m_column1 << m_totalLabel << m_leftLabel;
    m_column2 = {m_discount};
    if (shown)
        m_column2.append(m_tax2);
    m_column3 = {m_subTotal, m_discountInCash};
    if (shown)
        m_column3.append(m_tax2Total);
    m_column3 << m_total << m_left;

    for (ZVLabel *label : std::as_const(m_taxes)) {
        // Taken out of the view at once, so the old rows do not show beside the new ones, and
        // freed later from the event loop.
        label->removeFromSuperview();
        label->deleteLater();
    }
    m_taxes.clear();
    const QList<QVariantMap> groups = m_item->differentTaxes();
    for (int i = 0; i < groups.size(); ++i) {
        const QVariantMap &group = groups.at(i);
        const QString name = group.value(QStringLiteral("taxName")).toString();
        // Rows are 25 apart, the same step sizeToFit adds for a group: the first caption is at y
        // 30, the second at 55. A group without a name gets the general caption.
        ZVLabel *caption = makeLabel(QRectF(300, 30 + 25 * i, 210, 21), true, 12, false, false);
        caption->setText(name.isEmpty() ? platform::localized(QStringLiteral("tax:"))
                                        : QStringLiteral("%1:").arg(name));
        ZVLabel *amount = makeLabel(QRectF(614, 29 + 25 * i, 118, 21), false, 12, false, false);
        amount->setText(amountText(group.value(QStringLiteral("amount")).value<Decimal>(), code));
        ZVLabel *rate = makeLabel(QRectF(539, 29 + 25 * i, 70, 21), false, 12, false, false);
        rate->setText(ZVFormatting::percentFormatter(group.value(QStringLiteral("tax")).value<Decimal>()));
        m_column1.append(caption);
        m_column3.append(amount);
        m_column2.append(rate);
        // Exactly three labels for a group; sizeToFit divides the count by three to find the
        // number of rows.
        m_taxes << caption << amount << rate;
    }

    const double h = frame().height();
    // The one applied first stands nearer the subtotal. At a height of 165 (one tax group), type 0
    // puts the discount at 44 and the second tax at 69; another type puts the second tax at 41 and
    // the discount at 69. With the taxes hidden and a height of 115, the discount is at 19 either
    // way.
    if (m_item->calculationType().value_or(0) != 0) {
        ZVGUI::setY(float(h - 124), m_tax2View);
        ZVGUI::setY(float(h - 96), m_discountView);
    } else {
        const double whole = std::floor(h);
        ZVGUI::setY(float(whole - 96), m_tax2View);
        ZVGUI::setY(float(shown ? whole - 121 : whole - 96), m_discountView);
    }
    m_discountButton->setButtonDown(m_item->calculationType().value_or(0) != 0);

    m_subTotal->setText(amountText(m_item->subTotal(), code));
    if (!isTheField(except, m_discount) && m_discount->field())
        m_discount->field()->setText(ZVFormatting::percentFormatter(m_item->discount().value_or(Decimal::zero())));
    if (!isTheField(except, m_discountInCash) && m_discountInCash->field())
        m_discountInCash->field()->setText(amountText(m_item->totalDiscount(), code));
    if (!isTheField(except, m_tax2)) {
        // The invoice stores a name and a rate, not a link to a tax, so the tax is looked up by
        // both. When none is found the field shows the bare rate.
        QVDocument *doc = document();
        QVTax *tax = doc && doc->database() ? doc->database()->getTaxWithName(m_item->taxName(), m_item->taxes())
                                            : nullptr;
        m_tax2->setSelectedTax(tax);
        if (!tax && m_tax2->field())
            m_tax2->field()->setText(ZVFormatting::percentFormatter(m_item->taxes().value_or(Decimal::zero())));
    }
    const QString taxName = m_item->taxName();
    m_tax2Label->setText(taxName.isEmpty() ? platform::localized(QStringLiteral("tax2:"))
                                           : QStringLiteral("%1:").arg(taxName));
    m_tax2Total->setText(amountText(m_item->totalTax2(), code));
    m_total->setText(amountText(m_item->total(), code));
    // An invoice paid above its total has nothing left: the row tells what
    // was paid over instead.
    const Decimal overpaid = m_item->overpaid();
    const bool isOverpaid = overpaid > Decimal();
    m_leftLabel->setText(platform::localized(isOverpaid ? QStringLiteral("overpaid:") : QStringLiteral("left:")));
    m_left->setText(amountText(isOverpaid ? overpaid : m_item->left(), code));

    // The order matters: laying out the columns unhides what has a width, and updateTaxesPosition
    // then hides the tax labels again where taxes are disabled.
    updateColumnsFrames();
    updateTaxesPosition();
}

// --- editing -------------------------------------------------------------------------------

void QVInvoiceInfoTotalView::dataChanged(QObject *sender)
{
    // Stores the value of the one field that sent the change, inside one undo group, then refills
    // the others. A text that matches what is already held takes the early way out below and opens
    // no group.
    QPointer<QVInvoiceInfoTotalView> self(this);
    QVDocument *doc = document();
    QVDatabase *database = doc ? doc->database() : nullptr;
    // Only an edit sets a value: each field shows its value rounded, and
    // read back it would drift (5 % of 519.48 shows 25.97, which is
    // 4.9992 %). A field left as it was shown (Tab passes through the
    // amount, the second tax and the percentage in turn) changes nothing,
    // and leaves no step to undo, so one Ctrl+Z takes back the value typed.
    // Typed, the value is the user's even as the invoice holds it: the save
    // meets another program's change of it.
    // The second tax tells its end as itself, not as its inner field, and
    // only the user's pick or the rate ending its field (an end the user did
    // not type in sets nothing, see TextField::endSession).
    const bool taxSent = m_tax2 && (sender == m_tax2 || sender == m_tax2->field());
    auto *typedField = qobject_cast<ZVTextField *>(sender);
    const bool typed = taxSent || (typedField && typedField->endedWithTyping());
    if (m_item && !isAnEdit(sender)) {
        // Typed as shown: the value held is what the user typed, as it is
        // held (read back from its rounded text it would drift).
        if (typed) {
            // Lives to the end of this block, so that the same value is set again while it is in
            // force.
            platform::TypedValues typedValues(m_item, true);
            if (taxSent) {
                m_item->setTaxes(m_item->taxes());
            } else {
                // Reached from the percentage and from the cash amount alike, as both stand for
                // this one fraction.
                m_item->setDiscount(m_item->discount());
            }
        }
        reloadAllExcept(sender);
        return;
    }
    if (m_item && database) {
        // Held in an optional so that it can be ended by hand before the cached amounts are
        // updated, while the undo group is still open.
        std::optional<platform::TypedValues> typedValues;
        typedValues.emplace(m_item, typed);
        // Nothing between here and endUndoGrouping may return early, or the group would stay open.
        // The recomputed amounts are updated before it closes too.
        database->beginUndoGroupingWithName(platform::localized(QStringLiteral("Invoice edit")));
        const std::optional<Decimal> before = m_item->discount();
        bool discountChanged = false;
        if (sender == m_tax2 || (m_tax2 && sender == m_tax2->field())) {
            // A chosen tax is stored as it is defined, not as its rounded
            // percentage reads; a typed rate is read from its text.
            if (QVTax *tax = m_tax2->selectedTax()) {
                m_item->setTaxes(tax->value().value_or(Decimal::zero()));
                m_item->setTaxName(tax->name());
            } else {
                // A typed 7.5 is stored as 0.075, and text without a number as zero. The name is
                // cleared with it, since the rate no longer comes from a defined tax.
                std::optional<Decimal> rate = parseTypedNumber(m_tax2->field() ? m_tax2->field()->text() : QString());
                if (!rate || rate->isNaN())
                    rate = Decimal::zero();
                m_item->setTaxes(rate->divide(Decimal(100)));
                m_item->setTaxName(QString());
            }
        } else if (m_discountInCash && sender == m_discountInCash->field()) {
            const std::optional<Decimal> amount = parseTypedNumber(m_discountInCash->field()->text());
            if (amount) {
                // The discount is an amount of the invoice's currency, as a
                // price or a payment is.
                const Decimal base = discountBase(m_item, taxesEnabled(), taxesCombined());
                m_item->setDiscount(
                    discountFromAmount(QVDecimalNumberBehavior::roundedToCurrency(*amount, currencyCodeOf(m_item)), base));
            } else {
                m_item->setDiscount(std::nullopt);
            }
            discountChanged = true;
        } else if (m_discount && sender == m_discount->field()) {
            m_item->setDiscount(discountFromPercentText(m_discount->field()->text()));
            discountChanged = true;
        }
        // The amounts worked out from it are the application's.
        typedValues.reset();
        if (discountChanged) {
            // A removed discount compares as zero: going from 0.05 to none recomputes the amounts,
            // from zero to none does not. Where there was no discount before, they are recomputed
            // whatever was typed.
            const Decimal now = m_item->discount().value_or(Decimal::zero());
            if (now != before.value_or(Decimal::zero()) || !before)
                m_item->updateCachedValues();
        } else {
            // The second tax changes the amounts shown beside it at once.
            m_item->updateCachedValues();
        }
        database->endUndoGrouping();
    }
    // The sender keeps its text here; for the discount fields, discountEnded or
    // discountInCashEnded puts the stored value into it.
    if (self)
        reloadAllExcept(sender);
}

// Tells whether the sender's text differs from what the invoice holds. It is compared twice, with
// the exact value and with that value as formatted and read back: a discount of 25.974 shown as
// 25.97 is no edit when left at 25.97, but is one at 25.98. Text without a number counts as an
// edit, which lets the user clear a discount.
bool QVInvoiceInfoTotalView::isAnEdit(QObject *sender) const
{
    if (!m_item)
        return false;
    const QString code = currencyCodeOf(m_item);
    if (m_discountInCash && sender == m_discountInCash->field()) {
        const std::optional<Decimal> amount = parseTypedNumber(m_discountInCash->field()->text());
        const Decimal stored = m_item->totalDiscount().value_or(Decimal::zero());
        return !amount || (*amount != stored && amount != parseTypedNumber(amountText(stored, code)));
    }
    if (m_discount && sender == m_discount->field()) {
        // Both sides pass through the same limit, so 150 typed over a stored discount of 1 is no
        // edit.
        const std::optional<Decimal> typed = discountFromPercentText(m_discount->field()->text());
        const Decimal stored = m_item->discount().value_or(Decimal::zero());
        return !typed || (*typed != stored && typed != discountFromPercentText(ZVFormatting::percentFormatter(stored)));
    }
    // A stored name with no tax selected is an edit even at an equal rate, because dataChanged
    // then has the old name to clear.
    if (m_tax2 && (sender == m_tax2 || sender == m_tax2->field())) {
        // A chosen tax is reported only when another was chosen; a rate
        // without a tax is reported whenever its field is left.
        if (m_tax2->selectedTax() || !m_item->taxName().isEmpty())
            return true;
        // Compared as percentages: a typed 7.5 against a stored 0.075 × 100.
        const std::optional<Decimal> typed = parseTypedNumber(m_tax2->field() ? m_tax2->field()->text() : QString());
        const Decimal stored = m_item->taxes().value_or(Decimal::zero());
        return !typed || (*typed != stored * Decimal(100)
                          && typed != parseTypedNumber(ZVFormatting::percentFormatter(stored)));
    }
    // For a sender that is none of these fields, dataChanged sets no value and just has the
    // amounts recomputed.
    return true;
}

void QVInvoiceInfoTotalView::updateDiscount()
{
    if (!m_item || !m_discount->field())
        return;
    // Reads the stored fraction, not the typed text, so a percentage above 100 shows as the limit
    // it was held to.
    m_discount->field()->setText(ZVFormatting::percentFormatter(m_item->discount().value_or(Decimal::zero())));
}

void QVInvoiceInfoTotalView::updateDiscountInCash()
{
    if (!m_item || !m_discountInCash->field())
        return;
    m_discountInCash->field()->setText(amountText(m_item->totalDiscount(), currencyCodeOf(m_item)));
}

// updateStatus asks where the focus is, and at this moment it may still be on its way to the next
// field. The short wait lets it arrive, so tabbing within the row does not drop the borders in
// between. The view may be gone by then, hence the guard.
void QVInvoiceInfoTotalView::endEditing(QObject *)
{
    QPointer<QVInvoiceInfoTotalView> self(this);
    QTimer::singleShot(50, this, [self] {
        if (self)
            self->updateStatus();
    });
}

void QVInvoiceInfoTotalView::fieldBecameActive(QObject *)
{
    updateStatus();
}

void QVInvoiceInfoTotalView::discountTypeChanged(QObject *)
{
    if (!m_item)
        return;
    // Any type other than 0 goes back to 0, and 0 becomes 1. The discount fraction is not set
    // here; what changes is the base it applies to.
    m_item->setCalculationType(m_item->calculationType().value_or(0) != 0 ? 0 : 1);
    // The amounts follow the new order at once.
    m_item->updateCachedValues();
    // A full reload, since the discount and second tax bands change places and the arrow button
    // has to show the new type.
    reload();
}

void QVInvoiceInfoTotalView::discountEnded(QObject *)
{
    updateDiscount();
}

void QVInvoiceInfoTotalView::discountInCashEnded(QObject *)
{
    updateDiscountInCash();
}
