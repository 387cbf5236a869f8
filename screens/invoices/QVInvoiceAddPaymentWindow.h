#pragma once

#include <QPointer>
#include <QUrl>
#include <memory>
#include <optional>

#include "controls/QVPopUpWindow.h"
#include "platform/foundation/Decimal.h"

class QVAmountField;
class QVDatePicker;
class QVDocument;
class QVInvoice;
class QVPopUpCloseMonitor;
class QVPopUpWindowButton;
class QVTextField;
class ZVLabel;

namespace platform {
class View;
}

// The small floating panel in which the user records a payment of one
// invoice: date, amount, the currency it was paid in and, for a currency
// other than the invoice's, the rate into the invoice's currency.
//
// Amounts are exact decimals throughout: the preset is kept as a number,
// shown with the payment currency's digits and used as it is unless the
// user types another; the rate is the rate record's full value unless the
// user types one. A preset in another currency is the amount left divided by
// the rate, raised to the payment currency's next unit, so that the payment
// always covers what was left.
class QVInvoiceAddPaymentWindow : public QVPopUpWindow {
    Q_OBJECT
public:
    // Why the last Done recorded nothing.
    // Rounding: the amount had more digits than its currency; the field now
    // shows it rounded, and the next Done records what it shows.
    enum class Refusal { None, Amount, Rate, Rounding };

    explicit QVInvoiceAddPaymentWindow(QVDocument *document);
    ~QVInvoiceAddPaymentWindow() override;

    // Why the panel is asked to go.
    enum class Dismissal {
        // The user gave the payment up: Cancel, Escape in the panel, Discard.
        Cancelled,
        // Done recorded it.
        Recorded,
        // Its invoice is no longer in the document: there is nothing left to
        // record it for.
        InvoiceGone,
        // The user turned elsewhere (a press in another window or on the
        // menu bar, another application, Escape in another window) or the
        // screen it was opened over went.
        TurnedAway,
    };
    // Every way the panel goes passes here. An amount or a rate typed and
    // not recorded goes only on the user's word: a panel holding one stays
    // when the user only turns away, and closing the document or quitting
    // asks about it. Says whether the panel went.
    bool dismiss(Dismissal why);

    // Cancel: the payment is given up.
    void hide(QObject * = nullptr) { dismiss(Dismissal::Cancelled); }
    // An amount or a rate typed and not recorded with Done yet.
    QString unrecordedInput() const override;
    void discardUnrecordedInput() override { dismiss(Dismissal::Cancelled); }
    void ownerViewWentAway() override { dismiss(Dismissal::TurnedAway); }
    void closeOnEvent(const platform::Event &event);
    void close(QObject *) { dismiss(Dismissal::TurnedAway); }
    void showForView(platform::View *view);
    void setInvoice(QVInvoice *invoice);
    QVInvoice *invoice() const { return m_invoice; }
    // The document's objects are replaced (a revert, or the file taken
    // again): the window keeps what was typed, and lets go of its invoice
    // and currency, kept by ID and by code...
    void forgetObjects();
    // ...to find them among the new ones; it closes when the invoice is
    // no longer there.
    void findObjectsAgain();
    void saveToInvoice();
    void unhideViews();
    void resizeToSmall();
    void doneClick(QObject *sender = nullptr);
    void amountChanged(QObject *sender = nullptr);
    void currencyChanged(QObject *sender = nullptr);
    void convertChanged(QObject *sender = nullptr);
    void updateValuesFromSelectedCurrency();

    ZVLabel *title() const { return m_title; }
    // Says, in the heading's place, why the last Done recorded nothing;
    // hidden again as soon as the user types.
    ZVLabel *message() const { return m_message; }
    ZVLabel *dateLabel() const { return m_dateLabel; }
    ZVLabel *amountLabel() const { return m_amountLabel; }
    QVDatePicker *datePicker() const { return m_datePicker; }
    QVAmountField *amountField() const { return m_amountField; }
    ZVLabel *convertFromLabel() const { return m_convertFromLabel; }
    ZVLabel *convertToLabel() const { return m_convertToLabel; }
    QVTextField *convertField() const { return m_convertField; }
    QVPopUpWindowButton *doneButton() const { return m_doneButton; }
    QVPopUpWindowButton *cancelButton() const { return m_cancelButton; }
    bool amountEdited() const { return m_amountEdited; }
    Refusal lastRefusal() const { return m_lastRefusal; }
    bool isShown() const { return m_shown; }

    // ---- The arithmetic -----------------------------------------------------

    // The amount raised to the next unit of the currency (a true ceiling for
    // every currency, whatever its digits).
    static platform::Decimal ceiledToCurrency(const platform::Decimal &amount, const QString &currencyCode);
    // What pays `base` (in the invoice's currency) in a currency of which one
    // unit is worth `rate` invoice units: base ÷ rate at full precision,
    // raised to that currency's unit. The base itself for a rate of 0 or none.
    static platform::Decimal convertedAmount(const platform::Decimal &base, const platform::Decimal &rate,
                                             const QString &paymentCurrencyCode);
    // The amount with exactly the currency's fraction digits, grouped as the
    // locale groups.
    static QString amountText(const platform::Decimal &amount, const QString &currencyCode);
    // A rate with six significant digits in the locale's decimal style.
    static QString rateText(const platform::Decimal &rate);

    // What a text typed as an amount in the currency reads as. Only an
    // amount read exactly as typed is recorded: anything else is said in
    // words, and an amount with more digits than the currency has is first
    // shown rounded.
    struct AmountReading {
        enum class Kind { Empty, NotAnAmount, NotPositive, Rounded, Exact };
        Kind kind = Kind::Empty;
        // Exact: the amount typed. Rounded: the amount the field is to show.
        std::optional<platform::Decimal> amount;
        // Rounded: that amount as the field shows it.
        QString shown;
        // Why it cannot be recorded as it reads; empty for Exact.
        QString words;
    };
    static AmountReading readAmount(const QString &text, const QString &currencyCode);
    // A typed rate: absent when the text does not read as a number.
    static std::optional<platform::Decimal> readRate(const QString &text);

private:
    QVDocument *document() const;
    QString invoiceCurrencyCode() const;
    QString paymentCurrencyCode() const;
    platform::Decimal remainingAmount() const;
    bool conversionRowHidden() const;
    void setConversionRowAlpha(double alpha, bool animated);
    void setPreset(const platform::Decimal &amount, const QString &currencyCode);
    void refuse(Refusal refusal, const QString &why);
    void showNote(const QString &words);
    // The typed amount read in the payment's currency; a rounded one is put
    // in the field and said. Says whether the field holds an amount that
    // Done can record as it reads.
    bool settleTypedAmount(bool byDone);
    void clearMessage(QObject *sender = nullptr);
    // The amount as it is recorded: in the payment currency's digits,
    // rounded as that currency rounds. Absent when the text does not read
    // as a number.
    std::optional<platform::Decimal> amountToRecord() const;
    // The amount field holds other text than the preset shown in it.
    bool amountTyped() const;
    std::optional<platform::Decimal> rateToRecord() const;
    void rateTyped(QObject *sender);
    void setPanelHeight(double height);

    QPointer<QVDocument> m_document;
    std::unique_ptr<QVPopUpCloseMonitor> m_monitor;
    ZVLabel *m_title = nullptr;
    ZVLabel *m_message = nullptr;
    ZVLabel *m_dateLabel = nullptr;
    QVDatePicker *m_datePicker = nullptr;
    ZVLabel *m_amountLabel = nullptr;
    QVAmountField *m_amountField = nullptr;
    ZVLabel *m_convertFromLabel = nullptr;
    QVTextField *m_convertField = nullptr;
    ZVLabel *m_convertToLabel = nullptr;
    QVPopUpWindowButton *m_doneButton = nullptr;
    QVPopUpWindowButton *m_cancelButton = nullptr;
    bool m_amountEdited = false;
    bool m_rateEdited = false;
    bool m_shown = false;
    QVInvoice *m_invoice = nullptr;
    // The invoice and the payment's currency while the objects are replaced.
    QUrl m_keptInvoice;
    QString m_keptCurrencyCode;
    // The preset and the text it was shown as: the stored amount is the
    // preset itself while the text is left as it was.
    std::optional<platform::Decimal> m_preset;
    QString m_presetText;
    // The rate record's value; absent for the invoice's own currency and for
    // a pair without a known rate.
    std::optional<platform::Decimal> m_recordRate;
    Refusal m_lastRefusal = Refusal::None;
    // The words of an amount Done just rounded, while the keystroke that
    // pressed Done may reach it again (one Return reaches both Done and the
    // field): the user has not seen the rounded amount yet.
    QString m_roundedJustNow;
};
