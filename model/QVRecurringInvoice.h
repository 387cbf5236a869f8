#pragma once

#include "model/QVInvoice.h"

// An invoice that repeats: its date is the date of the next invoice it makes.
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
};
