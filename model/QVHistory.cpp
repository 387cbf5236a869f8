/*
 * Stores the events of projects and invoices as records and reads their kinds back. Each public
 * add operation passes its owner and kind to one of two helpers, which make a record dated now,
 * set the kind, let an optional callback fill in details, and link the owner last. Both families
 * share the one stored type number, so a record's kind has meaning only together with its owner.
 * The typed accessors all go through QVValueAccess or the related-object calls, with absent values
 * kept apart from zero.
 */
#include "model/QVHistory.h"

#include "model/QVClient.h"
#include "model/QVContextDatabase.h"
#include "model/QVInvoice.h"
#include "model/QVPayment.h"
#include "model/QVProject.h"
#include "model/QVValueAccess.h"

#include <functional>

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

// The plain project and invoice links name the owner whose history holds the record; the related
// links name other objects the event mentions. The cast gives null both for an unset link and for
// an object of another class.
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

QList<qint64> QVHistory::allProjectHistoryTypes()
{
    // This list decides what projectHistoryType() accepts: a kind missing here is overwritten with
    // 0 on the next read, so a new kind must be added here as well as to the enum.
    return {0, 1, 4, 5, 6, 7, 8, 9};
}

QList<qint64> QVHistory::allInvoiceHistoryTypes()
{
    return {1, 2, 3, 4, 5, 6};
}

void QVHistory::setProjectHistoryType(qint64 type)
{
    setType(type);
}

// Not const, because reading can write. Call it only on project records: an invoice record of kind
// 2 (sent) would be changed to 0, while kind 4 would pass but mean a changed client instead of a
// paid invoice.
qint64 QVHistory::projectHistoryType()
{
    const std::optional<qint64> stored = type();
    if (stored && allProjectHistoryTypes().contains(*stored))
        return *stored;
    // An absent kind lands here too, so the first read of such a record already changes it.
    setType(qint64(0));
    return 0;
}

void QVHistory::setInvoiceHistoryType(qint64 type)
{
    // The narrowing drops the high half: 4294967298, which is 2^32 + 2, is stored as 2.
    setType(qint64(qint32(type)));
}

qint64 QVHistory::invoiceHistoryType()
{
    const std::optional<qint64> stored = type();
    if (stored && allInvoiceHistoryTypes().contains(*stored))
        return *stored;
    // 0 is not in the list of valid kinds, so it is tested separately; a record already at 0, or
    // without a kind, is then read without being changed.
    if (stored && *stored != 0)
        setType(qint64(0));
    return 0;
}

namespace {

// A record dated now in the owner's context; the owner is set by the caller
// last, which puts the record into the owner's history.
QVHistory *newRecord(platform::ManagedObject *owner)
{
    // A null owner counts as one without a context, so both cases fail in the same way in the
    // create call.
    return QVContextDatabase::createHistoryWithCurrentDateInContext(owner ? owner->managedObjectContext() : nullptr);
}

void addProjectRecord(QVProject *project, qint64 type, const std::function<void(QVHistory *)> &fill = {})
{
    QVHistory *record = newRecord(project);
    if (!record)
        return;
    record->setProjectHistoryType(type);
    // The callback runs after the date and kind are set, so it can replace either, and before the
    // owner is linked, so the record enters the history complete.
    if (fill)
        fill(record);
    record->setProject(project);
}

void addInvoiceRecord(QVInvoice *invoice, qint64 type, const std::function<void(QVHistory *)> &fill = {})
{
    QVHistory *record = newRecord(invoice);
    if (!record)
        return;
    record->setInvoiceHistoryType(type);
    if (fill)
        fill(record);
    record->setInvoice(invoice);
}

} // namespace

void QVHistory::addProjectCreatedRecord(QVProject *project)
{
    addProjectRecord(project, QVProjectHistoryTypeCreated);
}

void QVHistory::addProjectClientChangedRecord(QVProject *project)
{
    // The client is read from the project when the record is made, so assign the new client before
    // calling this. The callback runs only once a record exists, so project is not null inside it.
    addProjectRecord(project, QVProjectHistoryTypeClientChanged,
                     [project](QVHistory *r) { r->setRelatedClient(project->client()); });
}

void QVHistory::addProjectClientDeletedRecord(QVProject *project)
{
    addProjectRecord(project, QVProjectHistoryTypeClientDeleted);
}

void QVHistory::addProjectInvoiceCreatedRecord(QVProject *project, QVInvoice *invoice)
{
    addProjectRecord(project, QVProjectHistoryTypeInvoiceCreated,
                     [invoice](QVHistory *r) { r->setRelatedInvoice(invoice); });
}

void QVHistory::addProjectInvoiceDeletedRecord(QVProject *project)
{
    addProjectRecord(project, QVProjectHistoryTypeInvoiceDeleted);
}

void QVHistory::addProjectStatusChangedRecord(QVProject *project)
{
    // Copies the status as it is now: after a change from 1 to 2 the record holds 2, and later
    // changes leave it alone.
    addProjectRecord(project, QVProjectHistoryTypeStatusChanged,
                     [project](QVHistory *r) { r->setIntValue(project->status()); });
}

void QVHistory::addProjectDueDateCahngedRecord(QVProject *project)
{
    addProjectRecord(project, QVProjectHistoryTypeDueDateChanged,
                     [project](QVHistory *r) { r->setDateValue(project->dueDate()); });
}

void QVHistory::addProjectHistoryRecords(QVProject *project)
{
    // A project without a client gets two records instead of three; the status and due-date
    // records are made in either case.
    if (project && project->client())
        addProjectClientChangedRecord(project);
    addProjectStatusChangedRecord(project);
    addProjectDueDateCahngedRecord(project);
}

void QVHistory::addInvoiceCreatedRecord(QVInvoice *invoice)
{
    // dateValue takes the invoice's own date, while the record's date stays the moment of
    // creation; the two differ for an invoice dated in the past.
    addInvoiceRecord(invoice, QVInvoiceHistoryTypeCreated, [invoice](QVHistory *r) { r->setDateValue(invoice->date()); });
}

void QVHistory::addInvoiceSentRecord(QVInvoice *invoice)
{
    addInvoiceRecord(invoice, QVInvoiceHistoryTypeSent, [invoice](QVHistory *r) { r->setRelatedClient(invoice->client()); });
}

void QVHistory::addInvoicePaymentReceivedRecord(QVInvoice *invoice, QVPayment *payment)
{
    addInvoiceRecord(invoice, QVInvoiceHistoryTypePaymentReceived, [payment](QVHistory *r) {
        r->setRelatedPayment(payment);
        // Replaces the creation date, so a payment entered on the 10th but dated the 3rd is
        // recorded on the 3rd. Without a payment the record ends up with no date.
        r->setDate(payment ? payment->date() : std::nullopt);
    });
}

void QVHistory::addInvoicePaidRecord(QVInvoice *invoice)
{
    addInvoiceRecord(invoice, QVInvoiceHistoryTypePaid);
}

void QVHistory::addInvoiceCreatedInProjectRecord(QVInvoice *invoice, QVProject *project)
{
    addInvoiceRecord(invoice, QVInvoiceHistoryTypeCreatedInProject,
                     [project](QVHistory *r) { r->setRelatedProject(project); });
}

void QVHistory::addInvoiceAssignedToProjectRecord(QVInvoice *invoice, QVProject *project)
{
    // The project goes into relatedProject, not project, so the record appears in the invoice's
    // history and not in the project's.
    addInvoiceRecord(invoice, QVInvoiceHistoryTypeAssignedToProject,
                     [project](QVHistory *r) { r->setRelatedProject(project); });
}
