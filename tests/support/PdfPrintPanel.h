// A stand-in for the print panel: it does what a user does in Qt's panel who
// picks "Print to File" and another paper, so that a job runs the printer
// module's whole path and leaves the PDF Qt makes for a printer.
#pragma once

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QSizeF>
#include <QString>
#include <functional>

#include "platform/printing/PrintOperation.h"

namespace testsupport {

class PdfPrintPanel {
public:
    PdfPrintPanel(const QString &path, QPageSize::PageSizeId paper,
                  QPageLayout::Orientation orientation = QPageLayout::Portrait)
    {
        platform::PrintOperation::setPrintPanelRunner([this, path, paper, orientation](QPrinter &printer, QWidget *) {
            ++shown;
            QPageLayout offeredLayout = printer.pageLayout();
            offered = offeredLayout.fullRectPoints().size();
            title = printer.docName();
            if (whileOpen)
                whileOpen();
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            printer.setPageLayout(QPageLayout(QPageSize(paper), orientation, QMarginsF()));
            return true;
        });
    }
    ~PdfPrintPanel() { platform::PrintOperation::setPrintPanelRunner({}); }
    PdfPrintPanel(const PdfPrintPanel &) = delete;
    PdfPrintPanel &operator=(const PdfPrintPanel &) = delete;

    // What the panel was opened with: the paper (as it lies, in points) and
    // the job's name.
    QSizeF offered;
    QString title;
    int shown = 0;
    // Runs while the panel is open.
    std::function<void()> whileOpen;
};

} // namespace testsupport
