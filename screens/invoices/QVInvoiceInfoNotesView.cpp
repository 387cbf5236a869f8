/*
 * Lays out a caption and a growing text area and carries the notes between the area and the
 * invoice. Setting the item fills the area; the end of an edit writes the text back as one named
 * undo group; a change of the text's frame resizes the row and then tells the owner through a
 * handler. The invoice is held by plain pointer, so the owner must set another item before it
 * destroys this one.
 */
#include "screens/invoices/QVInvoiceInfoNotesView.h"

#include <QPointer>

#include "app/QVDocument.h"
#include "app/QVGlobal.h"
#include "controls/QVTextArea.h"
#include "controls/QVTextView.h"
#include "kit/QVLabel.h"
#include "kit/ZVActionList.h"
#include "model/QVDatabase.h"
#include "model/QVInvoice.h"
#include "platform/foundation/StringTable.h"
#include "platform/store/TypedValues.h"
#include "platform/ui/AnimationContext.h"

QVInvoiceInfoNotesView::QVInvoiceInfoNotesView(const QRectF &frame) : View(frame)
{
    m_notesLabel = new QVLabel(QRectF(56, 10, 91, 21));
    m_notesLabel->setText(platform::localized(QStringLiteral("Notes")));
    m_notesLabel->setAutoresizingMask(MaxXMargin | MaxYMargin);
    addSubview(m_notesLabel);

    const QSizeF inset = QVTextArea::focusRingInset();
    QRectF area(0, 31, frame.width(), frame.height());
    // The focus ring's inset comes off each side, then 48 points more: with a frame 600 wide and
    // an inset of 3, x is 51 and the width 600 - 6 - 96 = 498.
    area.adjust(inset.width(), inset.height(), -inset.width(), -inset.height());
    area.translate(48, 0);
    area.setWidth(area.width() - 96);
    m_notesField = new QVTextArea(area);
    m_notesField->setShowBorder(true);
    if (QVTextView *text = m_notesField->field()) {
        text->endEditingActions()->addTarget(this, &QVInvoiceInfoNotesView::textChanged);
        text->frameDidChangeActions()->addTarget(this, &QVInvoiceInfoNotesView::frameChanged);
    }
    m_notesField->setMinHeight(30);
    addSubview(m_notesField);
}

QVInvoiceInfoNotesView::~QVInvoiceInfoNotesView() = default;

void QVInvoiceInfoNotesView::mouseDown(const platform::Event &)
{
    if (m_deselect)
        m_deselect();
}

void QVInvoiceInfoNotesView::textChanged(QObject *)
{
    // An edit can end after the invoice has left its context; nothing is written then.
    if (!m_item || !m_item->managedObjectContext())
        return;
    QVDocument *doc = QVGlobal::documentByContext(m_item->managedObjectContext());
    QVDatabase *database = doc ? doc->database() : nullptr;
    if (database)
        database->beginUndoGroupingWithName(platform::localized(QStringLiteral("Invoice Notes Edit ")));
    {
        // Typed, the notes are the user's even as the invoice holds them:
        // the save meets another program's change of them.
        QVTextView *text = m_notesField->field();
        // The braces end this object's life before the undo group is closed.
        platform::TypedValues typed(m_item, text && text->endsTyping());
        m_item->setNotes(text ? text->text() : QString());
    }
    if (database)
        database->endUndoGrouping();
}

void QVInvoiceInfoNotesView::frameChanged(QObject *)
{
    // The row takes its new height first, so that the handler finds it in place.
    sizeToFit();
    if (!m_heightChanged)
        return;
    // The scope has to last through the handler call, so that the row follows the typing without
    // animation.
    platform::AnimationContext::Scope still(0);
    m_heightChanged();
}

void QVInvoiceInfoNotesView::setItem(QVInvoice *invoice)
{
    m_item = invoice;
    reload();
}

void QVInvoiceInfoNotesView::reload()
{
    if (!m_item || !m_notesField->field())
        return;
    m_notesField->field()->setText(m_item->notes());
}

void QVInvoiceInfoNotesView::sizeToFit()
{
    QVTextView *text = m_notesField->field();
    // A change of the text's frame leads back to this method through frameChanged, so updating
    // stays off until the row has its new frame.
    if (text)
        text->disableFrameUpdating();
    const QRectF area = m_notesField->frame();
    if (text)
        text->sizeToFit();
    const QRectF grown = m_notesField->frame();
    // The taller of the area before and after sizing counts: at y 31 with heights 30 and 80 the
    // row gets 31 + 80 + 30 = 141, while 30 and 25 give 91.
    const double height = std::max(90.0, area.y() + std::max(area.height(), grown.height()) + 30);
    const QRectF f = frame();
    setFrame(QRectF(f.x(), f.y(), f.width(), height));
    if (text)
        text->enableFrameUpdating();
    setNeedsDisplay(true);
}
