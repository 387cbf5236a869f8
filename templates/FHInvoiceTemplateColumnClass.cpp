/*
 * Reads and writes one stored column record through string keys and works out the text attributes
 * that the column is drawn with. Nothing is cached in the object, so each getter goes back to the
 * record. The effective attributes are built in layers: the record's own archived attributes
 * first, then those of the owning element, then bold on request. Copying and the dictionary
 * methods hand over to the base class.
 */
#include "templates/FHInvoiceTemplateColumnClass.h"

#include "templates/FHArchivedValues.h"
#include "templates/FHInvoiceElementClass.h"

#include "platform/graphics/Font.h"
#include "platform/graphics/FontManager.h"

const QString FHInvoiceTemplateColumnClass::EntityName = QStringLiteral("InvoiceTemplateColumn");

FHInvoiceTemplateColumnClass::FHInvoiceTemplateColumnClass() = default;

QString FHInvoiceTemplateColumnClass::colID() const
{
    return valueForKey(QStringLiteral("colID")).toString();
}

void FHInvoiceTemplateColumnClass::setColID(const QString &identifier)
{
    setValueForKey(identifier, QStringLiteral("colID"));
}

QString FHInvoiceTemplateColumnClass::name() const
{
    return valueForKey(QStringLiteral("name")).toString();
}

void FHInvoiceTemplateColumnClass::setName(const QString &name)
{
    setValueForKey(name, QStringLiteral("name"));
}

qint64 FHInvoiceTemplateColumnClass::nr() const
{
    return integerForKey(QStringLiteral("nr"));
}

void FHInvoiceTemplateColumnClass::setNr(qint64 nr)
{
    setValueForKey(nr, QStringLiteral("nr"));
}

bool FHInvoiceTemplateColumnClass::visible() const
{
    const QVariant value = valueForKey(QStringLiteral("visible"));
    // A record that has no stored value counts as visible; only a stored false hides it.
    return !value.isValid() || value.toBool();
}

void FHInvoiceTemplateColumnClass::setVisible(bool visible)
{
    setValueForKey(visible, QStringLiteral("visible"));
}

double FHInvoiceTemplateColumnClass::width() const
{
    const QVariant value = valueForKey(QStringLiteral("width"));
    return value.isValid() ? value.toDouble() : 0.0;
}

void FHInvoiceTemplateColumnClass::setWidth(double width)
{
    // Widths are kept in single precision.
    setValueForKey(float(width), QStringLiteral("width"));
}

FHInvoiceElementClass *FHInvoiceTemplateColumnClass::element() const
{
    return dynamic_cast<FHInvoiceElementClass *>(relatedObject(QStringLiteral("element")));
}

platform::TextAttributes FHInvoiceTemplateColumnClass::getColumnAttributes()
{
    platform::TextAttributes attributes;
    // Empty or unreadable data takes the else branch, which writes the left-aligned default back
    // to the record. A first read can therefore change the record, which is why this getter is not
    // const. The element's attributes are merged only after that, so they never end up in the
    // record.
    if (const auto stored = FHArchivedValues::unarchiveTextAttributes(
            valueForKey(QStringLiteral("textAttributes")).toByteArray())) {
        attributes = *stored;
    } else {
        attributes.alignment = platform::TextAlignment::Left;
        setColumnAttributes(attributes);
    }
    if (FHInvoiceElementClass *owner = element())
        attributes.merge(owner->getAttributes());
    return attributes;
}

void FHInvoiceTemplateColumnClass::setColumnAttributes(const platform::TextAttributes &attributes)
{
    setValueForKey(FHArchivedValues::archiveTextAttributes(attributes), QStringLiteral("textAttributes"));
}

platform::TextAttributes FHInvoiceTemplateColumnClass::getBoldColumnAttributes()
{
    platform::TextAttributes attributes = getColumnAttributes();
    // The conversion needs a real font to start from, so the system font stands in when neither
    // the record nor its element names one. Only the local attributes are changed.
    const platform::Font font = attributes.font.isNull() ? platform::Font::systemFont(12) : attributes.font;
    attributes.font = platform::FontManager::convertFontToHaveTrait(font, platform::Font::Bold);
    return attributes;
}

FHInvoiceTemplateColumnClass *FHInvoiceTemplateColumnClass::getCopy() const
{
    // The result is null when the insertion gives no object of this class.
    return dynamic_cast<FHInvoiceTemplateColumnClass *>(insertCopyOfStoredAttributes());
}

QVariantMap FHInvoiceTemplateColumnClass::getDescriptionDict() const
{
    return storedValuesDictionary();
}

void FHInvoiceTemplateColumnClass::initWithDescriptionDictionary(const QVariantMap &description)
{
    takeValuesFromDictionary(description);
}

platform::TextAttributes FHInvoiceTemplateColumnClass::defaultAttributesForPosition(int position)
{
    platform::TextAttributes attributes;
    attributes.alignment = position == 0 ? platform::TextAlignment::Left : platform::TextAlignment::Right;
    return attributes;
}
