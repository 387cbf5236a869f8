#pragma once

#include <QString>

#include "platform/ui/View.h"

// The strip above the invoices grid (and the recurring invoices grid) that
// shows the grid's header line: counts and sums, white on the selection
// background, centred and cut with an ellipsis when too wide.
class QVInvoiceGridViewTitle : public platform::View {
    Q_OBJECT
public:
    explicit QVInvoiceGridViewTitle(const QRectF &frame = QRectF());
    ~QVInvoiceGridViewTitle() override;

    bool isFlipped() const override { return true; }
    QString text() const { return m_text; }
    // Stores the text, redraws and tells textSet.
    void setText(const QString &text);
    void drawRect(const QRectF &dirtyRect) override;

signals:
    void textSet(const QString &text);

private:
    QString m_text;
};
