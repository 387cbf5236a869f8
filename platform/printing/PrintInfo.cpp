/*
 * Holds the settings of a print job as a value, keeps bad input out of them and works out which
 * part of the paper can be printed on. The numeric setters drop values that make no sense and keep
 * the old ones, and addEntries() goes through the same setters, so a dictionary cannot get round
 * these checks. Paper size and orientation are separate fields: changing the orientation may turn
 * the paper, but setting a size leaves the orientation alone. One shared instance, guarded by a
 * mutex, is handed out and replaced as whole copies.
 */
#include "platform/printing/PrintInfo.h"

#include <QPageLayout>
#include <QPageSize>
#include <cmath>
#include <mutex>

#include "platform/foundation/Locale.h"
#include "platform/printing/PrinterCalls.h"
#include "platform/printing/PrinterModule.h"

namespace platform {

// dictionary() writes under these keys and addEntries() reads them back. Their spelling also
// decides the order in which entries are applied, because QVariantMap iterates sorted by key.
const QString PrintInfo::PaperSizeKey = QStringLiteral("paperSize");
const QString PrintInfo::OrientationKey = QStringLiteral("orientation");
const QString PrintInfo::TopMarginKey = QStringLiteral("topMargin");
const QString PrintInfo::BottomMarginKey = QStringLiteral("bottomMargin");
const QString PrintInfo::LeftMarginKey = QStringLiteral("leftMargin");
const QString PrintInfo::RightMarginKey = QStringLiteral("rightMargin");
const QString PrintInfo::ScalingFactorKey = QStringLiteral("scalingFactor");
const QString PrintInfo::HorizontallyCenteredKey = QStringLiteral("horizontallyCentered");
const QString PrintInfo::VerticallyCenteredKey = QStringLiteral("verticallyCentered");
const QString PrintInfo::JobDispositionKey = QStringLiteral("jobDisposition");
const QString PrintInfo::SavePathKey = QStringLiteral("savePath");
const QString PrintInfo::HeaderAndFooterKey = QStringLiteral("headerAndFooter");
const QString PrintInfo::PrinterNameKey = QStringLiteral("printerName");

namespace {

// A margin is a finite length of zero or more; a paper is larger than nothing.
bool isLength(double value)
{
    return std::isfinite(value) && value >= 0;
}

// Whether the margins leave paper to draw on is the job's question; a margin
// itself only has to be a length.
double sanitizedMargin(double value, double fallback)
{
    // The setters pass the present margin as the fallback, so a negative, infinite or NaN value
    // changes nothing.
    return isLength(value) ? value : fallback;
}

QSizeF localePaperSize()
{
    const QString name = Locale::currentName();
    // Takes the part after the first underscore and cuts it to two letters, which drops an
    // encoding suffix: "en_US.UTF-8" gives "US.UTF-8" and then "US". A name without an underscore
    // gives an empty country and so A4.
    const QString country = name.section(QLatin1Char('_'), 1, 1).left(2);
    const bool letter = country == QLatin1String("US") || country == QLatin1String("CA");
    const QSize points = QPageSize(letter ? QPageSize::Letter : QPageSize::A4).sizePoints();
    return QSizeF(points);
}

// The optional stays empty until the settings are first asked for, so the locale is read then and
// not at program start.
struct SharedInfo {
    std::mutex mutex;
    std::optional<PrintInfo> info;
};

SharedInfo &shared()
{
    static SharedInfo instance;
    return instance;
}

// Text that reads as a number is accepted too, so "72" gives 72. Infinity and NaN are refused even
// though the conversion succeeds.
std::optional<double> doubleEntry(const QVariant &value)
{
    bool ok = false;
    const double d = value.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

} // namespace

// QMarginsF takes left, top, right, bottom, so 72 goes to the sides and 90 to top and bottom.
PrintInfo::PrintInfo()
    : m_paperSize(localePaperSize()), m_margins(72, 90, 72, 90)
{
}

// The copy is made while the lock is held. Changing it affects nobody else until it is passed to
// setSharedPrintInfo().
PrintInfo PrintInfo::sharedPrintInfo()
{
    SharedInfo &s = shared();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.info)
        s.info = PrintInfo();
    return *s.info;
}

void PrintInfo::setSharedPrintInfo(const PrintInfo &info)
{
    SharedInfo &s = shared();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.info = info;
}

// The size is stored as it lies and m_orientation is not adjusted, so a caller that changes both
// has to keep them in step.
void PrintInfo::setPaperSize(const QSizeF &size)
{
    if (!(std::isfinite(size.width()) && std::isfinite(size.height()) && size.width() > 0 && size.height() > 0))
        return;
    m_paperSize = size;
}

QString PrintInfo::paperName() const
{
    // Matching is done on a copy turned upright, so A4 lying at 842 × 595 is still found as A4.
    QSizeF portrait = m_paperSize;
    if (portrait.width() > portrait.height())
        portrait.transpose();
    const QPageSize::PageSizeId id = QPageSize::id(portrait, QPageSize::Point, QPageSize::FuzzyMatch);
    if (id == QPageSize::Custom)
        return QString();
    // A fuzzy match may still be a few points off; only a near-exact one counts.
    const QSizeF known = QPageSize(id).size(QPageSize::Point);
    if (std::abs(known.width() - portrait.width()) > 1.5 || std::abs(known.height() - portrait.height()) > 1.5)
        return QString();
    return QPageSize::key(id);
}

void PrintInfo::setOrientation(Orientation orientation)
{
    // An unchanged orientation leaves the paper as it lies, even if its sides disagree with it.
    if (orientation == m_orientation)
        return;
    m_orientation = orientation;
    const bool wide = m_paperSize.width() > m_paperSize.height();
    // Only a paper that lies the wrong way is turned: 612 × 792 becomes 792 × 612 for Landscape,
    // while one already wider than high stays. The margins keep their sides and do not turn with
    // the paper.
    if (wide != (orientation == Orientation::Landscape))
        m_paperSize.transpose();
}

void PrintInfo::setTopMargin(double margin)
{
    m_margins.setTop(sanitizedMargin(margin, m_margins.top()));
}

void PrintInfo::setBottomMargin(double margin)
{
    m_margins.setBottom(sanitizedMargin(margin, m_margins.bottom()));
}

void PrintInfo::setLeftMargin(double margin)
{
    m_margins.setLeft(sanitizedMargin(margin, m_margins.left()));
}

void PrintInfo::setRightMargin(double margin)
{
    m_margins.setRight(sanitizedMargin(margin, m_margins.right()));
}

void PrintInfo::setScalingFactor(double factor)
{
    // PrintOperation::pages() divides the printable size by this factor, so zero must not get in.
    if (std::isfinite(factor) && factor > 0)
        m_scalingFactor = factor;
}

QRectF PrintInfo::imageablePageBounds() const
{
    const QRectF paper(QPointF(0, 0), m_paperSize);
    if (m_jobDisposition == JobDisposition::Save)
        return paper;
    QMarginsF hardware;
    // Margins set beforehand win and spare the query. PrintOperation stores those of the chosen
    // printer here before it lays the job out again.
    if (m_printerMargins) {
        hardware = *m_printerMargins;
    } else {
        // Only a real printer has margins it cannot print on; asking it may
        // take a moment, but this is asked once per job.
        QSizeF portrait = m_paperSize;
        if (portrait.width() > portrait.height())
            portrait.transpose();
        // The printer gets the upright size and the orientation separately. Without printer calls
        // the margins stay zero and the whole paper counts as reachable.
        if (const PrinterCalls *printer = PrinterModule::calls())
            printer->minimumMargins(m_printerName, portrait, m_orientation == Orientation::Landscape, &hardware);
    }
    const QRectF bounds = paper.marginsRemoved(hardware);
    // Margins that use up the paper would leave an invalid rectangle, so the whole paper is
    // returned instead. Normally 18 points on each side of 612 × 792 leave 576 × 756 at (18, 18).
    return bounds.isValid() ? bounds : paper;
}

QVariantMap PrintInfo::dictionary() const
{
    // The enums are stored as plain ints, which addEntries() turns back. The printer margins are
    // not part of the dictionary, so a copy made through it lacks them.
    QVariantMap map;
    map.insert(PaperSizeKey, m_paperSize);
    map.insert(OrientationKey, int(m_orientation));
    map.insert(TopMarginKey, m_margins.top());
    map.insert(BottomMarginKey, m_margins.bottom());
    map.insert(LeftMarginKey, m_margins.left());
    map.insert(RightMarginKey, m_margins.right());
    map.insert(ScalingFactorKey, m_scalingFactor);
    map.insert(HorizontallyCenteredKey, m_horizontallyCentered);
    map.insert(VerticallyCenteredKey, m_verticallyCentered);
    map.insert(JobDispositionKey, int(m_jobDisposition));
    map.insert(SavePathKey, m_savePath);
    map.insert(HeaderAndFooterKey, m_headerAndFooter);
    map.insert(PrinterNameKey, m_printerName);
    return map;
}

void PrintInfo::addEntries(const QVariantMap &entries)
{
    // Sorted by key, "orientation" comes before "paperSize": the orientation may turn the old
    // paper, and a given size then replaces it without another turn. The size must therefore be
    // given as it lies, 842 × 595 for landscape A4.
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
        const QString &key = it.key();
        const QVariant &value = it.value();
        if (key == PaperSizeKey) {
            if (value.canConvert<QSizeF>())
                setPaperSize(value.toSizeF());
        } else if (key == OrientationKey) {
            // The value is compared before the cast, so 0.5 is dropped rather than cut to 0, and a
            // 2 cannot become an orientation that does not exist.
            if (const auto n = doubleEntry(value); n && (*n == 0 || *n == 1))
                setOrientation(Orientation(int(*n)));
        } else if (key == TopMarginKey) {
            if (const auto n = doubleEntry(value))
                setTopMargin(*n);
        } else if (key == BottomMarginKey) {
            if (const auto n = doubleEntry(value))
                setBottomMargin(*n);
        } else if (key == LeftMarginKey) {
            if (const auto n = doubleEntry(value))
                setLeftMargin(*n);
        } else if (key == RightMarginKey) {
            if (const auto n = doubleEntry(value))
                setRightMargin(*n);
        } else if (key == ScalingFactorKey) {
            if (const auto n = doubleEntry(value))
                setScalingFactor(*n);
        } else if (key == HorizontallyCenteredKey) {
            setHorizontallyCentered(value.toBool());
        } else if (key == VerticallyCenteredKey) {
            setVerticallyCentered(value.toBool());
        } else if (key == JobDispositionKey) {
            if (const auto n = doubleEntry(value); n && (*n == 0 || *n == 1))
                setJobDisposition(JobDisposition(int(*n)));
        } else if (key == SavePathKey) {
            setSavePath(value.toString());
        } else if (key == HeaderAndFooterKey) {
            setPrintsHeaderAndFooter(value.toBool());
        } else if (key == PrinterNameKey) {
            setPrinterName(value.toString());
        }
    }
}

bool PrintInfo::operator==(const PrintInfo &other) const
{
    // The printer margins count here although dictionary() omits them, so two settings with equal
    // dictionaries can still differ. A new field has to be added to this list by hand.
    return m_paperSize == other.m_paperSize && m_orientation == other.m_orientation && m_margins == other.m_margins
        && m_scalingFactor == other.m_scalingFactor && m_horizontallyCentered == other.m_horizontallyCentered
        && m_verticallyCentered == other.m_verticallyCentered && m_jobDisposition == other.m_jobDisposition
        && m_savePath == other.m_savePath && m_headerAndFooter == other.m_headerAndFooter
        && m_printerName == other.m_printerName && m_printerMargins == other.m_printerMargins;
}

} // namespace platform
