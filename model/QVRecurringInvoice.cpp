#include "model/QVRecurringInvoice.h"

#include "model/QVClient.h"
#include "model/QVContextDatabase.h"
#include "model/QVCurrency.h"
#include "model/QVDatabase.h"
#include "model/QVDocumentService.h"
#include "model/QVModelServices.h"
#include "model/QVPreferences.h"
#include "model/QVValueAccess.h"

#include "kit/ZVConvert.h"
#include "kit/ZVDate.h"
#include "kit/ZVFunctions.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/StringTable.h"
#include "platform/services/CalendarStore.h"

namespace {
const QString kRepeatInterval = QStringLiteral("repeatInterval");
const QString kReminderType = QStringLiteral("reminderType");
const QString kReminderValue = QStringLiteral("reminderValue");
const QString kCreateAutomatically = QStringLiteral("createAutomatically");
const QString kEventUID = QStringLiteral("eventUID");

using platform::CalendarStoreEvent;

// The alarm offsets of the reminder types 1 to 7, in seconds from the start.
qint64 reminderOffset(qint64 type)
{
    switch (type) {
    case 1:
        return -604800;
    case 2:
        return -172800;
    case 3:
        return -86400;
    case 5:
        return 86400;
    case 6:
        return 172800;
    case 7:
        return 604800;
    default:
        return 0;
    }
}

// The repetition of the event of each repeat interval; none for others.
void setRepetition(CalendarStoreEvent &event, qint64 repeatInterval)
{
    struct Rule {
        CalendarStoreEvent::Frequency frequency;
        int interval;
    };
    static const Rule rules[] = {
        {CalendarStoreEvent::Frequency::Daily, 1},   {CalendarStoreEvent::Frequency::Weekly, 1},
        {CalendarStoreEvent::Frequency::Weekly, 2},  {CalendarStoreEvent::Frequency::Weekly, 4},
        {CalendarStoreEvent::Frequency::Monthly, 1}, {CalendarStoreEvent::Frequency::Monthly, 2},
        {CalendarStoreEvent::Frequency::Monthly, 3}, {CalendarStoreEvent::Frequency::Monthly, 6},
        {CalendarStoreEvent::Frequency::Yearly, 1},
    };
    if (repeatInterval < 1 || repeatInterval > 9)
        return;
    event.frequency = rules[repeatInterval - 1].frequency;
    event.interval = rules[repeatInterval - 1].interval;
}

// Noon of the date's day in the calendar's zone: the event keeps a stated
// hour on the invoice's day, not the time of day the date was taken at.
platform::Date noonOfDay(platform::Date date, const platform::Calendar &calendar)
{
    const platform::DateComponents day = calendar.components(date);
    platform::DateComponents noon;
    noon.year = day.year;
    noon.month = day.month;
    noon.day = day.day;
    noon.hour = 12;
    return calendar.date(noon).value_or(date);
}

// Monthly and yearly invoices move on from the date of the last one, so a day
// past the end of a shorter month stays where that month put it (31 January,
// 28 February, 28 March, ...), where a rule on the 31st would skip February
// and others would go to its last day. The event follows the invoices: its
// rule repeats on the day the dates settle on, and the dates before that
// are extra occurrences in place of the rule's own of those months.
void followSchedule(CalendarStoreEvent &event, platform::Date date, qint64 repeatInterval,
                    const platform::Calendar &calendar)
{
    int months = 0;
    if (event.frequency == CalendarStoreEvent::Frequency::Monthly)
        months = event.interval;
    else if (event.frequency == CalendarStoreEvent::Frequency::Yearly)
        months = 12 * event.interval;
    if (months <= 0)
        return;
    // Eight years hold a leap day and every round of months an interval
    // visits; the day can only fall, and has settled by then.
    const int steps = 8 * 12 / months;
    QList<platform::Date> dates{date};
    for (int i = 0; i < steps; ++i)
        dates.append(QVDatabase::dateByAddingRepeatInterval(dates.last(), repeatInterval));
    const int settled = calendar.components(dates.last()).day.value_or(0);
    if (settled == 0 || calendar.components(date).day == settled)
        return;
    event.monthDay = settled;
    for (qsizetype k = 1; k < dates.size() && calendar.components(dates[k]).day != settled; ++k) {
        event.extraStarts.append(noonOfDay(dates[k], calendar));
        platform::DateComponents ruleDay = calendar.components(dates[k]);
        ruleDay.day = settled;
        ruleDay.hour = 12;
        ruleDay.minute = 0;
        ruleDay.second = 0;
        ruleDay.weekday.reset();
        ruleDay.weekOfYear.reset();
        ruleDay.yearForWeekOfYear.reset();
        if (const std::optional<platform::Date> except = calendar.date(ruleDay))
            event.exceptStarts.append(*except);
    }
}

// The settings of the document that owns the context, or null.
QVPreferences *documentPreferences(platform::Context *context)
{
    QVDocumentService *document = QVModelServices::documentByContext(context);
    return document ? document->preferences() : nullptr;
}

} // namespace

QVRecurringInvoice::QVRecurringInvoice() = default;

std::optional<qint64> QVRecurringInvoice::repeatInterval() const { return QVValueAccess::integer(this, kRepeatInterval); }
void QVRecurringInvoice::setRepeatInterval(const std::optional<qint64> &repeatInterval)
{
    QVValueAccess::setInteger(this, kRepeatInterval, repeatInterval);
}
std::optional<qint64> QVRecurringInvoice::reminderType() const { return QVValueAccess::integer(this, kReminderType); }
void QVRecurringInvoice::setReminderType(const std::optional<qint64> &reminderType)
{
    QVValueAccess::setInteger(this, kReminderType, reminderType);
}
QString QVRecurringInvoice::reminderValue() const { return QVValueAccess::string(this, kReminderValue); }
void QVRecurringInvoice::setReminderValue(const QString &reminderValue)
{
    QVValueAccess::setString(this, kReminderValue, reminderValue);
}
std::optional<bool> QVRecurringInvoice::createAutomatically() const
{
    return QVValueAccess::boolean(this, kCreateAutomatically);
}
void QVRecurringInvoice::setCreateAutomatically(const std::optional<bool> &createAutomatically)
{
    QVValueAccess::setBoolean(this, kCreateAutomatically, createAutomatically);
}

void QVRecurringInvoice::awakeFromInsert()
{
    QVInvoice::awakeFromInsert();
    setReminderType(0);
    setRepeatInterval(5);
}

bool QVRecurringInvoice::isOverdue() const
{
    const std::optional<platform::Date> next = date();
    return next && ZVDate::daysFromToday(next) <= 0;
}

QVInvoice *QVRecurringInvoice::createInvoice()
{
    QVDocumentService *document = QVModelServices::documentByContext(managedObjectContext());
    QVDatabase *database = document ? document->database() : nullptr;
    if (!database || !database->context())
        return nullptr;
    return database->createInvoiceFromRecurringCopyDictionary(database->copyDictionaryForObject(this));
}

QString QVRecurringInvoice::iCalEventTitle() const
{
    QString title = platform::localized(QStringLiteral("Send Invoice"));
    if (!ZVFunctions::isEmptyString(identification()))
        title = QStringLiteral("%1 %2").arg(title, identification());
    if (const QVClient *owner = client()) {
        if (!title.isEmpty())
            title += QStringLiteral(", ");
        title += platform::localized(QStringLiteral("Client")) + QStringLiteral(": ") + owner->displayName();
    }
    const platform::Decimal amount = total().value_or(platform::Decimal());
    if (!amount.isNaN() && amount > platform::Decimal::zero()) {
        if (!title.isEmpty())
            title += QStringLiteral(", ");
        const QVCurrency *invoiceCurrency = currency();
        title += platform::localized(QStringLiteral("Total")) + QStringLiteral(": ")
            + ZVFunctions::currencyFormatter(amount, invoiceCurrency ? invoiceCurrency->code() : QString());
    }
    return title;
}

void QVRecurringInvoice::createICalEvent()
{
    platform::Context *context = managedObjectContext();
    const QVPreferences *settings = documentPreferences(context);
    const std::optional<platform::CalendarStoreCalendar> calendar =
        settings ? settings->calendar() : std::nullopt;
    const std::optional<platform::Date> start = date();
    // An event needs its calendar and a start.
    if (!calendar || !start)
        return;

    CalendarStoreEvent event;
    event.calendarUid = calendar->uid;
    const qint64 type = reminderType().value_or(0);
    if (type == 8) {
        event.alarm = CalendarStoreEvent::Alarm::Absolute;
        event.alarmDate = ZVConvert::dateFromObject(QVariant(reminderValue()));
    } else if (type != 0) {
        event.alarm = CalendarStoreEvent::Alarm::Relative;
        event.alarmOffset = reminderOffset(type);
    }
    const platform::Calendar userCalendar;
    setRepetition(event, repeatInterval().value_or(0));
    followSchedule(event, *start, repeatInterval().value_or(0), userCalendar);
    event.timeZone = userCalendar.timeZoneId();
    event.start = noonOfDay(*start, userCalendar);
    event.end = event.start;
    event.title = iCalEventTitle();
    // The event this invoice had before it was changed, saved again.
    if (eventUID().isEmpty() && !m_removedEventUID.isEmpty()) {
        event.uid = m_removedEventUID;
        event.sequence = m_removedEventSequence + 1;
    }

    // The UID is kept only for an event the calendar holds.
    const QString uid = platform::CalendarStore::defaultCalendarStore().saveEvent(event);
    if (uid.isEmpty())
        return;
    m_removedEventUID.clear();
    m_removedEventSequence = 0;
    QVContextDatabase::disableUndoRegistrationInContext(context);
    setEventUID(uid);
    QVContextDatabase::enableUndoRegistrationInContext(context);
}

void QVRecurringInvoice::deleteICalEvent()
{
    platform::Context *context = managedObjectContext();
    const QVPreferences *settings = documentPreferences(context);
    const std::optional<platform::CalendarStoreCalendar> calendar =
        settings ? settings->calendar() : std::nullopt;
    const QString uid = eventUID();
    if (!calendar || uid.isEmpty())
        return;
    platform::CalendarStore &store = platform::CalendarStore::defaultCalendarStore();
    const std::optional<CalendarStoreEvent> stored = store.eventWithUID(calendar->uid, uid);
    // By its UID, wherever its dates have moved to.
    if (!store.removeEvent(calendar->uid, uid))
        return;
    m_removedEventUID = uid;
    m_removedEventSequence = stored ? stored->sequence : 0;
    QVContextDatabase::disableUndoRegistrationInContext(context);
    setEventUID(QString());
    QVContextDatabase::enableUndoRegistrationInContext(context);
}

QStringList QVRecurringInvoice::attributesToCopy() const
{
    QStringList attributes = QVInvoice::attributesToCopy();
    attributes.removeAll(kEventUID);
    return attributes;
}
