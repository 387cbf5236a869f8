/*
 * Lays a report out as a vertical list of items and draws the lines between them. An item is
 * either a numbered row, whose view is made only near the part in sight, or a view that is owned
 * or lent. sizeToFit() gives the items their positions, which finding rows, drawing and page
 * breaks rely on, so it has to follow every change of the list. For paper the same list is set to
 * a print width and gets a heading and column title strips, and endPrintLayout() undoes this.
 * Printing, PDF and mail share runJob().
 */
#include "screens/reports/QVReportsView.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <utility>

#include "app/QVDocument.h"
#include "app/QVGlobal.h"
#include "kit/QVItemListHeaderView.h"
#include "kit/ZVFonts.h"
#include "kit/ZVFunctions.h"
#include "kit/ZVGraphics.h"
#include "platform/foundation/PrivateTemp.h"
#include "platform/foundation/StringTable.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/PartImages.h"
#include "platform/printing/PrintInfo.h"
#include "platform/printing/PrintOperation.h"
#include "platform/services/MailHandoff.h"
#include "platform/ui/Application.h"
#include "platform/ui/ClipView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "screens/reports/QVPrinting.h"
#include "screens/reports/QVReport.h"
#include "screens/reports/QVReportsController.h"
#include "screens/reports/QVReportsPagination.h"
#include "screens/reports/QVReportsPrintingTopView.h"
#include "screens/reports/QVReportsViewPrintingTitle.h"

using platform::Color;
using platform::Image;

namespace {

constexpr double kTopMargin = 20;
constexpr double kBottomMargin = 20;
constexpr double kSideMargin = 10;

Color rowTextColor()
{
    return Color::deviceRGB(59 / 255.0, 59 / 255.0, 59 / 255.0, 1);
}

} // namespace

QVReportsView::QVReportsView(const QRectF &frame) : View(frame)
{
    // Made once and lent to the list for each print layout, so the list must not delete it.
    m_printTopView = std::make_unique<QVReportsPrintingTopView>(QRectF());
}

QVReportsView::~QVReportsView()
{
    // The scroll view and its clip view can outlive this view, and their signals must not reach it
    // while it is being taken apart.
    disconnect(m_scrollViewConnection);
    disconnect(m_clipViewConnection);
    // The printed heading and strips are only lent.
    for (Item &item : m_items) {
        if (item.view && !item.owned && item.row < 0)
            item.view->removeFromSuperview();
    }
}

void QVReportsView::observeScrollView()
{
    // Old connections go first, so calling this again, after a move to another scroll view for
    // instance, does not make one change run the layout twice. Outside a scroll view both stay
    // unconnected.
    disconnect(m_scrollViewConnection);
    disconnect(m_clipViewConnection);
    platform::ScrollView *scroll = platform::ScrollView::enclosingScrollView(this);
    if (!scroll)
        return;
    m_scrollViewConnection = connect(scroll, &platform::View::frameDidChange, this, [this]() { sizeToFit(); });
    if (platform::View *clip = scroll->contentView())
        m_clipViewConnection = connect(clip, &platform::View::boundsDidChange, this, [this]() { keepRowsInSight(); });
}

// Rows are known here only by number; the source's functions turn a number into a height or a
// view. Each may be empty: without reuse a view is made for every row, without height rows are 32
// high, and without make or reuse no row gets a view.
void QVReportsView::setRowSource(RowSource source)
{
    m_rowSource = std::move(source);
}

// Costs no view: the row gets one when it comes near the visible part. It has no place in the list
// until the next sizeToFit().
void QVReportsView::addRow(int row)
{
    Item item;
    item.row = row;
    m_items.push_back(item);
}

// The list takes the view over: removeView() and removeAllViews() delete it.
void QVReportsView::addView(platform::View *view)
{
    if (!view)
        return;
    Item item;
    item.view = view;
    item.owned = true;
    m_items.push_back(item);
    addSubview(view);
}

// The view is only lent: the caller keeps it and must take it out before destroying it. An index
// equal to the number of items appends. Later items move up by one index, but get their new
// positions only in sizeToFit().
void QVReportsView::insertView(platform::View *view, int atIndex)
{
    if (!view || atIndex < 0 || atIndex > int(m_items.size()))
        return;
    Item item;
    item.view = view;
    m_items.insert(m_items.begin() + atIndex, item);
    addSubview(view);
}

void QVReportsView::removeView(platform::View *view)
{
    if (!view)
        return;
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        if (it->view != view)
            continue;
        // Read before the erase, which makes the iterator invalid. Row views count as owned
        // because they were made for this list.
        const bool owned = it->owned || it->row >= 0;
        m_items.erase(it);
        view->removeFromSuperview();
        if (owned)
            delete view;
        return;
    }
}

void QVReportsView::removeAllViews()
{
    std::vector<Item> items;
    // The list is emptied before the first view goes, so code that runs during a deletion finds no
    // items rather than pointers to deleted views.
    items.swap(m_items);
    for (Item &item : items) {
        if (!item.view)
            continue;
        if (item.owned || item.row >= 0)
            delete item.view;
        else
            item.view->removeFromSuperview();
    }
}

QRectF QVReportsView::itemFrame(int index) const
{
    if (index < 0 || index >= int(m_items.size()))
        return QRectF();
    const Item &item = m_items[size_t(index)];
    // Taken from the stored layout and not from a view, so it also holds for rows that have none
    // at the moment.
    return QRectF(0, item.y, bounds().width(), item.height);
}

platform::View *QVReportsView::viewAt(int index)
{
    if (index < 0 || index >= int(m_items.size()))
        return nullptr;
    Item &item = m_items[size_t(index)];
    // Makes the row's view even far out of sight. The next keepRowsIn() may take it away again, so
    // the pointer is not one to keep.
    return item.view ? item.view : makeRowView(item);
}

QList<platform::View *> QVReportsView::madeViews() const
{
    QList<platform::View *> views;
    for (const Item &item : m_items) {
        if (item.view)
            views.append(item.view);
    }
    return views;
}

// Gives a row its view, from the spare ones if the source can refill one, otherwise a new one.
// Returns null for an item that is not a row, or when the source makes nothing.
platform::View *QVReportsView::makeRowView(Item &item, std::vector<platform::View *> *spare)
{
    if (item.row < 0)
        return nullptr;
    // A view that left the band is filled anew rather than made: making and
    // dropping views is what scrolling and printing would spend their time on.
    if (spare && !spare->empty() && m_rowSource.reuse && m_rowSource.reuse(spare->back(), item.row)) {
        // Taken off the spare list at once, or keepRowsIn() would delete it with the leftovers. It
        // is still a subview, and if a print is on it already had its beforePrinting(), so neither
        // is repeated here.
        item.view = spare->back();
        spare->pop_back();
        placeRowView(item.view, item);
        return item.view;
    }
    if (!m_rowSource.make)
        return nullptr;
    platform::View *view = m_rowSource.make(item.row);
    if (!view)
        return nullptr;
    item.view = view;
    addSubview(view);
    placeRowView(view, item);
    // beforePrinting() reached only the views that existed then; one made while pages are drawn
    // has to be switched to its print form here.
    if (m_printing) {
        if (auto *printing = dynamic_cast<QVPrinting *>(view))
            printing->beforePrinting();
    }
    return view;
}

void QVReportsView::placeRowView(platform::View *view, const Item &item)
{
    // Wrapping fields take their heights from the width; the row keeps the
    // height the layout gave it, which was measured the same way.
    view->setFrame(QRectF(0, item.y, bounds().width(), item.height));
    if (auto *sized = dynamic_cast<ZVGridListItem *>(view))
        sized->sizeToFit();
    view->setFrame(QRectF(0, item.y, bounds().width(), item.height));
}

void QVReportsView::dropRowView(Item &item)
{
    if (item.row < 0 || !item.view)
        return;
    // Deleted without leaving the window first: a view leaving it walks the
    // window's whole focus chain.
    delete std::exchange(item.view, nullptr);
}

// Returns a half-open range of indexes, found by binary search. With items 32 high at 0, 33 and
// 66, the band from 32 to 66 gives {1, 2}: the first item ends at 32 and the third starts at 66,
// so neither meets it.
std::pair<size_t, size_t> QVReportsView::itemsMeeting(double top, double bottom) const
{
    // Items lie in order, each below the one before.
    const auto first = std::partition_point(m_items.begin(), m_items.end(),
                                            [top](const Item &item) { return item.y + item.height <= top; });
    const auto last = std::partition_point(first, m_items.end(), [bottom](const Item &item) { return item.y < bottom; });
    return {size_t(first - m_items.begin()), size_t(last - m_items.begin())};
}

// Leaves row views only for the rows that meet the band. Views outside it are collected first, so
// that the second pass can refill them for rows that have just come in. Items that are not rows
// keep their views wherever they lie.
void QVReportsView::keepRowsIn(double top, double bottom)
{
    const auto [first, last] = itemsMeeting(top, bottom);
    std::vector<platform::View *> spare;
    for (size_t i = 0; i < m_items.size(); ++i) {
        Item &item = m_items[i];
        if (item.row >= 0 && item.view && (i < first || i >= last))
            spare.push_back(std::exchange(item.view, nullptr));
    }
    for (size_t i = first; i < last; ++i) {
        Item &item = m_items[i];
        if (item.row >= 0 && !item.view)
            makeRowView(item, &spare);
    }
    // What no row could use is deleted here; no item points to these views any more.
    for (platform::View *view : spare)
        delete view;
}

void QVReportsView::keepRowsInSight()
{
    // While printing, drawRect() picks the rows page by page; the visible part of the window must
    // not take them away.
    if (m_printing)
        return;
    const QRectF visible = visibleRect();
    // A screenful above and below, so that scrolling a little finds its rows
    // made; a list not in a scroll view shows only its top.
    const double reach = std::min(visible.height(), 2000.0);
    // With 600 points visible from 1000 on, the band runs from 400 to 2200. Both the reach and the
    // visible part count for at most 2000, so a very tall visible part cannot ask for views for a
    // whole long report.
    const double top = visible.top() - reach;
    const double bottom = std::min(visible.bottom(), visible.top() + 2000.0) + reach;
    keepRowsIn(top, visible.isEmpty() ? top : bottom);
}

// Sets the width, stacks the items and then fits the height. Three rows of 32 with a spacing of 1
// land at 0, 33 and 66, and the view becomes 66 + 32 + 1 = 99 high, or as high as its scroll view
// on screen if that is more.
void QVReportsView::sizeToFit()
{
    platform::ScrollView *scroll = platform::ScrollView::enclosingScrollView(this);
    // The header's smallest width is the lower limit, so a narrow window scrolls sideways instead
    // of squeezing columns. Without a header the current width is that limit, so the view does not
    // get narrower by itself.
    double width = m_header ? m_header->minWidth() : frame().width();
    if (scroll && scroll->frame().width() > width)
        width = scroll->frame().width();
    // The printed form is as wide as its columns, whatever the window's width.
    if (m_printWidth)
        width = *m_printWidth;
    QRectF f = frame();
    f.setWidth(width);
    setFrame(f);
    double y = 0;
    for (Item &item : m_items) {
        item.y = y;
        if (item.row >= 0) {
            item.height = m_rowSource.height ? m_rowSource.height(item.row) : 32;
            if (item.view)
                item.view->setFrame(QRectF(0, y, width, item.height));
        } else {
            // Starts from height 0 and lets the view size itself at this width. A view that is not
            // a ZVGridListItem stays 0 high. There is a view here in every case, as addView() and
            // insertView() refuse null.
            item.view->setFrame(QRectF(0, y, width, 0));
            if (auto *sized = dynamic_cast<ZVGridListItem *>(item.view))
                sized->sizeToFit();
            item.height = item.view->frame().height();
        }
        y += item.height + verticalSpacing();
    }
    const double bottomBorder = 1;
    const double height = m_items.empty() ? bottomBorder : m_items.back().y + m_items.back().height + bottomBorder;
    // On screen a short list still fills its scroll view; the printed form
    // ends below its last row, or a window taller than a page would print
    // the empty rest as a sheet of its own.
    f = frame();
    f.setHeight(!m_printLayout && scroll && scroll->frame().height() > height ? scroll->frame().height() : height);
    setFrame(f);
    // Items have moved, so other rows may now be in the visible band.
    keepRowsInSight();
}

void QVReportsView::drawRect(const QRectF &dirtyRect)
{
    platform::GraphicsContext *context = platform::GraphicsContext::current();
    if (!context)
        return;
    QPainter *painter = context->painter();
    const bool screen = isDrawingToScreen();
    if (m_items.empty()) {
        if (!screen)
            return;
        const QRectF b = bounds();
        // Centred and rounded to whole points: in a view 1001 wide the box starts at 226, not
        // 225.5.
        const QRectF box(std::round((b.width() - 550) / 2), std::round((b.height() - 110) / 2), 550, 110);
        auto n = [](const char *name) { return Image::named(QString::fromLatin1(name)); };
        platform::drawNinePartImage(box, n("emptyOnLightTopLeft.png"), n("emptyOnLightTopCenter.png"),
                                    n("emptyOnLightTopRight.png"), n("emptyOnLightMiddleLeft.png"),
                                    n("emptyOnLightMiddleCenter.png"), n("emptyOnLightMiddleRight.png"),
                                    n("emptyOnLightBottomLeft.png"), n("emptyOnLightBottomCenter.png"),
                                    n("emptyOnLightBottomRight.png"), platform::CompositingOperation::SourceOver, 1.0,
                                    isFlipped());
        const Color white = Color::deviceRGB(1, 1, 1, 1);
        ZVGraphics::drawText(platform::localized(QStringLiteral("No matching data.")), box.translated(0, -21),
                             ZVFonts::myriadProSemiboldWithSize(18), 2, rowTextColor(), white, 1);
        ZVGraphics::drawText(platform::localized(QStringLiteral("Please adjust the criteria to generate a report.")),
                             box.translated(0, 19), ZVFonts::myriadProRegularWithSize(12), 2, rowTextColor(), white, 1);
        return;
    }
    // A page being printed draws its rows, which are made for it now (the
    // hierarchy is walked after this).
    if (!screen && m_printing)
        keepRowsIn(dirtyRect.top(), dirtyRect.bottom());
    const QColor line = screen ? QColor(228, 231, 233) : QColor(137, 137, 137);
    const double width = bounds().width();
    // The line of an item lies in the point just below it, outside the item's own height. The band
    // is a point larger each way, so that a redraw touching only that line still finds its item.
    const auto [first, last] = itemsMeeting(dirtyRect.top() - 1, dirtyRect.bottom() + 1);
    // The last item gets no line, as there is nothing below it to part it from.
    for (size_t i = first; i < last && i + 1 < m_items.size(); ++i) {
        const Item &item = m_items[i];
        // On paper the heading runs into the first title strip without a line.
        if (!screen && item.view && item.view == m_printTopView.get())
            continue;
        painter->fillRect(QRectF(0, item.y + item.height, width, 1), line);
    }
}

platform::Menu *QVReportsView::menuForEvent(const platform::Event &)
{
    QVDocument *document = QVGlobal::documentForView(this);
    QVReportsController *controller = document ? document->reportsController() : nullptr;
    return controller ? controller->rightClickMenu() : nullptr;
}

void QVReportsView::beforePrinting()
{
    // Set first, so that row views made from now on are switched to print form by makeRowView();
    // the loop takes care of those already made.
    m_printing = true;
    for (platform::View *view : madeViews()) {
        if (auto *printing = dynamic_cast<QVPrinting *>(view))
            printing->beforePrinting();
    }
}

void QVReportsView::afterPrinting()
{
    for (platform::View *view : madeViews()) {
        if (auto *printing = dynamic_cast<QVPrinting *>(view))
            printing->afterPrinting();
    }
    // From here on keepRowsInSight() works again, and the next sizeToFit() brings the rows back to
    // the visible band.
    m_printing = false;
}

void QVReportsView::initializePrintingTitleView()
{
    m_printingTitleView = std::make_unique<QVReportsViewPrintingTitle>(QRectF(0, 0, bounds().width(), 40));
    if (!m_header)
        return;
    // The print layout may have moved the columns, so its positions come before those of the
    // header on screen.
    const QVariantMap positions = m_printPositions ? *m_printPositions : m_header->columnPositions();
    for (auto it = positions.constBegin(); it != positions.constEnd(); ++it) {
        QRectF rect = QVItemListHeaderView::rectFromString(it.value().toString());
        // Only the column's left edge and width are kept; every title sits 5 points down and 30
        // high in the strip of 40.
        rect = QRectF(rect.x(), 5, rect.width(), 30);
        const QVariantMap record = m_header->recordWithIdentifier(it.key());
        m_printingTitleView->addTitle(record.value(QStringLiteral("name")).toString(), rect,
                                      record.value(QStringLiteral("alignment")).toULongLong());
    }
}

// Puts the heading at index 0 and a title strip at 1, sizes everything, and then adds a strip
// before each row that begins a further page. m_printWidth has to be set by now, because the
// breaks depend on heights at that width.
void QVReportsView::addAdditionalViewsBeforePrinting(double pageHeight)
{
    insertView(m_printTopView.get(), 0);
    initializePrintingTitleView();
    const auto insertStrip = [this](int index) {
        m_printTitleViews.push_back(m_printingTitleView->copy());
        insertView(m_printTitleViews.back().get(), index);
    };
    insertStrip(1);
    // Rows keep the heights they have on screen at the printed width, so
    // the breaks are found once, before the strips move them.
    sizeToFit();
    std::vector<double> heights;
    // Starts at 2 to skip the heading and the first strip, so index 0 in heights is item 2.
    for (size_t i = 2; i < m_items.size(); ++i)
        heights.push_back(m_items[i].height);
    QVReportsPagination::Metrics metrics;
    metrics.headingHeight = m_printTopView->frame().height();
    metrics.stripHeight = m_printTitleViews.front()->frame().height();
    metrics.spacing = verticalSpacing();
    const std::vector<int> starts = QVReportsPagination::pageStarts(heights, pageHeight, metrics);
    // From the bottom up, so that the indexes still hold.
    for (auto it = starts.rbegin(); it != starts.rend(); ++it)
        insertStrip(*it + 2);
    sizeToFit();
}

void QVReportsView::removeAdditionalViewsAfterPrinting()
{
    // The strips leave the list before clear() destroys them, or items would be left pointing to
    // deleted views.
    removeView(m_printTopView.get());
    for (const auto &strip : m_printTitleViews)
        removeView(strip.get());
    m_printTitleViews.clear();
    sizeToFit();
}

std::vector<QRectF> QVReportsView::printedPages(double pageHeight) const
{
    std::vector<double> tops;
    for (const auto &strip : m_printTitleViews)
        tops.push_back(strip->frame().y());
    // The strip of the first page was added first and the others from the last page back, so their
    // tops are not in page order.
    std::sort(tops.begin(), tops.end());
    return QVReportsPagination::pageRects(tops, frame().height(), bounds().width(), pageHeight);
}

QVReport *QVReportsView::shownReport() const
{
    QVDocument *document = QVGlobal::documentForView(const_cast<QVReportsView *>(this));
    QVReportsController *controller = document ? document->reportsController() : nullptr;
    QVReport *report = controller ? controller->report() : nullptr;
    // The controller's report counts only if it is shown in this very view; for any other, the
    // callers fall back on what the view and its header know.
    return report && report->reportView() == this ? report : nullptr;
}

// Sets margins, columns and scale for the operation's paper, then builds the print form and hands
// over its pages. Returns false if the paper leaves no room. It may run several times in one job,
// each time from the screen's form.
bool QVReportsView::layOutForPrinting(platform::PrintOperation &operation)
{
    // A form laid out for another paper goes first.
    endPrintLayout();
    platform::PrintInfo &info = operation.printInfo();
    info.setPrintsHeaderAndFooter(true);
    info.setVerticallyCentered(false);
    // The margins lie within what the printer reaches of the paper (all of
    // it in a PDF).
    const QSizeF paper = info.paperSize();
    const QRectF reach = info.imageablePageBounds();
    info.setTopMargin(reach.top() + kTopMargin);
    // The printer's unreachable edge plus the margin: on paper 595 wide with a reach from 18 to
    // 577, the left margin is 18 + 10 = 28 and the right one 595 - 577 + 10 = 28.
    info.setBottomMargin(paper.height() - reach.bottom() + kBottomMargin);
    info.setLeftMargin(reach.left() + kSideMargin);
    info.setRightMargin(paper.width() - reach.right() + kSideMargin);
    const QRectF area = operation.printableRect();
    // Written as a negation so that a NaN size is refused too.
    if (!(area.width() > 0) || !(area.height() > 0))
        return false;
    QVReport *report = shownReport();
    QVReportsPrintColumns::Layout columns;
    if (report) {
        columns = report->printedColumns(area.width());
    } else {
        columns.positions = m_header ? m_header->columnPositions() : QVariantMap();
        columns.width = std::max(area.width(), m_header ? m_header->minWidth() : bounds().width());
    }
    // Set before any sizing, since sizeToFit() reads these three values or hands them on. The flag
    // also lets endPrintLayout() clean up if this method gives up further down.
    m_printLayout = true;
    m_printWidth = columns.width;
    m_printPositions = columns.positions;
    // Text prints at its print size where the columns fit the page.
    info.setScalingFactor(area.width() / columns.width);
    if (report)
        report->beginPrinting(columns.positions);
    else
        sizeToFit();
    // The page height in the view's own units: 700 points of paper at a scale of 0.5 hold 1400
    // points of the list.
    const double pageHeight = std::round(area.height() / info.scalingFactor());
    if (!(pageHeight > 0))
        return false;
    addAdditionalViewsBeforePrinting(pageHeight);
    // Comes after the heading and strips are in the list, so they are switched to print form with
    // the rest.
    beforePrinting();
    operation.setPageRects(printedPages(pageHeight));
    return true;
}

void QVReportsView::endPrintLayout()
{
    // Makes a second call harmless: both a new layout and the end of the job come through here.
    if (!m_printLayout)
        return;
    m_printLayout = false;
    // Runs while the heading and strips are still in the list, so they too are switched back.
    afterPrinting();
    removeAdditionalViewsAfterPrinting();
    m_printWidth.reset();
    m_printPositions.reset();
    if (QVReport *report = shownReport())
        report->endPrinting();
    // The sizing done while the strips were removed still used the print width; with that reset,
    // this one gives the screen's layout.
    sizeToFit();
}

QString QVReportsView::jobTitle() const
{
    QVDocument *document = QVGlobal::documentForView(const_cast<QVReportsView *>(this));
    QVReportsController *controller = document ? document->reportsController() : nullptr;
    if (!controller)
        return platform::localized(QStringLiteral("Report"));
    QString name = QVReportsController::reportTypeString(controller->currentReport());
    if (ZVFunctions::isEmptyString(name))
        name = platform::localized(QStringLiteral("Report"));
    return QStringLiteral("%1, %2").arg(name, controller->printedPeriod());
}

// Runs one job to its end, on paper or into a file, and tells whether it succeeded. A job that
// saves to a file shows no print panel.
bool QVReportsView::runJob(const platform::PrintInfo &info)
{
    const QRectF noted = frame();
    platform::PrintOperation operation(this, info);
    operation.setJobTitle(jobTitle());
    operation.setShowsPrintPanel(info.jobDisposition() != platform::PrintInfo::JobDisposition::Save);
    operation.setPanelParent(window());
    operation.setPageFooter([](int page, int count) {
        platform::TextAttributes attributes;
        attributes.font = ZVFonts::georgiaWithSize(10);
        attributes.color = rowTextColor();
        return platform::StyledText(platform::localized(QStringLiteral("Page %1 of %2")).arg(page).arg(count),
                                    attributes);
    });
    // Laid out for the paper the job starts with and again for one chosen in
    // the print panel; the screen's form is back while the panel is open.
    operation.setLayOut([this](platform::PrintOperation &job) { return layOutForPrinting(job); });
    operation.setRestore([this, noted] {
        endPrintLayout();
        // The old frame goes back before sizing, because without a header sizeToFit() starts from
        // the current width and would keep that of the paper.
        setFrame(noted);
        sizeToFit();
    });
    return operation.runOperation();
}

void QVReportsView::print(QObject *)
{
    runJob(platform::PrintInfo::sharedPrintInfo());
}

bool QVReportsView::writePdf(const QString &path)
{
    // Works on its own copy, so that saving to a file does not become the setting of the next
    // ordinary print.
    platform::PrintInfo info = platform::PrintInfo::sharedPrintInfo();
    info.setJobDisposition(platform::PrintInfo::JobDisposition::Save);
    info.setSavePath(path);
    return runJob(info);
}

bool QVReportsView::send(QObject *)
{
    QString subject = platform::localized(QStringLiteral("Report"));
    QVDocument *document = QVGlobal::documentForView(this);
    if (QVReportsController *controller = document ? document->reportsController() : nullptr) {
        const QString name = QVReportsController::reportTypeString(controller->currentReport());
        if (!ZVFunctions::isEmptyString(name))
            subject = QStringLiteral("%1: %2").arg(subject, name);
    }
    // A folder of its own for every report sent: the mail program reads the
    // file when the message goes, and no older report can stand in for it.
    const QString path = platform::PrivateTemp::createFileInNewFolder(QStringLiteral("report.pdf"));
    // Checked from left to right: nothing is written without a path, and an empty file counts as a
    // failure even if the job reported success.
    const bool written = !path.isEmpty() && writePdf(path) && QFileInfo(path).size() > 0;
    if (!written) {
        if (!path.isEmpty())
            QFile::remove(path);
        if (platform::Application *app = platform::Application::shared())
            app->beep();
        return false;
    }
    platform::MailHandoff::Message message;
    message.subject = subject;
    message.attachmentPath = path;
    if (!platform::MailHandoff::openMessage(message)) {
        if (platform::Application *app = platform::Application::shared())
            app->beep();
        return false;
    }
    return true;
}
