#pragma once

#include "controls/QVBluePopUp.h"

// The status pop-up of an invoice header: Draft, Sent and Paid, with the
// bulb of the chosen status painted into the pop-up's background. The status
// is not kept apart: it is the selected item, read back as 1, 2 or 3.
class QVInvoiceStatusButton : public QVBluePopUp {
    Q_OBJECT
public:
    explicit QVInvoiceStatusButton(const QRectF &frame = QRectF());
    ~QVInvoiceStatusButton() override;

    // 2 selects Sent, 3 Paid, anything else Draft.
    void setStatus(qint64 status);
    // 2 for Sent, 3 for Paid, 1 for Draft and for no selection.
    qint64 status() const;
    void updateImages() override;
    void itemChanged(QObject *item) override;

    // Where the bulb is painted into the background.
    static QPointF bulbOrigin() { return QPointF(10, 6); }
    static QString bulbImageName(qint64 status);
    static qint64 indexForStatus(qint64 status);
    static qint64 statusForIndex(qint64 index);
};
