/*
 * Tests a calendar store that keeps each calendar as an .ics file in one folder. Calendars and
 * events are made through the store or written as raw files, then read back through the store,
 * through a second store on the same folder, or as plain text where the written form matters. An
 * event can be saved only once its calendar exists, as it names that calendar by UID. The last
 * tests cover notices about changes made by others, which need the event loop to run, and events
 * that keep the clock of a time zone.
 */
#include "platform/services/CalendarStore.h"

#include "platform/foundation/NotificationCenter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>
#include <gtest/gtest.h>

using platform::CalendarStore;
using platform::CalendarStoreCalendar;
using platform::CalendarStoreEvent;
using platform::Date;

namespace {

constexpr double Day = 86400;

// Dates are built in UTC so that the expected values do not depend on the zone of the machine
// running the tests.
Date utc(int year, int month, int day, int hour = 0)
{
    return Date::fromDateTime(QDateTime(QDate(year, month, day), QTime(hour, 0), QTimeZone::utc()));
}

class CalendarStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The calendars folder is only named here, not created, so a test starts with a store
        // whose folder does not exist.
        store = std::make_unique<CalendarStore>(dir.filePath(QStringLiteral("calendars")));
    }

    // On failure this records the error and returns a default calendar, because a fatal assertion
    // cannot be used in a function that returns a value. A test may therefore run on with an empty
    // UID, and the first failure reported is the one to look at.
    CalendarStoreCalendar makeCalendar(const QString &title = QStringLiteral("Invoices"))
    {
        QString error;
        const std::optional<CalendarStoreCalendar> calendar = store->createCalendar(title, &error);
        EXPECT_TRUE(calendar.has_value()) << error.toStdString();
        return calendar.value_or(CalendarStoreCalendar());
    }

    // Builds an event without saving it. Its uid stays empty, so saveEvent() gives it a new one,
    // and it ends when it starts. The commas in the title are there to be escaped in the file.
    CalendarStoreEvent event(const CalendarStoreCalendar &calendar, Date start,
                             CalendarStoreEvent::Frequency frequency = CalendarStoreEvent::Frequency::None,
                             int interval = 1)
    {
        CalendarStoreEvent result;
        result.calendarUid = calendar.uid;
        result.title = QStringLiteral("Send Invoice 7, Client: Acme, Inc.");
        result.start = start;
        result.end = start;
        result.frequency = frequency;
        result.interval = interval;
        return result;
    }

    // Puts a file into the store's folder as another program would, bypassing the store. The
    // folder is made first because the store may not have created it yet.
    QString write(const QString &name, const QByteArray &data)
    {
        const QString path = QDir(store->folder()).filePath(name);
        QDir().mkpath(store->folder());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return path;
    }

    QTemporaryDir dir;
    // Declared after dir and so destroyed before it: the store is gone when its folder is deleted.
    std::unique_ptr<CalendarStore> store;
};

TEST_F(CalendarStoreTest, ACalendarIsAFileWithItsUidTitleAndWritableFlag)
{
    EXPECT_TRUE(store->calendars().isEmpty());
    const CalendarStoreCalendar calendar = makeCalendar(QStringLiteral("Billing"));
    ASSERT_FALSE(calendar.uid.isEmpty());
    EXPECT_EQ(calendar.title, QStringLiteral("Billing"));
    EXPECT_TRUE(calendar.writable);
    EXPECT_TRUE(calendar.path.endsWith(QStringLiteral(".ics")));

    const QList<CalendarStoreCalendar> all = store->calendars();
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].uid, calendar.uid);
    EXPECT_EQ(all[0].title, QStringLiteral("Billing"));
    EXPECT_EQ(store->calendarWithUID(calendar.uid)->path, calendar.path);
    EXPECT_FALSE(store->calendarWithUID(QStringLiteral("nope")).has_value());
    EXPECT_FALSE(store->calendarWithUID(QString()).has_value());

    // The writable flag follows the file's permissions.
    QFile::setPermissions(calendar.path, QFile::ReadOwner);
    // The calendar is looked up again because the copy made earlier still says it is writable.
    EXPECT_FALSE(store->calendarWithUID(calendar.uid)->writable);
    QString error;
    // The event is refused by the state of the file, not by the old copy. An empty UID is the sign
    // of failure, and the reason comes through error.
    EXPECT_TRUE(store->saveEvent(event(calendar, utc(2024, 3, 1)), &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(CalendarStoreTest, FilesOfOtherProgramsAreReadAndBadOnesLeftOut)
{
    // Five files are written and one calendar must remain. The others fail in different ways: no
    // calendar text, a NUL byte, a wrong extension, and a size over the limit. The NUL file needs
    // an explicit length, as the constructor would otherwise stop at that byte.
    write(QStringLiteral("work.ics"), "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//EN\r\n"
                                      "X-WR-CALNAME:Work\r\n"
                                      "BEGIN:VEVENT\r\nUID:e1\r\nDTSTART:20240301T090000Z\r\n"
                                      "SUMMARY:Meeting\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    write(QStringLiteral("broken.ics"), "this is no calendar");
    write(QStringLiteral("nul.ics"), QByteArray("BEGIN:VCALENDAR\r\n\0\r\nEND:VCALENDAR\r\n", 34));
    write(QStringLiteral("notes.txt"), "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
    // The padding alone is as long as the limit, so the lines around it push the file over.
    write(QStringLiteral("huge.ics"), QByteArray("BEGIN:VCALENDAR\r\nX-PAD:") + QByteArray(CalendarStore::MaxFileSize, 'a')
                                          + "\r\nEND:VCALENDAR\r\n");

    const QList<CalendarStoreCalendar> all = store->calendars();
    ASSERT_EQ(all.size(), 1);
    // Without a UID of its own the file's name stands for it.
    EXPECT_EQ(all[0].uid, QStringLiteral("work"));
    // The title comes from X-WR-CALNAME, not from the file name that serves as the UID.
    EXPECT_EQ(all[0].title, QStringLiteral("Work"));
    const QList<CalendarStoreEvent> events = store->events({QStringLiteral("work")}, utc(2024, 3, 1), utc(2024, 3, 2));
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].title, QStringLiteral("Meeting"));
    EXPECT_EQ(events[0].start, utc(2024, 3, 1, 9));
}

TEST_F(CalendarStoreTest, EventsAreWrittenToTheFileAndReadBackWithTheirRuleAndAlarm)
{
    const CalendarStoreCalendar calendar = makeCalendar();
    struct Case {
        CalendarStoreEvent::Frequency frequency;
        int interval;
        CalendarStoreEvent::Alarm alarm;
        qint64 offset;
        std::optional<Date> alarmDate;
    };
    // A negative offset lies before the start: -604800 seconds is 7 * 86400, one week, and is
    // looked for below as TRIGGER:-P1W. An offset of 0 must still come back as a relative alarm,
    // and an absolute alarm without a date must stay absolute.
    const Case cases[] = {
        {CalendarStoreEvent::Frequency::None, 1, CalendarStoreEvent::Alarm::None, 0, std::nullopt},
        {CalendarStoreEvent::Frequency::Daily, 1, CalendarStoreEvent::Alarm::Relative, -604800, std::nullopt},
        {CalendarStoreEvent::Frequency::Weekly, 2, CalendarStoreEvent::Alarm::Relative, 0, std::nullopt},
        {CalendarStoreEvent::Frequency::Monthly, 3, CalendarStoreEvent::Alarm::Relative, 86400, std::nullopt},
        {CalendarStoreEvent::Frequency::Yearly, 1, CalendarStoreEvent::Alarm::Absolute, 0, utc(2024, 2, 28, 8)},
        {CalendarStoreEvent::Frequency::Monthly, 6, CalendarStoreEvent::Alarm::Absolute, 0, std::nullopt},
    };
    QStringList uids;
    for (const Case &c : cases) {
        CalendarStoreEvent made = event(calendar, utc(2024, 3, 1, 10), c.frequency, c.interval);
        made.alarm = c.alarm;
        made.alarmOffset = c.offset;
        made.alarmDate = c.alarmDate;
        const QString uid = store->saveEvent(made);
        ASSERT_FALSE(uid.isEmpty());
        EXPECT_FALSE(uids.contains(uid));
        uids.append(uid);
    }
    // Read again from the file by a store of its own.
    CalendarStore other(store->folder());
    // uids was filled in the order of cases, so one index serves both.
    for (qsizetype i = 0; i < uids.size(); ++i) {
        const Case &c = cases[i];
        const std::optional<CalendarStoreEvent> read = other.eventWithUID(calendar.uid, uids[i]);
        ASSERT_TRUE(read.has_value()) << i;
        EXPECT_EQ(read->uid, uids[i]);
        EXPECT_EQ(read->calendarUid, calendar.uid);
        EXPECT_EQ(read->title, QStringLiteral("Send Invoice 7, Client: Acme, Inc."));
        EXPECT_EQ(read->start, utc(2024, 3, 1, 10));
        EXPECT_EQ(read->end, utc(2024, 3, 1, 10));
        EXPECT_EQ(read->frequency, c.frequency) << i;
        // The interval belongs to the repeat rule. An event that does not repeat has no rule to
        // carry it, so it is not compared.
        if (c.frequency != CalendarStoreEvent::Frequency::None) {
            EXPECT_EQ(read->interval, c.interval) << i;
        }
        EXPECT_EQ(read->alarm, c.alarm) << i;
        EXPECT_EQ(read->alarmOffset, c.offset) << i;
        EXPECT_EQ(read->alarmDate, c.alarmDate) << i;
    }
    QFile file(calendar.path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // The text is searched without joining folded lines. That works because these lines are well
    // under the 75 bytes at which iCalendar lines are folded.
    EXPECT_TRUE(text.contains("RRULE:FREQ=MONTHLY;INTERVAL=3")) << text.constData();
    EXPECT_TRUE(text.contains("TRIGGER:-P1W")) << text.constData();
    EXPECT_TRUE(text.contains("SUMMARY:Send Invoice 7\\, Client: Acme\\, Inc.")) << text.constData();
}

TEST_F(CalendarStoreTest, QueriesExpandRepeatingEventsIntoTheirOccurrences)
{
    const CalendarStoreCalendar calendar = makeCalendar();
    const CalendarStoreCalendar elsewhere = makeCalendar(QStringLiteral("Other"));
    const QString weekly = store->saveEvent(event(calendar, utc(2024, 1, 1, 9), CalendarStoreEvent::Frequency::Weekly));
    const QString single = store->saveEvent(event(calendar, utc(2024, 1, 24, 9)));
    const QString monthly =
        store->saveEvent(event(calendar, utc(2024, 1, 31, 9), CalendarStoreEvent::Frequency::Monthly, 2));
    // Falls on the day of the first query but in the other calendar, so it shows up there if the
    // query ignores the calendar UIDs.
    store->saveEvent(event(elsewhere, utc(2024, 1, 22, 9)));

    // One day either side of 2024-01-22 (a Monday).
    QList<CalendarStoreEvent> found = store->events({calendar.uid}, utc(2024, 1, 21, 9), utc(2024, 1, 23, 9));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].uid, weekly);
    EXPECT_EQ(found[0].occurrenceStart, utc(2024, 1, 22, 9));
    // start remains that of the first event in the series, while occurrenceStart tells which
    // repetition was found.
    EXPECT_EQ(found[0].start, utc(2024, 1, 1, 9));

    // Occurrences of different events must come back merged in order of time, not grouped by
    // event. The single event on the 24th therefore stands between the weekly ones on the 22nd and
    // 29th.
    found = store->events({calendar.uid}, utc(2024, 1, 1), utc(2024, 2, 1));
    QStringList order;
    for (const CalendarStoreEvent &e : found)
        order.append(e.uid == weekly ? QStringLiteral("w") : e.uid == single ? QStringLiteral("s") : QStringLiteral("m"));
    EXPECT_EQ(order.join(QString()), QStringLiteral("wwwwswm")); // 1, 8, 15, 22, 24, 29, 31

    // Every second month from 31 January: no February, then 31 March.
    found = store->events({calendar.uid}, utc(2024, 2, 2), utc(2024, 4, 1));
    // The weekly event also falls into this range, so the monthly dates are picked out by UID.
    QList<Date> monthlyDates;
    for (const CalendarStoreEvent &e : found)
        if (e.uid == monthly)
            monthlyDates.append(e.occurrenceStart);
    EXPECT_EQ(monthlyDates, QList<Date>{utc(2024, 3, 31, 9)});

    // Far ahead the expansion is bounded and still finds the day.
    found = store->events({calendar.uid}, utc(2090, 1, 1), utc(2090, 1, 8));
    // Seven days hold one Monday, here 2 January 2090, which is 3444 weeks after the first event.
    // The bound on the expansion must not cut the series off before it.
    EXPECT_EQ(found.size(), 1);

    // Removing the event removes every occurrence.
    EXPECT_TRUE(store->removeEvent(calendar.uid, weekly));
    // A second removal finds nothing and reports false, so the result tells whether an event was
    // really removed.
    EXPECT_FALSE(store->removeEvent(calendar.uid, weekly));
    EXPECT_FALSE(store->eventWithUID(calendar.uid, weekly).has_value());
    EXPECT_TRUE(store->events({calendar.uid}, utc(2024, 1, 21, 9), utc(2024, 1, 23, 9)).isEmpty());
    EXPECT_TRUE(store->eventWithUID(calendar.uid, single).has_value());
    // The other calendar keeps its event, as removal is limited to the calendar named.
    EXPECT_EQ(store->events({elsewhere.uid}, utc(2024, 1, 1), utc(2024, 2, 1)).size(), 1);
}

TEST_F(CalendarStoreTest, SavingAnEventWithItsUidReplacesIt)
{
    const CalendarStoreCalendar calendar = makeCalendar();
    CalendarStoreEvent made = event(calendar, utc(2024, 5, 1));
    // made had no UID when it was saved. Storing the returned one in it turns the next save into a
    // replacement.
    made.uid = store->saveEvent(made);
    made.title = QStringLiteral("Moved");
    made.start = made.end = utc(2024, 6, 1);
    EXPECT_EQ(store->saveEvent(made), made.uid);
    // The range covers both the old date in May and the new one in June, so an old copy left in
    // the file would appear as a second event.
    const QList<CalendarStoreEvent> all = store->events({calendar.uid}, utc(2024, 1, 1), utc(2025, 1, 1));
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].title, QStringLiteral("Moved"));
    EXPECT_EQ(all[0].start, utc(2024, 6, 1));
    // A calendar that does not exist takes nothing.
    made.calendarUid = QStringLiteral("missing");
    EXPECT_TRUE(store->saveEvent(made).isEmpty());
}

TEST_F(CalendarStoreTest, ChangesOfOthersAreNotifiedButOurOwnWritesAreNot)
{
    // The calendar is created before watching starts, so its file is already there when
    // startWatching() is called.
    const CalendarStoreCalendar calendar = makeCalendar();
    int posts = 0;
    platform::NotificationCenter &center = platform::NotificationCenter::defaultCenter();
    // The callback holds a reference to the local counter, and the store outlives this function.
    // The observer must therefore be removed before the test ends.
    const auto token = center.addObserver(CalendarStore::CalendarsChangedExternallyNotification, store.get(),
                                          [&posts](const platform::Notification &) { ++posts; });
    store->startWatching();
    // The watcher reports from the event loop, a little later.
    auto settle = [&posts](int expected) {
        // Returns as soon as the count is reached and gives up after five seconds without failing,
        // so each call is followed by a check of posts.
        QElapsedTimer timer;
        timer.start();
        while (posts < expected && timer.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(10);
        }
    };
    store->saveEvent(event(calendar, utc(2024, 3, 1)));
    // Nothing may come: a while without a post is all there is to wait for.
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(posts, 0);

    // Another program deletes the calendar.
    QFile::remove(calendar.path);
    settle(1);
    EXPECT_EQ(posts, 1);
    EXPECT_FALSE(store->calendarWithUID(calendar.uid).has_value());

    // ... or adds one.
    write(QStringLiteral("new.ics"), "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//EN\r\nEND:VCALENDAR\r\n");
    // The count is not reset, so 2 means one post for the deletion and one for the new file.
    settle(2);
    EXPECT_EQ(posts, 2);
    center.removeObserver(token);
    store->stopWatching();
}

} // namespace

// An event that keeps a zone's clock is written in that zone's local time,
// named by its IANA name and defined in the file, and repeats at that hour
// across the zone's clock changes; its extra and left-out dates count.
TEST_F(CalendarStoreTest, AnEventKeepsTheClockOfItsZone)
{
    const CalendarStoreCalendar calendar = makeCalendar();
    const QTimeZone berlin("Europe/Berlin");
    // Noon by the clock in Berlin is 11:00 UTC in winter and 10:00 UTC in summer. In 2027 the
    // change falls on 28 March, so a series repeated at a fixed UTC hour would be an hour off from
    // then on.
    const auto noon = [&berlin](int year, int month, int day) {
        return Date::fromDateTime(QDateTime(QDate(year, month, day), QTime(12, 0), berlin));
    };
    CalendarStoreEvent made = event(calendar, noon(2027, 1, 31), CalendarStoreEvent::Frequency::Monthly);
    made.timeZone = QStringLiteral("Europe/Berlin");
    // The rule asks for the 28th although the event starts on the 31st. In March the 28th is left
    // out and the 30th added, so each source of dates shows up in the expected list.
    made.monthDay = 28;
    made.extraStarts = {noon(2027, 3, 30)};
    made.exceptStarts = {noon(2027, 3, 28)};
    made.sequence = 3;
    const QString uid = store->saveEvent(made);
    ASSERT_FALSE(uid.isEmpty());

    QFile file(calendar.path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Joins folded lines again, so that a searched text is not missed because a fold splits it.
    const QByteArray text = file.readAll().replace("\r\n ", "");
    EXPECT_TRUE(text.contains("DTSTART;TZID=Europe/Berlin:20270131T120000\r\n")) << text.constData();
    EXPECT_TRUE(text.contains("BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\n")) << text.constData();
    // The line ends right after the day, so an interval of 1 is not written out.
    EXPECT_TRUE(text.contains("RRULE:FREQ=MONTHLY;BYMONTHDAY=28\r\n")) << text.constData();
    EXPECT_LT(text.indexOf("BEGIN:VTIMEZONE"), text.indexOf("BEGIN:VEVENT"));

    // A new store on the same folder has to get these values from the file and not from anything
    // the first one remembers.
    const std::optional<CalendarStoreEvent> read = CalendarStore(store->folder()).eventWithUID(calendar.uid, uid);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->timeZone, QStringLiteral("Europe/Berlin"));
    EXPECT_EQ(read->start, noon(2027, 1, 31));
    EXPECT_EQ(read->monthDay, 28);
    EXPECT_EQ(read->extraStarts, made.extraStarts);
    EXPECT_EQ(read->exceptStarts, made.exceptStarts);
    EXPECT_EQ(read->sequence, 3);

    // Noon in winter and in summer; the start although the rule is on the 28th.
    QList<Date> starts;
    // The range ends at noon on 1 July, so the last date expected is 28 June.
    for (const CalendarStoreEvent &e : store->events({calendar.uid}, noon(2027, 1, 1), noon(2027, 7, 1)))
        starts.append(e.occurrenceStart);
    EXPECT_EQ(starts, QList<Date>({noon(2027, 1, 31), noon(2027, 2, 28), noon(2027, 3, 30), noon(2027, 4, 28),
                                   noon(2027, 5, 28), noon(2027, 6, 28)}));
}
