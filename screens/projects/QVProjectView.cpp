/*
 * Shows one project's lines as table rows in two groups, uninvoiced ones first and invoiced ones
 * behind a toggle row, and turns lines into invoices, catalogue entries and copies. The reload
 * method drives it: it splits the project's lines by whether they have an invoice, applies the
 * search and the header's sort, and the row methods then work out what stands at a row from the
 * sizes of the two resulting lists. Commands take their lines from the selection or from the
 * listed items, change them inside a named undo group, then reload and select again by item, since
 * row numbers may have moved. Many steps can end with the list destroyed, so a QPointer to it is
 * checked before members are used again.
 */
#include "screens/projects/QVProjectView.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "app/QVDocument.h"
#include "app/QVGlobal.h"
#include "app/QVGroupsController.h"
#include "app/QVStatusBarButton.h"
#include "app/QVStatusBarController.h"
#include "app/QVStatusBarSearchButton.h"
#include "controls/QVItemsPopUp.h"
#include "controls/QVTextField.h"
#include "kit/QVImageToggleButton.h"
#include "kit/QVItemListColumnRecord.h"
#include "kit/QVItemListDocumentService.h"
#include "kit/QVItemListHeaderView.h"
#include "kit/QVMinusButton.h"
#include "kit/ZVConvert.h"
#include "kit/ZVLabel.h"
#include "kit/ZVTextField.h"
#include "kit/ZVView.h"
#include "controls/QVQuantityField.h"
#include "controls/QVTaxField.h"
#include "model/QVDatabase.h"
#include "model/QVHistory.h"
#include "model/QVInvoice.h"
#include "model/QVItem.h"
#include "model/QVProject.h"
#include "model/QVTimer.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Pasteboard.h"
#include "platform/foundation/StringTable.h"
#include "platform/store/StoreValues.h"
#include "platform/ui/DraggingInfo.h"
#include "platform/ui/Event.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "screens/invoices/QVInvoicesController.h"
#include "screens/projects/QVProjectInfoViewArchiveLine.h"
#include "screens/projects/QVProjectViewItem.h"
#include "screens/projects/QVTimersPool.h"

using R = QVItemListColumnRecord;
using platform::Pasteboard;
using platform::StoreValues;

namespace {

const QString kInvoicedRowIdentifier = QStringLiteral("ProjectItem");

// Builds one column's settings as a map keyed by the record constants. An empty sortKey leaves the
// sort descriptor out, as for the timer column.
QVariantMap projectColumn(const QString &identifier, const QString &name, bool hidden, double width, double minWidth,
                   int alignment, const QString &sortKey, const QVariantMap &other = {})
{
    QVariantMap record{{R::Identifier, identifier}, {R::Name, name},         {R::Hidden, hidden},
                       {R::Width, width},           {R::MinWidth, minWidth}, {R::Alignment, alignment}};
    if (!sortKey.isEmpty())
        record.insert(R::SortDescriptor, R::valueWithSortDescriptor(platform::SortDescriptor(sortKey, true)));
    // Goes last, so an entry in other replaces a standard one with the same key.
    for (auto it = other.constBegin(); it != other.constEnd(); ++it)
        record.insert(it.key(), it.value());
    return record;
}

// Gives the project editor inside a row view, or null for a null view, a view of another class or
// a row whose item is something else. The row helpers below rely on that null to skip rows without
// an editor.
QVProjectViewItem *projectEditorOf(platform::View *rowView)
{
    auto *row = qobject_cast<QVTableRowView *>(rowView);
    return row ? qobject_cast<QVProjectViewItem *>(row->item()) : nullptr;
}

} // namespace

QVProjectView::QVProjectView(const QRectF &frame)
    : QVEditableItemsView(frame), m_totalsChangedActions(std::make_unique<ZVActionList>())
{
    registerAction("copy:", [this](QObject *sender) { copyItems(sender); });
    registerAction("cut:", [this](QObject *sender) { cutItems(sender); });
    registerAction("paste:", [this](QObject *sender) { pasteItems(sender); });
    registerAction("delete:", [this](QObject *sender) { deleteItems(sender); });
    registerAction("selectAll:", [this](QObject *) { selectAll(); });
    registerAction("createInvoiceFromSelected:", [this](QObject *sender) { createInvoiceFromSelected(sender); });
    registerAction("createInvoiceFromAll:", [this](QObject *sender) { createInvoiceFromAll(sender); });
    registerAction("selectedToInventory:", [this](QObject *sender) { selectedToInventory(sender); });
}

QVProjectView::~QVProjectView() = default;

// Stacks a 22 high header over the scrolling list. A frame of 600 by 400 gives the header y 0 to
// 22 and the list the remaining 378. Only the list's scroll view grows in height when the root is
// resized; both follow its width.
platform::View *QVProjectView::viewWithList(const QRectF &frame, QVDocument *document, QVProjectView **list)
{
    constexpr double headerHeight = 22;
    auto *root = new ZVView(frame);
    root->setFlipped(true);
    root->setAutoresizesSubviews(true);
    auto *headerScroll = new platform::ScrollView(QRectF(0, 0, frame.width(), headerHeight));
    headerScroll->setHasHorizontalScroller(false);
    headerScroll->setHasVerticalScroller(false);
    headerScroll->setAutoresizingMask(platform::View::WidthSizable);
    root->addSubview(headerScroll);
    auto *header = new QVItemListHeaderView(QRectF(0, 0, frame.width(), headerHeight));
    headerScroll->setDocumentView(header);
    header->setPreferencesKey(QStringLiteral("projectsTableSettings"));

    auto *listScroll =
        new platform::ScrollView(QRectF(0, headerHeight, frame.width(), frame.height() - headerHeight));
    listScroll->setHasVerticalScroller(true);
    listScroll->setHasHorizontalScroller(true);
    listScroll->setAutohidesScrollers(true);
    listScroll->setAutoresizingMask(platform::View::WidthSizable | platform::View::HeightSizable);
    root->addSubview(listScroll);
    auto *made = new QVProjectView(QRectF(0, 0, frame.width(), frame.height() - headerHeight));
    // Document and header are set before either awakeFromNib call, so the set-up code already
    // finds them through document() and header().
    made->setDocument(document);
    made->setHeader(header);
    listScroll->setDocumentView(made);
    header->awakeFromNib();
    made->awakeFromNib();
    if (list)
        *list = made;
    return root;
}

QVDocument *QVProjectView::document() const
{
    // The document is held by a QPointer, so once it is destroyed, or if none was given, the
    // lookup goes by the view instead.
    if (auto *doc = qobject_cast<QVDocument *>(m_document.data()))
        return doc;
    return QVGlobal::documentForView(this);
}

void QVProjectView::setDocument(QVDocument *document)
{
    m_document = document;
}

void QVProjectView::setProject(QVProject *project)
{
    // The project is a plain pointer that the list does not own. Null is allowed: reload then
    // leaves both groups empty and only the add row remains.
    m_project = project;
    reload();
}

void QVProjectView::setHeader(QVItemListHeaderView *header)
{
    m_header = header;
}

QVItemListHeaderView *QVProjectView::header() const
{
    return m_header.data();
}

QVariantList QVProjectView::defaultColumnRecords()
{
    auto l = [](const char *text) { return platform::localized(QString::fromLatin1(text)); };
    // The identifiers are the ones fieldPlaces uses, so rename them in both places. A sort key is
    // a property of the line and can differ from the identifier: "quantity" sorts by
    // totalQuantity, "description" by name and "updated" by updateDate. Five columns start hidden:
    // added, updated, discount, discountInCash and priceWithDiscount.
    return {
        projectColumn(QStringLiteral("sortIndex"), QStringLiteral(" "), false, 30, 30, 0, QStringLiteral("sortIndex"),
               {{R::MaxWidth, 30.0}, {R::Fixed, true}, {R::AlwaysVisible, true}}),
        projectColumn(QStringLiteral("timer"), l("Timer"), false, 44, 44, 2, QString(), {{R::MaxWidth, 44.0}}),
        projectColumn(QStringLiteral("added"), l("Added"), true, 110, 60, 2, QStringLiteral("added")),
        projectColumn(QStringLiteral("updated"), l("Updated"), true, 110, 60, 2, QStringLiteral("updateDate")),
        projectColumn(QStringLiteral("sku"), l("SKU"), false, 110, 60, 0, QStringLiteral("sku")),
        projectColumn(QStringLiteral("quantity"), l("Units/Hours"), false, 126, 120, 1, QStringLiteral("totalQuantity")),
        projectColumn(QStringLiteral("description"), l("Description"), false, 110, 60, 0, QStringLiteral("name")),
        projectColumn(QStringLiteral("discount"), l("Discount"), true, 60, 50, 1, QStringLiteral("discount")),
        projectColumn(QStringLiteral("discountInCash"), l("Discount In Cash"), true, 87, 40, 1,
               QStringLiteral("discountInCash")),
        projectColumn(QStringLiteral("price"), l("Rate"), false, 87, 60, 1, QStringLiteral("price")),
        projectColumn(QStringLiteral("priceWithDiscount"), l("Rate with Discount"), true, 87, 60, 1,
               QStringLiteral("priceWithDiscount")),
        projectColumn(QStringLiteral("tax"), l("TAX"), false, 76, 60, 1, QStringLiteral("tax")),
        projectColumn(QStringLiteral("total"), l("Total (excl. tax)"), false, 110, 60, 1, QStringLiteral("total")),
    };
}

QVariantList QVProjectView::headerPreferences() const
{
    // A header given through setHeader gets the same preferences key here as one built by
    // viewWithList.
    if (QVItemListHeaderView *h = header())
        h->setPreferencesKey(QStringLiteral("projectsTableSettings"));
    return defaultColumnRecords();
}

QVTableRowView::ViewClass QVProjectView::itemViewClass() const
{
    return [](const QRectF &frame) -> platform::View * { return new QVProjectViewItem(frame); };
}

void QVProjectView::awakeFromNib()
{
    // The toggle row's view is made once and kept for the life of the list;
    // tableViewViewForTableColumn hands out this same view each time. It starts hidden because no
    // invoiced lines have been loaded yet.
    m_invoicedItems.clear();
    auto *line = new QVProjectInfoViewArchiveLine(QRectF());
    line->setList(this);
    line->clickActions()->addTarget(this, &QVProjectView::archiveClicked);
    line->setHidden(true);
    addSubview(line);
    m_archiveLine = line;
    QVEditableItemsView::awakeFromNib();
    setDragIdentifier(projectItemsDragType());
    // The base's delete actions end in the same method as the "delete:" command.
    deleteActions()->addTarget(this, &QVProjectView::deleteItems);
}

void QVProjectView::clean()
{
    // Everything is emptied before reloadData, which then finds a single row, the add row. The
    // project itself is kept, so a later reload fills the list again.
    setNewlyAddedRowIndex(NotFound);
    setItems({});
    setDisplayItems({});
    // Without an argument this is the base's deselectAll, which does not go through the overload
    // below that moves the keyboard focus to the list.
    deselectAll();
    m_projectUninvoicedItems.clear();
    m_projectInvoicedItems.clear();
    m_invoicedItems.clear();
    reloadData();
}

// ---- rows --------------------------------------------------------------------------------------

int QVProjectView::numberOfRowsInTableView(platform::ViewTableView *)
{
    // The rows are the uninvoiced lines, the add row, and, if there are invoiced lines, the toggle
    // row and, when expanded, those lines. With 3 uninvoiced and 2 invoiced lines that is 5 rows
    // collapsed and 7 expanded. The height and view methods use the same layout, so change them
    // together.
    int rows = int(displayItems().size()) + 1;
    if (!m_invoicedItems.isEmpty()) {
        rows += 1;
        if (m_archiveLine && m_archiveLine->isExpanded())
            rows += int(m_invoicedItems.size());
    }
    return rows;
}

bool QVProjectView::tableViewShouldSelectRow(platform::ViewTableView *, int row)
{
    // Only uninvoiced lines can be selected; the add row, the toggle row and the invoiced lines
    // come after them. The commands on the selection count on this.
    return row < displayItems().size();
}

double QVProjectView::tableViewHeightOfRow(platform::ViewTableView *, int row)
{
    // The toggle row sits just after the add row: with 3 displayed lines the add row is row 3 and
    // the toggle is row 4.
    return row == displayItems().size() + 1 ? QVProjectInfoViewArchiveLine::Height : RowHeight;
}

platform::View *QVProjectView::tableViewViewForTableColumn(platform::ViewTableView *table,
                                                           platform::TableColumn *column, int row)
{
    const int count = int(displayItems().size());
    // The uninvoiced lines and the add row, whose number equals the count, are built by the base.
    // The toggle row and the invoiced lines are handled here.
    if (row <= count)
        return QVEditableItemsView::tableViewViewForTableColumn(table, column, row);
    if (row == count + 1) {
        if (m_archiveLine)
            m_archiveLine->setHidden(false);
        return m_archiveLine.data();
    }
    const int index = row - count - 2;
    if (index < 0 || index >= m_invoicedItems.size())
        return nullptr;
    QPointer<QVProjectView> self(this);
    // A row view is first asked for by identifier and a new one is made only if there is none. The
    // new view carries that identifier as its object name.
    auto *rowView = qobject_cast<QVTableRowView *>(makeViewWithIdentifier(kInvoicedRowIdentifier, this));
    if (!rowView) {
        rowView = new QVTableRowView(QRectF(-1, 0, frame().width(), RowHeight));
        rowView->setObjectName(kInvoicedRowIdentifier);
        rowView->setViewClass(itemViewClass());
    }
    if (QVProjectViewItem *editor = projectEditorOf(rowView)) {
        // An editor that comes back may still show another line, so table, item and index are set
        // each time. The index is the row in the whole table, not the place among the invoiced
        // lines.
        editor->setTableView(this);
        editor->setItem(m_invoicedItems.at(index));
        editor->setTableIndex(row);
        if (!self)
            return nullptr;
    }
    updateColumnInformationForRows({rowView});
    if (!self)
        return nullptr;
    rowView->updateTrackings();
    return rowView;
}

QList<QVEditableItemsView::FieldPlace> QVProjectView::fieldPlaces() const
{
    // Must stay in the same order as the views in rowFields, since the two are matched by
    // position: entry 0 is the timer control, entry 4 the description with the name field, entry
    // 11 the total. The sortIndex column has no field here.
    return {
        {QStringLiteral("timer"), 0, 0, true},
        {QStringLiteral("added"), -3, 6},
        {QStringLiteral("updated"), -3, 6},
        {QStringLiteral("sku"), -3, 6},
        {QStringLiteral("description"), -3, 6},
        {QStringLiteral("quantity"), 0, 0},
        {QStringLiteral("tax"), 0, 0},
        {QStringLiteral("discount"), 0, 3},
        {QStringLiteral("discountInCash"), 0, 3},
        {QStringLiteral("price"), 0, 3},
        {QStringLiteral("priceWithDiscount"), 0, 3},
        {QStringLiteral("total"), 0, -6},
    };
}

QList<platform::View *> QVProjectView::rowFields(platform::View *rowView) const
{
    QVProjectViewItem *editor = projectEditorOf(rowView);
    if (!editor)
        return {};
    return {editor->control(), editor->added(),    editor->updated(),        editor->sku(),
            editor->name(),    editor->quantity(), editor->tax(),            editor->discount(),
            editor->discountInCash(), editor->price(), editor->priceWithDiscount(), editor->total()};
}

QVMinusButton *QVProjectView::rowMinusButton(platform::View *rowView) const
{
    QVProjectViewItem *editor = projectEditorOf(rowView);
    return editor ? editor->minusButton() : nullptr;
}

bool QVProjectView::showsField(platform::View *rowView, int index) const
{
    // Index 0 is the timer control, the first entry in fieldPlaces and rowFields. It is hidden for
    // a line that is not a QVTimer as well as for an invoiced timer; the other fields are shown on
    // every row.
    if (index != 0)
        return true;
    QVProjectViewItem *editor = projectEditorOf(rowView);
    auto *timer = editor ? dynamic_cast<QVTimer *>(editor->item()) : nullptr;
    return timer && !timer->invoice();
}

void QVProjectView::reloadAdditionalViews()
{
    notifyTotalsChanged();
}

void QVProjectView::notifyTotalsChanged()
{
    // Targets receive this list as the sender, so they can read the project from it.
    m_totalsChangedActions->inform(this);
}

// ---- content ---------------------------------------------------------------------------------------

void QVProjectView::reload()
{
    // Rebuilds both groups from the project. It is called after commands, on a project change and
    // when the toggle row is clicked, so callers that want to keep a selection must save the items
    // before and set them again after.
    QPointer<QVProjectView> self(this);
    // The unfinished added row goes first, before the project's lines are read, so that it is not
    // collected again below.
    deleteNewlyAddedRow();
    if (!self)
        return;
    m_projectUninvoicedItems.clear();
    m_projectInvoicedItems.clear();
    if (m_project && m_project->managedObjectContext()) {
        // A line with no context no longer belongs to the store and is left out. The rest fall
        // into two groups by whether they have an invoice.
        for (QVItem *line : m_project->items()) {
            if (!line || !line->managedObjectContext())
                continue;
            (line->invoice() ? m_projectInvoicedItems : m_projectUninvoicedItems).append(StoreValues::fromObject(line));
        }
    }
    update();
    if (QVItemListHeaderView *h = header())
        h->reload();
    // The two project lists keep all lines, while the shown ones hold only what the search found.
    // With 5 uninvoiced and 2 invoiced lines and a search that finds 3 and 0, four rows remain:
    // the 3 lines and the add row, with the toggle hidden.
    QVariantList shown = searched(m_projectUninvoicedItems);
    m_invoicedItems = searched(m_projectInvoicedItems);
    sortByHeader(shown);
    sortByHeader(m_invoicedItems);
    // items() gets the searched lines too, so whatever works on items(), such as
    // createInvoiceFromAll, leaves out lines the search hides.
    setItems(shown);
    setDisplayItems(shown);
    if (m_archiveLine)
        m_archiveLine->setHidden(m_invoicedItems.isEmpty());
    reloadData();
    if (!self)
        return;
    updateItemsFrames();
    if (self)
        update();
}

bool QVProjectView::searchTexts(const QVariant &value, QString *sku, QString *name) const
{
    // For a value that is not a line the answer is false and sku and name stay untouched.
    auto *line = dynamic_cast<QVItem *>(StoreValues::toObject(value));
    if (!line)
        return false;
    *sku = line->sku();
    *name = line->name();
    return true;
}

void QVProjectView::setSortIndexOf(platform::ManagedObject *object, qint64 index) const
{
    if (auto *line = dynamic_cast<QVItem *>(object))
        line->setSortIndex(index);
}

// ---- new rows and keys ------------------------------------------------------------------------

platform::Responder *QVProjectView::firstFieldOfRow(platform::View *rowView) const
{
    QVProjectViewItem *editor = projectEditorOf(rowView);
    return editor ? editor->sku()->field() : nullptr;
}

void QVProjectView::prepareAddedRow(platform::View *rowView)
{
    // The quantity is selected ready for typing, and the new row becomes the selected one.
    if (QVProjectViewItem *editor = projectEditorOf(rowView)) {
        editor->quantity()->selectQuantity();
        selectRowIndexes({int(newlyAddedRowIndex())}, false);
    }
}

QVProjectViewItem *QVProjectView::itemAtRow(int row) const
{
    // The const_cast is needed because viewAtColumn is not const. The answer is null when the row
    // has no project editor.
    return projectEditorOf(const_cast<QVProjectView *>(this)->viewAtColumn(0, row, false));
}

void QVProjectView::selectAll()
{
    // Covers the uninvoiced lines alone: with 3 displayed lines the set is 0, 1 and 2, without the
    // add row or anything below it.
    std::set<int> rows;
    for (int row = 0; row < displayItems().size(); ++row)
        rows.insert(row);
    selectRowIndexes(rows, false);
}

void QVProjectView::deselectAll(QObject *)
{
    // Besides clearing the selection, this overload makes the list first responder, so key presses
    // go to it and not to a field that was being edited.
    QPointer<QVProjectView> self(this);
    QVTableView::deselectAll();
    if (self && window())
        window()->makeFirstResponder(this);
}

void QVProjectView::selectItem(QVItem *item)
{
    // Searches the displayed lines only, so an invoiced line, or one hidden by the search, leaves
    // the selection and scroll position as they were.
    const qsizetype row = displayItems().indexOf(StoreValues::fromObject(item));
    if (!item || row < 0)
        return;
    selectRowIndexes({int(row)}, false);
    scrollRowToVisible(int(row));
}

void QVProjectView::archiveClicked(QObject *)
{
    if (!m_archiveLine)
        return;
    // The state flips before the reload because the row count depends on it.
    m_archiveLine->setExpanded(!m_archiveLine->isExpanded());
    // Kept as items, not rows, because the reload replaces the rows.
    const QVariantList selected = selectedItems();
    QPointer<QVProjectView> self(this);
    reload();
    if (self)
        setSelectedItems(selected);
}

void QVProjectView::keyDown(const platform::Event &event)
{
    // Space acts as a click on the status bar's info button. The key is used up even when there is
    // no document, bar or button, so it does not reach the base.
    if (event.keyCode() == platform::Event::KeySpace) {
        QVDocument *doc = document();
        QVStatusBarController *bar = doc ? doc->statusBarController() : nullptr;
        if (QVStatusBarButton *info = bar ? bar->infoButton() : nullptr)
            info->clickActions()->inform(info);
        return;
    }
    QVEditableItemsView::keyDown(event);
}

platform::Menu *QVProjectView::menuForEvent(const platform::Event &)
{
    return m_rightClickMenu.data();
}

// ---- Edit commands ------------------------------------------------------------------------------

QByteArray QVProjectView::archiveOfSelection() const
{
    // Packs a copy dictionary for each selected line into one archived list, the form pasteItems
    // and itemsFromDropData read. Both copying and dragging use it. An empty result means there is
    // no database or no selected line.
    QVDocument *doc = document();
    QVDatabase *database = doc ? doc->database() : nullptr;
    if (!database)
        return QByteArray();
    QVariantList dictionaries;
    for (const QVariant &value : selectedItems())
        if (auto *line = dynamic_cast<QVItem *>(StoreValues::toObject(value)))
            dictionaries.append(database->copyDictionaryForObject(line));
    return dictionaries.isEmpty() ? QByteArray() : ZVConvert::archiveObjectToData(dictionaries);
}

void QVProjectView::copyItems(QObject *)
{
    const QByteArray data = archiveOfSelection();
    // With nothing to copy, the clipboard keeps its earlier content.
    if (data.isEmpty())
        return;
    QVDocument *doc = document();
    QVDatabase *database = doc ? doc->database() : nullptr;
    if (database)
        database->beginUndoGroupingWithName(platform::localized(QStringLiteral("Copy Project Items")));
    Pasteboard pasteboard;
    pasteboard.declareTypes({copyType()}, this);
    pasteboard.setData(data, copyType());
    // The clipboard takes ownership of the mime data, so it must not be deleted here.
    if (QMimeData *mime = pasteboard.takeMimeData())
        QGuiApplication::clipboard()->setMimeData(mime);
    if (database)
        database->endUndoGrouping();
}

void QVProjectView::cutItems(QObject *sender)
{
    QPointer<QVProjectView> self(this);
    // Copying comes first because the deletion removes the very lines that are to be archived.
    copyItems(sender);
    if (self)
        deleteItems(sender);
}

void QVProjectView::pasteItems(QObject *)
{
    QVDocument *doc = document();
    QVDatabase *database = doc ? doc->database() : nullptr;
    if (!database || !m_project)
        return;
    database->clearCache();
    const Pasteboard general(QGuiApplication::clipboard()->mimeData());
    // The type and the decoded value are checked before the undo group opens, so a clipboard with
    // other content leaves no empty group behind.
    if (!general.hasType(copyType()))
        return;
    const QVariant decoded = ZVConvert::unarchiveObjectFromData(general.data(copyType()));
    if (decoded.typeId() != QMetaType::QVariantList)
        return;
    database->beginUndoGroupingWithName(platform::localized(QStringLiteral("Paste Project Items")));
    QVariantList pasted;
    for (const QVariant &entry : decoded.toList()) {
        if (entry.typeId() != QMetaType::QVariantMap)
            continue;
        // Only the two named kinds of line are accepted from the clipboard; an entry that does not
        // yield a line is passed over. Of three entries, one of them not a map, at most two are
        // pasted.
        QVObject *object =
            database->objectFromCopyDictionary(entry.toMap(), {QStringLiteral("Timer"), QStringLiteral("Material")});
        if (auto *line = dynamic_cast<QVItem *>(object)) {
            // A copy of an invoiced line must not join that invoice. With the link cleared and the
            // project set, the reload lists it among this project's uninvoiced lines.
            line->setInvoice(nullptr);
            line->setProject(m_project);
            pasted.append(StoreValues::fromObject(line));
        }
    }
    database->endUndoGrouping();
    QPointer<QVProjectView> self(this);
    reload();
    // The pasted lines can be selected only after the reload, once they have rows.
    if (self)
        setSelectedItems(pasted);
}

void QVProjectView::deleteItems(QObject *)
{
    removeRows(selectedRowIndexes());
}

// ---- invoices and catalogue entries ----------------------------------------------------------------

QVInvoice *QVProjectView::createInvoiceFromSelected(QObject *)
{
    return createInvoiceFromItems(selectedItems(), QStringLiteral("Create Invoice From Selected Items"));
}

QVInvoice *QVProjectView::createInvoiceFromAll(QObject *)
{
    // Takes the listed uninvoiced lines, not all of the project's: if a search shows 3 of 5, the
    // invoice gets 3.
    return createInvoiceFromItems(items(), QStringLiteral("Create Invoice From All Items"));
}

QVInvoice *QVProjectView::createInvoiceFromItems(const QVariantList &chosen, const QString &undoName)
{
    QVDocument *doc = document();
    QVDatabase *database = doc ? doc->database() : nullptr;
    if (!database)
        return nullptr;
    // The new invoice, its history records and the changes to its lines share one undo group, so
    // that they are undone together.
    database->beginUndoGroupingWithName(platform::localized(undoName));
    QVInvoice *invoice = database->createInvoice();
    if (invoice) {
        // Nothing confirms its number in the editor: it is taken at once.
        database->takeNextInvoiceNumber(invoice);
        invoice->setProject(m_project);
        invoice->setClient(m_project ? m_project->client() : nullptr);
        invoice->setArchived(false);
        if (m_project) {
            // Two records are written, one with the invoice first and one with the project first.
            QVHistory::addInvoiceCreatedInProjectRecord(invoice, m_project);
            QVHistory::addProjectInvoiceCreatedRecord(m_project, invoice);
        }
        const platform::Date now = platform::now();
        invoice->setDate(now);
        // Due one month after the invoice date: an invoice made on 15 March is due on 15 April.
        invoice->setDueDate(platform::Calendar().addingMonths(now, 1));
        // The lines themselves are attached, not copies, so the next reload moves them to the
        // invoiced group. Lines that have left the store are passed over, and if none remain the
        // invoice is still made, without lines.
        for (const QVariant &value : chosen) {
            auto *line = dynamic_cast<QVItem *>(StoreValues::toObject(value));
            if (!line || !line->managedObjectContext())
                continue;
            // A running timer stops before it is invoiced.
            if (auto *timer = dynamic_cast<QVTimer *>(line); timer && QVTimersPool::sharedInstance()->timerIsActive(timer))
                QVTimersPool::sharedInstance()->deleteTimer(timer);
            line->setInvoice(invoice);
        }
        invoice->setProject(m_project);
        // Its totals are there at once: the lists' sums read the stored ones.
        invoice->updateCachedValues();
    }
    // The group closes before the invoices screen opens, so nothing done there becomes part of
    // this undo step.
    database->endUndoGrouping();
    if (invoice)
        openInvoice(invoice);
    return invoice;
}

QList<QVItem *> QVProjectView::itemsFromDropData(const QByteArray &data, bool fromCatalogue)
{
    // Makes the lines but leaves their sort indexes and the undo group to the caller. Without a
    // database or a project the result is empty.
    QList<QVItem *> made;
    QVDocument *doc = document();
    QVDatabase *database = doc ? doc->database() : nullptr;
    if (!database || !m_project)
        return made;
    // The data may come from any program: only copy dictionaries of lines
    // (or of catalogue entries) are built, and their links resolve only to
    // objects of this document.
    const QVariant decoded = ZVConvert::unarchiveObjectFromData(data);
    if (decoded.typeId() != QMetaType::QVariantList)
        return made;
    for (const QVariant &entry : decoded.toList()) {
        if (entry.typeId() != QMetaType::QVariantMap)
            continue;
        QVItem *line = nullptr;
        // Catalogue entries have their own way of becoming a line; project and invoice items are
        // built directly from their copy dictionaries, as in pasteItems.
        if (fromCatalogue)
            line = database->createItemFromInventoryCopyDictionary(entry.toMap());
        else
            line = dynamic_cast<QVItem *>(database->objectFromCopyDictionary(
                entry.toMap(), {QStringLiteral("Timer"), QStringLiteral("Material")}));
        if (!line)
            continue;
        // The new line belongs to this project and to no invoice, even when it was dragged from
        // one.
        line->setInvoice(nullptr);
        line->setProject(m_project);
        made.append(line);
    }
    return made;
}

void QVProjectView::openInvoice(QVInvoice *invoice)
{
    QPointer<QVProjectView> self(this);
    // Switching screens can destroy objects on the way, so the document and the invoices
    // controller are held by QPointer and checked again between steps.
    QPointer<QVDocument> doc(document());
    if (!doc)
        return;
    if (QVGroupsController *groups = doc->groupsController())
        groups->selectInvoicesInBackground();
    if (!doc)
        return;
    QPointer<QVInvoicesController> invoices(doc->invoicesController());
    if (!invoices)
        return;
    // The invoices list is set to this project and reloaded before the selection, so that the
    // invoice just made is there to be selected.
    invoices->setProject(m_project);
    invoices->reload();
    if (!invoices)
        return;
    invoices->selectInvoices({invoice});
    // The new invoice opens in the editor, where its lines can be checked
    // before it is sent.
    if (invoices)
        invoices->switchToInvoiceInfoView(invoice);
}

void QVProjectView::selectedToInventory(QObject *)
{
    // Lines that are no longer in the store are skipped.
    for (const QVariant &value : selectedItems())
        if (auto *line = dynamic_cast<QVItem *>(StoreValues::toObject(value)); line && line->managedObjectContext())
            line->copyAsInventory();
}

// ---- dragging and dropping -------------------------------------------------------------------------

void QVProjectView::acceptForeignDrop(const Pasteboard &pasteboard, int row)
{
    QPointer<QVProjectView> self(this);
    QVDocument *doc = document();
    QVDatabase *database = doc ? doc->database() : nullptr;
    if (!database)
        return;
    struct Kind {
        QString type;
        const char *undo;
        bool catalogue;
    };
    // The order matters: the first type found on the pasteboard is used and the method returns, so
    // data offered both as invoice items and as catalogue entries is added once, as invoice items.
    // The last type is also this list's own drag identifier.
    const Kind kinds[] = {
        {invoiceItemsDragType(), "Add Items To Project", false},
        {inventoryItemsDragType(), "Add Inventories To Project", true},
        {projectItemsDragType(), "Add Items To Project", false},
    };
    for (const Kind &kind : kinds) {
        if (!pasteboard.hasType(kind.type))
            continue;
        const QByteArray data = pasteboard.data(kind.type);
        database->beginUndoGroupingWithName(platform::localized(QString::fromLatin1(kind.undo)));
        const QList<QVItem *> made = itemsFromDropData(data, kind.catalogue);
        // All dropped lines get the drop row as their sort index: three lines dropped at row 2 all
        // carry 2. The reload then sorts them into the list, and saveSortIndexes runs only after
        // that, on the new order.
        for (QVItem *line : made)
            if (line)
                line->setSortIndex(row);
        database->endUndoGrouping();
        if (!self)
            return;
        // The selection is built from the new lines before the reload and applied after it, when
        // they have rows.
        QVariantList selected;
        for (QVItem *line : made)
            selected.append(StoreValues::fromObject(line));
        reload();
        if (!self)
            return;
        setSelectedItems(selected);
        if (self)
            saveSortIndexes();
        return;
    }
}
