#pragma once

#include <QStringList>

#include <QList>
#include <QPair>
#include <QString>
#include <optional>
#include <vector>

#include "kit/ZVGridListItem.h"
#include "platform/foundation/Decimal.h"
#include "platform/graphics/Font.h"
#include "platform/ui/View.h"
#include "screens/reports/QVPrinting.h"

class ZVLabel;

// A total row of a report: "Total (EUR):" followed by one amount per amount
// column, in bold, 48 points high.
class QVReportsTotalView : public platform::View, public ZVGridListItem, public QVPrinting {
    Q_OBJECT
public:
    explicit QVReportsTotalView(const QRectF &frame = QRectF());
    ~QVReportsTotalView() override;

    bool isFlipped() const override { return true; }
    // How far from the row's left edge a long label is cut short.
    static constexpr double LabelMargin = 10;
    void sizeToFit() override;
    void drawRect(const QRectF &) override {}

    // The grand total row in the default currency (a per-currency total
    // otherwise).
    virtual bool isOverall() const { return false; }

    ZVLabel *totalLabel() const { return m_totalLabel; }
    using Fields = QList<QPair<QString, ZVLabel *>>;
    const Fields &amountFields() const { return m_amounts; }
    ZVLabel *amountField(const QString &identifier) const;

    QString currencyCode() const { return m_currencyCode; }
    // "Total", or "Total (EUR):" with a code.
    void setCurrencyCode(const QString &code);
    // The currencies a total in another currency could not convert for want
    // of a rate, and so left out: named in the title ("Total (USD, without
    // EUR: no rate):").
    void setLeftOutCodes(const QStringList &codes);
    QStringList leftOutCodes() const { return m_leftOutCodes; }
    // The amounts in the order of the amount fields, formatted in the code's
    // currency.
    void setAmounts(const std::vector<platform::Decimal> &amounts, const QString &code);

    // Georgia-Bold 14 on paper.
    void beforePrinting() override;
    void afterPrinting() override;

protected:
    // Made by subclasses in their constructors, label first.
    void addTotalLabel(const QRectF &frame);
    void addAmountField(const QString &identifier, const QRectF &frame);

private:
    void showTotalText();

    ZVLabel *m_totalLabel = nullptr;
    Fields m_amounts;
    QString m_currencyCode;
    QStringList m_leftOutCodes;
    std::optional<platform::Font> m_keptFont;
    QRectF m_keptLabelFrame;
};
