/*
 * Shows one currency's row: a code and two amounts formatted in that currency. The constructor
 * registers each label under the same string that is its key in the map, so reload() finds value
 * and label by one name. setInfo() stores the map before it calls reload(), which reads nothing
 * but m_info.
 */
#include "screens/reports/QVReportsBilledCollectedItemView.h"

#include "kit/ZVFonts.h"
#include "kit/ZVFunctions.h"
#include "kit/ZVLabel.h"
#include "platform/foundation/Decimal.h"
#include "screens/reports/QVReportsFields.h"

QVReportsBilledCollectedItemView::QVReportsBilledCollectedItemView(const QRectF &frame) : QVReportsItemView(frame)
{
    const platform::Font font = ZVFonts::helveticaWithSize(12);
    addField(QStringLiteral("currency"), QVReportsFields::label(QRectF(80, 6, 100, 20), 0, font));
    addField(QStringLiteral("billed"), QVReportsFields::label(QRectF(190, 6, 150, 20), 1, font));
    addField(QStringLiteral("collected"), QVReportsFields::label(QRectF(350, 6, 150, 20), 1, font));
}

QVReportsBilledCollectedItemView::~QVReportsBilledCollectedItemView() = default;

void QVReportsBilledCollectedItemView::setInfo(const QVariantMap &info)
{
    m_info = info;
    reload();
}

void QVReportsBilledCollectedItemView::reload()
{
    // An empty map leaves the labels with the text they had; it does not blank them.
    if (m_info.isEmpty())
        return;
    const QString code = m_info.value(QStringLiteral("currency")).toString();
    QVReportsFields::setText(field(QStringLiteral("currency")), code);
    QVReportsFields::setText(field(QStringLiteral("billed")),
                             ZVFunctions::currencyFormatter(m_info.value(QStringLiteral("billed")).value<platform::Decimal>(), code));
    QVReportsFields::setText(field(QStringLiteral("collected")), ZVFunctions::currencyFormatter(
                                 m_info.value(QStringLiteral("collected")).value<platform::Decimal>(), code));
}

void QVReportsBilledCollectedItemView::sizeToFit()
{
    // Sized to its code, the label still keeps the width of the column the
    // layout gave it: the code may be printed in a wider font.
    if (auto *currency = qobject_cast<ZVLabel *>(field(QStringLiteral("currency")))) {
        const QRectF placed = currency->frame();
        currency->sizeToFit();
        // With a column 100 wide, a code that fits in 30 gets its 100 back, while one that needs
        // 120 keeps the 120.
        if (currency->frame().width() < placed.width())
            currency->setFrame(placed);
    }
    // The base class runs last and so finds the currency label at the width settled above.
    QVReportsItemView::sizeToFit();
}
