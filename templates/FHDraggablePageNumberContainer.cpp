#include "templates/FHDraggablePageNumberContainer.h"

#include "templates/FHInvoiceElementClass.h"

FHDraggablePageNumberContainer::FHDraggablePageNumberContainer(const QRectF &frame)
    : FHDraggableInvoiceTextContainer(frame)
{
}

platform::StyledText FHDraggablePageNumberContainer::getAttributedStringForTextView() const
{
    FHInvoiceElementClass *e = element();
    if (e && !e->valueForKey(QStringLiteral("text")).toByteArray().isEmpty())
        return e->attributedString();
    return platform::StyledText(QStringLiteral("1 of 2"));
}

QString FHDraggablePageNumberContainer::getStringValue() const
{
    return QString();
}
