#include "screens/reports/QVReportsView.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <cmath>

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
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "screens/reports/QVPrinting.h"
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

QVReportsView::QVReportsView(const QRectF &frame) : ZVVerticalList(frame)
{
    setVerticalSpacing(1);
    setTopBorder(0);
    setBottomBorder(1);
    setHorizontalAlignment(0);
    m_printTopView = std::make_unique<QVReportsPrintingTopView>(QRectF());
}

QVReportsView::~QVReportsView()
{
    disconnect(m_scrollViewConnection);
}

void QVReportsView::observeScrollView()
{
    disconnect(m_scrollViewConnection);
    if (platform::ScrollView *scroll = platform::ScrollView::enclosingScrollView(this))
        m_scrollViewConnection = connect(scroll, &platform::View::frameDidChange, this, [this]() { sizeToFit(); });
}

void QVReportsView::sizeToFit()
{
    platform::ScrollView *scroll = platform::ScrollView::enclosingScrollView(this);
    double width = m_header ? m_header->minWidth() : frame().width();
    if (scroll && scroll->frame().width() > width)
        width = scroll->frame().width();
    QRectF f = frame();
    f.setWidth(width);
    setFrame(f);
    ZVVerticalList::sizeToFit();
    if (scroll && scroll->frame().height() > frame().height()) {
        f = frame();
        f.setHeight(scroll->frame().height());
        setFrame(f);
    }
}

void QVReportsView::drawRect(const QRectF &)
{
    platform::GraphicsContext *context = platform::GraphicsContext::current();
    if (!context)
        return;
    QPainter *painter = context->painter();
    const bool screen = isDrawingToScreen();
    const QList<platform::View *> &list = views();
    if (list.isEmpty()) {
        if (!screen)
            return;
        const QRectF b = bounds();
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
    const QColor line = screen ? QColor(228, 231, 233) : QColor(137, 137, 137);
    const double width = bounds().width();
    for (qsizetype i = 0; i + 1 < list.size(); ++i) {
        platform::View *view = list.at(i);
        if (!screen && view == m_printTopView.get())
            continue;
        const QRectF f = view->frame();
        painter->fillRect(QRectF(0, f.y() + f.height(), width, 1), line);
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
    for (platform::View *view : views()) {
        if (auto *printing = dynamic_cast<QVPrinting *>(view))
            printing->beforePrinting();
    }
}

void QVReportsView::afterPrinting()
{
    for (platform::View *view : views()) {
        if (auto *printing = dynamic_cast<QVPrinting *>(view))
            printing->afterPrinting();
    }
}

void QVReportsView::initializePrintingTitleView()
{
    m_printingTitleView = std::make_unique<QVReportsViewPrintingTitle>(QRectF(0, 0, bounds().width(), 40));
    if (!m_header)
        return;
    const QVariantMap positions = m_header->columnPositions();
    for (auto it = positions.constBegin(); it != positions.constEnd(); ++it) {
        QRectF rect = QVItemListHeaderView::rectFromString(it.value().toString());
        rect = QRectF(rect.x(), 5, rect.width(), 30);
        const QVariantMap record = m_header->recordWithIdentifier(it.key());
        m_printingTitleView->addTitle(record.value(QStringLiteral("name")).toString(), rect,
                                      record.value(QStringLiteral("alignment")).toULongLong());
    }
}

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
    const QList<platform::View *> &list = views();
    for (qsizetype i = 2; i < list.size(); ++i)
        heights.push_back(list.at(i)->frame().height());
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
    std::sort(tops.begin(), tops.end());
    return QVReportsPagination::pageRects(tops, frame().height(), bounds().width(), pageHeight);
}

double QVReportsView::preparePrintInfo(platform::PrintInfo &info, bool toFile) const
{
    info.setPrintsHeaderAndFooter(true);
    info.setTopMargin(kTopMargin);
    info.setBottomMargin(kBottomMargin);
    info.setLeftMargin(kSideMargin);
    info.setRightMargin(kSideMargin);
    const QRectF page = toFile ? QRectF(QPointF(), info.paperSize()) : info.imageablePageBounds();
    const double printableWidth = page.width() - 2 * kSideMargin;
    const double printableHeight = page.height() - kTopMargin - kBottomMargin;
    const double width = bounds().width();
    const double scale = width > 0 ? printableWidth / width : 1;
    info.setScalingFactor(scale);
    info.setVerticallyCentered(false);
    return std::round(printableHeight / info.scalingFactor());
}

bool QVReportsView::runJob(const platform::PrintInfo &info, double pageHeight)
{
    // Paper without room between its margins takes no report.
    if (!(pageHeight > 0))
        return false;
    const QRectF noted = frame();
    addAdditionalViewsBeforePrinting(pageHeight);
    beforePrinting();
    bool done = false;
    {
        platform::PrintOperation operation(this, info);
        const std::vector<QRectF> pages = printedPages(pageHeight);
        operation.setPageRects(pages);
        operation.setShowsPrintPanel(info.jobDisposition() != platform::PrintInfo::JobDisposition::Save);
        operation.setPanelParent(window());
        operation.setPageFooter([](int page, int count) {
            platform::TextAttributes attributes;
            attributes.font = ZVFonts::georgiaWithSize(10);
            attributes.color = rowTextColor();
            return platform::StyledText(
                platform::localized(QStringLiteral("Page %1 of %2")).arg(page).arg(count), attributes);
        });
        done = !pages.empty() && operation.runOperation();
    }
    afterPrinting();
    removeAdditionalViewsAfterPrinting();
    setFrame(noted);
    sizeToFit();
    return done;
}

void QVReportsView::print(QObject *)
{
    platform::PrintInfo info = platform::PrintInfo::sharedPrintInfo();
    const double pageHeight = preparePrintInfo(info, false);
    runJob(info, pageHeight);
}

bool QVReportsView::writePdf(const QString &path)
{
    platform::PrintInfo info = platform::PrintInfo::sharedPrintInfo();
    info.setJobDisposition(platform::PrintInfo::JobDisposition::Save);
    info.setSavePath(path);
    const double pageHeight = preparePrintInfo(info, true);
    return runJob(info, pageHeight);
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
