#pragma once

#include "screens/reports/QVReport.h"

// The invoices dated in the period, by currency, with their discounts,
// taxes and amounts.
class QVInvoicesReport : public QVReport {
    Q_OBJECT
public:
    QString settingsKey() const override { return QStringLiteral("reportInvoicesTableSettings"); }
    QVariantList defaultColumns() const override;

protected:
    std::vector<Entry> entries() override;
    QVReportsItemView *makeRow(const Entry &entry) override;
    bool fillRow(QVReportsItemView *row, const Entry &entry) override;
    QHash<QString, QString> wrappingTexts(const Entry &entry) const override;
    QVReportsTotalView *makeTotalRow(bool overall) override;
    QRectF adjustedColumnRect(const QString &identifier, const QRectF &headerRect) const override;
};
