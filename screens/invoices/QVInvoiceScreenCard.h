#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include "kit/QVGridViewCard.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/ui/DraggingInfo.h"
#include "platform/ui/View.h"

class QVGridView;
class QVInvoiceScreenController;
class ZVLabel;

namespace platform {
class ManagedObject;
} // namespace platform

// A card of the grids of the invoices and the recurring screens, always 193
// by 243 points: labels over the card picture, the selection's frame around
// it. A double click opens the card's invoice; a right click selects it
// and shows the screen's menu. Selected cards are picked up for dragging by
// a press that moves more than 5 points. A card takes the drops of its
// types; what it takes and what a drop does is the subclass's.
class QVInvoiceScreenCard : public platform::View, public QVGridViewCard {
    Q_OBJECT
public:
    static constexpr double Width = 193;
    static constexpr double Height = 243;
    // The smallest point size a card's amount shrinks to before it is cut.
    static constexpr double AmountSmallestSize = 8;

    ~QVInvoiceScreenCard() override;

    bool isFlipped() const override { return true; }
    // A card is always of one size.
    void setFrame(const QRectF &frame) override;
    void setFrameSize(const QSizeF &size) override;

    // Whether a press that moved from `from` to `to` starts a drag.
    static bool movesFarEnoughToDrag(const QPointF &from, const QPointF &to);

    // Shows the invoice, when it is one of the card's kind (null for another
    // object or none).
    virtual void showObject(platform::ManagedObject *object) = 0;
    // Fills the card from its invoice (nothing for a deleted one).
    virtual void reload() = 0;

    bool selected() const { return m_selected; }
    void setSelected(bool selected) override;
    QPointF mouseDownPoint() const { return m_mouseDownPoint; }

    void mouseDown(const platform::Event &event) override;
    void mouseUp(const platform::Event &event) override;
    void mouseDragged(const platform::Event &event) override;
    void rightMouseDown(const platform::Event &event) override;
    platform::Menu *menuForEvent(const platform::Event &event) override;
    // The selection's frame and the card picture.
    void drawRect(const QRectF &dirtyRect) override;

    // Drops onto the card (the Qt drag events come through these). Answers
    // are Pasteboard::DragOperation values.
    virtual unsigned draggingEntered(const platform::DraggingInfo &info) = 0;
    void draggingEnded(const platform::DraggingInfo &info);
    void draggingExited(const platform::DraggingInfo &info);
    // True only when the drop changed something.
    virtual bool performDragOperation(const platform::DraggingInfo &info) = 0;
    const QStringList &registeredDraggedTypes() const { return m_draggedTypes; }

protected:
    // The card takes drops of the types, judged in their order; a press in
    // any card of the kind sets the flag until the release or the drag.
    QVInvoiceScreenCard(const QRectF &frame, const QStringList &dropTypes, bool *pressedFlag);

    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

    virtual QVInvoiceScreenController *screenController() const = 0;
    // A double click: the card's invoice opens.
    virtual void openItem() = 0;
    virtual void startDrag(const platform::Event &event) = 0;

    // A label of the card, kept at its distance from the top and right edges.
    ZVLabel *addCardLabel(const QRectF &frame, const platform::Font &font, const platform::Color &color, bool shadow);
    static platform::Color captionColor();
    static platform::Color valueColor();
    // The first of the card's drop types the data carries; empty for none.
    QString dropTypeOf(const QMimeData *data) const;
    platform::DraggingInfo draggingInfoFromQt(const QPointF &position, const QMimeData *data) const;
    // The grid's cards to drag as they show, faded, where they lie in the
    // grid (`area`); a null picture when none shows.
    static QImage dragPicture(QVGridView *grid, QRectF &area);
    void setPressed(bool pressed) { *m_pressed = pressed; }
    bool isPressed() const { return *m_pressed; }

    bool m_selected = false;
    QPointF m_mouseDownPoint;

private:
    QStringList m_draggedTypes;
    bool *m_pressed;
    unsigned m_dragOperation = 0;
};
