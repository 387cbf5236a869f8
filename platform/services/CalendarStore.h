#pragma once

#include "platform/foundation/Date.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QFileSystemWatcher;

namespace platform {

// One calendar of the store: one ".ics" file.
struct CalendarStoreCalendar {
    // The calendar's UID property, or the file's base name when it has none
    // (a file another program wrote).
    QString uid;
    // Its name (NAME or X-WR-CALNAME), or the file's base name.
    QString title;
    // Whether we may write the file, from its permissions.
    bool writable = false;
    QString path;
};

// An event of a calendar, or one occurrence of it in a query.
struct CalendarStoreEvent {
    enum class Frequency { None, Daily, Weekly, Monthly, Yearly };
    enum class Alarm { None, Relative, Absolute };

    QString uid;
    QString calendarUid;
    QString title;
    Date start;
    Date end;
    // The zone (an IANA name) whose clock the event keeps: its start, end and
    // repetition are written as that zone's local times, so that it repeats
    // on the same day and hour there across clock changes. Empty: UTC.
    QString timeZone;
    // The repetition: none, or every `interval` days, weeks, months or years
    // without end.
    Frequency frequency = Frequency::None;
    int interval = 1;
    // A monthly or yearly repetition on this day of the month (and, yearly,
    // of the start's month) rather than on the start's day; 0 for the
    // start's day. The start itself is always an occurrence.
    int monthDay = 0;
    // Occurrences besides those of the repetition (RDATE), and occurrences
    // of the repetition that are left out (EXDATE).
    QList<Date> extraStarts;
    QList<Date> exceptStarts;
    // The revision of an event saved again under its UID (SEQUENCE).
    int sequence = 0;
    // At most one alarm: relative to the start (negative is before it), or at
    // a date, which may be absent (an alarm without a trigger date).
    Alarm alarm = Alarm::None;
    qint64 alarmOffset = 0;
    std::optional<Date> alarmDate;
    // In a query, the start of this occurrence; the event's own start
    // otherwise.
    Date occurrenceStart;
};

// The calendars of the user: a folder of ".ics" files (iCalendar, read and
// written with libical), one calendar per file. Events are made, found and
// removed by their UID; a repeating event is one event with a rule, and
// queries expand it into its occurrences.
//
// Files come from other programs too: files larger than MaxFileSize, or that
// do not parse, are left out; writes replace a file atomically and never
// touch a calendar whose file we may not write.
//
// While it watches (startWatching), a change that another program makes to
// the folder posts CalendarsChangedExternallyNotification with the store as
// sender on the default notification centre; the store's own writes post
// nothing. Main thread only.
class CalendarStore {
public:
    static const QString CalendarsChangedExternallyNotification;
    static constexpr qint64 MaxFileSize = 8 * 1024 * 1024;
    // A query expands no event into more occurrences than this.
    static constexpr int MaxOccurrences = 10000;

    // The calendars of the user ($XDG_DATA_HOME/billwright/calendars).
    static CalendarStore &defaultCalendarStore();
    static QString defaultFolder();

    explicit CalendarStore(const QString &folder);
    ~CalendarStore();
    CalendarStore(const CalendarStore &) = delete;
    CalendarStore &operator=(const CalendarStore &) = delete;

    QString folder() const { return m_folder; }
    // Moves the store (tests); a running watch follows it.
    void setFolder(const QString &folder);

    // Every calendar, in the order of their file names.
    QList<CalendarStoreCalendar> calendars() const;
    std::optional<CalendarStoreCalendar> calendarWithUID(const QString &uid) const;
    // A new, empty calendar file with a fresh UID.
    std::optional<CalendarStoreCalendar> createCalendar(const QString &title, QString *error = nullptr);

    // Writes the event into the calendar `event.calendarUid` and answers its
    // UID: a fresh one when the event has none, else the event of that UID
    // is replaced. Null (and the error) when the calendar is missing or may
    // not be written, or the file cannot be written.
    QString saveEvent(const CalendarStoreEvent &event, QString *error = nullptr);
    // Removes the event with every occurrence; false when the calendar or
    // the event is missing or the file cannot be written.
    bool removeEvent(const QString &calendarUid, const QString &eventUid, QString *error = nullptr);
    // The event as stored.
    std::optional<CalendarStoreEvent> eventWithUID(const QString &calendarUid, const QString &eventUid) const;
    // The occurrences of the events of the calendars that start between
    // `from` and `to` (both included), in order of their starts.
    QList<CalendarStoreEvent> events(const QStringList &calendarUids, Date from, Date to) const;

    // Watches the folder for changes of others (a folder that does not exist
    // yet from the store's first calendar on).
    void startWatching();
    void stopWatching();
    bool isWatching() const { return m_watcher != nullptr; }

private:
    void folderChanged();
    // File name to a digest of its contents, for the files of the folder.
    QHash<QString, QByteArray> folderState() const;
    void rememberOwnWrite();
    void watchFiles();

    QString m_folder;
    std::unique_ptr<QFileSystemWatcher> m_watcher;
    QHash<QString, QByteArray> m_knownState;
};

} // namespace platform
