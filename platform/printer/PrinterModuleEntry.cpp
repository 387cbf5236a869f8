// The printer module: Qt Print Support, loaded by the program the first time
// a printer is asked for (see platform/printing/PrinterModule.h). Only the
// entry point is visible from outside.

#include "platform/printing/PrinterCalls.h"

#include <QDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>

namespace {

using platform::PrinterCalls;
using platform::PrinterJob;
using platform::PrinterOutcome;

QPrinterInfo printerNamed(const QString &name)
{
    return name.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(name);
}

bool minimumMargins(const QString &printerName, const QSizeF &portraitPoints, bool landscape, QMarginsF *margins)
{
    const QPrinterInfo info = printerNamed(printerName);
    if (info.isNull())
        return false;
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setPageLayout(QPageLayout(QPageSize(portraitPoints, QPageSize::Point),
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
    printer.setFullPage(true);
    printer.setPageLayout(job.layout);
    printer.setFromTo(1, job.sheetCount);
    if (job.showsPanel) {
        bool accepted = false;
        if (job.panelRunner) {
            accepted = job.panelRunner(printer, job.panelParent);
        } else {
            QPrintDialog dialog(&printer, job.panelParent);
            dialog.setMinMax(1, job.sheetCount);
            accepted = dialog.exec() == QDialog::Accepted;
        }
        if (!accepted) {
            outcome->cancelled = true;
            return fail(outcome, QStringLiteral("Printing was cancelled."));
        }
        outcome->printerName = printer.printerName();
    }
    if (!printer.isValid())
        return fail(outcome, QStringLiteral("No printer is available."));

    // The panel may narrow the job to a range of pages.
    std::vector<int> chosen;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        const int from = std::max(1, printer.fromPage());
        const int to = std::min(job.sheetCount, printer.toPage() > 0 ? printer.toPage() : job.sheetCount);
        for (int page = from; page <= to; ++page)
            chosen.push_back(page - 1);
        if (chosen.empty())
            return fail(outcome, QStringLiteral("The chosen pages are not in the document."));
    } else {
        for (int sheet = 0; sheet < job.sheetCount; ++sheet)
            chosen.push_back(sheet);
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
    return true;
}

} // namespace

extern "C" Q_DECL_EXPORT const PrinterCalls *billwright_printer_calls()
{
    static const PrinterCalls calls = [] {
        PrinterCalls c;
        c.minimumMargins = &minimumMargins;
        c.print = &print;
        return c;
    }();
    return &calls;
}
