#pragma once

#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace platform {

// The settings of one print job: the paper, the margins and the placement of
// the drawing on it, and where the job goes (a printer or a PDF file). A plain
// value: copies are independent. Sizes and margins are in points.
//
// The settings can also be read and changed as a dictionary under the keys
// below, so that a caller can hand a print job a few entries that override
// whatever the job was set up with (addEntries).
class PrintInfo {
public:
    enum class Orientation { Portrait = 0, Landscape = 1 };
    enum class JobDisposition { Print = 0, Save = 1 };

    // Dictionary keys.
    static const QString PaperSizeKey;          // QSizeF
    static const QString OrientationKey;        // int (Orientation)
    static const QString TopMarginKey;          // double
    static const QString BottomMarginKey;       // double
    static const QString LeftMarginKey;         // double
    static const QString RightMarginKey;        // double
    static const QString ScalingFactorKey;      // double
    static const QString HorizontallyCenteredKey; // bool
    static const QString VerticallyCenteredKey; // bool
    static const QString JobDispositionKey;     // int (JobDisposition)
    static const QString SavePathKey;           // text
    static const QString HeaderAndFooterKey;    // bool
    static const QString PrinterNameKey;        // text

    // The paper of the user's locale (US Letter in the United States and
    // Canada, A4 elsewhere), margins of 72 points left and right and 90 top and
    // bottom, portrait, scale 1, centred both ways, printed.
    PrintInfo();

    // The application-wide settings new documents start from.
    static PrintInfo sharedPrintInfo();
    static void setSharedPrintInfo(const PrintInfo &info);

    // The paper as it lies: a landscape paper is wider than high.
    QSizeF paperSize() const { return m_paperSize; }
    // Sizes of zero or less, or not finite, are ignored.
    void setPaperSize(const QSizeF &size);
    // The key of a well-known paper of this size ("A4", "Letter"), else null.
    QString paperName() const;
    // Switches the paper's sides when the orientation changes.
    Orientation orientation() const { return m_orientation; }
    void setOrientation(Orientation orientation);

    double topMargin() const { return m_margins.top(); }
    void setTopMargin(double margin);
    double bottomMargin() const { return m_margins.bottom(); }
    void setBottomMargin(double margin);
    double leftMargin() const { return m_margins.left(); }
    void setLeftMargin(double margin);
    double rightMargin() const { return m_margins.right(); }
    void setRightMargin(double margin);
    QMarginsF margins() const { return m_margins; }

    // How much the view is enlarged on paper (1 = one point per point).
    double scalingFactor() const { return m_scalingFactor; }
    void setScalingFactor(double factor);
    bool isHorizontallyCentered() const { return m_horizontallyCentered; }
    void setHorizontallyCentered(bool on) { m_horizontallyCentered = on; }
    bool isVerticallyCentered() const { return m_verticallyCentered; }
    void setVerticallyCentered(bool on) { m_verticallyCentered = on; }

    JobDisposition jobDisposition() const { return m_jobDisposition; }
    void setJobDisposition(JobDisposition disposition) { m_jobDisposition = disposition; }
    // Where a saved job goes.
    QString savePath() const { return m_savePath; }
    void setSavePath(const QString &path) { m_savePath = path; }
    bool printsHeaderAndFooter() const { return m_headerAndFooter; }
    void setPrintsHeaderAndFooter(bool on) { m_headerAndFooter = on; }
    // The printer of a printed job; null for the default printer.
    QString printerName() const { return m_printerName; }
    void setPrinterName(const QString &name) { m_printerName = name; }

    // The part of the paper the printer can reach, in points from the paper's
    // top left corner. A saved job reaches the whole paper; a printed one the
    // paper less the printer's own margins (those set with
    // setPrinterMargins, else the ones the printer reports, else none).
    QRectF imageablePageBounds() const;
    void setPrinterMargins(const std::optional<QMarginsF> &margins) { m_printerMargins = margins; }
    std::optional<QMarginsF> printerMargins() const { return m_printerMargins; }

    // The settings as a dictionary, and entries laid over them. Entries of an
    // unknown key or a wrong type are left out.
    QVariantMap dictionary() const;
    void addEntries(const QVariantMap &entries);

    bool operator==(const PrintInfo &other) const;
    bool operator!=(const PrintInfo &other) const { return !(*this == other); }

private:
    QSizeF m_paperSize;
    Orientation m_orientation = Orientation::Portrait;
    QMarginsF m_margins;
    double m_scalingFactor = 1.0;
    bool m_horizontallyCentered = true;
    bool m_verticallyCentered = true;
    JobDisposition m_jobDisposition = JobDisposition::Print;
    QString m_savePath;
    bool m_headerAndFooter = false;
    QString m_printerName;
    std::optional<QMarginsF> m_printerMargins;
};

} // namespace platform
