#pragma once

#include "templates/FHManagedObject.h"

#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <optional>

namespace platform {
class Context;
}

class FHInvoiceTemplatePageClass;

// A named invoice layout ("InvoiceTemplate"): pages of one size in tag order,
// a page background, and the remembered frame of each palette element type.
class FHInvoiceTemplateClass : public FHManagedObject {
public:
    static const QString EntityName;

    FHInvoiceTemplateClass();

    QString name() const;
    void setName(const QString &name);

    // A new template gets its first page (tag 0) and its creation date.
    void updateAfterInsert();
    void awakeFromInsert() override;

    // Inserts a page at `tag`; the pages at that tag and after move one up.
    void addPageWithTag(int tag);
    // Removes the page at that position of the tag order; the others are
    // numbered 0, 1, 2, ... again. A position outside the list is ignored.
    void removePageAtIndex(int index);
    // Removes the first page of that tag; the others keep their tags.
    void removePageWithTag(int tag);
    QList<FHInvoiceTemplatePageClass *> getSortedPages() const;

    // The first page's thumbnail, flipped; absent without pages.
    platform::Image coverImage() const;
    // The name, or the localized "Untitled" text when it is empty.
    QString coverTitle() const;

    platform::Image bgImage() const;
    platform::Color bgColor() const;
    platform::Color bgColor2() const;

    void didChangeValueForKey(const QString &key) override;

    // The page size in points: the stored size text when there is one;
    // otherwise the paper of the print settings (612 x 792 when that is under
    // 100 points either way), worked out without changing the template.
    QSizeF pageSize();
    // Every template of the context without a size of its own stores the
    // paper it takes now. Called before the paper of the print settings
    // changes: a paper chosen for one template then changes no other.
    static void keepPaperOfTemplatesWithoutSize(platform::Context *context);

    // The remembered frame of an element type ("{{x, y}, {w, h}}+type"
    // entries joined by "|").
    void addPosition(const QRectF &frame, int tag);
    QRectF positionWithTag(int tag) const;

    // The deep copy: pages, elements and column records; never invoices.
    FHInvoiceTemplateClass *getCopy() const;

    // The paper size of the print settings of the document that owns a
    // context (its template print settings, else the shared ones). The
    // application installs it; until then the paper of the user's locale is
    // used (US Letter where letter paper is the custom, A4 elsewhere).
    using PaperSizeLookup = std::function<std::optional<QSizeF>(platform::Context *context)>;
    static void setPaperSizeLookup(PaperSizeLookup lookup);
    // The paper of the document that owns the context, through the lookup;
    // absent without a lookup or an answer.
    static std::optional<QSizeF> paperSizeForContext(platform::Context *context);
    static QSizeF defaultPaperSize();
};
