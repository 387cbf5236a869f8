#pragma once

#include <QString>
#include <QStringList>

#include "platform/ui/View.h"

// The strip above the invoices grid (and the recurring invoices grid) that
// shows the grid's header line: counts and sums, white on the selection
// background, centred. A line too wide for the strip shrinks, then breaks
// in two after a comma, so that no count or amount is cut short; only what
// fits in neither way at the smallest size is cut with an ellipsis.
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

    // How a line is set in a strip of the given inner width: one or two
    // lines, each to be drawn whole at the point size.
    struct Layout {
        QStringList lines;
        double pointSize = 0;
    };
    static Layout layoutToFit(const QString &text, double width);
    static constexpr double FullSize = 12;
    static constexpr double SmallestSize = 8;

signals:
    void textSet(const QString &text);

private:
    QString m_text;
};
