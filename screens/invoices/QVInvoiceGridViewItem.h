#pragma once

#include <QPointF>
#include <QString>
#include <QStringList>

#include "screens/invoices/QVInvoiceScreenCard.h"

class QVButton;
class QVInvoice;
class QVInvoicesController;
class ZVLabel;

// One invoice card of the invoices grid, always 193 by 243 points: the
// client, number, due date, total and what is left to pay over a card
// picture with the status stamp, and one button whose title and command
// follow the invoice's state (Send Invoice, Add Payment, Archive, Unarchive).
//
// Selected cards are picked up for dragging by a press that moves more than
// 5 points. A card takes drops of one client (assigned, as a move) and of
// catalogue entries, project items or invoice items (added, as a copy);
// an archived invoice takes none.
class QVInvoiceGridViewItem : public QVInvoiceScreenCard {
    Q_OBJECT
public:
    // The state's command of the button, tried in this order: archived,
    // overdue, sent, paid, anything else.
    enum class Action { Unarchive, AddPayment, Archive, SendInvoice };

    explicit QVInvoiceGridViewItem(const QRectF &frame = QRectF());
    ~QVInvoiceGridViewItem() override;

    static Action actionForInvoice(const QVInvoice *invoice);
    // The English title of the command (the key of its localized title).
    static QString titleForAction(Action action);
    // The stamp's picture name: overdue first, else by status.
    static QString stampImageName(const QVInvoice *invoice);
    // Whether the mouse was pressed in an invoice card and not yet released
    // (one flag for all cards).
    static bool cardPressed();

    // Titles the button by the invoice's state, sizes it to its title and
    // centres it.
    void updateButtonLabel();
    // The button's click: the grid takes the keyboard, the invoice alone is
    // selected and the state's command runs.
    void actionClicked(QObject *sender);

    QVInvoice *item() const { return m_item; }
    // Stores the invoice and, when there is one, reloads.
    void setItem(QVInvoice *invoice);
    // Fills the card from the invoice (nothing for a deleted one).
    void reload() override;
    void showObject(platform::ManagedObject *object) override;

    // The card picture and the status stamp.
    void drawRect(const QRectF &dirtyRect) override;

    // Drops onto the card (tests call them directly).
    unsigned draggingEntered(const platform::DraggingInfo &info) override;
    bool performDragOperation(const platform::DraggingInfo &info) override;

    ZVLabel *toLabel() const { return m_toLabel; }
    ZVLabel *toValueLabel() const { return m_toValueLabel; }
    ZVLabel *idLabel() const { return m_idLabel; }
    ZVLabel *idValueLabel() const { return m_idValueLabel; }
    ZVLabel *dueLabel() const { return m_dueLabel; }
    ZVLabel *dueValueLabel() const { return m_dueValueLabel; }
    ZVLabel *totalValueLabel() const { return m_totalValueLabel; }
    ZVLabel *leftValueLabel() const { return m_leftValueLabel; }
    QVButton *actionButton() const { return m_actionButton; }

protected:
    QVInvoiceScreenController *screenController() const override;
    void openItem() override;
    void startDrag(const platform::Event &event) override;

private:
    QVInvoicesController *controller() const;

    QVInvoice *m_item = nullptr;
    ZVLabel *m_toLabel = nullptr;
    ZVLabel *m_toValueLabel = nullptr;
    ZVLabel *m_idLabel = nullptr;
    ZVLabel *m_idValueLabel = nullptr;
    ZVLabel *m_dueLabel = nullptr;
    ZVLabel *m_dueValueLabel = nullptr;
    ZVLabel *m_totalValueLabel = nullptr;
    ZVLabel *m_leftValueLabel = nullptr;
    QVButton *m_actionButton = nullptr;
};
