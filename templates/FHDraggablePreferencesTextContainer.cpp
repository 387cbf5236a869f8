/*
 * Supplies the text of the business block: saved text if the element has some, else, for Your Info
 * alone, placeholders built from the document's preferences.
 */
#include "templates/FHDraggablePreferencesTextContainer.h"

#include "templates/FHInvoiceElementClass.h"

#include "model/QVDocumentService.h"
#include "model/QVModelServices.h"
#include "model/QVPreferences.h"

FHDraggablePreferencesTextContainer::FHDraggablePreferencesTextContainer(const QRectF &frame)
    : FHDraggableInvoiceTextContainer(frame)
{
}

QString FHDraggablePreferencesTextContainer::yourInfoSample(const QStringList &customColumns)
{
    QString text = QStringLiteral(
        "[YOUR NAME]\n[YOUR COMPANY]\n[YOUR COMPANY ID]\n[YOUR TAX ID]\n[YOUR PHONE]\n[YOUR EMAIL]\n[YOUR ADDRESS]");
    // Both arguments go into one arg call, so a % sequence inside a column name is left as it is.
    // A column Fax adds the line [CUSTOM FAX] after the seven fixed ones.
    for (const QString &column : customColumns)
        text = QStringLiteral("%1\n[CUSTOM %2]").arg(text, column.toUpper());
    return text;
}

platform::StyledText FHDraggablePreferencesTextContainer::getAttributedStringForTextView() const
{
    FHInvoiceElementClass *e = element();
    if (e && !e->valueForKey(QStringLiteral("text")).toByteArray().isEmpty())
        return e->attributedString();
    if (tag() != FHInvoiceElementClass::YourInfo)
        return platform::StyledText(QString());
    QStringList columns;
    // A missing element, document or preferences leaves the column list empty, and the sample is
    // then the seven fixed lines alone.
    QVDocumentService *document = e ? QVModelServices::documentByContext(e->managedObjectContext()) : nullptr;
    if (QVPreferences *preferences = document ? document->preferences() : nullptr)
        for (const QVariantMap &field : preferences->infoCustomValues())
            columns.append(field.value(QStringLiteral("column")).toString());
    return platform::StyledText(yourInfoSample(columns));
}

QString FHDraggablePreferencesTextContainer::getStringValue() const
{
    return QString();
}
