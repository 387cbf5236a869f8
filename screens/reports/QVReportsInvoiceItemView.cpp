/*
 * Builds a row of six fields for one invoice and fills them with formatted text. The constructor
 * registers the fields with the base class under column identifiers; setInvoice() stores the
 * invoice and calls reload(), which finds the fields by those identifiers and rewrites them. Both
 * the constructor and reload() end in updateTaxesPosition(), so the tax column is settled before
 * and after data arrives.
 */
#include "screens/reports/QVReportsInvoiceItemView.h"

#include "app/QVDocument.h"
#include "app/QVGlobal.h"
#include "controls/QVTextView.h"
#include "kit/ZVDate.h"
#include "kit/ZVFonts.h"
#include "kit/ZVLabel.h"
#include "kit/ZVFunctions.h"
#include "model/QVClient.h"
#include "model/QVCurrency.h"
#include "model/QVInvoice.h"
#include "model/QVPreferences.h"
#include "screens/reports/QVReportsFields.h"

QVReportsInvoiceItemView::QVReportsInvoiceItemView(const QRectF &frame) : QVReportsItemView(frame)
{
    const platform::Font font = ZVFonts::helveticaWithSize(12);
    addField(QStringLiteral("id"), QVReportsFields::label(QRectF(30, 6, 100, 20), 0, font));
    QVTextView *client = QVReportsFields::textView(QRectF(140, 10, 150, 20), font);
    client->setSelectable(false);
    addField(QStringLiteral("client"), client);
    addField(QStringLiteral("date"), QVReportsFields::label(QRectF(300, 6, 80, 20), 0, font));
    addField(QStringLiteral("discount"), QVReportsFields::label(QRectF(390, 6, 120, 20), 1, font));
    addField(QStringLiteral("tax"), QVReportsFields::label(QRectF(500, 6, 120, 20), 1, font));
    addField(QStringLiteral("amount"), QVReportsFields::label(QRectF(630, 6, 120, 20), 1, font));
    updateTaxesPosition();
}

QVReportsInvoiceItemView::~QVReportsInvoiceItemView() = default;

void QVReportsInvoiceItemView::setInvoice(QVInvoice *invoice)
{
    // Passing the invoice already held does nothing, so a change inside that invoice needs a
    // direct call to reload().
    if (invoice == m_invoice)
        return;
    m_invoice = invoice;
    reload();
}

void QVReportsInvoiceItemView::reload()
{
    if (!m_invoice)
        return;
    QVClient *client = m_invoice->client();
    QVCurrency *currency = m_invoice->currency();
    const QString code = currency ? currency->code() : QString();
    // An absent amount is formatted as a default Decimal, and an invoice without a currency passes
    // an empty code to the formatter.
    const auto money = [&code](const std::optional<platform::Decimal> &amount) {
        return ZVFunctions::currencyFormatter(amount.value_or(platform::Decimal()), code);
    };
    QVReportsFields::setText(field(QStringLiteral("id")), m_invoice->identification());
    QVReportsFields::setText(field(QStringLiteral("client")), client ? client->displayName() : QString());
    QVReportsFields::setText(field(QStringLiteral("date")), ZVDate::dateFormatter(m_invoice->date()));
    QVReportsFields::setText(field(QStringLiteral("discount")), money(m_invoice->totalDiscount()));
    QVReportsFields::setText(field(QStringLiteral("tax")), money(m_invoice->totalTaxes()));
    QVReportsFields::setText(field(QStringLiteral("amount")), money(m_invoice->total()));
    updateTaxesPosition();
}

void QVReportsInvoiceItemView::updateTaxesPosition()
{
    QVDocument *document = QVGlobal::documentForView(this);
    QVPreferences *settings = document ? document->preferences() : nullptr;
    // A missing document, missing preferences or an unset option all count as taxes off.
    const bool taxes = settings && settings->taxesEnabled().value_or(false);
    platform::View *tax = field(QStringLiteral("tax"));
    platform::View *amount = field(QStringLiteral("amount"));
    tax->setHidden(!taxes);
    QRectF f = amount->frame();
    // With taxes off the amount slides from 630 to 500, the left edge of the hidden tax field.
    // moveLeft() keeps the width, so the field then spans 500 to 620.
    f.moveLeft(taxes ? 630 : 500);
    amount->setFrame(f);
}
