#pragma once

#include <QPointF>
#include <QString>

#include "platform/graphics/Color.h"
#include "screens/invoices/QVInvoiceScreenCard.h"

class QVButton;
class QVRecurringController;
class QVRecurringInvoice;
class ZVLabel;

// One card of the recurring grid, always 193 by 243 points: the client, the
// frequency, the days left until the next invoice (red once it is due) and
// the total, over the card picture, and the button "Create Invoice" that
// makes the next ordinary invoice and shows it on the invoices screen.
//
// A double click opens the recurring invoice. Selected cards are picked up
// for dragging by a press that moves more than 5 points, with the grid as
// the drag source. A card takes drops of catalogue entries, invoice or
// project items (added, as a copy) and of one client (assigned, as a move).
class QVRecurringGridViewItem : public QVInvoiceScreenCard {
    Q_OBJECT
public:
    explicit QVRecurringGridViewItem(const QRectF &frame = QRectF());
    ~QVRecurringGridViewItem() override;

    // The colour of the days-left text: red while the invoice is due.
    static platform::Color daysLeftColor(bool due);
    // Whether the mouse was pressed in a card and not yet released (one flag
    // for all cards).
    static bool cardPressed();

    QVRecurringInvoice *item() const { return m_item; }
    // Stores the recurring invoice and refreshes.
    void setItem(QVRecurringInvoice *invoice);
    // Fills the card from the recurring invoice (nothing for a deleted one).
    void reload() override;
    void showObject(platform::ManagedObject *object) override;

    // Makes the next invoice, switches to the invoices screen and selects it.
    void actionClicked(QObject *sender);

    unsigned draggingEntered(const platform::DraggingInfo &info) override;
    bool performDragOperation(const platform::DraggingInfo &info) override;

    ZVLabel *toLabel() const { return m_toLabel; }
    ZVLabel *toValueLabel() const { return m_toValueLabel; }
    ZVLabel *freqLabel() const { return m_freqLabel; }
    ZVLabel *freqValueLabel() const { return m_freqValueLabel; }
    ZVLabel *daysLeftValueLabel() const { return m_daysLeftValueLabel; }
    ZVLabel *totalValueLabel() const { return m_totalValueLabel; }
    QVButton *actionButton() const { return m_actionButton; }

protected:
    QVInvoiceScreenController *screenController() const override;
    void openItem() override;
    void startDrag(const platform::Event &event) override;

private:
    QVRecurringController *controller() const;

    QVRecurringInvoice *m_item = nullptr;
    ZVLabel *m_toLabel = nullptr;
    ZVLabel *m_toValueLabel = nullptr;
    ZVLabel *m_freqLabel = nullptr;
    ZVLabel *m_freqValueLabel = nullptr;
    ZVLabel *m_daysLeftValueLabel = nullptr;
    ZVLabel *m_totalValueLabel = nullptr;
    QVButton *m_actionButton = nullptr;
};
