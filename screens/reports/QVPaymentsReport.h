/*
 * Declares the payments variant of QVReport. It keeps no data of its own: what a row needs travels
 * in its Entry.
 */
#pragma once

#include "screens/reports/QVReport.h"

// The payments received in the period, by currency.
class QVPaymentsReport : public QVReport {
    Q_OBJECT
public:
    QString settingsKey() const override { return QStringLiteral("reportPaymentsTableSettings"); }
    QVariantList defaultColumns() const override;

protected:
    std::vector<Entry> entries() override;
    QVReportsItemView *makeRow(const Entry &entry) override;
    bool fillRow(QVReportsItemView *row, const Entry &entry) override;
    QVReportsTotalView *makeTotalRow(bool overall) override;
    QRectF adjustedColumnRect(const QString &identifier, const QRectF &headerRect) const override;
    // Takes the total view as well as the dragged column, because the overall total is not dimmed.
    bool dimsTotalLabel(const QVReportsTotalView *total, const QString &dragged) const override;
};
