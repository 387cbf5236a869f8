/*
 * Keeps an invoice template as stored values read and written by key, together with its pages, its
 * paper size and a list of tagged frames. The order of the pages lives in their tags, and
 * getSortedPages() is the one place that turns tags into an order, so methods that add, remove or
 * copy pages go through it. Adding or removing a page also posts notifications for the views. A
 * template without a stored size takes its paper from a lookup shared by the whole process, then
 * from the locale, until keepPaperOfTemplatesWithoutSize() writes the size down.
 */
#include "templates/FHInvoiceTemplateClass.h"

#include "templates/FHArchivedValues.h"
#include "templates/FHGeometry.h"
#include "templates/FHInvoiceTemplatePageClass.h"
#include "templates/FHTemplateNotifications.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/StringTable.h"
#include "platform/store/Context.h"
#include "platform/store/UndoManager.h"

#include <QLocale>
#include <QMutex>
#include <algorithm>

namespace {

// Guards the shared lookup function and is held while that function runs. The mutex is not
// recursive, so a lookup must not call setPaperSizeLookup(), paperSizeForContext() or the
// pageSize() of a template without a stored size, or it would wait for itself.
QMutex lookupLock;
FHInvoiceTemplateClass::PaperSizeLookup &paperSizeLookup()
{
    static FHInvoiceTemplateClass::PaperSizeLookup lookup;
    return lookup;
}

// An entry counts when it splits at "+" into exactly a rectangle and a type.
bool entryCounts(const QStringList &parts)
{
    return parts.size() == 2;
}

} // namespace

const QString FHInvoiceTemplateClass::EntityName = QStringLiteral("InvoiceTemplate");

FHInvoiceTemplateClass::FHInvoiceTemplateClass() = default;

QString FHInvoiceTemplateClass::name() const
{
    return valueForKey(QStringLiteral("name")).toString();
}

void FHInvoiceTemplateClass::setName(const QString &name)
{
    setValueForKey(name, QStringLiteral("name"));
}

void FHInvoiceTemplateClass::updateAfterInsert()
{
    // A new template starts with one page, tagged 0. Both ends of the relationship are set here,
    // as they are wherever this class links a page. If no page can be made, the creation date is
    // still written.
    auto *page = dynamic_cast<FHInvoiceTemplatePageClass *>(insertObjectOfEntity(FHInvoiceTemplatePageClass::EntityName));
    if (page) {
        page->setRelatedObject(this, QStringLiteral("template"));
        page->setTag(0);
        addRelatedObject(page, QStringLiteral("pages"));
    }
    setValueForKey(QVariant::fromValue(platform::Clock::now()), QStringLiteral("creationDate"));
}

void FHInvoiceTemplateClass::awakeFromInsert()
{
    FHManagedObject::awakeFromInsert();
    setValueForKey(QVariant::fromValue(platform::Clock::now()), QStringLiteral("creationDate"));
}

QList<FHInvoiceTemplatePageClass *> FHInvoiceTemplateClass::getSortedPages() const
{
    QList<FHInvoiceTemplatePageClass *> pages;
    for (platform::ManagedObject *object : relatedObjects(QStringLiteral("pages"))) {
        if (auto *page = dynamic_cast<FHInvoiceTemplatePageClass *>(object))
            pages.append(page);
    }
    // Pages with equal tags keep the order in which the relationship returned them, because the
    // sort is stable.
    std::stable_sort(pages.begin(), pages.end(),
                     [](FHInvoiceTemplatePageClass *a, FHInvoiceTemplatePageClass *b) { return a->tag() < b->tag(); });
    return pages;
}

void FHInvoiceTemplateClass::addPageWithTag(int tag)
{
    platform::Context *context = managedObjectContext();
    if (!context)
        return;
    platform::UndoManager *undo = context->undoManager();
    // The group makes the new page and the shifted tags of the others a single step to undo.
    if (undo)
        undo->beginUndoGrouping();
    auto *page = dynamic_cast<FHInvoiceTemplatePageClass *>(insertObjectOfEntity(FHInvoiceTemplatePageClass::EntityName));
    if (page) {
        // Makes room before the new page joins, so the new page is not shifted itself: with tags
        // 0, 1, 2, adding at 1 turns the old ones into 0, 2, 3. A tag beyond the end is used as
        // given and leaves a gap.
        for (FHInvoiceTemplatePageClass *existing : getSortedPages()) {
            if (existing->tag() >= tag)
                existing->setTag(existing->tag() + 1);
        }
        page->setRelatedObject(this, QStringLiteral("template"));
        page->setTag(tag);
        addRelatedObject(page, QStringLiteral("pages"));
        platform::NotificationCenter &center = platform::NotificationCenter::defaultCenter();
        // The object sent is the new page here but the template when a page is removed, so an
        // observer cannot rely on one type.
        center.postNotificationName(FHTemplateNotifications::PagesTableViewNeedsReload, page);
        center.postNotificationName(FHTemplateNotifications::PreviewAllImagesNeedsUpdate, this);
    }
    // Pending changes are processed while the group is still open, so that their undo records fall
    // inside it.
    context->processPendingChanges();
    if (undo)
        undo->endUndoGrouping();
}

void FHInvoiceTemplateClass::removePageAtIndex(int index)
{
    platform::Context *context = managedObjectContext();
    const QList<FHInvoiceTemplatePageClass *> pages = getSortedPages();
    // The index is a position in the sorted list, not a tag; out of range, nothing happens and
    // nothing is posted.
    if (!context || index < 0 || index >= pages.size())
        return;
    FHInvoiceTemplatePageClass *page = pages.at(index);
    // The elements go first, while the page still refers to them; then the page is unlinked from
    // both sides and deleted.
    page->deleteElements();
    page->setRelatedObject(nullptr, QStringLiteral("template"));
    page->setRelatedObjects({}, QStringLiteral("elements"));
    removeRelatedObject(page, QStringLiteral("pages"));
    context->deleteObject(page);
    // The list is read again without the removed page and numbered from 0: tags 0, 1, 2 without
    // the middle page are 0, 2 and become 0, 1. Tags that already fit are not written, which
    // avoids needless changes.
    const QList<FHInvoiceTemplatePageClass *> remaining = getSortedPages();
    for (int position = 0; position < remaining.size(); ++position) {
        if (remaining.at(position)->tag() != position)
            remaining.at(position)->setTag(position);
    }
    platform::NotificationCenter::defaultCenter().postNotificationName(FHTemplateNotifications::PagesTableViewNeedsReload,
                                                                       this);
}

void FHInvoiceTemplateClass::removePageWithTag(int tag)
{
    platform::Context *context = managedObjectContext();
    if (!context)
        return;
    FHInvoiceTemplatePageClass *page = nullptr;
    for (FHInvoiceTemplatePageClass *candidate : getSortedPages()) {
        // Takes the first page with the tag. Unlike removePageAtIndex(), this method leaves the
        // other tags alone, so removing 1 from 0, 1, 2 leaves 0, 2.
        if (candidate->tag() == tag) {
            page = candidate;
            break;
        }
    }
    if (!page)
        return;
    // The elements' column records go with them by the cascade rules.
    for (platform::ManagedObject *element : page->relatedObjects(QStringLiteral("elements")))
        context->deleteObject(element);
    page->setRelatedObject(nullptr, QStringLiteral("template"));
    removeRelatedObject(page, QStringLiteral("pages"));
    context->deleteObject(page);
    // The deletion is processed before observers are told, so they reload from a settled state.
    context->processPendingChanges();
    platform::NotificationCenter::defaultCenter().postNotificationName(FHTemplateNotifications::PagesTableViewNeedsReload,
                                                                       this);
}

platform::Image FHInvoiceTemplateClass::coverImage() const
{
    const QList<FHInvoiceTemplatePageClass *> pages = getSortedPages();
    return pages.isEmpty() ? platform::Image() : pages.first()->previewImageFlipped(true);
}

QString FHInvoiceTemplateClass::coverTitle() const
{
    const QString title = name();
    // The placeholder is for display only; the stored name stays empty.
    return title.isEmpty() ? platform::localized(QStringLiteral("import_accunknown Untitled")) : title;
}

platform::Image FHInvoiceTemplateClass::bgImage() const
{
    return FHArchivedValues::unarchiveImage(valueForKey(QStringLiteral("backgroundImage")).toByteArray());
}

platform::Color FHInvoiceTemplateClass::bgColor() const
{
    const platform::Color color =
        FHArchivedValues::unarchiveColor(valueForKey(QStringLiteral("backgroundColor")).toByteArray());
    // A colour that is missing or cannot be unarchived comes back invalid and is shown as white,
    // so callers get a usable colour.
    return color.isValid() ? color : platform::Color::white();
}

platform::Color FHInvoiceTemplateClass::bgColor2() const
{
    const platform::Color color =
        FHArchivedValues::unarchiveColor(valueForKey(QStringLiteral("backgroundColor2")).toByteArray());
    return color.isValid() ? color : platform::Color::white();
}

void FHInvoiceTemplateClass::didChangeValueForKey(const QString &key)
{
    FHManagedObject::didChangeValueForKey(key);
    // During undo and redo the base class still hears of the change, but neither notification is
    // posted.
    if (isUndoingOrRedoing())
        return;
    if (key == QLatin1String("name"))
        platform::NotificationCenter::defaultCenter().postNotificationName(
            FHTemplateNotifications::NeedsReloadInvoiceStylesMenu, this);
    else if (key == QLatin1String("previewImageData"))
        platform::NotificationCenter::defaultCenter().postNotificationName(FHTemplateNotifications::PreviewImageChange,
                                                                           this);
}

QSizeF FHInvoiceTemplateClass::pageSize()
{
    const QString stored = valueForKey(QStringLiteral("size")).toString();
    // A stored size wins and is returned as it stands; the minimum below applies only to a size
    // worked out here.
    if (!stored.isEmpty())
        return FHGeometry::sizeFromString(stored);
    // Worked out, not stored: a template only drawn or printed leaves its
    // file as it was. The paper it takes stays put while the print settings
    // do; the document stores it (keepPaperOfTemplatesWithoutSize) with the
    // first change it writes, and before the settings change.
    std::optional<QSizeF> paper;
    {
        // The inner block frees the lock as soon as the lookup has answered.
        QMutexLocker locker(&lookupLock);
        if (paperSizeLookup())
            paper = paperSizeLookup()(managedObjectContext());
    }
    QSizeF size = paper ? *paper : defaultPaperSize();
    // The comparisons are negated so that NaN fails them too. One bad side replaces both: 50 x 800
    // becomes 612 x 792.
    if (!(size.width() >= 100) || !(size.height() >= 100))
        size = QSizeF(612, 792);
    return size;
}

void FHInvoiceTemplateClass::keepPaperOfTemplatesWithoutSize(platform::Context *context)
{
    if (!context)
        return;
    platform::FetchRequest request(EntityName);
    request.setIncludesSubentities(false);
    platform::StoreError error;
    const platform::ObjectList templates = context->executeFetchRequest(request, &error);
    QList<FHInvoiceTemplateClass *> unsized;
    for (platform::ManagedObject *object : templates) {
        auto *invoiceTemplate = dynamic_cast<FHInvoiceTemplateClass *>(object);
        // Templates that are already deleted are left out, as are those with a size, so a second
        // call finds nothing to do.
        if (invoiceTemplate && !invoiceTemplate->isDeleted()
            && invoiceTemplate->valueForKey(QStringLiteral("size")).toString().isEmpty())
            unsized.append(invoiceTemplate);
    }
    if (unsized.isEmpty())
        return;
    // Part of the change of paper that comes next, not a step of its own to
    // undo.
    platform::UndoManager *undo = context->undoManager();
    if (undo) {
        // Earlier edits are processed while undo registration is still on, so they remain
        // undoable. The second call below does the same for the sizes before registration returns,
        // which keeps them out of the undo stack.
        context->processPendingChanges();
        undo->disableUndoRegistration();
    }
    // The size is still empty when pageSize() runs, so it answers from the lookup or the locale;
    // from then on the stored text wins and later print settings no longer reach this template.
    for (FHInvoiceTemplateClass *invoiceTemplate : std::as_const(unsized))
        invoiceTemplate->setValueForKey(FHGeometry::stringFromSize(invoiceTemplate->pageSize()), QStringLiteral("size"));
    if (undo) {
        context->processPendingChanges();
        undo->enableUndoRegistration();
    }
}

void FHInvoiceTemplateClass::setPaperSizeLookup(PaperSizeLookup lookup)
{
    // Replaces the lookup for all templates. An empty function switches it off, and pageSize()
    // then falls back to the locale's paper.
    QMutexLocker locker(&lookupLock);
    paperSizeLookup() = std::move(lookup);
}

std::optional<QSizeF> FHInvoiceTemplateClass::paperSizeForContext(platform::Context *context)
{
    QMutexLocker locker(&lookupLock);
    // Gives the lookup's bare answer, without the locale fallback and the minimum size that
    // pageSize() adds.
    if (!paperSizeLookup())
        return std::nullopt;
    return paperSizeLookup()(context);
}

QSizeF FHInvoiceTemplateClass::defaultPaperSize()
{
    // Letter paper is the custom where the US measurement system is.
    if (QLocale().measurementSystem() == QLocale::ImperialUSSystem)
        return QSizeF(612, 792);
    // A4 in whole points, for every other locale, including those with the UK imperial system.
    return QSizeF(595, 842);
}

void FHInvoiceTemplateClass::addPosition(const QRectF &frame, int tag)
{
    QStringList kept;
    const QString stored = valueForKey(QStringLiteral("positions")).toString();
    for (const QString &entry : stored.split(QLatin1Char('|'))) {
        const QStringList parts = entry.split(QLatin1Char('+'));
        // Drops the old entry for this tag along with malformed ones, so the new entry, added at
        // the end, is the only one for its tag: storing tag 1 over entries 1 and 2 leaves 2, then
        // 1. An empty stored text splits into one empty part, which is dropped here as well.
        if (entryCounts(parts) && FHGeometry::leadingIntValue(parts.at(1)) != tag)
            kept << entry;
    }
    // The text of the rectangle must contain neither "+" nor "|", or the entry could not be split
    // again.
    kept << QStringLiteral("%1+%2").arg(FHGeometry::stringFromRect(frame)).arg(tag);
    setValueForKey(kept.join(QLatin1Char('|')), QStringLiteral("positions"));
}

QRectF FHInvoiceTemplateClass::positionWithTag(int tag) const
{
    const QString stored = valueForKey(QStringLiteral("positions")).toString();
    if (stored.isEmpty())
        return QRectF();
    for (const QString &entry : stored.split(QLatin1Char('|'))) {
        const QStringList parts = entry.split(QLatin1Char('+'));
        // The first match is returned; a tag that is not found gives a null rectangle, as an empty
        // list does.
        if (entryCounts(parts) && FHGeometry::leadingIntValue(parts.at(1)) == tag)
            return FHGeometry::rectFromString(parts.at(0));
    }
    return QRectF();
}

FHInvoiceTemplateClass *FHInvoiceTemplateClass::getCopy() const
{
    // The template's attributes are copied first, then each page through its own getCopy(), linked
    // to the new template on both sides. A page that cannot be copied is left out and the rest
    // still follow; null is returned only when the template itself could not be copied.
    auto *copy = dynamic_cast<FHInvoiceTemplateClass *>(insertCopyOfStoredAttributes());
    if (!copy)
        return nullptr;
    for (FHInvoiceTemplatePageClass *page : getSortedPages()) {
        if (FHInvoiceTemplatePageClass *pageCopy = page->getCopy()) {
            pageCopy->setRelatedObject(copy, QStringLiteral("template"));
            copy->addRelatedObject(pageCopy, QStringLiteral("pages"));
        }
    }
    return copy;
}
