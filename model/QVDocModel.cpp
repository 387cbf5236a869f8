/*
 * Builds the description of the document's stored data: entities with their attributes,
 * relationships, delete rules and defaults, and the named fetch requests. Everything is written
 * into one platform::Model, which makeModel() creates, fills in three passes (business entities,
 * template entities, requests) and finalizes before handing it on. Business entities are tied to
 * their C++ classes at compile time, while the template entities look theirs up at run time in a
 * mutex-guarded registry that setEntityFactory() fills. model() builds one model on first use and
 * shares it as const, whereas makeModel() gives a separate one per call. Names are plain strings
 * throughout, so a misspelt one still compiles.
 */
#include "model/QVDocModel.h"

#include "model/QVAccount.h"
#include "model/QVClient.h"
#include "model/QVCurrency.h"
#include "model/QVCurrencyRate.h"
#include "model/QVHistory.h"
#include "model/QVInventory.h"
#include "model/QVInvoice.h"
#include "model/QVItem.h"
#include "model/QVMaterial.h"
#include "model/QVPayment.h"
#include "model/QVPreferences.h"
#include "model/QVProject.h"
#include "model/QVRecurringInvoice.h"
#include "model/QVTax.h"
#include "model/QVTimer.h"
#include "model/QVTimerInterval.h"

#include "platform/store/Model.h"
#include "platform/store/WorkedOutAttributes.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

using platform::AttributeType;
using platform::DeleteRule;
using platform::EntityDescription;

namespace {

// Maps an entity name to the function that makes its objects. The map is read when objects are
// made and written by setEntityFactory(), so take the mutex before touching it.
struct FactoryRegistry {
    QMutex mutex;
    QHash<QString, platform::ObjectFactory> factories;
};

// The function-local static is built on the first call, so a class registering itself during
// static initialization of another source file finds the registry ready, whatever the order of
// initialization.
FactoryRegistry &registeredFactories()
{
    static FactoryRegistry registry;
    return registry;
}

// The class is looked up each time an object is made, not when the model is
// built: the one shared model is built by whatever needs it first, and a
// class named after that must still make the entity's objects.
platform::ObjectFactory registeredFactory(const QString &entityName)
{
    // The name is captured by value because the returned function outlives this call and the
    // reference it was given.
    return [entityName]() -> platform::ManagedObject * {
        platform::ObjectFactory factory;
        {
            // The lock covers the lookup and the copy only. The factory runs after it is released,
            // so a constructor that itself makes a registered object or calls setEntityFactory()
            // cannot deadlock on this non-recursive mutex.
            FactoryRegistry &registry = registeredFactories();
            QMutexLocker lock(&registry.mutex);
            factory = registry.factories.value(entityName);
        }
        // value() gives an empty function for a name nobody registered, and the result is then
        // null instead of an object.
        return factory ? factory() : nullptr;
    };
}

// For classes known at compile time. It needs the full definition of T and a default constructor,
// hence the model headers included above. The object comes back as a raw pointer from new, so
// whoever calls the function takes it over.
template <typename T>
platform::ObjectFactory factory()
{
    return [] { return static_cast<platform::ManagedObject *>(new T); };
}

// Small helpers so that the entity table below reads like the model it is.
void text(EntityDescription &e, const char *name) { e.addAttribute(QString::fromLatin1(name), AttributeType::String); }
void date(EntityDescription &e, const char *name) { e.addAttribute(QString::fromLatin1(name), AttributeType::Date); }
void data(EntityDescription &e, const char *name) { e.addAttribute(QString::fromLatin1(name), AttributeType::Binary); }
void decimal(EntityDescription &e, const char *name) { e.addAttribute(QString::fromLatin1(name), AttributeType::Decimal); }
// Returns the new attribute so that a default or the optional flag can be chained on. Without a
// type the attribute is 32 bits wide.
platform::AttributeDescription &integer(EntityDescription &e, const char *name, AttributeType type = AttributeType::Integer32)
{
    return e.addAttribute(QString::fromLatin1(name), type);
}
platform::AttributeDescription &boolean(EntityDescription &e, const char *name)
{
    return e.addAttribute(QString::fromLatin1(name), AttributeType::Boolean);
}
// The rule is fixed to Nullify: deleting the object that holds a to-one link leaves the target
// alive. Deleting a payment, for example, keeps its invoice. Without an inverse the link is
// one-way.
void toOne(EntityDescription &e, const char *name, const char *target, const char *inverse = nullptr)
{
    e.addRelationship(QString::fromLatin1(name), QString::fromLatin1(target), false,
                      inverse ? QString::fromLatin1(inverse) : QString(), DeleteRule::Nullify);
}
// Cascade marks ownership and has to be asked for; otherwise the targets survive and lose their
// link. The inverse has no default value here, so a missing back-link must be written out as
// nullptr.
void toMany(EntityDescription &e, const char *name, const char *target, const char *inverse,
            DeleteRule rule = DeleteRule::Nullify)
{
    e.addRelationship(QString::fromLatin1(name), QString::fromLatin1(target), true,
                      inverse ? QString::fromLatin1(inverse) : QString(), rule);
}

// What every business entity carries: the property bag and a history link
// that nothing uses but the stored format has.
void baseProperties(EntityDescription &e)
{
    data(e, "properties");
    toOne(e, "altHistory", "History");
}

// A relationship names its target as text, so a block may refer to an entity added further down,
// as Project does with Client. Where there is an inverse, both sides are declared with the names
// crossed: Project.client names projects and Client.projects names client. Rename one side and the
// other must follow.
void declareBusinessEntities(platform::Model &m)
{
    {
        EntityDescription &e = m.addEntity(QStringLiteral("Project"), factory<QVProject>());
        baseProperties(e);
        text(e, "name");
        text(e, "notes");
        date(e, "dueDate");
        integer(e, "status").setDefaultValue(1);
        toOne(e, "client", "Client", "projects");
        // This rule only clears the items' project link. Removing a project's uninvoiced items is
        // the work of QVDatabase::deleteObject(); a deletion that goes round it leaves them in the
        // store without a project.
        toMany(e, "items", "Item", "project");
        toMany(e, "invoices", "Invoice", "project");
        // A project's own records go with it, while records that merely mention it, through
        // relatedHistory, stay and lose the mention. Invoice makes the same distinction.
        toMany(e, "history", "History", "project", DeleteRule::Cascade);
        toMany(e, "relatedHistory", "History", "relatedProject");
    }
    {
        EntityDescription &e = m.addEntity(QStringLiteral("Invoice"), factory<QVInvoice>());
        baseProperties(e);
        text(e, "identification");
        date(e, "date");
        date(e, "dueDate");
        integer(e, "status").setDefaultValue(1);
        // Absent would match neither the live nor the archive list.
        boolean(e, "archived").setDefaultValue(false).setOptional(false);
        integer(e, "calculationType").setDefaultValue(0);
        decimal(e, "discount");
        decimal(e, "taxes");
        text(e, "taxName");
        text(e, "notes");
        text(e, "purchaseOrder");
        text(e, "eventUID");
        // The amounts have no default, so the model starts a new invoice with them absent, which
        // is not the same as zero.
        decimal(e, "subTotal");
        decimal(e, "itemTaxes");
        decimal(e, "totalDiscount");
        decimal(e, "totalTax2");
        decimal(e, "total");
        decimal(e, "totalTaxes");
        integer(e, "style");
        toOne(e, "client", "Client", "invoices");
        toOne(e, "project", "Project", "invoices");
        toOne(e, "account", "Account", "invoices");
        toOne(e, "template", "InvoiceTemplate", "invoices");
        // Items outlive their invoice: deleting it clears their invoice link, and a timer billed
        // on it is still there for its project.
        toMany(e, "items", "Item", "invoice");
        // Payments are owned by the invoice and are deleted with it, unlike the items above.
        toMany(e, "payments", "Payment", "invoice", DeleteRule::Cascade);
        toMany(e, "history", "History", "invoice", DeleteRule::Cascade);
        toMany(e, "relatedHistory", "History", "relatedInvoice");
    }
    {
        // A sub-entity: it inherits the attributes, defaults and relationships of Invoice and adds
        // only the fields below. A fetch on Invoice that includes sub-entities therefore returns
        // recurring invoices too, and invoice lists have to leave sub-entities out.
        EntityDescription &e =
            m.addEntity(QStringLiteral("RecurringInvoice"), factory<QVRecurringInvoice>(), QStringLiteral("Invoice"));
        integer(e, "repeatInterval");
        integer(e, "reminderType");
        text(e, "reminderValue");
        boolean(e, "createAutomatically");
    }
    {
        EntityDescription &e = m.addEntity(QStringLiteral("Payment"), factory<QVPayment>());
        baseProperties(e);
        decimal(e, "amount");
        // The currency is kept as a code and not as a link to a Currency object, so deleting that
        // object leaves the payment's code and rate untouched.
        text(e, "currencyCode");
        decimal(e, "rate");
        date(e, "date");
        toOne(e, "invoice", "Invoice", "payments");
        toMany(e, "relatedHistory", "History", "relatedPayment");
    }
    {
        // Abstract: every item is a timer or a material.
        EntityDescription &e = m.addEntity(QStringLiteral("Item"), factory<QVItem>());
        // Abstract in the model only. factory<QVItem>() above still compiles a new QVItem, so
        // giving that class a pure virtual method would break the build.
        e.setAbstract(true);
        baseProperties(e);
        text(e, "name");
        text(e, "sku");
        decimal(e, "price");
        decimal(e, "discount");
        decimal(e, "tax");
        text(e, "taxName");
        date(e, "added");
        date(e, "updateDate");
        // Two independent positions, both starting at 0, so new items tie in either order until
        // they are given an index.
        integer(e, "sortIndex").setDefaultValue(0);
        integer(e, "invoiceSortIndex").setDefaultValue(0);
        // The two links are independent: an item can be on an invoice, on a project, on both or on
        // neither. QVDatabase::deleteUnassignedTimers() is about timers in the last case.
        toOne(e, "invoice", "Invoice", "items");
        toOne(e, "project", "Project", "items");
    }
    {
        EntityDescription &e = m.addEntity(QStringLiteral("Timer"), factory<QVTimer>(), QStringLiteral("Item"));
        // The widths of this attribute and the next are spelled out because integer() would
        // otherwise declare 32 bits. Neither has a default.
        integer(e, "seconds", AttributeType::Integer64);
        integer(e, "active", AttributeType::Integer16);
        integer(e, "timerViewSortIndex");
        // Intervals belong to their timer and are deleted with it.
        toMany(e, "timerIntervals", "TimerInterval", "timer", DeleteRule::Cascade);
    }
    {
        EntityDescription &e = m.addEntity(QStringLiteral("Material"), factory<QVMaterial>(), QStringLiteral("Item"));
        // Added directly because decimal() returns nothing to set a default on. The 1 is wrapped
        // as a Decimal so that the default has the attribute's own type and not int.
        e.addAttribute(QStringLiteral("quantity"), AttributeType::Decimal).setDefaultValue(QVariant::fromValue(platform::Decimal(1)));
    }
    {
        EntityDescription &e = m.addEntity(QStringLiteral("TimerInterval"), factory<QVTimerInterval>());
        baseProperties(e);
        date(e, "start");
        date(e, "end");
        toOne(e, "timer", "Timer", "timerIntervals");
    }
    {
        EntityDescription &e = m.addEntity(QStringLiteral("Inventory"), factory<QVInventory>());
        baseProperties(e);
        text(e, "name");
        text(e, "sku");
        decimal(e, "price");
        decimal(e, "discount");
        decimal(e, "customTax");
        boolean(e, "isMaterial");
        integer(e, "sortIndex").setDefaultValue(0);
        // A link to the Tax object, whereas Item holds tax and taxName as plain values. Deleting a
        // tax clears this link but leaves the figures on existing items as they are.
        toOne(e, "tax", "Tax", "inventories");
    }
    {
        EntityDescription &e = m.addEntity(QStringLiteral("Client"), factory<QVClient>());
        baseProperties(e);
        text(e, "fullName");
        text(e, "company");
        boolean(e, "isCompany");
        text(e, "address");
        text(e, "email");
        text(e, "phone");
        text(e, "notes");
        text(e, "taxID");
        data(e, "photo");
        text(e, "abUID");
        toOne(e, "currency", "Currency", "clients");
        // Deleting a client keeps its invoices and projects; they only lose their client link.
        toMany(e, "invoices", "Invoice", "client");
        toMany(e, "projects", "Project", "client");
        toMany(e, "relatedHistory", "History", "relatedClient");
    }
    {
        // Has no attributes besides the base ones, so whatever else is stored for an account has
        // to go into the properties data.
        EntityDescription &e = m.addEntity(QStringLiteral("Account"), factory<QVAccount>());
        baseProperties(e);
        toMany(e, "invoices", "Invoice", "account");
    }
    {
        EntityDescription &e = m.addEntity(QStringLiteral("Currency"), factory<QVCurrency>());
        baseProperties(e);
        text(e, "code");
        text(e, "title");
        decimal(e, "rate");
        // Without a default, a currency whose flag was never set holds no value, and the
        // defaultCurrency request passes over it as it does over a false one. The model itself
        // does not limit the flag to one currency.
        boolean(e, "isDefault");
        boolean(e, "automaticallyDownload");
        toMany(e, "clients", "Client", "currency");
        // A rate record means nothing without both of its currencies.
        toMany(e, "ratesFrom", "CurrencyRate", "currFrom", DeleteRule::Cascade);
        toMany(e, "ratesTo", "CurrencyRate", "currTo", DeleteRule::Cascade);
    }
    {
        EntityDescription &e = m.addEntity(QStringLiteral("CurrencyRate"), factory<QVCurrencyRate>());
        baseProperties(e);
        decimal(e, "oneFromInTo");
        decimal(e, "inFromOneTo");
        // The pair has a direction: currencyRateSearch compares currFrom and currTo separately, so
        // a record from A to B is not found by asking for B to A.
        toOne(e, "currFrom", "Currency", "ratesFrom");
        toOne(e, "currTo", "Currency", "ratesTo");
    }
    {
        EntityDescription &e = m.addEntity(QStringLiteral("Tax"), factory<QVTax>());
        baseProperties(e);
        text(e, "name");
        decimal(e, "value");
        toMany(e, "inventories", "Inventory", "tax");
    }
    {
        EntityDescription &e = m.addEntity(QStringLiteral("History"), factory<QVHistory>());
        baseProperties(e);
        date(e, "date");
        integer(e, "type");
        integer(e, "intValue");
        date(e, "dateValue");
        // project and invoice are the owning links, whose other side cascades. The related links
        // only mention an object: a record owned by an invoice with relatedPayment set survives
        // the deletion of that payment.
        toOne(e, "project", "Project", "history");
        toOne(e, "invoice", "Invoice", "history");
        toOne(e, "relatedInvoice", "Invoice", "relatedHistory");
        toOne(e, "relatedPayment", "Payment", "relatedHistory");
        toOne(e, "relatedProject", "Project", "relatedHistory");
        toOne(e, "relatedClient", "Client", "relatedHistory");
    }
    {
        EntityDescription &e = m.addEntity(QStringLiteral("Preferences"), factory<QVPreferences>());
        baseProperties(e);
        // Flags that start true; those of the next loop start false. A flag belongs in exactly one
        // of the two, which also gives every one of them a definite value from the start.
        for (const char *name : {"showInvoices", "showRecurring", "showInventory", "showProjects", "showClients",
                                 "showReports", "taxesEnabled"})
            boolean(e, name).setDefaultValue(true);
        for (const char *name : {"newClientAsCompany", "taxesCombined", "infoIsCompany", "iCalSyncEnabled",
                                 "groupsExpandedProjects", "tableViewInInvoices", "tableViewInRecurring",
                                 "tableViewInProjects", "invoicesGridShowArchived", "projectsGridShowArchived",
                                 "invoicesTableShowArchived", "projectsTableShowArchived", "backupMobileMeEnabled",
                                 "projectsShowInvoiced", "timersShowInvoiced"})
            boolean(e, name).setDefaultValue(false);
        // Texts start absent. For nextInvoiceNumber that is the case without a counter, which
        // QVDatabase::takeNextInvoiceNumber() treats separately.
        for (const char *name : {"nextInvoiceNumber", "infoFirstName", "infoLastName", "infoCompany", "infoCompanyID",
                                 "infoTaxID", "infoPhone", "infoEmail", "infoAddressStreet", "infoAddressPostalCode",
                                 "infoAddressCity", "infoAddressCountry", "infoCustoms", "iCalUID", "lastProjectID",
                                 "windowFrame", "password", "backupFolderLocation"})
            text(e, name);
        // The counter follows the invoice numbers the user confirms: another
        // copy's user confirming others moves it too. A save never sets it
        // back behind the file's (see QVInvoiceNumbers).
        platform::WorkedOutAttributes::add(QStringLiteral("Preferences"), QStringLiteral("nextInvoiceNumber"));
        // Binary values without defaults. All but infoPhoto are repeated in the list of view
        // settings below, which declares nothing itself: a name there has to match one declared in
        // these loops letter for letter.
        for (const char *name : {"infoPhoto", "invoicesTableColumns", "recurringTableColumns", "projectsTableColumns",
                                 "invoicesTableSettings", "recurringTableSettings", "projectsTableSettings",
                                 "inventoryTableSettings", "clientsTableSettings", "reportProjectTableSettings",
                                 "reportInvoicesTableSettings", "reportPaymentsTableSettings",
                                 "reportBilledCollectedTableSettings", "reportClientsSummaryTableSettings"})
            data(e, name);
        // How the user looks at the document (cards or table, columns,
        // what is folded away, the window's frame) is no work of theirs:
        // when two copies choose differently the save that comes last sets
        // it, and such a choice never refuses a save of real work.
        for (const char *name :
             {"groupsExpandedProjects", "tableViewInInvoices", "tableViewInRecurring", "tableViewInProjects",
              "invoicesGridShowArchived", "projectsGridShowArchived", "invoicesTableShowArchived",
              "projectsTableShowArchived", "projectsShowInvoiced", "timersShowInvoiced", "windowFrame",
              "invoicesTableColumns", "recurringTableColumns", "projectsTableColumns", "invoicesTableSettings",
              "recurringTableSettings", "projectsTableSettings", "inventoryTableSettings", "clientsTableSettings",
              "reportProjectTableSettings", "reportInvoicesTableSettings", "reportPaymentsTableSettings",
              "reportBilledCollectedTableSettings", "reportClientsSummaryTableSettings"})
            platform::WorkedOutAttributes::add(QStringLiteral("Preferences"), QString::fromLatin1(name));
    }
}

// The template entities keep their archived values (colours, images, styled
// texts, attribute dictionaries) as data in our archive format.
void declareTemplateEntities(platform::Model &m)
{
    {
        // The template entities skip baseProperties(), so they have neither the property bag nor
        // altHistory. Until a class is registered under the entity's name, its factory makes null.
        EntityDescription &e = m.addEntity(QStringLiteral("InvoiceTemplate"), registeredFactory(QStringLiteral("InvoiceTemplate")));
        text(e, "name");
        date(e, "creationDate");
        text(e, "size");
        text(e, "positions");
        integer(e, "backgroundType");
        data(e, "backgroundColor");
        data(e, "backgroundColor2");
        integer(e, "backgroundGradientAngle");
        data(e, "backgroundImage");
        integer(e, "backgroundImageType");
        data(e, "previewImageData");
        // The first link of a chain of cascades: a template takes its pages, they take their
        // elements, and those take their columns and rows. Deleting the template is enough to
        // remove the whole tree.
        toMany(e, "pages", "InvoiceTemplatePage", "template", DeleteRule::Cascade);
        // Invoices survive their template, and by this rule alone they would be left with none.
        // QVDatabase::deleteObject() hands them to the first remaining template.
        toMany(e, "invoices", "Invoice", "template");
    }
    {
        EntityDescription &e = m.addEntity(QStringLiteral("InvoiceTemplatePage"), registeredFactory(QStringLiteral("InvoiceTemplatePage")));
        integer(e, "tag");
        data(e, "previewImageData");
        toOne(e, "template", "InvoiceTemplate", "pages");
        toMany(e, "elements", "InvoiceElement", "page", DeleteRule::Cascade);
    }
    {
        EntityDescription &e = m.addEntity(QStringLiteral("InvoiceElement"), registeredFactory(QStringLiteral("InvoiceElement")));
        integer(e, "type");
        text(e, "frame");
        integer(e, "orderNr");
        boolean(e, "isHidden");
        integer(e, "style");
        data(e, "text");
        data(e, "textAttributes");
        data(e, "color");
        data(e, "image");
        toOne(e, "page", "InvoiceTemplatePage", "elements");
        toMany(e, "columns", "InvoiceTemplateColumn", "element", DeleteRule::Cascade);
        // The lines of a totals table: no back-link, the line's element stays empty.
        toMany(e, "rows", "InvoiceTemplateColumn", nullptr, DeleteRule::Cascade);
    }
    {
        // Serves two relationships of InvoiceElement: columns, which links back through element,
        // and rows, which does not. From an object held in rows the owner cannot be reached
        // through element.
        EntityDescription &e = m.addEntity(QStringLiteral("InvoiceTemplateColumn"), registeredFactory(QStringLiteral("InvoiceTemplateColumn")));
        text(e, "colID");
        text(e, "name");
        integer(e, "nr");
        boolean(e, "visible").setDefaultValue(true);
        // A binary Float, unlike the amounts of the business entities, which are Decimal.
        e.addAttribute(QStringLiteral("width"), AttributeType::Float);
        data(e, "textAttributes");
        toOne(e, "element", "InvoiceElement", "columns");
    }
}

// QVDatabase::fetchEntityWithRequest() finds these requests by name and answers an unknown name
// with an empty list, so a request renamed on one side only shows up as missing data and not as an
// error.
void declareFetchRequests(platform::Model &m)
{
    // Without a predicate the request has no filter, and without sort descriptors the order of its
    // result is not set; callers that need an order must sort.
    const auto add = [&m](const char *name, const char *entity, const char *predicate = nullptr,
                          const QList<platform::SortDescriptor> &sorts = {}) {
        m.addFetchRequestTemplate(QString::fromLatin1(name), QString::fromLatin1(entity),
                                  predicate ? QString::fromLatin1(predicate) : QString(), sorts);
    };
    add("allProjects", "Project");
    add("allInvoices", "Invoice");
    // The variables are filled in at fetch time. With param1 false and param2 1,
    // isArchivedInvoicesWithStatus below selects the invoices that are not archived and have
    // status 1.
    add("isArchivedInvoices", "Invoice", "archived == $param1");
    add("isArchivedInvoicesByProject", "Invoice", "archived == $param1 AND project == $param2");
    add("isArchivedInvoicesByClient", "Invoice", "archived == $param1 AND client == $param2");
    add("isArchivedInvoicesWithStatus", "Invoice", "archived == $param1 AND status == $param2");
    // The relation moves to param3 here because status takes param2; in the requests without a
    // status it is param2. Mixing them up would compare a status with an object.
    add("isArchivedInvoicesWithStatusByProject", "Invoice",
        "archived == $param1 AND status == $param2 AND project == $param3");
    add("isArchivedInvoicesWithStatusByClient", "Invoice",
        "archived == $param1 AND status == $param2 AND client == $param3");
    // Names the sub-entity itself, so ordinary invoices are not in the result.
    add("allRecurringInvoices", "RecurringInvoice");
    add("allClients", "Client");
    add("allPayments", "Payment");
    add("allTimers", "Timer");
    add("allMaterials", "Material");
    add("allInventories", "Inventory");
    add("allAccounts", "Account");
    add("allCurrencies", "Currency");
    add("allTaxes", "Tax");
    add("allTimerIntervals", "TimerInterval");
    // "The first template" is the oldest, as in the template editor's list.
    add("allTemplates", "InvoiceTemplate", nullptr, {platform::SortDescriptor(QStringLiteral("creationDate"), true)});
    add("allPreferences", "Preferences");
    add("defaultCurrency", "Currency", "isDefault == YES");
    // Both currencies must be supplied, in this order; the request does not look for the reverse
    // pair.
    add("currencyRateSearch", "CurrencyRate", "currFrom == $param1 AND currTo == $param2");
}

} // namespace

QString QVDocModel::currentVersionName()
{
    return QStringLiteral("QVDoc_1.3");
}

// finalize() comes last, once every entity that a relationship or request names has been added.
// Each call also repeats the WorkedOutAttributes registrations, which go through a static function
// and are not part of the model returned.
std::unique_ptr<platform::Model> QVDocModel::makeModel()
{
    auto model = std::make_unique<platform::Model>(currentVersionName());
    declareBusinessEntities(*model);
    declareTemplateEntities(*model);
    declareFetchRequests(*model);
    model->finalize();
    return model;
}

// A later registration for the same name replaces the earlier one and takes effect at once, even
// for a model already built. Only the template entities consult the registry: registering a
// business entity such as Project changes nothing, because its factory is compiled in.
void QVDocModel::setEntityFactory(const QString &entityName, platform::ObjectFactory factory)
{
    FactoryRegistry &registry = registeredFactories();
    QMutexLocker lock(&registry.mutex);
    registry.factories.insert(entityName, std::move(factory));
}

std::shared_ptr<const platform::Model> QVDocModel::model()
{
    // Initialization of a local static is thread-safe, so simultaneous first callers get the same
    // model. release() passes ownership from the unique_ptr to the shared_ptr, and the const type
    // keeps callers from altering what all of them use.
    static const std::shared_ptr<const platform::Model> shared(makeModel().release());
    return shared;
}
