#pragma once

#include "templates/FHManagedObject.h"

#include "platform/graphics/Image.h"

#include <QList>
#include <QVariantMap>

class FHInvoiceElementClass;
class FHInvoiceTemplateClass;

// One page of a template ("InvoiceTemplatePage"): its position among the
// template's pages, its elements and its thumbnail.
class FHInvoiceTemplatePageClass : public FHManagedObject {
public:
    static const QString EntityName;

    FHInvoiceTemplatePageClass();

    qint64 tag() const;
    void setTag(qint64 tag);
    FHInvoiceTemplateClass *templateObject() const;

    // A new element on this page.
    FHInvoiceElementClass *newElement();
    // The elements in drawing order (ascending orderNr).
    QList<FHInvoiceElementClass *> getSortedElements() const;
    // Gives every items and totals table of the page the table style of the
    // editor's style pop-up (0 to 4).
    void tableStyleChanged(int styleIndex);

    // The thumbnail, or a white 70 x 90 placeholder with a light grey
    // outline when there is none (the placeholder is not stored).
    platform::Image flippedPreviewImage() const;
    platform::Image previewImageFlipped(bool flipped) const;

    void didChangeValueForKey(const QString &key) override;

    // Deletes every element of the page with its column records.
    void deleteElements();

    FHInvoiceTemplatePageClass *getCopy() const;
    QVariantMap getDescriptionDict() const;
    void initWithDescriptionDictionary(const QVariantMap &description);
};
