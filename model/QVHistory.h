#pragma once

#include "model/QVObject.h"

#include "platform/foundation/Date.h"

#include <optional>

class QVClient;
class QVInvoice;
class QVPayment;
class QVProject;

// A dated record of what happened to a project or an invoice.
class QVHistory : public QVObject {
public:
    QVHistory();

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
