#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/foundation/Decimal.h"
#include "platform/store/SortDescriptor.h"
#include "screens/reports/QVReportsPrintColumns.h"

class QVCurrency;
class QVDatabase;
class QVDocument;
class QVItemListHeaderView;
class QVReportsItemView;
class QVReportsTotalView;
class QVReportsView;

namespace platform {
class ManagedObject;
class View;
}

// One report of the reports screen, made afresh at every reload of the
// screen: it takes over the column header (orderIn), queries the document for
// the period [fromDate, toDate) and fills the report view with its rows, a
// total row per currency and, with several currencies, a total in the
// document's default currency. Column moves and resizes only lay the rows out
// again; a sort change rebuilds them.
class QVReport : public QObject {
    Q_OBJECT
public:
    QVReport();
    ~QVReport() override;

    QVDocument *document() const;
    void setDocument(QVDocument *document);
    QVReportsView *reportView() const;
    void setReportView(QVReportsView *view);
    // The first instant of the period.
    std::optional<platform::Date> fromDate() const { return m_fromDate; }
    void setFromDate(const std::optional<platform::Date> &date) { m_fromDate = date; }
    // The end of the period, not part of it: midnight after its last day.
    std::optional<platform::Date> toDate() const { return m_toDate; }
    void setToDate(const std::optional<platform::Date> &date) { m_toDate = date; }
    // The rows of the report view, data rows and total rows, in order.
    int rowCount() const;
    // The view of a row, made now when it is out of sight (see
    // QVReportsView::viewAt).
    platform::View *rowView(int index) const;

    void orderIn();
    void orderOut();
    virtual void reload();
    void sortChanged(QObject *sender);
    // Places every row's fields under the header's columns (under the
    // printed columns while the report prints).
    void updateViewFrames(QObject *sender = nullptr);

    // The columns of the printed report for a page of that width in points
    // (see QVReportsPrintColumns): the header's shown columns, each as wide
    // as its title and the texts of every row and total need in the print
    // fonts.
    QVReportsPrintColumns::Layout printedColumns(double available);
    // From beginPrinting to endPrinting the rows' fields stand under the
    // printed columns, and rows are measured in their print fonts.
    void beginPrinting(const QVariantMap &positions);
    void endPrinting();

    // The settings key of the column layout and the default column records.
    virtual QString settingsKey() const = 0;
    virtual QVariantList defaultColumns() const = 0;

protected:
    // One reported thing in report order: what its row shows, its currency
    // (the default currency when it has none) and the amounts its group adds.
    struct Entry {
        QVariant object;
        QVCurrency *currency = nullptr;
        std::vector<platform::Decimal> amounts;
        // The object whose texts fill the row's wrapping fields when it is
        // not the row's own (an invoice's client): the rows of one owner are
        // measured once. None: every row is measured by its own texts.
        const platform::ManagedObject *owner = nullptr;
    };
    struct Group {
        QVCurrency *currency = nullptr;
        std::vector<platform::Decimal> sums;
    };

    // A default column record; "leftInset" only when given.
    struct Column {
        QString identifier;
        const char *name;
        int width;
        int minWidth;
        int alignment;
        QString sortKey;
        bool fixed = false;
        bool alwaysVisible = false;
        std::optional<double> leftInset = std::nullopt;
        platform::SortDescriptor::Comparison comparison = platform::SortDescriptor::Comparison::Plain;
    };
    static QVariantList columnRecords(const QList<Column> &columns);

    QVDatabase *database() const;
    QVItemListHeaderView *header() const;
    // The header's order when it answers one (an empty list keeps the
    // fetched order), else the report's own.
    QList<platform::SortDescriptor> sortOrder(const QList<platform::SortDescriptor> &defaults) const;
    // "key >= from AND key < to", one-sided without one of the bounds.
    QString periodPredicateFormat(const QString &key, QVariantList *arguments) const;

    // The objects of the entity whose date at the key lies in the period,
    // in the header's order (or the defaults without a header).
    QList<platform::ManagedObject *> fetchInPeriod(const QString &entity, const QString &key,
                                                   const QList<platform::SortDescriptor> &defaults) const;

    void addRow(platform::View *row);
    void removeAllRows();
    // The texts of a row's wrapping fields by identifier, for the height of
    // a row not yet made (none by default: the fields are empty).
    virtual QHash<QString, QString> wrappingTexts(const Entry &) const { return {}; }

    // The grouped reports: the entries, one row per entry, and the total rows.
    virtual std::vector<Entry> entries() { return {}; }
    virtual QVReportsItemView *makeRow(const Entry &entry);
    // Before the row of the first entry is made or filled, with the entries
    // of the rows below it: a report whose rows read objects not loaded yet
    // loads those of the rows about to be shown at once (nothing by default).
    virtual void prepareRows(std::span<const Entry>) {}
    // Shows the entry in a row made before for another one; false when the
    // row is not of the report's kind.
    virtual bool fillRow(QVReportsItemView *, const Entry &) { return false; }
    virtual QVReportsTotalView *makeTotalRow(bool overall);
    // The sums of the group of a currency's code as the report added them
    // up while it read its entries (each step rounded in the currency, in
    // the entries' order), for entries made without their amounts; none:
    // the group adds up its entries' amounts.
    virtual std::optional<std::vector<platform::Decimal>> readSums(const QString &) const { return std::nullopt; }
    // The overall sums in the default currency: every group's sums converted
    // and added with the default currency's rounding.
    // A group whose currency has no stored rate to the default one is left
    // out, its code kept for overallLeftOut.
    virtual std::vector<platform::Decimal> overallSums(const std::vector<Group> &groups, QVCurrency *defaultCurrency);
    // The codes the last overallSums left out.
    QStringList overallLeftOut() const { return m_overallLeftOut; }
    // The amount in the target currency at the document's stored rate (never
    // one made up on the spot); none without a rate.
    std::optional<platform::Decimal> convertedAmount(const platform::Decimal &amount, QVCurrency *from,
                                                     QVCurrency *to);
    // Rows grouped by currency: the default currency's first, then the
    // currency of the last remaining entry, and so on.
    void reloadGroupedByCurrency();

    // Layout: a column's rectangle from the header's, and how far a total
    // label stays left of the leftmost shown amount.
    virtual QRectF adjustedColumnRect(const QString &identifier, const QRectF &headerRect) const;
    virtual double totalLabelGap() const { return 14; }
    // Whether dragging the column dims the total row's field (the amount of
    // the same column by default).
    virtual bool dimsTotalLabel(const QVReportsTotalView *total, const QString &dragged) const;

private:
    // A data row's view, its fields under the columns.
    platform::View *makeLaidOutRow(int row);
    bool refillRow(platform::View *view, int row);
    void placeFields(QVReportsItemView *row) const;
    void placeFields(QVReportsTotalView *total) const;
    // On screen, a column whose amount does not fit it at the smallest size
    // amounts are drawn at (its label grew past the column, see ZVLabel)
    // widens in the header by as much, which lays the report out again.
    // Says whether it widened one.
    bool widenColumnsForAmounts(const QList<platform::View *> &views);
    // The same, once the row made now is on screen.
    void widenColumnsForAmountsSoon();
    double rowHeight(int row);
    // The width of the widest text of each field, in its print font.
    QHash<QString, double> printedTextWidths();

    // The data rows' entries, by row number.
    std::vector<Entry> m_rows;
    // A row made for the first entry and never shown: the fields' own
    // offsets and fonts, and the wrapping fields that measure row heights.
    std::unique_ptr<QVReportsItemView> m_prototype;
    QStringList m_overallLeftOut;
    // Where each field goes (empty rectangles for hidden columns), and the
    // column being dragged.
    QHash<QString, QRectF> m_fieldRects;
    QString m_dragged;
    // The printed columns while the report prints.
    std::optional<QVariantMap> m_printedPositions;
    // Heights of wrapping texts by field and text at the current columns,
    // and row heights by owner while the document is unchanged.
    QHash<QString, QHash<QString, double>> m_wrapHeights;
    QHash<const platform::ManagedObject *, double> m_ownerHeights;
    quint64 m_ownerHeightsSerial = 0;
    QPointer<QVReportsView> m_reportView;
    QPointer<QVDocument> m_document;
    std::optional<platform::Date> m_fromDate;
    std::optional<platform::Date> m_toDate;
};
