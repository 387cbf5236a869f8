#pragma once

#include <QPointer>

#include "kit/ZVImage.h"
#include "platform/ui/View.h"

class QVInvoice;
class ZVImage;

// The sheet of paper of the invoice page, behind the header and the item
// list: white with a line and a thin shadow along its top edge, and the
// invoice's status stamp in its top-left corner.
class QVInvoiceInfoContainerView : public platform::View {
    Q_OBJECT
public:
    explicit QVInvoiceInfoContainerView(const QRectF &frame = QRectF());
    ~QVInvoiceInfoContainerView() override;

    void setFrame(const QRectF &frame) override;
    void awakeFromNib();
    // Reloads only for an invoice that still lives in its store; otherwise
    // the stamp stays as it was.
    void setInvoice(QVInvoice *invoice);
    QVInvoice *invoice() const { return m_invoice; }
    void reload();
    void updateInvoiceStatusImagePosition();
    void drawRect(const QRectF &dirtyRect) override;
    ZVImage *invoiceStatusImage() const { return m_invoiceStatusImage.data(); }

    // The English name of the stamp for the invoice (before localisation);
    // empty for none or a recurring invoice.
    static QString stampImageKey(const QVInvoice *invoice);

private:
    QPointer<ZVImage> m_invoiceStatusImage;
    QVInvoice *m_invoice = nullptr;
};
