#pragma once

#include "platform/ui/View.h"

// A text cell of the projects table: one line in the table's font, black,
// shortened with an ellipsis to the column's width less 10 points, drawn 3
// points lower than a plain cell would put it.
class QVProjectTableViewCell : public platform::View {
    Q_OBJECT
public:
    explicit QVProjectTableViewCell(const QRectF &frame = QRectF());
    ~QVProjectTableViewCell() override;

    bool isFlipped() const override { return true; }

    QString text() const { return m_text; }
    void setText(const QString &text);
    // 0 left, 2 centred (the kit's alignment numbers).
    unsigned long alignment() const { return m_alignment; }
    void setAlignment(unsigned long alignment);
    // The rectangle the text is drawn in.
    QRectF textRect() const;

    void drawRect(const QRectF &dirtyRect) override;

private:
    QString m_text;
    unsigned long m_alignment = 0;
};
