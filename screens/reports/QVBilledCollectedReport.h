#pragma once

#include "screens/reports/QVReport.h"

// For every currency, what the sent and paid invoices of the period billed
// and what the payments of the period collected, and both in the default
// currency below.
class QVBilledCollectedReport : public QVReport {
    Q_OBJECT
public:
    QString settingsKey() const override { return QStringLiteral("reportBilledCollectedTableSettings"); }
    QVariantList defaultColumns() const override;
    // One entry per currency code met: "currency", "billed", "collected".
    QVariantList reportData();
    void reload() override;

protected:
    class Sums;
    // The sums of the invoices sent or paid, and of the payments, of the
    // period as the store holds them, without an object made: false when the
    // document has unsaved changes of them (or the store cannot answer so).
    bool storedBilled(const QString &format, const QVariantList &arguments, const QString &defaultCode, Sums &sums) const;
    bool storedCollected(const QString &period, const QVariantList &arguments, const QString &defaultCode,
                         Sums &sums) const;
    QRectF adjustedColumnRect(const QString &identifier, const QRectF &headerRect) const override;
    double totalLabelGap() const override { return 5; }
};
