#pragma once

#include <functional>

#include "controls/QVCurrencyPopUp.h"

// The currency pop-up with a black title and an "Add New..." entry under the
// currencies, which opens the preferences' sheet for adding a currency and
// keeps the choice shown before. It follows the currencies by code, so the
// choice survives when a currency is replaced by another of the same code,
// and its items stay enabled whatever the document shows.
class QVWhiteCurrencyPopUp : public QVCurrencyPopUp {
    Q_OBJECT
public:
    // What "Add New..." opens: the preferences' add-currency sheet for the
    // document, once the preferences window is there to give it.
    using AddCurrencyHandler = std::function<void(QVDocumentService *document)>;
    static void setAddCurrencyHandler(AddCurrencyHandler handler);

    explicit QVWhiteCurrencyPopUp(const QRectF &frame = QRectF());
    ~QVWhiteCurrencyPopUp() override;

    void updateMenu() override;
    void updateValueFromSelectedCurrency() override;
    void updateCurrency() override;
    void currencyChanged(QObject *item) override;
    void addNewCurrency(QObject *sender);
    bool validateMenuItem(platform::MenuItem *item) override;

    qint64 lastSelectedIndex() const { return m_lastSelectedIndex; }

private:
    qint64 m_lastSelectedIndex = -1;
};
