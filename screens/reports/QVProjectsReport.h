#pragma once

#include "screens/reports/QVReport.h"

// The projects due in the period, by currency, with their time and price.
class QVProjectsReport : public QVReport {
    Q_OBJECT
public:
    QString settingsKey() const override { return QStringLiteral("reportProjectTableSettings"); }
    QVariantList defaultColumns() const override;

protected:
    std::vector<Entry> entries() override;
    QVReportsItemView *makeRow(const Entry &entry) override;
    bool fillRow(QVReportsItemView *row, const Entry &entry) override;
    QHash<QString, QString> wrappingTexts(const Entry &entry) const override;
    QVReportsTotalView *makeTotalRow(bool overall) override;
    QRectF adjustedColumnRect(const QString &identifier, const QRectF &headerRect) const override;
};
