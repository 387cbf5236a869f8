#pragma once

#include <QHash>

#include "model/QVInvoice.h"
#include "platform/foundation/Date.h"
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
    // The figures of every invoice the clients count in the period, into
    // m_amounts, and for each client where those of its invoices are:
    // read as the store holds them, only the period's invoices, without an
    // object made (false while the document has unsaved changes of
    // invoices, projects or payments), or else from the objects, every
    // client's invoices and projects read in a few reads.
    bool storedFigures(const QList<QVClient *> &clients, const platform::Date &from, const platform::Date &to,
                       std::vector<std::vector<qsizetype>> &positions);
    void objectFigures(const QList<QVClient *> &clients, const platform::Date &from, const platform::Date &to,
                       std::vector<std::vector<qsizetype>> &positions);
    // What each client's row counts, for the overall sums.
    struct Counted {
        QVClient *client = nullptr;
        QString currencyCode;
        // Where each invoice's figures are in m_amounts.
        std::vector<qsizetype> at;
        platform::Decimal uninvoiced;
        // The row's invoiced, paid, unpaid and overdue, summed in the
        // rounding of `roundingCode`; `whole`: every figure they were made
        // of was in whole units of its scale.
        std::vector<platform::Decimal> sums;
        QString roundingCode;
        bool whole = false;
    };
    std::vector<Counted> m_counted;
    // Each counted invoice's figures, as the rows have them.
    std::vector<QVInvoice::Amounts> m_amounts;
};
