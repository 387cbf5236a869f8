#pragma once

#include "model/QVObject.h"

#include "platform/foundation/Date.h"
#include "platform/foundation/Decimal.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <span>
#include <vector>

class QVAccount;
class QVClient;
class QVCurrency;
class QVDecimalNumberBehavior;
class QVHistory;
class QVItem;
class QVPayment;
class QVProject;
class QVRecurringInvoice;

// The invoice status as stored; overdue is computed, never stored.
enum QVInvoiceStatus : qint64 {
    QVInvoiceStatusDraft = 1,
    QVInvoiceStatusSent = 2,
    QVInvoiceStatusPaid = 3,
};

// An invoice to one client: its lines, payments and history, and the
// arithmetic every screen shows. The six totals are cached on the invoice,
// computed in a fixed order with every step rounded in the invoice's
// currency; the amounts that follow from the payments are computed at each
// call.
class QVInvoice : public QVObject {
public:
    QVInvoice();

    // ---- Stored values -----------------------------------------------------
    QString identification() const;
    void setIdentification(const QString &identification);
    std::optional<platform::Date> date() const;
    void setDate(const std::optional<platform::Date> &date);
    std::optional<platform::Date> dueDate() const;
    void setDueDate(const std::optional<platform::Date> &dueDate);
    std::optional<qint64> status() const;
    void setStatus(const std::optional<qint64> &status);
    std::optional<bool> archived() const;
    void setArchived(const std::optional<bool> &archived);
    // 0: the discount before the second tax; anything else: after it.
    std::optional<qint64> calculationType() const;
    void setCalculationType(const std::optional<qint64> &calculationType);
    std::optional<platform::Decimal> discount() const;
    // No value stores 0.
    void setDiscount(const std::optional<platform::Decimal> &discount);
    // The rate of the second tax.
    std::optional<platform::Decimal> taxes() const;
    void setTaxes(const std::optional<platform::Decimal> &taxes);
    QString taxName() const;
    void setTaxName(const QString &taxName);
    QString notes() const;
    void setNotes(const QString &notes);
    QString purchaseOrder() const;
    void setPurchaseOrder(const QString &purchaseOrder);
    QString eventUID() const;
    void setEventUID(const QString &eventUID);
    std::optional<qint64> style() const;
    void setStyle(const std::optional<qint64> &style);

    // The cached totals as stored.
    std::optional<platform::Decimal> subTotal() const;
    void setSubTotal(const std::optional<platform::Decimal> &value);
    std::optional<platform::Decimal> itemTaxes() const;
    void setItemTaxes(const std::optional<platform::Decimal> &value);
    std::optional<platform::Decimal> totalDiscount() const;
    void setTotalDiscount(const std::optional<platform::Decimal> &value);
    std::optional<platform::Decimal> totalTax2() const;
    void setTotalTax2(const std::optional<platform::Decimal> &value);
    std::optional<platform::Decimal> total() const;
    void setTotal(const std::optional<platform::Decimal> &value);
    std::optional<platform::Decimal> totalTaxes() const;
    void setTotalTaxes(const std::optional<platform::Decimal> &value);

    QVClient *client() const;
    void setClient(QVClient *client);
    QVProject *project() const;
    void setProject(QVProject *project);
    QVAccount *account() const;
    void setAccount(QVAccount *account);
    // The invoice template (an "InvoiceTemplate" object).
    platform::ManagedObject *invoiceTemplate() const;
    void setInvoiceTemplate(platform::ManagedObject *invoiceTemplate);
    QList<QVItem *> items() const;
    QList<QVPayment *> payments() const;
    QList<QVHistory *> history() const;

    // ---- Status ------------------------------------------------------------
    // The stored status when it is 1, 2 or 3, else 1.
    qint64 statusValue() const;
    // Stores 1, 2 or 3; ignores anything else.
    void setStatusValue(qint64 status);
    // Sending makes a draft Sent; a paid invoice stays Paid, since its
    // payments did not go away with another copy of it mailed.
    void setStatusAfterSending();
    // 0 while overdue, else the stored status (absent when absent).
    QVariant sortStatus() const;

    // ---- Computed states and amounts (in the invoice's currency) -----------
    bool isPaid() const;
    virtual bool isOverdue() const;
    platform::Decimal paid() const;
    platform::Decimal unpaid() const;
    platform::Decimal overdue() const;
    platform::Decimal overpaid() const;
    platform::Decimal left() const;
    platform::Decimal balance() const;
    // The stored total and what paid(), unpaid() and overdue() answer.
    struct Amounts {
        platform::Decimal total;
        platform::Decimal paid;
        platform::Decimal unpaid;
        platform::Decimal overdue;
    };
    Amounts amounts() const;
    // The same for many invoices, each exactly as its own amounts(): the
    // payments of the invoices whose payments are not loaded are read from
    // the store in one pass instead of invoice by invoice, and the currency
    // is looked up once per client.
    static std::vector<Amounts> amountsOfInvoices(const QList<QVInvoice *> &invoices);
    // amounts() of the invoice with its payments adding up to `payments` in
    // its currency (paymentsSum()), rounded by `behavior`.
    Amounts amountsWithPayments(const platform::Decimal &payments, const QVDecimalNumberBehavior &behavior) const;
    // The same for an invoice that is no recurring one, known by its stored
    // total, status and due date alone.
    static Amounts amountsOfValues(const std::optional<platform::Decimal> &total, const std::optional<qint64> &status,
                                   const std::optional<platform::Date> &dueDate, const platform::Decimal &payments,
                                   const QVDecimalNumberBehavior &behavior);
    // paymentsSum() of the invoices of `roundings` (their keys, each with
    // the rounding of its currency), as the store holds their payments: read
    // in one pass over the payments, no object made. None while the context
    // has unsaved changes of payments, or when the store cannot answer so.
    static std::optional<QHash<qint64, platform::Decimal>>
    storedPaymentSums(platform::Context *context, const QHash<qint64, const QVDecimalNumberBehavior *> &roundings);
    // The client's currency, else the document's default currency.
    QVCurrency *currency() const;
    // What currency() answers for an invoice of the client in the context,
    // for invoices known by their stored values only.
    static QVCurrency *currencyOfClient(const QVClient *client, platform::Context *context);
    // The stored total converted into the currency; none when the document
    // holds no rate from the invoice's currency to it.
    std::optional<platform::Decimal> convertedTotal(QVCurrency *currency) const;
    // The stored total converted into the currency; unconverted when no rate
    // can be had.
    platform::Decimal totalInCurrency(QVCurrency *currency) const;
    platform::Decimal totalInDefaultCurrency() const;
    // One map per distinct item tax ("tax", "taxName", "amount"), highest
    // rate first; empty while taxes are off.
    QList<QVariantMap> differentTaxes() const;

    // ---- Items -------------------------------------------------------------
    qsizetype numberOfItems() const;
    QList<QVItem *> itemsSortedBySortIndex() const;
    // The items in the order of the item list on screen.
    QList<QVItem *> sortedItemRelationships() const;

    // ---- Cached totals -----------------------------------------------------
    platform::Decimal cacheSubTotal() const;
    platform::Decimal cacheItemTaxes() const;
    platform::Decimal cacheTotalDiscount() const;
    platform::Decimal cacheTotalTax2() const;
    platform::Decimal cacheTotal() const;
    platform::Decimal cacheTotalTaxes() const;
    // Computes and stores the six totals, each step reading the ones stored
    // before it.
    void updateCachedValues();
    // The same for many invoices, each with exactly the result of its own
    // updateCachedValues: the lines of the invoices whose lines are not
    // loaded are read from the store in one pass instead of object by
    // object, and the currency, rounding and tax settings are looked up
    // once per client and once in all.
    static void updateCachedValuesOfInvoices(const QList<QVInvoice *> &invoices);
    // The total updateCachedValues would store with taxes switched on or off
    // and combined or not as given, the lines and the invoice's own settings
    // as they are; nothing is stored. None when its lines cannot be read.
    std::optional<platform::Decimal> totalWithTaxes(bool enabled, bool combined) const;

    // Queues the invoice for the totals cache of the document of `context`,
    // or has that document recompute it at once when it may not be changed.
    void queueForCacheUpdate(platform::Context *context);

    // ---- Sending -----------------------------------------------------------
    // Prints the invoice through its template into "invoice.pdf" in a new
    // sub-folder of the process's private temporary folder and answers the
    // file's path; an invoice without a template first gets the document's
    // first one. Each call gets a folder of its own, so a file handed on
    // earlier is never overwritten; a null text when no PDF was written.
    QString generateTemporaryPdf();
    // Hands the PDF to the mail program as the attachment of a new message
    // to the client. Beeps and answers false when no PDF could be made or no
    // mail program took the message; the caller marks the invoice as sent
    // only on true.
    bool send();

    // ---- Copying -----------------------------------------------------------
    // A new recurring invoice made from this invoice's copy dictionary by
    // the document's data access, repeating monthly; the invoice itself is
    // unchanged. None for a recurring invoice, or outside an open document.
    // Main thread only.
    QVRecurringInvoice *copyAsRecurring();

    // ---- Calendar ----------------------------------------------------------
    // Nothing for an ordinary invoice; recurring invoices keep an event.
    virtual void createICalEvent();
    virtual void deleteICalEvent();

    QStringList relationshipsToCopy() const override;
    QStringList relationshipsToLink() const override;
    QVariant valueForKey(const QString &key) const override;
    // Key-value writes of the discount go through setDiscount, so that a
    // paste or a copy keeps its rule.
    void setValueForKey(const QVariant &value, const QString &key) override;
    void didChangeValueForKey(const QString &key) override;
    void didChangeValueForKeyWithSetMutation(const QString &key, SetMutation mutation,
                                             const platform::ObjectList &objects) override;

private:
    struct TaxSettings {
        bool enabled = false;
        bool combined = false;
    };
    // The total and tax rate of each line that can still be fetched.
    struct LineAmounts {
        platform::Decimal total;
        std::optional<platform::Decimal> tax;
    };
    // The two totals that follow from the lines, added up line by line in
    // the lines' order, each step rounded.
    struct LineSums {
        platform::Decimal subTotal;
        platform::Decimal itemTaxes;
        void add(const platform::Decimal &total, const std::optional<platform::Decimal> &tax,
                 const QVDecimalNumberBehavior &behavior, const TaxSettings &taxes);
    };
    TaxSettings taxSettings() const;
    QString currencyCode() const;
    QList<LineAmounts> liveLines() const;
    static LineSums sumLines(std::span<const LineAmounts> lines, const QVDecimalNumberBehavior &behavior,
                             const TaxSettings &taxes);
    static void updateCachedValuesInContext(const QList<QVInvoice *> &invoices, platform::Context *context);
    // Loads the invoices' clients that are not loaded yet in one reading
    // instead of one reading each.
    static void loadClients(const QList<QVInvoice *> &invoices, platform::Context *context);
    // The sums of the lines of each invoice as sumLines(liveLines()) has
    // them, added up while the lines' stored values are read, with
    // behaviors[i] for invoice i. False for an invoice whose lines must be
    // read object by object.
    // This invoice's line sums from the store, as sumLines(liveLines()) has
    // them; none when its lines must be read as objects.
    // Whether the lines liveLines found are all the file holds: no read of
    // them, nor of the list of them, failed.
    bool linesReadWhole(platform::Context *context) const;
    std::optional<LineSums> storedLineSums(platform::Context *context, const QVDecimalNumberBehavior &behavior,
                                           const TaxSettings &taxes) const;
    static std::vector<bool> readStoredSums(const QList<QVInvoice *> &invoices, platform::Context *context,
                                            std::span<const QVDecimalNumberBehavior *const> behaviors,
                                            const TaxSettings &taxes, std::vector<LineSums> &sums);
    void storeCachedValues(const LineSums &sums, const QVDecimalNumberBehavior &behavior, const TaxSettings &taxes);
    // What the steps after the line sums read: the invoice's settings and
    // the totals stored by the steps before.
    struct Steps {
        qint64 calculationType = 0;
        std::optional<platform::Decimal> discount;
        platform::Decimal secondTax;
        platform::Decimal subTotal;
        platform::Decimal itemTaxes;
        platform::Decimal totalDiscount;
        platform::Decimal totalTax2;
    };
    Steps storedSteps() const;
    static platform::Decimal totalDiscountOf(const Steps &steps, const QVDecimalNumberBehavior &behavior,
                                             const TaxSettings &taxes);
    static platform::Decimal totalTax2Of(const Steps &steps, const QVDecimalNumberBehavior &behavior,
                                         const TaxSettings &taxes);
    static platform::Decimal totalOf(const Steps &steps, const QVDecimalNumberBehavior &behavior);
    static platform::Decimal totalTaxesOf(const Steps &steps, const QVDecimalNumberBehavior &behavior);
    platform::Decimal computePaid(const QVDecimalNumberBehavior &behavior) const;
    // The payments in the invoice's currency, added up.
    platform::Decimal paymentsSum(const QVDecimalNumberBehavior &behavior) const;
    // paid() with the payments adding up to `payments`.
    platform::Decimal paidWithPayments(const platform::Decimal &payments) const;
    // isOverdue() of an ordinary invoice that has `paid` paid, with its
    // stored total, status and due date.
    bool isOverdueWithPaid(const platform::Decimal &paid, const platform::Decimal &invoiceTotal,
                           qint64 invoiceStatus) const;
    static bool isOverdueWithValues(const platform::Decimal &paid, const platform::Decimal &invoiceTotal,
                                    qint64 invoiceStatus, const std::optional<platform::Date> &dueDate);
    static void amountsInContext(const QList<QVInvoice *> &invoices, const std::vector<qsizetype> &indexes,
                                 platform::Context *context, std::vector<Amounts> &amounts);
};
