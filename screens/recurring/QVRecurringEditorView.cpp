/*
 * Runs the recurring invoice page, where a header of fields sits in a band above a paper sheet
 * that holds the line list. No flag records whether the header is open: the height left above the
 * sheet is the state, and the Info toggle reads it back before choosing a direction. Each change
 * of form therefore has two halves, applyForm for the fields and setSheetForBand for the geometry,
 * and both have to agree. The invoice is handed to the list, the sheet and the header together,
 * and the header's copy is the one reported back.
 */
#include "screens/recurring/QVRecurringEditorView.h"

#include <QTimer>

#include "controls/QVBlueDatePicker.h"
#include "controls/QVBluePopUp.h"
#include "controls/QVBlueTextField.h"
#include "kit/QVItemListHeaderView.h"
#include "kit/ZVButton.h"
#include "kit/ZVDatePicker.h"
#include "kit/ZVFunctions.h"
#include "kit/ZVImage.h"
#include "kit/ZVLabel.h"
#include "kit/ZVTextField.h"
#include "model/QVRecurringInvoice.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/AnimationContext.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "screens/invoices/QVInvoiceInfoContainerView.h"
#include "screens/recurring/QVRecurringInfoTopView.h"
#include "screens/recurring/QVRecurringView.h"

using platform::View;

QVRecurringEditorView::QVRecurringEditorView(const QRectF &frame) : QVInvoiceScreenPage(frame)
{
    const double w = frame.width();
    m_topView = new QVRecurringInfoTopView(QRectF(0, 0, w, ExpandedBand));
    m_topView->setAutoresizingMask(WidthSizable | MaxYMargin);
    addSubview(m_topView);

    m_infoView = new QVRecurringView(listFrame(CollapsedBand));
    buildSheet(m_infoView, QStringLiteral("recurringTableSettings"), CollapsedBand);
    m_infoView->setInfoContainer(m_infoContainer);
    m_infoView->awakeFromNib();
    m_infoContainer->awakeFromNib();

    // The callbacks hold a guarded pointer, because the child views keep them and may call after
    // the page has gone; the band height then reads as 0.
    QPointer<QVRecurringEditorView> self(this);
    m_infoView->setInfoHandler([self] {
        if (self)
            self->infoClicked(nullptr);
    });
    m_topView->setInfoHandler([self] {
        if (self)
            self->infoClicked(nullptr);
    });
    m_topView->setBandHeight([self]() -> double { return self ? self->bandHeight() : 0; });
    m_topView->adjustPositions();
    // The sheet starts collapsed: so does the header's form, for a page
    // brought back at launch, which nothing collapses.
    m_topView->hideSecondaryFields();
    applyForm(false, false);
}

QVRecurringEditorView::~QVRecurringEditorView() = default;

void QVRecurringEditorView::setInvoice(QVRecurringInvoice *invoice)
{
    m_infoView->setInvoice(invoice);
    m_infoContainer->setInvoice(invoice);
    m_topView->setItem(invoice);
}

QVRecurringInvoice *QVRecurringEditorView::invoice() const
{
    return m_topView->item();
}

void QVRecurringEditorView::reload()
{
    m_infoView->reload();
    m_topView->setItem(m_topView->item());
}

double QVRecurringEditorView::bandHeight() const
{
    // Page height minus sheet height: a page of 700 with a sheet of 650 gives 50. Narrowing to
    // float drops tiny remainders of the subtraction, so 50.0000000001 still compares as
    // collapsed.
    return float(bounds().height() - m_infoContainer->frame().height());
}

void QVRecurringEditorView::setSheetForBand(double band)
{
    const QRectF f = m_infoContainer->frame();
    const double s = bounds().height();
    // Moves the top edge and keeps the bottom on the page's edge. With a page of 700 and a band of
    // 138, the sheet starts at 138 and is 562 high, so bandHeight gives 138 again.
    m_infoContainer->setFrame(QRectF(f.x(), band, f.width(), s - band));
}

void QVRecurringEditorView::applyForm(bool expanded, bool animated)
{
    QVBlueTextField *client = m_topView->clientField();
    QVBlueDatePicker *date = m_topView->dateField();
    QVBluePopUp *frequency = m_topView->frequencyButton();
    const double on = expanded ? 1 : 0;
    const QList<View *> fading = {client->background(), date->background(), date->button(), date->picker(),
                                  frequency->background()};
    for (View *view : fading) {
        if (!view)
            continue;
        if (animated)
            view->animator().setAlphaValue(on);
        else
            view->setAlphaValue(on);
    }
    // The read-only date label runs opposite to the editable parts: it is opaque at 1 when they
    // are at 0, so one of the two shows the date.
    if (View *label = date->nonEditableLabel()) {
        if (animated)
            label->animator().setAlphaValue(1 - on);
        else
            label->setAlphaValue(1 - on);
    }
    frequency->setDisabled(!expanded);
    client->setEditable(expanded);
    client->setSelectable(expanded);
    date->setEditable(expanded);
    tellInfoButton(expanded);
}

void QVRecurringEditorView::expandInfoTopView()
{
    m_topView->unhideSecondaryFields();
    applyForm(true, false);
    // Only a smaller band is enlarged, so repeated calls leave an open sheet where it is.
    if (bandHeight() < ExpandedBand)
        setSheetForBand(ExpandedBand);
}

void QVRecurringEditorView::collapseInfoTopView()
{
    m_topView->hideSecondaryFields();
    applyForm(false, false);
    // The fields have just become read-only, so the header must not keep the keyboard focus.
    takeFocusFrom(m_topView);
    if (bandHeight() > CollapsedBand)
        setSheetForBand(CollapsedBand);
}

void QVRecurringEditorView::infoClicked(QObject *)
{
    if (bandHeight() <= CollapsedBand) {
        // The rows are unhidden before the fade starts, otherwise it would run on hidden views.
        m_topView->unhideSecondaryFields();
        applyForm(true, true);
        setSheetForBand(ExpandedBand);
        return;
    }
    // The lower rows vanish once the fades are over.
    const int delay = int(platform::AnimationContext::duration() * 1000);
    QPointer<QVRecurringInfoTopView> header(m_topView);
    QTimer::singleShot(delay, m_topView, [header] {
        if (header)
            header->hideSecondaryFields();
    });
    applyForm(false, true);
    takeFocusFrom(m_topView);
    setSheetForBand(CollapsedBand);
}
