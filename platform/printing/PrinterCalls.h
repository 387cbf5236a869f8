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
    // The paper the job is laid out for: the panel starts on it, also where
    // the printer's own default paper is another.
    QPageLayout layout;
    int sheetCount = 0;
    bool showsPanel = true;
    QWidget *panelParent = nullptr;
    // Replaces the print panel when set (see PrintOperation).
    std::function<bool(QPrinter &printer, QWidget *parent)> panelRunner;
    // Once the panel is accepted: the paper chosen there (as it lies, in
    // points) and the margins of it the printer cannot reach. Answers how
    // many sheets the job has laid out for that paper, or -1 when it cannot
    // be printed on it.
    std::function<int(const QSizeF &paper, const QMarginsF &printerMargins)> paperChosen;
    // Draws the chosen sheets (indexes into the job's sheets, in order) into
    // a painter scaled to points with its origin at the paper's top left
    // corner, calling newPage between two sheets.
    std::function<bool(QPainter &painter, const std::vector<int> &sheets, const std::function<bool()> &newPage)>
        draw;
};

struct PrinterOutcome {
    QString error;
    bool cancelled = false;
    // The printer the panel chose, and whether the job was for its queue
    // (not for a file).
    QString printerName;
    bool toQueue = false;
    // What the print queue made of the job, for the user to be told: it
    // accepts no jobs, refused this one or is no longer there (error is set
    // then), or it holds the job, the printer being stopped; with the
    // queue's name and the reason the server gives, if any.
    enum class QueueAnswer { Took, NotAccepting, Refused, Holds, Missing };
    QueueAnswer queueAnswer = QueueAnswer::Took;
    QString queueName;
    QString queueReason;
};

// What the printer module (platform/printer/, loaded by PrinterModule the
// first time a printer is asked for) does. Qt Print Support stays out of
// every launch that prints nothing; the module is built with the program.
struct PrinterCalls {
    // Raised whenever the calls change, so that a module of another build is
    // refused rather than called wrongly.
    static constexpr int CurrentVersion = 4;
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
