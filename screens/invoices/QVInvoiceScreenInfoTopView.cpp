/*
 * Runs the client field and the mouse handling of the header above an open invoice. The field
 * shows the invoice's client, and a pop-up shared across the program offers the document's
 * clients, filtered by the field's text; its choice comes back through setClient() and is passed
 * to chooseClient(). A double click in the upper band calls the m_info handler. Resizing scales
 * the contents of wide headers and then adjusts their positions.
 */
#include "screens/invoices/QVInvoiceScreenInfoTopView.h"

#include "app/QVDocument.h"
#include "app/QVGlobal.h"
#include "controls/QVBlueTextField.h"
#include "controls/QVClientsPopUp.h"
#include "kit/QVGrayLabel.h"
#include "kit/ZVActionList.h"
#include "kit/ZVTextField.h"
#include "model/QVClient.h"
#include "model/QVInvoice.h"
#include "platform/foundation/StringTable.h"
#include "platform/ui/Event.h"
#include "platform/ui/Window.h"

#include <QPointer>

QVInvoiceScreenInfoTopView::QVInvoiceScreenInfoTopView(const QRectF &frame) : QVInfoTopView(frame) {}

QVInvoiceScreenInfoTopView::~QVInvoiceScreenInfoTopView() = default;

// The document of the view's window comes first; otherwise the shown invoice's context leads to
// it. Null when neither is there, so callers must check.
QVDocument *QVInvoiceScreenInfoTopView::document() const
{
    if (QVDocument *doc = QVGlobal::documentForView(this))
        return doc;
    QVInvoice *invoice = shownInvoice();
    if (invoice && invoice->managedObjectContext())
        return QVGlobal::documentByContext(invoice->managedObjectContext());
    return nullptr;
}

QVGrayLabel *QVInvoiceScreenInfoTopView::addCaption(const QRectF &frame, const char *text)
{
    auto *label = new QVGrayLabel(frame);
    label->setText(platform::localized(QString::fromLatin1(text)));
    label->setAutoresizingMask(MaxXMargin | MaxYMargin);
    addSubview(label);
    return label;
}

// With placed false the field belongs to no view yet, and the caller has to add it.
QVBlueTextField *QVInvoiceScreenInfoTopView::makeBlueField(const QRectF &frame, bool placed)
{
    auto *field = new QVBlueTextField(frame);
    field->setAutoresizingMask(MaxXMargin | MaxYMargin);
    if (placed)
        addSubview(field);
    return field;
}

void QVInvoiceScreenInfoTopView::resizeSubviewsWithOldSize(const QSizeF &oldSize)
{
    QVInfoTopView::resizeSubviewsWithOldSize(oldSize);
    // The factor is new width over old, so going from 1000 to 1200 scales by 1.2. At an old width
    // of 700 or less, zero included, nothing is scaled and only the positions are adjusted.
    if (oldSize.width() > 700)
        doResize(frame().width() / oldSize.width());
    adjustPositions();
}

// The placeholder is cleared for a client, so one with an empty name leaves the field blank
// instead of reading "No Client".
void QVInvoiceScreenInfoTopView::showClientOf(QVInvoice *invoice)
{
    ZVTextField *f = m_clientField->field();
    if (!f)
        return;
    QVClient *client = invoice ? invoice->client() : nullptr;
    if (client) {
        f->setText(client->displayName());
        f->setPlaceholderText(QString());
    } else {
        f->setText(QString());
        f->setPlaceholderText(platform::localized(QStringLiteral("No Client")));
    }
}

void QVInvoiceScreenInfoTopView::showPopUp(QObject *)
{
    QVDocument *doc = document();
    platform::Window *w = window();
    if (!doc || !w)
        return;
    QVClientsPopUp *popUp = QVClientsPopUp::sharedInstance();
    // While the pop-up is already open for this document, a further call only renews the filter
    // and leaves its place and current client alone.
    if (!popUp->isVisible() || popUp->document() != doc) {
        popUp->setDocument(doc);
        popUp->setFrame(QRectF(0, 0, 200, 200));
        QVInvoice *invoice = shownInvoice();
        popUp->setCurrentClient(invoice ? invoice->client() : nullptr);
        QRectF base = m_clientField->convertRectToView(m_clientField->bounds(), nullptr);
        base.translate(0, 5);
        popUp->setBaseRect(base);
        popUp->setBaseWindow(w);
        // The pop-up is shared, so the target of an earlier user must go, or that view would be
        // told of this choice too.
        popUp->selectionActions()->clearActions();
        popUp->selectionActions()->addTarget(this, &QVInvoiceScreenInfoTopView::setClient);
    }
    popUp->setFilterByString(m_clientField->field() ? m_clientField->field()->text() : QString());
    popUp->show();
}

void QVInvoiceScreenInfoTopView::setClient(QObject *sender)
{
    auto *popUp = dynamic_cast<QVClientsPopUp *>(sender);
    // A sender that is not the pop-up counts as no client chosen.
    chooseClient(popUp ? popUp->selectedClient() : nullptr);
}

void QVInvoiceScreenInfoTopView::mouseDown(const platform::Event &event)
{
    // Exactly two: the third click of a triple click does not call the handler again. Without
    // m_bandHeight the whole view counts as the band.
    if (event.clickCount() == 2 && m_info) {
        QRectF band = bounds();
        if (m_bandHeight)
            band.setHeight(float(m_bandHeight()));
        const QPointF p = convertPointFromView(event.locationInWindow(), nullptr);
        if (mouseInRect(p, band)) {
            // The handler may delete this view, so the base class gets the event only if the view
            // is still there.
            QPointer<QVInvoiceScreenInfoTopView> self(this);
            m_info();
            if (!self)
                return;
        }
    }
    QVInfoTopView::mouseDown(event);
}
