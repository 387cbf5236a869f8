#pragma once

#include <QPointer>
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "platform/graphics/StyledText.h"
#include "platform/printing/PrintInfo.h"
#include "platform/ui/View.h"

class QPainter;
class QPrinter;
class QTextEdit;

namespace platform {

// A view printed as pages, to a printer or into a PDF file, on the calling
// thread. Each sheet shows one rectangle of the view (its "page"), scaled by
// the settings' scaling factor and placed inside the margins (centred when the
// settings say so), clipped to that rectangle. The view and its subviews draw
// with drawRect() into the sheet, with View::isDrawingToScreen() false; a view
// printed here need not be in a window.
//
// Pages are either given (setPageRects) or found by cutting the view from its
// top into slices of the printable height divided by the scale; the width is
// not paginated (what is wider than the printable width is cut off).
//
// A job whose layout depends on its paper says how it is laid out
// (setLayOut): before its sheets are counted, and again for the paper and the
// printer chosen in the print panel. The view goes back to its screen form
// (setRestore) before the panel shows, so that the window keeps its look
// while the panel is open, and once the job is over.
//
// A PDF is written at 72 dots per inch, so that one view point is one PDF
// point, and only replaces the file at the save path once it is complete.
class PrintOperation {
public:
    // The view is not owned and must outlive the run.
    explicit PrintOperation(View *view, const PrintInfo &info = PrintInfo::sharedPrintInfo());
    // The operation owns a view made for it alone.
    explicit PrintOperation(std::unique_ptr<View> view, const PrintInfo &info = PrintInfo::sharedPrintInfo());
    ~PrintOperation();
    PrintOperation(const PrintOperation &) = delete;
    PrintOperation &operator=(const PrintOperation &) = delete;

    View *view() const { return m_view.data(); }
    PrintInfo &printInfo() { return m_info; }
    const PrintInfo &printInfo() const { return m_info; }
    void setPrintInfo(const PrintInfo &info) { m_info = info; }

    // The print panel is offered only to printed jobs; a saved job goes to its
    // save path without asking.
    bool showsPrintPanel() const { return m_showsPrintPanel; }
    void setShowsPrintPanel(bool on) { m_showsPrintPanel = on; }
    // The progress panel appears only when a job takes noticeably long.
    bool showsProgressPanel() const { return m_showsProgressPanel; }
    void setShowsProgressPanel(bool on) { m_showsProgressPanel = on; }
    // Kept for callers that say so; a job always runs on the calling thread,
    // where the views live.
    bool canSpawnSeparateThread() const { return m_canSpawnSeparateThread; }
    void setCanSpawnSeparateThread(bool on) { m_canSpawnSeparateThread = on; }
    // The document title the printer queue or the PDF shows.
    QString jobTitle() const { return m_jobTitle; }
    void setJobTitle(const QString &title) { m_jobTitle = title; }
    // The window the print panel belongs to (not owned).
    void setPanelParent(QWidget *parent) { m_panelParent = parent; }

    // Explicit pages: rectangles in the view's own coordinates, one per sheet
    // in this order. An empty list means automatic vertical pagination.
    void setPageRects(const std::vector<QRectF> &rects) { m_pageRects = rects; }
    // During automatic pagination: given the top of a page and its proposed
    // bottom (both measured downwards from the top of the view's bounds), and
    // the highest bottom allowed (not above the middle of the page), answers
    // the bottom to use. Answers outside [limit, proposed] are clamped.
    using AdjustPageHeight = std::function<double(double top, double proposedBottom, double limit)>;
    void setAdjustPageHeight(AdjustPageHeight hook) { m_adjustPageHeight = std::move(hook); }

    // Sets the job up for the paper of the settings and the part of it the
    // printer reaches (scaling, margins, centring, pages, the view's printed
    // form); false when the job cannot be printed there.
    using LayOut = std::function<bool(PrintOperation &operation)>;
    void setLayOut(LayOut layOut) { m_layOut = std::move(layOut); }
    // Undoes what the layout did to the view.
    void setRestore(std::function<void()> restore) { m_restore = std::move(restore); }

    // The footer of each sheet while the settings print header and footer:
    // the text for a page (numbered from 1) of the job's pages, drawn centred
    // in the bottom margin. None by default.
    using PageFooter = std::function<StyledText(int page, int pageCount)>;
    void setPageFooter(PageFooter footer) { m_pageFooter = std::move(footer); }

    // The pages the job prints with the current settings, in the view's
    // coordinates.
    std::vector<QRectF> pages() const;
    // The printable area of a sheet used for drawing (the paper within the
    // margins and within the printer's reach), in points from the paper's top
    // left corner.
    QRectF printableRect() const;
    // Where a page of the view lands on the sheet, in points. Given pages
    // are centred one by one when the settings centre vertically; of pages
    // cut automatically only a job of one sheet is.
    QRectF placementOfPage(const QRectF &page) const;

    // Prints. True when every page went to the printer or the whole file was
    // written; false on failure or when the user cancelled the print panel.
    bool runOperation();
    QString errorString() const { return m_error; }
    bool wasCancelled() const { return m_cancelled; }
    // What the printer's queue made of the last printed job when the user
    // is told (an alert as the job ends): that it refused the job or is no
    // longer there, or holds it while the printer is stopped, with the
    // queue's name; the detail gives its reason. Empty when the queue took
    // the job.
    QString queueNotice() const { return m_queueNotice; }
    QString queueNoticeDetail() const { return m_queueNoticeDetail; }

    // Replaces the print panel (tests, or a shell with its own panel). The
    // runner shows the panel for the printer and answers whether to print.
    using PrintPanelRunner = std::function<bool(QPrinter &printer, QWidget *parent)>;
    static void setPrintPanelRunner(PrintPanelRunner runner);

    // The printer of the queue the last job of this session was sent to
    // through the panel; settings that name no printer start the panel on
    // it (the default printer while there is none, or it is gone).
    static QString lastUsedPrinter();
    static void setLastUsedPrinter(const QString &name);

    // Draws one rectangle of a view and its subviews into a painter already
    // set up for the view's own coordinates (one unit per point, y in the
    // view's orientation); clipped to the rectangle by the caller.
    static void drawViewHierarchy(View *view, QPainter &painter, const QRectF &dirtyRect);

private:
    static void drawTextEditor(QTextEdit *editor, QPainter &painter);
    QRectF placement(const QRectF &page, bool singleSheet) const;
    bool printPages(QPainter &painter, const std::vector<QRectF> &pages, bool singleSheet,
                    const std::function<bool()> &newPage);
    bool layOutJob();
    void restoreView();
    bool runSave(const std::vector<QRectF> &pages);
    bool runPrint(std::vector<QRectF> pages);
    bool fail(const QString &message);

    std::unique_ptr<View> m_ownedView;
    QPointer<View> m_view;
    PrintInfo m_info;
    bool m_showsPrintPanel = true;
    bool m_showsProgressPanel = true;
    bool m_canSpawnSeparateThread = false;
    QString m_jobTitle;
    QPointer<QWidget> m_panelParent;
    std::vector<QRectF> m_pageRects;
    AdjustPageHeight m_adjustPageHeight;
    PageFooter m_pageFooter;
    LayOut m_layOut;
    std::function<void()> m_restore;
    bool m_laidOut = false;
    QString m_error;
    bool m_cancelled = false;
    QString m_queueNotice;
    QString m_queueNoticeDetail;
};

} // namespace platform
