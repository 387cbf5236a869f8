#pragma once

#include <QPointer>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "kit/QVItemListHeaderView.h"
#include "kit/ZVGridListItem.h"
#include "platform/ui/View.h"

class QVReport;
class QVReportsPrintingTopView;
class QVReportsViewPrintingTitle;

namespace platform {
class Menu;
class PrintInfo;
class PrintOperation;
}

// The list of a report's rows under the column header: separators between
// the rows, a panel saying there is nothing to show, and the printed form,
// with a heading on the first page and the column titles at the top of every
// page, laid out for the paper it prints on. Send writes that form as a PDF
// and hands it to the mail program.
//
// A report can run to tens of thousands of rows, and Qt weighs every placed
// widget against its siblings, so the data rows are not views of their own
// until they come into sight (or onto a printed page): the list knows their
// heights up front and makes their views on demand, dropping those that
// leave. Views given with addView() (the total rows) are always there.
class QVReportsView : public platform::View, public ZVGridListItem {
    Q_OBJECT
public:
    explicit QVReportsView(const QRectF &frame = QRectF());
    ~QVReportsView() override;

    QVItemListHeaderView *header() const { return m_header.data(); }
    void setHeader(QVItemListHeaderView *header) { m_header = header; }

    // How the rows added with addRow() come about: their heights (asked at
    // every layout) and their views, made when needed and then owned by the
    // list (a row the maker answers no view for stays empty), or the view of
    // a row that left, filled anew for the row when reuse says it could.
    struct RowSource {
        std::function<double(int row)> height;
        std::function<platform::View *(int row)> make;
        std::function<bool(platform::View *view, int row)> reuse;
    };
    void setRowSource(RowSource source);
    void addRow(int row);
    // Room for this many items in all, so that adding rows by the hundred
    // thousand does not move the list at every growth.
    void reserveItems(size_t count) { m_items.reserve(count); }
    // The list takes the view over.
    void addView(platform::View *view);
    // A view the list shows but does not own (the printed heading and strips).
    void insertView(platform::View *view, int atIndex);
    void removeView(platform::View *view);
    void removeAllViews();

    int itemCount() const { return int(m_items.size()); }
    QRectF itemFrame(int index) const;
    // The view of the item, made now when it is a row out of sight. Valid
    // until the list lays out or scrolls again.
    platform::View *viewAt(int index);
    // The views there are now: every view given and the rows made.
    QList<platform::View *> madeViews() const;
    double verticalSpacing() const { return 1; }

    bool isFlipped() const override { return true; }
    // Stacks the items from the top, never narrower than the columns nor
    // shorter than the visible area, and makes the rows in sight.
    void sizeToFit() override;
    void drawRect(const QRectF &dirtyRect) override;
    platform::Menu *menuForEvent(const platform::Event &event) override;
    // Follows the size and the scrolling of the scroll view it lies in.
    void observeScrollView();

    void beforePrinting();
    void afterPrinting();
    void initializePrintingTitleView();
    // Inserts the heading and a strip of column titles at the top of every
    // page of the height (in the view's units).
    void addAdditionalViewsBeforePrinting(double pageHeight);
    void removeAdditionalViewsAfterPrinting();
    // The pages of the printed form, after the strips are in.
    std::vector<QRectF> printedPages(double pageHeight) const;
    QVReportsPrintingTopView *printTopView() const { return m_printTopView.get(); }
    const std::vector<std::unique_ptr<QVReportsViewPrintingTitle>> &printTitleViews() const
    {
        return m_printTitleViews;
    }

    // Through the print panel, laid out for the paper chosen there.
    void print(QObject *sender);
    // As "report.pdf" to the mail program; false (with a beep) when no PDF
    // was written or the mail program could not be started.
    bool send(QObject *sender);
    // Writes the printed form into a PDF at the path; true when the whole
    // file was written there.
    bool writePdf(const QString &path);

private:
    struct Item {
        platform::View *view = nullptr;
        // The row of the source, or -1 for a view given as it is.
        int row = -1;
        bool owned = false;
        double y = 0;
        double height = 0;
    };
    // The items whose frames meet the band, as a range of indexes.
    std::pair<size_t, size_t> itemsMeeting(double top, double bottom) const;
    platform::View *makeRowView(Item &item, std::vector<platform::View *> *spare = nullptr);
    void placeRowView(platform::View *view, const Item &item);
    void dropRowView(Item &item);
    // Makes the rows in the band and drops the other made ones.
    void keepRowsIn(double top, double bottom);
    void keepRowsInSight();

    // The printed form for the paper of the job's settings: the report's
    // columns fitted to the width within the margins, the heading, a strip of
    // titles on every page, the print fonts and the job's pages; false when
    // the paper leaves no room.
    bool layOutForPrinting(platform::PrintOperation &operation);
    // Back to the screen's form.
    void endPrintLayout();
    bool runJob(const platform::PrintInfo &info);
    // The report model filling this view, when there is one.
    QVReport *shownReport() const;
    // The report and its period, as the job is named.
    QString jobTitle() const;

    QPointer<QVItemListHeaderView> m_header;
    std::unique_ptr<QVReportsPrintingTopView> m_printTopView;
    std::vector<std::unique_ptr<QVReportsViewPrintingTitle>> m_printTitleViews;
    std::unique_ptr<QVReportsViewPrintingTitle> m_printingTitleView;
    QMetaObject::Connection m_scrollViewConnection;
    QMetaObject::Connection m_clipViewConnection;
    std::vector<Item> m_items;
    RowSource m_rowSource;
    bool m_printing = false;
    // The printed form's width and columns while it is laid out.
    bool m_printLayout = false;
    std::optional<double> m_printWidth;
    std::optional<QVariantMap> m_printPositions;
};
