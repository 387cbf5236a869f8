#include "model/QVHistory.h"

#include "model/QVClient.h"
#include "model/QVInvoice.h"
#include "model/QVPayment.h"
#include "model/QVProject.h"
#include "model/QVValueAccess.h"

namespace {
const QString kDate = QStringLiteral("date");
const QString kType = QStringLiteral("type");
const QString kIntValue = QStringLiteral("intValue");
const QString kDateValue = QStringLiteral("dateValue");
const QString kProject = QStringLiteral("project");
const QString kInvoice = QStringLiteral("invoice");
const QString kRelatedInvoice = QStringLiteral("relatedInvoice");
const QString kRelatedPayment = QStringLiteral("relatedPayment");
const QString kRelatedProject = QStringLiteral("relatedProject");
const QString kRelatedClient = QStringLiteral("relatedClient");
} // namespace

QVHistory::QVHistory() = default;

std::optional<platform::Date> QVHistory::date() const { return QVValueAccess::date(this, kDate); }
void QVHistory::setDate(const std::optional<platform::Date> &date) { QVValueAccess::setDate(this, kDate, date); }
std::optional<qint64> QVHistory::type() const { return QVValueAccess::integer(this, kType); }
void QVHistory::setType(const std::optional<qint64> &type) { QVValueAccess::setInteger(this, kType, type); }
std::optional<qint64> QVHistory::intValue() const { return QVValueAccess::integer(this, kIntValue); }
void QVHistory::setIntValue(const std::optional<qint64> &intValue) { QVValueAccess::setInteger(this, kIntValue, intValue); }
std::optional<platform::Date> QVHistory::dateValue() const { return QVValueAccess::date(this, kDateValue); }
void QVHistory::setDateValue(const std::optional<platform::Date> &dateValue)
{
    QVValueAccess::setDate(this, kDateValue, dateValue);
}

QVProject *QVHistory::project() const { return dynamic_cast<QVProject *>(relatedObject(kProject)); }
void QVHistory::setProject(QVProject *project) { setRelatedObject(project, kProject); }
QVInvoice *QVHistory::invoice() const { return dynamic_cast<QVInvoice *>(relatedObject(kInvoice)); }
void QVHistory::setInvoice(QVInvoice *invoice) { setRelatedObject(invoice, kInvoice); }
QVInvoice *QVHistory::relatedInvoice() const { return dynamic_cast<QVInvoice *>(relatedObject(kRelatedInvoice)); }
void QVHistory::setRelatedInvoice(QVInvoice *invoice) { setRelatedObject(invoice, kRelatedInvoice); }
QVPayment *QVHistory::relatedPayment() const { return dynamic_cast<QVPayment *>(relatedObject(kRelatedPayment)); }
void QVHistory::setRelatedPayment(QVPayment *payment) { setRelatedObject(payment, kRelatedPayment); }
QVProject *QVHistory::relatedProject() const { return dynamic_cast<QVProject *>(relatedObject(kRelatedProject)); }
void QVHistory::setRelatedProject(QVProject *project) { setRelatedObject(project, kRelatedProject); }
QVClient *QVHistory::relatedClient() const { return dynamic_cast<QVClient *>(relatedObject(kRelatedClient)); }
void QVHistory::setRelatedClient(QVClient *client) { setRelatedObject(client, kRelatedClient); }
