#pragma once

#include "platform/ui/TableHeaderView.h"
#include "platform/ui/ViewTableView.h"

// The column titles of the projects table: image backgrounds (a darker one
// under the sort column only), an engraved title, a separator after every
// titled column and the sort arrow 8 points from the right edge.
class QVProjectTableHeaderView : public platform::TableHeaderView {
    Q_OBJECT
public:
    explicit QVProjectTableHeaderView(const QRectF &frame = QRectF(0, 0, 20, 20));
    ~QVProjectTableHeaderView() override;

    // The background picture of a column's header.
    static QString backgroundImageName(bool sortColumn);
    // Where the sort arrow of the picture size goes in a header frame.
    static QPointF sortIndicatorOrigin(const QRectF &frame, const QSizeF &imageSize);

protected:
    void drawHeaderOfColumn(platform::TableColumn *column, const QRectF &rect, bool pressed) override;
};
