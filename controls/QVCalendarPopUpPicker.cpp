/*
 * Draws a month calendar and lets the mouse pick a day or turn the month. Two things are kept
 * apart: the chosen date, and the year and month on show, which the arrows change without touching
 * the choice. The grid always has 42 cells counted from firstShownDay, and drawing and hit testing
 * both take their rectangles from the same functions, so what is seen is what is clicked. Choosing
 * a day stores it first and then sends the control's action.
 */
#include "controls/QVCalendarPopUpPicker.h"

#include <QPainter>
#include <QPainterPath>
#include <memory>
#include <unicode/dtptngen.h>
#include <unicode/unistr.h>

#include "kit/ZVFonts.h"
#include "kit/ZVGraphics.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/DateComponents.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Locale.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Event.h"

using platform::Calendar;
using platform::Color;
using platform::Date;

namespace {

// The title and weekday rows take 36 points off the top of the content; the six day rows share
// what is left.
constexpr double TitleHeight = 20;
constexpr double WeekdayHeight = 16;
// Six rows are enough for any month: 31 days after at most 6 leading ones make 37, and the grid
// holds 42.
constexpr int Rows = 6;
constexpr int Columns = 7;

// The locale's pattern for a skeleton ("yMMMM" gives "MMMM y" in English and
// "MMMM y" or "y MMMM" elsewhere); the skeleton itself when ICU has none.
QString bestPattern(const char *skeleton)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(platform::Locale::current(), status));
    if (U_FAILURE(status) || !generator)
        return QString::fromLatin1(skeleton);
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton, -1, US_INV), status);
    if (U_FAILURE(status))
        return QString::fromLatin1(skeleton);
    // Both string types hold UTF-16, so the buffer can be reinterpreted. The length is passed
    // because the buffer need not end in a null, and QString copies the text before the ICU string
    // goes away.
    return QString(reinterpret_cast<const QChar *>(pattern.getBuffer()), pattern.length());
}

Color textColor()
{
    return Color::deviceRGB(59 / 255.0, 59 / 255.0, 59 / 255.0, 1);
}

} // namespace

QVCalendarPopUpPicker::QVCalendarPopUpPicker(const QRectF &frame) : Control(frame)
{
    setDateValue(platform::now());
}

QVCalendarPopUpPicker::~QVCalendarPopUpPicker() = default;

// Also turns the calendar to the date's month, dropping any month reached with the arrows. No
// action is sent from here; mouseDown does that itself.
void QVCalendarPopUpPicker::setDateValue(const Date &date)
{
    m_date = date;
    const platform::DateComponents c = Calendar().components(date);
    m_year = c.year.value_or(1970);
    m_month = c.month.value_or(1);
    setNeedsDisplay(true);
}

// Counts months from year 0, so that stepping over a year's end needs no special case. January
// 2024 with -1 gives 2024 * 12 + 0 - 1 = 24287, which is year 2023 and remainder 11, so month 12.
void QVCalendarPopUpPicker::showMonthOffset(int months)
{
    int index = m_year * 12 + (m_month - 1) + months;
    m_year = index / 12;
    m_month = index % 12 + 1;
    setNeedsDisplay(true);
}

Date QVCalendarPopUpPicker::firstShownDay() const
{
    const Calendar calendar;
    const Date first = calendar.date(m_year, m_month, 1).value_or(m_date);
    const int weekday = calendar.components(first).weekday.value_or(1);
    // The number of days to step back from the 1st to the start of its week. Adding 7 keeps it
    // from going negative: weekday 1 with weeks starting on 2 gives (1 - 2 + 7) % 7 = 6, and
    // weekday 4 gives 2.
    const int offset = (weekday - calendar.firstWeekday() + 7) % 7;
    return calendar.addingDays(first, -offset);
}

QString QVCalendarPopUpPicker::monthTitle() const
{
    const Date first = Calendar().date(m_year, m_month, 1).value_or(m_date);
    // A little past the start of the day, so that no time zone rule moves the
    // title into the month before.
    return platform::DateFormatter(bestPattern("yMMMM")).string(first + 3600);
}

// The names are formatted from the first seven days shown, so they start with the calendar's first
// weekday and match the columns below. The extra hour keeps each one clear of the day's start, as
// in the title.
QStringList QVCalendarPopUpPicker::weekdaySymbols() const
{
    const Calendar calendar;
    const platform::DateFormatter formatter(QStringLiteral("EEEEEE"));
    const Date first = firstShownDay();
    QStringList names;
    for (int i = 0; i < Columns; ++i)
        names.append(formatter.string(calendar.addingDays(first, i) + 3600));
    return names;
}

QRectF QVCalendarPopUpPicker::contentRect() const
{
    // The calendar sits 7 points right of and 7 points above the window's
    // content; what shows of it lies inside the background's rounded border.
    const QRectF b = bounds();
    // Bounds of 200 by 180 at the origin give a content of 184 by 159 at (1, 13).
    return QRectF(b.x() + 1, b.y() + 13, b.width() - 16, b.height() - 21);
}

QRectF QVCalendarPopUpPicker::previousMonthRect() const
{
    const QRectF c = contentRect();
    return QRectF(c.x(), c.y(), 18, TitleHeight);
}

QRectF QVCalendarPopUpPicker::nextMonthRect() const
{
    const QRectF c = contentRect();
    return QRectF(c.right() - 18, c.y(), 18, TitleHeight);
}

// A content of 154 by 156 makes cells of 22 by 20, since (156 - 36) / 6 = 20; row 2, column 3 then
// starts 66 right of and 76 below the content's origin. Sizes may be fractions.
QRectF QVCalendarPopUpPicker::cellRect(int row, int column) const
{
    const QRectF c = contentRect();
    const double width = c.width() / Columns;
    const double height = (c.height() - TitleHeight - WeekdayHeight) / Rows;
    return QRectF(c.x() + column * width, c.y() + TitleHeight + WeekdayHeight + row * height, width, height);
}

// Row 1, column 2 is the ninth day after the first one shown. With a chosen date at 14:30, the
// result is that day at 14:30 too.
Date QVCalendarPopUpPicker::dateInCell(int row, int column) const
{
    const Calendar calendar;
    const Date day = calendar.addingDays(firstShownDay(), row * Columns + column);
    // The day keeps the time of day of the chosen date.
    return day + (m_date - calendar.startOfDay(m_date));
}

// Both dates are taken to the start of their day, so the time of day cannot shift the count. Day
// 16 after the first shown is row 2, column 2. For a date outside the 42 days the outputs are left
// untouched.
bool QVCalendarPopUpPicker::cellForDate(const Date &date, int *row, int *column) const
{
    const Calendar calendar;
    const qint64 days = calendar.daysBetween(calendar.startOfDay(firstShownDay()), calendar.startOfDay(date));
    if (days < 0 || days >= Rows * Columns)
        return false;
    *row = int(days / Columns);
    *column = int(days % Columns);
    return true;
}

// A press on an arrow only turns the month and sends no action. A press on the title between them
// or on the weekday names hits no cell and does nothing.
void QVCalendarPopUpPicker::mouseDown(const platform::Event &event)
{
    if (!isEnabled())
        return;
    const QPointF p = convertPointFromView(event.locationInWindow(), nullptr);
    if (previousMonthRect().contains(p)) {
        showMonthOffset(-1);
        return;
    }
    if (nextMonthRect().contains(p)) {
        showMonthOffset(1);
        return;
    }
    for (int row = 0; row < Rows; ++row) {
        for (int column = 0; column < Columns; ++column) {
            if (!cellRect(row, column).contains(p))
                continue;
            // Picking a grey day also turns the calendar to that day's month. The date is set
            // before the action goes out, so a receiver that asks for it gets the new one.
            setDateValue(dateInCell(row, column));
            sendAction();
            return;
        }
    }
}

void QVCalendarPopUpPicker::drawRect(const QRectF &dirtyRect)
{
    platform::GraphicsContext *context = platform::GraphicsContext::current();
    if (!context || !context->painter()) {
        Control::drawRect(dirtyRect);
        return;
    }
    QPainter *painter = context->painter();
    // The pen, brush and antialiasing set below are undone by the restore at the end, before the
    // base class draws.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const Color text = textColor();
    const Color grey = Color::deviceRGB(150 / 255.0, 160 / 255.0, 172 / 255.0, 1);
    const Color blue = Color::deviceRGB(61 / 255.0, 120 / 255.0, 184 / 255.0, 1);

    // Title and the arrows either side of it.
    const QRectF c = contentRect();
    ZVGraphics::drawText(monthTitle(), QRectF(c.x(), c.y() + 2, c.width(), TitleHeight - 2),
                         ZVFonts::helveticaBoldWithSize(11), 2, text, Color::white(), 1);
    painter->setPen(Qt::NoPen);
    painter->setBrush(grey.toQColor());
    for (int side = 0; side < 2; ++side) {
        const QRectF r = side == 0 ? previousMonthRect() : nextMonthRect();
        const QPointF m = r.center() + QPointF(0, 1);
        QPainterPath arrow;
        if (side == 0) {
            arrow.moveTo(m.x() + 2.5, m.y() - 4);
            arrow.lineTo(m.x() - 2.5, m.y());
            arrow.lineTo(m.x() + 2.5, m.y() + 4);
        } else {
            arrow.moveTo(m.x() - 2.5, m.y() - 4);
            arrow.lineTo(m.x() + 2.5, m.y());
            arrow.lineTo(m.x() - 2.5, m.y() + 4);
        }
        arrow.closeSubpath();
        painter->drawPath(arrow);
    }

    // Weekdays over a hairline.
    const QStringList weekdays = weekdaySymbols();
    for (int column = 0; column < Columns && column < weekdays.size(); ++column) {
        // Row 0 is used only for the column's left edge and width, which keeps the names aligned
        // with the days.
        const QRectF cell = cellRect(0, column);
        ZVGraphics::drawText(weekdays.at(column), QRectF(cell.x(), c.y() + TitleHeight, cell.width(), WeekdayHeight),
                             ZVFonts::helveticaWithSize(9), 2, grey, Color(), 0);
    }
    painter->fillRect(QRectF(c.x() + 2, c.y() + TitleHeight + WeekdayHeight - 1, c.width() - 4, 1),
                      QColor(213, 218, 223));

    // Days: the chosen one on a blue mark, today's in blue, the neighbouring
    // months' in grey.
    const Calendar calendar;
    // Stays at -1 when the chosen date is not among the days shown, for instance after turning
    // several months; no cell matches then and no mark is drawn. Today's position works the same
    // way.
    int chosenRow = -1;
    int chosenColumn = -1;
    cellForDate(m_date, &chosenRow, &chosenColumn);
    int todayRow = -1;
    int todayColumn = -1;
    cellForDate(platform::now(), &todayRow, &todayColumn);
    const platform::Font dayFont = ZVFonts::helveticaWithSize(10);
    for (int row = 0; row < Rows; ++row) {
        for (int column = 0; column < Columns; ++column) {
            const QRectF cell = cellRect(row, column);
            const platform::DateComponents day = calendar.components(dateInCell(row, column));
            // Comparing the month without the year is enough, as 42 days in a row cannot reach the
            // same month of another year.
            const bool inMonth = day.month.value_or(0) == m_month;
            const bool chosen = row == chosenRow && column == chosenColumn;
            // Later choices win: today's blue replaces the text colour or grey, and the chosen
            // day's white replaces both, so a chosen today remains readable on its blue mark.
            Color color = inMonth ? text : grey;
            if (row == todayRow && column == todayColumn)
                color = blue;
            if (chosen) {
                painter->setBrush(blue.toQColor());
                painter->drawRoundedRect(cell.adjusted(1.5, 0.5, -1.5, -0.5), 3, 3);
                color = Color::white();
            }
            ZVGraphics::drawText(QString::number(day.day.value_or(0)), cell.adjusted(0, 2, 0, 0), dayFont, 2, color,
                                 Color(), 0);
        }
    }
    painter->restore();
    Control::drawRect(dirtyRect);
}
