/*
 * Backs a client record with typed access to its stored values and relationships, the names shown
 * for it, and money totals over its invoices and projects. The invoice totals share one path:
 * allInvoices gathers the invoices, a date window may narrow them, and sumOver adds one amount
 * from each, rounding by the client's currency. Uninvoiced totals are added up from the projects'
 * open lines instead. No total is kept, so each call walks the relationships again; calling
 * prefetchBalances first loads in bulk what those walks need. valueForKey offers the names and the
 * undated totals by key.
 */
#include "model/QVClient.h"

#include "model/QVContextDatabase.h"
#include "model/QVCurrency.h"
#include "model/QVDecimalNumberBehavior.h"
#include "model/QVInvoice.h"
#include "model/QVItem.h"
#include "model/QVProject.h"
#include "model/QVRecurringInvoice.h"
#include "model/QVTypedObjects.h"
#include "model/QVValueAccess.h"

#include "kit/ZVConvert.h"
#include "kit/ZVFunctions.h"
#include "kit/ZVGraphics.h"
#include "platform/store/Context.h"
#include "platform/store/StoreValues.h"

#include <QSet>
#include <functional>

using platform::Decimal;

namespace {
const QString kFullName = QStringLiteral("fullName");
const QString kCompany = QStringLiteral("company");
const QString kIsCompany = QStringLiteral("isCompany");
const QString kAddress = QStringLiteral("address");
const QString kEmail = QStringLiteral("email");
const QString kPhone = QStringLiteral("phone");
const QString kNotes = QStringLiteral("notes");
const QString kTaxID = QStringLiteral("taxID");
const QString kPhoto = QStringLiteral("photo");
const QString kAbUID = QStringLiteral("abUID");
const QString kCurrency = QStringLiteral("currency");
const QString kInvoices = QStringLiteral("invoices");
const QString kProjects = QStringLiteral("projects");

constexpr double kPhotoSide = 64.0;

bool within(const std::optional<platform::Date> &date, const platform::Date &start, const platform::Date &end)
{
    // Both ends belong to the window. A missing date lies in no window, so undated invoices and
    // projects drop out of the dated totals.
    return date && *date >= start && *date <= end;
}

// The sum of one amount over the invoices, rounded after every invoice.
Decimal sumOver(const QList<QVInvoice *> &invoices, const QVDecimalNumberBehavior &behavior,
                const std::function<Decimal(const QVInvoice *)> &amount)
{
    Decimal sum;
    // Rounding at each step can differ from rounding once at the end: to the nearest of two
    // decimals, 0.004 added three times stays 0.00, while the exact sum 0.012 would give 0.01.
    for (const QVInvoice *invoice : invoices)
        sum = sum.add(amount(invoice), &behavior);
    return sum;
}

Decimal uninvoicedOver(const QList<QVProject *> &projects, const QVDecimalNumberBehavior &behavior)
{
    // Line by line, each step rounded; the lines not invoiced yet read as
    // stored while the store holds them as the context sees them, rather
    // than every line of every project (thousands) made an object.
    const QHash<const QVProject *, QList<Decimal>> notInvoiced = QVProject::notInvoicedTotalsOfProjects(projects);
    Decimal sum;
    for (const QVProject *project : projects) {
        // A project that is not in the hash gives an empty list here and adds nothing.
        for (const Decimal &total : notInvoiced.value(project))
            sum = sum.add(total, &behavior);
    }
    return sum;
}

// These functions give sumOver one common signature. Only the total is optional, and an invoice
// without one counts as 0.
Decimal invoiceTotal(const QVInvoice *invoice) { return invoice->total().value_or(Decimal()); }
Decimal invoiceBalance(const QVInvoice *invoice) { return invoice->balance(); }
Decimal invoicePaid(const QVInvoice *invoice) { return invoice->paid(); }
Decimal invoiceUnpaid(const QVInvoice *invoice) { return invoice->unpaid(); }
Decimal invoiceOverdue(const QVInvoice *invoice) { return invoice->overdue(); }

} // namespace

QVClient::QVClient() = default;

QString QVClient::fullNameValue() const { return QVValueAccess::string(this, kFullName); }
void QVClient::setFullNameValue(const QString &value) { QVValueAccess::setString(this, kFullName, value); }
QString QVClient::companyValue() const { return QVValueAccess::string(this, kCompany); }
void QVClient::setCompanyValue(const QString &value) { QVValueAccess::setString(this, kCompany, value); }
// The flag has a third state, unset, which the methods below read as false, so such a client is
// treated as a person.
std::optional<bool> QVClient::isCompanyValue() const { return QVValueAccess::boolean(this, kIsCompany); }
void QVClient::setIsCompanyValue(const std::optional<bool> &value) { QVValueAccess::setBoolean(this, kIsCompany, value); }
QString QVClient::addressValue() const { return QVValueAccess::string(this, kAddress); }
void QVClient::setAddressValue(const QString &value) { QVValueAccess::setString(this, kAddress, value); }
QString QVClient::emailValue() const { return QVValueAccess::string(this, kEmail); }
void QVClient::setEmailValue(const QString &value) { QVValueAccess::setString(this, kEmail, value); }
QString QVClient::phoneValue() const { return QVValueAccess::string(this, kPhone); }
void QVClient::setPhoneValue(const QString &value) { QVValueAccess::setString(this, kPhone, value); }
QString QVClient::notesValue() const { return QVValueAccess::string(this, kNotes); }
void QVClient::setNotesValue(const QString &value) { QVValueAccess::setString(this, kNotes, value); }
QString QVClient::taxIDValue() const { return QVValueAccess::string(this, kTaxID); }
void QVClient::setTaxIDValue(const QString &value) { QVValueAccess::setString(this, kTaxID, value); }
QString QVClient::abUID() const { return QVValueAccess::string(this, kAbUID); }
void QVClient::setAbUID(const QString &value) { QVValueAccess::setString(this, kAbUID, value); }

platform::Image QVClient::photoValue() const
{
    const QByteArray png = QVValueAccess::data(this, kPhoto);
    // Matches setPhotoValue, which passes a null array when there is no photo to keep.
    if (png.isNull())
        return platform::Image();
    return ZVConvert::imageFromPNGRepresentation(png);
}

void QVClient::setPhotoValue(const platform::Image &image)
{
    QByteArray png;
    if (image.isValid()) {
        // Only the resized copy is stored, so photoValue does not give back the image that was
        // passed in.
        const platform::Image fitted = ZVGraphics::resizeImageProportionally(image, QSizeF(kPhotoSide, kPhotoSide));
        if (fitted.isValid())
            png = ZVConvert::pngRepresentationFromImage(fitted);
    }
    // A picture that cannot be scaled or encoded clears the photo.
    QVValueAccess::setData(this, kPhoto, png.isEmpty() ? QByteArray() : png);
}

void QVClient::addInvoiceRelationship(QVInvoice *invoice)
{
    // A null invoice is ignored, as is a null project below, so callers may pass on the result of
    // a failed lookup.
    if (invoice)
        addRelatedObject(invoice, kInvoices);
}

void QVClient::removeInvoiceRelationship(QVInvoice *invoice)
{
    if (invoice)
        removeRelatedObject(invoice, kInvoices);
}

QList<QVInvoice *> QVClient::invoiceRelationships() const
{
    return QVTypedObjects::related<QVInvoice>(this, kInvoices);
}

void QVClient::addProjectRelationship(QVProject *project)
{
    if (project)
        addRelatedObject(project, kProjects);
}

void QVClient::removeProjectRelationship(QVProject *project)
{
    if (project)
        removeRelatedObject(project, kProjects);
}

QList<QVProject *> QVClient::projectsRelationships() const
{
    return QVTypedObjects::related<QVProject>(this, kProjects);
}

void QVClient::setCurrencyRelationship(QVCurrency *currency)
{
    setRelatedObject(currency, kCurrency);
}

QVCurrency *QVClient::currencyRelationship() const
{
    // The cast gives null when no currency is set, and the default one is looked up below. A
    // non-null result therefore does not show that the client has a currency of its own; it may
    // still be null, so callers have to check.
    if (auto *own = dynamic_cast<QVCurrency *>(relatedObject(kCurrency)))
        return own;
    // A deleted client has no document to ask.
    platform::Context *context = managedObjectContext();
    if (!context)
        return nullptr;
    return QVContextDatabase::getDefaultCurrencyInContext(context);
}

QStringList QVClient::relationshipsToLink() const
{
    return {kCurrency};
}

QString QVClient::displayName() const
{
    const QString company = companyValue();
    const QString fullName = fullNameValue();
    // A company shows its company name first and a person the full name. Each falls back to the
    // other, so the result is empty only when both names are.
    if (isCompanyValue().value_or(false) && !ZVFunctions::isEmptyString(company))
        return company;
    if (!ZVFunctions::isEmptyString(fullName))
        return fullName;
    if (!ZVFunctions::isEmptyString(company))
        return company;
    return QStringLiteral("");
}

QString QVClient::shortDisplayName() const
{
    const QString name = displayName();
    if (isCompanyValue().value_or(false))
        return name;
    const qsizetype space = name.indexOf(QLatin1Char(' '));
    // A position of -1, for no space at all, is caught here too. A first word of one or two
    // letters is kept: "Al Smith" stays whole, while "Ann Smith" becomes "A. Smith".
    if (space < 3)
        return name;
    const QString rest = name.mid(space + 1);
    // A short remainder is not worth an initial: "John Li" stays as it is. Only the first space
    // divides the name, so "Mary Ann Smith" becomes "M. Ann Smith".
    if (rest.size() < 3)
        return name;
    // Both texts are put in by one arg call; with two calls in a row, a "%2" inside the first text
    // would be replaced as well.
    return QStringLiteral("%1. %2").arg(name.left(1), rest);
}

QString QVClient::secondaryName() const
{
    const QString company = companyValue();
    const QString fullName = fullNameValue();
    // A second name needs both to be filled in. It is then the one that displayName did not
    // choose.
    if (ZVFunctions::isEmptyString(company) || ZVFunctions::isEmptyString(fullName))
        return QStringLiteral("");
    return isCompanyValue().value_or(false) ? fullName : company;
}

int QVClient::compare(const QVClient *other) const
{
    // A null client compares like one with an empty name. Case is ignored, so "acme" and "Acme"
    // give 0: equal order does not mean the same client.
    const int order = QString::compare(displayName(), other ? other->displayName() : QString(), Qt::CaseInsensitive);
    // QString::compare promises only the sign of its result, which is brought to -1, 0 or 1 here.
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

int QVClient::photoType() const
{
    // A valid photo outranks the company flag: 2 stands for a photo, 1 for a company without one
    // and 0 for a person without one.
    if (photoValue().isValid())
        return 2;
    return isCompanyValue().value_or(false) ? 1 : 0;
}

// ---- Balances ------------------------------------------------------------------

QString QVClient::currencyCode() const
{
    const QVCurrency *own = currencyRelationship();
    // The currency may be the default one, and the code is empty when there is none at all. The
    // totals below round by this code.
    return own ? own->code() : QString();
}

QList<QVInvoice *> QVClient::allInvoices() const
{
    const QList<QVInvoice *> own = invoiceRelationships();
    const QSet<QVInvoice *> ownSet(own.begin(), own.end());
    QList<QVInvoice *> result;
    for (const QVProject *project : projectsRelationships()) {
        for (QVInvoice *invoice : project->invoices()) {
            // An invoice linked both to the client and to one of its projects would otherwise be
            // counted twice; it is left to the loop over the client's own invoices.
            if (!ownSet.contains(invoice))
                result.append(invoice);
        }
    }
    for (QVInvoice *invoice : own) {
        // Recurring invoices linked to the client stay out of the totals. One that a project lists
        // too was already passed over above, so it appears in neither part.
        if (!dynamic_cast<QVRecurringInvoice *>(invoice))
            result.append(invoice);
    }
    return result;
}

Decimal QVClient::invoiced() const
{
    return sumOver(allInvoices(), QVDecimalNumberBehavior::behaviorWithCurrencyCode(currencyCode()), invoiceTotal);
}

Decimal QVClient::uninvoiced() const
{
    return uninvoicedOver(projectsRelationships(), QVDecimalNumberBehavior::behaviorWithCurrencyCode(currencyCode()));
}

Decimal QVClient::balance() const
{
    const QString code = currencyCode();
    const Decimal sum = sumOver(allInvoices(), QVDecimalNumberBehavior::behaviorWithCurrencyCode(code), invoiceBalance);
    // Unlike the other totals, the finished sum is rounded by the currency once more.
    return ZVFunctions::decimalNumberRoundedByCurrency(sum, code);
}

Decimal QVClient::paid() const
{
    return sumOver(allInvoices(), QVDecimalNumberBehavior::behaviorWithCurrencyCode(currencyCode()), invoicePaid);
}

Decimal QVClient::unpaid() const
{
    return sumOver(allInvoices(), QVDecimalNumberBehavior::behaviorWithCurrencyCode(currencyCode()), invoiceUnpaid);
}

Decimal QVClient::overdue() const
{
    return sumOver(allInvoices(), QVDecimalNumberBehavior::behaviorWithCurrencyCode(currencyCode()), invoiceOverdue);
}

void QVClient::prefetchBalances(const QList<QVClient *> &clients)
{
    // The context comes from the first client, and nothing is fetched without one. The other
    // entries must be non-null clients of the same context.
    platform::Context *context = clients.isEmpty() || !clients.first() ? nullptr : clients.first()->managedObjectContext();
    if (!context)
        return;
    // An invoice fault would otherwise load with it the invoices that follow
    // it in the list it was fetched for, mostly other clients' ones.
    const platform::ObjectList own(clients.cbegin(), clients.cend());
    context->prefetchToManyRelationship(own, kInvoices);
    context->prefetchToManyRelationship(own, kProjects);
    platform::ObjectList projects;
    // The order of the steps matters: this walk reads the projects just fetched, and allInvoices
    // below needs both the clients' own invoices and those of the projects. Walking any of them
    // earlier would load the objects piecemeal.
    for (const QVClient *client : clients)
        for (QVProject *project : client->projectsRelationships())
            projects.append(project);
    context->prefetchToManyRelationship(projects, QStringLiteral("invoices"));
    platform::ObjectList invoices;
    // Going through allInvoices limits the payments fetched to invoices that enter the totals.
    for (const QVClient *client : clients)
        for (QVInvoice *invoice : client->allInvoices())
            invoices.append(invoice);
    context->prefetchToManyRelationship(invoices, QStringLiteral("payments"));
}

QList<QVInvoice *> QVClient::invoicesFromDate(const platform::Date &startDate, const platform::Date &toDate) const
{
    QList<QVInvoice *> result;
    // The order of allInvoices is kept, so the stepwise rounding of the dated totals runs over the
    // invoices in the same order as that of the undated ones.
    for (QVInvoice *invoice : allInvoices()) {
        if (within(invoice->date(), startDate, toDate))
            result.append(invoice);
    }
    return result;
}

Decimal QVClient::invoicedFromDate(const platform::Date &startDate, const platform::Date &toDate) const
{
    return sumOver(invoicesFromDate(startDate, toDate), QVDecimalNumberBehavior::behaviorWithCurrencyCode(currencyCode()),
                   invoiceTotal);
}

Decimal QVClient::uninvoicedFromDate(const platform::Date &startDate, const platform::Date &toDate) const
{
    QList<QVProject *> due;
    for (QVProject *project : projectsRelationships()) {
        // The project's due date decides for all its open lines together; the lines' own dates
        // play no part.
        if (within(project->dueDate(), startDate, toDate))
            due.append(project);
    }
    return uninvoicedOver(due, QVDecimalNumberBehavior::behaviorWithCurrencyCode(currencyCode()));
}

Decimal QVClient::uninvoicedFromDate(const platform::Date &startDate, const platform::Date &toDate,
                                     const QHash<const QVProject *, QList<Decimal>> &notInvoiced) const
{
    // Takes the open lines' totals from the caller, so one hash can serve many clients and date
    // windows without being worked out again for each.
    const QVDecimalNumberBehavior behavior = QVDecimalNumberBehavior::behaviorWithCurrencyCode(currencyCode());
    Decimal sum;
    for (const QVProject *project : projectsRelationships()) {
        if (!within(project->dueDate(), startDate, toDate))
            continue;
        // As uninvoicedOver: line by line, each step rounded.
        const auto found = notInvoiced.constFind(project);
        // A project missing from the hash is not taken as fully invoiced: its lines are read one
        // by one instead. An empty list in the hash does mean that nothing is open, which is why
        // the lookup must tell the two apart.
        if (found == notInvoiced.cend()) {
            for (const QVItem *item : project->notInvoicedItems())
                sum = sum.add(item->total(), &behavior);
            continue;
        }
        for (const Decimal &total : found.value())
            sum = sum.add(total, &behavior);
    }
    return sum;
}

QString QVClient::balanceCurrencyCode() const
{
    // The same code that the totals are rounded by, so an amount and its currency agree.
    return currencyCode();
}

Decimal QVClient::balanceFromDate(const platform::Date &startDate, const platform::Date &toDate) const
{
    return sumOver(invoicesFromDate(startDate, toDate), QVDecimalNumberBehavior::behaviorWithCurrencyCode(currencyCode()),
                   invoiceBalance);
}

Decimal QVClient::paidFromDate(const platform::Date &startDate, const platform::Date &toDate) const
{
    return sumOver(invoicesFromDate(startDate, toDate), QVDecimalNumberBehavior::behaviorWithCurrencyCode(currencyCode()),
                   invoicePaid);
}

Decimal QVClient::unpaidFromDate(const platform::Date &startDate, const platform::Date &toDate) const
{
    return sumOver(invoicesFromDate(startDate, toDate), QVDecimalNumberBehavior::behaviorWithCurrencyCode(currencyCode()),
                   invoiceUnpaid);
}

Decimal QVClient::overdueFromDate(const platform::Date &startDate, const platform::Date &toDate) const
{
    return sumOver(invoicesFromDate(startDate, toDate), QVDecimalNumberBehavior::behaviorWithCurrencyCode(currencyCode()),
                   invoiceOverdue);
}

bool QVClient::isLinkedWithInvoice() const
{
    // Looks at the client's own invoices only, so one reached just through a project does not
    // count, although allInvoices would include it. A client with nothing but recurring invoices
    // is not linked either.
    for (const QVInvoice *invoice : invoiceRelationships()) {
        if (!dynamic_cast<const QVRecurringInvoice *>(invoice))
            return true;
    }
    return false;
}

QVariant QVClient::valueForKey(const QString &key) const
{
    // Stored attributes and relationships come first, so a derived name below cannot hide one of
    // the same name.
    if (attributeForKey(key) || relationshipForKey(key))
        return QVObject::valueForKey(key);
    if (key == QLatin1String("displayName"))
        return displayName();
    if (key == QLatin1String("shortDisplayName"))
        return shortDisplayName();
    if (key == QLatin1String("secondaryName"))
        return secondaryName();
    if (key == QLatin1String("photoType"))
        return photoType();
    // The totals are worked out anew at each request, so reading several keys walks the invoices
    // several times. The totals for a date window have no key.
    if (key == QLatin1String("invoiced"))
        return QVariant::fromValue(invoiced());
    if (key == QLatin1String("uninvoiced"))
        return QVariant::fromValue(uninvoiced());
    if (key == QLatin1String("balance"))
        return QVariant::fromValue(balance());
    if (key == QLatin1String("paid"))
        return QVariant::fromValue(paid());
    if (key == QLatin1String("unpaid"))
        return QVariant::fromValue(unpaid());
    if (key == QLatin1String("overdue"))
        return QVariant::fromValue(overdue());
    // Any other key is left to the base class to answer or refuse.
    return QVObject::valueForKey(key);
}
