#include "controls/QVDatePicker.h"

#include "platform/store/TypedValues.h"

#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QPointer>

#include "controls/QVCalendarPopUpWindow.h"
#include "kit/ZVButton.h"
#include "kit/ZVConvert.h"
#include "kit/ZVDatePicker.h"
#include "kit/ZVFonts.h"
#include "kit/ZVGraphics.h"
#include "kit/ZVImage.h"
#include "kit/ZVLabel.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Window.h"

using platform::Color;
using platform::Image;

namespace {

QVCalendarPopUpWindow *sharedCalendar = nullptr;

void deleteSharedCalendar()
{
    delete sharedCalendar;
    sharedCalendar = nullptr;
}

Color fieldTextColor()
{
    return Color::deviceRGB(59 / 255.0, 59 / 255.0, 59 / 255.0, 1);
}

} // namespace

QVCalendarPopUpWindow *QVDatePicker::calendarPopUp()
{
    return sharedCalendar;
}

QVDatePicker::QVDatePicker(const QRectF &frame)
    : platform::View(frame), m_dateChangedActions(std::make_unique<ZVActionList>())
{
    if (!sharedCalendar) {
        // Kept for the life of the process, and let go with the application.
        sharedCalendar = QVCalendarPopUpWindow::popUpWindow();
        qAddPostRoutine(deleteSharedCalendar);
    }
    const double w = frame.width();
    const double h = frame.height();

    m_background = new ZVImage(QRectF(0, 0, w, h));
    m_background->setAutoresizingMask(WidthSizable | HeightSizable);

    m_button = new ZVButton(QRectF(w - 18, 3, 15, 15));
    m_button->setAutoresizingMask(MinXMargin | MaxYMargin);
    m_button->setImage(Image::named(QStringLiteral("whiteStyleCalendar.png")));
    m_button->clickActions()->addTarget(this, &QVDatePicker::calendarClicked);

    m_picker = new ZVDatePicker(QRectF(0, 0, w - 21, 27));
    m_picker->setAutoresizingMask(WidthSizable | MaxXMargin);
    m_picker->setBezeled(false);
    m_picker->setDrawsBackground(false);
    m_picker->setFont(ZVFonts::helveticaWithSize(12));
    m_picker->setTextColor(fieldTextColor());
    m_picker->editor()->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_picker->mouseDownActions()->addTarget(this, &QVDatePicker::calendarClicked);
    m_picker->resignActiveActions()->addTarget(this, &QVDatePicker::calendarHide);
    m_picker->enterPressedActions()->addTarget(this, &QVDatePicker::calendarPicked);
    m_picker->escPressedActions()->addTarget(this, &QVDatePicker::calendarHide);
    QPointer<QVDatePicker> self(this);
    QObject::connect(m_picker->editor(), &QDateTimeEdit::dateTimeChanged, this, [self] {
        // The editor also reports when it settles its text on a key or on
        // losing the keyboard; only a new date counts as the user's change.
        if (self && !self->m_settingDate && self->m_picker->dateValue() != self->m_fieldDate) {
            self->m_fieldDate = self->m_picker->dateValue();
            self->dateChanged(self->m_picker);
        }
    });

    m_nonEditableLabel = new ZVLabel(QRectF(7, 1, w - 14, h));
    m_nonEditableLabel->setAutoresizingMask(WidthSizable | HeightSizable);
    m_nonEditableLabel->setFont(ZVFonts::helveticaWithSize(12));
    m_nonEditableLabel->setColor(fieldTextColor());
    m_nonEditableLabel->setShadowColor(Color());
    m_nonEditableLabel->setHorizontalAlignment(0);
    m_nonEditableLabel->setHidden(true);

    addSubview(m_background);
    addSubview(m_button);
    addSubview(m_picker);
    addSubview(m_nonEditableLabel);
}

// The calendar's action on this picker holds it weakly and does nothing once
// it is gone.
QVDatePicker::~QVDatePicker() = default;

void QVDatePicker::setDateChangedActions(std::unique_ptr<ZVActionList> list)
{
    m_dateChangedActions = list ? std::move(list) : std::make_unique<ZVActionList>();
}

void QVDatePicker::setDate(const platform::Date &date)
{
    const platform::Date shown = m_fieldDate;
    m_date = date;
    m_settingDate = true;
    m_picker->setDateValue(date);
    m_fieldDate = m_picker->dateValue();
    m_settingDate = false;
    // The calendar open under this field selects the field's date while
    // nothing was picked in it: the date another program gave the field is
    // what Return or a click on the selected day keeps, never the one the
    // calendar opened on.
    QVCalendarPopUpWindow *calendar = sharedCalendar;
    if (calendar && calendar->isVisible() && calendar->ownerView() == this && calendar->selectedDate() == shown)
        calendar->setSelectedDate(m_fieldDate);
    updateNonEditbleLabel();
    setNeedsDisplay(true);
}

platform::Date QVDatePicker::date() const
{
    return m_picker->dateValue();
}

void QVDatePicker::setEditable(bool editable)
{
    m_editable = editable;
    m_button->setHidden(!editable);
    m_picker->setHidden(!editable);
    m_nonEditableLabel->setHidden(editable);
    updateNonEditbleLabel();
    setNeedsDisplay(true);
}

void QVDatePicker::updateNonEditbleLabel()
{
    m_nonEditableLabel->setText(ZVConvert::dateDescriptionFromObject(QVariant::fromValue(m_picker->dateValue()),
                                                                     ZVConvert::DateStyle::Medium));
}

void QVDatePicker::calendarClicked(QObject *)
{
    if (platform::Window *w = window())
        w->makeFirstResponder(m_picker);
    showCalendar();
}

void QVDatePicker::showCalendar()
{
    platform::Window *w = window();
    QVCalendarPopUpWindow *calendar = sharedCalendar;
    if (!w || !calendar)
        return;
    calendar->setIgnoreRect(m_picker->convertRectToView(m_picker->bounds(), nullptr));
    // The bottom-left corner of this view on the screen; the calendar hangs
    // from 5 points above it, 3 points further left.
    const QPointF anchor = w->convertPointToScreen(convertPointToView(QPointF(0, 0), nullptr));
    const QRectF frame(anchor.x() - 3, anchor.y() - 5, QVCalendarPopUpWindow::Width, QVCalendarPopUpWindow::Height);
    calendar->setSelectedDate(m_picker->dateValue());
    calendar->dateChangedActions()->clearActions();
    calendar->dateChangedActions()->addTarget(this, &QVDatePicker::calendarPicked);
    // The one calendar belongs to the field that shows it now.
    calendar->setOwnerView(this);
    calendar->showInFrame(frame);
}

void QVDatePicker::dateChanged(QObject *)
{
    if (sharedCalendar)
        sharedCalendar->setSelectedDate(m_picker->dateValue());
    m_dateChangedActions->inform(this);
}

void QVDatePicker::calendarPicked(QObject *)
{
    QPointer<QVDatePicker> self(this);
    const platform::Date shown = m_fieldDate;
    // The field settles its text as it loses the keyboard; that is part of
    // this commit, which is told once below.
    m_settingDate = true;
    if (platform::Window *w = window())
        w->makeFirstResponder(nullptr);
    if (!self)
        return;
    m_settingDate = false;
    if (sharedCalendar)
        setDate(sharedCalendar->selectedDate());
    // Return on the date shown is no pick: its listeners write nothing.
    platform::ShownValues unchanged(m_picker->dateValue() == shown);
    m_dateChangedActions->inform(this);
}

void QVDatePicker::calendarHide(QObject *)
{
    if (sharedCalendar)
        sharedCalendar->orderOut();
}

void QVDatePicker::updateBackground()
{
    const QSizeF size = bounds().size();
    auto part = [](const char *name) { return Image::named(QString::fromLatin1(name)); };
    m_background->setImage(ZVGraphics::imageFromTopLeftImage(
        part("textboxTopLeft.png"), part("textboxTopCenter.png"), part("textboxTopRight.png"),
        part("textboxMiddleLeft.png"), part("textboxMiddleCenter.png"), part("textboxMiddleRight.png"),
        part("textboxBottomLeft.png"), part("textboxBottomCenter.png"), part("textboxBottomRight.png"), size,
        m_background->isFlipped()));
}

void QVDatePicker::drawRect(const QRectF &dirtyRect)
{
    if (m_drawsBackground) {
        // Made again only for another size or orientation: a new picture asks
        // for another drawing, which would make it again, for ever.
        const QSizeF size = bounds().size();
        const bool flipped = m_background->isFlipped();
        if (!m_backgroundMade || size != m_backgroundSize || flipped != m_backgroundFlipped) {
            updateBackground();
            m_backgroundMade = true;
            m_backgroundSize = size;
            m_backgroundFlipped = flipped;
        }
    } else {
        m_background->setImage(Image());
        m_backgroundMade = false;
    }
    View::drawRect(dirtyRect);
}
