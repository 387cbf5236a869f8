#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "controls/QVTextField.h"
#include "platform/foundation/Decimal.h"
#include "platform/foundation/NotificationCenter.h"

class QVDocumentService;
class QVTax;
class ZVButton;
class ZVTextField;

namespace platform {
class Menu;
class MenuItem;
}

// The tax of an item: a percentage field with a tax button at its right end.
// The button's menu offers "None" and the document's taxes; picking one
// selects it and shows its rate. Typing a rate other than the selected tax's
// drops the selection and keeps the typed rate. The menu follows the
// document's taxes ("TaxesChangedNotification").
//
// Rates are exact decimals throughout: a typed rate is read by the locale's
// number formatter into a decimal and compared with the tax's as one.
class QVTaxField : public QVTextField {
    Q_OBJECT
public:
    // Posted by the tax editing of the preferences, the edited document (as
    // a whole object) its sender.
    static const QString TaxesChangedNotification;

    // The box is always 20 points high.
    explicit QVTaxField(const QRectF &box = QRectF());
    ~QVTaxField() override;

    void viewDidMoveToWindow() override;
    // Reformats the typed rate (text that does not read counts as 0).
    void updateValue();
    void deselectMenuItems();
    void updateTaxes();
    void reloadMenu();
    // Checks "None" alone; the selected tax and the text stay.
    void resetTax();
    void updateValueFromSelectedTax();

    // A line's tax counts in an invoice's total only when above zero, so a
    // line's field refuses a negative rate (the typed text goes back, with a
    // beep, and its menu offers no negative tax); the invoice's second tax
    // may be negative (a withholding) and allows one.
    bool allowsNegativeRates() const { return m_allowsNegativeRates; }
    void setAllowsNegativeRates(bool allows);

    bool autoUpdateValue() const { return m_autoUpdateValue; }
    void setAutoUpdateValue(bool on);
    QVTax *selectedTax() const { return m_selectedTax; }
    void setSelectedTax(QVTax *tax);

    void buttonClicked(ZVButton *button);
    // The end of an edit of the inner field.
    void textChanged(ZVTextField *field);
    // A choice in the menu.
    void taxChanged(QObject *item);
    // The menu's automatic enabling asks here: a field that refuses negative
    // rates offers no negative tax.
    bool validateMenuItem(platform::MenuItem *item) override;
    void menuDidClose(platform::Menu *menu);

    void resetCursorRects() override;
    void setFieldRightInset(double inset) override;
    void updateFrames() override;

    ZVButton *button() const { return m_button; }
    platform::Menu *menu() const { return m_menu.get(); }
    ZVActionList *taxChangedActions() const { return m_taxChangedActions.get(); }
    bool isMenuOpened() const { return m_menuIsOpened; }

    // The title of a tax's menu item: its rate as a percentage, after its
    // name and " - " when it has one.
    static QString titleForTax(const QVTax *tax);
    // A typed rate as a fraction (typed 20 is 0.2), read in the user's
    // locale; absent when the text does not read as a number.
    static std::optional<platform::Decimal> fractionFromText(const QString &text);
    // The document of the view's window (or of the window it belongs to),
    // or null.
    static QVDocumentService *documentForView(const platform::View *view);

private:
    bool m_allowsNegativeRates = false;
    std::unique_ptr<platform::Menu> m_menu;
    bool m_menuIsOpened = false;
    bool m_autoUpdateValue = false;
    QVTax *m_selectedTax = nullptr;
    ZVButton *m_button = nullptr;
    std::unique_ptr<ZVActionList> m_taxChangedActions;
    double m_buttonWidth = 20;
    platform::NotificationCenter::Token m_taxesObserver = 0;
};
