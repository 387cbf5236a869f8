#pragma once

#include <QPointer>
#include <memory>
#include <vector>

#include "kit/QVItemListHeaderView.h"
#include "kit/ZVVerticalList.h"

class QVReportsPrintingTopView;
class QVReportsViewPrintingTitle;

namespace platform {
class Menu;
class PrintInfo;
}

// The list of a report's rows under the column header: separators between
// the rows, a panel saying there is nothing to show, and the printed form,
// with a heading on the first page and the column titles at the top of every
// page. Send writes that form as a PDF and hands it to the mail program.
class QVReportsView : public ZVVerticalList {
    Q_OBJECT
public:
    explicit QVReportsView(const QRectF &frame = QRectF());
    ~QVReportsView() override;

    QVItemListHeaderView *header() const { return m_header.data(); }
    void setHeader(QVItemListHeaderView *header) { m_header = header; }

    bool isFlipped() const override { return true; }
    // Never narrower than the columns nor shorter than the visible area.
    void sizeToFit() override;
    void drawRect(const QRectF &dirtyRect) override;
    platform::Menu *menuForEvent(const platform::Event &event) override;
    // Follows the size of the scroll view it lies in.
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

    // Through the print panel.
    void print(QObject *sender);
    // As "report.pdf" to the mail program; false (with a beep) when no PDF
    // was written or the mail program could not be started.
    bool send(QObject *sender);
    // Writes the printed form into a PDF at the path; true when the whole
    // file was written there.
    bool writePdf(const QString &path);

private:
    // The settings of a job and the page height in the view's units.
    double preparePrintInfo(platform::PrintInfo &info, bool toFile) const;
    bool runJob(const platform::PrintInfo &info, double pageHeight);

    QPointer<QVItemListHeaderView> m_header;
    std::unique_ptr<QVReportsPrintingTopView> m_printTopView;
    std::vector<std::unique_ptr<QVReportsViewPrintingTitle>> m_printTitleViews;
    std::unique_ptr<QVReportsViewPrintingTitle> m_printingTitleView;
    QMetaObject::Connection m_scrollViewConnection;
};
