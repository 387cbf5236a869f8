/*
 * Shows an invoice field's stored text, or a sample chosen by the view's tag when the element
 * stores none. Drawing, first assignment and font changes all start from attributedStringValue(),
 * which takes that text and appends getStringValue(). Assigning an element without text writes the
 * sample into it with undo switched off, so later calls find a stored text and the sample is no
 * longer consulted.
 */
#include "templates/FHDraggableInvoiceTextContainer.h"

#include "templates/FHInvoiceElementClass.h"

#include "platform/foundation/StringTable.h"
#include "platform/store/Context.h"
#include "platform/store/UndoManager.h"

FHDraggableInvoiceTextContainer::FHDraggableInvoiceTextContainer(const QRectF &frame)
    : FHDraggableTextViewContainer(frame)
{
}

QString FHDraggableInvoiceTextContainer::sampleText(int type)
{
    using platform::localized;
    // Only the label is looked up for translation; the bracketed part is the same in every
    // language. Some keys include the colon and space and others get them appended, so a key must
    // match the string table exactly.
    switch (type) {
    case FHInvoiceElementClass::InvoiceNumber:
        return localized(QStringLiteral("INVOICE NUMBER: ")) + QStringLiteral("[INVOICE NUMBER]");
    case FHInvoiceElementClass::InvoiceDate:
        return localized(QStringLiteral("Date")) + QStringLiteral(": [DATE]");
    case FHInvoiceElementClass::DueDate:
        return localized(QStringLiteral("Due Date")) + QStringLiteral(": [DUE DATE]");
    case FHInvoiceElementClass::ClientInfo:
        return QStringLiteral("[FULL NAME]\n[COMPANY]\n[PHONE]\n[EMAIL]\n[ADDRESS]");
    case FHInvoiceElementClass::ClientAddress:
        return QStringLiteral("Client Address: ");
    case FHInvoiceElementClass::InvoiceComments:
        return localized(QStringLiteral("Invoice Comments")) + QStringLiteral(": [COMMENTS]");
    case FHInvoiceElementClass::PurchaseOrder:
        return localized(QStringLiteral("PURCHASE ORDER: ")) + QStringLiteral("[PURCHASE ORDER]");
    default:
        return QString();
    }
}

platform::StyledText FHDraggableInvoiceTextContainer::getAttributedStringForTextView() const
{
    FHInvoiceElementClass *e = element();
    if (e && !e->valueForKey(QStringLiteral("text")).toByteArray().isEmpty())
        return e->attributedString();
    // The sample follows tag(), not the element, so the tag must be right before setElementas()
    // reads the text to store.
    return platform::StyledText(sampleText(tag()));
}

QString FHDraggableInvoiceTextContainer::getStringValue() const
{
    return QString();
}

platform::StyledText FHDraggableInvoiceTextContainer::attributedStringValue() const
{
    platform::StyledText text = getAttributedStringForTextView();
    const QString value = getStringValue();
    // An appended value takes the attributes of the last character, so it continues the label's
    // look. Here getStringValue() is empty and the text stays as it is; an override supplies the
    // value.
    if (!value.isEmpty())
        text.appendString(value, text.length() > 0 ? text.attributesAt(text.length() - 1) : platform::TextAttributes());
    return text;
}

void FHDraggableInvoiceTextContainer::setElementas(FHInvoiceElementClass *e)
{
    FHDraggableTextViewContainer::setElementas(e);
    if (!e)
        return;
    setNeedsDisplay(true);
    // A text the element already has is the template's own, runs and fonts
    // as its designer set them: showing the page (or laying it out again for
    // another paper) never rewrites it. Only an element without a text gets
    // its sample, stored in one font.
    if (!e->valueForKey(QStringLiteral("text")).toByteArray().isEmpty())
        return;
    platform::StyledText text = attributedStringValue();
    if (text.length() == 0)
        return;
    platform::Font font = text.attributesAt(0).font;
    if (font.isNull())
        font = platform::Font::named(QStringLiteral("Helvetica"), 12);
    if (font.isNull())
        font = platform::Font::systemFont(12);
    // One font over the whole text: the first character's.
    platform::StyledText single(text.string());
    // The runs fit because both texts hold the same string. Only the font is replaced; each run
    // keeps its other attributes.
    for (const platform::StyledText::Run &run : text.runs()) {
        platform::TextAttributes attributes = run.attributes;
        attributes.font = font;
        single.setAttributes(attributes, run.start, run.length);
    }
    // Showing a template is no edit: storing the sample leaves nothing to undo.
    {
        platform::Context *context = e->managedObjectContext();
        platform::UndoManager *undo = context ? context->undoManager() : nullptr;
        if (undo) {
            // Changes already pending are processed while registration is still on, so earlier
            // edits stay undoable. The second call processes the sample before registration
            // returns; without it the sample could still be recorded. Each disable needs its
            // matching enable.
            context->processPendingChanges();
            undo->disableUndoRegistration();
        }
        e->setAttributedString(single);
        if (undo) {
            context->processPendingChanges();
            undo->enableUndoRegistration();
        }
    }
}

void FHDraggableInvoiceTextContainer::changeFont(const FontConversion &convert)
{
    FHInvoiceElementClass *e = element();
    if (!e || !convert)
        return;
    platform::StyledText text = attributedStringValue();
    if (text.length() == 0)
        return;
    platform::Font current = text.attributesAt(0).font;
    if (current.isNull())
        current = platform::Font::named(QStringLiteral("Helvetica"), 12);
    // Only the first character's font is converted, and the result covers the whole text: with
    // runs of 12 and 18 points and a conversion adding 1, everything becomes 13. A null result
    // leaves the element untouched.
    const platform::Font font = convert(current);
    if (font.isNull())
        return;
    platform::TextAttributes change;
    change.font = font;
    text.addAttributes(change, 0, text.length());
    storeText(text);
}

void FHDraggableInvoiceTextContainer::drawSubview()
{
    // Nothing is painted during editing, so the stored text does not show beneath the text being
    // typed.
    if (isEditing())
        return;
    const platform::StyledText text = attributedStringValue();
    if (text.length() > 0)
        text.drawInRect(getTextRect());
}
