#pragma once

#include <QSizeF>

#include "kit/ZVGridListItem.h"
#include "platform/ui/View.h"

// The row of a drop-down that hosts its scroll view: a fixed height that it
// takes back whenever the list lays it out, painted slate behind its content.
class QVWhitePopUpContainer : public platform::View, public ZVGridListItem {
    Q_OBJECT
public:
    explicit QVWhitePopUpContainer(const QRectF &frame = QRectF());
    ~QVWhitePopUpContainer() override;

    bool isFlipped() const override { return true; }
    void sizeToFit() override;
    void drawRect(const QRectF &dirtyRect) override;
    // A list lays each row out from no height at all: the content keeps its
    // layout through such a collapse and follows the size the row opens to.
    void resizeSubviewsWithOldSize(const QSizeF &oldSize) override;

    double height() const { return m_height; }
    void setHeight(double height) { m_height = height; }

private:
    double m_height = 0;
    QSizeF m_collapsedFrom;
};
