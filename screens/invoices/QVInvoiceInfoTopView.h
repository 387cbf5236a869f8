#pragma once

#include <QList>
#include <QPair>
#include <functional>

#include "screens/invoices/QVInvoiceScreenInfoTopView.h"
#include "platform/foundation/Date.h"

class QVBlueDatePicker;
class QVBlueTextField;
class QVClient;
class QVDocument;
class QVGrayLabel;
class QVInvoice;
class QVInvoiceStatusButton;
class ZVButton;

// The band of fields at the top of the invoice page: number, client, date,
// purchase order, status and due date, and the history button. Edits are
// written at once: number, status, dates and purchase order together in one
// "Invoice Info Edit" step, the client through the client chooser. Leaving
// the number equal to the document's next invoice number advances that
// counter, outside the undo history.
class QVInvoiceInfoTopView : public QVInvoiceScreenInfoTopView {
    Q_OBJECT
public:
    explicit QVInvoiceInfoTopView(const QRectF &frame = QRectF());
    ~QVInvoiceInfoTopView() override;

    bool isFlipped() const override { return true; }
    void doResize(double factor) override;
    void adjustPositions() override;
    void save(QObject *sender = nullptr);
    void createClient(QObject *sender = nullptr);
    void hideSecondaryFields();
    void unhideSecondaryFields();
    void historyPopUpDidHide(QObject *sender = nullptr);
    void showHistoryPopUp(QObject *sender = nullptr);
    void setItem(QVInvoice *invoice);
    QVInvoice *item() const { return m_item; }
    void idEndEditing(QObject *sender = nullptr);
    void chooseClient(QVClient *client) override;
    void endClientEditing(QObject *sender = nullptr);

    QVGrayLabel *idLabel() const { return m_idLabel; }
    QVBlueTextField *idField() const { return m_idField; }
    QVGrayLabel *clientLabel() const { return m_clientLabel; }
    QVBlueTextField *clientField() const { return m_clientField; }
    QVGrayLabel *dateLabel() const { return m_dateLabel; }
    QVBlueDatePicker *dateField() const { return m_dateField; }
    QVGrayLabel *orderLabel() const { return m_orderLabel; }
    QVBlueTextField *orderField() const { return m_orderField; }
    QVGrayLabel *dueLabel() const { return m_dueLabel; }
    QVBlueDatePicker *dueDateField() const { return m_dueDateField; }
    QVGrayLabel *statusLabel() const { return m_statusLabel; }
    QVInvoiceStatusButton *status() const { return m_status; }
    ZVButton *logButton() const { return m_logButton; }

    double spacing() const { return m_spacing; }
    double smallSpacing() const { return m_smallSpacing; }
    double maxFieldWidth() const { return m_maxFieldWidth; }

    // After a save (the page shows the new status) and after a client was
    // chosen (the screen reloads).
    void setSavedHandler(std::function<void()> handler) { m_saved = std::move(handler); }
    void setClientChosenHandler(std::function<void()> handler) { m_clientChosen = std::move(handler); }
    // Whether the history button's pop-up is open.
    bool isHistoryShown() const { return m_historyShown; }
    // The records the history lists, oldest first: a payment-received record
    // shows its payment's date. Nothing is written.
    QList<QPair<platform::Date, qint64>> historyRecords() const;

    // The new width of a control of width `width` for the resize factor:
    // (width + k) × factor rounded, held to 117 ... maxWidth, less k.
    static double resizedWidth(double width, double k, double factor, double maxWidth);

protected:
    QVInvoice *shownInvoice() const override { return m_item; }

private:

    QVInvoice *m_item = nullptr;
    QVGrayLabel *m_idLabel = nullptr;
    QVBlueTextField *m_idField = nullptr;
    QVGrayLabel *m_clientLabel = nullptr;
    QVGrayLabel *m_dateLabel = nullptr;
    QVBlueDatePicker *m_dateField = nullptr;
    QVGrayLabel *m_orderLabel = nullptr;
    QVBlueTextField *m_orderField = nullptr;
    QVGrayLabel *m_dueLabel = nullptr;
    QVBlueDatePicker *m_dueDateField = nullptr;
    QVGrayLabel *m_statusLabel = nullptr;
    QVInvoiceStatusButton *m_status = nullptr;
    ZVButton *m_logButton = nullptr;
    double m_spacing = 10;
    double m_smallSpacing = 5;
    double m_maxFieldWidth = 250;
    bool m_historyShown = false;
    std::function<void()> m_saved;
    std::function<void()> m_clientChosen;
};
