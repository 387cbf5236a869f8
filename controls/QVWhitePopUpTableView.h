#pragma once

#include "platform/ui/ViewTableView.h"

// The table of the table drop-downs: white, every second row band tinted,
// and the selected rows marked by a picture drawn under their cells (the
// table itself draws no other selection).
class QVWhitePopUpTableView : public platform::ViewTableView {
    Q_OBJECT
public:
    explicit QVWhitePopUpTableView(const QRectF &frame = QRectF());
    ~QVWhitePopUpTableView() override;

    // Whether selected rows get the selection picture.
    bool drawSelection() const { return m_drawSelection; }
    void setDrawSelection(bool draw);

    // Widens or narrows the last column so that the table fits its clip view
    // exactly, then sizes the frame to rows and columns.
    void sizeToFit();

    void drawBackgroundInClipRect(const QRectF &clipRect);
    void drawRow(int row, const QRectF &clipRect);
    void drawRect(const QRectF &dirtyRect) override;

private:
    bool m_drawSelection = true;
};
