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

namespace {

constexpr double kHeaderHeight = 22;
constexpr double kSheetTop = 14;

} // namespace

QVRecurringEditorView::QVRecurringEditorView(const QRectF &frame) : View(frame)
{
    const double w = frame.width();
    const double h = frame.height();
    m_topView = new QVRecurringInfoTopView(QRectF(0, 0, w, ExpandedBand));
    m_topView->setAutoresizingMask(WidthSizable | MaxYMargin);
    addSubview(m_topView);

    // The sheet keeps its bottom edge; its height gives the header's form.
    const double sheet = h - CollapsedBand;
    m_infoContainer = new QVInvoiceInfoContainerView(QRectF(0, CollapsedBand, w, sheet));
    m_infoContainer->setAutoresizingMask(WidthSizable | HeightSizable);
    addSubview(m_infoContainer);

    // The container is unflipped: the column header is anchored to its top.
    m_headerScrollView = new platform::ScrollView(QRectF(0, sheet - kSheetTop - kHeaderHeight, w, kHeaderHeight));
    m_headerScrollView->setHasVerticalScroller(false);
    m_headerScrollView->setHasHorizontalScroller(false);
    m_headerScrollView->setAutoresizingMask(WidthSizable | MinYMargin);
    m_infoContainer->addSubview(m_headerScrollView);
    m_header = new QVItemListHeaderView(QRectF(0, 0, w, kHeaderHeight));
    m_header->setPreferencesKey(QStringLiteral("recurringTableSettings"));
    m_headerScrollView->setDocumentView(m_header);

    m_scrollView = new platform::ScrollView(QRectF(0, 0, w, sheet - kSheetTop - kHeaderHeight));
    m_scrollView->setHasVerticalScroller(true);
    m_scrollView->setHasHorizontalScroller(false);
    m_scrollView->setAutoresizingMask(WidthSizable | HeightSizable);
    m_infoContainer->addSubview(m_scrollView);
    m_infoView = new QVRecurringView(QRectF(0, 0, w, sheet - kSheetTop - kHeaderHeight));
    m_scrollView->setDocumentView(m_infoView);
    m_infoView->setHeader(m_header);
    m_infoView->setInfoContainer(m_infoContainer);
    m_infoView->awakeFromNib();
    m_infoContainer->awakeFromNib();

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
}

QVRecurringEditorView::~QVRecurringEditorView() = default;

void QVRecurringEditorView::drawRect(const QRectF &dirtyRect)
{
    if (platform::GraphicsContext *context = platform::GraphicsContext::current())
        context->fillRect(dirtyRect, platform::Color::fromBytes(78, 90, 104), platform::CompositingOperation::SourceOver);
}

void QVRecurringEditorView::setBackHandler(std::function<void()> handler)
{
    m_infoView->setBackHandler(std::move(handler));
}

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

void QVRecurringEditorView::cacheReload()
{
    m_infoView->cacheReload();
}

double QVRecurringEditorView::bandHeight() const
{
    return float(bounds().height() - m_infoContainer->frame().height());
}

void QVRecurringEditorView::setSheetForBand(double band)
{
    const QRectF f = m_infoContainer->frame();
    const double s = bounds().height();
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
    if (m_infoButton)
        m_infoButton(expanded);
}

void QVRecurringEditorView::expandInfoTopView()
{
    m_topView->unhideSecondaryFields();
    applyForm(true, false);
    if (bandHeight() < ExpandedBand)
        setSheetForBand(ExpandedBand);
}

void QVRecurringEditorView::collapseInfoTopView()
{
    m_topView->hideSecondaryFields();
    applyForm(false, false);
    if (ZVFunctions::viewContainsFirstResponder(m_topView))
        if (platform::Window *w = window())
            w->makeFirstResponder(m_topView);
    if (bandHeight() > CollapsedBand)
        setSheetForBand(CollapsedBand);
}

void QVRecurringEditorView::infoClicked(QObject *)
{
    if (bandHeight() <= CollapsedBand) {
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
    if (ZVFunctions::viewContainsFirstResponder(m_topView))
        if (platform::Window *w = window())
            w->makeFirstResponder(m_topView);
    setSheetForBand(CollapsedBand);
}
