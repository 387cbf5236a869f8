#include "screens/recurring/QVRecurringController.h"

#include "app/QVDocument.h"
#include "app/QVGlobal.h"
#include "app/QVGroupsController.h"
#include "app/QVStatusBarButton.h"
#include "app/QVStatusBarController.h"
#include "app/QVStatusBarSearchButton.h"
#include "app/QVStatusBarView.h"
#include "app/QVWindow.h"
#include "controls/QVBlueTextField.h"
#include "kit/QVBackButton.h"
#include "kit/QVFlippedView.h"
#include "kit/QVPreviousNextButtons.h"
#include "kit/QVViewButton.h"
#include "kit/ZVAction.h"
#include "kit/ZVConvert.h"
#include "kit/ZVGridList.h"
#include "kit/ZVLabel.h"
#include "kit/ZVTextField.h"
#include "model/QVDatabase.h"
#include "model/QVItem.h"
#include "model/QVPreferences.h"
#include "model/QVProject.h"
#include "model/QVRecurringInvoice.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Pasteboard.h"
#include "platform/foundation/StringTable.h"
#include "platform/store/StoreValues.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/TabView.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "screens/invoices/QVInvoiceGridScrollView.h"
#include "screens/invoices/QVInvoiceGridViewTitle.h"
#include "screens/recurring/QVRecurringEditorView.h"
#include "screens/recurring/QVRecurringEventUndo.h"
#include "screens/recurring/QVRecurringGridView.h"
#include "screens/recurring/QVRecurringInfoTopView.h"
#include "screens/recurring/QVRecurringTableView.h"
#include "screens/recurring/QVRecurringTitleView.h"
#include "screens/recurring/QVRecurringView.h"
#include "templates/FHInvoiceTemplateView.h"
#include "templates/QVTemplateEditorController.h"
#include "templates/QVTemplatePreview.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <algorithm>

using platform::localized;
using platform::StoreValues;

namespace {

// The tags of the action menu's items; validation reads them.
enum ActionTag : int {
    TagNew = 101,
    TagEdit = 102,
    TagRemove = 103,
    TagDuplicate = 104,
    TagTemplateEditor = 110,
    TagAddToInventory = 112,
    TagStatus = 122,
    TagStatusDraft = 1221,
    TagStatusSent = 1222,
    TagStatusPaid = 1223,
    TagMainMenuPrint = 3131,
};

constexpr double TitleHeight = 33;
constexpr double EditorTopWidth = 207;

QVariantList variantsOf(const QList<QVRecurringInvoice *> &invoices)
{
    QVariantList list;
    list.reserve(invoices.size());
    for (QVRecurringInvoice *invoice : invoices)
        list.append(StoreValues::fromObject(invoice));
    return list;
}

QVariantList urlsOf(const QList<QUrl> &urls)
{
    QVariantList list;
    for (const QUrl &url : urls)
        list.append(url);
    return list;
}

class EmptyTab : public platform::View {
public:
    using platform::View::View;
};

} // namespace

class QVRecurringController::Views {
public:
    QPointer<platform::View> root;
    QPointer<QVRecurringTitleView> title;
    QPointer<platform::TabView> tabView;
    QPointer<QVInvoiceGridScrollView> gridScrollView;
    QPointer<QVInvoiceGridViewTitle> gridTitle;
    QPointer<QVRecurringGridView> grid;
    QPointer<QVRecurringTableView> table;
    QPointer<QVRecurringEditorView> page;
    QPointer<platform::View> editorTab;
    QPointer<platform::View> editorTopView;
    // The template covers in the bar's centre while the editor is shown.
    QPointer<QVTemplatePreview> templatePreview;
    std::unique_ptr<platform::Menu> styleMenu;
    std::unique_ptr<platform::Menu> shapesMenu;
    QVRecurringInvoice *openInvoice = nullptr;
    bool listsAwake = false;
    bool editorPlaced = false;
};

// ---- Creation -------------------------------------------------------------------------

QVRecurringController::QVRecurringController(QObject *parent)
    : QVController(parent), m_views(std::make_unique<Views>())
{
    Views &v = *m_views;
    const QRectF frame(0, 0, 900, 600);
    v.root = new QVFlippedView(frame);
    v.root->setAutoresizingMask(platform::View::WidthSizable | platform::View::HeightSizable);

    v.title = new QVRecurringTitleView(QRectF(0, 0, frame.width(), TitleHeight));
    v.title->setAutoresizingMask(platform::View::WidthSizable | platform::View::MaxYMargin);
    v.root->addSubview(v.title);

    v.tabView = new platform::TabView(QRectF(0, TitleHeight, frame.width(), frame.height() - TitleHeight));
    v.tabView->setAutoresizingMask(platform::View::WidthSizable | platform::View::HeightSizable);
    v.root->addSubview(v.tabView);

    const QRectF tabBounds(0, 0, v.tabView->frame().width(), v.tabView->frame().height());
    auto *gridTab = new QVFlippedView(tabBounds);
    v.gridScrollView = new QVInvoiceGridScrollView(tabBounds);
    v.gridScrollView->setAutoresizingMask(platform::View::WidthSizable | platform::View::HeightSizable);
    gridTab->addSubview(v.gridScrollView);
    v.grid = new QVRecurringGridView(tabBounds);
    v.gridScrollView->setDocumentView(v.grid);
    v.gridTitle = new QVInvoiceGridViewTitle(QRectF(0, 0, tabBounds.width(), QVInvoiceGridScrollView::HeaderHeight));
    v.gridTitle->setAutoresizingMask(platform::View::WidthSizable | platform::View::MaxYMargin);
    gridTab->addSubview(v.gridTitle);
    v.grid->setTitle(v.gridTitle);
    v.tabView->addTabViewItem(gridViewIdentifier(), gridTab);

    v.table = new QVRecurringTableView(tabBounds);
    v.table->setAutoresizingMask(platform::View::WidthSizable | platform::View::HeightSizable);
    v.tabView->addTabViewItem(tableViewIdentifier(), v.table);

    v.page = new QVRecurringEditorView(tabBounds);
    v.page->setAutoresizingMask(platform::View::WidthSizable | platform::View::HeightSizable);
    v.tabView->addTabViewItem(invoiceInfoViewIdentifier(), v.page);
    QPointer<QVRecurringController> self(this);
    v.page->setInfoButtonHandler([self](bool expanded) {
        if (!self)
            return;
        if (QVStatusBarController *bar = self->statusBarIfCurrent())
            if (QVStatusBarButton *info = bar->infoButton())
                info->setButtonDown(expanded);
    });
    v.page->setBackHandler([self] {
        if (self)
            self->informBackButton();
    });

    v.editorTab = new EmptyTab(tabBounds);
    v.tabView->addTabViewItem(templateEditorIdentifier(), v.editorTab);

    v.editorTopView = new platform::View(QRectF(frame.width() - EditorTopWidth, 0, EditorTopWidth, TitleHeight));
    v.editorTopView->setAutoresizingMask(platform::View::MinXMargin);
    v.editorTopView->setHidden(true);
    v.title->addSubview(v.editorTopView);

    setView(v.root);

    // What the interface file's awakening does.
    v.grid->selectionChangedActions()->addAction(std::make_shared<ZVAction>(
        this, ZVAction::Selector{"updateButtons", [](QObject *target, QObject *) {
                                     auto *screen = qobject_cast<QVRecurringController *>(target);
                                     if (!screen)
                                         return false;
                                     screen->updateButtons();
                                     return true;
                                 }}));
    setTitleText(localized(QStringLiteral("Recurring Invoices")));
    if (QVPreviousNextButtons *arrows = v.title->previousNextButtons()) {
        arrows->previousClickedActions()->addTarget(this, &QVRecurringController::previousClicked);
        arrows->nextClickedActions()->addTarget(this, &QVRecurringController::nextClicked);
    }
    if (v.title->gridButton())
        v.title->gridButton()->press();
    v.tabView->selectTabViewItemWithIdentifier(gridViewIdentifier());

    buildActionMenu();
    registerResponderActions();
}

QVRecurringController::~QVRecurringController()
{
    if (m_views->grid && m_views->grid->selectionChangedActions())
        m_views->grid->selectionChangedActions()->clearActions();
    // The strip is the bar's while it stands there; otherwise it is ours.
    if (m_views->templatePreview && !m_views->templatePreview->superview())
        delete m_views->templatePreview.data();
}

QVRecurringController *QVRecurringController::controllerWithNib()
{
    return new QVRecurringController();
}

// ---- The screen's views ----------------------------------------------------------------

platform::TabView *QVRecurringController::tabView() const
{
    return m_views->tabView.data();
}

QVRecurringTitleView *QVRecurringController::title() const
{
    return m_views->title.data();
}

QVRecurringGridView *QVRecurringController::gridView() const
{
    return m_views->grid.data();
}

QVRecurringTableView *QVRecurringController::tableView() const
{
    return m_views->table.data();
}

QVRecurringEditorView *QVRecurringController::page() const
{
    return m_views->page.data();
}

QVRecurringView *QVRecurringController::infoView() const
{
    return m_views->page ? m_views->page->infoView() : nullptr;
}

QVRecurringInfoTopView *QVRecurringController::topView() const
{
    return m_views->page ? m_views->page->topView() : nullptr;
}

QVInvoiceInfoContainerView *QVRecurringController::infoContainer() const
{
    return m_views->page ? m_views->page->infoContainer() : nullptr;
}

QVItemListHeaderView *QVRecurringController::header() const
{
    return m_views->page ? m_views->page->header() : nullptr;
}

platform::Menu *QVRecurringController::rightClickMenu() const
{
    return actionMenu();
}

ZVButton *QVRecurringController::backButton() const
{
    return m_views->title ? m_views->title->backButton() : nullptr;
}

void QVRecurringController::informBackButton()
{
    if (ZVButton *back = backButton())
        back->clickActions()->inform(back);
}

void QVRecurringController::setTitleText(const QString &text)
{
    if (m_views->title && m_views->title->label())
        m_views->title->label()->setText(text);
}

void QVRecurringController::ensureAwake()
{
    Views &v = *m_views;
    if (v.listsAwake)
        return;
    v.listsAwake = true;
    if (v.gridScrollView)
        v.gridScrollView->awakeFromNib();
    if (v.grid) {
        v.grid->awakeFromNib();
        v.grid->frameChanged();
    }
    if (v.table)
        v.table->awakeFromNib();
}

void QVRecurringController::placeTemplateEditor()
{
    Views &v = *m_views;
    if (v.editorPlaced || !v.tabView)
        return;
    QVTemplateEditorController *editor = templateEditor();
    platform::View *editorView = editor ? editor->view() : nullptr;
    if (!editorView)
        return;
    v.editorPlaced = true;
    v.tabView->setViewOfItemAtIndex(QVRecurringTabTemplateEditor, editorView);
    v.editorTab = editorView;
}

bool QVRecurringController::isCurrent() const
{
    QVDocument *doc = document();
    QVGroupsController *groups = doc ? doc->groupsController() : nullptr;
    return groups && groups->currentController() == this;
}

bool QVRecurringController::isInVersionsBrowsing() const
{
    QVDocument *doc = document();
    return doc && doc->isInVersionsBrowsing();
}

QVStatusBarController *QVRecurringController::statusBar() const
{
    QVDocument *doc = document();
    return doc ? doc->statusBarController() : nullptr;
}

QVStatusBarController *QVRecurringController::statusBarIfCurrent() const
{
    // The bar is shared by the screens: only the current one may change it.
    return isCurrent() ? statusBar() : nullptr;
}

QString QVRecurringController::shownTab() const
{
    platform::TabView *tabs = m_views->tabView.data();
    platform::TabView::Item *item = tabs ? tabs->selectedTabViewItem() : nullptr;
    return item ? item->identifier().toString() : QString();
}

void QVRecurringController::selectTab(const QString &identifier)
{
    if (m_views->tabView)
        m_views->tabView->selectTabViewItemWithIdentifier(identifier);
}

QVTemplateEditorController *QVRecurringController::templateEditor() const
{
    QVDocument *doc = document();
    return doc ? doc->templateEditorController() : nullptr;
}

QVTemplatePreview *QVRecurringController::templatePreview()
{
    Views &v = *m_views;
    if (!v.templatePreview) {
        if (QVTemplateEditorController *editor = templateEditor()) {
            v.templatePreview = new QVTemplatePreview();
            v.templatePreview->setController(editor);
        }
    }
    return v.templatePreview.data();
}

// ---- Reload ------------------------------------------------------------------------------------

void QVRecurringController::reload()
{
    QVDatabase *db = database();
    if (!db)
        return;
    ensureAwake();
    if (QVStatusBarController *bar = statusBarIfCurrent()) {
        if (!isInTemplateEditor())
            bar->setCenterViews({});
        else if (QVTemplatePreview *strip = templatePreview())
            bar->setCenterViews({strip});
    }
    const QString tab = shownTab();
    Views &v = *m_views;
    if (tab == gridViewIdentifier()) {
        if (v.grid) {
            v.grid->setItems(variantsOf(db->getRecurringInvoicesSortedByDate()));
            v.grid->reload();
        }
    } else if (tab == tableViewIdentifier()) {
        if (v.table) {
            v.table->setItems(db->getRecurringInvoices());
            v.table->reload();
        }
    } else if (tab == invoiceInfoViewIdentifier()) {
        if (!reloadInfoTab())
            return;
    } else if (tab == templateEditorIdentifier()) {
        reloadTemplateEditor();
    }
    updateButtons();
}

bool QVRecurringController::reloadInfoTab()
{
    Views &v = *m_views;
    QPointer<QVRecurringController> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->invoiceValidationCheck();
    });
    QVDatabase *db = database();
    const bool several = db && db->getRecurringInvoices().size() > 1;
    if (QVPreviousNextButtons *arrows = v.title ? v.title->previousNextButtons() : nullptr) {
        arrows->setLeftDisabled(!several);
        arrows->setRightDisabled(!several);
        arrows->update();
    }
    if (!v.openInvoice || !v.openInvoice->managedObjectContext()) {
        // The recurring invoice went (its creation was undone, say).
        informBackButton();
        if (!self)
            return false;
        setInfoInvoice(nullptr);
        return false;
    }
    if (v.page)
        v.page->reload();
    return true;
}

void QVRecurringController::reloadTemplateEditor()
{
    setTitleText(localized(QStringLiteral("Template Editor")));
    if (ZVButton *back = backButton())
        back->setHidden(false);
    QVDocument *doc = document();
    QVDatabase *db = database();
    QVTemplateEditorController *editor = templateEditor();
    if (!editor || !db || !doc)
        return;
    QVTemplateEditorController::Templates &templates = editor->templates();
    const platform::ObjectList selected = templates.selectedObjects();
    qsizetype index = selected.isEmpty() ? -1 : templates.arrangedObjects().indexOf(selected.first());
    db->disableUndoRegistration();
    templates.setManagedObjectContext(nullptr);
    db->getTemplates();
    templates.setManagedObjectContext(doc->managedObjectContext());
    const qsizetype count = templates.arrangedObjects().size();
    if (index >= count)
        index = count - 1;
    if (index > 0)
        templates.setSelectedObjects({templates.arrangedObjects().at(index)});
    if (QVTemplatePreview *strip = templatePreview())
        strip->reloadWithPreviewWindow();
    editor->reload();
    if (QVStatusBarController *bar = statusBarIfCurrent())
        if (QVStatusBarView *barView = bar->bar())
            barView->sizeToFit();
    db->enableUndoRegistration();
}

void QVRecurringController::invoiceValidationCheck()
{
    QVDatabase *db = database();
    QVRecurringInvoice *open = m_views->openInvoice;
    if (db && open && db->getRecurringInvoices().contains(open))
        return;
    informBackButton();
}

void QVRecurringController::setInfoInvoice(QVRecurringInvoice *invoice)
{
    m_views->openInvoice = invoice;
    if (m_views->page)
        m_views->page->setInvoice(invoice);
}

void QVRecurringController::clean()
{
    Views &v = *m_views;
    if (ZVButton *back = backButton())
        back->clickActions()->clearActions();
    if (v.grid) {
        v.grid->setItems({});
        v.grid->setArchivedItems({});
        v.grid->setDisplayItems({});
        v.grid->setDisplayArchivedItems({});
        v.grid->reloadData();
    }
    if (v.table) {
        v.table->setItems({});
        v.table->reload();
    }
    setInfoInvoice(nullptr);
    m_savedSelection.clear();
}

void QVRecurringController::cacheReload()
{
    if (!isCurrent())
        return;
    const QString tab = shownTab();
    if (tab == gridViewIdentifier()) {
        if (m_views->grid)
            m_views->grid->cacheReload();
    } else if (tab == tableViewIdentifier()) {
        if (m_views->table && m_views->table->table())
            m_views->table->table()->update();
    } else if (tab == invoiceInfoViewIdentifier()) {
        if (m_views->page)
            m_views->page->cacheReload();
    }
}

void QVRecurringController::updateButtons()
{
    QVStatusBarController *bar = statusBarIfCurrent();
    if (!bar)
        return;
    const bool one = selectedInvoice() != nullptr;
    for (QVStatusBarButton *button : {bar->printButton(), bar->sendButton(), bar->previewButton()})
        if (button)
            button->setDisabled(!one);
}

// ---- Selection ------------------------------------------------------------------------------------

QVRecurringInvoice *QVRecurringController::selectedInvoice() const
{
    const QString tab = shownTab();
    if (tab == invoiceInfoViewIdentifier())
        return m_views->openInvoice;
    if (tab == templateEditorIdentifier())
        return nullptr;
    const std::optional<QList<QVRecurringInvoice *>> selected = selectedInvoices();
    return selected && selected->size() == 1 ? selected->first() : nullptr;
}

void QVRecurringController::setSelectedInvoice(QVRecurringInvoice *invoice)
{
    const QString tab = shownTab();
    if (tab == invoiceInfoViewIdentifier()) {
        if (invoice)
            switchToInvoiceInfoView(invoice);
        return;
    }
    if (tab == templateEditorIdentifier())
        return;
    const QList<QVRecurringInvoice *> wanted =
        invoice ? QList<QVRecurringInvoice *>{invoice} : QList<QVRecurringInvoice *>();
    selectInvoices(wanted);
    if (invoice && selectedInvoice() != invoice) {
        // Not listed yet (just made, say): list it, then select it.
        QPointer<QVRecurringController> self(this);
        reload();
        if (self)
            selectInvoices(wanted);
    }
}

std::optional<QList<QVRecurringInvoice *>> QVRecurringController::selectedInvoices() const
{
    const QString tab = shownTab();
    if (tab == gridViewIdentifier())
        return m_views->grid ? m_views->grid->selectedInvoices() : QList<QVRecurringInvoice *>();
    if (tab == tableViewIdentifier())
        return m_views->table ? m_views->table->selectedInvoices() : QList<QVRecurringInvoice *>();
    if (tab == invoiceInfoViewIdentifier())
        return m_views->openInvoice ? QList<QVRecurringInvoice *>{m_views->openInvoice}
                                    : QList<QVRecurringInvoice *>();
    return std::nullopt;
}

void QVRecurringController::selectInvoices(const QList<QVRecurringInvoice *> &invoices)
{
    const QString tab = shownTab();
    if (tab == gridViewIdentifier() && m_views->grid)
        m_views->grid->setSelectedItems(variantsOf(invoices));
    else if (tab == tableViewIdentifier() && m_views->table)
        m_views->table->setSelectedInvoices(invoices);
}

QVariantList QVRecurringController::selectedInfoItems() const
{
    QVRecurringView *items = infoView();
    if (!isInInvoicesInfoView() || !items)
        return {};
    return items->selectedItems();
}

void QVRecurringController::saveSelection()
{
    m_savedSelection = selectedInvoices().value_or(QList<QVRecurringInvoice *>());
}

void QVRecurringController::loadSelection()
{
    selectInvoices(m_savedSelection);
}

QVRecurringInvoice *QVRecurringController::openInvoice() const
{
    return m_views->openInvoice;
}

// ---- Modes -------------------------------------------------------------------------------------------

void QVRecurringController::switchIn()
{
    ensureAwake();
    placeTemplateEditor();
    if (QVStatusBarController *bar = statusBar()) {
        using Handler = void (QVRecurringController::*)(QObject *);
        const std::pair<QVStatusBarButton *, Handler> wiring[] = {
            {bar->addButton(), &QVRecurringController::addClicked},
            {bar->infoButton(), &QVRecurringController::infoClicked},
            {bar->printButton(), &QVRecurringController::printClicked},
            {bar->sendButton(), &QVRecurringController::sendClicked},
            {bar->styleButton(), &QVRecurringController::styleClicked},
            {bar->previewButton(), &QVRecurringController::previewClicked},
        };
        for (const auto &[button, handler] : wiring) {
            if (!button)
                continue;
            button->clickActions()->clearActions();
            button->clickActions()->addTarget(this, handler);
        }
        if (QVStatusBarSearchButton *search = bar->searchButton())
            search->resetSearch();
    }
    QVDocument *doc = document();
    QVPreferences *preferences = doc ? doc->preferences() : nullptr;
    if (preferences && preferences->tableViewInRecurring().value_or(false))
        switchToTableView();
    else
        switchToGridView();
}

void QVRecurringController::switchOut()
{
    QVStatusBarController *bar = statusBar();
    if (!bar)
        return;
    for (QVStatusBarButton *button : {bar->addButton(), bar->infoButton(), bar->printButton(), bar->sendButton(),
                                      bar->styleButton(), bar->previewButton()})
        if (button)
            button->clickActions()->clearActions();
}

void QVRecurringController::showList(bool grid)
{
    Views &v = *m_views;
    ensureAwake();
    const QString previous = shownTab();
    const QString other = grid ? tableViewIdentifier() : gridViewIdentifier();
    if (QVStatusBarController *bar = statusBarIfCurrent()) {
        QList<platform::View *> right;
        if (isInVersionsBrowsing())
            right = {bar->styleButton()};
        else
            right = {bar->addButton(), bar->printButton(), bar->sendButton(), bar->styleButton(), bar->previewButton()};
        right.removeAll(nullptr);
        bar->setLeftViewsCenterViewsRightViews({}, {}, right);
        if (bar->styleButton())
            bar->styleButton()->setButtonDown(false);
        QVStatusBarSearchButton *search = bar->searchButton();
        qint64 category = -1;
        if (search) {
            if (previous == other)
                category = search->selectedCategoryIndex();
            else
                search->resetSearch();
        }
        bar->setSearchEnabled(true);
        if (search) {
            QVSearchable *target = grid ? static_cast<QVSearchable *>(v.grid.data())
                                        : static_cast<QVSearchable *>(v.table.data());
            if (target)
                search->setTarget(target);
            if (category >= 0)
                search->setCategoryIndex(category);
        }
    }
    if (v.title) {
        if (v.title->viewButtons())
            v.title->viewButtons()->setHidden(false);
        if (v.title->previousNextButtons())
            v.title->previousNextButtons()->setHidden(true);
        if (ZVButton *back = backButton()) {
            back->setHidden(true);
            if (!grid)
                back->clickActions()->clearActions();
        }
        if (v.title->gridButton() && v.title->tableButton()) {
            if (grid) {
                v.title->gridButton()->press();
                v.title->tableButton()->unpress();
            } else {
                v.title->gridButton()->unpress();
                v.title->tableButton()->press();
            }
        }
    }
    setTitleText(localized(QStringLiteral("Recurring Invoices")));
    selectTab(grid ? gridViewIdentifier() : tableViewIdentifier());
    QPointer<QVRecurringController> self(this);
    reload();
    if (!self)
        return;
    if (v.editorTopView)
        v.editorTopView->setHidden(true);
}

void QVRecurringController::switchToGridView()
{
    showList(true);
}

void QVRecurringController::switchToTableView()
{
    showList(false);
}

void QVRecurringController::switchToInvoiceInfoView(QVRecurringInvoice *invoice)
{
    Views &v = *m_views;
    ensureAwake();
    const QString previous = shownTab();
    if (platform::Window *window = v.title ? v.title->window() : nullptr)
        if (QVRecurringView *items = infoView())
            window->makeFirstResponder(items);
    if (QVStatusBarController *bar = statusBarIfCurrent()) {
        QVStatusBarSearchButton *search = bar->searchButton();
        if (search && previous != invoiceInfoViewIdentifier())
            search->resetSearch();
        bar->setSearchEnabled(true);
        // The search narrows the open invoice's lines; stepping to the next
        // invoice keeps the phrase and the category.
        if (auto *items = infoView(); search && items)
            items->attachSearch(search, previous == invoiceInfoViewIdentifier());
        QList<platform::View *> right;
        if (isInVersionsBrowsing())
            right = {bar->styleButton()};
        else
            right = {bar->addButton(),  bar->printButton(), bar->sendButton(),
                     bar->infoButton(), bar->styleButton(), bar->previewButton()};
        right.removeAll(nullptr);
        bar->setLeftViewsCenterViewsRightViews({}, {}, right);
        if (bar->styleButton())
            bar->styleButton()->setButtonDown(false);
    }
    if (v.title) {
        if (v.title->viewButtons())
            v.title->viewButtons()->setHidden(true);
        if (v.title->previousNextButtons())
            v.title->previousNextButtons()->setHidden(false);
    }
    if (ZVButton *back = backButton()) {
        back->setHidden(false);
        back->clickActions()->clearActions();
        if (previous == tableViewIdentifier())
            back->clickActions()->addTarget(this, &QVRecurringController::tableBackClicked);
        else
            back->clickActions()->addTarget(this, &QVRecurringController::gridBackClicked);
    }
    if (!invoice)
        return;
    setTitleText(localized(QStringLiteral("Recurring Invoice Info")));
    selectTab(invoiceInfoViewIdentifier());
    setInfoInvoice(invoice);
    if (v.editorTopView)
        v.editorTopView->setHidden(true);
    reload();
}

void QVRecurringController::switchToTemplateEditor()
{
    Views &v = *m_views;
    ensureAwake();
    placeTemplateEditor();
    const QString previous = shownTab();
    if (QVStatusBarController *bar = statusBarIfCurrent()) {
        bar->setSearchEnabled(false);
        QList<platform::View *> center;
        if (QVTemplatePreview *strip = templatePreview())
            center.append(strip);
        if (isInVersionsBrowsing()) {
            bar->setLeftViewsCenterViewsRightViews({}, center, {});
        } else {
            QList<platform::View *> left = {bar->textBoxButton(), bar->shapesButton(), bar->colorsButton(),
                                            bar->fontsButton()};
            QList<platform::View *> right = {bar->addButton(), bar->duplicateButton()};
            left.removeAll(nullptr);
            right.removeAll(nullptr);
            bar->setLeftViewsCenterViewsRightViews(left, center, right);
        }
        if (bar->styleButton())
            bar->styleButton()->setButtonDown(true);
        using Handler = void (QVRecurringController::*)(QObject *);
        const std::pair<QVStatusBarButton *, Handler> wiring[] = {
            {bar->textBoxButton(), &QVRecurringController::textBoxClicked},
            {bar->shapesButton(), &QVRecurringController::shapesClicked},
            {bar->colorsButton(), &QVRecurringController::colorsClicked},
            {bar->fontsButton(), &QVRecurringController::fontsClicked},
            {bar->duplicateButton(), &QVRecurringController::duplicateClicked},
        };
        for (const auto &[button, handler] : wiring) {
            if (!button)
                continue;
            button->clickActions()->clearActions();
            button->clickActions()->addTarget(this, handler);
        }
    }
    if (v.title) {
        if (v.title->viewButtons())
            v.title->viewButtons()->setHidden(true);
        if (v.title->previousNextButtons())
            v.title->previousNextButtons()->setHidden(true);
    }
    if (ZVButton *back = backButton()) {
        back->setHidden(false);
        back->clickActions()->clearActions();
        if (previous == tableViewIdentifier()) {
            back->clickActions()->addTarget(this, &QVRecurringController::tableBackClicked);
        } else if (previous == gridViewIdentifier()) {
            back->clickActions()->addTarget(this, &QVRecurringController::gridBackClicked);
        } else {
            back->setRepresentedObject(StoreValues::fromObject(v.openInvoice));
            back->clickActions()->addTarget(this, &QVRecurringController::invoiceBackClicked);
        }
    }
    selectTab(templateEditorIdentifier());
    QPointer<QVRecurringController> self(this);
    reload();
    if (!self)
        return;
    if (v.editorTopView)
        v.editorTopView->setHidden(false);
}

bool QVRecurringController::isInInvoicesGridView() const
{
    return shownTab() == gridViewIdentifier();
}

bool QVRecurringController::isInInvoicesTableView() const
{
    return shownTab() == tableViewIdentifier();
}

bool QVRecurringController::isInInvoicesInfoView() const
{
    return shownTab() == invoiceInfoViewIdentifier();
}

bool QVRecurringController::isInTemplateEditor() const
{
    return shownTab() == templateEditorIdentifier();
}

qint64 QVRecurringController::selectedRecurringTab() const
{
    if (isInInvoicesTableView())
        return QVRecurringTabTable;
    if (isInInvoicesInfoView())
        return QVRecurringTabInfo;
    if (isInTemplateEditor())
        return QVRecurringTabTemplateEditor;
    return QVRecurringTabGrid;
}

bool QVRecurringController::isEditingInvoice() const
{
    // The detail tab left open behind another screen holds nothing back.
    return isCurrent() && isInInvoicesInfoView() && m_views->openInvoice;
}

void QVRecurringController::setEditingInvoice(bool editing)
{
    if (!editing) {
        if (isInInvoicesInfoView())
            informBackButton();
        return;
    }
    if (isInInvoicesInfoView())
        return;
    QVRecurringInvoice *invoice = selectedInvoice();
    if (!invoice) {
        QVDatabase *db = database();
        const QList<QVRecurringInvoice *> all = db ? db->getRecurringInvoicesSortedByDate() : QList<QVRecurringInvoice *>();
        invoice = all.isEmpty() ? nullptr : all.first();
    }
    if (invoice)
        switchToInvoiceInfoView(invoice);
}

void QVRecurringController::invoiceBackClicked(QObject *sender)
{
    auto *button = qobject_cast<ZVButton *>(sender);
    if (!button)
        return;
    if (auto *invoice = dynamic_cast<QVRecurringInvoice *>(StoreValues::toObject(button->representedObject())))
        switchToInvoiceInfoView(invoice);
}

void QVRecurringController::tableBackClicked(QObject *)
{
    QVRecurringInvoice *opened = m_views->openInvoice;
    QPointer<QVRecurringController> self(this);
    switchToTableView();
    if (!self)
        return;
    if (m_views->table)
        m_views->table->setSelectedInvoices(opened ? QList<QVRecurringInvoice *>{opened}
                                                   : QList<QVRecurringInvoice *>());
    updateButtons();
}

void QVRecurringController::gridBackClicked(QObject *)
{
    QVRecurringInvoice *opened = m_views->openInvoice;
    QPointer<QVRecurringController> self(this);
    switchToGridView();
    if (!self)
        return;
    if (m_views->grid)
        m_views->grid->setSelectedItems(opened ? variantsOf({opened}) : QVariantList());
    updateButtons();
}

// ---- Creation and the detail header -----------------------------------------------------------

void QVRecurringController::addClicked(QObject *)
{
    if (isInVersionsBrowsing())
        return;
    const QString tab = shownTab();
    if (tab == invoiceInfoViewIdentifier()) {
        if (QVRecurringView *items = infoView())
            items->addRow();
        return;
    }
    if (tab == templateEditorIdentifier()) {
        if (QVTemplateEditorController *editor = templateEditor())
            editor->addNewTemplate();
        return;
    }
    QVDatabase *db = database();
    if (!db)
        return;
    db->beginUndoGroupingWithName(localized(QStringLiteral("Create Recurring Invoice")));
    QVRecurringInvoice *invoice = db->createRecurringInvoice();
    if (invoice) {
        const platform::Date now = platform::Clock::now();
        invoice->setDate(now);
        // A day the next month lacks becomes its last day.
        invoice->setDueDate(platform::Calendar().addingMonths(now, 1));
        QVRecurringEventUndo::createEventAfterInsertion(invoice);
    }
    db->endUndoGrouping();
    if (!invoice)
        return;
    QPointer<QVRecurringController> self(this);
    expandInfoTopView();
    switchToInvoiceInfoView(invoice);
    if (!self)
        return;
    QVRecurringInfoTopView *header = topView();
    ZVTextField *orderField = header && header->orderField() ? header->orderField()->field() : nullptr;
    platform::Window *window = m_views->title ? m_views->title->window() : nullptr;
    if (orderField && window)
        window->makeFirstResponder(orderField);
}

void QVRecurringController::collapseInfoTopView()
{
    if (m_views->page)
        m_views->page->collapseInfoTopView();
}

void QVRecurringController::expandInfoTopView()
{
    if (m_views->page)
        m_views->page->expandInfoTopView();
}

void QVRecurringController::infoClicked(QObject *sender)
{
    if (m_views->page)
        m_views->page->infoClicked(sender);
}

// ---- Commands ---------------------------------------------------------------------------------------

void QVRecurringController::printClicked(QObject *)
{
    QVRecurringInvoice *invoice = selectedInvoice();
    QVDocument *doc = document();
    if (!invoice || !doc)
        return;
    if (!invoice->invoiceTemplate()) {
        QVTemplateEditorController *editor = templateEditor();
        platform::ObjectList arranged = editor ? editor->templates().arrangedObjects() : platform::ObjectList();
        if (arranged.isEmpty() && doc->database())
            arranged = doc->database()->getTemplates();
        if (!arranged.isEmpty())
            invoice->setInvoiceTemplate(arranged.first());
    }
    // This screen's own document prints, whichever document is current.
    doc->printDocument();
}

void QVRecurringController::sendClicked(QObject *)
{
    QVRecurringInvoice *invoice = selectedInvoice();
    if (!invoice)
        return;
    if (!invoice->send()) {
        std::unique_ptr<platform::Alert> alert(platform::Alert::alertWithMessage(
            localized(QStringLiteral("Send error")), localized(QStringLiteral("Unable to send the invoice."))));
        alert->runModal();
    }
}

void QVRecurringController::previewClicked(QObject *)
{
    QVRecurringInvoice *invoice = selectedInvoice();
    if (!invoice)
        return;
    const QString path = invoice->generateTemporaryPdf();
    if (!path.isEmpty() && QFileInfo::exists(path) && QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        return;
    platform::Alert alert;
    alert.setMessageText(localized(QStringLiteral("Preview error")));
    alert.setInformativeText(localized(QStringLiteral("Unable to open invoice preview.")));
    alert.addButtonWithTitle(localized(QStringLiteral("OK")));
    alert.runModal();
}

platform::Menu *QVRecurringController::styleMenu() const
{
    return m_views->styleMenu.get();
}

void QVRecurringController::styleClicked(QObject *sender)
{
    QVDatabase *db = database();
    if (!db)
        return;
    const platform::ObjectList stored = db->getTemplates();
    QVTemplateEditorController *editor = templateEditor();
    platform::ObjectList arranged = editor ? editor->templates().arrangedObjects() : platform::ObjectList();
    if (arranged.isEmpty())
        arranged = stored;
    platform::ManagedObject *first = arranged.isEmpty() ? nullptr : arranged.first();
    platform::ObjectList inUse;
    for (QVRecurringInvoice *invoice : selectedInvoices().value_or(QList<QVRecurringInvoice *>())) {
        if (!invoice->invoiceTemplate() && first)
            invoice->setInvoiceTemplate(first);
        if (platform::ManagedObject *used = invoice->invoiceTemplate(); used && !inUse.contains(used))
            inUse.append(used);
    }
    auto menu = std::make_unique<platform::Menu>(localized(QStringLiteral("Style")));
    for (platform::ManagedObject *invoiceTemplate : arranged) {
        const QString name = invoiceTemplate->valueForKey(QStringLiteral("name")).toString();
        auto *item = new platform::MenuItem(name, "chooseTemplate:");
        item->setTarget(this);
        item->setRepresentedObject(StoreValues::fromObject(invoiceTemplate));
        item->setState(inUse.contains(invoiceTemplate) ? platform::MenuItem::OnState : platform::MenuItem::OffState);
        menu->addItem(item);
    }
    menu->addItem(platform::MenuItem::separatorItem());
    auto *editorItem = new platform::MenuItem(localized(QStringLiteral("Template Editor")), "editorClicked:");
    editorItem->setTarget(this);
    menu->addItem(editorItem);
    menu->setAutoenablesItems(false);
    m_views->styleMenu = std::move(menu);
    if (auto *view = qobject_cast<platform::View *>(sender); view && view->window())
        m_views->styleMenu->popUpMenuPositioningItem(nullptr, QPointF(0, 0), view);
}

void QVRecurringController::templateClicked(platform::ManagedObject *invoiceTemplate)
{
    if (!invoiceTemplate)
        return;
    for (QVRecurringInvoice *invoice : selectedInvoices().value_or(QList<QVRecurringInvoice *>()))
        invoice->setInvoiceTemplate(invoiceTemplate);
    if (m_views->styleMenu)
        m_views->styleMenu->cancelTracking();
}

void QVRecurringController::editorClicked(QObject *)
{
    QVTemplateEditorController *editor = templateEditor();
    const QList<QVRecurringInvoice *> selected = selectedInvoices().value_or(QList<QVRecurringInvoice *>());
    if (editor && !selected.isEmpty() && selected.first()->invoiceTemplate())
        editor->templates().setSelectedObjects({selected.first()->invoiceTemplate()});
    QPointer<QVRecurringController> self(this);
    switchToTemplateEditor();
    if (self && m_views->styleMenu)
        m_views->styleMenu->cancelTracking();
}

void QVRecurringController::textBoxClicked(QObject *)
{
    QVTemplateEditorController *editor = templateEditor();
    if (FHInvoiceTemplateView *canvas = editor ? editor->templateView() : nullptr)
        canvas->addTextBox();
}

void QVRecurringController::shapesClicked(QObject *sender)
{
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
    m_views->shapesMenu = std::move(menu);
    if (auto *view = qobject_cast<platform::View *>(sender); view && view->window())
        m_views->shapesMenu->popUpMenuPositioningItem(nullptr, QPointF(0, 0), view);
}

void QVRecurringController::addShapeWithTag(int tag)
{
    if (m_views->shapesMenu)
        m_views->shapesMenu->cancelTracking();
    QVTemplateEditorController *editor = templateEditor();
    if (FHInvoiceTemplateView *canvas = editor ? editor->templateView() : nullptr)
        canvas->addShape(tag);
}

void QVRecurringController::lineClicked(QObject *)
{
    addShapeWithTag(7783);
}

void QVRecurringController::rectangleClicked(QObject *)
{
    addShapeWithTag(7781);
}

void QVRecurringController::roundedRectangleClicked(QObject *)
{
    addShapeWithTag(7780);
}

void QVRecurringController::circleClicked(QObject *)
{
    addShapeWithTag(7782);
}

void QVRecurringController::colorsClicked(QObject *sender)
{
    if (QVTemplateEditorController *editor = templateEditor())
        editor->showColors(sender);
}

void QVRecurringController::fontsClicked(QObject *sender)
{
    if (QVTemplateEditorController *editor = templateEditor())
        editor->showFonts(sender);
}

void QVRecurringController::duplicateClicked(QObject *)
{
    if (QVTemplateEditorController *editor = templateEditor())
        editor->duplicate();
}

void QVRecurringController::stepInvoice(int step)
{
    QVRecurringInvoice *open = m_views->openInvoice;
    QVDocument *doc = document();
    QVDatabase *db = database();
    if (!open || !doc || !db)
        return;
    // Editing in progress ends (and is saved) before another one shows.
    if (platform::Window *window = doc->mainWindow())
        window->makeFirstResponder(window);
    const QList<QVRecurringInvoice *> sequence = db->getRecurringInvoicesSortedByDate();
    const qsizetype index = sequence.indexOf(open);
    if (index < 0)
        return;
    const qsizetype count = sequence.size();
    QVRecurringInvoice *next = sequence.at((index + step + count) % count);
    setInfoInvoice(next);
    reload();
}

void QVRecurringController::previousClicked(QObject *)
{
    stepInvoice(-1);
}

void QVRecurringController::nextClicked(QObject *)
{
    stepInvoice(1);
}

// ---- Action menu ---------------------------------------------------------------------------------------

void QVRecurringController::buildActionMenu()
{
    auto menu = std::make_unique<platform::Menu>(localized(QStringLiteral("Recurring")));
    auto add = [this](platform::Menu *into, const char *title, const char *action, int tag) {
        auto *item = new platform::MenuItem(localized(QString::fromLatin1(title)), QByteArray(action));
        item->setTarget(this);
        item->setTag(tag);
        into->addItem(item);
        return item;
    };
    add(menu.get(), "New Recurring Invoice", "actionNewInvoice:", TagNew);
    add(menu.get(), "Edit", "actionEdit:", TagEdit);
    add(menu.get(), "Duplicate", "actionDuplicate:", TagDuplicate);
    add(menu.get(), "Remove", "actionRemove:", TagRemove);
    menu->addItem(platform::MenuItem::separatorItem());
    platform::MenuItem *status = add(menu.get(), "Status", "", TagStatus);
    auto *statusMenu = new platform::Menu(localized(QStringLiteral("Status")));
    add(statusMenu, "Draft", "actionStatusDraft:", TagStatusDraft);
    add(statusMenu, "Sent", "actionStatusSent:", TagStatusSent);
    add(statusMenu, "Paid", "actionStatusPaid:", TagStatusPaid);
    status->setSubmenu(statusMenu);
    add(menu.get(), "Print", "actionPrint:", TagMainMenuPrint);
    add(menu.get(), "Add to Inventory", "actionAddToInventory:", TagAddToInventory);
    menu->addItem(platform::MenuItem::separatorItem());
    add(menu.get(), "Template Editor", "actionTemplateEditor:", TagTemplateEditor);
    setActionMenu(std::move(menu));
}

void QVRecurringController::registerResponderActions()
{
    using Handler = void (QVRecurringController::*)(QObject *);
    const std::pair<const char *, Handler> commands[] = {
        {"actionNewInvoice:", &QVRecurringController::actionNewInvoice},
        {"actionEdit:", &QVRecurringController::actionEdit},
        {"actionRemove:", &QVRecurringController::actionRemove},
        {"actionDuplicate:", &QVRecurringController::actionDuplicate},
        {"actionAddToInventory:", &QVRecurringController::actionAddToInventory},
        {"actionStatusDraft:", &QVRecurringController::actionStatusDraft},
        {"actionStatusSent:", &QVRecurringController::actionStatusSent},
        {"actionStatusPaid:", &QVRecurringController::actionStatusPaid},
        {"actionPrint:", &QVRecurringController::actionPrint},
        {"actionTemplateEditor:", &QVRecurringController::actionTemplateEditor},
        {"editorClicked:", &QVRecurringController::editorClicked},
        {"lineClicked:", &QVRecurringController::lineClicked},
        {"rectangleClicked:", &QVRecurringController::rectangleClicked},
        {"roundedRectangleClicked:", &QVRecurringController::roundedRectangleClicked},
        {"circleClicked:", &QVRecurringController::circleClicked},
        {"cut:", &QVRecurringController::cut},
        {"copy:", &QVRecurringController::copy},
        {"paste:", &QVRecurringController::paste},
        {"delete:", &QVRecurringController::delete_},
        {"selectAll:", &QVRecurringController::selectAll},
    };
    for (const auto &[action, method] : commands)
        registerAction(action, [this, method](QObject *sender) { (this->*method)(sender); });
    registerAction("chooseTemplate:", [this](QObject *sender) {
        if (auto *item = qobject_cast<platform::MenuItem *>(sender))
            templateClicked(StoreValues::toObject(item->representedObject()));
    });
}

void QVRecurringController::actionNewInvoice(QObject *sender)
{
    addClicked(sender);
}

void QVRecurringController::actionEdit(QObject *)
{
    QVRecurringInvoice *invoice = selectedInvoice();
    if (!invoice)
        return;
    QPointer<QVRecurringController> self(this);
    collapseInfoTopView();
    if (self)
        switchToInvoiceInfoView(invoice);
}

void QVRecurringController::actionRemove(QObject *sender)
{
    delete_(sender);
}

void QVRecurringController::actionDuplicate(QObject *sender)
{
    QPointer<QVRecurringController> self(this);
    copy(sender);
    if (self)
        paste(sender);
}

void QVRecurringController::actionAddToInventory(QObject *sender)
{
    if (QVRecurringView *items = isInInvoicesInfoView() ? infoView() : nullptr)
        items->selectedToInventory(sender);
}

void QVRecurringController::setStatusOfSelected(qint64 status)
{
    const QList<QVRecurringInvoice *> selected = selectedInvoices().value_or(QList<QVRecurringInvoice *>());
    for (QVRecurringInvoice *invoice : selected)
        invoice->setStatusValue(status);
    QPointer<QVRecurringController> self(this);
    reload();
    if (self)
        selectInvoices(selected);
}

void QVRecurringController::actionStatusDraft(QObject *)
{
    setStatusOfSelected(QVInvoiceStatusDraft);
}

void QVRecurringController::actionStatusSent(QObject *)
{
    setStatusOfSelected(QVInvoiceStatusSent);
}

void QVRecurringController::actionStatusPaid(QObject *)
{
    setStatusOfSelected(QVInvoiceStatusPaid);
}

void QVRecurringController::actionTemplateEditor(QObject *sender)
{
    editorClicked(sender);
}

void QVRecurringController::actionPrint(QObject *)
{
    printClicked(nullptr);
}

bool QVRecurringController::validateMenuItem(platform::MenuItem *item)
{
    if (!item)
        return false;
    if (isInVersionsBrowsing() || isInTemplateEditor()) {
        if (item->tag() >= TagStatusDraft && item->tag() <= TagStatusPaid)
            item->setState(platform::MenuItem::OffState);
        return false;
    }
    const int tag = item->tag();
    const bool info = isInInvoicesInfoView();
    const QList<QVRecurringInvoice *> selected = selectedInvoices().value_or(QList<QVRecurringInvoice *>());
    const QVariantList infoItems = selectedInfoItems();
    const bool placeholder =
        std::any_of(infoItems.begin(), infoItems.end(), [](const QVariant &entry) { return !entry.isValid(); });
    switch (tag) {
    case TagNew:
        item->setTitle(localized(info ? QStringLiteral("New Item") : QStringLiteral("New Recurring Invoice")));
        return true;
    case TagEdit:
        return !info && selected.size() == 1;
    case TagRemove:
    case TagDuplicate:
        if (placeholder)
            return false;
        return info ? !infoItems.isEmpty() : !selected.isEmpty();
    case TagTemplateEditor:
        return true;
    case TagAddToInventory:
        return info && !placeholder && !infoItems.isEmpty();
    case TagStatus:
        return !selected.isEmpty();
    case TagStatusDraft:
    case TagStatusSent:
    case TagStatusPaid: {
        const qint64 status = tag - TagStatusDraft + 1;
        item->setState(platform::MenuItem::OffState);
        if (selected.isEmpty())
            return false;
        const bool some = std::any_of(selected.begin(), selected.end(),
                                      [status](QVRecurringInvoice *invoice) { return invoice->statusValue() == status; });
        const bool all = std::all_of(selected.begin(), selected.end(),
                                     [status](QVRecurringInvoice *invoice) { return invoice->statusValue() == status; });
        if (some)
            item->setState(platform::MenuItem::OnState);
        return !all;
    }
    case TagMainMenuPrint:
        return selected.size() == 1;
    default:
        return false;
    }
}

// ---- Edit commands ------------------------------------------------------------------------------------

QByteArray QVRecurringController::pasteboardDataFromSelectedInvoices() const
{
    QVDatabase *db = database();
    QVariantList dictionaries;
    if (db) {
        for (QVRecurringInvoice *invoice : selectedInvoices().value_or(QList<QVRecurringInvoice *>()))
            dictionaries.append(db->copyDictionaryForObject(invoice));
    }
    return ZVConvert::archiveObjectToData(dictionaries);
}

QByteArray QVRecurringController::pasteboardDataFromSelectedInvoiceItems() const
{
    QVDatabase *db = database();
    QVariantList dictionaries;
    if (db) {
        for (const QVariant &entry : selectedInfoItems())
            if (auto *item = dynamic_cast<QVItem *>(StoreValues::toObject(entry)))
                dictionaries.append(db->copyDictionaryForObject(item));
    }
    return ZVConvert::archiveObjectToData(dictionaries);
}

QByteArray QVRecurringController::dragPasteboardData() const
{
    if (isInInvoicesInfoView())
        return pasteboardDataFromSelectedInvoiceItems();
    if (isInInvoicesGridView() || isInInvoicesTableView())
        return pasteboardDataFromSelectedInvoices();
    return QByteArray();
}

void QVRecurringController::copy(QObject *)
{
    const bool items = isInInvoicesInfoView();
    if (!items && !isInInvoicesGridView() && !isInInvoicesTableView())
        return;
    const QString type = items ? recurringItemCopyType() : recurringCopyType();
    const QByteArray data = items ? pasteboardDataFromSelectedInvoiceItems() : pasteboardDataFromSelectedInvoices();
    platform::Pasteboard pasteboard;
    if (!pasteboard.declareTypes({type}, this))
        return;
    if (!data.isEmpty())
        pasteboard.setData(data, type);
    if (QMimeData *mime = pasteboard.takeMimeData())
        QGuiApplication::clipboard()->setMimeData(mime);
}

QList<QVRecurringInvoice *> QVRecurringController::recurringCopies(const QList<QVariantMap> &dictionaries)
{
    QList<QVRecurringInvoice *> made;
    QVDatabase *db = database();
    if (!db)
        return made;
    for (const QVariantMap &dictionary : dictionaries) {
        auto *invoice = dynamic_cast<QVRecurringInvoice *>(
            db->objectFromCopyDictionary(dictionary, {QStringLiteral("RecurringInvoice")}));
        if (!invoice)
            continue;
        // A copy never shares its original's event: it gets one of its own.
        if (!invoice->eventUID().isEmpty())
            invoice->setEventUID(QString());
        QVRecurringEventUndo::createEventAfterInsertion(invoice);
        made.append(invoice);
    }
    return made;
}

void QVRecurringController::paste(QObject *)
{
    QVDatabase *db = database();
    if (!db || isInVersionsBrowsing())
        return;
    const bool items = isInInvoicesInfoView();
    if (!items && !isInInvoicesGridView() && !isInInvoicesTableView())
        return;
    db->clearCache();
    const QString type = items ? recurringItemCopyType() : recurringCopyType();
    const platform::Pasteboard general(QGuiApplication::clipboard()->mimeData());
    if (!general.hasType(type))
        return;
    const QList<QVariantMap> dictionaries = copyDictionariesFromData(general.data(type)).value_or(QList<QVariantMap>());
    QPointer<QVRecurringController> self(this);
    if (items) {
        QVRecurringInvoice *invoice = m_views->openInvoice;
        if (!invoice)
            return;
        QVariantList pasted;
        for (const QVariantMap &dictionary : dictionaries) {
            auto *item = dynamic_cast<QVItem *>(
                db->objectFromCopyDictionary(dictionary, {QStringLiteral("Material"), QStringLiteral("Timer")}));
            if (!item)
                continue;
            item->setInvoice(invoice);
            if (invoice->project())
                item->setProject(invoice->project());
            pasted.append(StoreValues::fromObject(item));
        }
        reload();
        if (self && infoView())
            infoView()->setSelectedItems(pasted);
        return;
    }
    const QList<QVRecurringInvoice *> pasted = recurringCopies(dictionaries);
    reload();
    if (self)
        selectInvoices(pasted);
}

void QVRecurringController::cut(QObject *sender)
{
    QPointer<QVRecurringController> self(this);
    copy(sender);
    if (self)
        delete_(sender);
}

void QVRecurringController::delete_(QObject *)
{
    QVDocument *doc = document();
    QVDatabase *db = database();
    if (!doc || !db || isInVersionsBrowsing())
        return;
    const bool cacheWasOn = doc->cacheUpdaterEnabled();
    doc->setCacheUpdaterEnabled(false);
    QPointer<QVDocument> owner(doc);
    if (isInInvoicesInfoView()) {
        if (QVRecurringView *items = infoView())
            items->deleteSelectedItems();
    } else if (isInInvoicesGridView() || isInInvoicesTableView()) {
        const QList<QVRecurringInvoice *> selected = selectedInvoices().value_or(QList<QVRecurringInvoice *>());
        platform::ObjectList doomed;
        for (QVRecurringInvoice *invoice : selected) {
            // The event series goes with the invoice, and comes back with it.
            QVRecurringEventUndo::removeEventBeforeDeletion(invoice);
            doomed.append(invoice);
        }
        db->deleteObjects(doomed);
        reload();
    }
    if (owner)
        owner->setCacheUpdaterEnabled(cacheWasOn);
}

void QVRecurringController::selectAll(QObject *)
{
    const QString tab = shownTab();
    if (tab == gridViewIdentifier() && m_views->grid)
        m_views->grid->selectAll();
    else if (tab == tableViewIdentifier() && m_views->table)
        m_views->table->selectAll();
    else if (tab == invoiceInfoViewIdentifier() && infoView())
        infoView()->selectAll();
}

// ---- Drops -------------------------------------------------------------------------------------------

QList<QVRecurringInvoice *> QVRecurringController::createRecurringInvoiceFromInvoiceData(const QByteArray &data)
{
    QList<QVRecurringInvoice *> made;
    QVDatabase *db = database();
    const std::optional<QList<QVariantMap>> dictionaries = copyDictionariesFromData(data);
    if (!db || !dictionaries || isInVersionsBrowsing())
        return made;
    for (const QVariantMap &dictionary : *dictionaries) {
        if (QVRecurringInvoice *recurring = db->createRecurringFromInvoiceCopyDictionary(dictionary))
            made.append(recurring);
    }
    return made;
}

QList<QVRecurringInvoice *> QVRecurringController::addRecurringInvoicesFromRecurringInvoicesData(const QByteArray &data)
{
    const std::optional<QList<QVariantMap>> dictionaries = copyDictionariesFromData(data);
    if (!dictionaries || isInVersionsBrowsing())
        return {};
    const QList<QVRecurringInvoice *> added = recurringCopies(*dictionaries);
    QPointer<QVRecurringController> self(this);
    reload();
    if (self)
        selectInvoices(added);
    return added;
}

// ---- Window restoration ----------------------------------------------------------------------------------

void QVRecurringController::encodeRestorableStateWithCoder(QVariantMap &coder) const
{
    QVariantMap state;
    QVariantList selection;
    for (QVRecurringInvoice *invoice : selectedInvoices().value_or(QList<QVRecurringInvoice *>()))
        selection.append(StoreValues::fromObject(invoice));
    state.insert(QStringLiteral("selection"), urlsOf(QVGlobal::encodeObjects(selection)));
    const qint64 tab = selectedRecurringTab();
    state.insert(QStringLiteral("selectedTab"), tab);
    if (tab == QVRecurringTabInfo) {
        QVRecurringView *items = infoView();
        state.insert(QStringLiteral("hasNewlyAdded"), items && items->newlyAddedRowIndex() != QVTableView::NotFound);
        state.insert(QStringLiteral("infoSelection"), urlsOf(QVGlobal::encodeObjects(selectedInfoItems())));
    } else if (tab == QVRecurringTabTemplateEditor) {
        QVTemplateEditorController *editor = templateEditor();
        QVariantList templates;
        if (editor)
            for (platform::ManagedObject *object : editor->templates().selectedObjects())
                templates.append(StoreValues::fromObject(object));
        state.insert(QStringLiteral("selectedTemplates"), urlsOf(QVGlobal::encodeObjects(templates)));
        ZVButton *back = backButton();
        if (back && dynamic_cast<QVRecurringInvoice *>(StoreValues::toObject(back->representedObject()))) {
            state.insert(QStringLiteral("backToInfo"), true);
            state.insert(QStringLiteral("backToInfoInvoice"),
                         QVGlobal::encodeObject(StoreValues::fromObject(m_views->openInvoice)));
        }
    }
    coder.insert(QStringLiteral("QVRecurringController"), state);
    QVController::encodeRestorableStateWithCoder(coder);
}

void QVRecurringController::restoreStateWithCoder(const QVariantMap &coder)
{
    const QVariant stored = coder.value(QStringLiteral("QVRecurringController"));
    if (stored.typeId() != QMetaType::QVariantMap)
        return;
    const QVariantMap state = stored.toMap();
    QVDocument *doc = document();
    if (!doc)
        return;
    QList<QVRecurringInvoice *> invoices;
    for (platform::ManagedObject *object :
         QVGlobal::decodeObjectsForDocument(doc, state.value(QStringLiteral("selection"))))
        if (auto *invoice = dynamic_cast<QVRecurringInvoice *>(object))
            invoices.append(invoice);
    bool tabKnown = false;
    const qint64 tab = state.value(QStringLiteral("selectedTab")).toLongLong(&tabKnown);
    QPointer<QVRecurringController> self(this);
    switch (tabKnown ? tab : QVRecurringTabGrid) {
    case QVRecurringTabTable:
        switchToTableView();
        break;
    case QVRecurringTabInfo:
        if (invoices.size() == 1) {
            switchToInvoiceInfoView(invoices.first());
            if (!self)
                return;
            if (QVRecurringView *items = infoView()) {
                QVariantList selection;
                for (platform::ManagedObject *object :
                     QVGlobal::decodeObjectsForDocument(doc, state.value(QStringLiteral("infoSelection"))))
                    selection.append(StoreValues::fromObject(object));
                items->setSelectedItems(selection);
                if (state.value(QStringLiteral("hasNewlyAdded")).toBool())
                    items->addRow();
            }
        } else {
            switchToGridView();
        }
        break;
    case QVRecurringTabTemplateEditor: {
        selectInvoices(invoices);
        editorClicked(nullptr);
        if (!self)
            return;
        if (QVTemplateEditorController *editor = templateEditor()) {
            const QList<platform::ManagedObject *> templates =
                QVGlobal::decodeObjectsForDocument(doc, state.value(QStringLiteral("selectedTemplates")));
            if (!templates.isEmpty())
                editor->templates().setSelectedObjects(templates);
        }
        if (state.value(QStringLiteral("backToInfo")).toBool()) {
            auto *invoice = dynamic_cast<QVRecurringInvoice *>(
                QVGlobal::decodeObjectForDocument(doc, state.value(QStringLiteral("backToInfoInvoice"))));
            if (ZVButton *back = backButton(); back && invoice) {
                back->clickActions()->clearActions();
                back->setRepresentedObject(StoreValues::fromObject(invoice));
                back->clickActions()->addTarget(this, &QVRecurringController::invoiceBackClicked);
                m_views->openInvoice = invoice;
            }
        }
        break;
    }
    default:
        switchToGridView();
        break;
    }
    if (!self)
        return;
    if (tabKnown && (tab == QVRecurringTabGrid || tab == QVRecurringTabTable))
        selectInvoices(invoices);
    QVController::restoreStateWithCoder(coder);
}
