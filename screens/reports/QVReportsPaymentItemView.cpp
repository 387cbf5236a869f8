/*
 * Builds a row of four labels for one payment and fills them with text. The constructor registers
 * the labels by column identifier, and setPayment() stores the payment and calls reload(), which
 * reaches the invoice number and the client's name through the payment's invoice.
 */
#include "screens/reports/QVReportsPaymentItemView.h"

#include "kit/ZVDate.h"
#include "kit/ZVFonts.h"
#include "kit/ZVLabel.h"
#include "kit/ZVFunctions.h"
#include "model/QVClient.h"
#include "model/QVInvoice.h"
#include "model/QVPayment.h"
#include "screens/reports/QVReportsFields.h"

QVReportsPaymentItemView::QVReportsPaymentItemView(const QRectF &frame) : QVReportsItemView(frame)
{
    const platform::Font font = ZVFonts::helveticaWithSize(12);
    addField(QStringLiteral("date"), QVReportsFields::label(QRectF(0, 6, 150, 20), 0, font));
    addField(QStringLiteral("invoice"), QVReportsFields::label(QRectF(150, 6, 150, 20), 0, font));
    addField(QStringLiteral("client"), QVReportsFields::label(QRectF(300, 6, 150, 20), 0, font));
    addField(QStringLiteral("amount"), QVReportsFields::label(QRectF(450, 6, 150, 20), 1, font));
}

QVReportsPaymentItemView::~QVReportsPaymentItemView() = default;

void QVReportsPaymentItemView::setPayment(QVPayment *payment)
{
    // The same payment again is ignored; call reload() to show changes made to it.
    if (payment == m_payment)
        return;
    m_payment = payment;
    reload();
}

void QVReportsPaymentItemView::reload()
{
    if (!m_payment)
        return;
    QVReportsFields::setText(field(QStringLiteral("date")), ZVDate::dateFormatter(m_payment->date()));
    QVInvoice *invoice = m_payment->invoiceRelationship();
    // Without an invoice both the number and the client are blank; an invoice without a client
    // blanks only the client.
    QVClient *client = invoice ? invoice->client() : nullptr;
    QVReportsFields::setText(field(QStringLiteral("invoice")), invoice ? invoice->identification() : QString());
    QVReportsFields::setText(field(QStringLiteral("client")), client ? client->displayName() : QString());
    // The default code is read only here and its setter does not reload, so it has to be set
    // before setPayment() to show in the amount.
    const QString code = m_payment->currencyCode().isEmpty() ? m_defaultCode : m_payment->currencyCode();
    QVReportsFields::setText(field(QStringLiteral("amount")),
                             ZVFunctions::currencyFormatter(m_payment->amount().value_or(platform::Decimal()), code));
}
