#pragma once

#include "model/QVObject.h"

#include "platform/foundation/Date.h"
#include "platform/foundation/Decimal.h"
#include "platform/graphics/Image.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

class QVCurrency;
class QVInvoice;
class QVProject;

// A client, person or company: contact data, photo, currency, invoices and
// projects, the names it is listed under and what it owes.
class QVClient : public QVObject {
public:
    QVClient();

    // ---- Stored fields -----------------------------------------------------
    QString fullNameValue() const;
    void setFullNameValue(const QString &value);
    QString companyValue() const;
    void setCompanyValue(const QString &value);
    std::optional<bool> isCompanyValue() const;
    void setIsCompanyValue(const std::optional<bool> &value);
    QString addressValue() const;
    void setAddressValue(const QString &value);
    QString emailValue() const;
    void setEmailValue(const QString &value);
    QString phoneValue() const;
    void setPhoneValue(const QString &value);
    QString notesValue() const;
    void setNotesValue(const QString &value);
    QString taxIDValue() const;
    void setTaxIDValue(const QString &value);
    QString abUID() const;
    void setAbUID(const QString &value);
    // The photo, kept as PNG of the image fitted into 64 × 64 points.
    platform::Image photoValue() const;
    void setPhotoValue(const platform::Image &image);

    // ---- Relationships -----------------------------------------------------
    void addInvoiceRelationship(QVInvoice *invoice);
    void removeInvoiceRelationship(QVInvoice *invoice);
    // Recurring invoices included.
    QList<QVInvoice *> invoiceRelationships() const;
    void addProjectRelationship(QVProject *project);
    void removeProjectRelationship(QVProject *project);
    QList<QVProject *> projectsRelationships() const;
    void setCurrencyRelationship(QVCurrency *currency);
    // The client's own currency, else the document's default.
    QVCurrency *currencyRelationship() const;
    QStringList relationshipsToLink() const override;

    // ---- Names ---------------------------------------------------------------
    QString displayName() const;
    // "Abcd Efghij" becomes "A. Efghij"; companies keep their name.
    QString shortDisplayName() const;
    // The other name of a client that has both.
    QString secondaryName() const;
    // By display name, ignoring case.
    int compare(const QVClient *other) const;
    // 2 with a photo, else 1 for a company, else 0.
    int photoType() const;

    // ---- Balances (rounded in the client's currency, never converted) -------
    // The client's own ordinary invoices and the invoices of its projects.
    QList<QVInvoice *> allInvoices() const;
    platform::Decimal invoiced() const;
    platform::Decimal uninvoiced() const;
    platform::Decimal balance() const;
    platform::Decimal paid() const;
    platform::Decimal unpaid() const;
    platform::Decimal overdue() const;
    // Reads what the balances of the clients walk (their invoices, their
    // projects with the projects' invoices, the invoices' payments) in a few
    // reads of the store for all of them, rather than object by object: a
    // list about to show the balances of these clients. The lines not
    // invoiced yet are read as stored values when asked for.
    static void prefetchBalances(const QList<QVClient *> &clients);
    // Both limits included.
    QList<QVInvoice *> invoicesFromDate(const platform::Date &startDate, const platform::Date &toDate) const;
    platform::Decimal invoicedFromDate(const platform::Date &startDate, const platform::Date &toDate) const;
    // The not-invoiced lines of the projects due within the period.
    platform::Decimal uninvoicedFromDate(const platform::Date &startDate, const platform::Date &toDate) const;
    // The same with the projects' notInvoicedTotalsOfProjects at hand (a
    // project missing from them is read here).
    platform::Decimal uninvoicedFromDate(const platform::Date &startDate, const platform::Date &toDate,
                                         const QHash<const QVProject *, QList<platform::Decimal>> &notInvoiced) const;
    // The code of the currency the balances are rounded in.
    QString balanceCurrencyCode() const;
    platform::Decimal balanceFromDate(const platform::Date &startDate, const platform::Date &toDate) const;
    platform::Decimal paidFromDate(const platform::Date &startDate, const platform::Date &toDate) const;
    platform::Decimal unpaidFromDate(const platform::Date &startDate, const platform::Date &toDate) const;
    platform::Decimal overdueFromDate(const platform::Date &startDate, const platform::Date &toDate) const;
    // Whether an ordinary (not recurring) invoice is addressed to the client.
    bool isLinkedWithInvoice() const;

    QVariant valueForKey(const QString &key) const override;

private:
    QString currencyCode() const;
};
