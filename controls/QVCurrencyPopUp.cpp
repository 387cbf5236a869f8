/*
 * Keeps the choice of a currency in the states of the menu items rather than in a field. Setting a
 * currency, by pointer or by code, rebuilds the menu from the document's database, clears the
 * marks, marks the match and copies its title to the button. A pick by the user skips the rebuild,
 * moves the mark and informs the listeners, which the setters do not do. Joining a window selects
 * the first currency, makes the images and starts observing currency changes, and each such change
 * runs the same rebuild.
 */
#include "controls/QVCurrencyPopUp.h"

#include <QMenu>
#include <QPointer>

#include "controls/QVTaxField.h"
#include "kit/ZVFonts.h"
#include "kit/ZVGUI.h"
#include "kit/ZVGraphics.h"
#include "kit/ZVLabel.h"
#include "model/QVCurrency.h"
#include "model/QVDatabase.h"
#include "model/QVDocumentService.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Document.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/Window.h"
#include "platform/ui/ValueControl.h"

using platform::Color;
using platform::Image;
using platform::Menu;
using platform::MenuItem;
using platform::NotificationCenter;

const QString QVCurrencyPopUp::CurrenciesChangedNotification = QStringLiteral("CurrenciesChangedNotification");

QVCurrencyPopUp::QVCurrencyPopUp(const QRectF &frame)
    : ZVButton(frame), m_menu(std::make_unique<Menu>(QString())),
      m_currencyChangedActions(std::make_unique<ZVActionList>())
{
    m_menu->qMenu()->setMinimumWidth(100);
    platform::ValueControl::mark(this, platform::ValueControl::Kind::Picker);
    clickActions()->addTarget(this, &QVCurrencyPopUp::buttonClicked);
    // buildMenu gives its items this action name with the button as target, so the two spellings
    // must agree.
    registerAction("currencyChanged:", [this](QObject *item) { currencyChanged(item); });
    QPointer<QVCurrencyPopUp> self(this);
    // Items turned off while browsing come back for the next showing.
    connect(m_menu.get(), &Menu::menuDidClose, this, [self] {
        if (!self)
            return;
        for (MenuItem *item : self->m_menu->items())
            item->setEnabled(true);
    });
}

QVCurrencyPopUp::~QVCurrencyPopUp()
{
    // The observers were registered with the shared center, which outlives this button, so each
    // token kept by observeCurrencies is handed back here.
    NotificationCenter &center = NotificationCenter::defaultCenter();
    for (NotificationCenter::Token token : std::as_const(m_observers))
        center.removeObserver(token);
}

QVDocumentService *QVCurrencyPopUp::documentForView(const platform::View *view)
{
    return QVTaxField::documentForView(view);
}

// Gives null for a null item, for an item without a represented object and for an object that is
// not a QVCurrency, so callers can pass any item.
QVCurrency *QVCurrencyPopUp::currencyOfItem(const MenuItem *item)
{
    const QVariant object = item ? item->representedObject() : QVariant();
    if (!object.isValid())
        return nullptr;
    return dynamic_cast<QVCurrency *>(object.value<platform::ManagedObject *>());
}

void QVCurrencyPopUp::setSelectedCurrency(QVCurrency *currency)
{
    m_selectedCurrency = currency;
    // The rebuild replaces the items, so marking has to follow it. A null currency, or one the new
    // list lacks, leaves nothing marked, and the title then keeps its old text.
    updateMenu();
    deselectMenuItems();
    for (MenuItem *item : m_menu->items()) {
        if (currency && currencyOfItem(item) == currency) {
            item->setState(MenuItem::OnState);
            break;
        }
    }
    updateValueFromSelectedCurrency();
}

QVCurrency *QVCurrencyPopUp::selectedCurrency() const
{
    for (MenuItem *item : m_menu->items()) {
        if (item->state() == MenuItem::OnState)
            return currencyOfItem(item);
    }
    return nullptr;
}

// The code must match exactly, case included: "eur" does not find "EUR". Without a match nothing
// is marked and the title stays. Listeners are not told.
void QVCurrencyPopUp::selectCurrencyByCode(const QString &code)
{
    updateMenu();
    deselectMenuItems();
    for (MenuItem *item : m_menu->items()) {
        QVCurrency *currency = currencyOfItem(item);
        if (currency && currency->code() == code) {
            item->setState(MenuItem::OnState);
            break;
        }
    }
    updateValueFromSelectedCurrency();
}

void QVCurrencyPopUp::buildMenu(const Color &titleColor, const Color &shadowColor)
{
    // The marks go with the old items, so a caller that wants to keep the choice must read it
    // before this and mark it again afterwards. Without a document or database the menu stays
    // empty.
    m_menu->removeAllItems();
    QList<QVCurrency *> currencies;
    if (QVDocumentService *document = documentForView(this)) {
        if (QVDatabase *database = document->database())
            currencies = database->getCurrenciesSortedByCode();
    }
    for (QVCurrency *currency : std::as_const(currencies)) {
        if (!currency)
            continue;
        auto *item = new MenuItem(currency->code(), "currencyChanged:");
        item->setTarget(this);
        // Stored as a ManagedObject pointer because currencyOfItem asks the variant for exactly
        // that type; storing another pointer type here could make the lookup come back null.
        item->setRepresentedObject(QVariant::fromValue(static_cast<platform::ManagedObject *>(currency)));
        m_menu->addItem(item);
    }
    if (ZVLabel *title = label()) {
        title->setFont(ZVFonts::helveticaWithSize(12));
        title->setColor(titleColor);
        title->setShadowColor(shadowColor);
        title->setHorizontalAlignment(2);
        ZVGUI::setRightBorder(20, title);
    }
}

void QVCurrencyPopUp::updateMenu()
{
    buildMenu(Color::deviceRGB(59 / 255.0, 59 / 255.0, 59 / 255.0, 1), Color::deviceRGB(1, 1, 1, 1));
}

void QVCurrencyPopUp::updateValueFromSelectedCurrency()
{
    // The first marked item gives the title; with none marked the label is left alone rather than
    // emptied.
    for (MenuItem *item : m_menu->items()) {
        if (item->state() == MenuItem::OnState) {
            if (ZVLabel *title = label())
                title->setText(item->title());
            return;
        }
    }
}

void QVCurrencyPopUp::deselectMenuItems()
{
    for (MenuItem *item : m_menu->items())
        item->setState(MenuItem::OffState);
}

void QVCurrencyPopUp::updateImagesNamed(const QString &normal, const QString &pressed)
{
    const QSizeF size = frame().size();
    // Resizing is skipped while both images exist and the normal one has the button's size. The
    // names are not compared, so other names at the same size change nothing.
    if (!image().isNull() && image().size() == size && !pressedImage().isNull())
        return;
    setImage(ZVGraphics::resizeImage(Image::named(normal), size, 10, 25, 5, 5, isFlipped()));
    setPressedImage(ZVGraphics::resizeImage(Image::named(pressed), size, 10, 25, 5, 5, isFlipped()));
}

void QVCurrencyPopUp::updateImages()
{
    updateImagesNamed(QStringLiteral("quantityButton.png"), QStringLiteral("quantityButtonPressed.png"));
}

void QVCurrencyPopUp::updateCurrency()
{
    // The argument is read from the old items before setSelectedCurrency rebuilds them. If "EUR"
    // was marked and the new list still holds that same object, it is marked again wherever it now
    // sorts.
    setSelectedCurrency(selectedCurrency());
}

void QVCurrencyPopUp::currencyChanged(QObject *sender)
{
    auto *picked = qobject_cast<MenuItem *>(sender);
    if (!picked)
        return;
    // Read before the marks are cleared, since selectedCurrency() looks for the marked item;
    // afterwards it would give null. Listeners can then compare oldCurrency() with the new choice.
    m_oldCurrency = selectedCurrency();
    deselectMenuItems();
    picked->setState(MenuItem::OnState);
    updateValueFromSelectedCurrency();
    m_currencyChangedActions->inform(this);
}

void QVCurrencyPopUp::buttonClicked(QObject *)
{
    for (MenuItem *item : m_menu->items())
        item->setEnabled(true);
    // Hangs from the button's bottom-left corner.
    m_menu->popUpMenuPositioningItem(nullptr, QPointF(0, frame().height()), this);
}

void QVCurrencyPopUp::selectCurrency(QObject *)
{
}

void QVCurrencyPopUp::observeCurrencies(const void *document)
{
    QPointer<QVCurrencyPopUp> self(this);
    m_observers.append(NotificationCenter::defaultCenter().addObserver(
        static_cast<const void *>(this), CurrenciesChangedNotification, document,
        [self](const platform::Notification &) {
            if (self)
                self->updateCurrency();
        }));
}

void QVCurrencyPopUp::viewDidMoveToWindow()
{
    ZVButton::viewDidMoveToWindow();
    QVDocumentService *document = documentForView(this);
    if (document && document->database()) {
        const QList<QVCurrency *> currencies = document->database()->getCurrenciesSortedByCode();
        // This replaces any choice made before the view joined the window, so a caller with a
        // currency of its own must set it afterwards. An empty list leaves the choice as it is.
        if (!currencies.isEmpty())
            setSelectedCurrency(currencies.first());
    }
    updateImages();
    // The cast to a void pointer yields the address of the whole object, whichever base the
    // pointer was typed as, so the observed identity does not depend on the static type.
    observeCurrencies(document ? dynamic_cast<const void *>(document) : nullptr);
}

bool QVCurrencyPopUp::validateMenuItem(MenuItem *)
{
    // Items are refused only when the window's document is in viewing mode; without a window or
    // such a document they stay available.
    const platform::Window *w = window();
    const auto *document = w ? dynamic_cast<const platform::Document *>(w->documentResponder()) : nullptr;
    return !(document && document->isInViewingMode());
}
