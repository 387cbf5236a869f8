/*
 * Builds a currency menu with an extra entry at its end and keeps one item marked as the choice.
 * The mark in the menu is the source of the value: a click moves the mark first, and the value is
 * then read from it. The index of the last marked item is remembered, so that a click on the extra
 * entry can put the mark back before the shared handler is called.
 */
#include "controls/QVWhiteCurrencyPopUp.h"

#include <QCoreApplication>

#include "model/QVCurrency.h"
#include "platform/graphics/Color.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"

using platform::Color;
using platform::MenuItem;

namespace {

// One handler serves every pop-up of this class; the local static exists from the first call on,
// whatever the order of static initialisation.
QVWhiteCurrencyPopUp::AddCurrencyHandler &addCurrencyHandler()
{
    static QVWhiteCurrencyPopUp::AddCurrencyHandler handler;
    return handler;
}

} // namespace

void QVWhiteCurrencyPopUp::setAddCurrencyHandler(AddCurrencyHandler handler)
{
    addCurrencyHandler() = std::move(handler);
}

QVWhiteCurrencyPopUp::QVWhiteCurrencyPopUp(const QRectF &frame) : QVCurrencyPopUp(frame)
{
    registerAction("addNewCurrency:", [this](QObject *sender) { addNewCurrency(sender); });
}

QVWhiteCurrencyPopUp::~QVWhiteCurrencyPopUp() = default;

void QVWhiteCurrencyPopUp::updateMenu()
{
    // An index counted in the old menu means nothing in the rebuilt one, so it is dropped before
    // the items are made.
    m_lastSelectedIndex = -1;
    buildMenu(Color::deviceRGB(0, 0, 0, 1), Color::deviceRGB(1, 1, 1, 1));
    for (MenuItem *item : menu()->items())
        item->setEnabled(true);
    menu()->addItem(MenuItem::separatorItem());
    auto *addNew = new MenuItem(QCoreApplication::translate("QVWhiteCurrencyPopUp", "Add New..."), "addNewCurrency:");
    addNew->setTarget(this);
    addNew->setEnabled(true);
    menu()->addItem(addNew);
}

void QVWhiteCurrencyPopUp::updateValueFromSelectedCurrency()
{
    // Stores the position of the first marked item. With no item marked, the former index stays.
    const QList<MenuItem *> &items = menu()->items();
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items.at(i)->state() == MenuItem::OnState) {
            m_lastSelectedIndex = i;
            break;
        }
    }
    QVCurrencyPopUp::updateValueFromSelectedCurrency();
}

void QVWhiteCurrencyPopUp::updateCurrency()
{
    QVCurrency *chosen = selectedCurrency();
    selectCurrencyByCode(chosen ? chosen->code() : QString());
    if (!chosen)
        deselectMenuItems();
}

void QVWhiteCurrencyPopUp::currencyChanged(QObject *sender)
{
    auto *picked = qobject_cast<MenuItem *>(sender);
    if (!picked)
        return;
    // The old mark has to go before the new one is set, because the search for the choice stops at
    // the first marked item.
    deselectMenuItems();
    picked->setState(MenuItem::OnState);
    updateValueFromSelectedCurrency();
    currencyChangedActions()->inform(this);
}

void QVWhiteCurrencyPopUp::addNewCurrency(QObject *)
{
    // With item 2 chosen before, the mark returns to item 2. An index of -1, or one past the end
    // of the menu, leaves no item marked.
    deselectMenuItems();
    if (m_lastSelectedIndex >= 0 && m_lastSelectedIndex < menu()->numberOfItems())
        menu()->itemAtIndex(int(m_lastSelectedIndex))->setState(MenuItem::OnState);
    updateValueFromSelectedCurrency();
    if (addCurrencyHandler())
        addCurrencyHandler()(documentForView(this));
}

bool QVWhiteCurrencyPopUp::validateMenuItem(MenuItem *)
{
    return true;
}
