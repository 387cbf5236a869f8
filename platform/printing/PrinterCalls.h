#pragma once

#include <QMarginsF>
#include <QPageLayout>
#include <QSizeF>
#include <QString>
#include <functional>
#include <vector>

class QPainter;
class QPrinter;
class QWidget;

namespace platform {

// One job for the printer, as PrintOperation hands it over.
struct PrinterJob {
    QString title;
    // Empty: the default printer.
    QString printerName;
    QPageLayout layout;
    int sheetCount = 0;
    bool showsPanel = true;
    QWidget *panelParent = nullptr;
    // Replaces the print panel when set (see PrintOperation).
    std::function<bool(QPrinter &printer, QWidget *parent)> panelRunner;
    // Draws the chosen sheets (indexes into the job's sheets, in order) into
    // a painter scaled to points, calling newPage between two sheets.
    std::function<bool(QPainter &painter, const std::vector<int> &sheets, const std::function<bool()> &newPage)>
        draw;
};

struct PrinterOutcome {
    QString error;
    bool cancelled = false;
    // The printer the panel chose.
    QString printerName;
};

// What the printer module (platform/printer/, loaded by PrinterModule the
// first time a printer is asked for) does. Qt Print Support stays out of
// every launch that prints nothing; the module is built with the program.
struct PrinterCalls {
    // Raised whenever the calls change, so that a module of another build is
    // refused rather than called wrongly.
    static constexpr int CurrentVersion = 1;
    int version = CurrentVersion;

    // The margins a printer cannot print on, for a paper of that portrait
    // size in points and orientation; false when there is no such printer.
    bool (*minimumMargins)(const QString &printerName, const QSizeF &portraitPoints, bool landscape,
                           QMarginsF *margins) = nullptr;
    // Runs a job on the calling thread, with its panel; true when every
    // chosen sheet went to the printer.
    bool (*print)(const PrinterJob &job, PrinterOutcome *outcome) = nullptr;
};

} // namespace platform
