/*
 * Gives access to a project's stored values and works out its price, its time and its lines not
 * yet invoiced. The figures can be had in two ways: projectPrice() and projectTime() go through
 * the loaded items, while figuresOfProjects() and notInvoicedTotalsOfProjects() serve many
 * projects at once from stored rows through readStoredLines(). Where the rows cannot stand for a
 * project, both fall back to its objects, so the two ways have to keep the same arithmetic.
 * Figures already read are kept per thread and hold only for one change serial of one context.
 */
#include "model/QVProject.h"

#include "model/QVClient.h"
#include "model/QVAmounts.h"
#include "model/QVContextDatabase.h"
#include "model/QVCurrency.h"
#include "model/QVCurrencyRate.h"
#include "model/QVDecimalNumberBehavior.h"
#include "model/QVHistory.h"
#include "model/QVInvoice.h"
#include "model/QVItem.h"
#include "model/QVProjectFiguresWork.h"
#include "model/QVTimer.h"
#include "model/QVTypedObjects.h"
#include "model/QVValueAccess.h"

#include "kit/ZVDate.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/StringTable.h"
#include "platform/store/Context.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/Model.h"
#include "platform/store/Predicate.h"
#include "platform/store/SortDescriptor.h"
#include "platform/store/StoreValues.h"

#include <QSet>
#include <algorithm>
#include <functional>

using platform::Decimal;

namespace {
// Keys under which the values are stored and related objects found. They are plain text, so the
// compiler does not notice one that differs from the model.
const QString kName = QStringLiteral("name");
const QString kNotes = QStringLiteral("notes");
const QString kDueDate = QStringLiteral("dueDate");
const QString kStatus = QStringLiteral("status");
const QString kClient = QStringLiteral("client");
const QString kItems = QStringLiteral("items");
const QString kInvoices = QStringLiteral("invoices");
const QString kHistory = QStringLiteral("history");

} // namespace

QVProject::QVProject() = default;

QString QVProject::name() const { return QVValueAccess::string(this, kName); }
void QVProject::setName(const QString &name) { QVValueAccess::setString(this, kName, name); }
QString QVProject::notes() const { return QVValueAccess::string(this, kNotes); }
void QVProject::setNotes(const QString &notes) { QVValueAccess::setString(this, kNotes, notes); }
std::optional<platform::Date> QVProject::dueDate() const { return QVValueAccess::date(this, kDueDate); }
void QVProject::setDueDate(const std::optional<platform::Date> &dueDate) { QVValueAccess::setDate(this, kDueDate, dueDate); }
std::optional<qint64> QVProject::status() const { return QVValueAccess::integer(this, kStatus); }
void QVProject::setStatus(const std::optional<qint64> &status) { QVValueAccess::setInteger(this, kStatus, status); }
// Null when there is no client, or when the related object is not a QVClient.
QVClient *QVProject::client() const { return dynamic_cast<QVClient *>(relatedObject(kClient)); }
void QVProject::setClient(QVClient *client) { setRelatedObject(client, kClient); }
QList<QVItem *> QVProject::items() const { return QVTypedObjects::related<QVItem>(this, kItems); }
QList<QVInvoice *> QVProject::invoices() const { return QVTypedObjects::related<QVInvoice>(this, kInvoices); }
QList<QVHistory *> QVProject::history() const { return QVTypedObjects::related<QVHistory>(this, kHistory); }

// An unset status is tested as 0, and any number other than closed or active reads as draft, so
// callers have just these three cases to handle.
qint64 QVProject::projectStatus() const
{
    const qint64 stored = status().value_or(0);
    if (stored == QVProjectStatusClosed || stored == QVProjectStatusActive)
        return stored;
    return QVProjectStatusDraft;
}

// Stores the number unchecked; projectStatus() sorts out unknown ones when reading.
void QVProject::setProjectStatus(qint64 status)
{
    setStatus(status);
}

// Only a null name gets the placeholder; a name that is empty but not null is returned as it is.
QString QVProject::stringValue() const
{
    const QString stored = name();
    return stored.isNull() ? platform::localized(QStringLiteral("(No Name)")) : stored;
}

// Only timers add time; other items are passed over by the cast. figuresOfProjects() adds up
// seconds with the same addSeconds(), so a change here belongs there too.
qint64 QVProject::projectTime() const
{
    qint64 seconds = 0;
    for (platform::ManagedObject *object : relatedObjects(kItems)) {
        if (const auto *timer = dynamic_cast<const QVTimer *>(object))
            seconds = QVAmounts::addSeconds(seconds, timer->secondsIntegerValue());
    }
    return seconds;
}

// The sum is rounded at each addition, not once at the end. With rounding to the nearest two
// places, two lines of 10.004 give 10.00 and then 20.00, where rounding only the end sum would
// give 20.01. figuresOfProjects() repeats these steps; changing one alone would make the same
// project show two prices.
Decimal QVProject::projectPrice() const
{
    const QVCurrency *own = currency();
    const QVDecimalNumberBehavior behavior = QVDecimalNumberBehavior::behaviorWithCurrencyCode(own ? own->code() : QString());
    Decimal sum;
    // A line that belongs to no context is left out of the price.
    for (const QVItem *item : items()) {
        if (!item->managedObjectContext())
            continue;
        sum = sum.add(item->total(), &behavior);
    }
    return sum;
}

Decimal QVProject::projectPriceInCurrency(QVCurrency *target) const
{
    const Decimal price = projectPrice();
    QVCurrency *own = currency();
    // The same currency object needs no rate, and this also covers the case where both are null.
    if (target == own)
        return price;
    platform::Context *context = managedObjectContext();
    // Reading a price never adds a rate record: it is shown, not edited.
    const QVCurrencyRate *rate = context ? QVContextDatabase::findCurrencyRateFromCurrency(own, target, context) : nullptr;
    // Without a rate, or with a record that has none yet, the price stays as it is.
    const std::optional<Decimal> factor = rate ? rate->oneFromInTo() : std::nullopt;
    if (!factor)
        return price;
    // The product follows the rules of the target currency, not of the project's own: a price of
    // 100 at a factor of 1.25 gives 125, rounded as the target's code asks.
    const QVDecimalNumberBehavior behavior = QVDecimalNumberBehavior::behaviorWithCurrencyCode(target->code());
    return price.multiply(*factor, &behavior);
}

// Without a context there is no default currency to look up, so the price stays in the project's
// own terms.
Decimal QVProject::projectPriceInDefault() const
{
    platform::Context *context = managedObjectContext();
    if (!context)
        return projectPrice();
    return projectPriceInCurrency(QVContextDatabase::getDefaultCurrencyInContext(context));
}

// Only a negative count of days is overdue, so a project with 0 days left is not.
bool QVProject::overdue() const
{
    return ZVDate::daysFromToday(dueDate()) < 0;
}

// The client's currency comes first, then the default of the context. The result is null for a
// project with neither a client currency nor a context, which is why the callers here use an empty
// code in that case.
QVCurrency *QVProject::currency() const
{
    if (QVClient *projectClient = client()) {
        if (QVCurrency *clientCurrency = projectClient->currencyRelationship())
            return clientCurrency;
    }
    platform::Context *context = managedObjectContext();
    if (!context)
        return nullptr;
    return QVContextDatabase::getDefaultCurrencyInContext(context);
}

// Hands the lines of the projects to `each` from stored rows and collects in `itself` the projects
// that must be worked out from their objects. False means that no project may rely on the rows. In
// both cases `each` may already have been called for some lines of such a project, so the caller
// has to replace what it gathered, not add to it.
bool QVProject::readStoredLines(const QList<QVProject *> &projects, bool notInvoicedOnly,
                                const std::function<void(QVProject *, const StoredLine &)> &each,
                                QSet<const QVProject *> &itself)
{
    // The lines as stored are the lines as the context sees them while it
    // has changed none; a loaded line counts as the object has it.
    platform::Context *context = nullptr;
    QHash<qint64, QVProject *> byKey;
    for (QVProject *project : projects) {
        if (!project)
            continue;
        platform::Context *own = project->managedObjectContext();
        // The first saved project with a context decides which context is read. Projects that are
        // unsaved, without a context or of another context go to `itself`.
        if (own && !project->isInserted() && (!context || own == context)) {
            context = own;
            // A project listed twice has one entry here, so its lines are not counted twice.
            byKey.insert(project->objectID().key(), project);
        } else {
            itself.insert(project);
        }
    }
    const platform::Model *model = context ? &context->model() : nullptr;
    const platform::EntityDescription *item = model ? model->entityNamed(QStringLiteral("Item")) : nullptr;
    const platform::EntityDescription *timer = model ? model->entityNamed(QStringLiteral("Timer")) : nullptr;
    const platform::EntityDescription *material = model ? model->entityNamed(QStringLiteral("Material")) : nullptr;
    // Also the way out when no project could be read by key, since there is then no context and no
    // model.
    if (!item || !timer || !material)
        return false;
    // Lines deleted and not saved yet (the timers on nothing that opening
    // removes, say) are left out of the stored rows as the context leaves
    // them out of its projects; a new or changed line sends every project
    // to its objects.
    QSet<qint64> deletedLines;
    if (context->hasChangesForEntity(item)) {
        // Lines are matched by their root entity, because timers and materials have entities of
        // their own that differ from the one asked for.
        const platform::EntityDescription *family = item->rootEntity();
        for (platform::ManagedObject *object : context->deletedObjects()) {
            if (object->entity()->rootEntity() == family)
                deletedLines.insert(object->objectID().key());
        }
        for (const platform::ObjectList &changed : {context->insertedObjects(), context->updatedObjects()}) {
            for (platform::ManagedObject *object : changed) {
                // A line that was changed and then deleted counts as deleted and does not stop the
                // reading. This check runs before any line is handed out.
                if (object->entity()->rootEntity() == family && !deletedLines.contains(object->objectID().key()))
                    return false;
            }
        }
    }
    // The order matters: collect() reads these by position, 0 for the project, 1 price, 2
    // discount, 3 quantity and 4 seconds.
    const QStringList keys = {QStringLiteral("project"), QStringLiteral("price"), QStringLiteral("discount"),
                              QStringLiteral("quantity"), QStringLiteral("seconds")};
    // A project's rows come in key order, the order of its items().
    auto collect = [&](const platform::Context::StoredRow &row) {
        const std::optional<qint64> owner = row.integer(0);
        QVProject *project = owner ? byKey.value(*owner) : nullptr;
        if (!project || itself.contains(project) || deletedLines.contains(row.key()))
            return;
        const bool isTimer = row.entity() == timer;
        // There is no rule here for the total of another kind of item, so the whole project goes
        // to its objects; its further rows are then skipped by the test above.
        if (!isTimer && row.entity() != material) {
            itself.insert(project);
            return;
        }
        // A fault has no values loaded, so its row is used instead of making it load. For a loaded
        // line the invoice is asked of the object again, as the object counts before the row.
        if (auto *line = dynamic_cast<QVItem *>(row.registeredObject()); line && !line->isFault()) {
            if (!notInvoicedOnly || !line->invoice()) {
                const auto *lineTimer = dynamic_cast<const QVTimer *>(line);
                each(project, StoredLine{line->total(), lineTimer ? lineTimer->secondsIntegerValue() : 0});
            }
            return;
        }
        // The unit price after discount is multiplied out by kind: timers by their seconds,
        // materials by their quantity. Missing seconds add 0 to the time, and a material has none
        // to add.
        const Decimal unit = QVAmounts::priceWithDiscount(row.decimal(1), row.decimal(2));
        if (isTimer)
            each(project, StoredLine{QVAmounts::timerTotal(row.integer(4), unit), row.integer(4).value_or(0)});
        else
            each(project, StoredLine{QVAmounts::materialTotal(row.decimal(3), unit), 0});
    };
    if (!notInvoicedOnly) {
        // Every line: each project's by the index on the project, through
        // the context's own page cache (a project's lines lie all over the
        // table, among the invoices' lines).
        for (QVProject *project : std::as_const(byKey)) {
            if (!context->readStoredValuesOfMembers(project, kItems, keys, collect))
                return false;
        }
        return true;
    }
    const QList<QVProject *> wanted = byKey.values();
    // Limits how many projects one request names: 600 projects are read as 256, 256 and 88.
    constexpr qsizetype Chunk = 256;
    const QString format = QStringLiteral("project IN %@ AND invoice == nil");
    for (qsizetype first = 0; first < wanted.size(); first += Chunk) {
        QVariantList chunk;
        for (qsizetype i = first; i < std::min(first + Chunk, wanted.size()); ++i)
            chunk.append(platform::StoreValues::fromObject(wanted[i]));
        platform::FetchRequest request(QStringLiteral("Item"));
        request.setPredicate(platform::Predicate::predicateWithFormat(format, {QVariant(chunk)}));
        request.setSortDescriptors({platform::SortDescriptor(QStringLiteral("project"), true)});
        if (!context->readStoredValues(request, keys, collect))
            return false;
    }
    return true;
}

// Each project that is not null gets an entry, with an empty list when nothing is left to invoice.
// The totals stay separate and are not summed or rounded here.
QHash<const QVProject *, QList<Decimal>> QVProject::notInvoicedTotalsOfProjects(const QList<QVProject *> &projects)
{
    QHash<const QVProject *, QList<Decimal>> totals;
    QSet<const QVProject *> itself;
    for (QVProject *project : projects) {
        if (project)
            totals.insert(project, {});
    }
    const bool stored = readStoredLines(projects, true, [&](QVProject *project, const StoredLine &line) {
        totals[project].append(line.total);
    }, itself);
    for (QVProject *project : projects) {
        if (!project || (stored && !itself.contains(project)))
            continue;
        QList<Decimal> own;
        for (const QVItem *line : project->notInvoicedItems())
            own.append(line->total());
        // Replaces the list, since some of the project's rows may have been added to it before the
        // reading gave up.
        totals.insert(project, own);
    }
    return totals;
}

namespace {

// The figures read last, kept while their context has changed nothing: the
// screens and reports of one moment ask for the same projects (the reports
// screen's projects of the month, then of all time; the tiles of the
// projects screen), and every project reads thousands of lines. A change
// serial belongs to one context in one state. Figures worked out on another
// thread for that state come in by the projects' keys.
struct KnownProjectFigures {
    // Both tables below hold for this serial only; when it changes, neither may keep entries from
    // the earlier state.
    quint64 serial = 0;
    QHash<const QVProject *, QVProject::Figures> figures;
    QHash<qint64, QVProject::Figures> byKey;
};

// Each thread has its own figures, so no lock is needed, but what one thread reads is unknown to
// the others until it is handed over.
KnownProjectFigures &knownProjectFigures()
{
    thread_local KnownProjectFigures known;
    return known;
}

int &figureReads()
{
    thread_local int reads = 0;
    return reads;
}

} // namespace

// Counts the rounds of reading done on this thread, not the projects: one round may cover many,
// and figures that were known or taken from elsewhere add nothing.
int QVProject::figureReadsOnThisThread()
{
    return figureReads();
}

// Must run on the thread that will ask for the figures, while the context is still in the state
// they were worked out for, because they are filed under its present serial. The table by key is
// replaced, not merged; figures by object stay if the serial is the same.
void QVProject::adoptFigures(const platform::Context *context, const QHash<qint64, Figures> &byKey)
{
    if (!context)
        return;
    KnownProjectFigures &known = knownProjectFigures();
    if (known.serial != context->changeSerial()) {
        known.figures.clear();
        known.serial = context->changeSerial();
    }
    known.byKey = byKey;
}

// Looks for each project first among the known figures, then among those being worked out
// elsewhere, and reads the lines only for the rest. The result has an entry for each project that
// is not null.
QHash<const QVProject *, QVProject::Figures> QVProject::figuresOfProjects(const QList<QVProject *> &projects)
{
    KnownProjectFigures &known = knownProjectFigures();
    platform::Context *context = nullptr;
    // The first project with a context decides whose figures are kept. Projects of another context
    // are still answered, but read anew and not remembered.
    for (QVProject *project : projects) {
        if (project && project->managedObjectContext()) {
            context = project->managedObjectContext();
            break;
        }
    }
    const quint64 serial = context ? context->changeSerial() : 0;
    // If the figures were kept at serial 7 and the context is now at 8, all of them are dropped,
    // whichever project was changed.
    if (!context || known.serial != serial) {
        known.figures.clear();
        known.byKey.clear();
        known.serial = serial;
    }
    QHash<const QVProject *, Figures> figures;
    // Whether the figures are known already for the context as it is now.
    auto knownFigures = [&](const QVProject *project) {
        // Besides answering, this copies a found figure into the result, so a true answer means
        // the project is done.
        if (!context || project->managedObjectContext() != context)
            return false;
        if (const auto found = known.figures.constFind(project); found != known.figures.cend()) {
            figures.insert(project, found.value());
            return true;
        }
        if (!project->isInserted()) {
            if (const auto found = known.byKey.constFind(project->objectID().key()); found != known.byKey.cend()) {
                figures.insert(project, found.value());
                return true;
            }
        }
        return false;
    };
    QList<QVProject *> unknown;
    for (QVProject *project : projects) {
        if (project && !knownFigures(project))
            unknown.append(project);
    }
    // Reads the figures of some of the projects from their lines.
    auto read = [&](const QList<QVProject *> &some) {
        ++figureReads();
        QHash<const QVProject *, QVDecimalNumberBehavior> behaviors;
        for (QVProject *project : some) {
            // The currency is looked up once per project here, not for each line. The zero figures
            // set below give a project without lines its entry.
            const QVCurrency *own = project->currency();
            behaviors.insert(project, QVDecimalNumberBehavior::behaviorWithCurrencyCode(own ? own->code() : QString()));
            figures.insert(project, Figures());
        }
        QSet<const QVProject *> itself;
        // As projectPrice() and projectTime(): line by line, each step rounded.
        const bool stored = readStoredLines(some, false, [&](QVProject *project, const StoredLine &line) {
            Figures &own = figures[project];
            own.price = own.price.add(line.total, &behaviors[project]);
            own.seconds = QVAmounts::addSeconds(own.seconds, line.seconds);
        }, itself);
        for (QVProject *project : some) {
            // Overwrites the sums made so far, which may hold only part of the project's lines.
            if (!stored || itself.contains(project))
                figures.insert(project, Figures{project->projectPrice(), project->projectTime()});
        }
        // Reading may have fired faults but changes nothing: what was read
        // holds for the serial it was read at.
        if (context && context->changeSerial() == serial) {
            for (QVProject *project : some)
                if (project->managedObjectContext() == context)
                    known.figures.insert(project, figures.value(project));
        }
    };
    // Figures being worked out elsewhere for this state, not yet delivered
    // (see adoptFigures), are taken rather than read a second time; the
    // projects not yet begun there are read here alongside, one by one.
    if (!unknown.isEmpty() && context) {
        // Only saved projects of this context can be asked for by key; the others stay in
        // `unknown` for the last step.
        QHash<qint64, QVProject *> stored;
        for (QVProject *project : std::as_const(unknown))
            if (project->managedObjectContext() == context && !project->isInserted())
                stored.insert(project->objectID().key(), project);
        QSet<const QVProject *> readHere;
        const QHash<qint64, Figures> taken =
            QVProjectFiguresWork::take(context, stored.keys(), [&](qint64 key) {
                QVProject *project = stored.value(key);
                read({project});
                readHere.insert(project);
            });
        // Has to come before the removal below, where knownFigures() finds the taken figures by
        // key and copies them into the result.
        known.byKey.insert(taken);
        // Projects read here are named separately, because read() keeps nothing when the serial
        // has changed and knownFigures() would then miss them.
        unknown.removeIf([&](const QVProject *project) { return readHere.contains(project) || knownFigures(project); });
    }
    // Whatever is left is read together in one round.
    if (!unknown.isEmpty())
        read(unknown);
    return figures;
}

// Keeps the order of items(); notInvoicedTotalsOfProjects() uses it for projects that cannot be
// read from rows.
QList<QVItem *> QVProject::notInvoicedItems() const
{
    QList<QVItem *> result;
    for (QVItem *item : items()) {
        if (!item->invoice())
            result.append(item);
    }
    return result;
}

// Active means not invoiced here, whether or not the timer is running. The most recently updated
// timer comes first.
QList<QVTimer *> QVProject::activeProjectTimers() const
{
    platform::ObjectList timers;
    for (platform::ManagedObject *object : relatedObjects(kItems)) {
        auto *timer = dynamic_cast<QVTimer *>(object);
        if (timer && !timer->invoice())
            timers.append(timer);
    }
    platform::SortDescriptor::sortObjects(timers, {platform::SortDescriptor(QStringLiteral("updateDate"), false)});
    QList<QVTimer *> result;
    // Only timers were put into the list, so the static cast holds.
    for (platform::ManagedObject *object : timers)
        result.append(static_cast<QVTimer *>(object));
    return result;
}

// The same test as in activeProjectTimers(), but it stops at the first match and sorts nothing.
// The two have to agree on what counts as active.
bool QVProject::hasActiveTimers() const
{
    for (platform::ManagedObject *object : relatedObjects(kItems)) {
        auto *timer = dynamic_cast<QVTimer *>(object);
        if (timer && !timer->invoice())
            return true;
    }
    return false;
}

// A new project starts as a draft that is due at the present moment.
void QVProject::awakeFromInsert()
{
    QVObject::awakeFromInsert();
    setDueDate(platform::Clock::now());
    setStatus(QVProjectStatusDraft);
}

// Items are named here and the client in relationshipsToLink(); invoices and history are in
// neither list.
QStringList QVProject::relationshipsToCopy() const
{
    return {kItems};
}

QStringList QVProject::relationshipsToLink() const
{
    return {kClient};
}

// Makes the worked-out values readable by key like stored ones. They are calculated anew at each
// call and do not use the figures kept by figuresOfProjects(). Any other key goes to the base
// class, so a new worked-out value needs its own case here.
QVariant QVProject::valueForKey(const QString &key) const
{
    if (key == QLatin1String("projectTime"))
        return QVariant::fromValue(projectTime());
    if (key == QLatin1String("projectPrice"))
        return QVariant::fromValue(projectPrice());
    if (key == QLatin1String("projectPriceInDefault"))
        return QVariant::fromValue(projectPriceInDefault());
    if (key == QLatin1String("hasActiveTimers"))
        return hasActiveTimers();
    if (key == QLatin1String("stringValue"))
        return stringValue();
    if (key == QLatin1String("overdue"))
        return overdue();
    if (key == QLatin1String("currency"))
        return platform::StoreValues::fromObject(currency());
    return QVObject::valueForKey(key);
}
