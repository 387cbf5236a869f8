#pragma once

#include "model/QVObject.h"

#include "platform/foundation/Date.h"

#include <QList>
#include <optional>

class QVClient;
class QVInvoice;
class QVPayment;
class QVProject;

// The kinds of event of a project's records (2 and 3 are no project kinds).
enum QVProjectHistoryType : qint64 {
    QVProjectHistoryTypeNone = 0,
    QVProjectHistoryTypeCreated = 1,
    QVProjectHistoryTypeClientChanged = 4,
    QVProjectHistoryTypeClientDeleted = 5,
    QVProjectHistoryTypeInvoiceCreated = 6,
    QVProjectHistoryTypeInvoiceDeleted = 7,
    QVProjectHistoryTypeStatusChanged = 8,
    QVProjectHistoryTypeDueDateChanged = 9,
};

// The kinds of event of an invoice's records.
enum QVInvoiceHistoryType : qint64 {
    QVInvoiceHistoryTypeNone = 0,
    QVInvoiceHistoryTypeCreated = 1,
    QVInvoiceHistoryTypeSent = 2,
    QVInvoiceHistoryTypePaymentReceived = 3,
    QVInvoiceHistoryTypePaid = 4,
    QVInvoiceHistoryTypeCreatedInProject = 5,
    QVInvoiceHistoryTypeAssignedToProject = 6,
};

// A dated record of what happened to a project or an invoice. The class
// operations make one record per event, in the owner's context, dated now;
// they belong to the undo group of the command that calls them.
class QVHistory : public QVObject {
public:
    QVHistory();

    // The valid kinds, in order.
    static QList<qint64> allProjectHistoryTypes();
    static QList<qint64> allInvoiceHistoryTypes();
    void setProjectHistoryType(qint64 type);
    // The stored kind when it is a project kind; anything else is stored
    // as 0 and read as 0.
    qint64 projectHistoryType();
    // Stores the low 32 bits.
    void setInvoiceHistoryType(qint64 type);
    // The stored kind when it is an invoice kind; another non-zero kind is
    // stored as 0; an absent kind reads as 0 and stays absent.
    qint64 invoiceHistoryType();

    // Each raises QVContextDatabaseException when the owner has no context.
    static void addProjectCreatedRecord(QVProject *project);
    static void addProjectClientChangedRecord(QVProject *project);
    static void addProjectClientDeletedRecord(QVProject *project);
    static void addProjectInvoiceCreatedRecord(QVProject *project, QVInvoice *invoice);
    static void addProjectInvoiceDeletedRecord(QVProject *project);
    static void addProjectStatusChangedRecord(QVProject *project);
    static void addProjectDueDateCahngedRecord(QVProject *project);
    // The client (when there is one), status and due-date records.
    static void addProjectHistoryRecords(QVProject *project);
    static void addInvoiceCreatedRecord(QVInvoice *invoice);
    static void addInvoiceSentRecord(QVInvoice *invoice);
    // Dated with the payment's date.
    static void addInvoicePaymentReceivedRecord(QVInvoice *invoice, QVPayment *payment);
    static void addInvoicePaidRecord(QVInvoice *invoice);
    static void addInvoiceCreatedInProjectRecord(QVInvoice *invoice, QVProject *project);
    static void addInvoiceAssignedToProjectRecord(QVInvoice *invoice, QVProject *project);

    std::optional<platform::Date> date() const;
    void setDate(const std::optional<platform::Date> &date);
    std::optional<qint64> type() const;
    void setType(const std::optional<qint64> &type);
    std::optional<qint64> intValue() const;
    void setIntValue(const std::optional<qint64> &intValue);
    std::optional<platform::Date> dateValue() const;
    void setDateValue(const std::optional<platform::Date> &dateValue);

    QVProject *project() const;
    void setProject(QVProject *project);
    QVInvoice *invoice() const;
    void setInvoice(QVInvoice *invoice);
    QVInvoice *relatedInvoice() const;
    void setRelatedInvoice(QVInvoice *invoice);
    QVPayment *relatedPayment() const;
    void setRelatedPayment(QVPayment *payment);
    QVProject *relatedProject() const;
    void setRelatedProject(QVProject *project);
    QVClient *relatedClient() const;
    void setRelatedClient(QVClient *client);
};
