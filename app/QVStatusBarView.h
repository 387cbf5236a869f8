#pragma once

#include "platform/ui/View.h"

class ZVGridList;

// The bar along the bottom edge of a document window: three areas over a
// three-part background. The left area flows from the left edge, the right
// area fills from the right edge leftwards, the centre area lines its views
// up in the middle; while the window resizes each keeps its width and its
// edge (or the middle).
//
// The areas are laid out only through sizeToFit(): the status bar controller
// calls it after every change of an area, and a screen calls it when a view
// standing in an area changed its size.
class QVStatusBarView : public platform::View {
    Q_OBJECT
public:
    explicit QVStatusBarView(const QRectF &frame = QRectF());
    ~QVStatusBarView() override;

    bool isFlipped() const override { return true; }
    // Each area twice, left, centre, right; the bar's own frame stays.
    void sizeToFit();
    void drawRect(const QRectF &dirtyRect) override;

    ZVGridList *leftGrid() const { return m_leftGrid; }
    ZVGridList *centerGrid() const { return m_centerGrid; }
    ZVGridList *rightGrid() const { return m_rightGrid; }

private:
    ZVGridList *m_leftGrid = nullptr;
    ZVGridList *m_centerGrid = nullptr;
    ZVGridList *m_rightGrid = nullptr;
};
