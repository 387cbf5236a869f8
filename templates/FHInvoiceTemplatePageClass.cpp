/*
 * Manages one page record together with the elements that belong to it. Elements are reached
 * through getSortedElements, which gives a fresh list in drawing order, and style changes,
 * deletion, copying and export all walk that list. New elements enter through newElement, which
 * the import from a dictionary uses as well. Storing a new thumbnail makes the page announce the
 * change on behalf of its template.
 */
#include "templates/FHInvoiceTemplatePageClass.h"

#include "templates/FHInvoiceElementClass.h"
#include "templates/FHInvoiceTemplateClass.h"
#include "templates/FHTemplateNotifications.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/store/Context.h"

#include <QImage>
#include <QPainter>
#include <algorithm>

const QString FHInvoiceTemplatePageClass::EntityName = QStringLiteral("InvoiceTemplatePage");

FHInvoiceTemplatePageClass::FHInvoiceTemplatePageClass() = default;

qint64 FHInvoiceTemplatePageClass::tag() const
{
    return integerForKey(QStringLiteral("tag"));
}

void FHInvoiceTemplatePageClass::setTag(qint64 tag)
{
    setValueForKey(tag, QStringLiteral("tag"));
}

FHInvoiceTemplateClass *FHInvoiceTemplatePageClass::templateObject() const
{
    return dynamic_cast<FHInvoiceTemplateClass *>(relatedObject(QStringLiteral("template")));
}

FHInvoiceElementClass *FHInvoiceTemplatePageClass::newElement()
{
    auto *element = dynamic_cast<FHInvoiceElementClass *>(insertObjectOfEntity(FHInvoiceElementClass::EntityName));
    if (!element)
        return nullptr;
    element->setRelatedObject(this, QStringLiteral("page"));
    // Setting the page on the element may already have filled the other side of the relation. The
    // check keeps the element from being added to the page twice.
    if (!relatedObjects(QStringLiteral("elements")).contains(element))
        addRelatedObject(element, QStringLiteral("elements"));
    return element;
}

QList<FHInvoiceElementClass *> FHInvoiceTemplatePageClass::getSortedElements() const
{
    QList<FHInvoiceElementClass *> elements;
    for (platform::ManagedObject *object : relatedObjects(QStringLiteral("elements"))) {
        if (auto *element = dynamic_cast<FHInvoiceElementClass *>(object))
            elements.append(element);
    }
    // The sort is stable, so elements that share an orderNr keep the order in which the relation
    // lists them.
    std::stable_sort(elements.begin(), elements.end(), [](FHInvoiceElementClass *a, FHInvoiceElementClass *b) {
        return a->orderNr() < b->orderNr();
    });
    return elements;
}

void FHInvoiceTemplatePageClass::tableStyleChanged(int styleIndex)
{
    for (FHInvoiceElementClass *element : getSortedElements()) {
        // Texts, shapes and the other element types have no table style and stay untouched. Each
        // table that changes gets its own notification, with the element as the sender.
        if (element->type() != FHInvoiceElementClass::InvoiceItems && element->type() != FHInvoiceElementClass::TotalAmounts)
            continue;
        element->setStyle(styleIndex);
        platform::NotificationCenter::defaultCenter().postNotificationName(FHTemplateNotifications::TableViewNeedsReload,
                                                                           element);
    }
}

platform::Image FHInvoiceTemplatePageClass::flippedPreviewImage() const
{
    return previewImageFlipped(true);
}

platform::Image FHInvoiceTemplatePageClass::previewImageFlipped(bool flipped) const
{
    const QByteArray data = valueForKey(QStringLiteral("previewImageData")).toByteArray();
    platform::Image image = data.isEmpty() ? platform::Image() : platform::Image::fromData(data);
    // Missing data and data that cannot be decoded both end here, so a caller gets a drawn picture
    // either way.
    if (!image.isValid()) {
        QImage placeholder(70, 90, QImage::Format_ARGB32_Premultiplied);
        placeholder.fill(Qt::white);
        QPainter painter(&placeholder);
        painter.setPen(QColor::fromRgbF(2.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0));
        // The half-point inset puts the one-pixel line on pixel centres: it runs from 0.5 to 69.5
        // across and from 0.5 to 89.5 down, inside the 70 x 90 picture.
        painter.drawRect(QRectF(0.5, 0.5, 69, 89));
        painter.end();
        image = platform::Image::fromQImage(placeholder);
    }
    image.setFlipped(flipped);
    return image;
}

void FHInvoiceTemplatePageClass::didChangeValueForKey(const QString &key)
{
    FHManagedObject::didChangeValueForKey(key);
    if (key != QLatin1String("previewImageData"))
        return;
    // The template is the sender, not the page, so observers learn whose preview changed. A page
    // without a template posts nothing.
    if (FHInvoiceTemplateClass *owner = templateObject())
        platform::NotificationCenter::defaultCenter().postNotificationName(FHTemplateNotifications::PreviewImageChange, owner);
}

void FHInvoiceTemplatePageClass::deleteElements()
{
    platform::Context *context = managedObjectContext();
    if (!context)
        return;
    // The list is a separate copy, so deleting elements does not disturb the loop. An element's
    // columns and rows go before the element itself, while they can still be reached through it.
    for (FHInvoiceElementClass *element : getSortedElements()) {
        element->deleteColumnsAndRows();
        context->deleteObject(element);
        context->processPendingChanges();
    }
}

FHInvoiceTemplatePageClass *FHInvoiceTemplatePageClass::getCopy() const
{
    auto *copy = dynamic_cast<FHInvoiceTemplatePageClass *>(insertCopyOfStoredAttributes());
    if (!copy)
        return nullptr;
    // Each element is copied as well, and its copy is tied to the new page from both sides; the
    // elements of this page stay where they are. An element that yields no copy is left out.
    for (FHInvoiceElementClass *element : getSortedElements()) {
        if (FHInvoiceElementClass *elementCopy = element->getCopy()) {
            elementCopy->setRelatedObject(copy, QStringLiteral("page"));
            copy->addRelatedObject(elementCopy, QStringLiteral("elements"));
        }
    }
    return copy;
}

QVariantMap FHInvoiceTemplatePageClass::getDescriptionDict() const
{
    QVariantMap description = storedValuesDictionary();
    QVariantList elements;
    for (FHInvoiceElementClass *element : getSortedElements())
        elements.append(element->getDescriptionDict());
    // The element list goes in last, so it replaces a stored value of the same key.
    description.insert(QStringLiteral("elements"), elements);
    return description;
}

void FHInvoiceTemplatePageClass::initWithDescriptionDictionary(const QVariantMap &description)
{
    takeValuesFromDictionary(description);
    const QVariant elements = description.value(QStringLiteral("elements"));
    // A description without an element list still sets the page's own values. Elements are added
    // to those the page already has, so this is meant for a new page.
    if (elements.metaType().id() != QMetaType::QVariantList)
        return;
    for (const QVariant &entry : elements.toList()) {
        if (entry.metaType().id() != QMetaType::QVariantMap)
            continue;
        if (FHInvoiceElementClass *element = newElement())
            element->initWithDescriptionDictionary(entry.toMap());
    }
}
