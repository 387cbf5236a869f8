/*
 * Shows one row of totals: a caption with the currency, and bold amount labels that subclasses add
 * column by column. The caption is put together in one place from the currency code and the
 * left-out codes whenever either changes, so their setters may come in any order. Amount labels
 * are looked up by identifier but filled by position. Printing swaps fonts and the caption's
 * frame, and afterPrinting() puts back what was kept.
 */
#include "screens/reports/QVReportsTotalView.h"

#include "kit/ZVFonts.h"
#include "kit/ZVFunctions.h"
#include "kit/ZVLabel.h"
#include "platform/foundation/StringTable.h"
#include "screens/reports/QVReportsFields.h"

QVReportsTotalView::QVReportsTotalView(const QRectF &frame) : View(frame) {}

QVReportsTotalView::~QVReportsTotalView() = default;

void QVReportsTotalView::addTotalLabel(const QRectF &frame)
{
    m_totalLabel = QVReportsFields::label(frame, 1, ZVFonts::helveticaBoldWithSize(14));
    // Words, cut before the amounts beside them are (QVReport::placeFields).
    m_totalLabel->setShowsNumber(false);
    addSubview(m_totalLabel);
    showTotalText();
}

void QVReportsTotalView::addAmountField(const QString &identifier, const QRectF &frame)
{
    ZVLabel *label = QVReportsFields::label(frame, 1, ZVFonts::helveticaBoldWithSize(14));
    m_amounts.append({identifier, label});
    addSubview(label);
}

ZVLabel *QVReportsTotalView::amountField(const QString &identifier) const
{
    for (const auto &[id, label] : m_amounts) {
        if (id == identifier)
            return label;
    }
    return nullptr;
}

void QVReportsTotalView::setCurrencyCode(const QString &code)
{
    m_currencyCode = code;
    showTotalText();
}

void QVReportsTotalView::showTotalText()
{
    // Codes may be set before there is a label; addTotalLabel() shows them later.
    if (!m_totalLabel)
        return;
    const QString total = platform::localized(QStringLiteral("Total"));
    if (!m_leftOutCodes.isEmpty()) {
        // One arg() call fills all places, so a percent sign inside a text is not taken for a
        // placeholder. For USD with EUR and GBP left out: "Total (USD, without EUR, GBP: no
        // rate):".
        m_totalLabel->setText(QStringLiteral("%1 (%2, %3 %4: %5):")
                                  .arg(total, m_currencyCode, platform::localized(QStringLiteral("without")),
                                       m_leftOutCodes.join(QStringLiteral(", ")),
                                       platform::localized(QStringLiteral("no rate"))));
        return;
    }
    m_totalLabel->setText(m_currencyCode.isEmpty() ? total : total + QStringLiteral(" (%1):").arg(m_currencyCode));
}

void QVReportsTotalView::setLeftOutCodes(const QStringList &codes)
{
    m_leftOutCodes = codes;
    showTotalText();
}

void QVReportsTotalView::setAmounts(const std::vector<platform::Decimal> &amounts, const QString &code)
{
    // Stops at the shorter list: with three fields and two amounts, the third field keeps its
    // text.
    for (qsizetype i = 0; i < m_amounts.size() && size_t(i) < amounts.size(); ++i)
        m_amounts[i].second->setText(ZVFunctions::currencyFormatter(amounts[size_t(i)], code));
}

void QVReportsTotalView::sizeToFit()
{
    // The label keeps the frame the report's layout gave it (see
    // QVReport::placeFields): sized to its text there, left of the first
    // amount.
    QRectF f = frame();
    f.setHeight(48);
    setFrame(f);
}

void QVReportsTotalView::beforePrinting()
{
    if (!m_totalLabel)
        return;
    // Also marks the print form as on: afterPrinting() does nothing while this is empty.
    m_keptFont = m_totalLabel->font();
    m_keptLabelFrame = m_totalLabel->frame();
    const platform::Font bold = ZVFonts::georgiaBoldWithSize(14);
    m_totalLabel->setFont(bold);
    // The paper's font is wider: the label grows to the left, its right edge
    // staying where the layout put it.
    m_totalLabel->sizeToFit();
    QRectF f = m_totalLabel->frame();
    // A label from 110 to 200 that grows to 104 wide now starts at 96 and still ends at 200.
    f.moveRight(m_keptLabelFrame.right());
    f.moveTop(m_keptLabelFrame.top());
    m_totalLabel->setFrame(f);
    for (const auto &[id, label] : std::as_const(m_amounts))
        label->setFont(bold);
}

void QVReportsTotalView::afterPrinting()
{
    if (!m_keptFont || !m_totalLabel)
        return;
    m_totalLabel->setFont(*m_keptFont);
    m_totalLabel->setFrame(m_keptLabelFrame);
    // One kept font serves the amounts too, as all labels were made with the same one.
    for (const auto &[id, label] : std::as_const(m_amounts))
        label->setFont(*m_keptFont);
    m_keptFont.reset();
}
