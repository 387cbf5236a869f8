// The printer module: Qt Print Support, loaded by the program the first time
// a printer is asked for (see platform/printing/PrinterModule.h). Only the
// entry point is visible from outside.

#include "platform/printing/PrinterCalls.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QPageSize>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <dlfcn.h>
#include <iterator>
#include <optional>

namespace {

using platform::PrinterCalls;
using platform::PrinterJob;
using platform::PrinterOutcome;

QPrinterInfo printerNamed(const QString &name)
{
    return name.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(name);
}

// Gives the printer the paper of the layout. A printer refuses a whole layout
// whose margins are narrower than it can print (the layouts of jobs have
// none) and keeps its own default paper then; the paper and its orientation
// alone it takes.
void setPaper(QPrinter &printer, const QPageLayout &paper)
{
    printer.setFullPage(true);
    printer.setPageSize(paper.pageSize());
    printer.setPageOrientation(paper.orientation());
}

bool minimumMargins(const QString &printerName, const QSizeF &portraitPoints, bool landscape, QMarginsF *margins)
{
    const QPrinterInfo info = printerNamed(printerName);
    if (info.isNull())
        return false;
    QPrinter printer(info, QPrinter::HighResolution);
    setPaper(printer, QPageLayout(QPageSize(portraitPoints, QPageSize::Point, QString(), QPageSize::FuzzyMatch),
                                  landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(),
                                  QPageLayout::Point));
    QPageLayout layout = printer.pageLayout();
    layout.setUnits(QPageLayout::Point);
    if (margins)
        *margins = layout.minimumMargins();
    return true;
}

bool fail(PrinterOutcome *outcome, const QString &message)
{
    outcome->error = message;
    return false;
}

bool sameSize(const QSizeF &a, const QSizeF &b)
{
    return std::abs(a.width() - b.width()) < 1.5 && std::abs(a.height() - b.height()) < 1.5;
}

// What the page setup of a printer properties window shows: its paper, its
// orientation and, for a paper of its own, the size typed in.
struct PageSetupState {
    int paperIndex = -1;
    bool landscape = false;
    double width = 0;
    double height = 0;
};

// Qt's print panel starts the page setup of the printer properties on the
// queue's default paper, whatever paper the printer was given, and hands the
// printer that default when the panel is accepted with the properties never
// opened. The keeper puts the job's paper into every properties window as it
// opens, keeps what the user accepted there (a cancelled window goes back to
// it, not to the queue's default), and tells whether the properties that
// will print were ever shown, so that the job's paper can be given back
// when they were not.
class PaperKeeper : public QObject {
public:
    PaperKeeper(QDialog *panel, const QPageLayout &paper) : m_panel(panel), m_paper(paper)
    {
        panel->installEventFilter(this);
    }

    bool printingPropertiesWereShown() const { return m_latest && m_latest == m_shown; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_panel) {
            // A window made now is still being built: it is looked at once it shows.
            if (event->type() == QEvent::ChildAdded) {
                QObject *child = static_cast<QChildEvent *>(event)->child();
                if (child && child->isWidgetType())
                    child->installEventFilter(this);
            }
            return false;
        }
        if (!watched->inherits("QPrintPropertiesDialog"))
            return false;
        // The panel makes a properties window anew for every printer chosen.
        auto *window = static_cast<QDialog *>(watched);
        m_latest = window;
        if (event->type() == QEvent::Show) {
            if (!window->property(KeptProperty).isValid()) {
                offerPaper(window);
                keep(window);
            }
            m_shown = window;
        } else if (event->type() == QEvent::Hide && window->property(KeptProperty).isValid()) {
            if (window->result() == QDialog::Accepted)
                keep(window);
            else
                restore(window);
        }
        return false;
    }

private:
    static constexpr const char *KeptProperty = "billwrightKeptPageSetup";

    void offerPaper(QDialog *window) const
    {
        if (auto *papers = window->findChild<QComboBox *>(QStringLiteral("pageSizeCombo"))) {
            const QSizeF wanted = m_paper.pageSize().size(QPageSize::Point);
            for (int index = 0; index < papers->count(); ++index) {
                const QVariant data = papers->itemData(index);
                if (data.metaType() != QMetaType::fromType<QPageSize>())
                    continue;
                if (sameSize(data.value<QPageSize>().size(QPageSize::Point), wanted)) {
                    papers->setCurrentIndex(index);
                    break;
                }
            }
        }
        const bool landscape = m_paper.orientation() == QPageLayout::Landscape;
        clickIfUnchecked(window, landscape ? "landscape" : "portrait");
    }

    static void clickIfUnchecked(QDialog *window, const char *name)
    {
        auto *button = window->findChild<QAbstractButton *>(QLatin1String(name));
        if (button && !button->isChecked())
            button->click();
    }

    static PageSetupState stateOf(QDialog *window)
    {
        PageSetupState state;
        if (auto *papers = window->findChild<QComboBox *>(QStringLiteral("pageSizeCombo")))
            state.paperIndex = papers->currentIndex();
        if (auto *landscape = window->findChild<QAbstractButton *>(QStringLiteral("landscape")))
            state.landscape = landscape->isChecked();
        if (auto *width = window->findChild<QDoubleSpinBox *>(QStringLiteral("pageWidth")))
            state.width = width->value();
        if (auto *height = window->findChild<QDoubleSpinBox *>(QStringLiteral("pageHeight")))
            state.height = height->value();
        return state;
    }

    static void keep(QDialog *window)
    {
        const PageSetupState state = stateOf(window);
        window->setProperty(KeptProperty, QVariantList{state.paperIndex, state.landscape, state.width, state.height});
    }

    static void restore(QDialog *window)
    {
        const QVariantList kept = window->property(KeptProperty).toList();
        if (kept.size() != 4)
            return;
        if (auto *papers = window->findChild<QComboBox *>(QStringLiteral("pageSizeCombo")))
            papers->setCurrentIndex(kept[0].toInt());
        clickIfUnchecked(window, kept[1].toBool() ? "landscape" : "portrait");
        auto *width = window->findChild<QDoubleSpinBox *>(QStringLiteral("pageWidth"));
        auto *height = window->findChild<QDoubleSpinBox *>(QStringLiteral("pageHeight"));
        // Only a paper of the user's own size takes typed sizes.
        if (width && height && width->isEnabled()) {
            width->setValue(kept[2].toDouble());
            height->setValue(kept[3].toDouble());
        }
    }

    QDialog *m_panel;
    QPageLayout m_paper;
    QPointer<QDialog> m_latest;
    QPointer<QDialog> m_shown;
};

// What the print server says of a queue and of the last request made to it,
// through the CUPS library that Qt's printer support has loaded (looked up at
// run time, so that the module needs neither its headers nor a link to it).
// Its calls go to the server the calling thread was given, as Qt's do.
class PrintServer {
public:
    struct QueueState {
        bool accepting = true;
        // printer-state: 3 idle, 4 printing, 5 stopped.
        int state = 3;
        // The message the queue's administrator gave (cupsreject -r,
        // cupsdisable -r), and the reasons it states otherwise.
        QString message;
        QStringList reasons;
    };

    static const PrintServer &shared()
    {
        static const PrintServer server;
        return server;
    }

    // The state of the queue a printer name of Qt's names ("queue" or
    // "queue/instance"); nothing when there is no such queue or no server.
    // `missing` tells the first from the second: the server answered that
    // it has no such queue (removed since the printer was chosen), and
    // `said` what it said of it.
    std::optional<QueueState> queueState(const QString &printerName, bool *missing = nullptr,
                                         QString *said = nullptr) const
    {
        if (missing)
            *missing = false;
        if (!m_loaded)
            return std::nullopt;
        const QString queue = printerName.section(QLatin1Char('/'), 0, 0);
        if (queue.isEmpty())
            return std::nullopt;
        void *request = m_ippNewRequest(GetPrinterAttributes);
        if (!request)
            return std::nullopt;
        const QByteArray uri = "ipp://localhost/printers/" + QUrl::toPercentEncoding(queue);
        m_ippAddString(request, TagOperation, TagUri, "printer-uri", nullptr, uri.constData());
        const char *const wanted[] = {"printer-is-accepting-jobs", "printer-state", "printer-state-message",
                                      "printer-state-reasons"};
        m_ippAddStrings(request, TagOperation, TagKeyword, "requested-attributes", int(std::size(wanted)), nullptr,
                        wanted);
        // The request is the library's to free.
        void *response = m_cupsDoRequest(nullptr, request, "/");
        if (!response)
            return std::nullopt;
        std::optional<QueueState> state;
        if (m_cupsLastError() == NotFoundStatus) {
            if (missing)
                *missing = true;
            if (said)
                *said = QString::fromUtf8(m_cupsLastErrorString()).trimmed();
        } else if (m_cupsLastError() < ErrorStatus) {
            state = QueueState();
            if (void *accepting = m_ippFindAttribute(response, "printer-is-accepting-jobs", TagBoolean))
                state->accepting = m_ippGetBoolean(accepting, 0) != 0;
            if (void *printerState = m_ippFindAttribute(response, "printer-state", TagEnum))
                state->state = m_ippGetInteger(printerState, 0);
            if (void *message = m_ippFindAttribute(response, "printer-state-message", TagText))
                state->message = QString::fromUtf8(m_ippGetString(message, 0, nullptr)).trimmed();
            if (void *reasons = m_ippFindAttribute(response, "printer-state-reasons", TagKeyword)) {
                for (int i = 0; i < m_ippGetCount(reasons); ++i) {
                    const QString reason = QString::fromUtf8(m_ippGetString(reasons, i, nullptr));
                    if (!reason.isEmpty() && reason != QLatin1String("none"))
                        state->reasons.append(reason);
                }
            }
        }
        m_ippDelete(response);
        return state;
    }

    // Whether requests can be made and answers looked at.
    bool isLoaded() const { return m_loaded; }

    // Whether the last request of this thread failed, and what the server
    // said of it.
    bool lastRequestFailed(QString *said) const
    {
        if (!m_loaded || m_cupsLastError() < ErrorStatus)
            return false;
        if (said)
            *said = QString::fromUtf8(m_cupsLastErrorString()).trimmed();
        return true;
    }

private:
    // IPP values (RFC 8011) as the library takes them.
    static constexpr int GetPrinterAttributes = 0x000B;
    static constexpr int TagOperation = 0x01;
    static constexpr int TagBoolean = 0x22;
    static constexpr int TagEnum = 0x23;
    static constexpr int TagText = 0x41;
    static constexpr int TagKeyword = 0x44;
    static constexpr int TagUri = 0x45;
    // Statuses from here on are errors of the client or of the server.
    static constexpr int ErrorStatus = 0x0400;
    // client-error-not-found: the server has no such queue.
    static constexpr int NotFoundStatus = 0x0406;

    PrintServer()
    {
        m_library = dlopen("libcups.so.2", RTLD_NOW | RTLD_NOLOAD);
        if (!m_library)
            return;
        m_loaded = find(m_ippNewRequest, "ippNewRequest") && find(m_ippAddString, "ippAddString")
            && find(m_ippAddStrings, "ippAddStrings") && find(m_cupsDoRequest, "cupsDoRequest")
            && find(m_ippFindAttribute, "ippFindAttribute") && find(m_ippGetBoolean, "ippGetBoolean")
            && find(m_ippGetInteger, "ippGetInteger") && find(m_ippGetString, "ippGetString")
            && find(m_ippGetCount, "ippGetCount") && find(m_ippDelete, "ippDelete")
            && find(m_cupsLastError, "cupsLastError") && find(m_cupsLastErrorString, "cupsLastErrorString");
    }

    template <typename Function>
    bool find(Function &function, const char *name)
    {
        function = reinterpret_cast<Function>(dlsym(m_library, name));
        return function != nullptr;
    }

    void *m_library = nullptr;
    bool m_loaded = false;
    void *(*m_ippNewRequest)(int) = nullptr;
    void *(*m_ippAddString)(void *, int, int, const char *, const char *, const char *) = nullptr;
    void *(*m_ippAddStrings)(void *, int, int, const char *, int, const char *, const char *const *) = nullptr;
    void *(*m_cupsDoRequest)(void *, void *, const char *) = nullptr;
    void *(*m_ippFindAttribute)(void *, const char *, int) = nullptr;
    int (*m_ippGetBoolean)(void *, int) = nullptr;
    int (*m_ippGetInteger)(void *, int) = nullptr;
    const char *(*m_ippGetString)(void *, int, const char **) = nullptr;
    int (*m_ippGetCount)(void *) = nullptr;
    void (*m_ippDelete)(void *) = nullptr;
    int (*m_cupsLastError)() = nullptr;
    const char *(*m_cupsLastErrorString)() = nullptr;
};

// Why a queue refuses or holds jobs, as its administrator or the server put it.
QString queueReason(const PrintServer::QueueState &state)
{
    if (!state.message.isEmpty())
        return state.message;
    return state.reasons.join(QStringLiteral(", "));
}

void answerOfQueue(PrinterOutcome *outcome, PrinterOutcome::QueueAnswer answer, const QString &queue,
                   const QString &reason)
{
    outcome->queueAnswer = answer;
    outcome->queueName = queue;
    outcome->queueReason = reason;
}

bool print(const PrinterJob &job, PrinterOutcome *outcome)
{
    const QPrinterInfo info = printerNamed(job.printerName);
    QPrinter printer(QPrinter::HighResolution);
    if (!info.isNull())
        printer.setPrinterName(info.printerName());
    // Qt also names the file of "Print to File" after the document: an
    // invoice number such as "2020/00992" would point into a folder.
    printer.setDocName(QString(job.title).replace(QLatin1Char('/'), QLatin1Char('-')));
    printer.setCreator(QStringLiteral("Billwright"));
    setPaper(printer, job.layout);
    printer.setFromTo(1, job.sheetCount);
    int sheetCount = job.sheetCount;
    if (job.showsPanel) {
        bool accepted = false;
        if (job.panelRunner) {
            accepted = job.panelRunner(printer, job.panelParent);
        } else {
            QPrintDialog dialog(&printer, job.panelParent);
            dialog.setMinMax(1, job.sheetCount);
            PaperKeeper keeper(&dialog, job.layout);
            accepted = dialog.exec() == QDialog::Accepted;
            if (accepted && !keeper.printingPropertiesWereShown())
                setPaper(printer, job.layout);
        }
        if (!accepted) {
            outcome->cancelled = true;
            return fail(outcome, QStringLiteral("Printing was cancelled."));
        }
        outcome->printerName = printer.printerName();
        // The panel may have chosen another paper, and another printer that
        // reaches less of it: the job is laid out anew for what will print.
        printer.setFullPage(true);
        if (job.paperChosen) {
            QPageLayout chosen = printer.pageLayout();
            chosen.setUnits(QPageLayout::Point);
            sheetCount = job.paperChosen(chosen.fullRectPoints().size(), chosen.minimumMargins());
            if (sheetCount < 0)
                return fail(outcome, QStringLiteral("The job cannot be printed on the paper chosen."));
        }
    }
    if (!printer.isValid())
        return fail(outcome, QStringLiteral("No printer is available."));

    // The panel may narrow the job to a range of pages.
    std::vector<int> chosen;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        const int from = std::max(1, printer.fromPage());
        const int to = std::min(sheetCount, printer.toPage() > 0 ? printer.toPage() : sheetCount);
        for (int page = from; page <= to; ++page)
            chosen.push_back(page - 1);
        if (chosen.empty())
            return fail(outcome, QStringLiteral("The chosen pages are not in the document."));
    } else {
        for (int sheet = 0; sheet < sheetCount; ++sheet)
            chosen.push_back(sheet);
    }

    // A queue that takes no jobs drops what it is sent without a word to
    // the program that sent it, and one removed while the panel was open
    // takes nothing at all (Qt looks at neither answer): it is asked first,
    // and the answer to the job is looked at after.
    const bool toQueue = printer.outputFormat() == QPrinter::NativeFormat && printer.outputFileName().isEmpty();
    outcome->toQueue = toQueue;
    const PrintServer &server = PrintServer::shared();
    const QString queue = printer.printerName();
    bool missing = false;
    QString said;
    const std::optional<PrintServer::QueueState> before =
        toQueue ? server.queueState(queue, &missing, &said) : std::nullopt;
    if (missing) {
        answerOfQueue(outcome, PrinterOutcome::QueueAnswer::Missing, queue, said);
        return fail(outcome, QStringLiteral("The printer is no longer there."));
    }
    if (before && !before->accepting) {
        answerOfQueue(outcome, PrinterOutcome::QueueAnswer::NotAccepting, queue, queueReason(*before));
        return fail(outcome, QStringLiteral("The printer does not accept jobs."));
    }

    QPainter painter;
    if (!painter.begin(&printer))
        return fail(outcome, QStringLiteral("The printer could not be started."));
    const double unitsPerPoint = printer.resolution() / 72.0;
    painter.scale(unitsPerPoint, unitsPerPoint);
    const bool drawn = job.draw && job.draw(painter, chosen, [&printer] { return printer.newPage(); });
    const bool ended = painter.end();
    if (!drawn || !ended || printer.printerState() == QPrinter::Error)
        return fail(outcome, QStringLiteral("The printer reported an error."));
    if (!toQueue || !server.isLoaded())
        return true;
    // The job went to the server as the painter ended, the last request of
    // this thread: what the server answered to it is its fate, also where
    // the queue could not be asked before.
    if (server.lastRequestFailed(&said)) {
        answerOfQueue(outcome, PrinterOutcome::QueueAnswer::Refused, queue, said);
        return fail(outcome, QStringLiteral("The printer refused the job."));
    }
    // A stopped printer keeps the job until it is started again.
    if (const std::optional<PrintServer::QueueState> after = before ? server.queueState(queue) : std::nullopt;
        after && after->state == 5)
        answerOfQueue(outcome, PrinterOutcome::QueueAnswer::Holds, queue, queueReason(*after));
    return true;
}

} // namespace

// The entry point has the type the loader calls it through: a call through
// a pointer to another function type is undefined.
extern "C" Q_DECL_EXPORT const void *billwright_printer_calls()
{
    static const PrinterCalls calls = [] {
        PrinterCalls c;
        c.minimumMargins = &minimumMargins;
        c.print = &print;
        return c;
    }();
    return static_cast<const void *>(&calls);
}
