#pragma once

#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

// The delete column's cell of the history list: it draws its button image
// (set only on the row under the mouse) and nothing else.
class QVHistoryPopUpTableCell : public platform::View {
    Q_OBJECT
public:
    explicit QVHistoryPopUpTableCell(const QRectF &frame = QRectF());
    ~QVHistoryPopUpTableCell() override;

    bool isFlipped() const override { return true; }
    platform::Image buttonImage() const { return m_buttonImage; }
    void setButtonImage(const platform::Image &image);

    // Draws the image for a cell frame given in the coordinates of the view
    // drawing now (the table), whose flipped state it takes.
    void drawWithFrame(const QRectF &cellFrame, bool flipped);
    void drawRect(const QRectF &dirtyRect) override;

private:
    platform::Image m_buttonImage;
};
