/*
 * Runs the template editor: builds its views, holds the list of the context's templates with its
 * selection, and adds, copies, imports, deletes and prints templates. Control passes through the
 * Templates list: a change there calls templatesChanged() with a key path, which refreshes the
 * matrix, or the page list, canvas and palette. Actions that change the store therefore refetch
 * the list and set its selection, and the views follow. Notifications bring in changed covers and
 * pages. enable() and disable() open and close this path, and tearDown() closes it for good.
 */
#include "templates/QVTemplateEditorController.h"

#include "templates/FHDraggableContainer.h"
#include "templates/FHDraggableShapeContainer.h"
#include "templates/FHDraggableTextViewContainer.h"
#include "templates/FHGeometry.h"
#include "templates/FHInvoiceElementClass.h"
#include "templates/FHInvoiceElementsView.h"
#include "templates/FHInvoicePagesTableView.h"
#include "templates/FHInvoiceTemplateClass.h"
#include "templates/FHInvoiceTemplateColumnClass.h"
#include "templates/FHInvoiceTemplatePageClass.h"
#include "templates/FHInvoiceTemplateResizingView.h"
#include "templates/FHInvoiceTemplateView.h"
#include "templates/FHStockTemplates.h"
#include "templates/FHTemplateNotifications.h"
#include "templates/QVTemplateEditorInspector.h"
#include "templates/QVTemplateHeadersTableView.h"
#include "templates/QVTemplateEditorShapesPopUp.h"
#include "templates/QVTemplateColorView.h"
#include "templates/QVTemplateMatrix.h"
#include "templates/QVTemplatePreview.h"
#include "templates/QVTemplateStylePopUp.h"

#include "controls/QVBlackPopUpMenu.h"
#include "controls/QVBlackPopUpMenuItem.h"
#include "kit/QVButton.h"
#include "kit/ZVAction.h"
#include "kit/ZVActionList.h"
#include "kit/ZVLabel.h"

#include "kit/ZVFunctions.h"
#include "model/QVContextDatabase.h"
#include "model/QVDatabase.h"
#include "model/QVDocumentService.h"
#include "model/ZVVersionManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/StringTable.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/printing/PageLayoutPanel.h"
#include "platform/printing/PrintInfo.h"
#include "platform/printing/PrintOperation.h"
#include "platform/store/Context.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/StoreError.h"
#include "platform/store/UndoManager.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/ClipView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Scroller.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QFile>
#include <QUrl>
#include <algorithm>

namespace {

// The editor's root view: flipped, and it lays the pieces out when resized.
class EditorRootView : public platform::View {
public:
    explicit EditorRootView(const QRectF &frame) : platform::View(frame) {}
    bool isFlipped() const override { return true; }
    std::function<void()> onResize;
    // The base takes the frame first, because the callback runs layoutViews(), which reads the new
    // size back from frame().
    void setFrame(const QRectF &frame) override
    {
        platform::View::setFrame(frame);
        if (onResize)
            onResize();
    }
};

// The page list on the left and the inspector on the right keep these widths; the strip and the
// canvas share what is left between them. buildViews(), layoutViews() and widthShowingPage() all
// count with the same constants.
constexpr double PagesWidth = 110;
constexpr double InspectorWidth = QVTemplateEditorInspector::ControlsWidth + QVTemplateEditorInspector::PaletteWidth;
constexpr double StripHeight = 140;
constexpr double StripButtonsWidth = 96;

// The strip above the canvas: the row of templates and its three buttons.
class TemplateStripView : public platform::View {
public:
    explicit TemplateStripView(const QRectF &frame) : platform::View(frame) {}
    bool isFlipped() const override { return true; }
    void drawRect(const QRectF &) override
    {
        platform::GraphicsContext *gc = platform::GraphicsContext::current();
        if (!gc)
            return;
        // Light, so that the cells' engraved titles read.
        gc->fillRect(bounds(), platform::Color::fromBytes(204, 211, 219), platform::CompositingOperation::SourceOver);
        // The line along the bottom edge stays visible because the scroll view of the matrix is
        // only StripHeight - 1 high.
        gc->fillRect(QRectF(0, bounds().height() - 1, bounds().width(), 1), platform::Color::fromBytes(150, 160, 171),
                     platform::CompositingOperation::SourceOver);
    }
};

} // namespace

// ---- Templates --------------------------------------------------------------------

void QVTemplateEditorController::Templates::setManagedObjectContext(platform::Context *context)
{
    // The old selection is put aside so that templates found again in the new list stay selected.
    // With a null context both the list and the selection end up empty. All fields are set before
    // the first change is announced, since the handler reads them back.
    const platform::ObjectList previous = m_selected;
    m_context = context;
    m_selected.clear();
    // Listing never makes templates: the document makes sure of them itself.
    m_arranged = context ? QVContextDatabase::fetchEntityWithRequest(QStringLiteral("InvoiceTemplate"),
                                                                     QStringLiteral("allTemplates"), context)
                         : platform::ObjectList();
    sort();
    for (platform::ManagedObject *object : previous)
        if (m_arranged.contains(object))
            m_selected.append(object);
    keepOneSelected();
    // The order matters to templatesChanged(): the matrix gets its columns on "arrangedObjects"
    // before the selection change picks one of them.
    changed(QStringLiteral("arrangedObjects.@count"));
    changed(QStringLiteral("arrangedObjects"));
    changed(QStringLiteral("selectedObjects"));
}

void QVTemplateEditorController::Templates::sort()
{
    // The store's request for all templates sorts them by creation date;
    // pending inserts are fetched with it.
}

// Selects the first template when nothing is selected and the list is not empty.
// rearrangeObjects() does not call this, so after it the selection can be empty until it is set
// again.
void QVTemplateEditorController::Templates::keepOneSelected()
{
    if (m_selected.isEmpty() && !m_arranged.isEmpty())
        m_selected.append(m_arranged.constFirst());
}

void QVTemplateEditorController::Templates::changed(const QString &keyPath)
{
    if (m_changed) {
        // The copy keeps the function alive should the handler lead to setChangeHandler(), which
        // replaces m_changed, while it is still running.
        const ChangeHandler handler = m_changed;
        handler(keyPath);
    }
}

// Objects that are not in the list are dropped, so a newly made template has to be brought in by
// rearrangeObjects() first. If none is left, the first template is selected. The change is
// announced even when the selection stays the same.
void QVTemplateEditorController::Templates::setSelectedObjects(const platform::ObjectList &objects)
{
    m_selected.clear();
    for (platform::ManagedObject *object : objects)
        if (m_arranged.contains(object))
            m_selected.append(object);
    keepOneSelected();
    changed(QStringLiteral("selectedObjects"));
}

// The place of the first selected template, or -1 with none. currentTemplate() takes the last
// selected one; the two agree as long as a single template is selected.
int QVTemplateEditorController::Templates::selectionIndex() const
{
    return m_selected.isEmpty() ? -1 : int(m_arranged.indexOf(m_selected.constFirst()));
}

// An index outside the list is ignored: the selection stays and nothing is announced.
void QVTemplateEditorController::Templates::setSelectionIndex(int index)
{
    if (index < 0 || index >= m_arranged.size())
        return;
    setSelectedObjects({m_arranged.at(index)});
}

// Fetches the list anew, without deleted objects, and takes templates that are gone out of the
// selection. It announces no selection change, so a caller that wants another template shown must
// set the selection afterwards. The count is announced only when it differs: going from 3 to 4
// templates tells both key paths, while one added and one removed tells "arrangedObjects" alone.
void QVTemplateEditorController::Templates::rearrangeObjects()
{
    const qsizetype count = m_arranged.size();
    if (m_context) {
        // New templates of the context join the list.
        const platform::ObjectList fetched = QVContextDatabase::fetchEntityWithRequest(
            QStringLiteral("InvoiceTemplate"), QStringLiteral("allTemplates"), m_context);
        platform::ObjectList kept;
        for (platform::ManagedObject *object : fetched)
            if (!object->isDeleted())
                kept.append(object);
        m_arranged = kept;
        // Walked backwards, so that removing an entry does not shift those still to be checked.
        for (qsizetype i = m_selected.size() - 1; i >= 0; --i)
            if (!m_arranged.contains(m_selected.at(i)))
                m_selected.removeAt(i);
    }
    sort();
    if (count != m_arranged.size())
        changed(QStringLiteral("arrangedObjects.@count"));
    changed(QStringLiteral("arrangedObjects"));
}

// Takes the template out of the list only; deleting it from the store is up to the caller. An
// object that is not in the list changes nothing and is not announced. Removing the selected
// template moves the selection to the first one left.
void QVTemplateEditorController::Templates::removeObject(platform::ManagedObject *object)
{
    const bool wasSelected = m_selected.contains(object);
    if (!m_arranged.removeAll(object))
        return;
    m_selected.removeAll(object);
    changed(QStringLiteral("arrangedObjects.@count"));
    changed(QStringLiteral("arrangedObjects"));
    if (wasSelected) {
        keepOneSelected();
        changed(QStringLiteral("selectedObjects"));
    }
}

// ---- Creation --------------------------------------------------------------------------

QVTemplateEditorController::QVTemplateEditorController(QObject *parent) : QObject(parent)
{
    // The views come first: the change handler and the observers reach into them, and the observer
    // for the hidden menu is registered on the menu object made here.
    buildViews();
    m_templates.setChangeHandler([this](const QString &keyPath) { templatesChanged(keyPath); });
    registerNotifications();
}

QVTemplateEditorController::~QVTemplateEditorController()
{
    // Refreshing stops before anything is taken apart, so no later step can start a rebuild of the
    // views.
    disable();
    m_stylePopUp.reset();
    m_shapesPopUp.reset();
    m_addTemplateMenu.reset();
    m_templates.setChangeHandler({});
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    setHeadersTableElement(nullptr);
    // With a parent, the root view belongs to that parent and is deleted by it; without one nobody
    // else would delete it.
    if (m_view && !m_view->parentWidget())
        delete m_view.data();
}

QVTemplateEditorController *QVTemplateEditorController::controllerWithNib()
{
    return new QVTemplateEditorController();
}

// The sizes used while building are starting values: layoutViews(), called near the end, places
// the outer pieces by the root view's real size. The subviews belong to their parent views; the
// controller only keeps pointers to reach them.
void QVTemplateEditorController::buildViews()
{
    auto *root = new EditorRootView(QRectF(0, 0, 1100, 800));
    m_view = root;

    auto *pages = new FHInvoicePagesTableView(QRectF(0, 0, PagesWidth, 800));
    root->addSubview(pages);
    m_pages = pages;

    auto *strip = new TemplateStripView(QRectF(PagesWidth, 0, 1100 - PagesWidth - InspectorWidth, StripHeight));
    root->addSubview(strip);
    m_strip = strip;
    auto *matrixScroll = new platform::ScrollView(QRectF(0, 0, strip->frame().width() - StripButtonsWidth, StripHeight - 1));
    matrixScroll->setHasHorizontalScroller(true);
    matrixScroll->setHasVerticalScroller(false);
    matrixScroll->setDrawsBackground(false);
    strip->addSubview(matrixScroll);
    m_matrixScroll = matrixScroll;
    // Starts without columns; updateTemplateMatrix() adds one for each template and widens the
    // frame to match.
    auto *matrix = new QVTemplateMatrix(QRectF(0, 6, QVTemplateMatrix::widthForColumns(0), 122));
    matrixScroll->setDocumentView(matrix);
    m_matrix = matrix;
    // A click does not change the editor directly: it sets the list's selection, and the list's
    // change then refreshes the views and the matrix.
    matrix->onSelect = [this](int column) { templateSelectionDidChange(column); };
    const struct {
        const char *title;
        void (QVTemplateEditorController::*action)();
    } buttons[] = {{"Add Template", &QVTemplateEditorController::addNewTemplate},
                   {"Duplicate", &QVTemplateEditorController::duplicate},
                   {"Delete", &QVTemplateEditorController::removeTemplate}};
    for (const auto &entry : buttons) {
        auto *button = new QVButton(QRectF(0, 0, StripButtonsWidth - 12, 24));
        button->label()->setText(platform::localized(QString::fromLatin1(entry.title)));
        strip->addSubview(button);
        ZVAction::Selector selector;
        selector.name = QByteArray(entry.title);
        const auto action = entry.action;
        // The action list hands the target over as a plain QObject, so it is cast back to the
        // controller before the member function is called. A target of another class is passed
        // over.
        selector.call = [action](QObject *target, QObject *) {
            if (auto *controller = dynamic_cast<QVTemplateEditorController *>(target))
                (controller->*action)();
            return true;
        };
        button->clickActions()->addAction(ZVAction::actionFromTarget(this, selector));
        m_stripButtons.append(button);
    }
    // Relies on Delete being the last entry of the table above; a button added after it would be
    // taken for the delete button.
    m_delButton = dynamic_cast<ZVButton *>(m_stripButtons.constLast().data());
    m_delButton->setDisabled(true);

    auto *scroll = new platform::ScrollView(QRectF(PagesWidth, StripHeight, 1100 - PagesWidth - InspectorWidth, 800 - StripHeight));
    scroll->setHasVerticalScroller(true);
    scroll->setHasHorizontalScroller(true);
    root->addSubview(scroll);
    m_scroll = scroll;
    // The holder leaves 8 around the canvas on each side: 612 + 2 * 8 = 628 wide and 792 + 2 * 8 =
    // 808 high.
    auto *holder = new FHInvoiceTemplateResizingView(QRectF(0, 0, 628, 808));
    auto *canvas = new FHInvoiceTemplateView(QRectF(8, 8, 612, 792));
    holder->addSubview(canvas);
    scroll->setDocumentView(holder);
    m_holder = holder;
    m_canvas = canvas;

    auto *inspector = new QVTemplateEditorInspector(QRectF(1100 - InspectorWidth, 0, InspectorWidth, 800), this);
    root->addSubview(inspector);
    m_inspector = inspector;
    m_palette = inspector->elementsView();

    // Wired only now because elementsView() reads m_palette, which is set from the inspector just
    // above. The canvas and the palette learn of each other, and the page list takes its rows from
    // the canvas.
    canvas->setDelegate(this);
    canvas->setElementsView(elementsView());
    pages->setDataSource(canvas);
    if (FHInvoiceElementsView *palette = elementsView()) {
        palette->setTemplateView(canvas);
        palette->awakeFromNib();
    }
    // The hook fires only on later frame changes, so the first layout is asked for directly.
    root->onResize = [this] { layoutViews(); };
    layoutViews();
    m_stylePopUp = std::make_unique<QVTemplateStylePopUp>(this);
    m_shapesPopUp = std::make_unique<QVTemplateEditorShapesPopUp>();
    m_addTemplateMenu = std::make_unique<QVBlackPopUpMenu>();
    // The stock entries copy a template by its name; the last one makes a new template. Each
    // function hides the menu itself before it starts its work.
    const struct {
        const char *title;
        void (QVTemplateEditorController::*action)(QObject *);
    } entries[] = {{"Add \"Blue Simple\"", &QVTemplateEditorController::importTemplateBlueSimple},
                   {"Add \"Sky\"", &QVTemplateEditorController::importTemplateSky},
                   {"Add \"Time\"", &QVTemplateEditorController::importTemplateTime},
                   {"Add \"Rainbow\"", &QVTemplateEditorController::importTemplateRainbow},
                   {"Add \"Wave\"", &QVTemplateEditorController::importTemplateWave},
                   {"Add Template", &QVTemplateEditorController::importTemplate}};
    for (const auto &entry : entries) {
        auto *item = new QVBlackPopUpMenuItem(platform::localized(QString::fromUtf8(entry.title)), entry.action);
        item->setTarget(this);
        m_addTemplateMenu->addPopUpMenuItem(item);
    }
}

void QVTemplateEditorController::add(platform::View *sender)
{
    if (m_addTemplateMenu)
        m_addTemplateMenu->showForView(sender);
}

// This and the other stock commands pass the name the template carries in the stock store. It must
// match exactly, since importTemplateNamed() compares the whole string.
void QVTemplateEditorController::importTemplateBlueSimple(QObject *)
{
    m_addTemplateMenu->hide();
    importTemplateNamed(QStringLiteral("Blue Simple"));
}

void QVTemplateEditorController::importTemplateSky(QObject *)
{
    m_addTemplateMenu->hide();
    importTemplateNamed(QStringLiteral("Sky"));
}

void QVTemplateEditorController::importTemplateTime(QObject *)
{
    m_addTemplateMenu->hide();
    importTemplateNamed(QStringLiteral("Time"));
}

void QVTemplateEditorController::importTemplateRainbow(QObject *)
{
    m_addTemplateMenu->hide();
    importTemplateNamed(QStringLiteral("Rainbow"));
}

void QVTemplateEditorController::importTemplateWave(QObject *)
{
    m_addTemplateMenu->hide();
    importTemplateNamed(QStringLiteral("Wave"));
}

// Imports nothing: it makes a new template, as the Add Template button of the strip does.
void QVTemplateEditorController::importTemplate(QObject *)
{
    m_addTemplateMenu->hide();
    addNewTemplate();
}

// The width at which a page shows in full beside both side columns. For a page 612 wide that is
// 110 + 612 = 722, plus the holder's border, the vertical scroller and the inspector.
double QVTemplateEditorController::widthShowingPage(double pageWidth)
{
    return PagesWidth + pageWidth + FHInvoiceTemplateResizingView::Border + platform::Scroller::scrollerWidth()
           + InspectorWidth;
}

void QVTemplateEditorController::layoutViews()
{
    if (!m_view)
        return;
    const QSizeF size = m_view->frame().size();
    if (m_pages)
        m_pages->setFrame(QRectF(0, 0, PagesWidth, size.height()));
    // Held at zero, so that a view narrower than the two side columns gets an empty middle and not
    // a negative width.
    const double centre = std::max(0.0, size.width() - PagesWidth - InspectorWidth);
    if (m_strip) {
        m_strip->setFrame(QRectF(PagesWidth, 0, centre, StripHeight));
        if (m_matrixScroll)
            m_matrixScroll->setFrame(QRectF(0, 0, std::max(0.0, centre - StripButtonsWidth), StripHeight - 1));
        // The buttons are 24 high and follow each other every 32: their tops are at 22, 54 and 86,
        // and the last one ends at 110, inside the strip's 140.
        double y = 22;
        for (platform::View *button : std::as_const(m_stripButtons)) {
            if (button)
                button->setFrame(QRectF(centre - StripButtonsWidth + 4, y, StripButtonsWidth - 12, 24));
            y += 32;
        }
    }
    if (m_scroll)
        m_scroll->setFrame(QRectF(PagesWidth, StripHeight, centre, std::max(0.0, size.height() - StripHeight)));
    if (m_inspector)
        m_inspector->setFrame(QRectF(size.width() - InspectorWidth, 0, InspectorWidth, size.height()));
    // Asked last, when the scroll view around the holder already has its new frame.
    if (FHInvoiceTemplateResizingView *holder = holderView())
        holder->needsResize();
}

void QVTemplateEditorController::registerNotifications()
{
    auto &center = platform::NotificationCenter::defaultCenter();
    // The list is reloaded first and then the row of the page that sent the notification is
    // selected. The sender is only compared with the pages of the current template, so a page of
    // another template causes a reload but selects no row.
    center.addObserver(this, FHTemplateNotifications::PagesTableViewNeedsReload, nullptr,
                       [this](const platform::Notification &n) {
                           FHInvoicePagesTableView *list = pagesTableView();
                           FHInvoiceTemplateClass *current = currentTemplate();
                           if (!list || !current)
                               return;
                           list->reloadData();
                           const QList<FHInvoiceTemplatePageClass *> pages = current->getSortedPages();
                           for (int row = 0; row < pages.size(); ++row)
                               if (pages.at(row) == n.sender)
                                   list->selectRow(row);
                       });
    center.addObserver(this, FHTemplateNotifications::PreviewImageChange, nullptr,
                       [this](const platform::Notification &n) { invoiceImageChanged(n.sender); });
    // The Add Template menu closes by itself on a click outside it.
    center.addObserver(this, QString::fromLatin1(QVBlackPopUpMenu::didHideNotification), m_addTemplateMenu.get(),
                       [this](const platform::Notification &) { hideAddMenu(); });
}

// Sets the document only; the context of the template list is set separately. The undo functions
// therefore compare the two contexts before they go through the document's database.
void QVTemplateEditorController::setDocument(QVDocumentService *document)
{
    m_document = document;
    if (FHInvoiceTemplateView *canvas = templateView())
        canvas->setDocument(document);
}

FHInvoiceTemplateClass *QVTemplateEditorController::currentTemplate() const
{
    const platform::ObjectList &selected = m_templates.selectedObjects();
    return selected.isEmpty() ? nullptr : dynamic_cast<FHInvoiceTemplateClass *>(selected.constLast());
}

platform::View *QVTemplateEditorController::view() const
{
    return m_view.data();
}

platform::Context *QVTemplateEditorController::managedObjectContext() const
{
    return m_templates.managedObjectContext();
}

// This getter and those like it cast the stored view back to its class and can return null, so
// callers test the result before they use it.
FHInvoiceTemplateView *QVTemplateEditorController::templateView() const
{
    return dynamic_cast<FHInvoiceTemplateView *>(m_canvas.data());
}

FHInvoiceTemplateResizingView *QVTemplateEditorController::holderView() const
{
    return dynamic_cast<FHInvoiceTemplateResizingView *>(m_holder.data());
}

platform::ScrollView *QVTemplateEditorController::canvasScrollView() const
{
    return m_scroll.data();
}

FHInvoiceElementsView *QVTemplateEditorController::elementsView() const
{
    return dynamic_cast<FHInvoiceElementsView *>(m_palette.data());
}

FHInvoicePagesTableView *QVTemplateEditorController::pagesTableView() const
{
    return dynamic_cast<FHInvoicePagesTableView *>(m_pages.data());
}

QVTemplateEditorInspector *QVTemplateEditorController::inspector() const
{
    return dynamic_cast<QVTemplateEditorInspector *>(m_inspector.data());
}

QVTemplateHeadersTableView *QVTemplateEditorController::headersTableView() const
{
    QVTemplateEditorInspector *panel = inspector();
    return panel ? panel->headersTableView() : nullptr;
}

// Null empties the table. The inspector is told second, so that it finds the table already on the
// new element.
void QVTemplateEditorController::setHeadersTableElement(FHInvoiceElementClass *element)
{
    if (QVTemplateHeadersTableView *table = headersTableView())
        table->setElement(element);
    if (QVTemplateEditorInspector *panel = inspector())
        panel->headersTableChanged();
}

// Shows the style in the inspector and remembers it, without changing a table on the canvas;
// selectStyleAtIndex() does both. Styles run from 0 to LastStyle, and others are ignored.
void QVTemplateEditorController::showStyleAtIndex(int style)
{
    if (style < 0 || style > FHInvoiceElementClass::LastStyle)
        return;
    m_tableStyle = style;
    if (QVTemplateEditorInspector *panel = inspector())
        panel->showTableStyle(style);
}

void QVTemplateEditorController::selectStyleAtIndex(int style)
{
    // Checked here as well: showStyleAtIndex() returns silently on a bad style, and the canvas
    // would still be given it.
    if (style < 0 || style > FHInvoiceElementClass::LastStyle)
        return;
    showStyleAtIndex(style);
    if (FHInvoiceTemplateView *canvas = templateView())
        canvas->tableStyleChanged(style);
}

// Copies the background settings of the current template into the inspector. Without a template
// those controls keep what they show and only the general update runs.
void QVTemplateEditorController::initControls()
{
    QVTemplateEditorInspector *panel = inspector();
    FHInvoiceTemplateClass *current = currentTemplate();
    if (panel && current) {
        panel->setBackgroundTypeIndex(current->valueForKey(QStringLiteral("backgroundType")).toInt());
        panel->setBackgroundImageTypeIndex(current->valueForKey(QStringLiteral("backgroundImageType")).toInt());
        panel->setBackgroundColors(current->bgColor(), current->bgColor2());
    }
    updateInterface();
}

void QVTemplateEditorController::updateInterface()
{
    if (QVTemplateEditorInspector *panel = inspector())
        panel->updateInterface();
}

void QVTemplateEditorController::updateTemplateMatrix()
{
    QVTemplateMatrix *matrix = m_matrix.data();
    if (!matrix)
        return;
    const platform::ObjectList &arranged = m_templates.arrangedObjects();
    // Columns are added or removed at the end until there is one for each template, and then every
    // cell is filled again, so a cell may come to show another template than before. With 5
    // templates and 3 columns, two are added.
    while (matrix->numberOfColumns() < arranged.size())
        matrix->addColumn();
    while (matrix->numberOfColumns() > arranged.size() && matrix->numberOfColumns() > 0)
        matrix->removeColumn(matrix->numberOfColumns() - 1);
    for (int i = 0; i < matrix->numberOfColumns(); ++i)
        if (auto *t = dynamic_cast<FHInvoiceTemplateClass *>(arranged.at(i))) {
            matrix->cellAtColumn(i)->setImage(t->coverImage());
            matrix->cellAtColumn(i)->setTitle(t->valueForKey(QStringLiteral("name")).toString());
        }
    // The frame has to follow the number of columns, because it is the document view the strip
    // scrolls over.
    matrix->setFrame(QRectF(matrix->frame().topLeft(),
                            QSizeF(QVTemplateMatrix::widthForColumns(matrix->numberOfColumns()), matrix->frame().height())));
    // Changing the columns can leave the matrix on another cell than the list's selection, so the
    // selection is put back before its cell is scrolled into view.
    matrix->selectCellAtColumn(m_templates.selectionIndex());
    showCurrentCell();
    reloadPreviewStrips();
}

// Registering a strip twice has no effect, so it is reloaded once per change. Strips are held by
// guarded pointers: a deleted one turns null, and reloadPreviewStrips() sweeps it out.
void QVTemplateEditorController::registerPreviewStrip(platform::View *strip)
{
    for (const QPointer<platform::View> &known : std::as_const(m_previewStrips))
        if (known == strip)
            return;
    m_previewStrips.append(strip);
}

void QVTemplateEditorController::reloadPreviewStrips()
{
    // A reload may take a strip away: walk a copy.
    const QList<QPointer<platform::View>> strips = m_previewStrips;
    for (const QPointer<platform::View> &strip : strips)
        if (auto *preview = dynamic_cast<QVTemplatePreview *>(strip.data()))
            preview->reload();
    m_previewStrips.removeAll(QPointer<platform::View>());
}

void QVTemplateEditorController::showCurrentCell()
{
    QVTemplateMatrix *matrix = m_matrix.data();
    platform::ClipView *clip = m_matrixScroll ? m_matrixScroll->contentView() : nullptr;
    if (!matrix || !clip || matrix->selectedColumn() < 0)
        return;
    const QRectF cell = matrix->cellFrame(matrix->selectedColumn());
    const QRectF visible = clip->documentVisibleRect();
    if (cell.left() >= visible.left() && cell.right() <= visible.right())
        return;
    // Scrolls no further than needed. With 0 to 400 visible and a cell from 380 to 480, x becomes
    // 480 - 400 = 80, which puts the cell at the right edge; a cell beyond the left edge is
    // brought to the left edge.
    const double x = cell.right() > visible.right() ? cell.right() - visible.width() : cell.left();
    clip->scrollToPoint(QPointF(std::max(0.0, x), visible.top()));
}

void QVTemplateEditorController::invoiceImageChanged(const void *sender)
{
    QVTemplateMatrix *matrix = m_matrix.data();
    // The strips follow every cover change, of this document's templates or not.
    reloadPreviewStrips();
    if (!matrix || !sender)
        return;
    const platform::ObjectList &arranged = m_templates.arrangedObjects();
    // The sender is a bare address and is only compared, never read through. The object used below
    // comes from the list itself, and a sender that is not in it ends the work here.
    int index = -1;
    for (int i = 0; i < arranged.size() && index < 0; ++i)
        if (static_cast<const void *>(arranged.at(i)) == sender)
            index = i;
    auto *changed = index >= 0 ? dynamic_cast<FHInvoiceTemplateClass *>(arranged.at(index)) : nullptr;
    if (!changed)
        return;
    // The matrix may have fewer columns than the list has templates, because it is rebuilt only
    // while the editor is in a window.
    if (index < 0 || index >= matrix->numberOfColumns())
        return;
    matrix->cellAtColumn(index)->setImage(changed->coverImage());
    matrix->cellAtColumn(index)->setTitle(changed->valueForKey(QStringLiteral("name")).toString());
    matrix->setNeedsDisplay(true);
}

QVTemplateMatrix *QVTemplateEditorController::templateMatrix() const
{
    return m_matrix.data();
}

bool QVTemplateEditorController::isDeleteButtonEnabled() const
{
    return m_delButton && !m_delButton->disabled();
}

void QVTemplateEditorController::hideAddMenu()
{
    if (m_addTemplateMenu)
        m_addTemplateMenu->hide();
}

bool QVTemplateEditorController::animationsEnabled() const
{
    QVTemplateEditorInspector *panel = inspector();
    return panel && panel->animationsEnabled();
}

void QVTemplateEditorController::setAnimationsEnabled(bool on)
{
    if (QVTemplateEditorInspector *panel = inspector())
        panel->setAnimationsEnabled(on);
}

// Works as a switch: a visible panel is closed, a hidden one is opened for this editor.
void QVTemplateEditorController::showColors(QObject *)
{
    QColorDialog *panel = QVTemplateColorView::colorPanel();
    if (panel->isVisible()) {
        panel->close();
        return;
    }
    // A well clicked earlier would otherwise go on taking the colours. With the client cleared,
    // they go to the target set below and from there to setColor().
    QVTemplateColorView::clearPanelClient();
    QPointer<QVTemplateEditorController> self(this);
    QVTemplateColorView::setPanelTarget(this, [self](const platform::Color &color) {
        if (self)
            self->setColor(color);
    });
    panel->show();
    panel->raise();
}

// The colour goes to whatever has the keyboard focus in the canvas's window, if that is a text or
// shape container; with another responder, or without a window, nothing happens. changeFont()
// differs: it goes by the element selected on the canvas.
void QVTemplateEditorController::setColor(const platform::Color &color)
{
    FHInvoiceTemplateView *canvas = templateView();
    platform::Window *window = canvas ? canvas->window() : nullptr;
    platform::Responder *responder = window ? window->firstResponder() : nullptr;
    if (auto *text = dynamic_cast<FHDraggableTextViewContainer *>(responder))
        text->setColor(color);
    else if (auto *shape = dynamic_cast<FHDraggableShapeContainer *>(responder))
        shape->setColor(color);
}

// One panel serves all controllers. It is made only when create is true, so that hideFonts() can
// ask for it without bringing it into being. If the panel has been deleted, the guarded pointer is
// null and the next request makes a new one.
QFontDialog *QVTemplateEditorController::fontPanel(bool create)
{
    static QPointer<QFontDialog> panel;
    if (!panel && create) {
        panel = new QFontDialog();
        panel->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    }
    return panel.data();
}

void QVTemplateEditorController::showFonts(QObject *)
{
    QFontDialog *panel = fontPanel(true);
    if (panel->isVisible()) {
        panel->close();
        return;
    }
    // The panel's fonts go to the selected element of the canvas shown last.
    QObject::disconnect(panel, &QFontDialog::currentFontChanged, nullptr, nullptr);
    QPointer<QVTemplateEditorController> self(this);
    // The controller is given as the receiver, so the connection ends with it.
    QObject::connect(panel, &QFontDialog::currentFontChanged, this, [self](const QFont &font) {
        if (self)
            self->changeFont(font);
    });
    panel->show();
    panel->raise();
}

void QVTemplateEditorController::changeFont(const QFont &font)
{
    FHInvoiceTemplateView *canvas = templateView();
    FHDraggableContainer *selected = canvas ? canvas->selectedElementView() : nullptr;
    if (!selected)
        return;
    // Qt reports -1 as the point size of a font whose size was set in pixels; 12 is used then.
    const double size = font.pointSizeF() > 0 ? font.pointSizeF() : 12;
    // The function ignores the font it is handed and answers with the panel's, so the whole font
    // is replaced and not just one trait of it.
    selected->changeFont([font, size](const platform::Font &) { return platform::Font::fromQFont(font, size); });
}

void QVTemplateEditorController::hideFonts(QObject *)
{
    if (QFontDialog *panel = fontPanel(false))
        if (panel->isVisible())
            panel->hide();
}

void QVTemplateEditorController::hideColors(QObject *)
{
    if (QVTemplateColorView::colorPanelExists() && QVTemplateColorView::colorPanel()->isVisible())
        QVTemplateColorView::colorPanel()->hide();
}

// ---- Observation ------------------------------------------------------------------

void QVTemplateEditorController::templatesChanged(const QString &keyPath)
{
    // Changes are dropped while the editor is disabled; enable() makes up for them by running
    // through all three key paths.
    if (!m_enabled)
        return;
    if (keyPath == QLatin1String("arrangedObjects.@count")) {
        m_deleteButtonEnabled = m_templates.arrangedObjects().size() >= 2 && !m_templates.selectedObjects().isEmpty();
        if (m_delButton)
            m_delButton->setDisabled(!m_deleteButtonEnabled);
        if (QVTemplateEditorInspector *panel = inspector())
            panel->setDeleteEnabled(m_deleteButtonEnabled);
        return;
    }
    if (keyPath == QLatin1String("arrangedObjects")) {
        // Rebuilt only while the editor is shown; the next change catches up.
        if (m_view && m_view->window())
            updateTemplateMatrix();
        return;
    }
    if (keyPath != QLatin1String("selectedObjects"))
        return;
    ++m_selectionChanges;
    // The guard tells whether the controller still exists after the reloads below; without it, the
    // steps that follow could run on a destroyed object.
    QPointer<QVTemplateEditorController> guard(this);
    if (FHInvoicePagesTableView *list = pagesTableView()) {
        list->reloadData();
        // A newly shown template starts at its first page; -1 stands for no row when there is no
        // template or the list has no rows.
        list->selectRow(currentTemplate() && list->numberOfRows() > 0 ? 0 : -1, false);
    }
    if (FHInvoiceTemplateView *canvas = templateView())
        canvas->reloadAllSubviews();
    if (!guard)
        return;
    if (FHInvoiceElementsView *palette = elementsView())
        palette->updateAllActiveItems();
    updateInterface();
    // The matrix has no columns until the editor has been shown in a window, and then there is no
    // cell to select.
    if (m_matrix && m_matrix->numberOfColumns() > 0) {
        m_matrix->selectCellAtColumn(m_templates.selectionIndex());
        showCurrentCell();
        updateInterface();
    }
    // The headers table may still hold an element of the template shown before, so it is emptied
    // with each selection change.
    setHeadersTableElement(nullptr);
}

void QVTemplateEditorController::disable()
{
    m_enabled = false;
}

// Ends the editor's work on its document. Unlike disable(), this cannot be undone: enable(),
// reload() and refreshData() return at once from here on. The canvas drops its views while their
// templates still exist, and only then is the list emptied.
void QVTemplateEditorController::tearDown()
{
    disable();
    m_tornDown = true;
    if (FHInvoiceTemplateView *canvas = templateView())
        canvas->removeAllSubviews();
    // The templates go with their context: a last paint of the canvas, of
    // the page list or of a screen's strip, while the window is still
    // about, must find none.
    m_templates.setManagedObjectContext(nullptr);
    // Called directly, because the change the emptied list has just announced is ignored while the
    // editor is disabled.
    reloadPreviewStrips();
}

void QVTemplateEditorController::enable()
{
    if (m_enabled || m_tornDown)
        return;
    // Set before the calls below, which would otherwise return at once. They follow the order the
    // list itself uses, with the matrix before the selection.
    m_enabled = true;
    // What changed while the editor looked away arrives as one refetch.
    templatesChanged(QStringLiteral("arrangedObjects.@count"));
    templatesChanged(QStringLiteral("arrangedObjects"));
    templatesChanged(QStringLiteral("selectedObjects"));
}

// Takes up a changed page size and refreshes the inspector. The list of templates is not fetched
// again; refreshData() does that.
void QVTemplateEditorController::reload()
{
    if (m_tornDown)
        return;
    if (FHInvoiceTemplateView *canvas = templateView())
        canvas->reloadPageSize();
    updateInterface();
}

// Brings the whole editor up to date with the store. The page list and the canvas are reloaded by
// hand, because rearrangeObjects() announces no selection change and so does not cause it.
void QVTemplateEditorController::refreshData()
{
    if (m_tornDown)
        return;
    m_templates.rearrangeObjects();
    if (FHInvoicePagesTableView *list = pagesTableView())
        list->reloadData();
    if (FHInvoiceTemplateView *canvas = templateView())
        canvas->reloadAllSubviews();
    updateInterface();
}

void QVTemplateEditorController::nameChanged(const QString &name)
{
    if (FHInvoiceTemplateClass *current = currentTemplate())
        current->setName(name);
}

// Called with the column clicked in the matrix. A valid one sets the list's selection, and the
// views follow from there. One without a template beeps and puts the matrix back on the template
// that is still selected.
void QVTemplateEditorController::templateSelectionDidChange(int index)
{
    if (index >= 0 && index < m_templates.arrangedObjects().size()) {
        m_templates.setSelectionIndex(index);
        return;
    }
    beep();
    if (m_matrix)
        m_matrix->selectCellAtColumn(m_templates.selectionIndex());
}

void QVTemplateEditorController::beep() const
{
    if (platform::Application *application = platform::Application::existing())
        application->beep();
}

// ---- Template management -------------------------------------------------------------

FHInvoiceTemplateClass *QVTemplateEditorController::templateWithName(const QString &name) const
{
    // Names need not be unique: the first match in list order is returned.
    for (platform::ManagedObject *object : m_templates.arrangedObjects())
        if (object && object->valueForKey(QStringLiteral("name")).toString() == name)
            return dynamic_cast<FHInvoiceTemplateClass *>(object);
    return nullptr;
}

QString QVTemplateEditorController::newTemplateName() const
{
    const QString base = platform::localized(QStringLiteral("New Template"));
    QString candidate = base;
    // Tries the bare name first and then adds numbers from 1 upwards. With "New Template" and "New
    // Template 1" taken, the result is "New Template 2". Only the list is searched, so a template
    // inserted but not yet fetched into it does not count.
    for (int n = 1; templateWithName(candidate); ++n)
        candidate = QStringLiteral("%1 %2").arg(base).arg(n);
    return candidate;
}

QSizeF QVTemplateEditorController::defaultTemplateSizeForPaper(const QSizeF &paper)
{
    // Written as a negated comparison so that NaN is caught as well. Paper of 595 x 842 is kept,
    // while 99 x 500 gives 612 x 792, since one side that is too short is enough.
    if (!(paper.width() >= 100) || !(paper.height() >= 100))
        return QSizeF(612, 792);
    return paper;
}

QSizeF QVTemplateEditorController::getDefaultTemplateSize() const
{
    return defaultTemplateSizeForPaper(templatePrintInfo().paperSize());
}

// The document's own settings come first, and the shared ones serve where it has none or there is
// no document. The result is returned by value, so runPageLayout() and print() can adjust it for
// their job.
platform::PrintInfo QVTemplateEditorController::templatePrintInfo() const
{
    const std::optional<platform::PrintInfo> own = m_document ? m_document->templatePrintInfo() : std::nullopt;
    return own.value_or(platform::PrintInfo::sharedPrintInfo());
}

// Opens a group on the document's database if that works on the list's context, else on the
// context's undo manager; with neither, nothing happens. Each call needs a matching endUndoGroup()
// with the document and context unchanged, because the choice is made again there.
void QVTemplateEditorController::beginUndoGroup(const QString &name)
{
    QVDatabase *database = m_document ? m_document->database() : nullptr;
    if (database && database->context() == managedObjectContext()) {
        database->beginUndoGroupingWithName(name);
        return;
    }
    platform::Context *context = managedObjectContext();
    if (platform::UndoManager *undo = context ? context->undoManager() : nullptr) {
        // Changes are recorded when they are processed. Processing them before the group opens
        // keeps earlier work out of it.
        context->processPendingChanges();
        undo->beginUndoGrouping();
        if (!name.isEmpty())
            undo->setActionName(name);
    }
}

void QVTemplateEditorController::endUndoGroup()
{
    QVDatabase *database = m_document ? m_document->database() : nullptr;
    if (database && database->context() == managedObjectContext()) {
        database->endUndoGrouping();
        return;
    }
    platform::Context *context = managedObjectContext();
    if (platform::UndoManager *undo = context ? context->undoManager() : nullptr) {
        // Processed before the group closes; changes still pending would otherwise be recorded
        // outside it and not be undone with the rest.
        context->processPendingChanges();
        undo->endUndoGrouping();
    }
}

void QVTemplateEditorController::addNewTemplate()
{
    platform::Context *context = managedObjectContext();
    if (!context)
        return;
    beginUndoGroup(QStringLiteral("Add Template"));
    auto *created = dynamic_cast<FHInvoiceTemplateClass *>(
        context->insertNewObjectForEntityForName(FHInvoiceTemplateClass::EntityName));
    if (created) {
        created->setName(newTemplateName());
        created->updateAfterInsert();
        // Set after updateAfterInsert(), so that the size of the paper is the one that stands.
        created->setValueForKey(FHGeometry::stringFromSize(getDefaultTemplateSize()), QStringLiteral("size"));
    }
    // The group is closed even when nothing was created, since an open one would swallow the edits
    // that follow.
    endUndoGroup();
    if (!created)
        return;
    // The list must fetch the new template before it can be selected, because setSelectedObjects()
    // drops objects it does not hold. Selecting it then loads it into the canvas.
    m_templates.rearrangeObjects();
    m_templates.setSelectedObjects({created});
    auto &center = platform::NotificationCenter::defaultCenter();
    center.postNotificationName(FHTemplateNotifications::PreviewImageNeedsUpdate, nullptr);
    center.postNotificationName(FHTemplateNotifications::NeedsReloadInvoiceStylesMenu, nullptr);
}

void QVTemplateEditorController::duplicate()
{
    FHInvoiceTemplateClass *source = currentTemplate();
    platform::Context *context = managedObjectContext();
    if (!source || !context)
        return;
    // The empty name leaves the step without an action name where the group is opened on the undo
    // manager directly.
    beginUndoGroup(QString());
    FHInvoiceTemplateClass *copy = source->getCopy();
    if (copy)
        copy->setName(QStringLiteral("%1 copy").arg(source->name()));
    // The copy is processed, fetched and selected while the group is still open, so that writes
    // this causes belong to the same undo step as the copy.
    context->processPendingChanges();
    m_templates.rearrangeObjects();
    if (copy)
        m_templates.setSelectedObjects({copy});
    platform::NotificationCenter::defaultCenter().postNotificationName(
        FHTemplateNotifications::NeedsReloadInvoiceStylesMenu, nullptr);
    context->processPendingChanges();
    endUndoGroup();
}

void QVTemplateEditorController::removeTemplate()
{
    // The last template cannot be deleted.
    if (m_templates.arrangedObjects().size() == 1) {
        beep();
        return;
    }
    FHInvoiceTemplateClass *current = currentTemplate();
    if (!current)
        return;
    // Remembers which template to select afterwards: the one before the deleted template. Deleting
    // index 2 gives 1. Deleting index 0 gives -1, which deleteTemplateAfterCheck() raises to 0,
    // the new first template.
    m_ind = m_templates.selectionIndex() - 1;
    if (current->relatedObjectCount(QStringLiteral("invoices")) > 0) {
        auto *alert = new platform::Alert();
        alert->setMessageText(platform::localized(QStringLiteral("Deleting Template")));
        alert->setInformativeText(
            platform::localized(QStringLiteral("Some invoices use selected template. Are you sure you want to delete it?")));
        alert->addButtonWithTitle(platform::localized(QStringLiteral("Delete")));
        alert->addButtonWithTitle(platform::localized(QStringLiteral("Cancel")));
        // The answer comes later, when the controller may be gone, so the callback goes through a
        // guard. The alert is released there on either answer.
        QPointer<QVTemplateEditorController> guard(this);
        FHInvoiceTemplateView *canvas = templateView();
        alert->beginSheetModalForWindow(canvas ? canvas->window() : nullptr, [guard, alert](int response) {
            alert->deleteLater();
            if (guard && response == platform::Alert::FirstButtonReturn)
                guard->deleteTemplateAfterCheck();
        });
        return;
    }
    deleteTemplateAfterCheck();
}

// The elements are deleted while their page still exists, then the page itself. A null page, or
// one without a context, is left alone.
void QVTemplateEditorController::deletePage(FHInvoiceTemplatePageClass *page)
{
    platform::Context *context = page ? page->managedObjectContext() : nullptr;
    if (!context)
        return;
    page->deleteElements();
    context->deleteObject(page);
    context->processPendingChanges();
}

void QVTemplateEditorController::deleteTemplateAfterCheck()
{
    // Taken from the selection when this runs, which after a question is the moment of the answer.
    FHInvoiceTemplateClass *doomed = currentTemplate();
    platform::Context *context = managedObjectContext();
    if (!doomed || !context)
        return;
    // Collected before the deletion, because afterwards the template can no longer be asked for
    // its invoices.
    const platform::ObjectList invoices = doomed->relatedObjects(QStringLiteral("invoices"));
    for (FHInvoiceTemplatePageClass *page : doomed->getSortedPages())
        deletePage(page);
    // The canvas lets go of the template's views before it goes.
    if (FHInvoiceTemplateView *canvas = templateView())
        canvas->removeAllSubviews();
    // The list lets go before the object is deleted, so that the views it refreshes do not meet a
    // deleted template. Until the remembered index is set below, the first template left is
    // selected.
    m_templates.removeObject(doomed);
    context->deleteObject(doomed);
    context->processPendingChanges();
    m_templates.rearrangeObjects();
    platform::NotificationCenter::defaultCenter().postNotificationName(
        FHTemplateNotifications::NeedsReloadInvoiceStylesMenu, nullptr);
    // Whoever watches these invoices is told that their template has changed. Invoices deleted in
    // the meantime are passed over.
    for (platform::ManagedObject *invoice : invoices)
        if (invoice && !invoice->isDeleted())
            invoice->didChangeValueForKey(QStringLiteral("template"));
    // Turns the -1 left by deleting the first template into 0.
    if (m_ind < 0)
        ++m_ind;
    if (m_ind >= 0 && m_ind < m_templates.arrangedObjects().size())
        m_templates.setSelectionIndex(m_ind);
}

// Deletes any template of the list, not just the selected one, and asks no question itself. The
// call is refused when it would leave the list empty or when the template is not in it.
void QVTemplateEditorController::deleteTemplateFromPreview(FHInvoiceTemplateClass *doomed)
{
    platform::Context *context = managedObjectContext();
    if (!doomed || !context || m_templates.arrangedObjects().size() < 2
        || !m_templates.arrangedObjects().contains(doomed))
        return;
    const bool wasSelected = m_templates.selectedObjects().contains(doomed);
    // Keeps the deleted template's place, so that the one moving up into it gets selected; -1
    // means the selection is not concerned.
    int k = wasSelected ? int(m_templates.arrangedObjects().indexOf(doomed)) : -1;
    // The canvas has views of this template only if it is the selected one; they must be gone
    // before the template is.
    if (wasSelected)
        if (FHInvoiceTemplateView *canvas = templateView())
            canvas->removeAllSubviews();
    beginUndoGroup(platform::localized(QStringLiteral("Delete Template")));
    QVDatabase *database = m_document ? m_document->database() : nullptr;
    if (database && database->context() == context) {
        database->deleteObject(doomed);
    } else {
        const platform::ObjectList invoices = doomed->relatedObjects(QStringLiteral("invoices"));
        m_templates.removeObject(doomed);
        context->deleteObject(doomed);
        context->processPendingChanges();
        // Read after the template has left the list, so it is one that stays; the check for two
        // templates above makes sure there is one. The invoices are moved over to it within the
        // same undo group.
        platform::ManagedObject *first = m_templates.arrangedObjects().value(0);
        for (platform::ManagedObject *invoice : invoices)
            if (invoice && !invoice->isDeleted())
                invoice->setRelatedObject(first, QStringLiteral("template"));
    }
    endUndoGroup();
    m_templates.rearrangeObjects();
    if (wasSelected) {
        const int n = int(m_templates.arrangedObjects().size());
        // The place may lie past the end now. Of 4 templates, deleting index 3 leaves n = 3 and
        // selects 2, while deleting index 1 keeps 1, the template that followed.
        if (k >= n)
            k = n - 1;
        m_templates.setSelectionIndex(k);
    }
}

void QVTemplateEditorController::choosePages(int tag, bool selected)
{
    FHInvoiceTemplateView *canvas = templateView();
    FHInvoiceTemplateClass *current = canvas ? canvas->selectedTemplate() : nullptr;
    if (!current)
        return;
    if (selected)
        current->removePageWithTag(tag);
    else
        current->addPageWithTag(tag);
}

void QVTemplateEditorController::addPage()
{
    FHInvoiceTemplateView *canvas = templateView();
    FHInvoiceTemplateClass *current = canvas ? canvas->selectedTemplate() : nullptr;
    if (!current)
        return;
    FHInvoiceTemplatePageClass *page = canvas->selectedPage();
    // Asks for the tag after that of the selected page: 3 when page 2 is selected, and 1 when no
    // page is.
    current->addPageWithTag(page ? int(page->tag()) + 1 : 1);
}

// These are the names the stock commands of the Add Template menu pass on. A stock template that
// is added or renamed has to be changed here, in its command and in the menu table.
QStringList QVTemplateEditorController::stockTemplateNames()
{
    return {QStringLiteral("Blue Simple"), QStringLiteral("Sky"), QStringLiteral("Time"), QStringLiteral("Rainbow"),
            QStringLiteral("Wave")};
}

// Copies a stock template with its pages, elements, columns and rows into the editor's context and
// selects it. Returns null when there is no context, no stock store or no template of that name,
// or when the copy fails.
FHInvoiceTemplateClass *QVTemplateEditorController::importTemplateNamed(const QString &name)
{
    platform::Context *target = managedObjectContext();
    const QString stock = FHStockTemplates::storePath(FHStockTemplates::TemplatesStoreName);
    if (!target || stock.isEmpty())
        return nullptr;
    // The installed store is never opened: a private copy is brought to the
    // current model and read, and removed afterwards.
    const QString copyPath = ZVFunctions::generateTemporaryFilePath();
    FHInvoiceTemplateClass *created = nullptr;
    if (QFile::copy(stock, copyPath)) {
        // The copied file takes over the permissions of its source, and a read-only one could not
        // be upgraded in place.
        QFile::setPermissions(copyPath, QFile::ReadOwner | QFile::WriteOwner);
        const std::unique_ptr<ZVVersionManager> manager = ZVVersionManager::documentFormatManager();
        const QUrl url = QUrl::fromLocalFile(copyPath);
        manager->upgradeToTheLatestVersionURL(url);
        // The source context lives only within this block, so it is closed before its files are
        // removed below.
        if (std::unique_ptr<platform::Context> source = manager->managedObjectContextForURL(url)) {
            platform::ManagedObject *found = nullptr;
            platform::StoreError error;
            const platform::ObjectList stockTemplates =
                source->executeFetchRequest(platform::FetchRequest(FHInvoiceTemplateClass::EntityName), &error);
            for (platform::ManagedObject *object : stockTemplates)
                if (object && object->valueForKey(QStringLiteral("name")).toString() == name) {
                    found = object;
                    break;
                }
            if (found) {
                // The objects are copied one by one and tied together here: each page to the new
                // template, each element to its page, and columns and rows to their element. A
                // further kind of related object would need a step of its own.
                created = dynamic_cast<FHInvoiceTemplateClass *>(ZVVersionManager::copyObject(found, target));
                for (platform::ManagedObject *page : found->relatedObjects(QStringLiteral("pages"))) {
                    platform::ManagedObject *pageCopy = ZVVersionManager::copyObject(page, target);
                    if (!pageCopy || !created)
                        continue;
                    pageCopy->setRelatedObject(created, QStringLiteral("template"));
                    for (platform::ManagedObject *element : page->relatedObjects(QStringLiteral("elements"))) {
                        platform::ManagedObject *elementCopy = ZVVersionManager::copyObject(element, target);
                        if (!elementCopy)
                            continue;
                        elementCopy->setRelatedObject(pageCopy, QStringLiteral("page"));
                        // Columns and rows are handled alike: the key names both the relation read
                        // from the original and the one filled on the copy.
                        for (const char *key : {"columns", "rows"})
                            for (platform::ManagedObject *record : element->relatedObjects(QString::fromLatin1(key)))
                                if (platform::ManagedObject *recordCopy = ZVVersionManager::copyObject(record, target))
                                    elementCopy->addRelatedObject(recordCopy, QString::fromLatin1(key));
                    }
                }
                target->processPendingChanges();
            }
        }
    }
    // SQLite may leave these side files next to a store. They are removed with it, and also when
    // the import failed, since this runs on every path once a copy was tried.
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
        QFile::remove(copyPath + suffix);
    if (!created)
        return nullptr;
    if (m_document)
        m_document->refreshSidebar();
    // Fetched first and selected second, because only templates in the list can be selected. The
    // canvas then shows the new template before its thumbnails are drawn.
    m_templates.rearrangeObjects();
    m_templates.setSelectedObjects({created});
    // The stock pages come without thumbnails: the page list and the
    // template pickers show them at once.
    if (FHInvoiceTemplateView *canvas = templateView())
        canvas->updateAllPreviewImages();
    platform::NotificationCenter::defaultCenter().postNotificationName(
        FHTemplateNotifications::NeedsReloadInvoiceStylesMenu, nullptr);
    return created;
}

// ---- Page layout and printing --------------------------------------------------------

void QVTemplateEditorController::runPageLayout(QObject *)
{
    // The sheet offers the paper of the template shown, whatever paper was
    // last chosen for another one; the rest of the settings are the
    // document's (or the shared ones while it has none).
    platform::PrintInfo info = templatePrintInfo();
    FHInvoiceTemplateView *canvas = templateView();
    if (FHInvoiceTemplateClass *shown = canvas ? canvas->selectedTemplate() : nullptr) {
        const QSizeF paper = shown->pageSize();
        if (paper.width() > 0 && paper.height() > 0) {
            // The orientation follows from the shape: 792 x 612 is landscape, 612 x 792 is
            // portrait, and a square page counts as portrait.
            info.setOrientation(paper.width() > paper.height() ? platform::PrintInfo::Orientation::Landscape
                                                               : platform::PrintInfo::Orientation::Portrait);
            info.setPaperSize(paper);
        }
    }
    auto *panel = new platform::PageLayoutPanel(this);
    // The sheet answers after this function has returned, so both the controller and the panel are
    // reached through guards.
    QPointer<QVTemplateEditorController> guard(this);
    QPointer<platform::PageLayoutPanel> panelGuard(panel);
    panel->beginSheetWithPrintInfo(info, canvas ? canvas->window() : nullptr, [guard, panelGuard](int response) {
        if (!panelGuard)
            return;
        // Read before the panel is given up, and for Cancel too, since the panel is released on
        // either answer.
        const platform::PrintInfo chosen = panelGuard->printInfo();
        panelGuard->deleteLater();
        // Cancel leaves the template, and so the sheets its invoices are
        // laid out on, as they were.
        if (!guard || response != platform::PageLayoutPanel::OK)
            return;
        // Stored first, because pageLayoutChanged() reads the paper back through
        // templatePrintInfo().
        if (guard->m_document)
            guard->m_document->setTemplatePrintInfo(chosen);
        guard->pageLayoutChanged();
    });
}

void QVTemplateEditorController::pageLayoutChanged()
{
    FHInvoiceTemplateView *canvas = templateView();
    FHInvoiceTemplateClass *current = canvas ? canvas->selectedTemplate() : nullptr;
    const QSizeF paper = templatePrintInfo().paperSize();
    // Paper without a positive width and height, NaN included, must not become the size of the
    // template.
    if (!current || !(paper.width() > 0) || !(paper.height() > 0))
        return;
    // The size is kept as text under this key, as in addNewTemplate(). It is written before the
    // holder is resized and the thumbnails are redrawn, so that both work with the new page.
    current->setValueForKey(FHGeometry::stringFromSize(paper), QStringLiteral("size"));
    if (FHInvoiceTemplateResizingView *holder = holderView())
        holder->needsResize();
    canvas->updateAllPreviewImages();
}

void QVTemplateEditorController::print()
{
    FHInvoiceTemplateView *canvas = templateView();
    if (!canvas)
        return;
    // The document's settings, or a copy of the shared ones that is not kept.
    // The page goes whole onto one sheet, as an invoice of the template does:
    // edge to edge where the job reaches, made smaller only to fit what the
    // printer reaches, in the middle of the sheet.
    platform::PrintInfo info = templatePrintInfo();
    info.setTopMargin(0);
    info.setRightMargin(0);
    info.setBottomMargin(0);
    info.setLeftMargin(0);
    info.setHorizontallyCentered(true);
    info.setVerticallyCentered(true);
    platform::PrintOperation operation(canvas, info);
    // Taken once before the job and copied into the layout function, so that each layout starts
    // from the same page size.
    const QRectF page = canvas->bounds();
    // Laid out again for the paper and printer chosen in the panel, which may
    // be another than the template's.
    // The page is the one sheet of the job: its page numbers say so.
    QPointer<FHInvoiceTemplateView> printed(canvas);
    operation.setLayOut([page, printed](platform::PrintOperation &job) {
        // The area depends on the printer and paper chosen. An empty page or area cannot be
        // scaled, and the layout reports failure before it divides.
        const QRectF area = job.printableRect();
        if (!(page.width() > 0) || !(page.height() > 0) || !(area.width() > 0) || !(area.height() > 0))
            return false;
        platform::PrintInfo &paper = job.printInfo();
        // The smaller ratio keeps the whole page on the sheet in its proportions. A page of 612 x
        // 792 on an area of 576 x 756 gives 0.941 across and 0.955 down, so 0.941 is used.
        paper.setScalingFactor(std::min(area.width() / page.width(), area.height() / page.height()));
        paper.setHorizontallyCentered(true);
        paper.setVerticallyCentered(true);
        job.setPageRects({page});
        if (printed)
            printed->setPrintedPage(1, 1);
        return true;
    });
    // Takes back the page numbers set for the job, so that the canvas does not keep them on the
    // screen. The canvas is reached through the guard, as in the layout function.
    operation.setRestore([printed] {
        if (printed)
            printed->setPrintedPage(0, 0);
    });
    // The job is named after the template, as an invoice's after its number.
    if (FHInvoiceTemplateClass *shown = canvas->selectedTemplate())
        operation.setJobTitle(shown->valueForKey(QStringLiteral("name")).toString());
    operation.setPanelParent(canvas->window());
    operation.runOperation();
}
