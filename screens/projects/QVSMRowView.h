#pragma once

#include "platform/ui/View.h"

#include <QColor>
#include <QPointer>

// A row of the menu-bar timer menu. One row of the menu, of whichever kind,
// is the row under the mouse; it draws itself highlighted. The row takes
// mouse presses, so that the menu never takes one as a pick of its own, and
// stops being the row under the mouse when the mouse leaves it.
class QVSMRowView : public platform::View {
    Q_OBJECT
public:
    explicit QVSMRowView(const QRectF &frame);
    ~QVSMRowView() override;

    bool isFlipped() const override { return true; }
    bool mouseIsOver() const;
    // The fill of the row under the mouse or the arrows: plain to see on
    // the menu's white, the black text still easy to read on it.
    static QColor highlightColor() { return QColor(181, 213, 255); }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

    // The row under the mouse when it is of the kind Row.
    template <class Row>
    static Row *hoveredRow()
    {
        return qobject_cast<Row *>(hovered().data());
    }
    // Puts `row` (or none) under the mouse in place of the row there now,
    // and redraws that row unless it is of `row`'s own kind and
    // `redrawOwnKind` is false. Nothing happens when `current`, the row of
    // `row`'s kind under the mouse, is `row` already.
    static void hover(QVSMRowView *row, QVSMRowView *current, bool redrawOwnKind);
    // No row of the kind Row is under the mouse any more; the one that was
    // redraws itself.
    template <class Row>
    static void resetHovered()
    {
        if (Row *row = hoveredRow<Row>()) {
            hovered() = nullptr;
            row->setNeedsDisplay();
        }
    }

private:
    static QPointer<QVSMRowView> &hovered();
};
