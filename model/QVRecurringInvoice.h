#pragma once

#include "model/QVInvoice.h"

// An invoice that repeats: its date is the date of the next invoice it makes.
// It may keep a repeating event in the calendar of the document's settings,
// whose UID it stores in eventUID.
class QVRecurringInvoice : public QVInvoice {
public:
    QVRecurringInvoice();

    // 1 (daily) to 9 (annually).
    std::optional<qint64> repeatInterval() const;
    void setRepeatInterval(const std::optional<qint64> &repeatInterval);
    // 0 to 8.
    std::optional<qint64> reminderType() const;
    void setReminderType(const std::optional<qint64> &reminderType);
    QString reminderValue() const;
    void setReminderValue(const QString &reminderValue);
    std::optional<bool> createAutomatically() const;
    void setCreateAutomatically(const std::optional<bool> &createAutomatically);

    void awakeFromInsert() override;

    // Due for creation: the date is today or earlier. Without a date it is
    // never due.
    bool isOverdue() const override;

    // The next ordinary invoice, made from this one's copy dictionary by the
    // document's data access, which also moves this invoice's date and due
    // date on by one interval. None outside an open document, or when the
    // copy could not be made. Main thread only.
    QVInvoice *createInvoice();

    // Makes the calendar event of the settings' calendar (title, start,
    // alarm and repetition from this invoice) and keeps its UID, once the
    // calendar has taken it. Does not remove an event made before. The event
    // is at noon of the user's zone on the invoice's day, and its
    // occurrences fall on the days the invoices are made. Made again after
    // deleteICalEvent, it takes the UID of the event removed, so calendars
    // that took the file in see the same event changed rather than a new one.
    void createICalEvent() override;
    // Removes the event of eventUID, every occurrence, and forgets the UID.
    // A UID whose event is not there any more (or a calendar that refuses
    // the change) leaves it as it is.
    void deleteICalEvent() override;
    // The event's title: "Send Invoice" and the identification, the client's
    // name and the formatted total, as far as the invoice has them.
    QString iCalEventTitle() const;

    // A copy never shares the event of its original.
    QStringList attributesToCopy() const override;

private:
    // The event deleteICalEvent removed last, for the next createICalEvent.
    QString m_removedEventUID;
    int m_removedEventSequence = 0;
};
