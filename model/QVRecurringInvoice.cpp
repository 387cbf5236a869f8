#include "model/QVRecurringInvoice.h"

#include "model/QVValueAccess.h"

namespace {
const QString kRepeatInterval = QStringLiteral("repeatInterval");
const QString kReminderType = QStringLiteral("reminderType");
const QString kReminderValue = QStringLiteral("reminderValue");
const QString kCreateAutomatically = QStringLiteral("createAutomatically");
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
