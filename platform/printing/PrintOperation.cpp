#include "platform/printing/PrintOperation.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProgressDialog>
#include <QSaveFile>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QTransform>
#include <algorithm>
#include <cmath>

#include "platform/graphics/GraphicsContext.h"
#include "platform/printing/PrinterCalls.h"
#include "platform/printing/PrinterModule.h"
#include "platform/foundation/StringTable.h"
#include "platform/ui/Alert.h"
#include "platform/ui/View.h"

namespace platform {

namespace {

// A safeguard against a view that asks for an absurd number of sheets.
constexpr int MaximumPages = 5000;
// What is left of a view below the last page when it is less than this is a
// rounding rest, not a page of its own.
constexpr double PageRest = 0.01;
// A job that runs longer than this shows its progress.
constexpr qint64 ProgressDelayMs = 400;

PrintOperation::PrintPanelRunner &panelRunner()
{
    static PrintOperation::PrintPanelRunner runner;
    return runner;
}

QString &lastUsedPrinterName()
{
    static QString name;
    return name;
}

bool isUsableRect(const QRectF &rect)
{
    return std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width())
        && std::isfinite(rect.height()) && rect.width() > 0 && rect.height() > 0;
}

// A paper as Qt wants it: the portrait size and an orientation.
QPageLayout pageLayoutFor(const PrintInfo &info)
{
    QSizeF portrait = info.paperSize();
    const bool landscape = portrait.width() > portrait.height();
    if (landscape)
        portrait.transpose();
    return QPageLayout(QPageSize(portrait, QPageSize::Point, QString(), QPageSize::FuzzyMatch),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(), QPageLayout::Point);
}

// Shows how far a long job has come, without running the event loop: the
// job keeps the main thread, and nothing else may run while views print.
class Progress {
public:
    Progress(bool enabled, int pageCount, const QString &title)
        : m_enabled(enabled && pageCount > 1), m_pageCount(pageCount), m_title(title)
    {
        m_clock.start();
    }

    void pageDone(int done)
    {
        if (!m_enabled)
            return;
        if (!m_dialog) {
            if (m_clock.elapsed() < ProgressDelayMs)
                return;
            m_dialog = std::make_unique<QProgressDialog>();
            m_dialog->setWindowTitle(m_title);
            m_dialog->setLabelText(QObject::tr("Printing…"));
            m_dialog->setCancelButton(nullptr);
            m_dialog->setRange(0, m_pageCount);
            m_dialog->setMinimumDuration(0);
            m_dialog->show();
        }
        m_dialog->setValue(done);
        m_dialog->repaint();
    }

private:
    bool m_enabled;
    int m_pageCount;
    QString m_title;
    QElapsedTimer m_clock;
    std::unique_ptr<QProgressDialog> m_dialog;
};

} // namespace

PrintOperation::PrintOperation(View *view, const PrintInfo &info)
    : m_view(view), m_info(info)
{
}

PrintOperation::PrintOperation(std::unique_ptr<View> view, const PrintInfo &info)
    : m_ownedView(std::move(view)), m_view(m_ownedView.get()), m_info(info)
{
}

PrintOperation::~PrintOperation() = default;

void PrintOperation::setPrintPanelRunner(PrintPanelRunner runner)
{
    panelRunner() = std::move(runner);
}

QString PrintOperation::lastUsedPrinter()
{
    return lastUsedPrinterName();
}

void PrintOperation::setLastUsedPrinter(const QString &name)
{
    lastUsedPrinterName() = name;
}

QRectF PrintOperation::printableRect() const
{
    const QRectF paper(QPointF(0, 0), m_info.paperSize());
    const QRectF withinMargins = paper.marginsRemoved(m_info.margins());
    // Margins that meet leave nothing (a turned-over rectangle is not room).
    if (!(withinMargins.width() > 0) || !(withinMargins.height() > 0))
        return QRectF();
    return withinMargins.intersected(m_info.imageablePageBounds());
}

std::vector<QRectF> PrintOperation::pages() const
{
    std::vector<QRectF> result;
    View *view = m_view.data();
    if (!view)
        return result;
    if (!m_pageRects.empty()) {
        for (const QRectF &rect : m_pageRects) {
            if (isUsableRect(rect) && int(result.size()) < MaximumPages)
                result.push_back(rect);
        }
        return result;
    }
    const QRectF bounds = view->bounds();
    const QRectF printable = printableRect();
    if (!isUsableRect(bounds) || !isUsableRect(printable))
        return result;
    const double scale = m_info.scalingFactor();
    const double pageHeight = printable.height() / scale;
    const double width = std::min(bounds.width(), printable.width() / scale);
    double top = 0;
    while (bounds.height() - top > PageRest && int(result.size()) < MaximumPages) {
        const double proposed = std::min(top + pageHeight, bounds.height());
        double bottom = proposed;
        if (m_adjustPageHeight && proposed < bounds.height()) {
            const double limit = top + pageHeight / 2;
            const double answer = m_adjustPageHeight(top, proposed, limit);
            bottom = std::isfinite(answer) ? std::clamp(answer, limit, proposed) : proposed;
        }
        const double height = bottom - top;
        const double y = view->isFlipped() ? bounds.y() + top : bounds.y() + bounds.height() - bottom;
        result.emplace_back(bounds.x(), y, width, height);
        top = bottom;
    }
    return result;
}

QRectF PrintOperation::placementOfPage(const QRectF &page) const
{
    return placement(page, pages().size() == 1);
}

QRectF PrintOperation::placement(const QRectF &page, bool singleSheet) const
{
    const QRectF printable = printableRect();
    const QSizeF size = page.size() * m_info.scalingFactor();
    double x = printable.x();
    double y = printable.y();
    if (m_info.isHorizontallyCentered())
        x += (printable.width() - size.width()) / 2;
    // Centring slices of a long view would leave the pages of a job at
    // different heights; pages given whole (an invoice's) are centred each.
    if (m_info.isVerticallyCentered() && (singleSheet || !m_pageRects.empty()))
        y += (printable.height() - size.height()) / 2;
    return QRectF(QPointF(x, y), size);
}

bool PrintOperation::fail(const QString &message)
{
    m_error = message;
    return false;
}

bool PrintOperation::layOutJob()
{
    if (!m_layOut)
        return true;
    // The view takes its printed form.
    View::OffscreenDrawingScope offscreen;
    m_laidOut = true;
    return m_layOut(*this);
}

void PrintOperation::restoreView()
{
    if (!m_laidOut)
        return;
    m_laidOut = false;
    if (m_restore && m_view)
        m_restore();
}

bool PrintOperation::runOperation()
{
    m_error.clear();
    m_cancelled = false;
    m_queueNotice.clear();
    m_queueNoticeDetail.clear();
    if (!m_view)
        return fail(QStringLiteral("There is no view to print."));
    if (!layOutJob()) {
        restoreView();
        return fail(QStringLiteral("The job cannot be printed on this paper."));
    }
    const std::vector<QRectF> sheets = pages();
    if (sheets.empty()) {
        restoreView();
        return fail(QStringLiteral("There is nothing to print."));
    }
    bool done = false;
    if (m_info.jobDisposition() == PrintInfo::JobDisposition::Save) {
        // Everything drawn from here on goes to paper, not to the screen.
        View::OffscreenDrawingScope offscreen;
        done = runSave(sheets);
    } else {
        done = runPrint(sheets);
    }
    restoreView();
    // Told once the window has its own form back; the alert is the last
    // thing the operation does.
    if (!m_queueNotice.isEmpty()) {
        std::unique_ptr<Alert> alert(Alert::alertWithMessage(m_queueNotice, m_queueNoticeDetail));
        alert->setAlertStyle(done ? Alert::Informational : Alert::Warning);
        alert->runModal();
    }
    return done;
}

bool PrintOperation::runSave(const std::vector<QRectF> &sheets)
{
    const QString path = m_info.savePath();
    if (path.isEmpty())
        return fail(QStringLiteral("No file was given to save the PDF to."));
    if (QFileInfo(path).isDir())
        return fail(QStringLiteral("The PDF cannot replace a folder."));
    // The file at the path is replaced only once the whole PDF is written, so
    // that a failed job leaves no half file behind.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("The PDF file could not be created: %1").arg(file.errorString()));
    {
        QPdfWriter writer(&file);
        writer.setResolution(72);
        writer.setCreator(QStringLiteral("Billwright"));
        writer.setTitle(m_jobTitle);
        if (!writer.setPageLayout(pageLayoutFor(m_info))) {
            file.cancelWriting();
            return fail(QStringLiteral("The paper size cannot be used."));
        }
        QPainter painter;
        if (!painter.begin(&writer)) {
            file.cancelWriting();
            return fail(QStringLiteral("The PDF could not be started."));
        }
        const bool drawn = printPages(painter, sheets, sheets.size() == 1, [&writer] { return writer.newPage(); });
        painter.end();
        if (!drawn) {
            file.cancelWriting();
            return fail(QStringLiteral("A page could not be added to the PDF."));
        }
    }
    if (file.error() != QFileDevice::NoError || !file.commit())
        return fail(QStringLiteral("The PDF file could not be written: %1").arg(file.errorString()));
    return true;
}

bool PrintOperation::runPrint(std::vector<QRectF> sheets)
{
    QString loadError;
    const PrinterCalls *printer = PrinterModule::calls(&loadError);
    if (!printer)
        return fail(loadError);
    PrinterJob job;
    job.title = m_jobTitle;
    // Settings that name no printer print where the last job of the session
    // went, as the panel then starts on it.
    job.printerName = m_info.printerName().isEmpty() ? lastUsedPrinterName() : m_info.printerName();
    job.layout = pageLayoutFor(m_info);
    job.sheetCount = int(sheets.size());
    job.showsPanel = m_showsPrintPanel;
    job.panelParent = m_panelParent.data();
    job.panelRunner = panelRunner();
    // The window shows its own form while the panel is open.
    if (job.showsPanel)
        restoreView();
    job.paperChosen = [this, &sheets](const QSizeF &paper, const QMarginsF &printerMargins) {
        m_info.setOrientation(paper.width() > paper.height() ? PrintInfo::Orientation::Landscape
                                                             : PrintInfo::Orientation::Portrait);
        m_info.setPaperSize(paper);
        m_info.setPrinterMargins(printerMargins);
        if (!layOutJob() || !m_view)
            return -1;
        sheets = pages();
        return sheets.empty() ? -1 : int(sheets.size());
    };
    // Placement is computed over the whole job, so a narrowed range keeps
    // each page where it would have been.
    job.draw = [this, &sheets](QPainter &painter, const std::vector<int> &chosen, const std::function<bool()> &newPage) {
        View::OffscreenDrawingScope offscreen;
        std::vector<QRectF> pages;
        pages.reserve(chosen.size());
        for (const int sheet : chosen) {
            if (sheet < 0 || size_t(sheet) >= sheets.size())
                return false;
            pages.push_back(sheets[size_t(sheet)]);
        }
        return printPages(painter, pages, sheets.size() == 1, newPage);
    };
    PrinterOutcome outcome;
    const bool printed = printer->print(job, &outcome);
    if (!outcome.printerName.isEmpty())
        m_info.setPrinterName(outcome.printerName);
    // A queue the panel chose is where the next job starts once it took
    // the job (printing it, or holding it while its printer is stopped): one
    // that refused it, or has gone, would have the user pick another again;
    // a file the user printed into is no printer to start on.
    if (printed && outcome.toQueue && !outcome.printerName.isEmpty()
        && (outcome.queueAnswer == PrinterOutcome::QueueAnswer::Took
            || outcome.queueAnswer == PrinterOutcome::QueueAnswer::Holds))
        lastUsedPrinterName() = outcome.printerName;
    // A queue that refuses jobs or holds them would leave the user waiting
    // by the printer for a page that does not come.
    const QString reason = outcome.queueReason.isEmpty()
        ? QString()
        : localized(QStringLiteral("The reason it gives: %1")).arg(outcome.queueReason);
    QString nothingPrinted;
    switch (outcome.queueAnswer) {
    case PrinterOutcome::QueueAnswer::NotAccepting:
        nothingPrinted = localized(QStringLiteral("The printer “%1” does not accept jobs: nothing was printed."));
        break;
    case PrinterOutcome::QueueAnswer::Refused:
        nothingPrinted = localized(QStringLiteral("The printer “%1” refused the job: nothing was printed."));
        break;
    case PrinterOutcome::QueueAnswer::Missing:
        nothingPrinted = localized(QStringLiteral("The printer “%1” is no longer there: nothing was printed."));
        break;
    case PrinterOutcome::QueueAnswer::Took:
    case PrinterOutcome::QueueAnswer::Holds:
        break;
    }
    if (!nothingPrinted.isEmpty()) {
        m_queueNotice = nothingPrinted.arg(outcome.queueName);
        m_queueNoticeDetail = reason;
        return fail(m_queueNotice);
    }
    if (outcome.queueAnswer == PrinterOutcome::QueueAnswer::Holds) {
        m_queueNotice =
            localized(QStringLiteral("The printer “%1” is stopped: the job waits in its queue.")).arg(outcome.queueName);
        m_queueNoticeDetail =
            (reason.isEmpty() ? QString() : reason + QLatin1Char('\n'))
            + localized(QStringLiteral("It prints once the printer is started again."));
    }
    if (!printed) {
        m_cancelled = outcome.cancelled;
        return fail(outcome.error);
    }
    return true;
}

bool PrintOperation::printPages(QPainter &painter, const std::vector<QRectF> &sheets, bool singleSheet,
                                const std::function<bool()> &newPage)
{
    View *view = m_view.data();
    const double scale = m_info.scalingFactor();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    Progress progress(m_showsProgressPanel, int(sheets.size()), m_jobTitle);
    const QRectF bounds = view->bounds();
    for (size_t index = 0; index < sheets.size(); ++index) {
        if (index > 0 && !newPage())
            return false;
        // The view may have gone away while a page was drawn.
        if (!m_view)
            return false;
        const QRectF page = sheets[index];
        const QRectF place = placement(page, singleSheet);
        painter.save();
        painter.translate(place.topLeft());
        painter.scale(scale, scale);
        painter.setClipRect(QRectF(QPointF(0, 0), page.size()));
        if (view->isFlipped()) {
            painter.translate(-page.x(), -page.y());
        } else {
            painter.translate(-page.x(), page.y() + page.height());
            painter.scale(1, -1);
        }
        const QRectF dirty = page.intersected(bounds);
        if (!dirty.isEmpty()) {
            painter.setClipRect(dirty, Qt::IntersectClip);
            drawViewHierarchy(view, painter, dirty);
        }
        painter.restore();
        if (m_pageFooter && m_info.printsHeaderAndFooter()) {
            const StyledText footer = m_pageFooter(int(index) + 1, int(sheets.size()));
            const TextAttributes attributes = footer.attributesAt(0);
            // Centred under the printable area, in what the printer reaches
            // of the paper below it.
            const QRectF printable = printableRect();
            const double bottom = std::min(m_info.paperSize().height(), m_info.imageablePageBounds().bottom());
            painter.save();
            painter.setFont(attributes.font.qfontForDevice(painter.device()));
            painter.setPen(attributes.color.toQColor());
            painter.drawText(QRectF(printable.left(), printable.bottom(), printable.width(),
                                    std::max(bottom - printable.bottom(), 0.0)),
                             Qt::AlignCenter | Qt::TextDontClip, footer.string());
            painter.restore();
        }
        progress.pageDone(int(index) + 1);
    }
    return true;
}

void PrintOperation::drawTextEditor(QTextEdit *editor, QPainter &painter)
{
    // The editor's text as text: QWidget::render goes through a bitmap under
    // a scaled painter, which makes the file large, slow to write and blurred
    // on paper. Drawn as the editor draws it, without cursor or selection.
    const QWidget *viewport = editor->viewport();
    const QPointF offset(editor->horizontalScrollBar()->value(), editor->verticalScrollBar()->value());
    painter.save();
    painter.translate(QPointF(editor->pos() + viewport->pos()) - offset);
    const QRectF shown(offset, QSizeF(viewport->size()));
    painter.setClipRect(shown, Qt::IntersectClip);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = editor->palette();
    context.clip = shown;
    editor->document()->documentLayout()->draw(&painter, context);
    painter.restore();
}

void PrintOperation::drawViewHierarchy(View *view, QPainter &painter, const QRectF &dirtyRect)
{
    if (!view || dirtyRect.isEmpty())
        return;
    painter.save();
    if (view->alphaValue() < 1.0)
        painter.setOpacity(painter.opacity() * std::max(0.0, view->alphaValue()));
    {
        GraphicsContext context(&painter, view->isFlipped(), false);
        GraphicsContext::Scope scope(&context);
        painter.save();
        view->drawRect(dirtyRect);
        painter.restore();
    }
    const QList<View *> subviews = view->subviews();
    for (View *subview : subviews) {
        if (!subview || subview->isHidden())
            continue;
        const QRectF frame = subview->frame();
        const QRectF part = frame.intersected(dirtyRect);
        if (part.isEmpty())
            continue;
        // From the subview's own coordinates to this view's: a subview whose
        // orientation differs from its superview's is turned over inside its frame.
        QTransform toSuperview;
        toSuperview.translate(frame.x(), frame.y());
        if (subview->isFlipped() != view->isFlipped()) {
            toSuperview.translate(0, frame.height());
            toSuperview.scale(1, -1);
        }
        const QRectF ownBounds = subview->bounds();
        toSuperview.translate(-ownBounds.x(), -ownBounds.y());
        painter.save();
        painter.setTransform(toSuperview, true);
        painter.setClipRect(ownBounds, Qt::IntersectClip);
        drawViewHierarchy(subview, painter, toSuperview.inverted().mapRect(part).intersected(ownBounds));
        painter.restore();
    }
    // Plain widgets inside a view (text editors) draw themselves, in the
    // view's top-down widget coordinates.
    const QObjectList children = view->children();
    for (QObject *child : children) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (!widget || qobject_cast<View *>(widget) || widget->isWindow())
            continue;
        if (widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide))
            continue;
        const QRectF ownBounds = view->bounds();
        painter.save();
        painter.translate(ownBounds.x(), ownBounds.y());
        if (!view->isFlipped()) {
            painter.translate(0, ownBounds.height());
            painter.scale(1, -1);
        }
        if (auto *editor = qobject_cast<QTextEdit *>(widget))
            drawTextEditor(editor, painter);
        else
            widget->render(&painter, widget->pos(), QRegion(), QWidget::DrawChildren);
        painter.restore();
    }
    painter.restore();
}

} // namespace platform
