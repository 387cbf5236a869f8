#pragma once

#include "platform/graphics/StyledText.h"
#include "platform/ui/View.h"

// The text of a data column of the invoices table, drawn a little lower than
// a plain cell draws it so that it sits in the middle of the 19-point rows.
// Cells are views here; the table gives each its styled value.
class QVInvoiceTableViewCell : public platform::View {
    Q_OBJECT
public:
    explicit QVInvoiceTableViewCell(const QRectF &frame = QRectF());
    ~QVInvoiceTableViewCell() override;

    bool isFlipped() const override { return true; }

    platform::StyledText objectValue() const { return m_value; }
    // Redraws when the value changed.
    void setObjectValue(const platform::StyledText &value);

    // Where the text of a cell with the frame is drawn: 3 points lower.
    static QRectF interiorFrame(const QRectF &cellFrame);
    void drawInteriorWithFrame(const QRectF &cellFrame);
    void drawRect(const QRectF &dirtyRect) override;

private:
    platform::StyledText m_value;
};
