#pragma once

#include <QString>
#include <memory>

#include "kit/ZVActionList.h"
#include "kit/ZVButton.h"
#include "platform/foundation/NotificationCenter.h"

class QVCurrency;
class QVDocumentService;

namespace platform {
class Menu;
class MenuItem;
} // namespace platform

// An image button titled with the code of the chosen currency; a click pops
// up a menu of its document's currencies, by code without regard to case,
// with the chosen one marked. The user's pick retitles the button and tells
// currencyChangedActions. What counts as chosen is the marked menu item: the
// menu follows "CurrenciesChangedNotification" and marks the same currency
// again, so a removed currency leaves nothing chosen (and the title as it
// was). No currency can be picked while the document shows an older version.
class QVCurrencyPopUp : public ZVButton {
    Q_OBJECT
public:
    static const QString CurrenciesChangedNotification; // "CurrenciesChangedNotification"

    explicit QVCurrencyPopUp(const QRectF &frame = QRectF());
    ~QVCurrencyPopUp() override;

    void setSelectedCurrency(QVCurrency *currency);
    // The currency of the marked item; none when nothing is marked.
    QVCurrency *selectedCurrency() const;
    void selectCurrencyByCode(const QString &code);

    ZVActionList *currencyChangedActions() const { return m_currencyChangedActions.get(); }
    QVCurrency *oldCurrency() const { return m_oldCurrency; }
    platform::Menu *menu() const { return m_menu.get(); }

    virtual void updateMenu();
    virtual void updateValueFromSelectedCurrency();
    void deselectMenuItems();
    virtual void updateImages();
    virtual void updateCurrency();
    virtual void currencyChanged(QObject *item);
    void buttonClicked(QObject *sender);
    void selectCurrency(QObject *sender);

    void viewDidMoveToWindow() override;
    bool validateMenuItem(platform::MenuItem *item) override;
    bool worksWhenModal() const { return true; }

    // The document of the window the view is in.
    static QVDocumentService *documentForView(const platform::View *view);

protected:
    // The currency an item stands for.
    static QVCurrency *currencyOfItem(const platform::MenuItem *item);
    // Builds the currency items with the given title colours.
    void buildMenu(const platform::Color &titleColor, const platform::Color &shadowColor);
    void updateImagesNamed(const QString &normal, const QString &pressed);
    void observeCurrencies(const void *document);

private:
    // Compared by identity only; the menu's items are what is read.
    QVCurrency *m_selectedCurrency = nullptr;
    QVCurrency *m_oldCurrency = nullptr;
    std::unique_ptr<platform::Menu> m_menu;
    std::unique_ptr<ZVActionList> m_currencyChangedActions;
    QList<platform::NotificationCenter::Token> m_observers;
};
