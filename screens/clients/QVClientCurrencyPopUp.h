#pragma once

#include <QList>
#include <memory>

#include "kit/ZVActionList.h"
#include "kit/ZVButton.h"

class QVCurrency;
class QVDocument;

namespace platform {
class Menu;
class MenuItem;
} // namespace platform

// The client window's currency chooser: a borderless button showing the
// chosen code, whose menu lists the codes of its document's currencies in
// code order; its width follows the chosen code. Only the user's choice
// informs currencyChangedActions.
class QVClientCurrencyPopUp : public ZVButton {
    Q_OBJECT
public:
    explicit QVClientCurrencyPopUp(const QRectF &frame = QRectF());
    ~QVClientCurrencyPopUp() override;

    // The document whose currencies are listed; else the document of the
    // button's window.
    void setDocument(QVDocument *document);
    QVDocument *document() const;

    // Rebuilds the items and fits the width.
    void reload();
    // Lets go of the listed currencies while their context goes (Save As
    // reads the document again into a new one): nothing is chosen until
    // the next reload lists the new context's.
    void forgetCurrencies();
    // Chooses the item of this very currency object; nothing changes for a
    // currency without an item.
    void setSelectedCurrency(QVCurrency *currency);
    // The currency of the chosen item; none without items.
    QVCurrency *selectedCurrency() const;
    QVCurrency *storedCurrency() const { return m_selectedCurrency; }
    QString selectedTitle() const;
    QList<QVCurrency *> currencies() const { return m_currencies; }
    platform::Menu *menu() const { return m_menu.get(); }
    int selectedIndex() const { return m_selectedIndex; }
    // The user picks the item at the index.
    void currencyChanged(int index);
    void updateSize();
    ZVActionList *currencyChangedActions() const { return m_currencyChangedActions.get(); }

    void drawRect(const QRectF &dirtyRect) override;

private:
    void buttonClicked(QObject *sender);

    QPointer<QObject> m_document;
    QVCurrency *m_selectedCurrency = nullptr;
    QList<QVCurrency *> m_currencies;
    int m_selectedIndex = -1;
    std::unique_ptr<ZVActionList> m_currencyChangedActions;
    std::unique_ptr<platform::Menu> m_menu;
};
