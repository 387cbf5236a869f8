#pragma once

#include "screens/reports/QVReport.h"

#include <QHash>

#include <optional>
#include <vector>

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
    void prepareRows(std::span<const Entry> entries) override;
    bool fillRow(QVReportsItemView *row, const Entry &entry) override;
    QHash<QString, QString> wrappingTexts(const Entry &entry) const override;
    QVReportsTotalView *makeTotalRow(bool overall) override;
    std::optional<std::vector<platform::Decimal>> readSums(const QString &code) const override;
    QRectF adjustedColumnRect(const QString &identifier, const QRectF &headerRect) const override;

private:
    // The entries in the store's order read from the invoices' stored
    // values, without their amounts (their groups' sums go to m_readSums):
    // an invoice not shown is never loaded. None when the store cannot
    // answer as the invoices would (unsaved invoices, an invoice this
    // context does not know, a client that is not among the document's).
    std::optional<std::vector<Entry>> storedEntries();

    // The sums by currency code of the entries read without their amounts.
    QHash<QString, std::vector<platform::Decimal>> m_readSums;
    // The wrapping texts by client: every row's height asks for them, and a
    // client has many invoices. Kept while the document is unchanged.
    mutable QHash<const QVClient *, QHash<QString, QString>> m_clientTexts;
    mutable quint64 m_clientTextsSerial = 0;
};
