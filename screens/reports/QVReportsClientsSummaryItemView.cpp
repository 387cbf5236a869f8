/*
 * Builds and fills a row with a client's name and its amounts. The list from amountKeys() drives
 * both the constructor, which places a label for each key, and reload(), which reads each amount
 * under the same key, so the order of the list is the order of the columns.
 */
#include "screens/reports/QVReportsClientsSummaryItemView.h"

#include "kit/ZVFonts.h"
#include "kit/ZVLabel.h"
#include "kit/ZVFunctions.h"
#include "model/QVClient.h"
#include "platform/foundation/Decimal.h"
#include "platform/store/ManagedObject.h"
#include "screens/reports/QVReportsFields.h"

const QStringList &QVReportsClientsSummaryItemView::amountKeys()
{
    static const QStringList keys = {QStringLiteral("invoiced"), QStringLiteral("uninvoiced"), QStringLiteral("paid"),
                                     QStringLiteral("unpaid"), QStringLiteral("overdue")};
    return keys;
}

QVReportsClientsSummaryItemView::QVReportsClientsSummaryItemView(const QRectF &frame) : QVReportsItemView(frame)
{
    const platform::Font font = ZVFonts::helveticaWithSize(12);
    addField(QStringLiteral("client"), QVReportsFields::label(QRectF(15, 6, 130, 20), 0, font));
    // Columns are 100 wide with a gap of 5, so the five keys land at x 150, 255, 360, 465 and 570.
    double x = 150;
    for (const QString &key : amountKeys()) {
        addField(key, QVReportsFields::label(QRectF(x, 6, 100, 20), 1, font));
        x += 105;
    }
}

QVReportsClientsSummaryItemView::~QVReportsClientsSummaryItemView() = default;

void QVReportsClientsSummaryItemView::setInfo(const QVariantMap &info)
{
    m_info = info;
    reload();
}

void QVReportsClientsSummaryItemView::reload()
{
    if (m_info.isEmpty())
        return;
    // The result is null for a missing entry as well as for an object of another class; the name
    // is then empty, but the amounts are still filled in.
    auto *client = dynamic_cast<QVClient *>(m_info.value(QStringLiteral("client")).value<platform::ManagedObject *>());
    QVReportsFields::setText(field(QStringLiteral("client")), client ? client->displayName() : QString());
    const QString code = m_info.value(QStringLiteral("currencyCode")).toString();
    for (const QString &key : amountKeys())
        QVReportsFields::setText(field(key), ZVFunctions::currencyFormatter(
                                                 m_info.value(key).value<platform::Decimal>(), code));
}
