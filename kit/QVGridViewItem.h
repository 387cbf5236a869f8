#pragma once

#include <QPointer>

#include "platform/ui/View.h"

class QVGridView;

// The cell of a grid: hosts one card and turns clicks on it into selection
// changes of its grid. A plain click selects the card alone unless it is
// already selected (so that a multiple selection survives the click that
// starts a drag); Shift or Command toggles it.
class QVGridViewItem : public platform::View {
    Q_OBJECT
public:
    // The card class: makes a card with the given frame.
    using ViewClass = platform::View *(*)(const QRectF &frame);
    template <class Card>
    static platform::View *makeCard(const QRectF &frame)
    {
        return new Card(frame);
    }
    template <class Card>
    static ViewClass classOf()
    {
        return &makeCard<Card>;
    }

    explicit QVGridViewItem(const QRectF &frame = QRectF());
    ~QVGridViewItem() override;

    bool isFlipped() const override { return true; }

    // Makes the card (once for a class; another class replaces it) with the
    // frame (0, 0, 193, 243) as the cell's subview.
    void setViewClass(ViewClass viewClass);
    ViewClass viewClass() const { return m_viewClass; }
    platform::View *item() const { return m_item.data(); }

    bool selected() const { return m_selected; }
    // Stores the flag, hands it to the card and redraws.
    void setSelected(bool selected);
    // Click selection (also for cards that take a click themselves).
    void selectWithEvent(const platform::Event &event);
    void mouseDown(const platform::Event &event) override;

    QVGridView *grid() const { return m_grid.data(); }
    void setGrid(QVGridView *grid);
    int gridIndex() const { return m_gridIndex; }
    void setGridIndex(int index) { m_gridIndex = index; }

private:
    QPointer<QVGridView> m_grid;
    int m_gridIndex = 0;
    QPointer<platform::View> m_item;
    ViewClass m_viewClass = nullptr;
    bool m_selected = false;
};
