/*
 * Builds the page of an open invoice: a band is left free at the top, and a container below it
 * stacks the column header, in its own scroll view, over the vertically scrolling item list.
 * buildSheet makes these views and ties the list to the header, so it must run before
 * setBackHandler or cacheReload, which go straight to that list. The remaining methods paint the
 * backdrop, move the keyboard focus and report the band's form to a handler.
 */
#include "screens/invoices/QVInvoiceScreenPage.h"

#include "kit/QVItemListHeaderView.h"
#include "kit/ZVFunctions.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "screens/invoices/QVInvoiceInfoContainerView.h"
#include "screens/invoices/QVInvoiceView.h"

namespace {

constexpr double PageHeaderHeight = 22;
constexpr double PageSheetTop = 14;

} // namespace

QVInvoiceScreenPage::QVInvoiceScreenPage(const QRectF &frame) : View(frame) {}

QVInvoiceScreenPage::~QVInvoiceScreenPage() = default;

void QVInvoiceScreenPage::buildSheet(QVInvoiceView *list, const QString &headerKey, double band)
{
    // With a frame 600 high and a band of 100 the sheet is 500: the header sits at 464, the list
    // fills 0 to 464, and 14 points stay free above the header.
    const double w = frame().width();
    const double sheet = frame().height() - band;
    // The sheet keeps its bottom edge; its height gives the header's form.
    m_infoContainer = new QVInvoiceInfoContainerView(QRectF(0, band, w, sheet));
    m_infoContainer->setAutoresizingMask(WidthSizable | HeightSizable);
    addSubview(m_infoContainer);

    // The container is unflipped: the column header is anchored to its top.
    m_headerScrollView =
        new platform::ScrollView(QRectF(0, sheet - PageSheetTop - PageHeaderHeight, w, PageHeaderHeight));
    m_headerScrollView->setHasVerticalScroller(false);
    m_headerScrollView->setHasHorizontalScroller(false);
    m_headerScrollView->setAutoresizingMask(WidthSizable | MinYMargin);
    m_infoContainer->addSubview(m_headerScrollView);
    m_header = new QVItemListHeaderView(QRectF(0, 0, w, PageHeaderHeight));
    m_header->setPreferencesKey(headerKey);
    m_headerScrollView->setDocumentView(m_header);

    m_scrollView = new platform::ScrollView(QRectF(0, 0, w, sheet - PageSheetTop - PageHeaderHeight));
    m_scrollView->setHasVerticalScroller(true);
    m_scrollView->setHasHorizontalScroller(false);
    m_scrollView->setAutoresizingMask(WidthSizable | HeightSizable);
    m_infoContainer->addSubview(m_scrollView);
    m_list = list;
    m_scrollView->setDocumentView(list);
    list->setHeader(m_header);
}

// Needs only the page's frame, so a list can be made before buildSheet runs. The size must stay
// equal to that of m_scrollView there.
QRectF QVInvoiceScreenPage::listFrame(double band) const
{
    return QRectF(0, 0, frame().width(), frame().height() - band - PageSheetTop - PageHeaderHeight);
}

void QVInvoiceScreenPage::drawRect(const QRectF &dirtyRect)
{
    if (platform::GraphicsContext *context = platform::GraphicsContext::current())
        context->fillRect(dirtyRect, platform::Color::fromBytes(78, 90, 104), platform::CompositingOperation::SourceOver);
}

void QVInvoiceScreenPage::setBackHandler(std::function<void()> handler)
{
    m_list->setBackHandler(std::move(handler));
}

void QVInvoiceScreenPage::cacheReload()
{
    m_list->cacheReload();
}

void QVInvoiceScreenPage::takeFocusFrom(platform::View *band)
{
    // Focus moves only when it is inside the band, so typing elsewhere on the page is not
    // interrupted.
    if (ZVFunctions::viewContainsFirstResponder(band))
        if (platform::Window *w = window())
            w->makeFirstResponder(band);
}

void QVInvoiceScreenPage::tellInfoButton(bool expanded)
{
    // The handler is optional; without one the change goes unreported.
    if (m_infoButton)
        m_infoButton(expanded);
}
