#pragma once

#include <QList>

#include "kit/ZVGridListItem.h"
#include "platform/ui/View.h"

// A layout container: places its views one after another between four
// borders with horizontal and vertical spacing, flowing left to right (0),
// in one row from the right edge (1) or in one centred row (2), and then takes
// the height of what it placed. It lays out only when sent sizeToFit(), and
// sends sizeToFit() to every view of its own that answers it (labels,
// buttons, images, and other lists, which so get their heights) before it
// places that view.
class ZVGridList : public platform::View, public ZVGridListItem {
    Q_OBJECT
public:
    explicit ZVGridList(const QRectF &frame = QRectF());
    ~ZVGridList() override;

    bool isFlipped() const override { return true; }
    void sizeToFit() override;

    void addView(platform::View *view);
    void insertView(platform::View *view, int atIndex);
    void removeView(platform::View *view);
    const QList<platform::View *> &views() const { return m_views; }
    void removeAllViews();

    double leftBorder() const { return m_leftBorder; }
    void setLeftBorder(double v) { m_leftBorder = v; }
    double rightBorder() const { return m_rightBorder; }
    void setRightBorder(double v) { m_rightBorder = v; }
    double topBorder() const { return m_topBorder; }
    void setTopBorder(double v) { m_topBorder = v; }
    double bottomBorder() const { return m_bottomBorder; }
    void setBottomBorder(double v) { m_bottomBorder = v; }
    double verticalSpacing() const { return m_verticalSpacing; }
    void setVerticalSpacing(double v) { m_verticalSpacing = v; }
    double horizontalSpacing() const { return m_horizontalSpacing; }
    void setHorizontalSpacing(double v) { m_horizontalSpacing = v; }
    unsigned long long horizontalAlignment() const { return m_horizontalAlignment; }
    void setHorizontalAlignment(unsigned long long v) { m_horizontalAlignment = v; }

protected:
    // Gives the view the frame, lets it size itself when it can, and answers
    // the frame it then has.
    static QRectF sizeView(platform::View *view, const QRectF &start);
    // The list's height from its last view (or the top border when empty).
    void finishHeight();

    QList<platform::View *> m_views;
    double m_leftBorder = 0;
    double m_rightBorder = 0;
    double m_topBorder = 0;
    double m_bottomBorder = 0;
    double m_verticalSpacing = 0;
    double m_horizontalSpacing = 0;
    unsigned long long m_horizontalAlignment = 0;

private:
    void layoutFlowing();
    void layoutRight();
    void layoutCentred();
};
