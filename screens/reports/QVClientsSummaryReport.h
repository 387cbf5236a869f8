#pragma once

#include <QHash>

#include "model/QVInvoice.h"
#include "screens/reports/QVReport.h"

class QVClient;

// Every client with what was invoiced, is still uninvoiced, was paid, is
// unpaid and is overdue in the period, by currency.
class QVClientsSummaryReport : public QVReport {
    Q_OBJECT
public:
    QString settingsKey() const override { return QStringLiteral("reportClientsSummaryTableSettings"); }
    QVariantList defaultColumns() const override;
    // One entry per client, in report order.
    QVariantList reportData();

protected:
    std::vector<Entry> entries() override;
    QVReportsItemView *makeRow(const Entry &entry) override;
    bool fillRow(QVReportsItemView *row, const Entry &entry) override;
    QVReportsTotalView *makeTotalRow(bool overall) override;
    // An invoice that two clients count (one client's project, the other's
    // address) counts once here.
    std::vector<platform::Decimal> overallSums(const std::vector<Group> &groups, QVCurrency *defaultCurrency) override;
    QRectF adjustedColumnRect(const QString &identifier, const QRectF &headerRect) const override;
    double totalLabelGap() const override { return 5; }

private:
    // Reads what the clients' figures walk through, in a few reads.
    void prefetchFigures(const QList<QVClient *> &clients) const;
    // What each client's row counts, for the overall sums.
    struct Counted {
        QVClient *client = nullptr;
        QString currencyCode;
        QList<QVInvoice *> invoices;
        // Where each invoice's figures are in m_amounts.
        std::vector<qsizetype> at;
        platform::Decimal uninvoiced;
    };
    std::vector<Counted> m_counted;
    // Each counted invoice's figures, as the rows have them.
    std::vector<QVInvoice::Amounts> m_amounts;
};
