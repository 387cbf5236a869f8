/*
 * Turns what happens in the fields of one row editor into saves of its object, and paints the
 * row's background, grip and lines. Typing sets m_edited; when editing ends, dataChanged runs
 * createObject and then the subclass's save(), in which changedByUser tells the control the edit
 * came from. Selection is asked of the list by table index, while the hovered row is kept in a
 * slot that rows share, so moving the mouse from row to row refreshes both.
 */
#include "screens/projects/QVEditableRowItem.h"

#include "app/QVDocument.h"
#include "app/QVGlobal.h"
#include "controls/QVTaxField.h"
#include "controls/QVTextField.h"
#include "kit/ZVConvert.h"
#include "kit/ZVFormatting.h"
#include "kit/ZVGraphics.h"
#include "kit/ZVTextField.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Window.h"
#include "screens/projects/QVEditableItemsView.h"

using platform::Color;
using platform::Decimal;

QVEditableRowItem::QVEditableRowItem(const QRectF &frame) : ZVView(frame) {}

QVEditableRowItem::~QVEditableRowItem() = default;

QVDocument *QVEditableRowItem::rowDocument() const
{
    // The list is held weakly; once it is gone, or has no document, the lookup goes by the row's
    // window.
    if (QVEditableItemsView *table = m_list.data())
        if (QVDocument *document = table->document())
            return document;
    return QVGlobal::documentForView(this);
}

// ---- editing ---------------------------------------------------------------------------------

void QVEditableRowItem::connectTextField(QVTextField *field)
{
    // The targets hang on the inner field, so dataChanged gets that as its sender, not the
    // QVTextField around it; changedByUser relies on this.
    ZVTextField *inner = field->field();
    inner->textChangedActions()->addTarget(this, &QVEditableRowItem::wasEdited);
    inner->becomeActiveActions()->addTarget(this, &QVEditableRowItem::select);
    inner->endEditingActions()->addTarget(this, &QVEditableRowItem::dataChanged);
    inner->enterPressedActions()->addTarget(this, &QVEditableRowItem::endEdit);
}

void QVEditableRowItem::connectNumberField(QVTextField *field, void (QVEditableRowItem::*beginEdit)(QObject *),
                                           void (QVEditableRowItem::*update)(QObject *))
{
    ZVTextField *inner = field->field();
    // The discount and the rate take numbers only; the tax field reads its own.
    if (field == m_discount)
        inner->setFormatter(ZVFormatting::typedDiscountFormatter());
    else if (field == m_price)
        inner->setFormatter(ZVFormatting::typedAmountFormatter());
    inner->textChangedActions()->addTarget(this, &QVEditableRowItem::wasEdited);
    inner->becomeActiveActions()->addTarget(this, beginEdit);
    inner->becomeActiveActions()->addTarget(this, &QVEditableRowItem::select);
    inner->endEditingActions()->addTarget(this, &QVEditableRowItem::dataChanged);
    // Added after dataChanged so that the value is saved before the field is formatted from it
    // again.
    inner->endEditingActions()->addTarget(this, update);
    // An aborted edit gets the update without dataChanged: nothing is saved and the field goes
    // back to the stored value.
    inner->abortEditingActions()->addTarget(this, update);
    inner->enterPressedActions()->addTarget(this, &QVEditableRowItem::endEdit);
}

void QVEditableRowItem::wasEdited(QObject *)
{
    m_edited = true;
}

void QVEditableRowItem::dataChanged(QObject *sender)
{
    if (!m_edited)
        return;
    // Both createObject and save() may end with this row destroyed, so the members are touched
    // again only after the weak pointer is checked.
    QPointer<QVEditableRowItem> self(this);
    createObject();
    if (!self)
        return;
    // Set just for the length of save(); outside it changedByUser answers false for each control.
    m_endingField = sender;
    save();
    if (self)
        m_endingField = nullptr;
}

bool QVEditableRowItem::changedByUser(const platform::View *control) const
{
    if (!control || !m_endingField)
        return false;
    // A picker tells only the user's picks (a tax field also the rate
    // typed in it, as it is typed).
    if (m_endingField == control)
        return true;
    // After typing in the SKU the sender is the inner field of m_sku: m_sku answers true and
    // m_name false. Merely leaving the field without typing answers false as well.
    const auto *field = qobject_cast<const QVTextField *>(control);
    ZVTextField *inner = field ? field->field() : nullptr;
    return inner && m_endingField == inner && inner->endedWithTyping();
}

void QVEditableRowItem::endEdit(QObject *)
{
    // Moving the focus to the row takes it from the field, whose end of editing then runs
    // dataChanged.
    if (platform::Window *w = window())
        w->makeFirstResponder(this);
}

void QVEditableRowItem::discountBeginEdit(QObject *)
{
    if (editsPlainNumbers())
        m_discount->field()->setText(ZVConvert::decimalStringFromString(m_discount->field()->text()));
}

void QVEditableRowItem::priceBeginEdit(QObject *)
{
    if (editsPlainNumbers())
        m_price->field()->setText(ZVConvert::decimalStringFromString(m_price->field()->text()));
}

void QVEditableRowItem::taxBeginEdit(QObject *)
{
    if (editsPlainNumbers())
        m_tax->field()->setText(ZVConvert::decimalStringFromString(m_tax->field()->text()));
}

Decimal QVEditableRowItem::discountFromText(const QString &text)
{
    // The text is a percentage: "15" gives 0.15, while "250" gives 2.5 and is cut to 1.
    const Decimal discount = ZVConvert::decimalNumberFromString(text) / Decimal(100);
    if (discount.isNaN())
        return Decimal();
    if (discount.toDouble() > 1)
        return Decimal::one();
    return discount;
}

Decimal QVEditableRowItem::taxRateFromText(const QString &text)
{
    const std::optional<Decimal> rate = QVTaxField::fractionFromText(ZVConvert::decimalStringFromString(text));
    return rate && !rate->isNaN() ? *rate : Decimal();
}

// ---- look ------------------------------------------------------------------------------------

bool QVEditableRowItem::isSelectedInList() const
{
    QVEditableItemsView *table = m_list.data();
    // The selection is found by index, so setTableIndex must follow each move of the row.
    return table && table->isRowSelected(int(m_tableIndex));
}

bool QVEditableRowItem::isHighlighted() const
{
    return enteredRowSlot() == this || isSelectedInList();
}

void QVEditableRowItem::mouseEntered(const platform::Event &)
{
    QPointer<QVEditableRowItem> &entered = enteredRowSlot();
    // A copy, since `entered` refers to the slot itself. The slot is changed before either row
    // updates, so that the previous one no longer finds itself highlighted by the mouse.
    QPointer<QVEditableRowItem> previous = entered;
    if (previous == this)
        return;
    entered = this;
    if (previous)
        previous->updateStatus();
    updateStatus();
}

void QVEditableRowItem::mouseExited(const platform::Event &)
{
    QPointer<QVEditableRowItem> &entered = enteredRowSlot();
    // The next row may have been entered before this exit arrives; its place in the slot must
    // stay.
    if (entered != this)
        return;
    entered = nullptr;
    updateStatus();
}

void QVEditableRowItem::drawRow(bool withGrip, double lineOverhang)
{
    platform::GraphicsContext *context = platform::GraphicsContext::current();
    if (!context)
        return;
    const QRectF b = bounds();
    const bool selected = isSelectedInList();
    context->fillRect(b, selected ? Color::fromBytes(237, 242, 247) : Color::white(),
                      platform::CompositingOperation::SourceOver);
    if (withGrip) {
        const platform::Image grip = platform::Image::named(!selected && enteredRowSlot() == this
                                                                ? QStringLiteral("dragOver.png")
                                                                : QStringLiteral("dragSelected.png"));
        if (grip) {
            if (m_dragImageFrame.isEmpty())
                m_dragImageFrame = QRectF(QPointF(17, 11), grip.size());
            ZVGraphics::draw(grip, this, m_dragImageFrame.topLeft());
        }
    }
    const Color line = Color::fromBytes(213, 218, 223);
    // With a width of 600 and an overhang of 10 the line runs from -10 to 610, 620 wide.
    context->fillRect(QRectF(0.0 - lineOverhang, 0, b.width() + 2 * lineOverhang, 1), line,
                      platform::CompositingOperation::SourceOver);
    context->fillRect(QRectF(0.0 - lineOverhang, b.height() - 1, b.width() + 2 * lineOverhang, 1), line,
                      platform::CompositingOperation::SourceOver);
}
