#pragma once

#include "screens/reports/QVReport.h"

#include <QHash>

class QVClient;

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

private:
    // The wrapping texts by client: every row's height asks for them, and a
    // client has many invoices. Kept while the document is unchanged.
    mutable QHash<const QVClient *, QHash<QString, QString>> m_clientTexts;
    mutable quint64 m_clientTextsSerial = 0;
};
