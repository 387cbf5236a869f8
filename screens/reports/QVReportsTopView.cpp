#include "screens/reports/QVReportsTopView.h"

#include <algorithm>

#include <QPainter>
#include <cmath>

#include "controls/QVBlueDatePicker.h"
#include "controls/QVBluePopUp.h"
#include "kit/QVGrayLabel.h"
#include "kit/ZVDate.h"
#include "platform/foundation/StringTable.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "screens/reports/QVReportsController.h"

using platform::Date;

namespace {

// Where the row of criteria sits in the bar (whose coordinates count from
// its bottom), where its two lines go when it must break, and the least room
// kept at the bar's edges.
constexpr double RowY = 20;
constexpr double UpperLineY = 34;
constexpr double LowerLineY = 7;
constexpr double EdgeMargin = 10;

QVGrayLabel *caption(const char *text, const QRectF &frame)
{
    auto *label = new QVGrayLabel(frame);
    label->setText(platform::localized(QString::fromLatin1(text)));
    label->setAutoresizingMask(platform::View::MaxXMargin | platform::View::MaxYMargin);
    return label;
}

QVariantList asItems(const QList<platform::MenuItem *> &items)
{
    QVariantList list;
    for (platform::MenuItem *item : items)
        list.append(QVariant::fromValue(static_cast<QObject *>(item)));
    return list;
}

int tagOfSelected(QVBluePopUp *popUp)
{
    platform::MenuItem *item = popUp->menu()->itemAtIndex(int(popUp->selectedIndex()));
    return item ? item->tag() : -1;
}

// Halves away from zero, in single precision, as the bar has always rounded.
double roundedPoint(double value)
{
    return double(std::round(float(value)));
}

// The last day of a period that ends (exclusively) at the midnight given.
Date lastDayBefore(const Date &end)
{
    return Date::fromDateTime(end.toDateTime().toLocalTime().addDays(-1));
}

} // namespace

QVReportsTopView::QVReportsTopView(const QRectF &frame) : QVInfoTopView(frame)
{
    m_typeLabel = caption("Type", QRectF(30, 20, 49, 20));
    addSubview(m_typeLabel);
    m_reportType = new QVBluePopUp(QRectF(90, 20, 150, 21));
    {
        const QList<platform::MenuItem *> items = QVReportsController::reportsTypesMenuItems();
        m_reportType->setItems(asItems(items));
        qDeleteAll(items);
    }
    m_reportType->setSelectedIndex(0);
    m_reportType->valueChangedActions()->addTarget(this, &QVReportsTopView::reportChanged);
    addSubview(m_reportType);

    m_timeLabel = caption("Date", QRectF(240, 20, 49, 20));
    addSubview(m_timeLabel);
    m_timePeriod = new QVBluePopUp(QRectF(330, 20, 150, 21));
    {
        const QList<platform::MenuItem *> items = QVReportsController::periodsMenuItems();
        m_timePeriod->setItems(asItems(items));
        qDeleteAll(items);
    }
    m_timePeriod->setSelectedIndex(0);
    m_timePeriod->valueChangedActions()->addTarget(this, &QVReportsTopView::timePeriodChanged);
    addSubview(m_timePeriod);

    m_fromLabel = caption("From", QRectF(480, 20, 49, 20));
    addSubview(m_fromLabel);
    m_dateFrom = new QVBlueDatePicker(QRectF(570, 20, 150, 21));
    m_dateFrom->dateChangedActions()->addTarget(this, &QVReportsTopView::dateFromChanged);
    addSubview(m_dateFrom);

    m_toLabel = caption("To", QRectF(670, 20, 49, 20));
    addSubview(m_toLabel);
    m_dateTo = new QVBlueDatePicker(QRectF(760, 20, 150, 21));
    m_dateTo->dateChangedActions()->addTarget(this, &QVReportsTopView::dateToChanged);
    addSubview(m_dateTo);

    setMaxFieldWidth(250);
    setSpacing(10);
    setSmallSpacing(5);
}

QVReportsTopView::~QVReportsTopView() = default;

int QVReportsTopView::selectedReportType() const
{
    return tagOfSelected(m_reportType);
}

int QVReportsTopView::selectedTimePeriod() const
{
    return tagOfSelected(m_timePeriod);
}

void QVReportsTopView::doResize(double factor)
{
    const auto resize = [this, factor](platform::View *field, double extra) {
        QRectF f = field->frame();
        double width = roundedPoint((f.width() + extra) * factor);
        if (width > maxFieldWidth())
            width = maxFieldWidth();
        else if (width < 117)
            width = 117;
        f.setWidth(width - extra);
        field->setFrame(f);
    };
    resize(m_reportType, 0);
    resize(m_timePeriod, 0);
    resize(m_dateFrom, 9);
    resize(m_dateTo, 9);
}

void QVReportsTopView::adjustPositions()
{
    const QList<platform::View *> row = {m_typeLabel, m_reportType, m_timeLabel, m_timePeriod,
                                         m_fromLabel, m_dateFrom,   m_toLabel,   m_dateTo};
    // Lays out captions and fields from `first` to `last` (inclusive) on one
    // line at `y`, centred a little left of the middle but never beyond
    // the bar's left edge.
    const auto place = [this, &row](qsizetype first, qsizetype last, double y) {
        double width = 0;
        for (qsizetype i = first; i <= last; ++i)
            width += row[i]->frame().width() + (i == last ? 0 : (i % 2 == 0 ? smallSpacing() : spacing()));
        double x = std::max(EdgeMargin, roundedPoint((bounds().width() - width) / 2) - 30);
        for (qsizetype i = first; i <= last; ++i) {
            QRectF f = row[i]->frame();
            f.moveLeft(x);
            f.moveTop(y);
            row[i]->setFrame(f);
            // Captions sit close to their fields; fields keep apart from the
            // next caption.
            x += f.width() + (i % 2 == 0 ? smallSpacing() : spacing());
        }
    };
    double total = 4 * smallSpacing() + 3 * spacing();
    for (platform::View *view : row)
        total += view->frame().width();
    // A bar too narrow for the whole row (a narrow window) puts the dates
    // under the report and its period rather than cutting them off.
    if (total + 2 * EdgeMargin <= bounds().width()) {
        place(0, row.size() - 1, RowY);
    } else {
        place(0, 3, UpperLineY);
        place(4, row.size() - 1, LowerLineY);
    }
}

void QVReportsTopView::resizeSubviewsWithOldSize(const QSizeF &oldSize)
{
    QVInfoTopView::resizeSubviewsWithOldSize(oldSize);
    if (oldSize.width() > 700)
        doResize(bounds().width() / oldSize.width());
    adjustPositions();
}

void QVReportsTopView::drawRect(const QRectF &)
{
    platform::GraphicsContext *context = platform::GraphicsContext::current();
    if (!context)
        return;
    const QRectF b = bounds();
    context->painter()->fillRect(b, QColor(115, 132, 146));
    const platform::Image line = platform::Image::named(QStringLiteral("paperLine.png"));
    const double width = line.size().width();
    if (!line || width <= 0)
        return;
    // Along the bar's lower edge (its coordinates run upwards).
    for (double x = 0; x < b.width(); x += width)
        line.drawInRect(QRectF(QPointF(x, 0), line.size()), QRectF(), platform::CompositingOperation::SourceOver, 1.0,
                        false);
}

void QVReportsTopView::reportChanged(QObject *)
{
    const int type = selectedReportType();
    if (type >= 1 && type <= 5 && m_reportsController)
        m_reportsController->setCurrentReport(type);
}

void QVReportsTopView::timePeriodChanged(QObject *sender)
{
    QVariantMap period;
    switch (selectedTimePeriod()) {
    case 1: period = ZVDate::lastYear(); break;
    case 2: period = ZVDate::lastMonth(); break;
    case 3: period = ZVDate::lastWeek(); break;
    case 4: period = ZVDate::yesterday(); break;
    case 5: period = ZVDate::today(); break;
    case 6: period = ZVDate::thisWeek(); break;
    case 7: period = ZVDate::thisMonth(); break;
    case 8: period = ZVDate::thisYear(); break;
    case 9: period = ZVDate::nextWeek(); break;
    case 10: period = ZVDate::nextMonth(); break;
    case 11: period = ZVDate::nextYear(); break;
    default: break;
    }
    if (!period.isEmpty()) {
        m_dateFrom->setDate(period.value(QStringLiteral("start")).value<Date>());
        // The picker shows the period's last day; the report adds the rest
        // of that day itself.
        m_dateTo->setDate(lastDayBefore(period.value(QStringLiteral("end")).value<Date>()));
    }
    reportChanged(sender);
}

void QVReportsTopView::dateFromChanged(QObject *sender)
{
    if (m_dateFrom->date() > m_dateTo->date())
        m_dateTo->setDate(ZVDate::dateByAddingOneMonth(m_dateFrom->date()));
    reportChanged(sender);
}

void QVReportsTopView::dateToChanged(QObject *sender)
{
    if (m_dateTo->date() < m_dateFrom->date())
        m_dateFrom->setDate(ZVDate::dateBySubtractingOneMonth(m_dateTo->date()));
    reportChanged(sender);
}
