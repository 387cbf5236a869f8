/*
 * Checks when recurring invoices fall due, how they turn into ordinary invoices, and how they keep
 * an event in a calendar file. The fixture points the shared calendar store at the test's folder,
 * makes one calendar there and names it by UID in the settings. Creating an event writes it to
 * that calendar and leaves its UID on the invoice; deleting looks the event up by that UID. The
 * tests read events back through the store, and one also expands the file with libical, so that
 * the dates do not rest on the store's own reading alone.
 */
#include "DatabaseTestFixture.h"
#include "TestSupport.h"

#include "platform/foundation/Calendar.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Locale.h"
#include "platform/services/CalendarStore.h"

#include <QDateTime>
#include <QFile>
#include <QSet>
#include <QTimeZone>
#include <libical/ical.h>

using namespace databasetest;
using modeltest::dec;
using platform::CalendarStore;
using platform::CalendarStoreEvent;
using platform::Date;

namespace {

// A time in the user's zone, whichever the program runs in.
Date local(int year, int month, int day, int hour = 12)
{
    // Built in the zone the locale names rather than the system's, so the days compared below are
    // the user's days. With the default hour, local(2024, 2, 1) is noon, which is also the time
    // the events are expected at.
    return Date::fromDateTime(
        QDateTime(QDate(year, month, day), QTime(hour, 0), QTimeZone(platform::Locale::timeZoneId().toUtf8())));
}

// Recurring invoices in a document whose settings choose a calendar of a
// calendar store in the test's folder.
class RecurringInvoiceTest : public DatabaseTest {
protected:
    // The default calendar store is one object for the whole process, so its folder is changed
    // before any calendar is made; otherwise the tests would write to the default folder. Sync is
    // switched on and the calendar chosen last, once its UID is known.
    void SetUp() override
    {
        DatabaseTest::SetUp();
        CalendarStore::defaultCalendarStore().setFolder(m_dir.filePath(QStringLiteral("calendars")));
        prefs = settings(false, false);
        doc.settings = prefs;
        const std::optional<platform::CalendarStoreCalendar> made =
            CalendarStore::defaultCalendarStore().createCalendar(QStringLiteral("Invoices"));
        ASSERT_TRUE(made.has_value());
        calendar = *made;
        prefs->setICalSyncEnabled(true);
        prefs->setICalUID(calendar.uid);
    }
    void TearDown() override
    {
        // Puts the shared store back on its default folder, so that tests run later in the same
        // process do not look into this test's folder.
        CalendarStore::defaultCalendarStore().setFolder(CalendarStore::defaultFolder());
        DatabaseTest::TearDown();
    }

    // An invoice due on the day it is dated. The default interval 5 is monthly, as the table of
    // repetitions below shows. No event exists until a test calls createICalEvent.
    QVRecurringInvoice *recurring(Date next, qint64 interval = 5)
    {
        QVRecurringInvoice *r = db.createRecurringInvoice();
        r->setDate(next);
        r->setDueDate(next);
        r->setRepeatInterval(interval);
        return r;
    }

    // Asks the calendar store and not the invoice, so a UID left on an invoice without an event
    // behind it shows as no value.
    std::optional<CalendarStoreEvent> storedEvent(const QString &uid)
    {
        return CalendarStore::defaultCalendarStore().eventWithUID(calendar.uid, uid);
    }

    QVPreferences *prefs = nullptr;
    platform::CalendarStoreCalendar calendar;
};

TEST_F(RecurringInvoiceTest, IsDueFromItsDateOn)
{
    // The clock stands at 10:00 on 15 May 2024 until the end of the test, so "today" cannot move
    // between rows.
    platform::ScopedFixedClock clock(local(2024, 5, 15, 10));
    // The day decides, not the time: 23:00 today is thirteen hours ahead of the clock and due,
    // while midnight tomorrow, one hour later, is not. An invoice without a date is never due.
    const struct {
        std::optional<Date> date;
        bool due;
    } rows[] = {
        {local(2024, 5, 15, 23), true},  // today, later in the day
        {local(2024, 5, 16, 0), false},  // tomorrow
        {local(2024, 5, 8), true},       // last week
        {std::nullopt, false},
    };
    for (const auto &row : rows) {
        QVRecurringInvoice *r = db.createRecurringInvoice();
        r->setDate(row.date);
        EXPECT_EQ(r->isOverdue(), row.due) << (row.date ? row.date->debugText().toStdString() : "none");
    }
}

TEST_F(RecurringInvoiceTest, CreateInvoiceMakesTheNextInvoiceAndMovesTheDatesOn)
{
    // The next number is handed to the new invoice and then counted up with its leading zeros
    // kept: INV-0041 is used and INV-0042 stays in the settings. The invoice's own R-1 is not
    // passed on.
    prefs->setNextInvoiceNumber(QStringLiteral("INV-0041"));
    QVRecurringInvoice *r = recurring(local(2024, 1, 31));
    r->setIdentification(QStringLiteral("R-1"));
    r->setEventUID(QStringLiteral("event-1"));
    QVInvoice *made = r->createInvoice();
    ASSERT_NE(made, nullptr);
    // A null cast proves that the result is a plain invoice; a copy of the recurring type would
    // start a second series.
    EXPECT_EQ(dynamic_cast<QVRecurringInvoice *>(made), nullptr);
    EXPECT_EQ(made->identification(), QStringLiteral("INV-0041"));
    EXPECT_EQ(prefs->nextInvoiceNumber(), QStringLiteral("INV-0042"));
    EXPECT_EQ(made->date(), local(2024, 1, 31));
    // The copy is no part of the series: it carries no event.
    EXPECT_TRUE(made->eventUID().isEmpty());
    // The made invoice keeps 31 January, the date that was due, and the series moves on by one
    // month. The expected day comes from Calendar, so its rule for short months applies to both
    // sides.
    EXPECT_EQ(r->date(), platform::Calendar().addingMonths(local(2024, 1, 31), 1));
    EXPECT_EQ(r->eventUID(), QStringLiteral("event-1"));

    // Nor does a copy of the recurring invoice itself.
    auto *copy = dynamic_cast<QVRecurringInvoice *>(db.objectFromCopyDictionary(db.copyDictionaryForObject(r)));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->eventUID().isEmpty());
    EXPECT_EQ(copy->date(), r->date());
}

TEST_F(RecurringInvoiceTest, TheEventTitleNamesWhatTheInvoiceHas)
{
    // Each part of the title appears only if the invoice has it: a total of zero, a missing client
    // and an empty identification are left out together with their labels and commas. With none of
    // them, only the bare "Send Invoice" remains.
    QVCurrency *euro = currency("EUR", true);
    QVClient *client = db.createClient();
    client->setCompanyValue(QStringLiteral("Acme"));
    client->setCurrencyRelationship(euro);
    QVRecurringInvoice *r = recurring(local(2024, 1, 31));
    r->setIdentification(QStringLiteral("R-7"));
    r->setClient(client);
    r->setTotal(dec("1234.5"));
    EXPECT_EQ(r->iCalEventTitle(), QStringLiteral("Send Invoice R-7, Client: Acme, Total: €1,234.50"));
    r->setTotal(dec("0"));
    EXPECT_EQ(r->iCalEventTitle(), QStringLiteral("Send Invoice R-7, Client: Acme"));
    r->setClient(nullptr);
    r->setIdentification(QString());
    EXPECT_EQ(r->iCalEventTitle(), QStringLiteral("Send Invoice"));
}

TEST_F(RecurringInvoiceTest, TheEventTakesItsRepetitionAndAlarmFromTheInvoice)
{
    // Periods the calendar has no frequency for are written as multiples: 3 is every second week,
    // 7 every third month, 8 every sixth. Both 0 and 10, outside the range 1 to 9, give a single
    // event.
    const struct {
        qint64 repeat;
        CalendarStoreEvent::Frequency frequency;
        int interval;
    } repeats[] = {
        {1, CalendarStoreEvent::Frequency::Daily, 1},   {2, CalendarStoreEvent::Frequency::Weekly, 1},
        {3, CalendarStoreEvent::Frequency::Weekly, 2},  {4, CalendarStoreEvent::Frequency::Weekly, 4},
        {5, CalendarStoreEvent::Frequency::Monthly, 1}, {6, CalendarStoreEvent::Frequency::Monthly, 2},
        {7, CalendarStoreEvent::Frequency::Monthly, 3}, {8, CalendarStoreEvent::Frequency::Monthly, 6},
        {9, CalendarStoreEvent::Frequency::Yearly, 1},  {0, CalendarStoreEvent::Frequency::None, 1},
        {10, CalendarStoreEvent::Frequency::None, 1},
    };
    for (const auto &row : repeats) {
        QVRecurringInvoice *r = recurring(local(2024, 2, 1), row.repeat);
        r->createICalEvent();
        const std::optional<CalendarStoreEvent> event = storedEvent(r->eventUID());
        ASSERT_TRUE(event.has_value()) << row.repeat;
        EXPECT_EQ(event->frequency, row.frequency) << row.repeat;
        // Without a repetition the interval has no meaning, so the 1 in those rows is not
        // compared.
        if (row.frequency != CalendarStoreEvent::Frequency::None) {
            EXPECT_EQ(event->interval, row.interval) << row.repeat;
        }
        // Start and end are the same instant: the event marks a moment and has no length.
        EXPECT_EQ(event->start, local(2024, 2, 1));
        EXPECT_EQ(event->end, local(2024, 2, 1));
    }

    // Offsets are seconds from the event, negative for before: -604800 is 7 times 86400, a week
    // ahead, and 86400 is a day after. Type 4 rings at the event itself, and so does 12, which is
    // outside the listed types. Only type 8 has a date of its own.
    const struct {
        qint64 type;
        CalendarStoreEvent::Alarm alarm;
        qint64 offset;
        std::optional<Date> at;
    } reminders[] = {
        {0, CalendarStoreEvent::Alarm::None, 0, std::nullopt},
        {1, CalendarStoreEvent::Alarm::Relative, -604800, std::nullopt},
        {2, CalendarStoreEvent::Alarm::Relative, -172800, std::nullopt},
        {3, CalendarStoreEvent::Alarm::Relative, -86400, std::nullopt},
        {4, CalendarStoreEvent::Alarm::Relative, 0, std::nullopt},
        {5, CalendarStoreEvent::Alarm::Relative, 86400, std::nullopt},
        {6, CalendarStoreEvent::Alarm::Relative, 172800, std::nullopt},
        {7, CalendarStoreEvent::Alarm::Relative, 604800, std::nullopt},
        // The stored text names its offset: the same instant in any zone.
        {8, CalendarStoreEvent::Alarm::Absolute, 0,
         Date::fromDateTime(QDateTime(QDate(2024, 1, 30), QTime(8, 0), Qt::UTC))},
        {12, CalendarStoreEvent::Alarm::Relative, 0, std::nullopt},
    };
    for (const auto &row : reminders) {
        QVRecurringInvoice *r = recurring(local(2024, 2, 1));
        r->setReminderType(row.type);
        // Set for every type, so the rows that expect no alarm date also show that the text is
        // read for type 8 alone. There 09:00 at +0100 is 08:00 UTC.
        r->setReminderValue(QStringLiteral("2024-01-30 09:00:00 +0100"));
        r->createICalEvent();
        const std::optional<CalendarStoreEvent> event = storedEvent(r->eventUID());
        ASSERT_TRUE(event.has_value()) << row.type;
        EXPECT_EQ(event->alarm, row.alarm) << row.type;
        EXPECT_EQ(event->alarmOffset, row.offset) << row.type;
        EXPECT_EQ(event->alarmDate, row.at) << row.type;
    }
}

TEST_F(RecurringInvoiceTest, TheUidIsKeptOnlyOnceTheCalendarHoldsTheEvent)
{
    QVRecurringInvoice *r = recurring(local(2024, 2, 1));
    // Sync off, or no calendar chosen: nothing is made.
    prefs->setICalSyncEnabled(false);
    r->createICalEvent();
    EXPECT_TRUE(r->eventUID().isEmpty());
    prefs->setICalSyncEnabled(true);
    // Sync is on but no calendar has this UID, which must end as quietly as sync being off.
    prefs->setICalUID(QStringLiteral("gone"));
    r->createICalEvent();
    EXPECT_TRUE(r->eventUID().isEmpty());
    prefs->setICalUID(calendar.uid);

    // A calendar we may not write takes nothing, and no UID is stored.
    QFile::setPermissions(calendar.path, QFile::ReadOwner);
    // The settings are right this time and only the write to the file fails, so an empty UID here
    // shows that it is stored after the event is written, not before.
    r->createICalEvent();
    EXPECT_TRUE(r->eventUID().isEmpty());
    QFile::setPermissions(calendar.path, QFile::ReadOwner | QFile::WriteOwner);

    // Made twice without a removal: two events, the UID names the second.
    context->processPendingChanges();
    // Empties the undo stack of the invoice's own creation, after the pending changes have been
    // registered. What canUndo reports at the end can then come only from the two event creations.
    context->undoManager()->removeAllActions();
    r->createICalEvent();
    const QString first = r->eventUID();
    r->createICalEvent();
    const QString second = r->eventUID();
    EXPECT_NE(first, second);
    EXPECT_TRUE(storedEvent(first).has_value());
    EXPECT_TRUE(storedEvent(second).has_value());
    // The UID is no change the user can undo.
    context->processPendingChanges();
    EXPECT_FALSE(context->undoManager()->canUndo());
}

// The event is found by UID alone. The weekly invoice moves to 22 January, on which its event also
// falls, but the single one moves to 1 June, five months from its only event, where a search
// around the invoice's date would find nothing.
TEST_F(RecurringInvoiceTest, TheEventIsRemovedByItsUidWhereverItsDateMoved)
{
    QVRecurringInvoice *weekly = recurring(local(2024, 1, 1), 2);
    weekly->createICalEvent();
    const QString uid = weekly->eventUID();
    ASSERT_FALSE(uid.isEmpty());
    // Three weeks on, and a single event whose date left it far behind.
    weekly->setDate(local(2024, 1, 22));
    QVRecurringInvoice *single = recurring(local(2024, 1, 1), 0);
    single->createICalEvent();
    const QString singleUid = single->eventUID();
    single->setDate(local(2024, 6, 1));

    weekly->deleteICalEvent();
    EXPECT_TRUE(weekly->eventUID().isEmpty());
    EXPECT_FALSE(storedEvent(uid).has_value());
    single->deleteICalEvent();
    EXPECT_TRUE(single->eventUID().isEmpty());
    EXPECT_FALSE(storedEvent(singleUid).has_value());

    // An event that is not there any more leaves the UID as it is.
    weekly->setEventUID(QStringLiteral("missing"));
    // When nothing is removed, the UID stays: it is cleared only together with an event that was
    // really deleted.
    weekly->deleteICalEvent();
    EXPECT_EQ(weekly->eventUID(), QStringLiteral("missing"));
    // So does a document without calendar sync.
    single->createICalEvent();
    prefs->setICalSyncEnabled(false);
    single->deleteICalEvent();
    EXPECT_FALSE(single->eventUID().isEmpty());
}

// The days, in the zone, on which libical expands the events of a UID in a
// calendar file between two dates, and the clock times they fall at.
struct LibicalExpansion {
    // Set by the caller and read in the callback, which turns libical's UTC seconds into days and
    // times of this zone. Times are a set, so a series that keeps its clock time leaves one entry
    // even across clock changes.
    QTimeZone zone;
    QStringList days;
    QSet<QTime> times;
};

// Called by libical once for each occurrence, with data pointing to the expansion passed in below.
// Nothing is filtered here, so two events on one day give that day twice and the comparison fails.
void collectOccurrence(icalcomponent *, icaltime_span *span, void *data)
{
    auto *expansion = static_cast<LibicalExpansion *>(data);
    const QDateTime at = QDateTime::fromSecsSinceEpoch(span->start, expansion->zone);
    expansion->days.append(at.date().toString(Qt::ISODate));
    expansion->times.insert(at.time());
}

// Reads the file from disk rather than asking the store. A file that cannot be opened gives an
// empty expansion, which the caller's comparison of days then reports.
LibicalExpansion expandWithLibical(const QString &path, const QString &uid, Date from, Date to, const QTimeZone &zone)
{
    LibicalExpansion expansion{zone, {}, {}};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return expansion;
    const QByteArray data = file.readAll();
    icalcomponent *root = icalparser_parse_string(data.constData());
    icaltimezone *utc = icaltimezone_get_utc_timezone();
    for (icalcomponent *event = icalcomponent_get_first_component(root, ICAL_VEVENT_COMPONENT); event;
         event = icalcomponent_get_next_component(root, ICAL_VEVENT_COMPONENT)) {
        // The calendar may hold events of other invoices; theirs must not mix into the days.
        if (QString::fromUtf8(icalcomponent_get_uid(event)) != uid)
            continue;
        icalcomponent_foreach_recurrence(
            event, icaltime_from_timet_with_zone(time_t(from.secondsSinceEpoch()), 0, utc),
            icaltime_from_timet_with_zone(time_t(to.secondsSinceEpoch()), 0, utc), collectOccurrence, &expansion);
    }
    // Frees the events as well, since they belong to the root; the loop above must be done with
    // them by now.
    icalcomponent_free(root);
    // ISO dates sort as text in date order, which the comparison with the invoices' days relies
    // on.
    std::sort(expansion.days.begin(), expansion.days.end());
    return expansion;
}

// Each kind of repetition, from the last days of months long and short, at
// the start and the end of the day, in zones west and east of UTC with and
// without clock changes: the calendar file, expanded by libical, has its
// events on the days the invoices are made, at noon of the user's zone.
TEST_F(RecurringInvoiceTest, TheEventsFallOnTheDaysTheInvoicesAreMade)
{
    // Times close to midnight, where the day in UTC differs from the user's: 23:30 in Los Angeles
    // is already the next day in UTC, and 00:30 in Auckland still the day before. An event placed
    // by its UTC day would be a day off.
    const struct {
        const char *zone;
        QTime time; // of the recurring invoice's date
    } zones[] = {
        {"Europe/Berlin", QTime(0, 0)},
        {"America/Los_Angeles", QTime(23, 30)},
        {"Pacific/Auckland", QTime(0, 30)},
    };
    const QList<QDate> firstDays = {
        QDate(2027, 1, 28), QDate(2027, 1, 29), QDate(2027, 1, 30), QDate(2027, 1, 31),  // February follows
        QDate(2027, 3, 28), QDate(2027, 3, 29), QDate(2027, 3, 30), QDate(2027, 3, 31),  // thirty days follow
        QDate(2027, 8, 28), QDate(2027, 8, 29), QDate(2027, 8, 30), QDate(2027, 8, 31),  // a leap February in six months
        QDate(2027, 12, 28), QDate(2027, 12, 29), QDate(2027, 12, 30), QDate(2027, 12, 31), // a leap February next
        QDate(2028, 2, 28), QDate(2028, 2, 29),                                          // a leap day, yearly
    };
    for (const auto &z : zones) {
        // The zone is in force for this pass of the loop only, and the calendar below is made
        // under it.
        testsupport::TimeZoneGuard zone{QString::fromLatin1(z.zone)};
        const QTimeZone qtZone(z.zone);
        const platform::Calendar calendarHere;
        for (const QDate &firstDay : firstDays) {
            for (qint64 kind = 1; kind <= 9; ++kind) {
                SCOPED_TRACE(testing::Message() << z.zone << " " << firstDay.toString(Qt::ISODate).toStdString()
                                                << " repeat " << kind);
                const Date first = Date::fromDateTime(QDateTime(firstDay, z.time, qtZone));
                // Two years, so that even the yearly kind repeats twice and a series begun in 2027
                // runs through the leap February of 2028.
                const Date last = calendarHere.addingMonths(first, 24);
                const QString lastDay = QDateTime::fromSecsSinceEpoch(qint64(last.secondsSinceEpoch()), qtZone)
                                            .date()
                                            .toString(Qt::ISODate);
                QStringList made;
                // Each date is worked out from the one before it, as when invoices are made one
                // after another. If a short month cuts the day, the next step starts from the cut
                // day, and the events have to follow that.
                for (Date next = first; next <= last; next = QVDatabase::dateByAddingRepeatInterval(next, kind))
                    made.append(QDateTime::fromSecsSinceEpoch(qint64(next.secondsSinceEpoch()), qtZone)
                                    .date()
                                    .toString(Qt::ISODate));

                QVRecurringInvoice *r = recurring(first, kind);
                r->createICalEvent();
                ASSERT_FALSE(r->eventUID().isEmpty());
                // Events fall at noon, not at the invoice's time. For an invoice at 00:00 the last
                // event comes twelve hours after "last", and for one at 23:30 the first comes
                // before "first". The wider window catches both, and the days outside the range
                // are dropped below.
                const Date from = calendarHere.addingDays(first, -2);
                const Date to = calendarHere.addingDays(last, 2);
                LibicalExpansion expanded = expandWithLibical(calendar.path, r->eventUID(), from, to, qtZone);
                QStringList inRange;
                for (const QString &day : std::as_const(expanded.days))
                    if (day >= made.first() && day <= lastDay)
                        inRange.append(day);
                // Joined into one string, so that a failure prints both series in full.
                EXPECT_EQ(inRange.join(u' ').toStdString(), made.join(u' ').toStdString());
                EXPECT_EQ(expanded.times, QSet<QTime>{QTime(12, 0)});

                // The store reads its own file the same way.
                QStringList stored;
                // One entry for each occurrence, so the day is taken from occurrenceStart. These
                // days are not sorted here: the store has to return them in date order.
                for (const CalendarStoreEvent &e : CalendarStore::defaultCalendarStore().events({calendar.uid}, from, to)) {
                    const QString day = QDateTime::fromSecsSinceEpoch(qint64(e.occurrenceStart.secondsSinceEpoch()), qtZone)
                                            .date()
                                            .toString(Qt::ISODate);
                    if (e.uid == r->eventUID() && day >= made.first() && day <= lastDay)
                        stored.append(day);
                }
                EXPECT_EQ(stored.join(u' ').toStdString(), made.join(u' ').toStdString());
                // Takes the event out before the next combination, and checks removal for every
                // kind of repetition along the way.
                r->deleteICalEvent();
                ASSERT_TRUE(r->eventUID().isEmpty());
            }
        }
    }
}

// Saving a recurring invoice removes its event and makes it again; the
// event keeps its UID, so calendars that took the file in see it change
// rather than a new event at every save.
TEST_F(RecurringInvoiceTest, TheEventKeepsItsUidAcrossSaves)
{
    QVRecurringInvoice *r = recurring(local(2027, 1, 31, 9));
    r->createICalEvent();
    const QString uid = r->eventUID();
    ASSERT_FALSE(uid.isEmpty());
    for (int save = 1; save <= 2; ++save) {
        // Deleting empties the invoice's UID field, so the same UID coming back below shows that
        // creating does not depend on what that field still holds.
        r->deleteICalEvent();
        r->setDate(local(2027, 2, save, 9));
        r->createICalEvent();
        EXPECT_EQ(r->eventUID(), uid);
        const std::optional<CalendarStoreEvent> event = storedEvent(uid);
        ASSERT_TRUE(event.has_value());
        // The invoice is dated 9:00 and the event starts at noon of the same day, local()'s
        // default hour.
        EXPECT_EQ(event->start, local(2027, 2, save));
        EXPECT_EQ(event->sequence, save) << "each save a new revision";
        // Counts occurrences from 1 January to 28 February: the monthly event on 1 or 2 February
        // is the only one, its next falling in March. A second would be a leftover of the earlier
        // save.
        EXPECT_EQ(CalendarStore::defaultCalendarStore().events({calendar.uid}, local(2027, 1, 1), local(2027, 2, 28)).size(), 1);
    }
    // Another invoice, or a copy, has an event of its own.
    QVRecurringInvoice *other = recurring(local(2027, 1, 31));
    other->createICalEvent();
    EXPECT_NE(other->eventUID(), uid);
}

TEST_F(RecurringInvoiceTest, TheSettingsCalendarIsTheStoresCalendarWhileSyncIsOn)
{
    // A calendar is reported only while sync is on, a UID is set and the store still has the
    // calendar. Each condition is taken away in turn, with the others restored first.
    ASSERT_TRUE(prefs->calendar().has_value());
    EXPECT_EQ(prefs->calendar()->uid, calendar.uid);
    prefs->setICalSyncEnabled(false);
    EXPECT_FALSE(prefs->calendar().has_value());
    prefs->setICalSyncEnabled(true);
    prefs->setICalUID(QString());
    EXPECT_FALSE(prefs->calendar().has_value());
    prefs->setICalUID(calendar.uid);
    // The settings are untouched here; the file disappears behind them, so the answer must come
    // from the store at each call and not from an earlier one.
    QFile::remove(calendar.path);
    EXPECT_FALSE(prefs->calendar().has_value());
}

} // namespace
