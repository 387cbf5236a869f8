/*
 * Shows one page of an invoice template as a canvas of movable element views and writes the user's
 * changes back to the records. In the editor, the template and page come from the delegate's
 * selection; with a page set directly, the canvas shows that page alone, which is how thumbnails
 * are rendered offscreen. A change of page or paper goes through reloadAllSubviews, which takes
 * the old views down, resizes the holder and builds new views from the records. Adding, dropping
 * and pasting create a record first and then a view for it. Thumbnails are stored in the page
 * records, after which the page list reloads.
 */
#include "templates/FHInvoiceTemplateView.h"

#include "templates/FHArchivedValues.h"
#include "templates/FHDraggableContainer.h"
#include "templates/FHDraggableImageContainer.h"
#include "templates/FHDraggableInvoiceTextContainer.h"
#include "templates/FHDraggableLogoContainer.h"
#include "templates/FHDraggablePageNumberContainer.h"
#include "templates/FHDraggablePreferencesTextContainer.h"
#include "templates/FHDraggableShapeContainer.h"
#include "templates/FHDraggableTableViewContainer.h"
#include "templates/FHDraggableTextViewContainer.h"
#include "templates/FHDraggableTotalsTableViewContainer.h"
#include "templates/FHGeometry.h"
#include "templates/FHInvoiceElementClass.h"
#include "templates/FHInvoiceElementsView.h"
#include "templates/FHInvoicePagesTableView.h"
#include "templates/FHInvoiceTableLayout.h"
#include "templates/FHInvoiceTemplateClass.h"
#include "templates/FHInvoiceTemplatePageClass.h"
#include "templates/FHInvoiceTemplateResizingView.h"
#include "templates/FHTemplateDescriptions.h"
#include "templates/FHTemplateNotifications.h"
#include "templates/FHUndoSuspension.h"
#include "templates/QVTemplateEditorController.h"

#include "model/QVDocumentService.h"
#include "platform/foundation/Archive.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Pasteboard.h"
#include "platform/foundation/StringTable.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/Shadow.h"
#include "platform/printing/PrintInfo.h"
#include "platform/store/Context.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/Event.h"
#include "platform/ui/Window.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QTimer>
#include <QUrl>
#include <cmath>

using platform::CompositingOperation;

const QString FHInvoiceTemplateView::PageDragType = QStringLiteral("FH_InvoicePageDragType");
const QString FHInvoiceTemplateView::ElementsDragType = QStringLiteral("FHInvoiceElementsDragType");

namespace {

void showAlert(const QString &title, const QString &message)
{
    std::unique_ptr<platform::Alert> alert(platform::Alert::alertWithMessage(title, message));
    if (alert)
        alert->runModal();
}

FHInvoiceTemplateView::Scheduler &scheduler()
{
    // One scheduler is shared by all canvases. While it is empty, updateAllImagesAfterDelay uses a
    // Qt timer instead.
    static FHInvoiceTemplateView::Scheduler shared;
    return shared;
}

QString elementsMimeType()
{
    return platform::Pasteboard::mimeTypeForType(FHInvoiceTemplateView::ElementsDragType);
}

} // namespace

FHInvoiceTemplateView::FHInvoiceTemplateView(const QRectF &frame) : platform::View(frame)
{
    setAcceptDrops(true);
    auto &center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, FHTemplateNotifications::PreviewAllImagesNeedsUpdate, nullptr,
                       [this](const platform::Notification &) { updateAllPreviewImages(); });
    // The sender is passed on because views of another canvas post the same notification;
    // updatePreviewImage drops those that are not its own.
    center.addObserver(this, FHTemplateNotifications::PreviewImageNeedsUpdate, nullptr,
                       [this](const platform::Notification &n) { updatePreviewImage(n.sender); });
    center.addObserver(this, FHTemplateNotifications::SelectionWillChange, nullptr,
                       [this](const platform::Notification &n) {
                           // Only views of this canvas take part in its selection.
                           for (FHDraggableContainer *view : elementViews())
                               if (view == n.sender) {
                                   updateSelection(view);
                                   return;
                               }
                       });
    // Another paper leaves elements on or off the page: the palette marks
    // what shows on it now.
    connect(this, &platform::View::frameDidChange, this, [this](platform::View *) { updatePaletteMarks(); });
}

void FHInvoiceTemplateView::updatePaletteMarks()
{
    FHInvoiceElementsView *palette = elementsView();
    // The palette may by now serve another canvas, and its marks must then follow that one.
    if (palette && palette->templateView() == this)
        palette->updateAllActiveItems();
}

FHInvoiceTemplateView::~FHInvoiceTemplateView()
{
    // Nothing of this canvas answers its frame any more while it goes.
    disconnect(this, &platform::View::frameDidChange, this, nullptr);
    // The observers registered in the constructor capture this object, so they have to go before
    // it does.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // A destructor delivers no queued events: the widgets around this one
    // may be half taken down themselves.
    takeDownElementViews();
}

bool FHInvoiceTemplateView::becomeFirstResponder()
{
    // Focus on the canvas itself means that no element is selected.
    updateSelection(nullptr);
    return true;
}

void FHInvoiceTemplateView::setDelegate(QVTemplateEditorController *delegate)
{
    m_delegate = delegate;
}

FHInvoiceElementsView *FHInvoiceTemplateView::elementsView() const
{
    return dynamic_cast<FHInvoiceElementsView *>(m_elementsView.data());
}

void FHInvoiceTemplateView::setElementsView(FHInvoiceElementsView *view)
{
    m_elementsView = view;
}

platform::Context *FHInvoiceTemplateView::context() const
{
    FHInvoiceTemplateClass *invoiceTemplate = selectedTemplate();
    if (invoiceTemplate)
        return invoiceTemplate->managedObjectContext();
    // A fixed page that belongs to no template still has a context of its own.
    return m_page ? m_page->managedObjectContext() : nullptr;
}

void FHInvoiceTemplateView::beep() const
{
    if (platform::Application *application = platform::Application::existing())
        application->beep();
}

void FHInvoiceTemplateView::setPrintedPage(int page, int pageCount)
{
    // Pages count from 1. Page 2 of 5 is kept as given, while page 0 or page 6 of 5 resets both
    // numbers to 0, which stands for not printing.
    const bool printing = page > 0 && pageCount >= page;
    m_printedPage = printing ? page : 0;
    m_printedPageCount = printing ? pageCount : 0;
}

// ---- Template and page ---------------------------------------------------------

FHInvoiceTemplateClass *FHInvoiceTemplateView::selectedTemplate() const
{
    // A page set directly decides the template, whatever the editor has selected. Otherwise the
    // last of the selected templates counts.
    if (m_page)
        return m_page->templateObject();
    // A torn-down editor belongs to a closing document, whose templates go.
    if (!m_delegate || m_delegate->isTornDown())
        return nullptr;
    const platform::ObjectList &selected = m_delegate->templates().selectedObjects();
    return selected.isEmpty() ? nullptr : dynamic_cast<FHInvoiceTemplateClass *>(selected.constLast());
}

FHInvoiceTemplatePageClass *FHInvoiceTemplateView::selectedPage() const
{
    // A canvas with a fixed page reports no selected page. The methods that add elements ask here
    // and so add nothing on such a canvas; initSubviews looks at the fixed page itself.
    if (m_page || !m_delegate)
        return nullptr;
    FHInvoiceTemplateClass *invoiceTemplate = selectedTemplate();
    FHInvoicePagesTableView *list = m_delegate->pagesTableView();
    if (!invoiceTemplate || !list)
        return nullptr;
    const QList<FHInvoiceTemplatePageClass *> pages = invoiceTemplate->getSortedPages();
    const int row = list->selectedRow();
    // The row number is the position in tag order. No selection, or a row that a page removal has
    // left behind, gives null.
    return row >= 0 && row < pages.size() ? pages.at(row) : nullptr;
}

void FHInvoiceTemplateView::setPage(FHInvoiceTemplatePageClass *page)
{
    // This only adds the views of the page and takes none down, so the canvas should have no
    // element views yet.
    m_page = page;
    initSubviews();
}

// ---- Element views -----------------------------------------------------------------

QList<FHDraggableContainer *> FHInvoiceTemplateView::elementViews() const
{
    // The list keeps the order of the subviews, from back to front, and leaves out subviews that
    // show no element.
    QList<FHDraggableContainer *> views;
    for (platform::View *view : subviews())
        if (auto *container = dynamic_cast<FHDraggableContainer *>(view))
            views.append(container);
    return views;
}

void FHInvoiceTemplateView::initSubviews()
{
    // All of the canvas is drawn again first: the views to come ask for
    // their areas of it, which it then has already.
    setNeedsDisplay(true);
    FHInvoiceTemplatePageClass *page = m_page ? m_page : selectedPage();
    if (page) {
        // The elements come in ascending orderNr and each view goes in front of the last, so the
        // highest number ends up on top. Hidden elements get no view; their records, with their
        // order numbers, stay as they are.
        for (FHInvoiceElementClass *element : page->getSortedElements()) {
            if (!element || element->isHidden())
                continue;
            const int type = element->type();
            FHDraggableContainer *view = createElementFromTag(type, element->frame());
            addSubviewInFront(view);
            view->setTag(type);
            view->setElementas(element);
        }
    }
}

void FHInvoiceTemplateView::addSubviewInFront(platform::View *view)
{
    if (view)
        addSubview(view);
}

void FHInvoiceTemplateView::removeAllSubviews()
{
    if (subviews().isEmpty())
        return;
    // Qt queues an event for every widget it makes (a polish request), for
    // every widget it shows (a repaint to come) and, once polished, for
    // every widget with a layout of its own (the scroll bars' holders in a
    // text editor) to lay it out, and a widget deleted while one of its
    // events is still queued has Qt search the whole queue for them. Views
    // built and taken down again before the event loop ran (a page reloaded
    // right after it was built, a thumbnail's offscreen canvas, a document
    // closed as it opens or prints) would each search a queue as long as the
    // page. Delivered first, in one pass for each kind (the layouts after
    // the polish that asks for them), they leave the views nothing queued.
    // The canvas takes no updates
    // meanwhile: a view asking to be drawn joins Qt's list of widgets to
    // draw, which every widget deleted has Qt search too.
    QPointer<FHInvoiceTemplateView> self(this);
    // Updates are switched on again only if they were on before, so a caller that had turned them
    // off finds them still off.
    const bool suspendUpdates = updatesEnabled();
    if (suspendUpdates)
        setUpdatesEnabled(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::PolishRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
    // Delivering events runs the code of other widgets, which may delete this canvas. From here on
    // no member may be touched unless the pointer still holds.
    if (!self)
        return;
    takeDownElementViews();
    if (self && suspendUpdates)
        setUpdatesEnabled(true);
}

void FHInvoiceTemplateView::takeDownElementViews()
{
    // Every element keeps its view's stacking position (the view's index,
    // which is what each would write as the topmost one if the views came
    // off from the top one by one), and every view lets go of its element.
    const QList<platform::View *> views = subviews();
    for (qsizetype i = 0; i < views.size(); ++i) {
        auto *container = dynamic_cast<FHDraggableContainer *>(views.at(i));
        if (!container)
            continue;
        FHInvoiceElementClass *element = container->element();
        platform::Context *ctx = element ? element->managedObjectContext() : nullptr;
        // The number is written only when it differs, so leaving a page whose order did not change
        // leaves its records unchanged. An element without a context is skipped.
        if (ctx && element->orderNr() != i) {
            FHUndoSuspension suspension(ctx);
            element->setOrderNr(i);
            ctx->processPendingChanges();
        }
        container->setElementas(nullptr);
    }
    // Then the views go as they are, without being moved out of the window
    // first: taking a view out of its window walks the window's whole focus
    // chain, which made a page of thousands of elements take minutes. Each
    // view, deleted from the bottom, leaves the front of its parent's lists,
    // so taking all of them down costs as much as their number.
    for (platform::View *view : views)
        delete view;
}

void FHInvoiceTemplateView::reloadAllSubviews()
{
    // While this is set, updatePreviewImage does nothing. Views that report changes as they come
    // and go would otherwise have a thumbnail made of a half-built page.
    m_reloading = true;
    QPointer<FHInvoiceTemplateView> self(this);
    removeAllSubviews();
    // Qt keeps the places of the events it delivered or dropped (those of
    // the views just taken down among them) in its queue until the event
    // loop delivers all of it, and every view shown on the canvas has Qt
    // look for the canvas's layout request from the front of that queue
    // past all of them: a page built again before the event loop ran (the
    // editor opened again, another template, an undo) cost as much as the
    // old page times the new one. Whatever is queued is delivered now, as
    // the event loop would, and the queue starts empty.
    QCoreApplication::sendPostedEvents();
    if (!self)
        return;
    // The holder gives the canvas its new size before the views are built, because
    // createElementFromTag takes some default widths from the canvas frame.
    if (auto *holder = dynamic_cast<FHInvoiceTemplateResizingView *>(superview()))
        holder->needsResize();
    initSubviews();
    initControls();
    m_reloading = false;
    // Another page, another paper or the page as an undo left it: the
    // palette marks what shows now.
    updatePaletteMarks();
}

bool FHInvoiceTemplateView::showsOnPage(const FHDraggableContainer *view) const
{
    if (!view || view->superview() != this)
        return false;
    if (FHInvoiceElementClass *element = view->element(); element && element->isHidden())
        return false;
    const QSizeF paper = pageSize();
    // Some area must overlap; touching the edge is not enough. On paper 612 points wide a view
    // starting at x = 611 shows and one starting at 612 does not. Without a template the paper is
    // 0 x 0 and no view counts as shown.
    return view->frame().intersects(QRectF(QPointF(0, 0), paper));
}

void FHInvoiceTemplateView::saveSubviewsOrder()
{
    platform::Context *ctx = context();
    FHUndoSuspension suspension(ctx);
    const QList<platform::View *> views = subviews();
    for (qsizetype i = 0; i < views.size(); ++i) {
        auto *container = dynamic_cast<FHDraggableContainer *>(views.at(i));
        FHInvoiceElementClass *element = container ? container->element() : nullptr;
        // The number is the index among all subviews, so a subview without an element leaves a
        // gap, such as 0, 2, 3. Sorting needs only the order, so gaps do no harm.
        if (element && element->orderNr() != i)
            element->setOrderNr(i);
    }
    if (ctx)
        ctx->processPendingChanges();
}

// ---- Selection and inspector -----------------------------------------------------

void FHInvoiceTemplateView::updateSelection(FHDraggableContainer *selected)
{
    // The whole canvas is drawn again, each view with it.
    setNeedsDisplay(true);
    // One pass both selects and deselects, so at most one view stays selected. Passing null clears
    // the selection.
    for (FHDraggableContainer *view : elementViews())
        view->setIsSelected(view == selected);
    // The -1 must differ from both table types, because the lines below use the selected view
    // without another check once its tag matches one of them.
    const int tag = selected ? selected->tag() : -1;
    if (m_delegate) {
        const bool table = tag == FHInvoiceElementClass::TotalAmounts || tag == FHInvoiceElementClass::InvoiceItems;
        m_delegate->setHeadersTableElement(table ? selected->element() : nullptr);
        // The header controls serve both kinds of table, but only the items table passes its style
        // on to the editor here.
        if (tag == FHInvoiceElementClass::InvoiceItems && selected->element())
            m_delegate->showStyleAtIndex(selected->element()->style());
    }
}

FHDraggableContainer *FHInvoiceTemplateView::selectedElementView() const
{
    for (FHDraggableContainer *view : elementViews())
        if (view->isSelected())
            return view;
    return nullptr;
}

void FHInvoiceTemplateView::initControls()
{
    // An offscreen canvas shares the delegate of the visible one and must not reset the editor's
    // controls.
    if (m_delegate && !m_renderOnly)
        m_delegate->initControls();
}

void FHInvoiceTemplateView::nameTextDidChange(const QString &text)
{
    FHInvoiceTemplateClass *invoiceTemplate = selectedTemplate();
    if (!invoiceTemplate)
        return;
    // While the user types, an emptied field is stored as one space, so the name does not become
    // empty halfway through an edit. The localized placeholder comes only in
    // nameTextDidEndEditing, where it cannot get in the way of typing.
    invoiceTemplate->setName(text.isEmpty() ? QStringLiteral(" ") : text);
    // The list of templates is arranged anew after each change, so it follows the name as it is
    // typed.
    if (m_delegate)
        m_delegate->templates().rearrangeObjects();
}

void FHInvoiceTemplateView::nameTextDidEndEditing(const QString &text)
{
    FHInvoiceTemplateClass *invoiceTemplate = selectedTemplate();
    if (!invoiceTemplate)
        return;
    invoiceTemplate->setName(text.isEmpty() ? platform::localized(QStringLiteral("import_accunknown Untitled")) : text);
}

void FHInvoiceTemplateView::tableStyleChanged(int style)
{
    if (FHInvoiceTemplatePageClass *page = selectedPage())
        page->tableStyleChanged(style);
}

// ---- Page geometry -------------------------------------------------------------------

QSizeF FHInvoiceTemplateView::pageSize() const
{
    FHInvoiceTemplateClass *invoiceTemplate = selectedTemplate();
    // Without a template the size is 0 x 0, which callers take to mean that there is no page.
    return invoiceTemplate ? invoiceTemplate->pageSize() : QSizeF(0, 0);
}

QRectF FHInvoiceTemplateView::rectForPage(qint64) const
{
    const QSizeF page = pageSizeWithMargins();
    const QSizeF size = bounds().size();
    // The page number is not used, since the canvas shows one page at a time. The page is centred
    // in the bounds: 612 points in a width of 801 leave 94.5 on each side, and rounding down
    // starts the page at 94.
    return QRectF(std::floor((size.width() - page.width()) / 2), std::floor((size.height() - page.height()) / 2),
                  page.width(), page.height());
}

void FHInvoiceTemplateView::reloadPageSize()
{
    // The reload comes first and happens even without a document; only the print settings below
    // need one.
    reloadPagesList();
    reloadAllSubviews();
    if (!m_document)
        return;
    // The document's template print settings follow the template shown, so
    // that the page layout starts at its paper and new templates take it.
    platform::PrintInfo info = m_document->templatePrintInfo().value_or(platform::PrintInfo::sharedPrintInfo());
    if (FHInvoiceTemplateClass *invoiceTemplate = selectedTemplate()) {
        const QSizeF size = invoiceTemplate->pageSize();
        // Only a page wider than it is tall is landscape: 842 x 595 is, while a square page counts
        // as portrait.
        info.setOrientation(size.width() > size.height() ? platform::PrintInfo::Orientation::Landscape
                                                         : platform::PrintInfo::Orientation::Portrait);
        info.setPaperSize(size);
    }
    m_document->setTemplatePrintInfo(info);
}

// ---- Drawing -----------------------------------------------------------------------------

void FHInvoiceTemplateView::drawRect(const QRectF &)
{
    platform::GraphicsContext *gc = platform::GraphicsContext::current();
    if (!gc)
        return;
    // The layers go from back to front: the grey field, the white page with its shadow, then the
    // template's background. The grey has the same value as the holder's field, so no seam shows
    // between the two views.
    gc->fillRect(bounds(), platform::Color::deviceRGB(0.6745098, 0.6980392, 0.7333333, 1),
                 CompositingOperation::SourceOver);
    drawPages();
    drawContent();
}

void FHInvoiceTemplateView::drawPages()
{
    platform::GraphicsContext *gc = platform::GraphicsContext::current();
    if (!gc)
        return;
    gc->save();
    const QRectF page = rectForPage(1);
    // The shadow is a screen effect and must not reach paper.
    if (gc->isDrawingToScreen())
        gc->drawBlurredRectShadow(page, platform::Shadow(QSizeF(0, 0), 15, platform::Color::black()));
    // White is painted even when a background follows, so that a translucent colour or an image
    // that leaves part of the page free has paper beneath it.
    gc->fillRect(page, platform::Color::white(), CompositingOperation::SourceOver);
    gc->restore();
}

void FHInvoiceTemplateView::drawContent()
{
    drawBackgroundInRect(rectForPage(1));
}

void FHInvoiceTemplateView::drawBackgroundInRect(const QRectF &pageRect)
{
    FHInvoiceTemplateClass *invoiceTemplate = selectedTemplate();
    platform::GraphicsContext *gc = platform::GraphicsContext::current();
    if (!invoiceTemplate || !gc)
        return;
    // Type 1 is a plain colour, 2 a gradient of two colours and 3 an image. A missing or different
    // value leaves the page white.
    switch (invoiceTemplate->valueForKey(QStringLiteral("backgroundType")).toInt()) {
    case 1:
        gc->fillRect(pageRect, invoiceTemplate->bgColor(), CompositingOperation::SourceOver);
        break;
    case 2: {
        // A stored angle of 90 is drawn as 270, and 0 becomes 360, which is the same direction.
        const int angle = invoiceTemplate->valueForKey(QStringLiteral("backgroundGradientAngle")).toInt();
        // The canvas is flipped: the angle turns the other way.
        platform::Gradient(invoiceTemplate->bgColor(), invoiceTemplate->bgColor2())
            .drawInRect(pageRect, double(360 - angle));
        break;
    }
    case 3: {
        const platform::Image image = invoiceTemplate->bgImage();
        if (!image.isValid())
            break;
        const int placement = invoiceTemplate->valueForKey(QStringLiteral("backgroundImageType")).toInt();
        const QRectF destination = FHInvoiceTableLayout::backgroundImageRect(image.size(), pageRect, placement);
        // A null rectangle means that this placement has nothing to draw.
        if (!destination.isNull())
            image.drawInRect(destination, QRectF(), CompositingOperation::SourceOver, 1.0, true);
        break;
    }
    default:
        break;
    }
}

// ---- Background ------------------------------------------------------------------------

void FHInvoiceTemplateView::changeBackground(const QString &key, const std::optional<platform::Color> &color)
{
    FHInvoiceTemplateClass *invoiceTemplate = selectedTemplate();
    if (!invoiceTemplate)
        return;
    // No colour stores an invalid value under the key, which clears it instead of storing some
    // default colour.
    invoiceTemplate->setValueForKey(color ? FHArchivedValues::archiveColor(*color) : QVariant(),
                                    key);
    // The background belongs to the template, so the thumbnails of all its pages are out of date.
    // They follow after a short delay, while the canvas itself is redrawn right away.
    updateAllImagesAfterDelay();
    setNeedsDisplay(true);
}

void FHInvoiceTemplateView::changeBackground1(const std::optional<platform::Color> &color)
{
    changeBackground(QStringLiteral("backgroundColor"), color);
}

void FHInvoiceTemplateView::changeBackground2(const std::optional<platform::Color> &color)
{
    changeBackground(QStringLiteral("backgroundColor2"), color);
}

void FHInvoiceTemplateView::swapBackgroundGradientColors()
{
    FHInvoiceTemplateClass *invoiceTemplate = selectedTemplate();
    if (!invoiceTemplate)
        return;
    // Both colours are read before either is written. Reading the second one after the first write
    // would give both keys the same colour.
    const platform::Color first = invoiceTemplate->bgColor();
    const platform::Color second = invoiceTemplate->bgColor2();
    changeBackground1(second);
    changeBackground2(first);
}

void FHInvoiceTemplateView::imageChanged(const platform::Image &image)
{
    FHInvoiceTemplateClass *invoiceTemplate = selectedTemplate();
    if (!invoiceTemplate)
        return;
    if (image.isValid()) {
        // The flip is set on a copy, so the caller's picture keeps its own orientation.
        const platform::Image copy = image.copy();
        copy.setFlipped(true);
        invoiceTemplate->setValueForKey(FHArchivedValues::archiveImage(copy), QStringLiteral("backgroundImage"));
    } else {
        // An invalid image removes the stored one.
        invoiceTemplate->setValueForKey(QVariant(), QStringLiteral("backgroundImage"));
    }
    updateAllImagesAfterDelay();
    setNeedsDisplay(true);
    if (m_delegate)
        m_delegate->updateInterface();
}

void FHInvoiceTemplateView::imageTypeChanged(int type)
{
    FHInvoiceTemplateClass *invoiceTemplate = selectedTemplate();
    if (!invoiceTemplate)
        return;
    invoiceTemplate->setValueForKey(type, QStringLiteral("backgroundImageType"));
    updateAllImagesAfterDelay();
    setNeedsDisplay(true);
    if (m_delegate)
        m_delegate->updateInterface();
}

// ---- Placement ---------------------------------------------------------------------

QSizeF FHInvoiceTemplateView::defaultSizeForTag(int type, double canvasWidth)
{
    // These values serve the types that neither the conditions nor the switch below mention. On a
    // canvas 612 points wide the items table gets 492 x 75 and the comments get 412 x 150.
    double w = 150;
    double h = 80;
    if (type == FHInvoiceElementClass::InvoiceItems)
        w = canvasWidth - 120, h = 75;
    if (type == FHInvoiceElementClass::TotalAmounts)
        w = 140, h = 170;
    // Of the sizes worked out so far only the items table's depends on the canvas: at a width of
    // 100 it would be -20 points wide, and it gets 100 x 60 instead.
    if (w <= 0 || h <= 0)
        w = 100, h = 60;
    switch (type) {
    case FHInvoiceElementClass::InvoiceComments:
        w = canvasWidth - 200, h = 150;
        break;
    case FHInvoiceElementClass::PageNumber:
        w = 50, h = 22;
        break;
    case FHInvoiceElementClass::InvoiceNumber:
        w = 250, h = 22;
        break;
    case FHInvoiceElementClass::InvoiceDate:
        w = 120, h = 22;
        break;
    case FHInvoiceElementClass::DueDate:
        w = 150, h = 22;
        break;
    case FHInvoiceElementClass::YourInfo:
        w = 140, h = 112;
        break;
    case FHInvoiceElementClass::ClientInfo:
        w = 200, h = 80;
        break;
    case FHInvoiceElementClass::YourLogo:
        w = 60, h = 60;
        break;
    case FHInvoiceElementClass::PurchaseOrder:
        w = 270, h = 22;
        break;
    case FHInvoiceElementClass::Line:
        // Only the height changes; a line keeps the width of 150 set at the top.
        h = 6;
        break;
    case FHInvoiceElementClass::Oval:
        w = 100, h = 100;
        break;
    default:
        break;
    }
    return QSizeF(w, h);
}

FHDraggableContainer *FHInvoiceTemplateView::createElementFromTag(int type, const QRectF &frame)
{
    QRectF r = frame;
    // If either side is not positive, the whole rectangle is replaced, origin included, so callers
    // that pass an empty frame must move the view afterwards. Written as a negation, the test also
    // catches sides that are not numbers.
    if (!(r.width() > 0 && r.height() > 0))
        r = QRectF(QPointF(0, 0), defaultSizeForTag(type, this->frame().width()));
    switch (type) {
    case FHInvoiceElementClass::Shape:
    case FHInvoiceElementClass::RoundedRectangle:
    case FHInvoiceElementClass::Rectangle:
    case FHInvoiceElementClass::Oval:
    case FHInvoiceElementClass::Line:
        return new FHDraggableShapeContainer(r);
    case FHInvoiceElementClass::TotalAmounts:
        return new FHDraggableTotalsTableViewContainer(r);
    case FHInvoiceElementClass::InvoiceItems:
        return new FHDraggableTableViewContainer(r);
    case FHInvoiceElementClass::InvoiceNumber:
    case FHInvoiceElementClass::InvoiceDate:
    case FHInvoiceElementClass::DueDate:
    case FHInvoiceElementClass::ClientInfo:
    case FHInvoiceElementClass::ClientAddress:
    case FHInvoiceElementClass::InvoiceComments:
    case FHInvoiceElementClass::PurchaseOrder:
        return new FHDraggableInvoiceTextContainer(r);
    case FHInvoiceElementClass::YourInfo:
    case FHInvoiceElementClass::YourAddress:
        return new FHDraggablePreferencesTextContainer(r);
    case FHInvoiceElementClass::YourLogo:
        return new FHDraggableLogoContainer(r);
    case FHInvoiceElementClass::PageNumber:
        return new FHDraggablePageNumberContainer(r);
    case FHInvoiceElementClass::ImageElement:
        return new FHDraggableImageContainer(r);
    // An unknown type becomes a plain text view, so the result is never null. The new view has no
    // parent yet; the caller has to add it to the canvas.
    default:
        return new FHDraggableTextViewContainer(r);
    }
}

bool FHInvoiceTemplateView::canAddElementWithTag(int type) const
{
    // Only the two tables are limited to one per template; other types may be added freely.
    if (type != FHInvoiceElementClass::TotalAmounts && type != FHInvoiceElementClass::InvoiceItems)
        return true;
    FHInvoiceTemplateClass *invoiceTemplate = selectedTemplate();
    if (!invoiceTemplate)
        return true;
    // Any visible table of the type anywhere in the template refuses a
    // second one, whatever a hidden one met earlier says.
    for (FHInvoiceTemplatePageClass *page : invoiceTemplate->getSortedPages())
        for (FHInvoiceElementClass *element : page->getSortedElements())
            if (element && element->type() == type && !element->isHidden())
                return false;
    return true;
}

void FHInvoiceTemplateView::placeNewElementView(FHDraggableContainer *view, int type, FHInvoiceElementClass *element)
{
    view->setTag(type);
    view->setElementas(element);
    // The returned arrays are not used here; the calls are made for their effect on the element.
    // The totals table needs its rows as well as its columns, the items table only its columns.
    if (type == FHInvoiceElementClass::TotalAmounts && element) {
        element->getRowsArray();
        element->getColsArray();
    } else if (type == FHInvoiceElementClass::InvoiceItems && element) {
        element->getColsArray();
    }
}

QRectF FHInvoiceTemplateView::frameKeptOnPage(const QRectF &wanted) const
{
    // A frame may stick out by 4 points on each side. On a canvas 612 wide a view of 140 may start
    // anywhere from -4 to 476. The size never changes, and the right and bottom limits are applied
    // last, so they win for a view larger than the canvas: at a width of 700 it starts at -84.
    const double W = frame().width();
    const double H = frame().height();
    QRectF r = wanted;
    if (r.x() < -4)
        r.moveLeft(-4);
    if (r.y() < -4)
        r.moveTop(-4);
    if (r.x() > W + 4 - r.width())
        r.moveLeft(W + 4 - r.width());
    if (r.y() > H + 4 - r.height())
        r.moveTop(H + 4 - r.height());
    return r;
}

void FHInvoiceTemplateView::addElementWithTag(int type)
{
    FHInvoiceTemplatePageClass *page = selectedPage();
    FHInvoiceTemplateClass *invoiceTemplate = selectedTemplate();
    // The page's element of the type that lies beyond the paper's edges (a
    // smaller paper was chosen) comes onto the page: its item was not
    // marked placed, and a second one would be one too many.
    for (FHDraggableContainer *offPage : elementViews()) {
        // This search comes before canAddElementWithTag because a table beyond the edge still
        // counts as visible there and would be refused. Views of other types, and views that show
        // on the page, are passed over.
        if (offPage->tag() != type || showsOnPage(offPage) || !offPage->element() || !page || !invoiceTemplate)
            continue;
        QPointer<FHInvoiceTemplateView> guard(this);
        {
            FHUndoSuspension suspension(page->managedObjectContext());
            const QRectF remembered = invoiceTemplate->positionWithTag(type);
            // The remembered frame is preferred to the view's present one. Either is moved within
            // the limits of the canvas, so the view ends up where it can be reached.
            offPage->setFrame(frameKeptOnPage(remembered.width() > 0 && remembered.height() > 0 ? remembered
                                                                                               : offPage->frame()));
            offPage->frameChanged();
            if (platform::Context *ctx = invoiceTemplate->managedObjectContext())
                ctx->processPendingChanges();
        }
        if (!guard)
            return;
        if (FHInvoiceElementsView *palette = elementsView())
            palette->activatePropertyWithTag(type);
        setNeedsDisplay(true);
        updatePreviewImage(nullptr);
        // The request is met by moving one view, so no record is created or unhidden below.
        return;
    }
    if (!canAddElementWithTag(type)) {
        beep();
        return;
    }
    if (!page || !invoiceTemplate)
        return;
    // Work below can end in the canvas being deleted, so the pointer is checked before the
    // thumbnail is made.
    QPointer<FHInvoiceTemplateView> guard(this);
    FHDraggableContainer *view = nullptr;
    {
        FHUndoSuspension suspension(page->managedObjectContext());
        FHInvoiceElementClass *element = nullptr;
        // A record of the type that is already on this page is used again, so an element that was
        // hidden comes back with the contents it had. A new record is made only when there is
        // none.
        for (FHInvoiceElementClass *candidate : page->getSortedElements())
            if (candidate && candidate->type() == type) {
                element = candidate;
                break;
            }
        if (element) {
            element->setIsHidden(false);
        } else {
            element = page->newElement();
            if (!element)
                return;
            element->setType(type);
        }
        view = createElementFromTag(type, QRectF());
        addSubviewInFront(view);
        const double W = frame().width();
        const double H = frame().height();
        const QRectF remembered = invoiceTemplate->positionWithTag(type);
        // A frame was remembered if this type was removed from the template before; see
        // removeElementWithTag. Otherwise the view is centred: on a canvas 612 wide, a view of 140
        // starts at 306 - 70 = 236.
        if (remembered.width() > 0 && remembered.height() > 0) {
            view->setFrame(frameKeptOnPage(remembered));
        } else {
            const QSizeF size = view->frame().size();
            view->setFrameOrigin(QPointF(std::floor(W / 2) - std::floor(size.width() / 2),
                                         std::floor(H / 2) - std::floor(size.height() / 2)));
        }
        // The view gets its element before it numbers itself, so that the
        // element's order number is written at once.
        placeNewElementView(view, type, element);
        view->saveOrderNr();
        if (platform::Context *ctx = invoiceTemplate->managedObjectContext())
            ctx->processPendingChanges();
        if (FHInvoiceElementsView *palette = elementsView())
            palette->activatePropertyWithTag(type);
    }
    // Of the types added here, only the two tables ask for a new thumbnail at this point.
    if (guard && (type == FHInvoiceElementClass::TotalAmounts || type == FHInvoiceElementClass::InvoiceItems))
        updatePreviewImage(nullptr);
}

void FHInvoiceTemplateView::removeElementWithTag(int type)
{
    QPointer<FHInvoiceTemplateView> guard(this);
    for (FHDraggableContainer *view : elementViews())
        if (view->tag() == type) {
            // The frame is remembered while the view still has it, so that addElementWithTag can
            // put the element back in the same place.
            if (FHInvoiceTemplateClass *invoiceTemplate = selectedTemplate())
                invoiceTemplate->addPosition(view->frame(), type);
            // Removing the view may delete it, so the loop ends here and does not use the view
            // again. Only the first view of the type goes.
            view->removeFromView();
            break;
        }
    if (guard)
        updatePreviewImage(nullptr);
}

void FHInvoiceTemplateView::addShape(int senderTag)
{
    // The sender's tag is the element type plus 7760, so a tag of 7763 asks for type 3.
    const int type = senderTag - 7760;
    FHInvoiceTemplatePageClass *page = selectedPage();
    if (!page)
        return;
    FHInvoiceElementClass *element = page->newElement();
    if (!element)
        return;
    element->setType(type);
    FHDraggableContainer *view = createElementFromTag(type, QRectF());
    addSubviewInFront(view);
    const QRectF b = bounds();
    const QSizeF size = view->frame().size();
    // The new shape is centred in the bounds. Each half is rounded down on its own, which keeps
    // the origin on whole points: a width of 612 and a shape of 150 give 306 - 75 = 231.
    view->setFrameOrigin(QPointF(b.x() + std::floor(b.width() / 2) - std::floor(size.width() / 2),
                                 b.y() + std::floor(b.height() / 2) - std::floor(size.height() / 2)));
    view->setTag(type);
    view->setElementas(element);
    view->saveOrderNr();
    if (platform::Context *ctx = page->managedObjectContext())
        ctx->processPendingChanges();
}

void FHInvoiceTemplateView::addTextBox()
{
    // The canvas takes the focus first, which drops the selection of the element edited so far.
    if (platform::Window *w = window())
        w->makeFirstResponder(this);
    FHInvoiceTemplatePageClass *page = selectedPage();
    if (!page)
        return;
    FHInvoiceElementClass *element = page->newElement();
    if (!element)
        return;
    element->setType(FHInvoiceElementClass::CustomText);
    FHDraggableContainer *view = createElementFromTag(FHInvoiceElementClass::CustomText, QRectF());
    addSubviewInFront(view);
    const QRectF b = bounds();
    const QSizeF size = view->frame().size();
    view->setFrameOrigin(QPointF(b.x() + std::floor(b.width() / 2) - std::floor(size.width() / 2),
                                 b.y() + std::floor(b.height() / 2) - std::floor(size.height() / 2)));
    view->setTag(FHInvoiceElementClass::CustomText);
    view->setElementas(element);
    view->saveOrderNr();
    if (platform::Context *ctx = page->managedObjectContext())
        ctx->processPendingChanges();
    // This comes last, when the view has its element, its order number and its final place, so
    // that the action works on a finished text box.
    view->doubleClickAction();
}

FHDraggableContainer *FHInvoiceTemplateView::createContainerWithNewImage(const platform::Image &image,
                                                                         const QPointF &point)
{
    FHInvoiceTemplatePageClass *page = selectedPage();
    if (!page || !image.isValid())
        return nullptr;
    const QSizeF size = image.size();
    // The picture keeps its own size and is centred on the point: one of 100 x 50 at (300, 200)
    // starts at (250, 175).
    auto *view = new FHDraggableImageContainer(QRectF(point.x() - std::floor(size.width() / 2),
                                                      point.y() - std::floor(size.height() / 2), size.width(),
                                                      size.height()));
    addSubviewInFront(view);
    FHInvoiceElementClass *element = page->newElement();
    if (!element)
        return view;
    element->setType(FHInvoiceElementClass::ImageElement);
    view->setTag(FHInvoiceElementClass::ImageElement);
    view->setElementas(element);
    // The view was given its frame before it had an element, so the frame is reported again now
    // that there is a record to take it.
    view->frameChanged();
    view->setImage(image);
    return view;
}

bool FHInvoiceTemplateView::performDragOperation(const QMimeData *data, const QPointF &p)
{
    platform::Pasteboard pasteboard(data);
    // What is dropped is tried in a fixed order: a palette element, then picture data, then files.
    // A source that offers both a picture and an address therefore yields the picture.
    const QString type = pasteboard.availableTypeFromArray({ElementsDragType});
    const bool hasImage = data && data->hasImage();
    const bool hasFiles = data && data->hasUrls();
    QPointer<FHInvoiceTemplateView> guard(this);
    if (!type.isEmpty()) {
        const int elementType = FHGeometry::leadingIntValue(QString::fromUtf8(pasteboard.data(ElementsDragType)));
        if (!canAddElementWithTag(elementType)) {
            beep();
            return false;
        }
        FHInvoiceTemplatePageClass *page = selectedPage();
        FHInvoiceElementClass *element = page ? page->newElement() : nullptr;
        if (!element)
            return false;
        // A drop makes a new record even when the page has a hidden one of the same type, unlike
        // addElementWithTag.
        element->setType(elementType);
        FHDraggableContainer *view = createElementFromTag(elementType, QRectF());
        addSubviewInFront(view);
        const double W = frame().width();
        const double H = frame().height();
        const double w = view->frame().width();
        const double h = view->frame().height();
        double x = p.x() - std::floor(w / 2);
        double y = p.y() - std::floor(h / 2);
        // The view is centred on the pointer and then kept fully on the canvas, without the
        // overhang that frameKeptOnPage allows. Dropped at x = 10, a view of 150 would start at
        // -65 and is moved to 0. The right and bottom limits come last, so a view larger than the
        // canvas starts at a negative position.
        if (x < 0)
            x = 0;
        if (y < 0)
            y = 0;
        if (y > H - h)
            y = H - h;
        if (x > W - w)
            x = W - w;
        view->setFrame(QRectF(x, y, w, h));
        placeNewElementView(view, elementType, element);
        view->saveOrderNr();
        if (platform::Context *ctx = page->managedObjectContext())
            ctx->processPendingChanges();
        if (FHInvoiceElementsView *palette = elementsView())
            palette->activatePropertyWithTag(elementType);
    } else if (hasImage) {
        // Qt decodes dropped picture data itself; keep to the picture bounds.
        const QImage picture = qvariant_cast<QImage>(data->imageData());
        // The width is widened to 64 bits before multiplying, because 50000 x 50000 pixels would
        // overflow an int and could slip under the limit.
        if (!picture.isNull() && qint64(picture.width()) * picture.height() <= platform::Image::MaxPixels)
            createContainerWithNewImage(platform::Image::fromQImage(picture), p);
    } else if (hasFiles) {
        // Only the first address counts, and it must be a local file; any other gives an empty
        // path and ends in the message below.
        const QList<QUrl> urls = data->urls();
        const QString path = urls.isEmpty() ? QString() : urls.constFirst().toLocalFile();
        const platform::Image image = path.isEmpty() ? platform::Image() : platform::Image::fromFile(path);
        if (!image.isValid()) {
            showAlert(QStringLiteral("File Reading Error"),
                                              QStringLiteral("Sorry, but I failed to open the file at \"%1\"").arg(path));
            return false;
        }
        createContainerWithNewImage(image, p);
    } else {
        showAlert(platform::localized(QStringLiteral("Paste Error")),
                  platform::localized(QStringLiteral("Sorry, but the past operation failed")));
        return false;
    }
    // The steps above may have let the canvas go, and only a living one can draw its thumbnail.
    if (guard)
        updatePreviewImage(nullptr);
    return true;
}

void FHInvoiceTemplateView::paste()
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    platform::Pasteboard pasteboard(clipboard->mimeData());
    // Only an element copied by the template editor is taken. Other clipboard contents, and data
    // that cannot be read as a description, change nothing.
    const QByteArray data = pasteboard.data(FHTemplateDescriptions::ElementCopyType);
    if (data.isEmpty())
        return;
    const std::optional<QVariantMap> description = FHTemplateDescriptions::elementDescriptionFromData(data);
    if (description)
        addElementFromDict(*description);
}

void FHInvoiceTemplateView::addElementFromDict(const QVariantMap &description)
{
    // The clipboard can hold anything, so from here on only the checked description is used, for
    // the type as well as for the values.
    const QVariantMap checked = FHTemplateDescriptions::sanitizedElementDescription(description);
    const int type = checked.value(QStringLiteral("type")).toInt();
    if (!canAddElementWithTag(type)) {
        beep();
        return;
    }
    FHInvoiceTemplatePageClass *page = selectedPage();
    FHInvoiceElementClass *element = page ? page->newElement() : nullptr;
    if (!element)
        return;
    element->initWithDescriptionDictionary(checked);
    // The type is set after the other values, so the record matches the type that was checked and
    // that the view is created for.
    element->setType(type);
    QRectF r = element->frame();
    // The copy is shifted so that it does not cover its original: an element at (100, 100) is
    // pasted at (105, 105).
    r.translate(5, 5);
    FHDraggableContainer *view = createElementFromTag(type, r);
    addSubviewInFront(view);
    // A description without a usable size makes createElementFromTag start at (0, 0), so the
    // position is set again here.
    view->setFrameOrigin(r.topLeft());
    view->setTag(type);
    view->setElementas(element);
    if (platform::Context *ctx = page->managedObjectContext())
        ctx->processPendingChanges();
}

void FHInvoiceTemplateView::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *data = event->mimeData();
    // Only the kind of data is tested here. Whether the element may be added at all is decided at
    // the drop, in performDragOperation.
    if (data && (data->hasFormat(elementsMimeType()) || data->hasImage() || data->hasUrls()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void FHInvoiceTemplateView::dragMoveEvent(QDragMoveEvent *event)
{
    // Qt sends move events only after the enter event was accepted, so the kind of data need not
    // be tested again.
    event->acceptProposedAction();
}

void FHInvoiceTemplateView::dropEvent(QDropEvent *event)
{
    // Qt reports the position in widget coordinates, while elements are placed in those of the
    // view.
    const QPointF point = viewPointFromWidget(event->position());
    if (performDragOperation(event->mimeData(), point))
        event->acceptProposedAction();
    else
        event->ignore();
}

// ---- Thumbnails -----------------------------------------------------------------

void FHInvoiceTemplateView::setScheduler(Scheduler scheduler)
{
    ::scheduler() = std::move(scheduler);
}

QSize FHInvoiceTemplateView::thumbnailSize(const QSizeF &picture)
{
    // The ratios tell how far each side must shrink to fit 70 x 90, and the larger one decides. A
    // page of 612 x 792 gives 8.74 and 8.8, so the height becomes 90 and the width 69. Turned on
    // its side, it becomes 70 x 54.
    const float rx = float(picture.width()) / 70.0f;
    const float ry = float(picture.height()) / 90.0f;
    if (!(rx > 0) || !(ry > 0))
        return QSize(0, 0);
    if (rx > ry)
        return QSize(70, int(std::floor(ry * 90.0f / rx)));
    return QSize(int(std::floor(rx * 70.0f / ry)), 90);
}

QImage FHInvoiceTemplateView::thumbnailFromImage(const QImage &page)
{
    const QSize size = thumbnailSize(page.size());
    // A picture without area gives an empty size, and so does one so flat that a side rounds down
    // to 0. The null image returned here is ignored by storeThumbnail.
    if (size.isEmpty())
        return QImage();
    QImage thumbnail(size, QImage::Format_ARGB32_Premultiplied);
    thumbnail.fill(Qt::transparent);
    QPainter painter(&thumbnail);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), page);
    // The outline is drawn after the page so that it stays visible on top, inset by half a point
    // to fall on whole pixels.
    painter.setPen(QPen(platform::Color::lightGray().toQColor(), 1));
    painter.drawRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1));
    painter.end();
    return thumbnail;
}

QImage FHInvoiceTemplateView::renderedImage()
{
    // The scope object must live until the picture is finished, so it is declared before the
    // drawing and ends with the method.
    platform::View::OffscreenDrawingScope offscreen;
    return imageOfBounds(1.0);
}

bool FHInvoiceTemplateView::isDraggingInWindow() const
{
    platform::Application *application = platform::Application::existing();
    if (!application)
        return false;
    const platform::Event &event = application->currentEvent();
    // The window must exist as well as match: an offscreen canvas has none, and two missing
    // windows would otherwise compare as equal.
    return event.type() == platform::Event::LeftMouseDragged && event.window() && event.window() == window();
}

void FHInvoiceTemplateView::storeThumbnail(FHInvoiceTemplatePageClass *page, const QImage &thumbnail)
{
    if (!page || thumbnail.isNull())
        return;
    // Thumbnails follow from the page's contents, so storing one is kept out of the undo history.
    // The write makes the page notify observers of its template's preview.
    FHUndoSuspension suspension(page->managedObjectContext());
    page->setValueForKey(platform::Image::fromQImage(thumbnail).tiffData(), QStringLiteral("previewImageData"));
}

void FHInvoiceTemplateView::reloadPagesList()
{
    if (m_delegate)
        if (FHInvoicePagesTableView *list = m_delegate->pagesTableView())
            list->reloadData();
}

void FHInvoiceTemplateView::updatePreviewImage(const void *sender)
{
    // No thumbnail is made during a drag, since each step would cost a full rendering, nor during
    // a reload or on an offscreen canvas.
    if (isDraggingInWindow() || !selectedTemplate() || m_reloading || m_renderOnly)
        return;
    // A null sender asks for an update in any case; a given one must be a view of this canvas. The
    // pointer is only compared, never used as an object.
    if (sender) {
        bool own = false;
        for (FHDraggableContainer *view : elementViews())
            own = own || view == sender;
        if (!own)
            return;
    }
    const QImage thumbnail = thumbnailFromImage(renderedImage());
    if (FHInvoiceTemplatePageClass *page = selectedPage())
        storeThumbnail(page, thumbnail);
    reloadPagesList();
    FHInvoicePagesTableView *list = m_delegate ? m_delegate->pagesTableView() : nullptr;
    // The first page's thumbnail is also the cover of the template, so only a change to that page
    // concerns the styles menu.
    if (list && list->selectedRow() == 0)
        platform::NotificationCenter::defaultCenter().postNotificationName(
            FHTemplateNotifications::NeedsReloadInvoiceStylesMenu, this);
}

void FHInvoiceTemplateView::updateAllPreviewImages()
{
    if (m_renderOnly)
        return;
    FHInvoiceTemplateClass *invoiceTemplate = selectedTemplate();
    if (!invoiceTemplate)
        return;
    for (FHInvoiceTemplatePageClass *page : invoiceTemplate->getSortedPages()) {
        // A drag that has begun stops the work between two pages. The pages done so far keep their
        // new thumbnails.
        if (isDraggingInWindow())
            return;
        QImage picture;
        {
            // Each page is drawn on a temporary canvas of the same size, so the visible one keeps
            // its page and its selection. The page is set last because setPage builds the views at
            // once, and by then the canvas must know that it only renders.
            FHInvoiceTemplateView offscreen(frame());
            offscreen.setDelegate(m_delegate.data());
            offscreen.setDocument(m_document);
            offscreen.setRenderOnly(true);
            offscreen.setPage(page);
            picture = offscreen.renderedImage();
            // Done before the destructor runs, because this method delivers the events still
            // queued for the views and the destructor does not.
            offscreen.removeAllSubviews();
        }
        storeThumbnail(page, thumbnailFromImage(picture));
    }
    reloadPagesList();
    platform::NotificationCenter::defaultCenter().postNotificationName(
        FHTemplateNotifications::NeedsReloadInvoiceStylesMenu, this);
}

void FHInvoiceTemplateView::updateAllImagesAfterDelay()
{
    // The counter holds the number of calls still to come, so that a burst of changes leads to one
    // rendering. After three quick changes the delayed calls find 3, 2 and 1, and only the last
    // one draws the thumbnails.
    ++m_updateCount;
    QPointer<FHInvoiceTemplateView> guard(this);
    // The canvas may be gone when the delay is over, so the call holds a guarded pointer instead
    // of relying on this object.
    auto call = [guard] {
        if (guard)
            guard->updateAllImages();
    };
    if (::scheduler())
        ::scheduler()(20, this, call);
    else
        QTimer::singleShot(20, this, call);
}

void FHInvoiceTemplateView::updateAllImages()
{
    if (m_updateCount < 2)
        updateAllPreviewImages();
    // Each delayed call takes back exactly one count, whether it rendered or not. Leaving this out
    // for skipped calls would block later updates.
    --m_updateCount;
}

// ---- Page list ----------------------------------------------------------------------

int FHInvoiceTemplateView::numberOfPageRows() const
{
    FHInvoiceTemplateClass *invoiceTemplate = selectedTemplate();
    return invoiceTemplate ? invoiceTemplate->relatedObjectCount(QStringLiteral("pages")) : 0;
}

QString FHInvoiceTemplateView::titleForPageRow(int row) const
{
    const QString key = QStringLiteral("_template_ Page");
    QString word = platform::localized(key);
    // A string table without the entry still shows the English word.
    if (word == key)
        word = QStringLiteral("Page");
    // Rows count from 0 and titles from 1, so row 0 reads as page 1.
    return QStringLiteral("%1 %2").arg(word).arg(row + 1);
}

platform::Image FHInvoiceTemplateView::imageForPageRow(int row) const
{
    FHInvoiceTemplateClass *invoiceTemplate = selectedTemplate();
    if (!invoiceTemplate)
        return platform::Image();
    const QList<FHInvoiceTemplatePageClass *> pages = invoiceTemplate->getSortedPages();
    // The list may ask for a row that has just been removed; it then gets an empty image.
    return row >= 0 && row < pages.size() ? pages.at(row)->flippedPreviewImage() : platform::Image();
}

void FHInvoiceTemplateView::pagesSelectionDidChange()
{
    reloadAllSubviews();
}

QByteArray FHInvoiceTemplateView::pageDragData(int row) const
{
    // The row travels as decimal text, which acceptPageDrop turns back into a number.
    return QByteArray::number(row);
}

bool FHInvoiceTemplateView::validatePageDrop(int from, int proposed, bool onRow) const
{
    if (onRow)
        return false;
    // The proposed value is the gap before the row of that number. For row 2 the gaps 2 and 3 lie
    // directly around it and would move nothing, so both are refused.
    return proposed != from && proposed != from + 1;
}

bool FHInvoiceTemplateView::acceptPageDrop(const QMimeData *data, QObject *source, int proposed)
{
    FHInvoicePagesTableView *list = m_delegate ? m_delegate->pagesTableView() : nullptr;
    // Only a row of our own list, read back as a row that exists.
    if (!list || source != list || !data)
        return false;
    platform::Pasteboard pasteboard(data);
    const QByteArray text = pasteboard.data(PageDragType).trimmed();
    bool ok = false;
    const int from = text.toInt(&ok);
    if (!ok || from < 0 || from >= numberOfPageRows())
        return false;
    return movePage(from, proposed);
}

bool FHInvoiceTemplateView::movePage(int f, int p)
{
    FHInvoiceTemplateClass *invoiceTemplate = selectedTemplate();
    if (!invoiceTemplate)
        return false;
    // The list is taken once, before any tag changes, so the positions below refer to the old
    // order throughout. The target may equal the number of pages, which means the end of the list.
    const QList<FHInvoiceTemplatePageClass *> pages = invoiceTemplate->getSortedPages();
    if (f < 0 || f >= pages.size() || p < 0 || p > pages.size())
        return false;
    int select;
    auto setTag = [](FHInvoiceTemplatePageClass *page, qint64 tag) {
        // Pages that already have the right tag are not written, so their records stay unchanged.
        if (page->tag() != tag)
            page->setTag(tag);
    };
    if (f <= p) {
        // Moving down, the pages in between each go up one place. With pages A, B, C and D, moving
        // row 0 to gap 3 gives B tag 0, C tag 1 and A tag 2, while D keeps 3.
        for (int i = f + 1; i <= p - 1; ++i)
            setTag(pages.at(i), i - 1);
        select = p - 1;
        if (pages.at(f)->tag() == p - 1)
            select = p;
        setTag(pages.at(f), p - 1);
    } else {
        // Moving up, the pages in between each go down one place. With A, B, C and D, moving row 3
        // to gap 1 gives B tag 2, C tag 3 and D tag 1.
        for (int i = p; i <= f - 1; ++i)
            setTag(pages.at(i), i + 1);
        setTag(pages.at(f), p);
        select = p;
    }
    if (platform::Context *ctx = invoiceTemplate->managedObjectContext())
        ctx->processPendingChanges();
    FHInvoicePagesTableView *list = m_delegate ? m_delegate->pagesTableView() : nullptr;
    if (list) {
        // The list has to show the new order before a row is selected, since the row number refers
        // to that order.
        list->reloadData();
        const int rows = numberOfPageRows();
        if (select >= 0 && select < rows)
            list->selectRow(select);
        else if (rows > 0)
            list->selectRow(rows - 1);
    }
    return true;
}

void FHInvoiceTemplateView::removeSelectedPage()
{
    FHInvoiceTemplateClass *invoiceTemplate = selectedTemplate();
    FHInvoicePagesTableView *list = m_delegate ? m_delegate->pagesTableView() : nullptr;
    if (!invoiceTemplate || !list)
        return;
    const int r = list->selectedRow();
    const int n = numberOfPageRows();
    // A template keeps at least one page, so the last one cannot be removed.
    if (n < 2) {
        beep();
        return;
    }
    invoiceTemplate->removePageAtIndex(r);
    list->reloadData();
    const int rows = numberOfPageRows();
    // After a removal the page above is selected. When the first page goes, the row number stays 0
    // although a different page now stands there, so the canvas is reloaded here directly.
    if (r >= 1) {
        if (r - 1 < rows)
            list->selectRow(r - 1);
    } else {
        if (r >= 0 && r < rows)
            list->selectRow(r, false);
        reloadAllSubviews();
    }
}

void FHInvoiceTemplateView::addPageFromDict(const QVariantMap &description, int index)
{
    FHInvoiceTemplateClass *invoiceTemplate = selectedTemplate();
    platform::Context *ctx = invoiceTemplate ? invoiceTemplate->managedObjectContext() : nullptr;
    if (!ctx)
        return;
    const QList<FHInvoiceTemplatePageClass *> pages = invoiceTemplate->getSortedPages();
    // The new page goes right after the given position, and the pages behind it make room. With
    // three pages and index 0, the second and third get tags 2 and 3 and the new page gets 1. An
    // index of -1 moves them all and puts the new page first.
    for (int i = 0; i < pages.size(); ++i)
        if (i > index)
            pages.at(i)->setTag(i + 1);
    auto *page = dynamic_cast<FHInvoiceTemplatePageClass *>(
        ctx->insertNewObjectForEntityForName(FHInvoiceTemplatePageClass::EntityName));
    if (!page)
        return;
    page->initWithDescriptionDictionary(FHTemplateDescriptions::sanitizedPageDescription(description));
    page->setRelatedObject(invoiceTemplate, QStringLiteral("template"));
    // The tag is set after the description was read, so a position that came along with the
    // description does not count.
    page->setTag(index + 1);
    ctx->processPendingChanges();
    if (FHInvoicePagesTableView *list = m_delegate ? m_delegate->pagesTableView() : nullptr) {
        list->reloadData();
        list->selectRow(index + 1);
    }
}

void FHInvoiceTemplateView::copyPage()
{
    platform::Pasteboard pasteboard;
    pasteboard.declareTypes({FHTemplateDescriptions::PagesCopyType}, this);
    if (FHInvoiceTemplatePageClass *page = selectedPage()) {
        const QByteArray data = FHTemplateDescriptions::archivedDescription(page->getDescriptionDict());
        // The type is declared above and gets data only when there is a page that could be
        // archived.
        if (!data.isEmpty())
            pasteboard.setData(data, FHTemplateDescriptions::PagesCopyType);
    }
    // The clipboard takes ownership of the data, which is why it is taken out of the pasteboard
    // object instead of being shared with it.
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setMimeData(pasteboard.takeMimeData());
}

void FHInvoiceTemplateView::pastePage()
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    platform::Pasteboard pasteboard(clipboard->mimeData());
    const QByteArray data = pasteboard.data(FHTemplateDescriptions::PagesCopyType);
    if (data.isEmpty())
        return;
    const std::optional<QVariantMap> description = FHTemplateDescriptions::pageDescriptionFromData(data);
    if (!description)
        return;
    FHInvoicePagesTableView *list = m_delegate ? m_delegate->pagesTableView() : nullptr;
    // The page is pasted behind the selected one. Without a list the index is -1, which puts it at
    // the front.
    addPageFromDict(*description, list ? list->selectedRow() : -1);
}
