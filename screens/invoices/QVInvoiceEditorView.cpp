/*
 * Builds the page of one invoice and switches its header between two forms by resizing the sheet,
 * m_infoContainer, above which the header shows. No flag records the form: it is worked out from
 * the page height less the sheet height. applyForm sets how the header fields look and whether
 * they can be edited, while the methods that collapse, expand or toggle also resize the sheet and
 * hide or show the secondary fields. The invoice itself is held by m_infoView, to which
 * setInvoice, invoice and reload pass on.
 */
#include "screens/invoices/QVInvoiceEditorView.h"

#include <QTimer>

#include "controls/QVBlueDatePicker.h"
#include "controls/QVBlueTextField.h"
#include "kit/QVItemListHeaderView.h"
#include "kit/ZVButton.h"
#include "kit/ZVFunctions.h"
#include "kit/ZVImage.h"
#include "kit/ZVLabel.h"
#include "kit/ZVTextField.h"
#include "kit/ZVDatePicker.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/AnimationContext.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "screens/invoices/QVInvoiceInfoContainerView.h"
#include "screens/invoices/QVInvoiceInfoTopView.h"
#include "screens/invoices/QVInvoiceInfoTotalView.h"
#include "screens/invoices/QVInvoiceView.h"

using platform::View;

QVInvoiceEditorView::QVInvoiceEditorView(const QRectF &frame) : QVInvoiceScreenPage(frame)
{
    const double w = frame.width();
    // Made at the expanded height from the start; the form switches below resize the sheet and not
    // this view.
    m_topView = new QVInvoiceInfoTopView(QRectF(0, 0, w, ExpandedInset));
    m_topView->setAutoresizingMask(WidthSizable | MaxYMargin);
    addSubview(m_topView);

    m_infoView = new QVInvoiceView(listFrame(CollapsedInset));
    buildSheet(m_infoView, QStringLiteral("invoicesTableSettings"), CollapsedInset);
    // The header and the container are handed over first, so that both are set when awakeFromNib
    // runs.
    m_infoView->setTopView(m_topView);
    m_infoView->setInfoContainer(m_infoContainer);
    m_infoView->awakeFromNib();
    m_infoContainer->awakeFromNib();
    // The stamp lies over the column header, in the sheet's corner.
    if (View *stamp = m_infoContainer->invoiceStatusImage()) {
        stamp->removeFromSuperview();
        m_infoContainer->addSubview(stamp);
    }

    // The handlers are kept by the child views, so they hold a guarded pointer and do nothing once
    // the page is gone.
    QPointer<QVInvoiceEditorView> self(this);
    m_infoView->setInfoHandler([self] {
        if (self)
            self->infoClicked(nullptr);
    });
    m_topView->setInfoHandler([self] {
        if (self)
            self->infoClicked(nullptr);
    });
    m_topView->setBandHeight([self]() -> double {
        if (!self)
            return 0;
        // The visible part of the header: a page of 700 with a sheet of 650 gives 50.
        return float(self->bounds().height() - self->m_infoContainer->frame().height());
    });
    m_topView->setSavedHandler([self] {
        if (self)
            self->m_infoContainer->reload();
    });
    m_topView->setClientChosenHandler([self] {
        if (!self)
            return;
        // The screen's handler takes the place of the page's own reload; the two are not both run.
        if (self->m_reloadScreen)
            self->m_reloadScreen();
        else
            self->reload();
    });
    m_topView->adjustPositions();
    // The sheet starts collapsed: so does the header's form, until an
    // invoice's page is opened one way or the other (a page brought back
    // at launch is opened by neither).
    m_topView->hideSecondaryFields();
    applyForm(false, false);
}

QVInvoiceEditorView::~QVInvoiceEditorView() = default;

void QVInvoiceEditorView::setFrame(const QRectF &frame)
{
    View::setFrame(frame);
}

void QVInvoiceEditorView::setInvoice(QVInvoice *invoice)
{
    m_infoView->setInvoice(invoice);
}

QVInvoice *QVInvoiceEditorView::invoice() const
{
    return m_infoView->invoice();
}

void QVInvoiceEditorView::reload()
{
    m_infoView->reload();
}

bool QVInvoiceEditorView::isExpanded() const
{
    // Exactly 50 counts as collapsed and anything above it as expanded. On a page of 700, a sheet
    // of 650 leaves 50 and gives false, and one of 603 leaves 97 and gives true.
    return bounds().height() - m_infoContainer->frame().height() > CollapsedInset;
}

void QVInvoiceEditorView::applyForm(bool expanded, bool animated)
{
    QVBlueTextField *id = m_topView->idField();
    QVBlueTextField *client = m_topView->clientField();
    QVBlueDatePicker *date = m_topView->dateField();
    const double on = expanded ? 1 : 0;
    // The number and client fields are not in this list, only their backgrounds, so their text
    // stays readable in both forms. The date swaps instead: its picker fades out as its plain
    // label fades in.
    QList<View *> fading = {id->background(), client->background(), date->background(), date->button(),
                            date->picker()};
    for (View *view : std::as_const(fading)) {
        if (!view)
            continue;
        if (animated)
            view->animator().setAlphaValue(on);
        else
            view->setAlphaValue(on);
    }
    if (View *label = date->nonEditableLabel()) {
        if (animated)
            label->animator().setAlphaValue(1 - on);
        else
            label->setAlphaValue(1 - on);
    }
    // Takes effect at once even when the fades are animated, so a collapsing header accepts no
    // more typing.
    id->setEditable(expanded);
    client->setEditable(expanded);
    date->setEditable(expanded);
    id->setSelectable(expanded);
    client->setSelectable(expanded);
    tellInfoButton(expanded);
}

void QVInvoiceEditorView::collapseInfoTopView()
{
    m_topView->hideSecondaryFields();
    QRectF f = m_infoContainer->frame();
    const double s = bounds().height();
    // On a page of 700 this gives y 50 and height 650. A sheet that is already collapsed keeps its
    // frame.
    if (s - f.height() > CollapsedInset)
        f = QRectF(f.x(), s - (s - CollapsedInset), f.width(), s - CollapsedInset);
    applyForm(false, false);
    m_infoContainer->setFrame(f);
    takeFocusFrom(m_topView);
}

void QVInvoiceEditorView::expandInfoTopView()
{
    m_topView->unhideSecondaryFields();
    QRectF f = m_infoContainer->frame();
    const double s = bounds().height();
    // A sheet that is already expanded keeps its frame; otherwise a page of 700 gives y 97 and
    // height 603.
    if (s - f.height() <= CollapsedInset)
        f = QRectF(f.x(), ExpandedInset, f.width(), s - ExpandedInset);
    applyForm(true, false);
    m_infoContainer->setFrame(f);
}

void QVInvoiceEditorView::infoClicked(QObject *)
{
    const double s = bounds().height();
    QRectF f = m_infoContainer->frame();
    if (s - f.height() <= CollapsedInset) {
        // The secondary fields are brought back before the fades start, the reverse of collapsing,
        // where they go last.
        m_topView->unhideSecondaryFields();
        applyForm(true, true);
        f = QRectF(f.x(), ExpandedInset, f.width(), s - ExpandedInset);
        m_infoContainer->setFrame(f);
        return;
    }
    // The secondary fields vanish once the fades are over.
    const int delay = int(platform::AnimationContext::duration() * 1000);
    QPointer<QVInvoiceInfoTopView> header(m_topView);
    QTimer::singleShot(delay, m_topView, [header] {
        if (header)
            header->hideSecondaryFields();
    });
    applyForm(false, true);
    f = QRectF(f.x(), CollapsedInset, f.width(), s - CollapsedInset);
    takeFocusFrom(m_topView);
    m_infoContainer->setFrame(f);
}
