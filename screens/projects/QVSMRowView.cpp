/*
 * Keeps the one hover slot shared by rows of all kinds. Subclasses fill it through hover();
 * leaving or destroying a row empties it only if it still holds that row, so another row's hover
 * survives.
 */
#include "screens/projects/QVSMRowView.h"

#include <QMouseEvent>

QVSMRowView::QVSMRowView(const QRectF &frame) : platform::View(frame)
{
    setMouseTracking(true);
}

QVSMRowView::~QVSMRowView()
{
    if (hovered() == this)
        hovered() = nullptr;
}

QPointer<QVSMRowView> &QVSMRowView::hovered()
{
    static QPointer<QVSMRowView> row;
    return row;
}

bool QVSMRowView::mouseIsOver() const
{
    return hovered() == this;
}

void QVSMRowView::hover(QVSMRowView *row, QVSMRowView *current, bool redrawOwnKind)
{
    // With a null row this also returns when the slot holds a row of another kind, which thus
    // stays hovered.
    if (current == row)
        return;
    QPointer<QVSMRowView> previous = hovered();
    hovered() = row;
    if (previous && (redrawOwnKind || previous != current))
        previous->setNeedsDisplay();
}

void QVSMRowView::mousePressEvent(QMouseEvent *event)
{
    // The menu must not take the press as a pick of its own.
    event->accept();
}

void QVSMRowView::leaveEvent(QEvent *)
{
    if (hovered() == this)
        hovered() = nullptr;
    setNeedsDisplay();
}
