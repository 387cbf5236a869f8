#pragma once

#include <QString>

#include "platform/foundation/Date.h"
#include "platform/ui/Control.h"

// The month calendar of the calendar pop-up: a title with the month and year
// and arrows to the months before and after, the weekdays' short names, and
// six weeks of days starting on the locale's first weekday. A click on a day
// chooses it (keeping the time of day of the date shown) and sends the
// control's action; a click on an arrow only turns the month.
//
// Month and weekday names, the order of month and year in the title and the
// first weekday come from ICU in the user's locale.
class QVCalendarPopUpPicker : public platform::Control {
    Q_OBJECT
public:
    explicit QVCalendarPopUpPicker(const QRectF &frame = QRectF());
    ~QVCalendarPopUpPicker() override;

    bool isFlipped() const override { return true; }

    platform::Date dateValue() const { return m_date; }
    // Chooses the date and shows its month.
    void setDateValue(const platform::Date &date);

    // The month shown (1-12) and its year.
    int shownYear() const { return m_year; }
    int shownMonth() const { return m_month; }
    // Turns the shown month by the given number of months.
    void showMonthOffset(int months);

    // The title of the shown month ("December 2026" in "en_US").
    QString monthTitle() const;
    // The short names of the weekdays in the order the grid shows them.
    QStringList weekdaySymbols() const;

    // Where things are drawn, in the control's coordinates.
    QRectF contentRect() const;
    QRectF previousMonthRect() const;
    QRectF nextMonthRect() const;
    // The cell of a day of the shown grid (row 0-5, column 0-6), and the
    // day it shows.
    QRectF cellRect(int row, int column) const;
    platform::Date dateInCell(int row, int column) const;
    // The cell showing the day of the date, if the grid shows it.
    bool cellForDate(const platform::Date &date, int *row, int *column) const;

    void mouseDown(const platform::Event &event) override;
    void drawRect(const QRectF &dirtyRect) override;

private:
    platform::Date firstShownDay() const;

    platform::Date m_date;
    int m_year = 1970;
    int m_month = 1;
};
