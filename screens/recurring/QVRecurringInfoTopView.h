#pragma once

#include <functional>

#include "screens/invoices/QVInvoiceScreenInfoTopView.h"
#include "platform/foundation/Date.h"

class QVBlueCheckBox;
class QVBlueDatePicker;
class QVBluePopUp;
class QVBlueTextField;
class QVClient;
class QVDocument;
class QVGrayLabel;
class QVInvoiceStatusButton;
class QVRecurringInvoice;

// The band of fields at the top of the recurring detail page, three rows of
// three columns: frequency, client and date; purchase order, status and due
// date; reminder, the reminder's own date (for "on date" only) and "Create
// Invoice Automatically". Every edit is written at once, and every save
// replaces the recurring invoice's calendar event, so that the event always
// carries what the header shows. The client is chosen with the shared
// client chooser.
class QVRecurringInfoTopView : public QVInvoiceScreenInfoTopView {
    Q_OBJECT
public:
    static constexpr qint64 ReminderOnDate = 8;

    explicit QVRecurringInfoTopView(const QRectF &frame = QRectF());
    ~QVRecurringInfoTopView() override;

    bool isFlipped() const override { return true; }

    void setItem(QVRecurringInvoice *invoice);
    QVRecurringInvoice *item() const { return m_item; }
    void save(QObject *sender = nullptr);
    void reminderTypeChanged(QObject *sender = nullptr);
    void chooseClient(QVClient *client) override;
    void endClientEditing(QObject *sender = nullptr);
    void hideSecondaryFields();
    void unhideSecondaryFields();
    void doResize(double factor) override;
    void adjustPositions() override;

    // The reminder pop-up's index of a kind (0 to 8), and back.
    static qint64 reminderIndexForType(qint64 type);
    // The fixed UTC description a reminder date is stored as.
    static QString reminderValueForDate(const platform::Date &date);
    // The new width of a field of `width` with inset `inset` for the factor.
    static double resizedWidth(double width, double inset, double factor, double maxWidth);


    QVGrayLabel *clientLabel() const { return m_clientLabel; }
    QVBlueTextField *clientField() const { return m_clientField; }
    QVGrayLabel *dateLabel() const { return m_dateLabel; }
    QVBlueDatePicker *dateField() const { return m_dateField; }
    QVGrayLabel *orderLabel() const { return m_orderLabel; }
    QVBlueTextField *orderField() const { return m_orderField; }
    QVBlueTextField *accountField() const { return m_accountField; }
    QVGrayLabel *dueLabel() const { return m_dueLabel; }
    QVBlueDatePicker *dueDateField() const { return m_dueDateField; }
    QVGrayLabel *statusLabel() const { return m_statusLabel; }
    QVInvoiceStatusButton *status() const { return m_status; }
    QVGrayLabel *reminderLabel() const { return m_reminderLabel; }
    QVBluePopUp *reminderButton() const { return m_reminderButton; }
    QVGrayLabel *reminderValueLabel() const { return m_reminderValueLabel; }
    QVBlueDatePicker *reminderDateField() const { return m_reminderDateField; }
    QVGrayLabel *frequencyLabel() const { return m_frequencyLabel; }
    QVBluePopUp *frequencyButton() const { return m_frequencyButton; }
    QVBlueCheckBox *autoButton() const { return m_autoButton; }

protected:
    QVInvoice *shownInvoice() const override;

private:
    qint64 selectedReminderType() const;
    void showReminderDate(bool shown);

    QVRecurringInvoice *m_item = nullptr;
    QVGrayLabel *m_clientLabel = nullptr;
    QVGrayLabel *m_dateLabel = nullptr;
    QVBlueDatePicker *m_dateField = nullptr;
    QVGrayLabel *m_orderLabel = nullptr;
    QVBlueTextField *m_orderField = nullptr;
    QVBlueTextField *m_accountField = nullptr;
    QVGrayLabel *m_dueLabel = nullptr;
    QVBlueDatePicker *m_dueDateField = nullptr;
    QVGrayLabel *m_statusLabel = nullptr;
    QVInvoiceStatusButton *m_status = nullptr;
    QVGrayLabel *m_reminderLabel = nullptr;
    QVBluePopUp *m_reminderButton = nullptr;
    QVGrayLabel *m_reminderValueLabel = nullptr;
    QVBlueDatePicker *m_reminderDateField = nullptr;
    QVGrayLabel *m_frequencyLabel = nullptr;
    QVBluePopUp *m_frequencyButton = nullptr;
    QVBlueCheckBox *m_autoButton = nullptr;
};
