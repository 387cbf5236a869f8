/*
 * Reads and writes calendars kept as one iCalendar file each in a folder, and reports when another
 * program changes them. Queries list the folder, parse the files and build value objects afresh on
 * each call, so nothing is cached between calls. Writes find the calendar by UID, parse its file,
 * alter the component tree and replace the file as a whole. While a watcher runs, a write must end
 * with rememberOwnWrite(), because folderChanged() compares the folder with the remembered state
 * to tell foreign changes from our own. All libical calls go through a table of pointers that is
 * filled on first use, so a caller must know that the load succeeded before it calls through it.
 */
#include "platform/services/CalendarStore.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/SystemLibrary.h"
#include "platform/foundation/Uuid.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>
#include <libical/ical.h>

#include "BuildConfig.h"

namespace platform {

namespace {

// libical, loaded the first time a calendar is read or written: watching the
// calendars' folder needs none of it, and most launches do no more.
#define BILLWRIGHT_ICAL_FUNCTIONS(X) \
    X(icalcomponent_add_component) \
    X(icalcomponent_add_property) \
    X(icalcomponent_as_ical_string_r) \
    X(icalcomponent_free) \
    X(icalcomponent_get_dtend) \
    X(icalcomponent_get_dtstart) \
    X(icalcomponent_get_first_component) \
    X(icalcomponent_get_first_property) \
    X(icalcomponent_get_sequence) \
    X(icalcomponent_get_next_component) \
    X(icalcomponent_get_next_property) \
    X(icalcomponent_get_summary) \
    X(icalcomponent_get_uid) \
    X(icalcomponent_isa) \
    X(icalcomponent_new) \
    X(icalcomponent_new_clone) \
    X(icalcomponent_remove_component) \
    X(icaldurationtype_as_int) \
    X(icaldurationtype_from_int) \
    X(icalerror_clear_errno) \
    X(icalparameter_get_tzid) \
    X(icalparameter_new_tzid) \
    X(icalparser_parse_string) \
    X(icalproperty_add_parameter) \
    X(icalproperty_get_datetime_with_component) \
    X(icalproperty_get_first_parameter) \
    X(icalperiodtype_null_period) \
    X(icalproperty_get_rrule) \
    X(icalproperty_get_trigger) \
    X(icalproperty_get_value_as_string) \
    X(icalproperty_get_x) \
    X(icalproperty_get_x_name) \
    X(icalproperty_new_action) \
    X(icalproperty_new_description) \
    X(icalproperty_new_dtend) \
    X(icalproperty_new_dtstamp) \
    X(icalproperty_new_dtstart) \
    X(icalproperty_new_exdate) \
    X(icalproperty_new_prodid) \
    X(icalproperty_new_rdate) \
    X(icalproperty_new_rrule) \
    X(icalproperty_new_sequence) \
    X(icalproperty_new_summary) \
    X(icalproperty_new_trigger) \
    X(icalproperty_new_uid) \
    X(icalproperty_new_version) \
    X(icalproperty_new_x) \
    X(icalproperty_get_tzid) \
    X(icalproperty_set_tzid) \
    X(icalproperty_set_x_name) \
    X(icalrecur_iterator_free) \
    X(icalrecur_iterator_new) \
    X(icalrecur_iterator_next) \
    X(icalrecur_iterator_set_start) \
    X(icalrecurrencetype_clear) \
    X(icaltime_as_timet_with_zone) \
    X(icaltime_convert_to_zone) \
    X(icaltime_from_timet_with_zone) \
    X(icaltime_is_null_time) \
    X(icaltimezone_get_builtin_timezone) \
    X(icaltimezone_get_component) \
    X(icaltimezone_get_utc_timezone) \
    X(icaltriggertype_from_int)

// One pointer for each function in the list above, typed by decltype from libical's own header, so
// calls are checked by the compiler although nothing links to the library. A function missing from
// the list cannot be called through ical(). The pointers may be null unless `loaded` is true.
struct IcalFunctions {
    bool loaded = false;
#define X(name) decltype(&::name) name = nullptr;
    BILLWRIGHT_ICAL_FUNCTIONS(X)
#undef X
};

// Resolves the whole list and reports success only when every name was found; a library that lacks
// a single function counts as not loaded.
IcalFunctions loadIcal()
{
    // Static, so that the library object outlives this call: the pointers handed out below point
    // into it.
    static const SystemLibrary library(BILLWRIGHT_LIBICAL_SONAME);
    IcalFunctions functions;
    bool complete = library.isLoaded();
// The resolve call stands before the && so that it runs for each name even after an earlier one
// has failed.
#define X(name) complete = library.resolve(#name, functions.name) && complete;
    BILLWRIGHT_ICAL_FUNCTIONS(X)
#undef X
    functions.loaded = complete;
    return functions;
}

// The table is filled once, on the first call, and shared from then on. A failed load is
// remembered too and is not tried again while the program runs.
const IcalFunctions &ical()
{
    static const IcalFunctions functions = loadIcal();
    return functions;
}

// The guard that the writing methods run first: true means stop, with the reason in `error` if the
// caller wants it. The reading methods do without it, since parseCalendar() yields nothing when
// the library is absent and their results then come out empty.
bool icalMissing(QString *error)
{
    if (ical().loaded)
        return false;
    if (error)
        *error = QStringLiteral("The calendar library (%1) could not be loaded.")
                     .arg(QLatin1String(BILLWRIGHT_LIBICAL_SONAME));
    return true;
}

} // namespace

// Posted by folderChanged() with the store as its sender, and only when the folder's state differs
// from the remembered one.
const QString CalendarStore::CalendarsChangedExternallyNotification =
    QStringLiteral("CalCalendarsChangedExternallyNotification");

namespace {

// Both the filter that decides which files of the folder count and the ending given to new ones,
// so a calendar made here is found again by calendars().
const QString kSuffix = QStringLiteral(".ics");
const char *const kProductId = "-//Billwright//Calendars//EN";
const char *const kTitleProperty = "X-WR-CALNAME";

// Owns one parsed component tree.
struct ComponentDeleter {
    void operator()(icalcomponent *component) const
    {
        // A tree can only have been made through a loaded table, so the pointer called here is set
        // whenever there is something to free.
        if (component)
            ical().icalcomponent_free(component);
    }
};
using Component = std::unique_ptr<icalcomponent, ComponentDeleter>;

// Turns libical's null for an absent value into a null QString, which compares equal to an empty
// one; callers therefore test with isEmpty() and need no null check.
QString text(const char *utf8)
{
    return utf8 ? QString::fromUtf8(utf8) : QString();
}

// The file's text, or nothing when it is missing, too large or unreadable.
std::optional<QByteArray> readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > CalendarStore::MaxFileSize)
        return std::nullopt;
    // Asks for one byte more than allowed, so that a file which grew after the size check above is
    // noticed and refused instead of being cut short and parsed as if whole.
    QByteArray data = file.read(CalendarStore::MaxFileSize + 1);
    if (data.size() > CalendarStore::MaxFileSize)
        return std::nullopt;
    return data;
}

// The calendar of a file: its one VCALENDAR component. `own` tells whether
// the file holds that component alone, so that writing it back loses nothing.
Component parseCalendar(const QByteArray &data, bool *own = nullptr)
{
    // Set before any early return, so a caller that gets no component never sees a stale true.
    if (own)
        *own = false;
    // The parser takes a C string and would stop at the first NUL, silently dropping the rest of
    // the file, which a later write would then lose for good.
    if (data.contains('\0') || !ical().loaded)
        return nullptr;
    Component root(ical().icalparser_parse_string(data.constData()));
    // Errors of a bad file stay with that file.
    ical().icalerror_clear_errno();
    if (!root)
        return nullptr;
    // The usual case: the parser's root is the VCALENDAR itself, and the file may be written back
    // from it.
    if (ical().icalcomponent_isa(root.get()) == ICAL_VCALENDAR_COMPONENT) {
        if (own)
            *own = true;
        return root;
    }
    // Several calendars in one file: the first is read; the file is not ours
    // to rewrite.
    icalcomponent *first = ical().icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT);
    if (!first)
        return nullptr;
    // Detached first, because `root` frees its whole tree when it goes out of scope and would take
    // the returned calendar with it. `own` stays false on this path, so saveEvent() and
    // removeEvent() refuse the file.
    ical().icalcomponent_remove_component(root.get(), first);
    return Component(first);
}

// The value of the first property of that kind, or an empty string when the calendar has none.
QString calendarProperty(icalcomponent *calendar, icalproperty_kind kind)
{
    icalproperty *property = ical().icalcomponent_get_first_property(calendar, kind);
    return property ? text(ical().icalproperty_get_value_as_string(property)) : QString();
}

// All X- properties share one kind in libical, so they are told apart by walking them and
// comparing names; the comparison is case-sensitive and the first match wins.
QString xProperty(icalcomponent *calendar, const char *name)
{
    for (icalproperty *property = ical().icalcomponent_get_first_property(calendar, ICAL_X_PROPERTY); property;
         property = ical().icalcomponent_get_next_property(calendar, ICAL_X_PROPERTY)) {
        if (qstrcmp(ical().icalproperty_get_x_name(property), name) == 0)
            return text(ical().icalproperty_get_x(property));
    }
    return QString();
}

// Builds the description with fallbacks, so that UID and title are filled even for sparse files
// from other programs. A file "work.home.ics" with neither property gets "work.home" as both.
CalendarStoreCalendar describe(icalcomponent *calendar, const QFileInfo &file)
{
    CalendarStoreCalendar result;
    result.path = file.absoluteFilePath();
    result.uid = calendarProperty(calendar, ICAL_UID_PROPERTY);
    if (result.uid.isEmpty())
        result.uid = file.completeBaseName();
    // NAME is preferred, then the older X-WR-CALNAME that createCalendar() writes, then the file's
    // name.
    result.title = calendarProperty(calendar, ICAL_NAME_PROPERTY);
    if (result.title.isEmpty())
        result.title = xProperty(calendar, kTitleProperty);
    if (result.title.isEmpty())
        result.title = file.completeBaseName();
    // The permissions say it even to a user the file system lets through
    // anyway (root).
    result.writable = file.isWritable()
        && (file.permissions() & (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther));
    return result;
}

icaltimezone *utc()
{
    return ical().icaltimezone_get_utc_timezone();
}

// Whole seconds in UTC. Rounding down, and not towards zero, keeps times before 1970 consistent:
// -0.5 becomes -1, just as 10.7 becomes 10.
icaltimetype toIcalTime(Date date)
{
    return ical().icaltime_from_timet_with_zone(time_t(std::floor(date.secondsSinceEpoch())), 0, utc());
}

Date fromIcalTime(const icaltimetype &time)
{
    // A time without a zone, whether floating or with a TZID that could not be resolved, is read
    // as UTC, so the result does not depend on the zone of the machine.
    const icaltimezone *zone = time.zone ? time.zone : utc();
    return Date(double(ical().icaltime_as_timet_with_zone(time, zone)));
}

icalrecurrencetype_frequency toIcalFrequency(CalendarStoreEvent::Frequency frequency)
{
    switch (frequency) {
    case CalendarStoreEvent::Frequency::Daily:
        return ICAL_DAILY_RECURRENCE;
    case CalendarStoreEvent::Frequency::Weekly:
        return ICAL_WEEKLY_RECURRENCE;
    case CalendarStoreEvent::Frequency::Monthly:
        return ICAL_MONTHLY_RECURRENCE;
    case CalendarStoreEvent::Frequency::Yearly:
        return ICAL_YEARLY_RECURRENCE;
    case CalendarStoreEvent::Frequency::None:
        break;
    }
    // Reached for None, which makeEvent() filters out before it builds a rule.
    return ICAL_NO_RECURRENCE;
}

CalendarStoreEvent::Frequency fromIcalFrequency(icalrecurrencetype_frequency frequency)
{
    switch (frequency) {
    case ICAL_DAILY_RECURRENCE:
        return CalendarStoreEvent::Frequency::Daily;
    case ICAL_WEEKLY_RECURRENCE:
        return CalendarStoreEvent::Frequency::Weekly;
    case ICAL_MONTHLY_RECURRENCE:
        return CalendarStoreEvent::Frequency::Monthly;
    case ICAL_YEARLY_RECURRENCE:
        return CalendarStoreEvent::Frequency::Yearly;
    // Rules that repeat hourly or more often have no counterpart here, so such an event reads as
    // not repeating; appendOccurrences() still expands it, since it takes the rule from the
    // component.
    default:
        return CalendarStoreEvent::Frequency::None;
    }
}

// The zone whose clock an event keeps, as libical knows it; null for UTC
// and for a zone libical does not know (the event then keeps UTC, as
// events of earlier versions did).
icaltimezone *zoneNamed(const QString &name)
{
    if (name.isEmpty())
        return nullptr;
    icaltimezone *zone = ical().icaltimezone_get_builtin_timezone(name.toUtf8().constData());
    ical().icalerror_clear_errno();
    return zone == utc() ? nullptr : zone;
}

// Where an event keeps a zone's clock, its times are that clock's readings
// with a TZID naming the zone by its IANA name (libical's own TZIDs carry a
// prefix of its making that other programs would not find in their zone
// database); the calendar holds the zone's VTIMEZONE under that name.
struct EventClock {
    // Null means that the event keeps UTC; `name` is then empty and neither is written.
    icaltimezone *zone = nullptr;
    QByteArray name;

    // The reading to store for an instant. For Europe/Berlin in January, 08:00 UTC gives 09:00.
    icaltimetype time(Date date) const
    {
        if (!zone)
            return toIcalTime(date);
        icaltimetype local =
            ical().icaltime_from_timet_with_zone(time_t(std::floor(date.secondsSinceEpoch())), 0, zone);
        // The zone is dropped from the value because named() states it as a TZID parameter under
        // the IANA name. The two belong together: a reading from time() written without named()
        // would become a floating time.
        local.zone = nullptr;
        return local;
    }

    // Adds the TZID to a start or end property and hands the same property back, so the call can
    // be nested in icalcomponent_add_property(). In UTC the property is left as it is.
    icalproperty *named(icalproperty *property) const
    {
        if (zone)
            ical().icalproperty_add_parameter(property, ical().icalparameter_new_tzid(name.constData()));
        return property;
    }
};

EventClock clockOf(const CalendarStoreEvent &event)
{
    EventClock clock;
    clock.zone = zoneNamed(event.timeZone);
    // The name is set only along with a known zone, so a TZID is never written for a zone that
    // addTimeZone() could not define.
    if (clock.zone)
        clock.name = event.timeZone.toUtf8();
    return clock;
}

// Puts the zone's VTIMEZONE into the calendar, before its events, unless it
// has one of that name.
void addTimeZone(icalcomponent *calendar, const EventClock &clock)
{
    if (!clock.zone)
        return;
    // Looks for a definition under the same TZID first, so saving many events of one zone leaves a
    // single VTIMEZONE in the file.
    for (icalcomponent *each = ical().icalcomponent_get_first_component(calendar, ICAL_VTIMEZONE_COMPONENT); each;
         each = ical().icalcomponent_get_next_component(calendar, ICAL_VTIMEZONE_COMPONENT)) {
        icalproperty *tzid = ical().icalcomponent_get_first_property(each, ICAL_TZID_PROPERTY);
        if (tzid && clock.name == ical().icalproperty_get_tzid(tzid))
            return;
    }
    icalcomponent *definition = ical().icaltimezone_get_component(clock.zone);
    if (!definition)
        return;
    // The definition belongs to libical's zone, while a component added to a calendar is freed
    // with that calendar, so a copy is added. Its TZID is changed to the plain name, to match what
    // EventClock::named() writes on the events.
    icalcomponent *copy = ical().icalcomponent_new_clone(definition);
    if (icalproperty *tzid = ical().icalcomponent_get_first_property(copy, ICAL_TZID_PROPERTY))
        ical().icalproperty_set_tzid(tzid, clock.name.constData());
    // Components can only be appended, so the events are taken out and put back behind the zone,
    // in their old order. They are collected first because removing one during the walk would
    // disturb the calendar's own iteration.
    QList<icalcomponent *> events;
    for (icalcomponent *each = ical().icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); each;
         each = ical().icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT))
        events.append(each);
    for (icalcomponent *each : std::as_const(events))
        ical().icalcomponent_remove_component(calendar, each);
    ical().icalcomponent_add_component(calendar, copy);
    for (icalcomponent *each : std::as_const(events))
        ical().icalcomponent_add_component(calendar, each);
}

// Builds a complete VEVENT from the value object; nothing is taken over from a component already
// in the file. The caller owns the result until it adds it to a calendar. readEvent() is the
// counterpart, so a field added here usually needs reading there too.
icalcomponent *makeEvent(const CalendarStoreEvent &event, const QString &uid)
{
    const EventClock clock = clockOf(event);
    icalcomponent *component = ical().icalcomponent_new(ICAL_VEVENT_COMPONENT);
    const QByteArray uidText = uid.toUtf8();
    const QByteArray title = event.title.toUtf8();
    ical().icalcomponent_add_property(component, ical().icalproperty_new_uid(uidText.constData()));
    ical().icalcomponent_add_property(component, ical().icalproperty_new_dtstamp(toIcalTime(Clock::now())));
    // Zero is what a reader assumes when SEQUENCE is absent, so it is not written.
    if (event.sequence > 0)
        ical().icalcomponent_add_property(component, ical().icalproperty_new_sequence(event.sequence));
    ical().icalcomponent_add_property(component, ical().icalproperty_new_summary(title.constData()));
    // Kept for later use, because the rule's month and the check of the start's day below must use
    // the date on the event's own clock, which can differ from the UTC date near midnight.
    const icaltimetype start = clock.time(event.start);
    ical().icalcomponent_add_property(component, clock.named(ical().icalproperty_new_dtstart(start)));
    ical().icalcomponent_add_property(component, clock.named(ical().icalproperty_new_dtend(clock.time(event.end))));
    // The day of the month counts only for monthly and yearly events and only from 1 to 31; any
    // other value means that the rule simply follows the start.
    const bool byMonthDay = event.monthDay >= 1 && event.monthDay <= 31
        && (event.frequency == CalendarStoreEvent::Frequency::Monthly
            || event.frequency == CalendarStoreEvent::Frequency::Yearly);
    if (event.frequency != CalendarStoreEvent::Frequency::None) {
        icalrecurrencetype rule;
        ical().icalrecurrencetype_clear(&rule);
        rule.freq = toIcalFrequency(event.frequency);
        // Keeps the interval within what the short field holds and the rule allows: 0 becomes 1
        // and 5000 becomes 1000.
        rule.interval = short(std::clamp(event.interval, 1, 1000));
        if (byMonthDay) {
            // The rule's lists are plain arrays ended by the marker, so the entry after the last
            // value has to hold it.
            rule.by_month_day[0] = short(event.monthDay);
            rule.by_month_day[1] = ICAL_RECURRENCE_ARRAY_MAX;
            // Yearly, on that day of the start's month only.
            if (event.frequency == CalendarStoreEvent::Frequency::Yearly) {
                rule.by_month[0] = short(start.month);
                rule.by_month[1] = ICAL_RECURRENCE_ARRAY_MAX;
            }
        }
        ical().icalcomponent_add_property(component, ical().icalproperty_new_rrule(rule));
    }
    // Extra and left-out dates are written in UTC: libical 3.0 expands both
    // without their TZID, and the instant is the same to every reader. A
    // start off its rule's day is an extra date too, since libical's
    // expansion only counts a start that its rule makes.
    QList<Date> extraStarts = event.extraStarts;
    // Example: a monthly event on day 15 that starts on 3 March gets BYMONTHDAY=15 and an RDATE
    // for 3 March, so the first occurrence is not lost. readEvent() takes that date out again, so
    // it does not pile up or show as a date the user added.
    if (byMonthDay && event.monthDay != start.day && !extraStarts.contains(event.start))
        extraStarts.prepend(event.start);
    for (const Date &extra : std::as_const(extraStarts)) {
        icaldatetimeperiodtype when;
        when.time = toIcalTime(extra);
        // The value is either a time or a period; the null period marks it as a time.
        when.period = ical().icalperiodtype_null_period();
        ical().icalcomponent_add_property(component, ical().icalproperty_new_rdate(when));
    }
    for (const Date &except : event.exceptStarts)
        ical().icalcomponent_add_property(component, ical().icalproperty_new_exdate(toIcalTime(except)));
    if (event.alarm != CalendarStoreEvent::Alarm::None) {
        icalcomponent *alarm = ical().icalcomponent_new(ICAL_VALARM_COMPONENT);
        ical().icalcomponent_add_property(alarm, ical().icalproperty_new_action(ICAL_ACTION_DISPLAY));
        ical().icalcomponent_add_property(alarm, ical().icalproperty_new_description(title.constData()));
        if (event.alarm == CalendarStoreEvent::Alarm::Relative) {
            icaltriggertype trigger = ical().icaltriggertype_from_int(0);
            // The offset is in seconds and is limited to the range of an int. The lower limit is
            // -INT32_MAX, since the lowest int has no positive counterpart to hold its magnitude.
            trigger.duration = ical().icaldurationtype_from_int(int(std::clamp<qint64>(event.alarmOffset, -INT32_MAX, INT32_MAX)));
            ical().icalcomponent_add_property(alarm, ical().icalproperty_new_trigger(trigger));
        } else if (event.alarmDate) {
            icaltriggertype trigger = ical().icaltriggertype_from_int(0);
            trigger.time = toIcalTime(*event.alarmDate);
            ical().icalcomponent_add_property(alarm, ical().icalproperty_new_trigger(trigger));
        }
        ical().icalcomponent_add_component(component, alarm);
    }
    return component;
}

// The dates of one kind of date property (RDATE, EXDATE) in their zones.
QList<Date> datesOf(icalcomponent *component, icalproperty_kind kind)
{
    QList<Date> dates;
    for (icalproperty *property = ical().icalcomponent_get_first_property(component, kind); property;
         property = ical().icalcomponent_get_next_property(component, kind)) {
        // The component is passed along so that libical can resolve a TZID on the property against
        // the calendar that holds it. The component must therefore still be in its tree.
        const icaltimetype time = ical().icalproperty_get_datetime_with_component(property, component);
        if (!ical().icaltime_is_null_time(time))
            dates.append(fromIcalTime(time));
    }
    ical().icalerror_clear_errno();
    return dates;
}

// Translates one VEVENT into a value object. Absent parts fall back to defaults instead of
// failing, so callers have to check for themselves what they rely on, as appendOccurrences() does
// with an empty UID.
CalendarStoreEvent readEvent(icalcomponent *component, const QString &calendarUid)
{
    CalendarStoreEvent event;
    event.calendarUid = calendarUid;
    event.uid = text(ical().icalcomponent_get_uid(component));
    event.title = text(ical().icalcomponent_get_summary(component));
    const icaltimetype start = ical().icalcomponent_get_dtstart(component);
    event.start = ical().icaltime_is_null_time(start) ? Date() : fromIcalTime(start);
    const icaltimetype end = ical().icalcomponent_get_dtend(component);
    // An event without an end is taken to end when it starts, giving it a length of zero.
    event.end = ical().icaltime_is_null_time(end) ? event.start : fromIcalTime(end);
    // This is the event itself; appendOccurrences() copies it and sets the start of each
    // occurrence.
    event.occurrenceStart = event.start;
    // The TZID is kept as the file spells it, even if libical does not know the zone. It stays
    // empty for starts in UTC and for floating ones.
    if (icalproperty *dtstart = ical().icalcomponent_get_first_property(component, ICAL_DTSTART_PROPERTY))
        if (icalparameter *tzid = ical().icalproperty_get_first_parameter(dtstart, ICAL_TZID_PARAMETER))
            event.timeZone = text(ical().icalparameter_get_tzid(tzid));
    event.sequence = std::max(0, ical().icalcomponent_get_sequence(component));
    if (icalproperty *rrule = ical().icalcomponent_get_first_property(component, ICAL_RRULE_PROPERTY)) {
        const icalrecurrencetype rule = ical().icalproperty_get_rrule(rrule);
        event.frequency = fromIcalFrequency(rule.freq);
        event.interval = std::max<int>(1, rule.interval);
        // An unused list holds the end marker, which lies outside this range, and a negative entry
        // counts from the month's end; neither can be expressed as a monthDay. Only the first
        // entry is looked at.
        if (rule.by_month_day[0] >= 1 && rule.by_month_day[0] <= 31)
            event.monthDay = rule.by_month_day[0];
    }
    event.extraStarts = datesOf(component, ICAL_RDATE_PROPERTY);
    // Drops the extra date that makeEvent() adds when the start is off its rule's day. The start
    // counts as an occurrence in any case.
    event.extraStarts.removeAll(event.start);
    event.exceptStarts = datesOf(component, ICAL_EXDATE_PROPERTY);
    if (icalcomponent *alarm = ical().icalcomponent_get_first_component(component, ICAL_VALARM_COMPONENT)) {
        icalproperty *triggerProperty = ical().icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY);
        if (!triggerProperty) {
            event.alarm = CalendarStoreEvent::Alarm::Absolute;
        } else {
            const icaltriggertype trigger = ical().icalproperty_get_trigger(triggerProperty);
            // A trigger is either a moment or a span relative to the event, and a null time tells
            // that it is the span.
            if (!ical().icaltime_is_null_time(trigger.time)) {
                event.alarm = CalendarStoreEvent::Alarm::Absolute;
                event.alarmDate = fromIcalTime(trigger.time);
            } else {
                event.alarm = CalendarStoreEvent::Alarm::Relative;
                event.alarmOffset = ical().icaldurationtype_as_int(trigger.duration);
            }
        }
    }
    return event;
}

// The occurrences of one event that start between `from` and `to`: its
// start, those of its rule and its extra dates, less its exceptions.
void appendOccurrences(icalcomponent *component, const QString &calendarUid, Date from, Date to,
                       QList<CalendarStoreEvent> &out)
{
    // Alternative dates of single occurrences belong to their event.
    if (ical().icalcomponent_get_first_property(component, ICAL_RECURRENCEID_PROPERTY))
        return;
    const CalendarStoreEvent event = readEvent(component, calendarUid);
    // Without a UID the event could not be looked up, replaced or removed later, so it is not
    // listed.
    if (event.uid.isEmpty())
        return;
    QList<Date> starts;
    // The single gate for starts from all three sources. Both ends of the window are included, and
    // only the start counts: an event that began before `from` and is still running is left out.
    const auto take = [&](Date at) {
        if (at >= from && at <= to && !event.exceptStarts.contains(at) && starts.size() < CalendarStore::MaxOccurrences)
            starts.append(at);
    };
    take(event.start);
    for (const Date &extra : event.extraStarts)
        take(extra);
    icalproperty *rrule = ical().icalcomponent_get_first_property(component, ICAL_RRULE_PROPERTY);
    const icaltimetype start = ical().icalcomponent_get_dtstart(component);
    // The iterator needs a valid start to count from, so a rule on an event without one is not
    // expanded.
    if (rrule && !ical().icaltime_is_null_time(start)) {
        icalrecur_iterator *iterator = ical().icalrecur_iterator_new(ical().icalproperty_get_rrule(rrule), start);
        if (iterator) {
            // Rules without a count may start right at the window.
            if (from > event.start) {
                // Without the jump, a daily event begun years ago would use up the step limit
                // below before it reached the window.
                icaltimetype jump =
                    ical().icaltime_from_timet_with_zone(time_t(std::floor(from.secondsSinceEpoch())), 0, utc());
                // The iterator works with the start's clock readings, so the window's edge is put
                // on that clock: 08:00 UTC becomes 09:00 for a January start in Berlin. A floating
                // start keeps the UTC reading, which agrees with fromIcalTime().
                if (start.zone)
                    jump = ical().icaltime_convert_to_zone(jump, const_cast<icaltimezone *>(start.zone));
                ical().icalrecur_iterator_set_start(iterator, jump);
                ical().icalerror_clear_errno();
            }
            // Bounds the steps and not just the results, so a rule without an end finishes even if
            // its occurrences are all excluded. Dates come in rising order, so the first one past
            // `to` ends the loop.
            for (int i = 0; i < CalendarStore::MaxOccurrences; ++i) {
                const icaltimetype next = ical().icalrecur_iterator_next(iterator);
                if (ical().icaltime_is_null_time(next))
                    break;
                const Date at = fromIcalTime(next);
                if (at > to)
                    break;
                take(at);
            }
            ical().icalrecur_iterator_free(iterator);
        }
    }
    ical().icalerror_clear_errno();
    // The start is mostly an occurrence of the rule too.
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    for (const Date &at : std::as_const(starts)) {
        // An occurrence is a full copy in which only occurrenceStart differs; start and end remain
        // those of the event, so its length is still end minus start.
        CalendarStoreEvent occurrence = event;
        occurrence.occurrenceStart = at;
        out.append(occurrence);
    }
}

bool writeCalendar(const QString &path, icalcomponent *calendar, QString *error)
{
    // The variant ending in _r returns a buffer that belongs to the caller, hence the free() once
    // the bytes are copied.
    char *serialized = ical().icalcomponent_as_ical_string_r(calendar);
    if (!serialized) {
        if (error)
            *error = QStringLiteral("The calendar could not be written.");
        return false;
    }
    const QByteArray data(serialized);
    free(serialized);
    // QSaveFile writes to a temporary file and moves it into place on commit, so a failed write
    // leaves the old calendar intact. It also means that each write replaces the file, which is
    // why watchFiles() has to renew its watches.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace

CalendarStore &CalendarStore::defaultCalendarStore()
{
    // Made on first use and shared by all callers; setFolder() on it therefore affects all of
    // them.
    static CalendarStore store(defaultFolder());
    return store;
}

QString CalendarStore::defaultFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("billwright/calendars"));
}

CalendarStore::CalendarStore(const QString &folder) : m_folder(folder) {}

CalendarStore::~CalendarStore() = default;

void CalendarStore::setFolder(const QString &folder)
{
    // Read before stopWatching(), which clears it. Restarting afterwards records the new folder's
    // state as the known one, so the switch itself is not announced as an external change.
    const bool watching = isWatching();
    stopWatching();
    m_folder = folder;
    if (watching)
        startWatching();
}

// Reads and parses each file on every call, in the order of file names. Files that cannot be read
// or parsed are skipped without an error, so one bad file does not hide the others.
QList<CalendarStoreCalendar> CalendarStore::calendars() const
{
    QList<CalendarStoreCalendar> result;
    const QDir dir(m_folder);
    const QFileInfoList files =
        dir.entryInfoList({QStringLiteral("*") + kSuffix}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo &file : files) {
        // Links could point anywhere; only the folder's own files count.
        if (file.isSymLink())
            continue;
        const std::optional<QByteArray> data = readFile(file.absoluteFilePath());
        if (!data)
            continue;
        Component calendar = parseCalendar(*data);
        if (calendar)
            result.append(describe(calendar.get(), file));
    }
    return result;
}

std::optional<CalendarStoreCalendar> CalendarStore::calendarWithUID(const QString &uid) const
{
    if (uid.isEmpty())
        return std::nullopt;
    // Should two files carry the same UID, the one whose name sorts first is returned, and so it
    // is also the one that saveEvent() and removeEvent() change.
    for (const CalendarStoreCalendar &calendar : calendars()) {
        if (calendar.uid == uid)
            return calendar;
    }
    return std::nullopt;
}

std::optional<CalendarStoreCalendar> CalendarStore::createCalendar(const QString &title, QString *error)
{
    if (icalMissing(error))
        return std::nullopt;
    // mkpath() also succeeds when the folder already exists, so this covers both the first
    // calendar and later ones.
    if (!QDir().mkpath(m_folder)) {
        if (error)
            *error = QStringLiteral("The calendars folder cannot be made.");
        return std::nullopt;
    }
    // The same new UID names the file and goes into it, so titles may repeat or hold characters
    // that a file name could not.
    const QString uid = Uuid::createString();
    const QString path = QDir(m_folder).filePath(uid + kSuffix);
    Component calendar(ical().icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
    ical().icalcomponent_add_property(calendar.get(), ical().icalproperty_new_prodid(kProductId));
    ical().icalcomponent_add_property(calendar.get(), ical().icalproperty_new_version("2.0"));
    const QByteArray uidText = uid.toUtf8();
    ical().icalcomponent_add_property(calendar.get(), ical().icalproperty_new_uid(uidText.constData()));
    const QByteArray titleText = title.toUtf8();
    // libical creates an X- property with its value only; the name has to be set separately.
    icalproperty *name = ical().icalproperty_new_x(titleText.constData());
    ical().icalproperty_set_x_name(name, kTitleProperty);
    ical().icalcomponent_add_property(calendar.get(), name);
    if (!writeCalendar(path, calendar.get(), error))
        return std::nullopt;
    rememberOwnWrite();
    // Described after the write, because the writable flag comes from the file's permissions on
    // disk.
    return describe(calendar.get(), QFileInfo(path));
}

// Adds the event or replaces the one with its UID, and returns the UID used, which is newly made
// when the event had none. An empty string means failure, and the file is then unchanged.
QString CalendarStore::saveEvent(const CalendarStoreEvent &event, QString *error)
{
    if (icalMissing(error))
        return QString();
    const std::optional<CalendarStoreCalendar> calendar = calendarWithUID(event.calendarUid);
    if (!calendar || !calendar->writable) {
        if (error)
            *error = QStringLiteral("The calendar cannot be found or written.");
        return QString();
    }
    // Read again from disk, since calendarWithUID() returns only a description and not the
    // component tree.
    const std::optional<QByteArray> data = readFile(calendar->path);
    bool own = false;
    Component component = data ? parseCalendar(*data, &own) : nullptr;
    if (!component || !own) {
        if (error)
            *error = QStringLiteral("The calendar file cannot be read.");
        return QString();
    }
    const QString uid = event.uid.isEmpty() ? Uuid::createString() : event.uid;
    // Done while the event is not yet in the calendar; a zone already defined there is left alone.
    addTimeZone(component.get(), clockOf(event));
    // A saved event replaces the one of its UID.
    QList<icalcomponent *> old;
    for (icalcomponent *each = ical().icalcomponent_get_first_component(component.get(), ICAL_VEVENT_COMPONENT); each;
         each = ical().icalcomponent_get_next_component(component.get(), ICAL_VEVENT_COMPONENT)) {
        if (text(ical().icalcomponent_get_uid(each)) == uid)
            old.append(each);
    }
    for (icalcomponent *each : old) {
        // Removing only detaches the component and passes ownership to us, so it must be freed as
        // well.
        ical().icalcomponent_remove_component(component.get(), each);
        ical().icalcomponent_free(each);
    }
    ical().icalcomponent_add_component(component.get(), makeEvent(event, uid));
    if (!writeCalendar(calendar->path, component.get(), error))
        return QString();
    rememberOwnWrite();
    return uid;
}

// Removes all VEVENTs with that UID, so changed single occurrences go along with their event. Zone
// definitions stay, as other events may use them.
bool CalendarStore::removeEvent(const QString &calendarUid, const QString &eventUid, QString *error)
{
    if (icalMissing(error))
        return false;
    const std::optional<CalendarStoreCalendar> calendar = calendarWithUID(calendarUid);
    // An empty event UID is refused here because it would match events that have no UID at all.
    if (!calendar || !calendar->writable || eventUid.isEmpty()) {
        if (error)
            *error = QStringLiteral("The calendar cannot be found or written.");
        return false;
    }
    const std::optional<QByteArray> data = readFile(calendar->path);
    bool own = false;
    Component component = data ? parseCalendar(*data, &own) : nullptr;
    if (!component || !own) {
        if (error)
            *error = QStringLiteral("The calendar file cannot be read.");
        return false;
    }
    QList<icalcomponent *> found;
    for (icalcomponent *each = ical().icalcomponent_get_first_component(component.get(), ICAL_VEVENT_COMPONENT); each;
         each = ical().icalcomponent_get_next_component(component.get(), ICAL_VEVENT_COMPONENT)) {
        if (text(ical().icalcomponent_get_uid(each)) == eventUid)
            found.append(each);
    }
    // Returns before the write, so asking for an unknown event leaves the file untouched.
    if (found.isEmpty()) {
        if (error)
            *error = QStringLiteral("The event cannot be found.");
        return false;
    }
    for (icalcomponent *each : found) {
        ical().icalcomponent_remove_component(component.get(), each);
        ical().icalcomponent_free(each);
    }
    if (!writeCalendar(calendar->path, component.get(), error))
        return false;
    rememberOwnWrite();
    return true;
}

std::optional<CalendarStoreEvent> CalendarStore::eventWithUID(const QString &calendarUid,
                                                              const QString &eventUid) const
{
    const std::optional<CalendarStoreCalendar> calendar = calendarWithUID(calendarUid);
    const std::optional<QByteArray> data = calendar ? readFile(calendar->path) : std::nullopt;
    Component component = data ? parseCalendar(*data) : nullptr;
    // One check covers an unknown calendar, an unreadable file and one that does not parse,
    // because each step above passes its emptiness on to the next.
    if (!component || eventUid.isEmpty())
        return std::nullopt;
    for (icalcomponent *each = ical().icalcomponent_get_first_component(component.get(), ICAL_VEVENT_COMPONENT); each;
         each = ical().icalcomponent_get_next_component(component.get(), ICAL_VEVENT_COMPONENT)) {
        // A component with a RECURRENCE-ID shares the UID but describes one changed occurrence;
        // the event itself is wanted.
        if (text(ical().icalcomponent_get_uid(each)) == eventUid
            && !ical().icalcomponent_get_first_property(each, ICAL_RECURRENCEID_PROPERTY))
            return readEvent(each, calendar->uid);
    }
    return std::nullopt;
}

// Collects the occurrences that start within the window from the calendars named, ordered by their
// start. UIDs that match no calendar are ignored, and a window that ends before it begins gives an
// empty list.
QList<CalendarStoreEvent> CalendarStore::events(const QStringList &calendarUids, Date from, Date to) const
{
    QList<CalendarStoreEvent> result;
    if (to < from)
        return result;
    for (const CalendarStoreCalendar &calendar : calendars()) {
        if (!calendarUids.contains(calendar.uid))
            continue;
        const std::optional<QByteArray> data = readFile(calendar.path);
        Component component = data ? parseCalendar(*data) : nullptr;
        // The file was readable a moment ago in calendars(), but it may have been replaced or
        // removed since.
        if (!component)
            continue;
        for (icalcomponent *each = ical().icalcomponent_get_first_component(component.get(), ICAL_VEVENT_COMPONENT); each;
             each = ical().icalcomponent_get_next_component(component.get(), ICAL_VEVENT_COMPONENT))
            appendOccurrences(each, calendar.uid, from, to, result);
    }
    // A stable sort, so occurrences with equal starts keep the order of their calendars and of the
    // events in the file, and a repeated query of unchanged files lists them alike.
    std::stable_sort(result.begin(), result.end(), [](const CalendarStoreEvent &a, const CalendarStoreEvent &b) {
        return a.occurrenceStart < b.occurrenceStart;
    });
    return result;
}

// ---- Watching ------------------------------------------------------------------------

void CalendarStore::startWatching()
{
    if (m_watcher)
        return;
    m_watcher = std::make_unique<QFileSystemWatcher>();
    // The watcher is also the context object, so both connections end with it and the captured
    // `this` is not used after stopWatching().
    QObject::connect(m_watcher.get(), &QFileSystemWatcher::directoryChanged, m_watcher.get(),
                     [this](const QString &) { folderChanged(); });
    QObject::connect(m_watcher.get(), &QFileSystemWatcher::fileChanged, m_watcher.get(),
                     [this](const QString &) { folderChanged(); });
    // The state at the start is the baseline: files that already exist are not reported, only what
    // differs from now on.
    m_knownState = folderState();
    watchFiles();
}

void CalendarStore::stopWatching()
{
    m_watcher.reset();
    // The baseline is worthless once nobody watches; startWatching() takes a new one.
    m_knownState.clear();
}

// Drops all watches and sets them anew from the folder's present contents. This picks up new files
// as well as those replaced under an old name.
void CalendarStore::watchFiles()
{
    if (!m_watcher)
        return;
    // A file replaced by a rename is a new file to the watcher.
    const QStringList watched = m_watcher->files() + m_watcher->directories();
    // Guarded because Qt prints a warning when it is given an empty list.
    if (!watched.isEmpty())
        m_watcher->removePaths(watched);
    // A folder that is not there yet is watched from our first calendar on.
    const QDir dir(m_folder);
    if (!dir.exists())
        return;
    // The folder is watched for files that come and go, and each file for changes to its contents,
    // which the folder's watch does not report.
    QStringList paths{m_folder};
    for (const QString &name : dir.entryList({QStringLiteral("*") + kSuffix}, QDir::Files, QDir::Name))
        paths.append(dir.filePath(name));
    m_watcher->addPaths(paths);
}

// Maps each calendar file's name to a signature of its contents and writability, so two states can
// simply be compared. It works on raw bytes and needs no libical.
QHash<QString, QByteArray> CalendarStore::folderState() const
{
    QHash<QString, QByteArray> state;
    const QDir dir(m_folder);
    for (const QFileInfo &file : dir.entryInfoList({QStringLiteral("*") + kSuffix}, QDir::Files, QDir::Name)) {
        QByteArray signature = QByteArray::number(file.isWritable()) + ':';
        // The contents are hashed instead of trusting the time stamp, so rewriting a file with the
        // same bytes is no change. Size and time stand in only where readFile() gives nothing, as
        // for a file over the limit.
        if (const std::optional<QByteArray> data = readFile(file.absoluteFilePath()))
            signature += QCryptographicHash::hash(*data, QCryptographicHash::Sha256);
        else
            signature += QByteArray::number(file.size()) + ':'
                + QByteArray::number(file.lastModified().toMSecsSinceEpoch());
        state.insert(file.fileName(), signature);
    }
    return state;
}

// Called after each successful write. The watcher's signal for that write arrives later, and
// folderChanged() then finds the state equal to the one stored here and stays silent.
void CalendarStore::rememberOwnWrite()
{
    if (!m_watcher)
        return;
    m_knownState = folderState();
    // The write has replaced the file or created a new one, possibly in a folder that did not
    // exist before, so the watches must be set again.
    watchFiles();
}

// Handles both watcher signals. Several may arrive for one change; the first updates the known
// state and the rest find nothing new.
void CalendarStore::folderChanged()
{
    QHash<QString, QByteArray> state = folderState();
    // Renewed even if the contents turn out to be equal, since the file may have been replaced by
    // an identical one and its watch lost.
    watchFiles();
    if (state == m_knownState)
        return;
    // Stored before posting, so that an observer which saves an event in response leaves its newer
    // state in place instead of having it overwritten afterwards.
    m_knownState = std::move(state);
    NotificationCenter::defaultCenter().postNotificationName(CalendarsChangedExternallyNotification, this);
}

} // namespace platform
