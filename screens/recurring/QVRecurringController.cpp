#include "screens/recurring/QVRecurringController.h"

#include "app/QVDocument.h"
#include "app/QVGlobal.h"
#include "app/QVStatusBarButton.h"
#include "app/QVStatusBarController.h"
#include "app/QVStatusBarSearchButton.h"
#include "app/QVWindow.h"
#include "controls/QVBlueTextField.h"
#include "kit/QVBackButton.h"
#include "kit/QVPreviousNextButtons.h"
#include "kit/QVViewButton.h"
#include "kit/ZVConvert.h"
#include "kit/ZVGridList.h"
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
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "screens/recurring/QVRecurringEditorView.h"
#include "screens/recurring/QVRecurringEventUndo.h"
#include "screens/recurring/QVRecurringGridView.h"
#include "screens/recurring/QVRecurringInfoTopView.h"
#include "screens/recurring/QVRecurringTableView.h"
#include "screens/recurring/QVRecurringTitleView.h"
#include "screens/recurring/QVRecurringView.h"
#include "templates/QVTemplateEditorController.h"
#include "templates/QVTemplatePreview.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>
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

QVariantList variantsOf(const QList<QVRecurringInvoice *> &invoices)
{
    QVariantList list;
    list.reserve(invoices.size());
    for (QVRecurringInvoice *invoice : invoices)
        list.append(StoreValues::fromObject(invoice));
    return list;
}

} // namespace

class QVRecurringController::Views {
public:
    QPointer<QVRecurringTitleView> title;
    QPointer<QVRecurringGridView> grid;
    QPointer<QVRecurringTableView> table;
    QPointer<QVRecurringEditorView> page;
    std::unique_ptr<platform::Menu> styleMenu;
    QVRecurringInvoice *openInvoice = nullptr;
};

// ---- Creation -------------------------------------------------------------------------

QVRecurringController::QVRecurringController(QObject *parent)
    : QVInvoiceScreenController(parent), m_views(std::make_unique<Views>())
{
    Views &v = *m_views;
    v.title = new QVRecurringTitleView(screenTitleFrame());
    v.grid = new QVRecurringGridView(screenTabBounds());
    v.table = new QVRecurringTableView(screenTabBounds());
    v.page = new QVRecurringEditorView(screenTabBounds());
    buildScreen(v.title, v.grid, v.table, v.page);
    v.grid->setTitle(gridTitle());
    v.page->setInfoButtonHandler(infoButtonHandler());
    v.page->setBackHandler(backHandler());

    setTitleText(localized(QStringLiteral("Recurring Invoices")));
    if (v.title->gridButton())
        v.title->gridButton()->press();
    selectTab(gridViewIdentifier());

    setActionMenu(makeActionMenu());
    setRightClickMenu(makeActionMenu());
    registerResponderActions();
}

QVRecurringController::~QVRecurringController() = default;

QVRecurringController *QVRecurringController::controllerWithNib()
{
    return new QVRecurringController();
}

// ---- The screen's views ----------------------------------------------------------------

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

QVTemplatePreview *QVRecurringController::templatePreview()
{
    if (!templateStrip()) {
        if (QVTemplateEditorController *editor = templateEditor()) {
            auto *strip = new QVTemplatePreview();
            strip->setController(editor);
            setTemplateStrip(strip);
        }
    }
    return templateStrip();
}

QVTemplatePreview *QVRecurringController::templateStripForBar()
{
    return templatePreview();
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

qsizetype QVRecurringController::templateToReselect(qsizetype index, qsizetype count) const
{
    // Only a template after the first is selected again.
    if (index >= count)
        index = count - 1;
    return index > 0 ? index : -1;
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
        wireButtons<QVRecurringController>(this, {
                                                     {bar->addButton(), &QVRecurringController::addClicked},
                                                     {bar->infoButton(), &QVRecurringController::infoClicked},
                                                     {bar->printButton(), &QVRecurringController::printClicked},
                                                     {bar->sendButton(), &QVRecurringController::sendClicked},
                                                     {bar->styleButton(), &QVRecurringController::styleClicked},
                                                     {bar->previewButton(), &QVRecurringController::previewClicked},
                                                 });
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
        QVSearchable *target = grid ? static_cast<QVSearchable *>(v.grid.data())
                                    : static_cast<QVSearchable *>(v.table.data());
        attachListSearch(bar, previous == other, target);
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
        pressListButton(grid);
    }
    setTitleText(localized(QStringLiteral("Recurring Invoices")));
    selectTab(grid ? gridViewIdentifier() : tableViewIdentifier());
    QPointer<QVRecurringController> self(this);
    reload();
    if (!self)
        return;
    if (platform::View *band = editorTopView())
        band->setHidden(true);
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
        pointBackButton(previous == tableViewIdentifier() ? previous : gridViewIdentifier(), nullptr);
    }
    if (!invoice)
        return;
    setTitleText(localized(QStringLiteral("Recurring Invoice Info")));
    selectTab(invoiceInfoViewIdentifier());
    setInfoInvoice(invoice);
    if (platform::View *band = editorTopView())
        band->setHidden(true);
    reload();
}

void QVRecurringController::switchToTemplateEditor()
{
    Views &v = *m_views;
    ensureAwake();
    placeTemplateEditor();
    const QString previous = shownTab();
    if (QVStatusBarController *bar = statusBarIfCurrent())
        showTemplateEditorBar(bar);
    if (v.title) {
        if (v.title->viewButtons())
            v.title->viewButtons()->setHidden(true);
        if (v.title->previousNextButtons())
            v.title->previousNextButtons()->setHidden(true);
    }
    if (ZVButton *back = backButton()) {
        back->setHidden(false);
        pointBackButton(previous, v.openInvoice);
    }
    selectTab(templateEditorIdentifier());
    QPointer<QVRecurringController> self(this);
    reload();
    if (!self)
        return;
    if (platform::View *band = editorTopView())
        band->setHidden(false);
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

// ---- Commands ---------------------------------------------------------------------------------------

void QVRecurringController::printClicked(QObject *)
{
    QVRecurringInvoice *invoice = selectedInvoice();
    QVDocument *doc = document();
    if (!invoice || !doc)
        return;
    giveTemplateIfNone(invoice);
    // This screen's own document prints, whichever document is current.
    doc->printDocument();
}

void QVRecurringController::sendClicked(QObject *)
{
    QVRecurringInvoice *invoice = selectedInvoice();
    if (!invoice)
        return;
    if (!invoice->send())
        alertSendError();
}

void QVRecurringController::previewClicked(QObject *)
{
    if (QVRecurringInvoice *invoice = selectedInvoice())
        previewInvoice(invoice);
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

// ---- Action menu ---------------------------------------------------------------------------------------

std::unique_ptr<platform::Menu> QVRecurringController::makeActionMenu()
{
    auto menu = std::make_unique<platform::Menu>(localized(QStringLiteral("Recurring")));
    addActionItem(menu.get(), "New Recurring Invoice", "actionNewInvoice:", TagNew);
    addActionItem(menu.get(), "Edit", "actionEdit:", TagEdit);
    addActionItem(menu.get(), "Duplicate", "actionDuplicate:", TagDuplicate);
    addActionItem(menu.get(), "Remove", "actionRemove:", TagRemove);
    menu->addItem(platform::MenuItem::separatorItem());
    platform::MenuItem *status = addActionItem(menu.get(), "Status", "", TagStatus);
    auto *statusMenu = new platform::Menu(localized(QStringLiteral("Status")));
    addActionItem(statusMenu, "Draft", "actionStatusDraft:", TagStatusDraft);
    addActionItem(statusMenu, "Sent", "actionStatusSent:", TagStatusSent);
    addActionItem(statusMenu, "Paid", "actionStatusPaid:", TagStatusPaid);
    status->setSubmenu(statusMenu);
    addActionItem(menu.get(), "Print", "actionPrint:", TagMainMenuPrint);
    addActionItem(menu.get(), "Add to Inventory", "actionAddToInventory:", TagAddToInventory);
    menu->addItem(platform::MenuItem::separatorItem());
    addActionItem(menu.get(), "Template Editor", "actionTemplateEditor:", TagTemplateEditor);
    return menu;
}

void QVRecurringController::registerResponderActions()
{
    registerCommands<QVRecurringController>(
        this, {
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
              });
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
    if (isInTemplateEditor()) {
        printTemplateEditorPage();
        return;
    }
    printClicked(nullptr);
}

bool QVRecurringController::validateMenuItem(platform::MenuItem *item)
{
    if (!item)
        return false;
    if (isInVersionsBrowsing() || isInTemplateEditor()) {
        if (item->tag() >= TagStatusDraft && item->tag() <= TagStatusPaid)
            item->setState(platform::MenuItem::OffState);
        return printsTemplateEditorPage(item);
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
    case TagStatusPaid:
        return validateStatusItem(item, tag - TagStatusDraft + 1, selected);
    case TagMainMenuPrint:
        return selected.size() == 1;
    default:
        return false;
    }
}

// ---- Edit commands ------------------------------------------------------------------------------------

QByteArray QVRecurringController::pasteboardDataFromSelectedInvoices() const
{
    QList<QVObject *> objects;
    for (QVRecurringInvoice *invoice : selectedInvoices().value_or(QList<QVRecurringInvoice *>()))
        objects.append(invoice);
    return archiveOfObjects(objects);
}

void QVRecurringController::copy(QObject *)
{
    const bool items = isInInvoicesInfoView();
    if (!items && !isInInvoicesGridView() && !isInInvoicesTableView())
        return;
    const QString type = items ? recurringItemCopyType() : recurringCopyType();
    putOnClipboard(type, items ? pasteboardDataFromSelectedInvoiceItems() : pasteboardDataFromSelectedInvoices());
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
    if (items) {
        pasteItemsIntoInvoice(m_views->openInvoice, dictionaries);
        return;
    }
    const QList<QVRecurringInvoice *> pasted = recurringCopies(dictionaries);
    QPointer<QVRecurringController> self(this);
    reload();
    if (self)
        selectInvoices(pasted);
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
    const QList<QVRecurringInvoice *> selected = selectedInvoices().value_or(QList<QVRecurringInvoice *>());
    state.insert(QStringLiteral("selection"), urlsOf(QVGlobal::encodeObjects(variantsOf(selected))));
    const qint64 tab = selectedRecurringTab();
    state.insert(QStringLiteral("selectedTab"), tab);
    if (tab == QVRecurringTabInfo)
        encodeInfoState(state);
    else if (tab == QVRecurringTabTemplateEditor)
        encodeTemplateEditorState(state, m_views->openInvoice);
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
            restoreInfoState(state);
        } else {
            switchToGridView();
        }
        break;
    case QVRecurringTabTemplateEditor: {
        selectInvoices(invoices);
        editorClicked(nullptr);
        if (!self)
            return;
        restoreTemplateEditorTemplates(state);
        auto *invoice = dynamic_cast<QVRecurringInvoice *>(restoredBackInvoice(state));
        if (ZVButton *back = backButton(); back && invoice) {
            back->clickActions()->clearActions();
            back->setRepresentedObject(StoreValues::fromObject(invoice));
            back->clickActions()->addTarget(this, &QVRecurringController::invoiceBackClicked);
            m_views->openInvoice = invoice;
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
