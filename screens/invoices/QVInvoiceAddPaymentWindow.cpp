/*
 * Runs the small panel that records a payment against one invoice, from the amount it offers to
 * the stored payment. Opening it presets what is left to pay in the invoice's currency; choosing
 * another currency brings up a rate row and converts the offer, as long as the user has not typed
 * an amount. What is offered and what is typed are kept apart by comparing the field's text with
 * the text last put there, and much of the code turns on that difference. Done reads the amount
 * and then the rate, refuses with a message in place of the title when either cannot be recorded,
 * and otherwise writes payment, history and status as one undo step. The invoice has to be set
 * before the panel is shown, and its pointer is swapped for a lasting reference when the
 * document's context is replaced.
 */
#include "screens/invoices/QVInvoiceAddPaymentWindow.h"

#include <QTimer>
#include <cmath>
#include <utility>

#include "app/QVDocument.h"
#include "app/QVGlobal.h"
#include "controls/QVCalendarPopUpWindow.h"
#include "controls/QVCurrencyPopUp.h"
#include "controls/QVDatePicker.h"
#include "controls/QVPopUpCloseMonitor.h"
#include "controls/QVPopUpWindowButton.h"
#include "controls/QVPopUpWindowLine.h"
#include "controls/QVTextField.h"
#include "kit/ZVActionList.h"
#include "kit/ZVDatePicker.h"
#include "kit/ZVFonts.h"
#include "kit/ZVFunctions.h"
#include "kit/ZVLabel.h"
#include "kit/ZVTextField.h"
#include "kit/ZVView.h"
#include "model/QVCurrency.h"
#include "model/QVCurrencyRate.h"
#include "model/QVDatabase.h"
#include "model/QVDecimalNumberBehavior.h"
#include "model/QVHistory.h"
#include "model/QVInvoice.h"
#include "model/QVPayment.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/NumberFormatter.h"
#include "platform/foundation/StringTable.h"
#include "platform/store/StoreValues.h"
#include "platform/ui/Application.h"
#include "platform/ui/View.h"
#include "screens/invoices/QVAmountField.h"
#include "screens/invoices/QVInvoicesController.h"

using platform::Color;
using platform::Decimal;
using platform::View;

namespace {

// The 30 points between the two heights are the room of the rate row. The frames in the
// constructor are laid out for the expanded height, so a row added or moved there has to be
// checked in the compact one too.
constexpr double kCompactHeight = 170;
constexpr double kExpandedHeight = 200;

ZVLabel *makeLabel(const QRectF &frame, const QString &text, int size, unsigned long alignment)
{
    auto *label = new ZVLabel(frame);
    label->setFont(ZVFonts::myriadProRegularWithSize(size));
    label->setColor(Color::deviceRGB(59 / 255.0, 59 / 255.0, 59 / 255.0, 1));
    label->setShadowColor(Color::white());
    label->setHorizontalAlignment(alignment);
    label->setText(text);
    label->setMouseCanMoveWindow(true);
    return label;
}

// A negative digit count is raised to 0, so the rounding, the formatters and the smallest-unit
// calculation below can use the result without a check of their own.
int digitsOf(const QString &code)
{
    return std::max(0, ZVFunctions::currencyDigits(code));
}

} // namespace

// Builds the views and wires their actions, but leaves the panel without an invoice, a preset or a
// running monitor; those come with setInvoice and showForView.
QVInvoiceAddPaymentWindow::QVInvoiceAddPaymentWindow(QVDocument *document)
    : QVPopUpWindow(QSizeF(254, kExpandedHeight)), m_document(document)
{
    // The currency pop-up and the data access find the document through the
    // panel, as they do through a document window.
    setDocumentResponder(document);
    ZVView *content = documentView();
    const unsigned rightTop = View::MinXMargin | View::MaxYMargin;
    const unsigned rightBottom = View::MinXMargin | View::MinYMargin;

    m_title = makeLabel(QRectF(0, 18, 254, 20), platform::localized(QStringLiteral("Add Payment")), 18, 2);
    content->addSubview(m_title);
    // The message lies in the title's place, so one of the two has to be hidden at any time:
    // refuse and showNote swap the message in, clearMessage swaps the title back.
    m_message = makeLabel(QRectF(8, 18, 238, 20), QString(), 12, 2);
    m_message->setColor(Color::deviceRGB(178 / 255.0, 24 / 255.0, 24 / 255.0, 1));
    // A long text typed into the amount shrinks the message before it is cut.
    m_message->setAutosizeToSize(9);
    m_message->setHidden(true);
    content->addSubview(m_message);
    auto *lower = new QVPopUpWindowLine(QRectF(8, 153, 238, 2));
    lower->setAutoresizingMask(rightBottom);
    content->addSubview(lower);
    content->addSubview(new QVPopUpWindowLine(QRectF(8, 46, 238, 2)));
    m_dateLabel = makeLabel(QRectF(0, 60, 100, 20), platform::localized(QStringLiteral("Date")), 12, 1);
    m_dateLabel->setAutoresizingMask(rightTop);
    content->addSubview(m_dateLabel);
    m_datePicker = new QVDatePicker(QRectF(106, 60, 122, 21));
    content->addSubview(m_datePicker);
    m_amountLabel = makeLabel(QRectF(0, 92, 100, 20), platform::localized(QStringLiteral("Amount")), 12, 1);
    m_amountLabel->setAutoresizingMask(rightTop);
    content->addSubview(m_amountLabel);
    m_doneButton = new QVPopUpWindowButton(QRectF(165, 164, 64, 21));
    m_doneButton->setAutoresizingMask(rightBottom);
    if (m_doneButton->label())
        m_doneButton->label()->setText(platform::localized(QStringLiteral("Done")));
    content->addSubview(m_doneButton);
    m_cancelButton = new QVPopUpWindowButton(QRectF(90, 164, 64, 21));
    m_cancelButton->setAutoresizingMask(rightBottom);
    if (m_cancelButton->label())
        m_cancelButton->label()->setText(platform::localized(QStringLiteral("Cancel")));
    content->addSubview(m_cancelButton);
    // The two codes in this row are fillers. updateValuesFromSelectedCurrency writes the real
    // ones, and showForView calls it before the panel comes to the front.
    m_convertFromLabel = makeLabel(QRectF(0, 124, 100, 20), QStringLiteral("1 USD ="), 12, 1);
    m_convertFromLabel->setAutoresizingMask(rightBottom);
    content->addSubview(m_convertFromLabel);
    m_convertField = new QVTextField(QRectF(105, 122, 62, 21));
    m_convertField->setShowBorder(true);
    m_convertField->setAutoresizingMask(rightBottom);
    content->addSubview(m_convertField);
    m_convertToLabel = makeLabel(QRectF(176, 124, 254 - 176, 20), QStringLiteral("EUR"), 12, 0);
    m_convertToLabel->setAutoresizingMask(rightBottom);
    content->addSubview(m_convertToLabel);
    m_amountField = new QVAmountField(QRectF(106, 88, 123, 21));
    content->addSubview(m_amountField);

    // The amount and the rate take every key: a key dropped would leave the
    // rest to read as another number ("1e3" as 13, "-5" as 5). What does
    // not read as an amount is said, and Done records nothing until it does.
    ZVTextField *amount = m_amountField->field() ? m_amountField->field()->field() : nullptr;
    ZVTextField *rate = m_convertField->field();

    if (ZVDatePicker *picker = m_datePicker->picker()) {
        picker->enterPressedActions()->addTarget(this, &QVInvoiceAddPaymentWindow::doneClick);
        picker->escPressedActions()->addTarget(this, &QVInvoiceAddPaymentWindow::hide);
    }
    if (QVCurrencyPopUp *button = m_amountField->button())
        button->currencyChangedActions()->addTarget(this, &QVInvoiceAddPaymentWindow::currencyChanged);
    // Typing takes an earlier message away at once, while the text is judged when editing ends or
    // on Done, so that a half-typed amount is not complained about.
    if (amount) {
        amount->textChangedActions()->addTarget(this, &QVInvoiceAddPaymentWindow::clearMessage);
        amount->endEditingActions()->addTarget(this, &QVInvoiceAddPaymentWindow::amountChanged);
        amount->enterPressedActions()->addTarget(this, &QVInvoiceAddPaymentWindow::doneClick);
        amount->escPressedActions()->addTarget(this, &QVInvoiceAddPaymentWindow::hide);
    }
    if (rate) {
        rate->textChangedActions()->addTarget(this, &QVInvoiceAddPaymentWindow::rateTyped);
        rate->textChangedActions()->addTarget(this, &QVInvoiceAddPaymentWindow::clearMessage);
        rate->endEditingActions()->addTarget(this, &QVInvoiceAddPaymentWindow::convertChanged);
        rate->enterPressedActions()->addTarget(this, &QVInvoiceAddPaymentWindow::doneClick);
        rate->escPressedActions()->addTarget(this, &QVInvoiceAddPaymentWindow::hide);
    }
    m_doneButton->clickActions()->addTarget(this, &QVInvoiceAddPaymentWindow::doneClick);
    m_cancelButton->clickActions()->addTarget(this, &QVInvoiceAddPaymentWindow::hide);
    // Return wherever the keyboard is (the currency, a button) records the
    // payment; Escape leaves it.
    m_doneButton->setKeyEquivalent(QStringLiteral("\r"));
    m_cancelButton->setKeyEquivalent(QStringLiteral("\x1b"));
    setMovableByWindowBackground(true);
    // The monitor is made once here and then started by showForView and stopped by dismiss, as
    // often as the panel opens and closes.
    m_monitor = std::make_unique<QVPopUpCloseMonitor>(this);
}

QVInvoiceAddPaymentWindow::~QVInvoiceAddPaymentWindow()
{
    // Stopped before the members go, so that no watched event is handled for a panel being
    // destroyed.
    if (m_monitor)
        m_monitor->stop();
}

// --- the arithmetic ------------------------------------------------------------------------

Decimal QVInvoiceAddPaymentWindow::ceiledToCurrency(const Decimal &amount, const QString &currencyCode)
{
    if (amount.isNaN())
        return amount;
    // With two digits, 10.001 becomes 10.01 and -10.001 becomes -10.01, while 10.00 stays as it
    // is.
    const int digits = digitsOf(currencyCode);
    // Up is away from zero: the ceiling of a positive amount, and a negative
    // one keeps its magnitude covered the same way.
    return amount.rounded(digits, Decimal::RoundingMode::Up);
}

// The rate says how much of the invoice's currency one unit of the payment's currency is worth,
// hence the division. With 100 EUR left and 1 USD = 0.92 EUR, 100 / 0.92 = 108.695… is offered as
// 108.70 USD, which covers the 100 EUR; 108.69 would bring 99.9948 and leave a remainder. With a
// rate that is not a number, zero or negative, the base comes back neither converted nor rounded.
Decimal QVInvoiceAddPaymentWindow::convertedAmount(const Decimal &base, const Decimal &rate,
                                                   const QString &paymentCurrencyCode)
{
    if (rate.isNaN() || rate <= Decimal::zero())
        return base;
    const Decimal exact = base.divide(rate);
    if (exact.isNaN())
        return base;
    return ceiledToCurrency(exact, paymentCurrencyCode);
}

// The minimum and maximum are the same, so the text has exactly the currency's digits: 5 reads
// with two decimals where the currency has two, and with none where it has none. The result is
// also what amountTyped compares the field with, so a change of format here changes both sides
// together.
QString QVInvoiceAddPaymentWindow::amountText(const Decimal &amount, const QString &currencyCode)
{
    platform::NumberFormatter formatter(platform::NumberFormatter::Style::Decimal);
    const int digits = digitsOf(currencyCode);
    formatter.setMinimumFractionDigits(digits);
    formatter.setMaximumFractionDigits(digits);
    return formatter.stringFromNumber(amount);
}

QString QVInvoiceAddPaymentWindow::rateText(const Decimal &rate)
{
    if (rate.isNaN())
        return QString();
    // Zero has to leave before the logarithm below, which is minus infinity for it and has no
    // meaning as an int.
    if (rate.isZero())
        return QStringLiteral("0");
    // The magnitude only decides how many fraction digits six significant
    // digits need; the digits themselves come from the decimal.
    const int magnitude = int(std::floor(std::log10(std::fabs(rate.toDouble()))));
    // For 0.00123456789 the magnitude is -3, so 8 fraction digits are allowed and the text shows
    // 0.00123457; for 123.456789 it is 2, so 3 digits give 123.457. From a million on, the clamp
    // keeps the count at 0 and the whole part is shown in full, with more than six digits.
    const int digits = std::clamp(5 - magnitude, 0, 30);
    platform::NumberFormatter formatter(platform::NumberFormatter::Style::Decimal);
    formatter.setMinimumFractionDigits(0);
    formatter.setMaximumFractionDigits(digits);
    formatter.setRoundingMode(platform::NumberFormatter::RoundingMode::HalfUp);
    return formatter.stringFromNumber(rate);
}

// Sorts a typed text into one of the kinds that settleTypedAmount acts on and, for all but an
// exact one, brings the words to show. It changes nothing in the panel, so amountToRecord can use
// it as well to test whether the text may be recorded as it stands.
QVInvoiceAddPaymentWindow::AmountReading QVInvoiceAddPaymentWindow::readAmount(const QString &text,
                                                                              const QString &currencyCode)
{
    AmountReading reading;
    const QString typed = text.trimmed();
    if (typed.isEmpty()) {
        reading.words = platform::localized(QStringLiteral("Type the amount paid."));
        return reading;
    }
    // As people type amounts: with or without the currency's symbol and the
    // locale's grouping, the locale's decimal separator; no exponent, and
    // groups where the locale puts them ("12,50" is no amount in English).
    platform::NumberFormatter formatter(platform::NumberFormatter::Style::Currency);
    formatter.setCurrencyCode(currencyCode);
    const std::optional<Decimal> exact = formatter.numberFromTypedString(typed);
    if (!exact || exact->isNaN()) {
        reading.kind = AmountReading::Kind::NotAnAmount;
        reading.words = platform::localized(QStringLiteral("“%1” is not an amount.")).arg(typed);
        return reading;
    }
    const Decimal rounded = QVDecimalNumberBehavior::roundedToCurrency(*exact, currencyCode);
    // The rounded value is tested, not the typed one, so an amount too small for the currency that
    // rounds to zero is refused here instead of being offered as a rounded zero.
    if (rounded <= Decimal::zero()) {
        reading.kind = AmountReading::Kind::NotPositive;
        reading.words = platform::localized(QStringLiteral("The amount must be more than zero."));
        return reading;
    }
    // Set for a rounded reading as well as for an exact one, so a caller has to look at the kind
    // before using the amount.
    reading.amount = rounded;
    if (rounded == *exact) {
        reading.kind = AmountReading::Kind::Exact;
        return reading;
    }
    reading.kind = AmountReading::Kind::Rounded;
    reading.shown = amountText(rounded, currencyCode);
    const int digits = digitsOf(currencyCode);
    // One unit of the last digit: 0.01 for a currency with two digits, 1 for one with none.
    const Decimal unit = Decimal::fromParts(1, -digits);
    reading.words = platform::localized(QStringLiteral("Rounded to %1: the smallest unit of %2 is %3."))
                        .arg(reading.shown, currencyCode, amountText(unit, currencyCode));
    return reading;
}

// Empty and unreadable text both give no value; doneClick looks at the text again to word the two
// differently. The sign is not judged here, so a caller has to test for a rate above zero itself,
// as convertChanged and doneClick do.
std::optional<Decimal> QVInvoiceAddPaymentWindow::readRate(const QString &text)
{
    const QString typed = text.trimmed();
    if (typed.isEmpty())
        return std::nullopt;
    const std::optional<Decimal> rate =
        platform::NumberFormatter(platform::NumberFormatter::Style::Decimal).numberFromTypedString(typed);
    if (!rate || rate->isNaN())
        return std::nullopt;
    return rate;
}

// --- the document and the currencies ----------------------------------------------------

QVDocument *QVInvoiceAddPaymentWindow::document() const
{
    return m_document.data();
}

QString QVInvoiceAddPaymentWindow::invoiceCurrencyCode() const
{
    QVCurrency *currency = m_invoice ? m_invoice->currency() : nullptr;
    return currency ? currency->code() : QString();
}

// With no currency selected the payment is taken to be in the invoice's own, and the code is empty
// when there is no invoice currency either.
QString QVInvoiceAddPaymentWindow::paymentCurrencyCode() const
{
    QVCurrency *currency = m_amountField->button() ? m_amountField->button()->selectedCurrency() : nullptr;
    return currency ? currency->code() : invoiceCurrencyCode();
}

// What the panel offers to pay, in the invoice's currency: the overdue part when there is one,
// otherwise the whole unpaid amount. Zero without an invoice, which Done then refuses.
Decimal QVInvoiceAddPaymentWindow::remainingAmount() const
{
    if (!m_invoice)
        return Decimal::zero();
    return m_invoice->isOverdue() ? m_invoice->overdue() : m_invoice->unpaid();
}

// Keeps the offer twice: the value, which may have more digits than the currency shows, and the
// text made of it. amountToRecord takes the value as long as the field still shows the text, and
// amountTyped takes any other text for the user's. An offer written into the field without going
// through here would therefore pass for typing.
void QVInvoiceAddPaymentWindow::setPreset(const Decimal &amount, const QString &currencyCode)
{
    m_preset = amount;
    m_presetText = amountText(amount, currencyCode);
    if (QVTextField *field = m_amountField->field())
        if (ZVTextField *inner = field->field())
            inner->setText(m_presetText);
}

bool QVInvoiceAddPaymentWindow::conversionRowHidden() const
{
    return m_convertField->alphaValue() == 0;
}

void QVInvoiceAddPaymentWindow::setConversionRowAlpha(double alpha, bool animated)
{
    for (View *view : {static_cast<View *>(m_convertField), static_cast<View *>(m_convertFromLabel),
                       static_cast<View *>(m_convertToLabel)}) {
        if (animated)
            view->animator().setAlphaValue(alpha);
        else
            view->setAlphaValue(alpha);
    }
    // The model of the row is its alpha; a fade leaves it to the animation.
    if (animated) {
        // The final alpha is set at once because conversionRowHidden reads it: a second change of
        // currency during the fade then decides by where the row is going, not by how far the fade
        // has got.
        m_convertField->setAlphaValue(alpha);
        m_convertFromLabel->setAlphaValue(alpha);
        m_convertToLabel->setAlphaValue(alpha);
    }
    // A field with alpha 0 is invisible but still there, so it is also closed to the keyboard and
    // to selection while the row is hidden.
    if (ZVTextField *rate = m_convertField->field()) {
        rate->setEditable(alpha > 0);
        rate->setSelectable(alpha > 0);
    }
}

void QVInvoiceAddPaymentWindow::setPanelHeight(double height)
{
    // The top edge stays where it is.
    const QRectF f = frame();
    setFrame(QRectF(f.x(), f.y(), f.width(), std::round(float(height))));
}

// --- showing and hiding ----------------------------------------------------------------------

void QVInvoiceAddPaymentWindow::setInvoice(QVInvoice *invoice)
{
    // Just takes the pointer. The currency, the offered amount and the rate are read from the
    // invoice when showForView runs, so the invoice has to be set before that.
    m_invoice = invoice;
}

// To be called while the invoice can still be read. The invoice is kept as an encoded reference
// and the currency as its code, both of which outlast the objects, for findObjectsAgain to look
// up; the texts in the fields stay as they are.
void QVInvoiceAddPaymentWindow::forgetObjects()
{
    if (!m_invoice)
        return;
    m_keptInvoice = QVGlobal::encodeObject(platform::StoreValues::fromObject(m_invoice));
    // Asked for before m_invoice is cleared, because without a selected currency the code comes
    // from the invoice.
    m_keptCurrencyCode = paymentCurrencyCode();
    m_invoice = nullptr;
}

void QVInvoiceAddPaymentWindow::findObjectsAgain()
{
    if (!m_keptInvoice.isValid())
        return;
    // Taking the kept values also empties them, so a second call without a new forgetObjects
    // returns at the top.
    const QUrl kept = std::exchange(m_keptInvoice, QUrl());
    const QString code = std::exchange(m_keptCurrencyCode, QString());
    QVDocument *doc = document();
    QVDatabase *database = doc ? doc->database() : nullptr;
    // The menu is made again of the new context's currencies.
    if (QVCurrencyPopUp *button = m_amountField->button())
        button->setSelectedCurrency(database ? database->getCurrencyWithCode(code) : nullptr);
    // The cast gives null when nothing is found or the object is no invoice. The panel then closes
    // even with an amount typed, since there is nothing left to record it on.
    m_invoice = dynamic_cast<QVInvoice *>(QVGlobal::decodeObjectForDocument(doc, kept));
    if (!m_invoice)
        dismiss(Dismissal::InvoiceGone);
}

void QVInvoiceAddPaymentWindow::showForView(View *view)
{
    // A field the panel was last left in (Done clicked with the mouse, a
    // click elsewhere) still holds its editing session, which would keep
    // the caret where it was and leave the new amount unselected: typing
    // would then add to it. Each opening starts afresh.
    if (firstResponder() != this)
        makeFirstResponder(nullptr);
    // The flags and the last refusal go back to their start before anything is filled in, so a
    // payment abandoned earlier cannot make this one look edited.
    m_amountEdited = false;
    m_rateEdited = false;
    m_lastRefusal = Refusal::None;
    m_roundedJustNow.clear();
    clearMessage();
    const QRectF f = frame();
    if (view) {
        // The view's top left corner on screen, which is at y 0 in a flipped view and at the
        // view's height in any other.
        const QPointF p = view->convertPointToScreen(view->isFlipped() ? QPointF(0, 0)
                                                                       : QPointF(0, view->bounds().height()));
        const QRectF g = view->frame();
        // Centres the panel on the view, even when the panel is the wider one: a view 100 wide at
        // x 500 puts a panel 254 wide at 500 + (100 - 254) / 2 = 423, so both have their middle at
        // 550.
        setFrame(QRectF(p.x() + (g.width() - f.width()) / 2, p.y() + (g.height() - kCompactHeight) / 2,
                        f.width(), kCompactHeight));
    } else {
        setPanelHeight(kCompactHeight);
    }
    m_datePicker->setDate(platform::now());
    QVCurrency *currency = m_invoice ? m_invoice->currency() : nullptr;
    if (QVCurrencyPopUp *button = m_amountField->button())
        button->setSelectedCurrency(currency);
    // The panel opens with the invoice's currency selected, so no rate is needed and the row is
    // hidden without a fade, to match the compact height set above.
    setConversionRowAlpha(0, false);
    setPreset(remainingAmount(), invoiceCurrencyCode());
    updateValuesFromSelectedCurrency();
    // The amount offered is selected, so that what the user types replaces it.
    if (QVTextField *field = m_amountField->field())
        if (ZVTextField *inner = field->field())
            inner->selectText();
    // It belongs to the screen it was opened over.
    setOwnerView(view);
    makeKeyAndOrderFront();
    if (QVCurrencyPopUp *button = m_amountField->button())
        button->updateImages();
    m_shown = true;
    // Showing the panel again while it is open keeps the monitor that is running. Both callbacks
    // hold a guarded pointer, so one that comes after the panel is gone does nothing.
    if (m_monitor && !m_monitor->isMonitoring()) {
        QPointer<QVInvoiceAddPaymentWindow> self(this);
        m_monitor->start(
            [self](const platform::Event &event) {
                if (self)
                    self->closeOnEvent(event);
            },
            [self] {
                if (self)
                    self->dismiss(Dismissal::TurnedAway);
            });
    }
}

void QVInvoiceAddPaymentWindow::closeOnEvent(const platform::Event &event)
{
    platform::Window *window = event.window();
    // The calendar is a window of its own but serves the date field, so using it must not close
    // the panel. The test for a window comes first, since an event without one would otherwise
    // match a calendar that does not exist.
    if (window && window == static_cast<platform::Window *>(QVDatePicker::calendarPopUp()))
        return;
    // The currency menu the panel opened is part of it: a press there, or
    // over the panel while that menu holds the mouse, is no reason to close.
    if (m_monitor ? m_monitor->isElsewhere(event) : window != this) {
        bool inside = false;
        // A scroll can be reported for another window while the pointer is over the panel. Its
        // position is taken through screen coordinates into the panel's own, and a scroll that
        // falls inside does not close it.
        if (event.type() == platform::Event::ScrollWheel && window) {
            const QPointF screen = window->convertPointToScreen(event.locationInWindow());
            const QPointF local = convertPointFromScreen(screen);
            inside = contentView() && contentView()->bounds().contains(local);
        }
        // Typing in another window leaves the panel open; a key press there goes on to the Escape
        // test below.
        if (event.type() != platform::Event::KeyDown && !inside) {
            dismiss(Dismissal::TurnedAway);
            return;
        }
    }
    // Escape in the panel is its Cancel; in another window it only turns away.
    if (event.type() == platform::Event::KeyDown && event.keyCode() == 53)
        dismiss(window == this ? Dismissal::Cancelled : Dismissal::TurnedAway);
}

// The words for what would be lost if the panel closed now, or an empty string when nothing would
// be. dismiss uses it as its test, so a new kind of input that deserves protection belongs in this
// condition.
QString QVInvoiceAddPaymentWindow::unrecordedInput() const
{
    if (!m_shown || !isVisible())
        return {};
    // The amount counts as typed while the field is still being edited too.
    if (!(m_amountEdited || m_rateEdited || (m_amountField && amountTyped())))
        return {};
    const QString number = m_invoice ? m_invoice->identification() : QString();
    if (number.isEmpty())
        return platform::localized(QStringLiteral("The payment you are entering has not been recorded."));
    return platform::localized(QStringLiteral("The payment you are entering for invoice “%1” has not been recorded."))
        .arg(number);
}

// Being turned away from is the one reason that can be refused, and it is when something typed is
// not recorded yet; the panel and its monitor then carry on and the result is false. Cancel, a
// recorded payment or a lost invoice close it regardless. The test has to come before m_shown is
// cleared, because unrecordedInput finds nothing in a panel that is not shown.
bool QVInvoiceAddPaymentWindow::dismiss(Dismissal why)
{
    if (why == Dismissal::TurnedAway && !unrecordedInput().isEmpty())
        return false;
    if (m_monitor)
        m_monitor->stop();
    m_shown = false;
    orderOut();
    return true;
}

// --- the currency and the rate ---------------------------------------------------------------

void QVInvoiceAddPaymentWindow::updateValuesFromSelectedCurrency()
{
    QVDocument *doc = document();
    QVDatabase *database = doc ? doc->database() : nullptr;
    QVCurrency *payment = m_amountField->button() ? m_amountField->button()->selectedCurrency() : nullptr;
    QVCurrency *own = m_invoice ? m_invoice->currency() : nullptr;
    QVCurrencyRate *record = database ? database->getCurrencyRateFromCurrency(payment, own) : nullptr;
    ZVTextField *rate = m_convertField->field();
    // Cleared first, so that the rate of the currency selected before cannot be recorded for one
    // that has none stored.
    m_recordRate.reset();
    if (record) {
        // The stored rate is kept in full and the field shows six significant digits of it:
        // 0.9216589 reads 0.921659. Left untouched, the full one is recorded.
        m_recordRate = record->oneFromInTo();
        if (rate)
            rate->setText(m_recordRate ? rateText(*m_recordRate) : QString());
    } else if (rate) {
        rate->setText(QStringLiteral("1"));
    }
    // Cleared after the field is filled, so that a rate put there by the panel does not count as
    // typed.
    m_rateEdited = false;
    m_convertFromLabel->setText(QStringLiteral("1 %1 =").arg(payment ? payment->code() : QString()));
    m_convertToLabel->setText(own ? own->code() : QString());
}

void QVInvoiceAddPaymentWindow::currencyChanged(QObject *)
{
    QVDocument *doc = document();
    QVDatabase *database = doc ? doc->database() : nullptr;
    QVCurrency *payment = m_amountField->button() ? m_amountField->button()->selectedCurrency() : nullptr;
    QVCurrency *own = m_invoice ? m_invoice->currency() : nullptr;
    QVCurrencyRate *record = database ? database->getCurrencyRateFromCurrency(payment, own) : nullptr;
    // An amount typed is the user's, still being typed or not: the currency
    // says what it is in, it never puts another amount in its place.
    if (amountTyped())
        m_amountEdited = true;
    // The offer is worked out again from what is left on the invoice, not from the amount in the
    // field, so going through several currencies does not pile up their roundings.
    if (!m_amountEdited) {
        const Decimal base = remainingAmount();
        if (record) {
            // A record that yields no rate counts as zero here, for which convertedAmount gives
            // the amount left back unconverted.
            const Decimal rate = record->oneFromInTo().value_or(Decimal::zero());
            setPreset(convertedAmount(base, rate, paymentCurrencyCode()), paymentCurrencyCode());
        } else {
            // Without a rate the amount left is offered as it is, in the
            // payment currency's digits.
            setPreset(ceiledToCurrency(base, paymentCurrencyCode()), paymentCurrencyCode());
        }
    }
    // Whether the currencies differ is compared with whether the row is showing: the row is
    // brought in or taken out when the two disagree, and otherwise just gets the new rate and
    // codes. Without a payment currency or an invoice currency there is nothing to convert and the
    // row stays away.
    const bool differs = payment && own && payment != own;
    if (differs && conversionRowHidden()) {
        setPanelHeight(kExpandedHeight);
        unhideViews();
    } else if (!differs && !conversionRowHidden()) {
        ZVTextField *rate = m_convertField->field();
        // The keyboard is moved to the amount before the row is closed, because the rate field
        // stops being editable and the caret would be left in a field nobody can see.
        if (rate && firstResponder() == rate)
            if (QVTextField *field = m_amountField->field())
                if (ZVTextField *inner = field->field())
                    makeFirstResponder(inner);
        setConversionRowAlpha(0, true);
        updateValuesFromSelectedCurrency();
        resizeToSmall();
    } else {
        updateValuesFromSelectedCurrency();
    }
}

void QVInvoiceAddPaymentWindow::unhideViews()
{
    updateValuesFromSelectedCurrency();
    setConversionRowAlpha(1, true);
}

void QVInvoiceAddPaymentWindow::resizeToSmall()
{
    setPanelHeight(kCompactHeight);
}

void QVInvoiceAddPaymentWindow::rateTyped(QObject *)
{
    // Set at the keystroke and not at the end of editing, so that Done pressed with the caret
    // still in the field records the typed rate and not the stored one.
    m_rateEdited = true;
}

void QVInvoiceAddPaymentWindow::convertChanged(QObject *)
{
    ZVTextField *field = m_convertField->field();
    // Passing through the field without typing must not work the offer out again from the six
    // digits shown, which may be fewer than the stored rate has.
    if (!field || !m_rateEdited)
        return;
    const std::optional<Decimal> rate = readRate(field->text());
    if (amountTyped())
        m_amountEdited = true;
    // With 100 left and a rate of 0.8 typed, the offer becomes 125; correcting the rate to 0.92
    // starts from the 100 again and gives 108.70 in a currency with two digits. An unreadable or
    // non-positive rate leaves the offer alone until Done names the problem.
    if (!m_amountEdited && rate && *rate > Decimal::zero())
        setPreset(convertedAmount(remainingAmount(), *rate, paymentCurrencyCode()), paymentCurrencyCode());
}

// Goes by the text alone, so typing the offered amount back in counts as not typed. m_amountEdited
// is what remembers an earlier edit.
bool QVInvoiceAddPaymentWindow::amountTyped() const
{
    QVTextField *field = m_amountField->field();
    ZVTextField *inner = field ? field->field() : nullptr;
    return inner && inner->text() != m_presetText;
}

void QVInvoiceAddPaymentWindow::amountChanged(QObject *)
{
    // Leaving the field without changing it keeps the preset following the
    // currency and the rate.
    if (!amountTyped())
        return;
    m_amountEdited = true;
    // Left with what cannot be recorded as it reads: said now, not at Done.
    settleTypedAmount(false);
}

// True when the typed amount can be recorded exactly as the field shows it. Otherwise the reason
// is shown: with byDone as a refusal, which also beeps and moves the keyboard, and on leaving the
// field as a plain note, since pulling the keyboard back would trap the user there. An empty field
// is passed over in silence unless Done was pressed.
bool QVInvoiceAddPaymentWindow::settleTypedAmount(bool byDone)
{
    QVTextField *box = m_amountField->field();
    ZVTextField *inner = box ? box->field() : nullptr;
    if (!inner)
        return false;
    const AmountReading reading = readAmount(inner->text(), paymentCurrencyCode());
    switch (reading.kind) {
    case AmountReading::Kind::Exact:
        return true;
    case AmountReading::Kind::Rounded:
        // The amount recorded is the one the user has seen: the field shows
        // it rounded and says so, and the next Done records it.
        inner->setText(reading.shown);
        if (!byDone) {
            showNote(reading.words);
            return false;
        }
        refuse(Refusal::Rounding, reading.words);
        // Until the keystroke that rounded it is over, no Done records it:
        // one Return reaches both Done and the field, which tells Done again.
        m_roundedJustNow = reading.words;
        {
            // The zero timer fires once control is back in the event loop, after the current
            // keystroke has been handled. Until then doneClick finds the words set and repeats the
            // note instead of recording.
            QPointer<QVInvoiceAddPaymentWindow> self(this);
            QTimer::singleShot(0, this, [self] {
                if (self)
                    self->m_roundedJustNow.clear();
            });
        }
        return false;
    case AmountReading::Kind::Empty:
        if (byDone)
            refuse(Refusal::Amount, reading.words);
        return false;
    case AmountReading::Kind::NotAnAmount:
    case AmountReading::Kind::NotPositive:
        if (byDone)
            refuse(Refusal::Amount, reading.words);
        else
            showNote(reading.words);
        return false;
    }
    return false;
}

// --- recording ---------------------------------------------------------------------------------

std::optional<Decimal> QVInvoiceAddPaymentWindow::amountToRecord() const
{
    QVTextField *field = m_amountField->field();
    ZVTextField *inner = field ? field->field() : nullptr;
    const QString text = inner ? inner->text() : QString();
    // The offer is recorded from its value and not read back from its text, rounded to the payment
    // currency at this point. A value that is not a number is passed on as it is for doneClick to
    // refuse.
    if (m_preset && text == m_presetText)
        return m_preset->isNaN() ? m_preset : QVDecimalNumberBehavior::roundedToCurrency(*m_preset, paymentCurrencyCode());
    // A typed amount only as it reads: one that would be rounded is shown
    // rounded first (settleTypedAmount).
    const AmountReading reading = readAmount(text, paymentCurrencyCode());
    if (reading.kind != AmountReading::Kind::Exact)
        return std::nullopt;
    return reading.amount;
}

std::optional<Decimal> QVInvoiceAddPaymentWindow::rateToRecord() const
{
    QVCurrency *payment = m_amountField->button() ? m_amountField->button()->selectedCurrency() : nullptr;
    QVCurrency *own = m_invoice ? m_invoice->currency() : nullptr;
    // With one currency on both sides, or one of them unknown, the payment counts one to one,
    // whatever the hidden rate field holds.
    if (!payment || !own || payment == own)
        return Decimal::one();
    if (!m_rateEdited && m_recordRate)
        return m_recordRate;
    ZVTextField *field = m_convertField->field();
    return field ? readRate(field->text()) : std::nullopt;
}

// Stops a Done: the reason takes the title's place, the keyboard goes to the field that has to be
// corrected (the rate for a rate refusal, the amount for the others) and the application beeps.
void QVInvoiceAddPaymentWindow::refuse(Refusal refusal, const QString &why)
{
    m_lastRefusal = refusal;
    m_title->setHidden(true);
    m_message->setText(why);
    m_message->setHidden(false);
    ZVTextField *focus = nullptr;
    if (refusal == Refusal::Rate)
        focus = m_convertField->field();
    else if (QVTextField *field = m_amountField->field())
        focus = field->field();
    if (focus)
        makeFirstResponder(focus);
    if (platform::Application *app = platform::Application::existing())
        app->beep();
}

// The quiet counterpart of refuse: the same words in the same place, but the keyboard stays where
// it is and m_lastRefusal is not touched.
void QVInvoiceAddPaymentWindow::showNote(const QString &words)
{
    m_title->setHidden(true);
    m_message->setText(words);
    m_message->setHidden(false);
}

void QVInvoiceAddPaymentWindow::clearMessage(QObject *)
{
    if (m_message->isHidden())
        return;
    m_message->setHidden(true);
    m_title->setHidden(false);
}

void QVInvoiceAddPaymentWindow::doneClick(QObject *)
{
    const auto typed = [](ZVTextField *field) { return field ? field->text().trimmed() : QString(); };
    // The preset is recorded as it is; a typed amount only once it reads
    // exactly as the field shows it, and has been seen so.
    if (!m_roundedJustNow.isEmpty()) {
        m_lastRefusal = Refusal::Rounding;
        showNote(m_roundedJustNow);
        return;
    }
    // An offered amount skips this step, since it was not typed; a typed one that had to be
    // rounded stops here once and passes on the next Done, when the field's text reads as exact.
    if (amountTyped() && !settleTypedAmount(true))
        return;
    const std::optional<Decimal> amount = amountToRecord();
    // Still needed after the step above, because an offer has not been judged yet: an invoice with
    // nothing left to pay offers zero, and that is refused here.
    if (!amount || amount->isNaN() || *amount <= Decimal::zero()) {
        refuse(Refusal::Amount, platform::localized(QStringLiteral("The amount must be more than zero.")));
        return;
    }
    // A payment in another currency counts only through its rate.
    const std::optional<Decimal> rate = rateToRecord();
    if (!rate || rate->isNaN()) {
        const QString rateText = typed(m_convertField->field());
        refuse(Refusal::Rate, rateText.isEmpty()
                                  ? platform::localized(QStringLiteral("Type the rate of the payment's currency."))
                                  : platform::localized(QStringLiteral("“%1” is not a rate.")).arg(rateText));
        return;
    }
    if (*rate <= Decimal::zero()) {
        refuse(Refusal::Rate, platform::localized(QStringLiteral("The rate must be more than zero.")));
        return;
    }
    m_lastRefusal = Refusal::None;
    // Saving and reloading run code outside the panel that may end in its being deleted, so the
    // guarded pointer is checked after both before a member is used again.
    QPointer<QVInvoiceAddPaymentWindow> self(this);
    QVInvoice *invoice = m_invoice;
    saveToInvoice();
    if (!self)
        return;
    QVDocument *doc = document();
    QVInvoicesController *controller = doc ? doc->invoicesController() : nullptr;
    // The list is reloaded before the invoice is selected in it, so the selection is made in the
    // list as it is with the new payment.
    if (controller)
        controller->reload();
    if (!self)
        return;
    dismiss(Dismissal::Recorded);
    if (controller && invoice)
        controller->selectInvoices({invoice});
}

// Relies on doneClick for the checks: here an amount and a rate merely have to exist, not to be
// above zero, so another caller has to test them first.
void QVInvoiceAddPaymentWindow::saveToInvoice()
{
    QVDocument *doc = document();
    QVDatabase *database = doc ? doc->database() : nullptr;
    if (!m_invoice || !database)
        return;
    const std::optional<Decimal> amount = amountToRecord();
    const std::optional<Decimal> rate = rateToRecord();
    if (!amount || !rate)
        return;
    // Both states are read before the payment exists, as the comparisons below are with the
    // invoice as it was.
    const bool wasOverdue = m_invoice->isOverdue();
    const bool wasPaid = m_invoice->isPaid();
    // Payment, history records and status change share one undo group, so a single undo takes them
    // all back.
    database->beginUndoGroupingWithName(platform::localized(QStringLiteral("Add payment")));
    QVPayment *payment = database->createPayment();
    if (payment) {
        payment->setDate(m_datePicker->date());
        payment->setAmount(*amount);
        payment->setCurrencyCode(paymentCurrencyCode());
        payment->setRate(*rate);
        payment->setInvoiceRelationship(m_invoice);
        QVHistory::addInvoicePaymentReceivedRecord(m_invoice, payment);
        // Asked again after the payment has its amount, currency, rate and invoice, so that the
        // answer takes it into account.
        const bool paid = m_invoice->isPaid();
        // Recorded on the step from unpaid to paid; a further payment on an invoice already paid
        // adds its own record but not a second one of this kind.
        if (!wasPaid && paid)
            QVHistory::addInvoicePaidRecord(m_invoice);
        // An invoice without a status counts as 0 here and so gets the value too; one that already
        // has it is not written again.
        if (paid && m_invoice->status().value_or(0) != 3)
            m_invoice->setStatus(3);
    }
    // Outside the test for a payment, so that the group opened above is closed even when none
    // could be created.
    database->endUndoGrouping();
    // The sidebar is refreshed when the payment changed whether the invoice is overdue; a part
    // payment that leaves it overdue does not touch it.
    if (m_invoice->isOverdue() != wasOverdue)
        doc->refreshSidebar();
}
