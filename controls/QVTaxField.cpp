/*
 * Keeps three things in step: the rate shown in the inner field, the selected tax, and the check
 * marks in the tax menu. A typed rate enters through textChanged and a menu choice through
 * taxChanged; both go through setSelectedTax, which moves the check mark and writes the tax's
 * rate, and both then inform taxChangedActions. The menu is rebuilt from the document when the
 * view changes window, when the taxes change and just before it opens. Taxes are held as plain
 * pointers and matched by identity, not by name or rate.
 */
#include "controls/QVTaxField.h"

#include <QPointer>
#include <cmath>

#include "kit/ZVButton.h"
#include "kit/ZVConvert.h"
#include "kit/ZVFonts.h"
#include "kit/ZVFormatting.h"
#include "kit/ZVGUI.h"
#include "kit/ZVLabel.h"
#include "kit/ZVTextField.h"
#include "model/QVDatabase.h"
#include "model/QVDocumentService.h"
#include "model/QVTax.h"
#include "platform/foundation/StringTable.h"
#include "platform/graphics/Color.h"
#include "platform/store/ManagedObject.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/Window.h"
#include "platform/ui/ValueControl.h"

using platform::Decimal;
using platform::MenuItem;

const QString QVTaxField::TaxesChangedNotification = QStringLiteral("TaxesChangedNotification");

namespace {

// Stored under the base pointer type, because taxOfItem and itemHoldsTax ask the variant for
// exactly that type.
QVariant taxObject(QVTax *tax)
{
    return QVariant::fromValue(static_cast<platform::ManagedObject *>(tax));
}

// Null for a null item, for an item without an object ("None" and the separator) and for an object
// that is no tax, so callers treat all of these as no tax.
QVTax *taxOfItem(const MenuItem *item)
{
    const QVariant object = item ? item->representedObject() : QVariant();
    return object.isValid() ? dynamic_cast<QVTax *>(object.value<platform::ManagedObject *>()) : nullptr;
}

// Compares addresses only: two taxes with the same name and rate stay distinct. The item must not
// be null.
bool itemHoldsTax(const MenuItem *item, const QVTax *tax)
{
    const QVariant object = item->representedObject();
    if (!object.isValid())
        return false;
    return object.value<platform::ManagedObject *>() == static_cast<const platform::ManagedObject *>(tax);
}

// No tax and a tax without a value both count as 0, so callers can compare and format without
// checking.
Decimal rateOf(const QVTax *tax)
{
    return tax ? tax->value().value_or(Decimal::zero()) : Decimal::zero();
}

} // namespace

QVTaxField::QVTaxField(const QRectF &box)
    : QVTextField(QRectF(box.x(), box.y(), box.width(), 20)), m_taxChangedActions(std::make_unique<ZVActionList>())
{
    m_menuIsOpened = false;
    setShowBorder(true);

    if (ZVTextField *inner = field()) {
        inner->setTextAlignment(1);
        inner->setAutoresizingMask(MaxXMargin | MaxYMargin);
        inner->setAvailableCharacters(ZVTextField::floatPercentage());
        inner->setFormatter(ZVFormatting::typedLineTaxRateFormatter());
        // The end of an edit is what reports a typed rate; single keystrokes leave the selection
        // alone.
        inner->endEditingActions()->addTarget(this, &QVTaxField::textChanged);
    }

    m_buttonWidth = 20;
    // This position is provisional: updateFrames moves the button into the right inset, keeping
    // its size.
    m_button = new ZVButton(QRectF(box.width() - 24, 4, 20, 20));
    m_button->setImage(platform::Image::named(QStringLiteral("taxButton.png")));
    m_button->setPressedImage(platform::Image::named(QStringLiteral("taxButtonPressed.png")));
    m_button->clickActions()->addTarget(this, &QVTaxField::buttonClicked);
    platform::ValueControl::mark(m_button, platform::ValueControl::Kind::Picker);
    m_button->setAutoresizingMask(MaxXMargin);
    if (ZVLabel *label = m_button->label()) {
        label->setFont(ZVFonts::helveticaWithSize(12));
        label->setHorizontalAlignment(2);
        label->setColor(platform::Color::deviceRGB(59 / 255.0, 59 / 255.0, 59 / 255.0, 1));
        label->setShadowColor(platform::Color::white());
        ZVGUI::setRightBorder(19, label);
    }
    addSubview(m_button);

    m_menu = std::make_unique<platform::Menu>(QString());
    connect(m_menu.get(), &platform::Menu::menuDidClose, this, &QVTaxField::menuDidClose);
    // The menu items carry this action name and have the field as target, so the name must match
    // the one in reloadMenu and validateMenuItem.
    registerAction("taxChanged:", [this](QObject *item) { taxChanged(item); });

    // Goes to this class's override, so the inset becomes 20 + 1 = 21: the button's width and a
    // gap of one point.
    setFieldRightInset(1);
    updateFrames();
}

QVTaxField::~QVTaxField()
{
    platform::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(this));
}

// Walks up from the view's window, taking the parent window before the sheet's parent, until one
// has a document as its responder. The limit of 64 steps ends the walk even if the windows form a
// ring.
QVDocumentService *QVTaxField::documentForView(const platform::View *view)
{
    const platform::Window *window = view ? view->window() : nullptr;
    // A sheet or child window belongs to the document of the window it hangs on.
    for (int depth = 0; window && depth < 64; ++depth) {
        if (auto *document = dynamic_cast<QVDocumentService *>(window->documentResponder()))
            return document;
        window = window->parentWindow() ? window->parentWindow() : window->sheetParent();
    }
    return nullptr;
}

void QVTaxField::viewDidMoveToWindow()
{
    QVTextField::viewDidMoveToWindow();
    // Runs before the document is looked up, so that a field without a document drops its tax
    // items and keeps just "None".
    reloadMenu();
    QVDocumentService *document = documentForView(this);
    if (!document)
        return;
    platform::NotificationCenter &center = platform::NotificationCenter::defaultCenter();
    // One registration is enough, whichever window the field moved into last.
    if (m_taxesObserver != 0)
        center.removeObserver(m_taxesObserver);
    QPointer<QVTaxField> self(this);
    // The sender is matched by address. The dynamic_cast to void yields the address of the whole
    // object, which is the same whichever base class the poster reaches the document through.
    m_taxesObserver = center.addObserver(static_cast<const void *>(this), TaxesChangedNotification,
                                         dynamic_cast<const void *>(document),
                                         [self](const platform::Notification &) {
                                             if (self)
                                                 self->updateTaxes();
                                         });
}

// Reads the text as a percentage and writes it back formatted: "20" becomes the fraction 0.2,
// which the formatter turns into a percentage again.
void QVTaxField::updateValue()
{
    ZVTextField *inner = field();
    if (!inner)
        return;
    const Decimal fraction = fractionFromText(inner->text()).value_or(Decimal::zero());
    inner->setText(ZVFormatting::percentFormatter(fraction));
}

void QVTaxField::deselectMenuItems()
{
    for (MenuItem *item : m_menu->items())
        item->setState(MenuItem::OffState);
}

void QVTaxField::setAllowsNegativeRates(bool allows)
{
    m_allowsNegativeRates = allows;
    if (ZVTextField *inner = field())
        inner->setFormatter(allows ? ZVFormatting::typedTaxRateFormatter() : ZVFormatting::typedLineTaxRateFormatter());
    // Which items are enabled depends on the flag, so the menu is built anew. The selected tax
    // stays as it is, even a negative one.
    reloadMenu();
}

void QVTaxField::updateTaxes()
{
    reloadMenu();
}

// The taxes are added first, then the separator and "None" are each inserted at the top, which
// gives "None", separator, taxes. Without taxes there is no separator. A selected tax that the
// document no longer lists leaves every item unchecked, as "None" is checked only when nothing is
// selected.
void QVTaxField::reloadMenu()
{
    m_menu->removeAllItems();
    QList<QVTax *> taxes;
    if (QVDocumentService *document = documentForView(this)) {
        if (QVDatabase *database = document->database())
            taxes = database->getTaxes();
    }
    for (QVTax *tax : std::as_const(taxes)) {
        if (!tax)
            continue;
        auto *item = new MenuItem(titleForTax(tax), "taxChanged:");
        item->setTarget(this);
        if (!m_allowsNegativeRates && rateOf(tax).isNegative())
            item->setEnabled(false);
        item->setRepresentedObject(taxObject(tax));
        item->setState(tax == m_selectedTax ? MenuItem::OnState : MenuItem::OffState);
        m_menu->addItem(item);
    }
    if (m_menu->numberOfItems() > 0)
        m_menu->insertItem(MenuItem::separatorItem(), 0);
    auto *none = new MenuItem(platform::localized(QStringLiteral("None")), "taxChanged:");
    none->setTarget(this);
    none->setState(m_selectedTax ? MenuItem::OffState : MenuItem::OnState);
    m_menu->insertItem(none, 0);
}

void QVTaxField::resetTax()
{
    // Relies on reloadMenu putting "None" at index 0.
    const QList<MenuItem *> &items = m_menu->items();
    for (int i = 0; i < items.size(); ++i)
        items[i]->setState(i == 0 ? MenuItem::OnState : MenuItem::OffState);
}

void QVTaxField::updateValueFromSelectedTax()
{
    // Without a selected tax the text stays, which lets textChanged keep the rate just typed.
    if (m_selectedTax && field())
        field()->setText(ZVFormatting::percentFormatter(rateOf(m_selectedTax)));
}

void QVTaxField::setAutoUpdateValue(bool on)
{
    m_autoUpdateValue = on;
    if (on)
        updateValueFromSelectedTax();
}

// Moves the check mark and, for a tax, the shown rate, but informs nobody: textChanged and
// taxChanged do that themselves. Null checks "None" and leaves the text alone.
void QVTaxField::setSelectedTax(QVTax *tax)
{
    m_selectedTax = tax;
    deselectMenuItems();
    for (MenuItem *item : m_menu->items()) {
        // A separator has no object either and would otherwise be taken for "None" when the tax is
        // null.
        if (item->isSeparatorItem())
            continue;
        const bool holds = tax ? itemHoldsTax(item, tax) : !item->representedObject().isValid();
        if (holds)
            item->setState(MenuItem::OnState);
    }
    updateValueFromSelectedTax();
}

void QVTaxField::buttonClicked(ZVButton *)
{
    ZVTextField *inner = field();
    if (!inner || !inner->isEditable())
        return;
    m_menuIsOpened = true;
    // Moving the focus ends an edit elsewhere, and the actions informed by it or by the call below
    // may delete this field, so it is checked after each.
    QPointer<QVTaxField> self(this);
    if (platform::Window *w = window())
        w->makeFirstResponder(inner);
    if (!self || !field())
        return;
    field()->becomeActiveActions()->inform(this);
    if (!self)
        return;
    // The menu lists the document's taxes as they are now: the items built
    // before may name taxes of a state the document has since let go.
    reloadMenu();
    m_menu->popUpMenuPositioningItem(nullptr, QPointF(0, 0), this);
}

// With a tax of 0.2 selected, typing 20 changes nothing, while 21 drops the tax, reformats the
// text and informs the listeners. Empty or unreadable text leaves the selection as it was.
void QVTaxField::textChanged(ZVTextField *inner)
{
    if (!inner || inner->text().isEmpty())
        return;
    const std::optional<Decimal> fraction = fractionFromText(inner->text());
    if (!fraction)
        return;
    // Without a tax the typed rate is the row's own and always reported, so
    // that the row keeps it.
    if (m_selectedTax && *fraction == rateOf(m_selectedTax))
        return;
    setSelectedTax(nullptr);
    updateValue();
    m_taxChangedActions->inform(this);
}

void QVTaxField::taxChanged(QObject *sender)
{
    auto *item = qobject_cast<MenuItem *>(sender);
    // A choice counts only once menuDidClose has cleared the flag that buttonClicked set.
    if (!item || m_menuIsOpened)
        return;
    QVTax *chosen = taxOfItem(item);
    // What the field cannot charge is never chosen, whatever sent the item.
    if (!validateMenuItem(item))
        return;
    QVTax *old = m_selectedTax;
    deselectMenuItems();
    setSelectedTax(chosen);
    // setSelectedTax leaves the text alone for "None", so the old rate is replaced by 0 here.
    if (!chosen && field())
        field()->setText(ZVFormatting::percentFormatter(Decimal::zero()));
    // Must come before the listeners are informed: they may cause the menu to be rebuilt, which
    // removes this item. Choosing the tax already selected informs nobody.
    item->setState(MenuItem::OnState);
    if (m_selectedTax != old) {
        QPointer<QVTaxField> self(this);
        m_taxChangedActions->inform(this);
        if (!self)
            return;
    }
    setNeedsDisplay(true);
}

bool QVTaxField::validateMenuItem(platform::MenuItem *item)
{
    if (item && item->action() == QByteArrayLiteral("taxChanged:")) {
        const QVTax *tax = taxOfItem(item);
        return m_allowsNegativeRates || !tax || !rateOf(tax).isNegative();
    }
    return QVTextField::validateMenuItem(item);
}

void QVTaxField::menuDidClose(platform::Menu *)
{
    m_menuIsOpened = false;
}

void QVTaxField::resetCursorRects()
{
    ZVTextField *inner = field();
    // The I-beam covers the view from its left edge to the field's right end and leaves the button
    // out.
    if (inner && inner->isSelectable())
        addCursorRect(QRectF(0, 0, fieldFrame().x() + fieldFrame().width(), bounds().height()),
                      platform::Cursor::iBeam());
}

void QVTaxField::setFieldRightInset(double inset)
{
    // The caller's inset excludes the button. The stored inset is the total, so passing that back
    // in would add the button's width twice.
    QVTextField::setFieldRightInset(m_buttonWidth + inset);
}

void QVTaxField::updateFrames()
{
    // The base class comes first, as the button is placed from the field frame it computes.
    QVTextField::updateFrames();
    if (m_button)
        placeInRightInset(m_button);
}

QString QVTaxField::titleForTax(const QVTax *tax)
{
    const QString rate = ZVFormatting::percentFormatter(rateOf(tax));
    const QString name = tax ? tax->name() : QString();
    if (name.isEmpty())
        return rate;
    // Both texts go into one arg call, so a name that itself contains "%2" is kept as written;
    // chained calls would replace it.
    return QStringLiteral("%1 - %2").arg(name, rate);
}

std::optional<Decimal> QVTaxField::fractionFromText(const QString &text)
{
    const std::optional<Decimal> number = ZVFormatting::decimalFromString(ZVConvert::decimalStringFromString(text));
    if (!number || number->isNaN())
        return std::nullopt;
    // Divided as a decimal, so 7.7 gives 0.077 without binary rounding and textChanged can test
    // for equality.
    return number->divide(Decimal(100));
}
