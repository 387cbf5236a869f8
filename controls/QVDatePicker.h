#pragma once

#include <memory>

#include "kit/ZVActionList.h"
#include "platform/foundation/Date.h"
#include "platform/ui/View.h"

class QVCalendarPopUpWindow;
class ZVButton;
class ZVDatePicker;
class ZVImage;
class ZVLabel;

// The application's single-line date field: an editable date with a small
// calendar button at its right end. A click on the button or into the field
// opens the shared calendar window under the field; a day picked there, or
// Return or keypad Enter in the field, commits the date and tells
// dateChangedActions. Every edit typed into the field tells them at once too.
// When not editable, field and button hide and a label shows the date in the
// locale's medium style.
//
// The view is unflipped (y counts from the bottom), as its layout is given.
class QVDatePicker : public platform::View {
    Q_OBJECT
public:
    explicit QVDatePicker(const QRectF &frame = QRectF());
    ~QVDatePicker() override;

    // The calendar window every date picker shares; none before the first
    // date picker is made.
    static QVCalendarPopUpWindow *calendarPopUp();

    // Shows the date and tells nobody; the calendar open under the field
    // selects it too, unless another day was picked in it meanwhile.
    void setDate(const platform::Date &date);
    // The field's date as it stands, typing included.
    platform::Date date() const;
    bool editable() const { return m_editable; }
    void setEditable(bool editable);
    bool drawsBackground() const { return m_drawsBackground; }
    void setDrawsBackground(bool draws) { m_drawsBackground = draws; }

    ZVActionList *dateChangedActions() const { return m_dateChangedActions.get(); }
    void setDateChangedActions(std::unique_ptr<ZVActionList> list);
    ZVDatePicker *picker() const { return m_picker; }
    ZVButton *button() const { return m_button; }
    ZVLabel *nonEditableLabel() const { return m_nonEditableLabel; }
    ZVImage *background() const { return m_background; }

    void updateNonEditbleLabel();
    void calendarClicked(QObject *sender);
    void showCalendar();
    void dateChanged(QObject *sender);
    void calendarPicked(QObject *sender);
    void calendarHide(QObject *sender);

    void drawRect(const QRectF &dirtyRect) override;

protected:
    // The background's picture for the bounds (the nine-part text box here).
    virtual void updateBackground();

private:
    bool m_editable = true;
    bool m_drawsBackground = true;
    // What the background picture was last made for.
    bool m_backgroundMade = false;
    QSizeF m_backgroundSize;
    bool m_backgroundFlipped = false;
    // Set while the date is given from outside, so that the field's change
    // does not count as the user's.
    bool m_settingDate = false;
    platform::Date m_date;
    // The field's date last heard of, typed or given.
    platform::Date m_fieldDate;
    std::unique_ptr<ZVActionList> m_dateChangedActions;
    ZVDatePicker *m_picker = nullptr;
    ZVButton *m_button = nullptr;
    ZVLabel *m_nonEditableLabel = nullptr;
    ZVImage *m_background = nullptr;
};
