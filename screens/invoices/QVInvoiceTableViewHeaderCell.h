#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include "platform/graphics/Color.h"
#include "platform/ui/TableColumn.h"

namespace platform {
class View;
}

// The look of one column title of the invoices table, from the application's
// own pictures: a background that is darker for the column the table is
// sorted by, an engraved title (a light copy one point below it), a
// separator at the right edge and the sort arrow. The header view of the
// table draws every title through a cell of this class.
class QVInvoiceTableViewHeaderCell {
public:
    explicit QVInvoiceTableViewHeaderCell(const QString &title = QString());

    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    platform::Color textColor() const { return m_textColor; }
    // Whether the column being drawn shows a sort arrow (set while drawing).
    bool drawsIndicator() const { return m_drawsIndicator; }

    // The colours of the header.
    static platform::Color headerLineColor();
    static platform::Color headerTitleColor();
    static platform::Color headerTitleLightColor();

    // Where an arrow of the size goes in a header frame: 8 points from the
    // right edge, centred in the frame's height one point lower, whatever
    // the frame's own y.
    static QPointF sortIndicatorPoint(const QRectF &frame, const QSizeF &imageSize);
    // Where the separator goes: its left edge one point inside the right edge.
    static QPointF separatorPoint(const QRectF &frame);

    void drawSortIndicatorWithFrame(const QRectF &frame, platform::View *inView, bool ascending, qint64 priority);
    void drawBackgroundInRect(const QRectF &rect);
    // Draws the whole title; the sort is the column's, which the table keeps.
    void drawWithFrame(const QRectF &frame, platform::View *inView, platform::TableColumn::SortIndicator sort);

private:
    void drawInteriorWithFrame(const QRectF &frame);

    QString m_title;
    platform::Color m_textColor;
    bool m_drawsIndicator = false;
};
