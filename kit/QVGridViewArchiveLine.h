#pragma once

#include <memory>

#include "kit/ZVActionList.h"
#include "kit/ZVView.h"

// The dark strip between a grid's live cards and its archived ones:
// "Show Archived (n)" while the archive is collapsed, "Hide Archived (n)"
// while it is expanded. A press on its left part (x below 250) informs the
// click actions; a press further right goes on to the grid.
class QVGridViewArchiveLine : public ZVView {
    Q_OBJECT
public:
    explicit QVGridViewArchiveLine(const QRectF &frame = QRectF());
    ~QVGridViewArchiveLine() override;

    void mouseDown(const platform::Event &event) override;
    bool isFlipped() const override { return true; }
    void drawRect(const QRectF &dirtyRect) override;
    // Keeps the origin; the superview's width, 25 high.
    void sizeToFit() override;

    bool expanded() const { return m_expanded; }
    // Stores the state and redraws.
    void setExpanded(bool expanded);
    int inArchive() const { return m_inArchive; }
    // Does not redraw by itself.
    void setInArchive(int count) { m_inArchive = count; }
    ZVActionList *clickActions() const { return m_clickActions.get(); }
    // The text the line shows now.
    QString text() const;

private:
    int m_inArchive = 0;
    bool m_expanded = true;
    std::unique_ptr<ZVActionList> m_clickActions;
};
