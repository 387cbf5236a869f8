#pragma once

#include "model/QVProject.h"
#include "screens/reports/QVReport.h"

#include <QHash>
#include <optional>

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

private:
    std::optional<QVProject::Figures> figuresOf(const Entry &entry) const;
    // The rows' time and price, read for all projects at once.
    QHash<const QVProject *, QVProject::Figures> m_figures;
};
