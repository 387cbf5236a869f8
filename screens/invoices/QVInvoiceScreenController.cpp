/*
 * Builds and runs the tabbed screen that the invoices and the recurring screens share: a title bar
 * over the grid, the table, the invoice page and the template editor. buildScreen() lays the views
 * out and keeps them in Parts, where the other methods look them up. The identifier of the shown
 * tab then steers commands, reloads, selection and drag data. The invoice page can come late, made
 * on the first call of page(). The document, its template editor and its status bar are looked up
 * again at each use and may be missing, so a null there ends the work quietly.
 */
#include "screens/invoices/QVInvoiceScreenController.h"

#include "app/QVDocument.h"
#include "app/QVGlobal.h"
#include "app/QVGroupsController.h"
#include "app/QVStatusBarController.h"
#include "app/QVStatusBarSearchButton.h"
#include "app/QVStatusBarView.h"
#include "kit/QVBackButton.h"
#include "kit/QVEditCommands.h"
#include "kit/QVFlippedView.h"
#include "kit/QVPreviousNextButtons.h"
#include "kit/QVTableView.h"
#include "kit/QVViewButton.h"
#include "kit/ZVAction.h"
#include "kit/ZVConvert.h"
#include "kit/ZVGridList.h"
#include "kit/ZVLabel.h"
#include "model/QVDatabase.h"
#include "model/QVInvoice.h"
#include "model/QVItem.h"
#include "model/QVProject.h"
#include "platform/foundation/Pasteboard.h"
#include "platform/foundation/StringTable.h"
#include "platform/services/Workspace.h"
#include "platform/store/StoreValues.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/TabView.h"
#include "platform/ui/View.h"
#include "screens/invoices/QVInvoiceGridScrollView.h"
#include "screens/invoices/QVInvoiceGridViewTitle.h"
#include "screens/invoices/QVInvoiceScreenGridView.h"
#include "screens/invoices/QVInvoiceScreenPage.h"
#include "screens/invoices/QVInvoiceScreenTableView.h"
#include "screens/invoices/QVInvoiceScreenTitleView.h"
#include "screens/invoices/QVInvoiceView.h"
#include "templates/FHInvoiceTemplateView.h"
#include "templates/QVTemplateEditorController.h"
#include "templates/QVTemplatePreview.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QUrl>
#include <algorithm>

using platform::localized;
using platform::StoreValues;

namespace {

// Taken off the top of the screen's frame: of 600 points of height the tabs keep 567.
constexpr double ScreenTitleHeight = 33;
// Measured from the right edge of the title bar: in a frame 900 points wide the band starts at x =
// 693.
constexpr double ScreenEditorTopWidth = 207;
// The template editor's tab, as window restoration numbers the tabs.
constexpr int TemplateEditorTabIndex = 3;

// A view of a tab whose real content is made by another part of the window
// (the template editor) or is not there.
class PlaceholderTab : public platform::View {
public:
    using platform::View::View;
};

} // namespace

// The screen's views (the interface file's objects) both screens lay out.
class QVInvoiceScreenController::Parts {
public:
    // The guarded pointers own nothing. They turn null when their view is deleted elsewhere, which
    // is why the methods test them before use.
    QPointer<platform::View> root;
    QPointer<QVInvoiceScreenTitleView> title;
    QPointer<platform::TabView> tabView;
    QPointer<QVInvoiceGridScrollView> gridScrollView;
    QPointer<QVInvoiceGridViewTitle> gridTitle;
    QPointer<QVInvoiceScreenGridView> grid;
    QPointer<QVInvoiceScreenTableView> table;
    QPointer<QVInvoiceScreenPage> page;
    // Set only when the page is to be made late. page() empties it on its first use, so the
    // factory runs once at most.
    std::function<QVInvoiceScreenPage *()> makePage;
    // First the placeholder added by buildScreen(), later the editor's own view once
    // placeTemplateEditor() has put it into the tab.
    QPointer<platform::View> editorTab;
    QPointer<platform::View> editorTopView;
    // Has two possible owners: the superview while it stands in one, otherwise this screen, whose
    // destructor then deletes it.
    QPointer<QVTemplatePreview> templatePreview;
    // Held here because the menu must outlive the click that opened it, and because
    // addShapeWithTag() has to reach it to end its tracking.
    std::unique_ptr<platform::Menu> shapesMenu;
    // Set by the first ensureAwake(); later calls then do nothing.
    bool listsAwake = false;
};

// ---- Creation -------------------------------------------------------------------------

QVInvoiceScreenController::QVInvoiceScreenController(QObject *parent)
    : QVController(parent), m_parts(std::make_unique<Parts>())
{
}

// Both steps go through guarded pointers, so views that died before the controller are passed
// over.
QVInvoiceScreenController::~QVInvoiceScreenController()
{
    // The grid must not tell a controller that is going.
    if (m_parts->grid && m_parts->grid->selectionChangedActions())
        m_parts->grid->selectionChangedActions()->clearActions();
    // The strip is the bar's while it stands there; otherwise it is ours.
    if (m_parts->templatePreview && !m_parts->templatePreview->superview())
        delete m_parts->templatePreview.data();
}

// Title, grid and table must not be null, as they are used without a test; a null page is allowed
// and leaves a placeholder in its tab. The order in which the tabs are added matters: grid 0,
// table 1, invoice 2, editor 3. TemplateEditorTabIndex relies on the last of these, so a tab put
// in before the editor has to change that constant too.
void QVInvoiceScreenController::buildScreen(QVInvoiceScreenTitleView *title, QVInvoiceScreenGridView *grid,
                                            QVInvoiceScreenTableView *table, QVInvoiceScreenPage *page)
{
    Parts &v = *m_parts;
    const QRectF frame = screenFrame();
    // Laid out from the top: the title bar above the tabs.
    v.root = new QVFlippedView(frame);
    // The frame is only the size to start from; the masks set here and below let the views follow
    // when the root is resized.
    v.root->setAutoresizingMask(platform::View::WidthSizable | platform::View::HeightSizable);

    v.title = title;
    // The title bar stretches sideways but keeps its height, while the tab view below takes up the
    // change in height.
    title->setAutoresizingMask(platform::View::WidthSizable | platform::View::MaxYMargin);
    v.root->addSubview(title);

    // With the 900 by 600 frame this is y = 33 and a height of 567, so the tabs start right where
    // the title bar ends.
    v.tabView = new platform::TabView(QRectF(0, ScreenTitleHeight, frame.width(), frame.height() - ScreenTitleHeight));
    v.tabView->setAutoresizingMask(platform::View::WidthSizable | platform::View::HeightSizable);
    v.root->addSubview(v.tabView);

    // Grid: the cards in their scroll view, the header strip over its top.
    const QRectF tabBounds = screenTabBounds();
    auto *gridTab = new QVFlippedView(tabBounds);
    // The scroll view fills the whole tab and runs on beneath the header strip. The strip is added
    // after it and so lies on top.
    v.gridScrollView = new QVInvoiceGridScrollView(tabBounds);
    v.gridScrollView->setAutoresizingMask(platform::View::WidthSizable | platform::View::HeightSizable);
    gridTab->addSubview(v.gridScrollView);
    v.grid = grid;
    v.gridScrollView->setDocumentView(grid);
    v.gridTitle = new QVInvoiceGridViewTitle(QRectF(0, 0, tabBounds.width(), QVInvoiceGridScrollView::HeaderHeight));
    v.gridTitle->setAutoresizingMask(platform::View::WidthSizable | platform::View::MaxYMargin);
    gridTab->addSubview(v.gridTitle);
    v.tabView->addTabViewItem(gridViewIdentifier(), gridTab);

    v.table = table;
    table->setAutoresizingMask(platform::View::WidthSizable | platform::View::HeightSizable);
    v.tabView->addTabViewItem(tableViewIdentifier(), table);

    v.page = page;
    if (page) {
        page->setAutoresizingMask(platform::View::WidthSizable | platform::View::HeightSizable);
        v.tabView->addTabViewItem(invoiceInfoViewIdentifier(), page);
    } else {
        // Keeps the invoice tab's place and identifier, so that page() can swap the real view in
        // later and the editor still lands at index 3.
        v.tabView->addTabViewItem(invoiceInfoViewIdentifier(), new PlaceholderTab(tabBounds));
    }

    // Stands in until placeTemplateEditor() brings the document's editor, which the two screens
    // hand to each other.
    v.editorTab = new PlaceholderTab(tabBounds);
    v.tabView->addTabViewItem(templateEditorIdentifier(), v.editorTab);

    // The template title band at the right of the title bar.
    v.editorTopView = new platform::View(
        QRectF(frame.width() - ScreenEditorTopWidth, 0, ScreenEditorTopWidth, ScreenTitleHeight));
    // The left margin takes up changes of width, so the band stays at the right edge and keeps its
    // 207 points.
    v.editorTopView->setAutoresizingMask(platform::View::MinXMargin);
    v.editorTopView->setHidden(true);
    title->addSubview(v.editorTopView);

    setView(v.root);

    // What the interface file's awakening does.
    grid->selectionChangedActions()->addAction(std::make_shared<ZVAction>(
        this, ZVAction::Selector{"updateButtons", [](QObject *target, QObject *) {
                                     // The action hands its target back as a plain QObject. The
                                     // cast makes sure it is still a screen controller, and false
                                     // reports that nothing was done.
                                     auto *screen = qobject_cast<QVInvoiceScreenController *>(target);
                                     if (!screen)
                                         return false;
                                     screen->updateButtons();
                                     return true;
                                 }}));
    // A title view may come without arrows; then previousClicked() and nextClicked() are not
    // connected here.
    if (QVPreviousNextButtons *arrows = title->previousNextButtons()) {
        arrows->previousClickedActions()->addTarget(this, &QVInvoiceScreenController::previousClicked);
        arrows->nextClickedActions()->addTarget(this, &QVInvoiceScreenController::nextClicked);
    }
}

// A starting size that title, tabs and their contents are all computed from, so the parts fit each
// other before the window first resizes them.
QRectF QVInvoiceScreenController::screenFrame()
{
    return QRectF(0, 0, 900, 600);
}

QRectF QVInvoiceScreenController::screenTitleFrame()
{
    return QRectF(0, 0, screenFrame().width(), ScreenTitleHeight);
}

// The origin is zero because these are coordinates inside the tab view, not inside the root. The
// size is 900 by 567, the same as the tab view gets in buildScreen().
QRectF QVInvoiceScreenController::screenTabBounds()
{
    return QRectF(0, 0, screenFrame().width(), screenFrame().height() - ScreenTitleHeight);
}

QVInvoiceGridViewTitle *QVInvoiceScreenController::gridTitle() const
{
    return m_parts->gridTitle.data();
}

// Gives a callback that makes the status bar's info button follow the expanded state. It holds the
// controller weakly, so it may be called after the screen is gone, and it leaves the bar alone
// while another screen is the current one.
std::function<void(bool)> QVInvoiceScreenController::infoButtonHandler()
{
    QPointer<QVInvoiceScreenController> self(this);
    return [self](bool expanded) {
        if (!self)
            return;
        if (QVStatusBarController *bar = self->statusBarIfCurrent())
            if (QVStatusBarButton *info = bar->infoButton())
                info->setButtonDown(expanded);
    };
}

// Like infoButtonHandler(), the callback holds the controller weakly and does nothing once it is
// gone.
std::function<void()> QVInvoiceScreenController::backHandler()
{
    QPointer<QVInvoiceScreenController> self(this);
    return [self] {
        if (self)
            self->informBackButton();
    };
}

// ---- The screen's views ----------------------------------------------------------------

platform::TabView *QVInvoiceScreenController::tabView() const
{
    return m_parts->tabView.data();
}

// The variant for a page made on demand: it only stores the factory and builds the screen with a
// placeholder in the invoice tab.
void QVInvoiceScreenController::buildScreen(QVInvoiceScreenTitleView *title, QVInvoiceScreenGridView *grid,
                                            QVInvoiceScreenTableView *table,
                                            std::function<QVInvoiceScreenPage *()> makePage)
{
    m_parts->makePage = std::move(makePage);
    // The cast picks the overload that takes a page. A bare nullptr would fit the factory
    // parameter just as well.
    buildScreen(title, grid, table, static_cast<QVInvoiceScreenPage *>(nullptr));
}

// Const for its callers, yet the first call may build the page and put it into its tab. That works
// because the views live behind the m_parts pointer. The result is null when there is neither a
// page nor a factory, or when the factory made nothing.
QVInvoiceScreenPage *QVInvoiceScreenController::page() const
{
    Parts &v = *m_parts;
    if (!v.page && v.makePage && v.tabView) {
        // The factory is taken out and the member emptied before it runs. If making the page leads
        // back into page(), that inner call finds no factory and returns null instead of building
        // a second page. It also means that a factory which answered null is not asked again.
        const std::function<QVInvoiceScreenPage *()> make = std::move(v.makePage);
        v.makePage = {};
        QVInvoiceScreenPage *made = make();
        if (!made)
            return nullptr;
        made->setAutoresizingMask(platform::View::WidthSizable | platform::View::HeightSizable);
        v.page = made;
        // The index is looked up by identifier, so this swap does not depend on the tab order as
        // the editor's does.
        v.tabView->setViewOfItemAtIndex(v.tabView->indexOfTabViewItemWithIdentifier(invoiceInfoViewIdentifier()),
                                        made);
    }
    return v.page.data();
}

// Goes through page(), so asking for the container is enough to have a late page built. The same
// holds for header() and for collapsing or expanding the top view.
QVInvoiceInfoContainerView *QVInvoiceScreenController::infoContainer() const
{
    QVInvoiceScreenPage *shown = page();
    return shown ? shown->infoContainer() : nullptr;
}

QVItemListHeaderView *QVInvoiceScreenController::header() const
{
    QVInvoiceScreenPage *shown = page();
    return shown ? shown->header() : nullptr;
}

void QVInvoiceScreenController::collapseInfoTopView()
{
    if (QVInvoiceScreenPage *shown = page())
        shown->collapseInfoTopView();
}

void QVInvoiceScreenController::expandInfoTopView()
{
    if (QVInvoiceScreenPage *shown = page())
        shown->expandInfoTopView();
}

// A locked screen ignores the click before page() is reached, so the click does not build the page
// either.
void QVInvoiceScreenController::infoClicked(QObject *sender)
{
    if (isLocked())
        return;
    if (QVInvoiceScreenPage *shown = page())
        shown->infoClicked(sender);
}

// Refreshes just the shown tab, and only while this screen is the current one. Hidden lists are
// not touched here, nor is the template editor, which has no branch. The grid and the page reload
// their caches, the table its cell values.
void QVInvoiceScreenController::cacheReload()
{
    if (!isCurrent())
        return;
    const QString tab = shownTab();
    if (tab == gridViewIdentifier()) {
        if (m_parts->grid)
            m_parts->grid->cacheReload();
    } else if (tab == tableViewIdentifier()) {
        if (m_parts->table)
            m_parts->table->reloadCellValues();
    } else if (tab == invoiceInfoViewIdentifier()) {
        if (QVInvoiceScreenPage *shown = page())
            shown->cacheReload();
    }
}

platform::Menu *QVInvoiceScreenController::rightClickMenu() const
{
    // The lists show the screen's commands on a right click.
    return m_rightClickMenu ? m_rightClickMenu.get() : actionMenu();
}

// The edit commands go in first, while the local pointer still owns the menu. Storing it then
// destroys the previous menu, so a pointer obtained earlier from rightClickMenu() must not be kept
// across this call.
void QVInvoiceScreenController::setRightClickMenu(std::unique_ptr<platform::Menu> menu)
{
    QVEditCommands::addToContextMenu(menu.get());
    m_rightClickMenu = std::move(menu);
}

platform::View *QVInvoiceScreenController::editorTopView() const
{
    return m_parts->editorTopView.data();
}

QVTemplatePreview *QVInvoiceScreenController::templateStrip() const
{
    return m_parts->templatePreview.data();
}

// Only remembers the strip; one stored before is not deleted here. The strip has to be created
// with new, since the destructor deletes it when it has no superview.
void QVInvoiceScreenController::setTemplateStrip(QVTemplatePreview *strip)
{
    m_parts->templatePreview = strip;
}

ZVButton *QVInvoiceScreenController::backButton() const
{
    return m_parts->title ? m_parts->title->backButton() : nullptr;
}

// Runs the back button's click actions as a click would. Where that leads is decided by the
// targets connected at that moment, see pointBackButton().
void QVInvoiceScreenController::informBackButton()
{
    if (ZVButton *back = backButton())
        back->clickActions()->inform(back);
}

void QVInvoiceScreenController::setTitleText(const QString &text)
{
    if (m_parts->title && m_parts->title->label())
        m_parts->title->label()->setText(text);
}

// Does its work once per screen. The flag is set before the views are awakened, so a call that
// comes back here from one of them returns at once.
void QVInvoiceScreenController::ensureAwake()
{
    Parts &v = *m_parts;
    if (v.listsAwake)
        return;
    v.listsAwake = true;
    if (v.gridScrollView)
        v.gridScrollView->awakeFromNib();
    if (v.grid) {
        v.grid->awakeFromNib();
        // Its list is loaded when it is shown: columns that already fit are
        // not rebuilt, nor its cards made for a list about to be replaced.
        v.grid->fitColumnsToClip();
    }
    if (v.table)
        v.table->awakeFromNib();
}

// Puts the editor's view into this screen's fourth tab. Nothing happens without a tab view or an
// editor, or when the view already stands in these tabs, so it can be called whenever the screen
// comes up.
void QVInvoiceScreenController::placeTemplateEditor()
{
    Parts &v = *m_parts;
    if (!v.tabView)
        return;
    QVTemplateEditorController *editor = templateEditor();
    platform::View *editorView = editor ? editor->view() : nullptr;
    if (!editorView || editorView->superview() == v.tabView)
        return;
    // The invoices and recurring screens show the document's one editor:
    // the screen coming up takes it back from the other one's tabs.
    v.tabView->setViewOfItemAtIndex(TemplateEditorTabIndex, editorView);
    v.editorTab = editorView;
}

// ---- State of the document ----------------------------------------------------------------

bool QVInvoiceScreenController::isCurrent() const
{
    // Each link may be missing; without a document or a groups controller the answer is no, and
    // statusBarIfCurrent() then gives null.
    QVDocument *doc = document();
    QVGroupsController *groups = doc ? doc->groupsController() : nullptr;
    return groups && groups->currentController() == this;
}

bool QVInvoiceScreenController::isInVersionsBrowsing() const
{
    QVDocument *doc = document();
    return doc && doc->isInVersionsBrowsing();
}

QVStatusBarController *QVInvoiceScreenController::statusBar() const
{
    QVDocument *doc = document();
    return doc ? doc->statusBarController() : nullptr;
}

QVStatusBarController *QVInvoiceScreenController::statusBarIfCurrent() const
{
    // The bar is shared by the screens: only the current one may change it.
    return isCurrent() ? statusBar() : nullptr;
}

// Gives an empty string when there is no tab view or no selected tab.
QString QVInvoiceScreenController::shownTab() const
{
    platform::TabView *tabs = m_parts->tabView.data();
    platform::TabView::Item *item = tabs ? tabs->selectedTabViewItem() : nullptr;
    return item ? item->identifier().toString() : QString();
}

// The page is made before its tab is selected, so that the tab does not come up with the
// placeholder.
void QVInvoiceScreenController::selectTab(const QString &identifier)
{
    if (identifier == invoiceInfoViewIdentifier())
        page();
    if (m_parts->tabView)
        m_parts->tabView->selectTabViewItemWithIdentifier(identifier);
}

QVTemplateEditorController *QVInvoiceScreenController::templateEditor() const
{
    QVDocument *doc = document();
    return doc ? doc->templateEditorController() : nullptr;
}

bool QVInvoiceScreenController::isInInvoicesGridView() const
{
    return shownTab() == gridViewIdentifier();
}

bool QVInvoiceScreenController::isInInvoicesTableView() const
{
    return shownTab() == tableViewIdentifier();
}

bool QVInvoiceScreenController::isInInvoicesInfoView() const
{
    return shownTab() == invoiceInfoViewIdentifier();
}

bool QVInvoiceScreenController::isInTemplateEditor() const
{
    return shownTab() == templateEditorIdentifier();
}

// Takes at most two steps back, enough for the longest way: from the template editor to the
// invoice, then from the invoice to its list. From the invoice alone the loop ends after one step,
// on a list it takes none. The bound also stops it when Back does not leave the tab. A back action
// may delete the screen, so the guarded pointer is tested before the tabs are asked again.
void QVInvoiceScreenController::returnToList()
{
    QPointer<QVInvoiceScreenController> self(this);
    for (int step = 0; step < 2 && self && (isInInvoicesInfoView() || isInTemplateEditor()); ++step)
        informBackButton();
}

// Empty unless the invoice tab is the shown one, so a selection left in a hidden page does not
// reach copying, dragging or the saved state.
QVariantList QVInvoiceScreenController::selectedInfoItems() const
{
    QVInvoiceView *items = infoView();
    if (!isInInvoicesInfoView() || !items)
        return {};
    return items->selectedItems();
}

// ---- Showing the tabs ---------------------------------------------------------------------

void QVInvoiceScreenController::attachListSearch(QVStatusBarController *bar, bool fromOtherList,
                                                 QVSearchable *target)
{
    QVStatusBarSearchButton *search = bar->searchButton();
    // Means that there is no category to carry over.
    qint64 category = -1;
    if (search) {
        // Going from one list to the other keeps the chosen category; coming from elsewhere starts
        // with a fresh search.
        if (fromOtherList)
            category = search->selectedCategoryIndex();
        else
            search->resetSearch();
    }
    bar->setSearchEnabled(true);
    if (search) {
        if (target)
            search->setTarget(target);
        // Put back last, after the search is enabled and the target set. Category 0 counts as a
        // choice, so the test is for 0 and above.
        if (category >= 0)
            search->setCategoryIndex(category);
    }
}

// Keeps the two buttons opposite, one pressed and the other not. If either is missing, neither is
// changed, so the pair cannot end up half switched.
void QVInvoiceScreenController::pressListButton(bool grid)
{
    QVInvoiceScreenTitleView *title = m_parts->title.data();
    if (!title || !title->gridButton() || !title->tableButton())
        return;
    if (grid) {
        title->gridButton()->press();
        title->tableButton()->unpress();
    } else {
        title->gridButton()->unpress();
        title->tableButton()->press();
    }
}

void QVInvoiceScreenController::showTemplateEditorBar(QVStatusBarController *bar)
{
    bar->setSearchEnabled(false);
    // The strip is the one view shown in both cases; if there is none, the centre stays empty.
    QList<platform::View *> center;
    if (QVTemplatePreview *strip = templateStripForBar())
        center.append(strip);
    // While versions are browsed the bar shows the strip without the editing tools.
    if (isInVersionsBrowsing()) {
        bar->setLeftViewsCenterViewsRightViews({}, center, {});
    } else {
        QList<platform::View *> left = {bar->textBoxButton(), bar->shapesButton(), bar->colorsButton(),
                                        bar->fontsButton()};
        QList<platform::View *> right = {bar->addButton(), bar->duplicateButton()};
        // The bar may have no view for some of these tools. The nulls are taken out so that the
        // layout gets real views only.
        left.removeAll(nullptr);
        right.removeAll(nullptr);
        bar->setLeftViewsCenterViewsRightViews(left, center, right);
    }
    if (bar->styleButton())
        bar->styleButton()->setButtonDown(true);
    wireButtons<QVInvoiceScreenController>(this, {
                                                     {bar->textBoxButton(), &QVInvoiceScreenController::textBoxClicked},
                                                     {bar->shapesButton(), &QVInvoiceScreenController::shapesClicked},
                                                     {bar->colorsButton(), &QVInvoiceScreenController::colorsClicked},
                                                     {bar->fontsButton(), &QVInvoiceScreenController::fontsClicked},
                                                     {bar->duplicateButton(),
                                                      &QVInvoiceScreenController::duplicateClicked},
                                                 });
}

// Connects Back according to the tab the user came from. From the table it leads to the table,
// from the grid to the grid. From the invoice tab, or from the editor itself with an open invoice,
// it leads to that invoice. From the editor without one it leads to the grid.
void QVInvoiceScreenController::pointBackButton(const QString &previous, QVInvoice *openInvoice)
{
    ZVButton *back = backButton();
    if (!back)
        return;
    // The old targets must go first, or one click would also run the way back set up for an
    // earlier visit.
    back->clickActions()->clearActions();
    if (previous == tableViewIdentifier()) {
        back->clickActions()->addTarget(this, &QVInvoiceScreenController::tableBackClicked);
    } else if (previous == gridViewIdentifier() || (previous == templateEditorIdentifier() && !openInvoice)) {
        // The editor entered again while shown (its screen brought back
        // after Save As or a revert) with no invoice to go back to: Back
        // leads to the list.
        back->clickActions()->addTarget(this, &QVInvoiceScreenController::gridBackClicked);
    } else {
        // The invoice travels on the button itself, where encodeTemplateEditorState() looks for it
        // when the window's state is saved.
        back->setRepresentedObject(StoreValues::fromObject(openInvoice));
        back->clickActions()->addTarget(this, &QVInvoiceScreenController::invoiceBackClicked);
    }
}

// Lists the document's templates afresh and brings strip, lists and editor up to date. Title and
// back button are set before the checks, so they change even when there is no editor or the
// document is closed.
void QVInvoiceScreenController::reloadTemplateEditor()
{
    setTitleText(localized(QStringLiteral("Template Editor")));
    if (ZVButton *back = backButton())
        back->setHidden(false);
    QVDocument *doc = document();
    QVDatabase *db = database();
    QVTemplateEditorController *editor = templateEditor();
    // A closing document's screens let go of its templates, which go with
    // its context: they must not list them again.
    if (!editor || !db || !doc || doc->isClosed())
        return;
    QVTemplateEditorController::Templates &templates = editor->templates();
    const platform::ObjectList selected = templates.selectedObjects();
    // Remembered as a position, and before the context is dropped below, because the list is
    // filled anew afterwards. -1 stands for no selection.
    const qsizetype index = selected.isEmpty() ? -1 : templates.arrangedObjects().indexOf(selected.first());
    // Stock templates made on the way must not become a step the user can undo. No return may be
    // added between here and the matching enable at the end, or undo would stay off.
    db->disableUndoRegistration();
    // The list lets go of its context while the database looks for templates and gets it back
    // afterwards, so that it is filled from the finished set.
    templates.setManagedObjectContext(nullptr);
    // A document without templates first gets the stock ones.
    db->getTemplates();
    templates.setManagedObjectContext(doc->managedObjectContext());
    // Decided from the old position and the new count. A negative answer leaves the selection as
    // the list has it.
    const qsizetype reselect = templateToReselect(index, templates.arrangedObjects().size());
    if (reselect >= 0)
        templates.setSelectedObjects({templates.arrangedObjects().at(reselect)});
    if (QVTemplatePreview *strip = templateStripForBar())
        strip->reloadWithPreviewWindow();
    reloadBehindTemplateEditor();
    editor->reload();
    // The strip may have changed its size. The bar is fitted only if this screen is current, as
    // the bar is shared.
    if (QVStatusBarController *bar = statusBarIfCurrent())
        if (QVStatusBarView *barView = bar->bar())
            barView->sizeToFit();
    db->enableUndoRegistration();
}

void QVInvoiceScreenController::switchToGridView()
{
    showList(true);
}

void QVInvoiceScreenController::switchToTableView()
{
    showList(false);
}

// ---- Previous and next ------------------------------------------------------------------------

void QVInvoiceScreenController::previousClicked(QObject *)
{
    stepInvoice(-1);
}

void QVInvoiceScreenController::nextClicked(QObject *)
{
    stepInvoice(1);
}

// ---- The template editor's tools --------------------------------------------------------------

void QVInvoiceScreenController::textBoxClicked(QObject *)
{
    QVTemplateEditorController *editor = templateEditor();
    // The canvas comes out null for a missing editor as well as for a locked screen, so this one
    // test covers both.
    if (FHInvoiceTemplateView *canvas = editor && !isLocked() ? editor->templateView() : nullptr)
        canvas->addTextBox();
}

// Builds the menu anew at each click. The items carry the names of the slots below and target this
// controller, so a renamed slot has to be renamed here too.
void QVInvoiceScreenController::shapesClicked(QObject *sender)
{
    if (isLocked())
        return;
    auto menu = std::make_unique<platform::Menu>(localized(QStringLiteral("Shapes")));
    const std::pair<const char *, const char *> shapes[] = {{"Line", "lineClicked:"},
                                                            {"Rectangle", "rectangleClicked:"},
                                                            {"Rounded Rectangle", "roundedRectangleClicked:"},
                                                            {"Circle", "circleClicked:"}};
    for (const auto &[title, action] : shapes) {
        auto *item = new platform::MenuItem(localized(QString::fromLatin1(title)), QByteArray(action));
        item->setTarget(this);
        menu->addItem(item);
    }
    // Stored before it pops up, so that addShapeWithTag() can reach it while it is open. The menu
    // of the previous click is destroyed here.
    m_parts->shapesMenu = std::move(menu);
    // A menu needs a view in a window to open at. With another sender it is still built and kept,
    // but not shown.
    if (auto *view = qobject_cast<platform::View *>(sender); view && view->window())
        m_parts->shapesMenu->popUpMenuPositioningItem(nullptr, QPointF(0, 0), view);
}

// Ends the menu's tracking first and then adds the shape. The lock is tested again here, because
// the slots can be called without going through shapesClicked().
void QVInvoiceScreenController::addShapeWithTag(int tag)
{
    if (m_parts->shapesMenu)
        m_parts->shapesMenu->cancelTracking();
    QVTemplateEditorController *editor = templateEditor();
    if (FHInvoiceTemplateView *canvas = editor && !isLocked() ? editor->templateView() : nullptr)
        canvas->addShape(tag);
}

void QVInvoiceScreenController::lineClicked(QObject *)
{
    addShapeWithTag(7783);
}

void QVInvoiceScreenController::rectangleClicked(QObject *)
{
    addShapeWithTag(7781);
}

void QVInvoiceScreenController::roundedRectangleClicked(QObject *)
{
    addShapeWithTag(7780);
}

void QVInvoiceScreenController::circleClicked(QObject *)
{
    addShapeWithTag(7782);
}

void QVInvoiceScreenController::colorsClicked(QObject *sender)
{
    if (QVTemplateEditorController *editor = isLocked() ? nullptr : templateEditor())
        editor->showColors(sender);
}

void QVInvoiceScreenController::fontsClicked(QObject *sender)
{
    if (QVTemplateEditorController *editor = isLocked() ? nullptr : templateEditor())
        editor->showFonts(sender);
}

void QVInvoiceScreenController::duplicateClicked(QObject *)
{
    if (QVTemplateEditorController *editor = isLocked() ? nullptr : templateEditor())
        editor->duplicate();
}

// Tells whether a print command means the editor's page. It takes the print action itself, the
// editor tab in front, an unlocked screen, a document not browsing versions and a current
// template; if one of these is missing, the answer is no.
bool QVInvoiceScreenController::printsTemplateEditorPage(const platform::MenuItem *item) const
{
    // Only the main menu's Print: the action menu leaves the editor alone.
    if (!item || item->action() != QByteArrayLiteral("printAction:") || !isInTemplateEditor() || isLocked())
        return false;
    QVDocument *doc = document();
    QVTemplateEditorController *editor = templateEditor();
    return doc && !doc->isInVersionsBrowsing() && editor && editor->currentTemplate();
}

// Tests the tab and the lock again for itself, since it may be called without
// printsTemplateEditorPage() having been asked.
void QVInvoiceScreenController::printTemplateEditorPage()
{
    if (!isInTemplateEditor() || isLocked())
        return;
    if (QVTemplateEditorController *editor = templateEditor())
        editor->print();
}

// ---- Commands ---------------------------------------------------------------------------------

platform::MenuItem *QVInvoiceScreenController::addActionItem(platform::Menu *into, const char *title,
                                                             const char *action, int tag)
{
    // The English title is the text looked up for translation, so changing it here also changes
    // which entry is found.
    auto *item = new platform::MenuItem(localized(QString::fromLatin1(title)), QByteArray(action));
    item->setTarget(this);
    item->setTag(tag);
    into->addItem(item);
    // Handed back so that the caller can set up the item further; it already stands in the menu.
    return item;
}

// Leaves an invoice that has a template as it is. Otherwise it takes the first template in the
// editor's order, and asks the database only if the editor is missing or lists none. If there is
// still none, the invoice stays without.
void QVInvoiceScreenController::giveTemplateIfNone(QVInvoice *invoice)
{
    QVDocument *doc = document();
    if (!invoice || !doc || invoice->invoiceTemplate())
        return;
    QVTemplateEditorController *editor = templateEditor();
    platform::ObjectList arranged = editor ? editor->templates().arrangedObjects() : platform::ObjectList();
    if (arranged.isEmpty() && doc->database())
        arranged = doc->database()->getTemplates();
    if (!arranged.isEmpty())
        invoice->setInvoiceTemplate(arranged.first());
}

// Needs a real invoice, as the pointer is used without a test. The user gets the same alert for a
// PDF that was not written, an opener that refuses and one that fails later.
void QVInvoiceScreenController::previewInvoice(QVInvoice *invoice)
{
    // Captures nothing, so the opener may call it late, even when this controller is already gone.
    const auto alertFailure = [] {
        platform::Alert alert;
        alert.setMessageText(localized(QStringLiteral("Preview error")));
        alert.setInformativeText(localized(QStringLiteral("Unable to open invoice preview.")));
        alert.addButtonWithTitle(localized(QStringLiteral("OK")));
        alert.runModal();
    };
    const QString path = invoice->generateTemporaryPdf();
    // The opener's answer counts, not its start: without a PDF viewer the
    // desktop takes nothing, and the user is told, also when the opener
    // takes its time to find that out.
    if (!path.isEmpty() && QFileInfo::exists(path)
        && platform::Workspace::openFile(path, platform::Workspace::DefaultWaitMilliseconds, alertFailure))
        return;
    alertFailure();
}

void QVInvoiceScreenController::alertSendError()
{
    std::unique_ptr<platform::Alert> alert(platform::Alert::alertWithMessage(
        localized(QStringLiteral("Send error")), localized(QStringLiteral("Unable to send the invoice."))));
    alert->runModal();
}

// Sets the item's tick and answers whether it is enabled. If two of three selected invoices have
// the status, the item is ticked and enabled, since choosing it can still change the third. If all
// three have it, it is ticked but disabled. With nothing selected it is neither ticked nor
// enabled. The list must not hold nulls.
bool QVInvoiceScreenController::validateStatus(platform::MenuItem *item, qint64 status,
                                               const QList<QVInvoice *> &selected)
{
    item->setState(platform::MenuItem::OffState);
    const bool some = std::any_of(selected.begin(), selected.end(),
                                  [status](QVInvoice *invoice) { return invoice->statusValue() == status; });
    const bool all = std::all_of(selected.begin(), selected.end(),
                                 [status](QVInvoice *invoice) { return invoice->statusValue() == status; });
    if (some)
        item->setState(platform::MenuItem::OnState);
    return !selected.isEmpty() && !all;
}

// ---- Clipboard ------------------------------------------------------------------------------------

QByteArray QVInvoiceScreenController::archiveOfObjects(const QList<QVObject *> &objects) const
{
    // Without a database, or with no objects, an empty list is archived. Null entries are skipped.
    QVDatabase *db = database();
    QVariantList dictionaries;
    if (db) {
        for (QVObject *object : objects)
            if (object)
                dictionaries.append(db->copyDictionaryForObject(object));
    }
    return ZVConvert::archiveObjectToData(dictionaries);
}

QByteArray QVInvoiceScreenController::pasteboardDataFromSelectedInvoiceItems() const
{
    QList<QVObject *> objects;
    // Entries that are not items drop out at the cast, so the archive holds items only.
    for (const QVariant &entry : selectedInfoItems())
        if (auto *item = dynamic_cast<QVItem *>(StoreValues::toObject(entry)))
            objects.append(item);
    return archiveOfObjects(objects);
}

// Follows the shown tab: items from the invoice page, invoices from either list, nothing from the
// template editor.
QByteArray QVInvoiceScreenController::dragPasteboardData() const
{
    if (isInInvoicesInfoView())
        return pasteboardDataFromSelectedInvoiceItems();
    if (isInInvoicesGridView() || isInInvoicesTableView())
        return pasteboardDataFromSelectedInvoices();
    return QByteArray();
}

// The copy has to come first, while the objects still exist. It may also bring the screen down,
// hence the guarded pointer before the deletion.
void QVInvoiceScreenController::cut(QObject *sender)
{
    QPointer<QVInvoiceScreenController> self(this);
    copy(sender);
    if (self)
        delete_(sender);
}

void QVInvoiceScreenController::actionRemove(QObject *sender)
{
    delete_(sender);
}

// Runs as a copy followed by a paste, so it follows whatever rules those two have, and pastes only
// if the screen survived the copy.
void QVInvoiceScreenController::actionDuplicate(QObject *sender)
{
    QPointer<QVInvoiceScreenController> self(this);
    copy(sender);
    if (self)
        paste(sender);
}

// Acts on the shown tab only; in the template editor it does nothing, and a locked screen ignores
// it.
void QVInvoiceScreenController::selectAll(QObject *)
{
    if (isLocked())
        return;
    const QString tab = shownTab();
    if (tab == gridViewIdentifier() && m_parts->grid)
        m_parts->grid->selectAll();
    else if (tab == tableViewIdentifier() && m_parts->table)
        m_parts->table->selectAll();
    else if (tab == invoiceInfoViewIdentifier() && infoView())
        infoView()->selectAll();
}

void QVInvoiceScreenController::putOnClipboard(const QString &type, const QByteArray &data)
{
    platform::Pasteboard pasteboard;
    // The type is declared before its data is set. If that is refused, the clipboard keeps what it
    // had.
    if (!pasteboard.declareTypes({type}, this))
        return;
    if (!data.isEmpty())
        pasteboard.setData(data, type);
    // The data is taken out of the local pasteboard because the system clipboard becomes its owner
    // and keeps it after this method returns.
    if (QMimeData *mime = pasteboard.takeMimeData())
        QGuiApplication::clipboard()->setMimeData(mime);
}

// Makes items from copied dictionaries, attaches them to the invoice and leaves them selected.
// Without an invoice or a database nothing is made.
void QVInvoiceScreenController::pasteItemsIntoInvoice(QVInvoice *invoice, const QList<QVariantMap> &dictionaries)
{
    QVDatabase *db = database();
    if (!invoice || !db)
        return;
    QVariantList pasted;
    for (const QVariantMap &dictionary : dictionaries) {
        auto *item = dynamic_cast<QVItem *>(
            db->objectFromCopyDictionary(dictionary, {QStringLiteral("Material"), QStringLiteral("Timer")}));
        // A dictionary that gives no object, or one that is not an item, is skipped and the rest
        // are still pasted.
        if (!item)
            continue;
        item->setInvoice(invoice);
        // The items move to the invoice's project. If the invoice has none, their project is not
        // touched here.
        if (invoice->project())
            item->setProject(invoice->project());
        pasted.append(StoreValues::fromObject(item));
    }
    // The reload comes before the selection so that the new items have rows to select. It may also
    // end the screen, so the pointer is tested afterwards.
    QPointer<QVInvoiceScreenController> self(this);
    reload();
    if (self && infoView())
        infoView()->setSelectedItems(pasted);
}

// ---- Window restoration ----------------------------------------------------------------------------

QVariantList QVInvoiceScreenController::urlsOf(const QList<QUrl> &urls)
{
    // Each address is wrapped in a variant, so that the list can be stored in the state map.
    QVariantList list;
    for (const QUrl &url : urls)
        list.append(url);
    return list;
}

// Saves the selected items and whether a newly added row is open. restoreInfoState() reads the
// same two keys, so they have to change together.
void QVInvoiceScreenController::encodeInfoState(QVariantMap &state) const
{
    QVInvoiceView *items = infoView();
    state.insert(QStringLiteral("hasNewlyAdded"), items && items->newlyAddedRowIndex() != QVTableView::NotFound);
    state.insert(QStringLiteral("infoSelection"), urlsOf(QVGlobal::encodeObjects(selectedInfoItems())));
}

void QVInvoiceScreenController::encodeTemplateEditorState(QVariantMap &state, QVInvoice *openInvoice) const
{
    QVTemplateEditorController *editor = templateEditor();
    QVariantList templates;
    if (editor)
        for (platform::ManagedObject *object : editor->templates().selectedObjects())
            templates.append(StoreValues::fromObject(object));
    state.insert(QStringLiteral("selectedTemplates"), urlsOf(QVGlobal::encodeObjects(templates)));
    ZVButton *back = backButton();
    // An invoice on the back button means that Back leads to an invoice. Only then are the two
    // keys written; when they are absent, restoredBackInvoice() reads the flag as false and gives
    // null.
    if (back && dynamic_cast<QVInvoice *>(StoreValues::toObject(back->representedObject()))) {
        state.insert(QStringLiteral("backToInfo"), true);
        state.insert(QStringLiteral("backToInfoInvoice"),
                     QVGlobal::encodeObject(StoreValues::fromObject(openInvoice)));
    }
}

// The reverse of encodeInfoState(). Without a document or an item view nothing is restored.
void QVInvoiceScreenController::restoreInfoState(const QVariantMap &state)
{
    QVDocument *doc = document();
    QVInvoiceView *items = infoView();
    if (!doc || !items)
        return;
    QVariantList selection;
    for (platform::ManagedObject *object :
         QVGlobal::decodeObjectsForDocument(doc, state.value(QStringLiteral("infoSelection"))))
        selection.append(StoreValues::fromObject(object));
    items->setSelectedItems(selection);
    // The new row is not among the saved objects, only the fact that there was one, so a fresh row
    // is added. This comes after the selection is set.
    if (state.value(QStringLiteral("hasNewlyAdded")).toBool())
        items->addRow();
}

void QVInvoiceScreenController::restoreTemplateEditorTemplates(const QVariantMap &state)
{
    QVDocument *doc = document();
    QVTemplateEditorController *editor = templateEditor();
    if (!doc || !editor)
        return;
    const QList<platform::ManagedObject *> templates =
        QVGlobal::decodeObjectsForDocument(doc, state.value(QStringLiteral("selectedTemplates")));
    // When nothing could be decoded, the selection the editor already has stays, rather than being
    // cleared.
    if (!templates.isEmpty())
        editor->templates().setSelectedObjects(templates);
}

// Gives the invoice that Back should lead to, or null when the state holds no such way back or the
// decoded object is not an invoice. Null is a valid answer for pointBackButton(), which then falls
// back to the grid if the editor was the previous tab.
QVInvoice *QVInvoiceScreenController::restoredBackInvoice(const QVariantMap &state) const
{
    QVDocument *doc = document();
    if (!doc || !state.value(QStringLiteral("backToInfo")).toBool())
        return nullptr;
    return dynamic_cast<QVInvoice *>(
        QVGlobal::decodeObjectForDocument(doc, state.value(QStringLiteral("backToInfoInvoice"))));
}
