#pragma once

#include <QPointF>
#include <QString>
#include <QStringList>

#include "kit/QVGridViewCard.h"
#include "platform/graphics/Color.h"
#include "platform/ui/DraggingInfo.h"
#include "platform/ui/View.h"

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
class QVRecurringGridViewItem : public platform::View, public QVGridViewCard {
    Q_OBJECT
public:
    static constexpr double Width = 193;
    static constexpr double Height = 243;

    explicit QVRecurringGridViewItem(const QRectF &frame = QRectF());
    ~QVRecurringGridViewItem() override;

    bool isFlipped() const override { return true; }
    void setFrame(const QRectF &frame) override;
    void setFrameSize(const QSizeF &size) override;

    // The colour of the days-left text: red while the invoice is due.
    static platform::Color daysLeftColor(bool due);
    // Whether a press that moved from `from` to `to` starts a drag.
    static bool movesFarEnoughToDrag(const QPointF &from, const QPointF &to);
    // Whether the mouse was pressed in a card and not yet released (one flag
    // for all cards).
    static bool cardPressed();

    QVRecurringInvoice *item() const { return m_item; }
    // Stores the recurring invoice and refreshes.
    void setItem(QVRecurringInvoice *invoice);
    // Fills the card from the recurring invoice (nothing for a deleted one).
    void reload();
    bool selected() const { return m_selected; }
    void setSelected(bool selected) override;

    // Makes the next invoice, switches to the invoices screen and selects it.
    void actionClicked(QObject *sender);

    void mouseDown(const platform::Event &event) override;
    void mouseUp(const platform::Event &event) override;
    void mouseDragged(const platform::Event &event) override;
    void rightMouseDown(const platform::Event &event) override;
    platform::Menu *menuForEvent(const platform::Event &event) override;
    void drawRect(const QRectF &dirtyRect) override;

    // Drops onto the card (the Qt drag events come through these). Answers
    // are Pasteboard::DragOperation values.
    unsigned draggingEntered(const platform::DraggingInfo &info);
    void draggingEnded(const platform::DraggingInfo &info);
    void draggingExited(const platform::DraggingInfo &info);
    // True only when the drop changed something.
    bool performDragOperation(const platform::DraggingInfo &info);
    const QStringList &registeredDraggedTypes() const { return m_draggedTypes; }

    ZVLabel *toLabel() const { return m_toLabel; }
    ZVLabel *toValueLabel() const { return m_toValueLabel; }
    ZVLabel *freqLabel() const { return m_freqLabel; }
    ZVLabel *freqValueLabel() const { return m_freqValueLabel; }
    ZVLabel *daysLeftValueLabel() const { return m_daysLeftValueLabel; }
    ZVLabel *totalValueLabel() const { return m_totalValueLabel; }
    QVButton *actionButton() const { return m_actionButton; }
    QPointF mouseDownPoint() const { return m_mouseDownPoint; }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QVRecurringController *controller() const;
    platform::DraggingInfo draggingInfoFromQt(const QPointF &position, const QMimeData *data) const;
    void startDrag(const platform::Event &event);
    QString dropTypeOf(const QMimeData *data) const;

    QVRecurringInvoice *m_item = nullptr;
    bool m_selected = false;
    ZVLabel *m_toLabel = nullptr;
    ZVLabel *m_toValueLabel = nullptr;
    ZVLabel *m_freqLabel = nullptr;
    ZVLabel *m_freqValueLabel = nullptr;
    ZVLabel *m_daysLeftValueLabel = nullptr;
    ZVLabel *m_totalValueLabel = nullptr;
    QVButton *m_actionButton = nullptr;
    QPointF m_mouseDownPoint;
    QStringList m_draggedTypes;
    unsigned m_dragOperation = 0;
};
