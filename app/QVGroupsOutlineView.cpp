/*
 * Keeps a tree of sidebar items flattened into a top-down list of rows, and lets the user select,
 * expand, rename and drop onto them. Rows, names and heights come from the data source and the
 * delegate, and choices go back to them; a rebuild replaces the row list, so state that must
 * outlast one is tied to items and not to row numbers. A Qt drag event is turned into window
 * coordinates plus its data, the row under it is matched against a table of drop rules, and the
 * match is kept in m_dragRow. The proposed operation, the marker and the drop itself read that
 * field, so an enter or move must come before the drop.
 */
#include "app/QVGroupsOutlineView.h"

#include "app/QVDocument.h"
#include "app/QVGlobal.h"
#include "app/QVWindow.h"
#include "kit/ZVConvert.h"
#include "kit/ZVGraphics.h"
#include "model/QVClient.h"
#include "model/QVDatabase.h"
#include "model/QVInvoice.h"
#include "model/QVProject.h"
#include "model/QVRecurringInvoice.h"
#include "platform/foundation/StringTable.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ClipView.h"
#include "platform/ui/Event.h"
#include "platform/ui/Menu.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "screens/invoices/QVInvoicesController.h"
#include "screens/projects/QVInventoryController.h"
#include "screens/projects/QVProjectsController.h"
#include "screens/recurring/QVRecurringController.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

using platform::Color;
using platform::Event;
using platform::Image;

// Stands in the rule table for whichever project row the drag is over. A project has no group
// identifier, so its rules need a target name of their own.
const QString QVGroupsOutlineView::ProjectTarget = QStringLiteral("a project");

namespace {

// The MIME names are derived from these strings. A new type has to keep the same beginning and
// ending, or mimeTypeForPasteboardType returns an empty string for it and no drag can carry it.
const QString InvoiceItemsType = QStringLiteral("QVPasteboardInvoiceItemsDragType");
const QString ProjectItemsType = QStringLiteral("QVPasteboardProjectItemsDragType");
const QString InvoiceType = QStringLiteral("QVPasteboardInvoiceDragType");
const QString RecurringType = QStringLiteral("QVPasteboardRecurringDragType");
const QString ProjectType = QStringLiteral("QVPasteboardProjectDragType");
const QString InventoryItemsType = QStringLiteral("QVPasteboardInventoryItemsDragType");
const QString ClientType = QStringLiteral("QVPasteboardClientDragType");

// How often a drag that rests is judged again (Qt tells only movements).
constexpr int RestingIntervalMs = 250;

// Headers and null items yield an empty name, which dropRule takes as "accepts nothing".
QString targetNameOfItem(const QVGroupsController::Item &item)
{
    if (item.isProject())
        return QVGroupsOutlineView::ProjectTarget;
    if (item.isGroup())
        return item.identifier;
    return QString();
}

} // namespace

// ---- Types and rules ----------------------------------------------------------

const QStringList &QVGroupsOutlineView::draggedTypes()
{
    // The order counts: when a drag carries several types, dragTypeForRow takes the first one here
    // that the row has a rule for.
    static const QStringList types = {InvoiceItemsType, ProjectItemsType, InvoiceType,   RecurringType,
                                      ProjectType,      InventoryItemsType, ClientType};
    return types;
}

QString QVGroupsOutlineView::mimeTypeForPasteboardType(const QString &type)
{
    // "QVPasteboardInvoiceItemsDragType" travels as "application/x-qv-invoice-items".
    static const QString prefix = QStringLiteral("QVPasteboard");
    static const QString suffix = QStringLiteral("DragType");
    // The length test turns away a name with nothing between prefix and suffix. They take 12 and 8
    // characters, so a usable type has at least 21.
    if (!type.startsWith(prefix) || !type.endsWith(suffix) || type.size() <= prefix.size() + suffix.size())
        return QString();
    const QString middle = type.mid(prefix.size(), type.size() - prefix.size() - suffix.size());
    QString words;
    // A capital starts a new word, except at the first letter, which would otherwise give a
    // leading hyphen. "InvoiceItems" gets its hyphen at the second "I" and becomes
    // "invoice-items".
    for (int i = 0; i < middle.size(); ++i) {
        const QChar c = middle.at(i);
        if (c.isUpper() && i > 0)
            words.append(QLatin1Char('-'));
        words.append(c.toLower());
    }
    return QStringLiteral("application/x-qv-") + words;
}

QString QVGroupsOutlineView::pasteboardTypeForMimeType(const QString &mimeType)
{
    // Searches by converting forward, so the two directions cannot drift apart. A MIME name that
    // belongs to none of the dragged types gives an empty string.
    for (const QString &type : draggedTypes()) {
        if (mimeTypeForPasteboardType(type) == mimeType)
            return type;
    }
    return QString();
}

const QList<QVGroupsOutlineView::DropRule> &QVGroupsOutlineView::dropRules()
{
    using E = DropEffect;
    // The identifiers are static objects of another source file. Building the table on the first
    // call, and not while static objects are being constructed, keeps it from copying strings that
    // may not exist yet.
    const QString inventory = QVGroupsController::InventoryGroup;
    const QString clients = QVGroupsController::ClientsGroup;
    const QString invoices = QVGroupsController::InvoicesGroup;
    const QString recurring = QVGroupsController::RecurringGroup;
    const QString projects = QVGroupsController::ProjectsGroup;
    // A rule holds the target, the type, the operation shown, the group to switch to after a rest,
    // the undo name, the effect and whether exactly one object is required. Rules with effect None
    // exist for the switch: dropping on such a row changes nothing. Recurring invoices over the
    // invoices row do both, switching after a rest and creating invoices on a drop. A pair of
    // target and type appears once, so the order of the rules does not matter.
    static const QList<DropRule> rules = {
        {inventory, InvoiceItemsType, DragOperationCopy, QString(),
         QStringLiteral("Create Inventories From Invoice Items"), E::InventoriesFromItems, false},
        {inventory, ProjectItemsType, DragOperationCopy, QString(),
         QStringLiteral("Create Inventories From Project Items"), E::InventoriesFromItems, false},
        {clients, InvoiceType, DragOperationMove, clients, QString(), E::None, false},
        {clients, ProjectType, DragOperationMove, clients, QString(), E::None, false},
        {clients, RecurringType, DragOperationMove, clients, QString(), E::None, false},
        {invoices, InventoryItemsType, DragOperationMove, invoices, QString(), E::None, false},
        {invoices, ClientType, DragOperationMove, invoices, QString(), E::None, false},
        {invoices, ProjectItemsType, DragOperationMove, invoices, QString(), E::None, false},
        {invoices, InvoiceItemsType, DragOperationMove, invoices, QString(), E::None, false},
        {invoices, RecurringType, DragOperationMove, invoices, QStringLiteral("Create Invoices From Recurring"),
         E::InvoicesFromRecurring, false},
        {recurring, InventoryItemsType, DragOperationMove, recurring, QString(), E::None, false},
        {recurring, InvoiceItemsType, DragOperationMove, recurring, QString(), E::None, false},
        {recurring, ProjectItemsType, DragOperationMove, recurring, QString(), E::None, false},
        {recurring, ClientType, DragOperationMove, recurring, QString(), E::None, false},
        {recurring, InvoiceType, DragOperationCopy, QString(),
         QStringLiteral("Create Recurring Invoices From Invoices"), E::RecurringFromInvoices, false},
        {projects, InventoryItemsType, DragOperationMove, projects, QString(), E::None, false},
        {projects, InvoiceType, DragOperationMove, projects, QString(), E::None, false},
        {projects, ClientType, DragOperationMove, projects, QString(), E::None, false},
        {projects, InvoiceItemsType, DragOperationMove, projects, QString(), E::None, false},
        {ProjectTarget, InventoryItemsType, DragOperationCopy, QString(), QStringLiteral("Add Inventories to Project"),
         E::InventoryItemsToProject, false},
        // The two names differ in one letter's case; each drop keeps its own.
        {ProjectTarget, InvoiceItemsType, DragOperationCopy, QString(), QStringLiteral("Add Items To Project"),
         E::InvoiceItemsToProject, false},
        {ProjectTarget, ProjectItemsType, DragOperationCopy, QString(), QStringLiteral("Add Items to Project"),
         E::ProjectItemsToProject, false},
        {ProjectTarget, InvoiceType, DragOperationMove, QString(), QStringLiteral("Add Invoices to Project"),
         E::InvoicesToProject, false},
        {ProjectTarget, ClientType, DragOperationMove, QString(), QStringLiteral("Assign Client to Project"),
         E::ClientToProject, true},
    };
    return rules;
}

// Finds what a row does with one dragged type. No value means the row refuses it, which the
// callers turn into no marker, no operation and no effect.
std::optional<QVGroupsOutlineView::DropRule> QVGroupsOutlineView::dropRule(const Item &item, const QString &type,
                                                                           const QByteArray &data)
{
    const QString target = targetNameOfItem(item);
    if (target.isEmpty())
        return std::nullopt;
    for (const DropRule &rule : dropRules()) {
        if (rule.target != target || rule.type != type)
            continue;
        // A project takes one client at a time. With two clients in the data the count is 2, and
        // the drop is refused as a whole instead of using the first one.
        if (rule.needsExactlyOne && ZVConvert::noOfItemsInEncodedArrayData(data) != 1)
            return std::nullopt;
        return rule;
    }
    return std::nullopt;
}

// ---- Making ---------------------------------------------------------------------

QVGroupsOutlineView::QVGroupsOutlineView(const QRectF &frame)
    : platform::View(frame), m_deleteActions(std::make_unique<ZVActionList>())
{
    setAcceptDrops(true);
    m_restingTimer.setInterval(RestingIntervalMs);
    connect(&m_restingTimer, &QTimer::timeout, this, [this] { restingDragTick(); });
}

QVGroupsOutlineView::~QVGroupsOutlineView()
{
    // The connected lambdas call methods of this class. Cutting them here stops a window or clip
    // view that signals during the rest of the destruction from reaching members that are already
    // gone.
    for (const QMetaObject::Connection &connection : std::as_const(m_windowConnections))
        disconnect(connection);
    disconnect(m_clipConnection);
    // The field reports to its delegate when editing ends, so it must forget this view before the
    // view goes.
    if (m_editor)
        m_editor->setDelegate(nullptr);
}

void QVGroupsOutlineView::awakeFromNib()
{
    m_dragRow = -1;
    m_dragStartDate.reset();
    m_dragRowObject = Item();
    setIndentationPerLevel(8);
}

void QVGroupsOutlineView::setDataSource(QVGroupsController *dataSource)
{
    m_dataSource = dataSource;
}

void QVGroupsOutlineView::setDelegate(QVGroupsController *delegate)
{
    m_delegate = delegate;
}

void QVGroupsOutlineView::setDeleteActions(std::unique_ptr<ZVActionList> actions)
{
    // A null argument becomes an empty list. keyDown relies on this and calls the list without a
    // check.
    m_deleteActions = actions ? std::move(actions) : std::make_unique<ZVActionList>();
}

QVDocument *QVGroupsOutlineView::documentOfView() const
{
    return QVGlobal::documentForView(this);
}

// ---- Rows -----------------------------------------------------------------------

void QVGroupsOutlineView::addChildren(const Item &parent, int level, double *y)
{
    QVGroupsController *source = m_dataSource.data();
    if (!source)
        return;
    // Walks the tree depth first, so children follow directly after their parent and the rows lie
    // in drawing order. y is shared by the whole recursion and ends at the total height: heights
    // of 31, 20 and 20 put the rows at 0, 31 and 51 and leave y at 71.
    const int count = source->outlineViewNumberOfChildrenOfItem(this, parent);
    for (int i = 0; i < count; ++i) {
        Row row;
        row.item = source->outlineViewChildOfItem(this, i, parent);
        row.level = level;
        row.y = *y;
        row.height = m_delegate ? m_delegate->outlineViewHeightOfRowByItem(this, row.item) : 17;
        *y += row.height;
        m_rows.append(row);
        // Expansion is remembered by item and so survives a rebuild. An item that has stopped
        // being expandable shows no children but keeps its entry, and opens again once it is
        // expandable.
        if (m_expanded.contains(row.item) && source->outlineViewIsItemExpandable(this, row.item))
            addChildren(row.item, level + 1, y);
    }
}

void QVGroupsOutlineView::buildRows()
{
    // Must be read before the rows are cleared, as the selected row is only an index into them.
    const Item selected = itemAtRow(m_selectedRow);
    m_rows.clear();
    double y = 0;
    // The null item stands for the invisible root, whose children are the rows of level 0.
    addChildren(Item(), 0, &y);
    // The selection stays with its item; an item that is gone leaves the
    // view without a selection until the delegate chooses one.
    m_selectedRow = selected.isNull() ? -1 : rowForItem(selected);
    tile();
    update();
}

void QVGroupsOutlineView::reloadData()
{
    // The edited row is remembered by number, which a rebuild may give to another item. The typed
    // text is dropped, so a caller that wants it kept has to end the editing itself first.
    if (m_editor)
        endEditing(false);
    buildRows();
}

QVGroupsOutlineView::Item QVGroupsOutlineView::itemAtRow(int row) const
{
    // A row out of range, such as the -1 for "no selection" or "no drag", gives the null item.
    // Many callers pass -1 on purpose and test the result.
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).item : Item();
}

int QVGroupsOutlineView::rowForItem(const Item &item) const
{
    if (item.isNull())
        return -1;
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).item == item)
            return i;
    }
    return -1;
}

int QVGroupsOutlineView::levelForRow(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).level : -1;
}

bool QVGroupsOutlineView::isExpandable(const Item &item) const
{
    return m_dataSource && !item.isNull()
           && m_dataSource->outlineViewIsItemExpandable(const_cast<QVGroupsOutlineView *>(this), item);
}

bool QVGroupsOutlineView::isItemExpanded(const Item &item) const
{
    // Being in m_expanded is not enough: an entry may belong to an item that can no longer expand
    // or has no row at present.
    return m_expanded.contains(item) && isExpandable(item) && rowForItem(item) >= 0;
}

void QVGroupsOutlineView::expandItem(const Item &item)
{
    // An item that is open already stops here, so m_expanded holds no duplicates and the delegate
    // is not told twice.
    if (!isExpandable(item) || rowForItem(item) < 0 || m_expanded.contains(item))
        return;
    // The entry has to be there before the rebuild, which reads it to list the children. The
    // delegate hears of it last, when the new rows can already be asked for.
    m_expanded.append(item);
    buildRows();
    notifyExpansion(item, true);
}

void QVGroupsOutlineView::collapseItem(const Item &item)
{
    if (!m_expanded.contains(item))
        return;
    // Taken before the rebuild, which sets the selection to -1 when the selected child disappears.
    // Comparing the two afterwards shows whether the selection was lost by this collapse.
    const Item selected = itemAtRow(m_selectedRow);
    m_expanded.removeAll(item);
    // An editor on a deeper row than the collapsed one closes without saving. The levels are
    // compared while the old rows still stand.
    if (m_editor && m_editedRow >= 0 && levelForRow(m_editedRow) > levelForRow(rowForItem(item)))
        endEditing(false);
    buildRows();
    // The delegate may react by tearing the view down, so members are touched again only if it
    // still exists.
    QPointer<QVGroupsOutlineView> self(this);
    notifyExpansion(item, false);
    if (!self)
        return;
    // A selected row that went with the children hands the selection to
    // the collapsed row.
    if (!selected.isNull() && m_selectedRow < 0 && rowForItem(item) >= 0)
        selectRow(rowForItem(item));
}

void QVGroupsOutlineView::notifyExpansion(const Item &item, bool expanded)
{
    if (!m_delegate)
        return;
    // A project travels as a ManagedObject pointer and other items as their identifier string,
    // both under the same key. The cast fixes the type stored in the variant, which the receiver
    // has to ask for.
    QVariantMap info;
    if (item.isProject())
        info.insert(QStringLiteral("NSObject"),
                    QVariant::fromValue(static_cast<platform::ManagedObject *>(item.project)));
    else
        info.insert(QStringLiteral("NSObject"), item.identifier);
    const platform::Notification notification{
        expanded ? QStringLiteral("NSOutlineViewItemDidExpandNotification")
                 : QStringLiteral("NSOutlineViewItemDidCollapseNotification"),
        this, info};
    if (expanded)
        m_delegate->outlineViewItemDidExpand(notification);
    else
        m_delegate->outlineViewItemDidCollapse(notification);
}

double QVGroupsOutlineView::rowsHeight() const
{
    // Relies on the rows being stored from top to bottom, so that the last one ends lowest.
    return m_rows.isEmpty() ? 0 : m_rows.last().y + m_rows.last().height;
}

// Fits the view to its rows and to the clip view around it. The height never falls below the
// clip's, so the area under the last row still belongs to this view and gets its background: rows
// of 71 points in a clip of 300 give 300, rows of 500 give 500.
void QVGroupsOutlineView::tile()
{
    QSizeF size(frame().width(), rowsHeight());
    if (platform::View *clip = superview()) {
        size.setWidth(clip->bounds().width());
        size.setHeight(std::max(size.height(), clip->bounds().height()));
    }
    if (size != frame().size())
        setFrameSize(size);
}

QRectF QVGroupsOutlineView::rectOfRow(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return QRectF();
    const Row &r = m_rows.at(row);
    return QRectF(0, r.y, bounds().width(), r.height);
}

int QVGroupsOutlineView::rowAtPoint(const QPointF &point) const
{
    // Points outside the width belong to no row, even when their height matches one.
    if (point.x() < 0 || point.x() >= bounds().width())
        return -1;
    // The rows lie in order: a binary search keeps long project lists quick.
    auto it = std::upper_bound(m_rows.cbegin(), m_rows.cend(), point.y(),
                               [](double y, const Row &row) { return y < row.y + row.height; });
    // The search finds the first row whose bottom edge lies below the point. A point on a border
    // therefore belongs to the lower row: with rows from 0 to 31 and 31 to 51, y = 31 gives the
    // second. A point above the first row also finds that row, and the second test turns it away.
    if (it == m_rows.cend() || point.y() < it->y)
        return -1;
    return int(it - m_rows.cbegin());
}

QRectF QVGroupsOutlineView::frameOfCellAtRow(int row) const
{
    const QRectF rect = rectOfRow(row);
    if (rect.isNull())
        return rect;
    // The triangle needs room on the left, so even level 0 starts at FirstLevelIndent. With the
    // indentation of 8 set in awakeFromNib, a project's name begins 8 points right of its
    // parent's.
    const double x = FirstLevelIndent + levelForRow(row) * m_indentationPerLevel;
    return QRectF(x, rect.y(), std::max(0.0, rect.width() - x), rect.height());
}

QRectF QVGroupsOutlineView::frameOfOutlineCellAtRow(int row) const
{
    const QRectF rect = rectOfRow(row);
    // An empty rectangle means there is no triangle. drawRow and mouseDown both rely on it, so
    // what is drawn and what can be clicked stay the same place.
    if (rect.isNull() || !isExpandable(itemAtRow(row)))
        return QRectF();
    // The platform's place, two points further left.
    const double x = levelForRow(row) * m_indentationPerLevel + 1;
    return QRectF(x - 2, rect.y(), OutlineCellWidth, rect.height());
}

// ---- Selection ------------------------------------------------------------------

void QVGroupsOutlineView::selectRow(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    if (m_selectedRow != row) {
        m_selectedRow = row;
        update();
    }
    // What counts is the item last reported, not the row number. An item that a rebuild merely
    // moved is not reported again, while a row that now holds a different item is, even if its
    // number is unchanged. The very first selection is reported in either case.
    if (!m_reportedOnce || itemAtRow(row) != m_reportedItem)
        notifySelectionChange();
}

void QVGroupsOutlineView::deselectAll()
{
    if (m_selectedRow >= 0) {
        m_selectedRow = -1;
        update();
    }
    // A rebuild can drop the selection without telling the delegate. The row is then -1 already,
    // but the last reported item is not null, so the delegate still learns here that nothing is
    // selected.
    if (m_reportedOnce && !m_reportedItem.isNull())
        notifySelectionChange();
}

void QVGroupsOutlineView::notifySelectionChange()
{
    // Recorded before the delegate is called. If the delegate selects the same row again while
    // handling the change, selectRow finds it reported and does not call back in a circle.
    m_reportedItem = itemAtRow(m_selectedRow);
    m_reportedOnce = true;
    if (m_delegate)
        m_delegate->outlineViewSelectionDidChange(
            platform::Notification{QStringLiteral("NSOutlineViewSelectionDidChangeNotification"), this, {}});
}

void QVGroupsOutlineView::moveSelection(int step)
{
    // Without a selection the walk starts just outside the list, so that the first step lands on
    // an end: down goes from -1 to row 0, up goes from the row count to the last row.
    int row = m_selectedRow < 0 ? (step > 0 ? -1 : int(m_rows.size())) : m_selectedRow;
    for (row += step; row >= 0 && row < m_rows.size(); row += step) {
        // Rows the delegate refuses are skipped. If no further row can be selected in this
        // direction, the selection stays where it is.
        if (!m_delegate || m_delegate->outlineViewShouldSelectItem(this, itemAtRow(row))) {
            selectRow(row);
            return;
        }
    }
}

void QVGroupsOutlineView::toggleRow(int row)
{
    const Item item = itemAtRow(row);
    if (isItemExpanded(item))
        collapseItem(item);
    else
        expandItem(item);
}

// ---- Editing --------------------------------------------------------------------

void QVGroupsOutlineView::editColumnRow(int, int row, bool selectText)
{
    if (row < 0 || row >= m_rows.size())
        return;
    // There is one editor at a time, and an earlier one saves its text before the next opens.
    if (m_editor)
        endEditing(true);
    const QRectF cellFrame = frameOfCellAtRow(row);
    const Item item = itemAtRow(row);
    // One cell serves the rows in turn. It has to be set up for this row before its text frame and
    // font are taken over for the field, or the editor could appear with the look of the row drawn
    // last.
    if (m_delegate)
        m_delegate->outlineViewWillDisplayCellForTableColumnItem(this, &m_cell, 0, item);
    const QVariant value =
        m_dataSource ? m_dataSource->outlineViewObjectValueForTableColumnByItem(this, 0, item) : QVariant();
    m_cell.setStringValue(value.toString());

    auto *editor = new platform::TextField(m_cell.textFrame(cellFrame));
    editor->setBezeled(false);
    editor->setBordered(true);
    editor->setFont(m_cell.font());
    editor->setStringValue(value.toString());
    editor->setDelegate(this);
    // Set before the field joins the view and takes the keys, because the field's callbacks are
    // matched against m_editor and ignored when they differ.
    m_editor = editor;
    m_editedRow = row;
    m_editedItem = item;
    addSubview(editor);
    if (platform::Window *w = window())
        w->makeFirstResponder(editor);
    if (selectText)
        editor->selectText();
    update();
}

// Closes the editor, and with commit hands the text to the data source. The fields are cleared
// before anything that can call back, so a second call caused by the change of first responder
// finds no editor and returns.
void QVGroupsOutlineView::endEditing(bool commit)
{
    QPointer<platform::TextField> editor = m_editor;
    if (!editor)
        return;
    const QString text = editor->stringValue();
    const Item item = m_editedItem;
    m_editor = nullptr;
    m_editedRow = -1;
    m_editedItem = Item();
    // Without this, giving up the keys below would make the field report the end of editing once
    // more.
    editor->setDelegate(nullptr);
    // The outline takes the keys back before its editor leaves (a view that
    // leaves the window would hand them to the window).
    if (platform::Window *w = window()) {
        if (w->firstResponder() == editor.data())
            w->makeFirstResponder(this);
    }
    // The editor may be in the middle of telling us; it goes once it is done.
    if (editor) {
        editor->hide();
        editor->removeFromSuperview();
        editor->deleteLater();
    }
    update();
    // Comes last, as the data source may rebuild the rows in response. The item is looked up
    // again, so a name is not written to something that left the list while it was being edited.
    if (commit && m_dataSource && rowForItem(item) >= 0)
        m_dataSource->outlineViewSetObjectValueForTableColumnByItem(this, text, 0, item);
}

void QVGroupsOutlineView::controlTextDidEndEditing(platform::TextField *field)
{
    // A field that has been replaced or closed already no longer matches and is ignored.
    if (field && field == m_editor.data())
        endEditing(true);
}

bool QVGroupsOutlineView::doCommandBySelector(platform::TextField *field, const QByteArray &command)
{
    if (!field || field != m_editor.data())
        return false;
    // Cancelling throws the text away, a new line saves it. Returning true tells the field that
    // the command is dealt with; for other commands false leaves it to the field.
    if (command == "cancelOperation:") {
        endEditing(false);
        return true;
    }
    if (command == "insertNewline:") {
        endEditing(true);
        return true;
    }
    return false;
}

// ---- Keys and mouse ---------------------------------------------------------------

void QVGroupsOutlineView::keyDown(const Event &event)
{
    switch (event.keyCode()) {
    case Event::KeyDelete:
    case Event::KeyForwardDelete:
        m_deleteActions->inform(this);
        return;
    case Event::KeyUpArrow:
        moveSelection(-1);
        return;
    case Event::KeyDownArrow:
        moveSelection(1);
        return;
    case Event::KeyLeftArrow: {
        const Item item = itemAtRow(m_selectedRow);
        if (isItemExpanded(item)) {
            collapseItem(item);
        } else if (levelForRow(m_selectedRow) > 0) {
            // Since children follow their parent, the nearest row above with a lower level is the
            // parent. Row 0 of level 0 never gets here, as the test before asks for a level above
            // 0.
            for (int row = m_selectedRow - 1; row >= 0; --row) {
                if (levelForRow(row) < levelForRow(m_selectedRow)) {
                    selectRow(row);
                    break;
                }
            }
        }
        return;
    }
    case Event::KeyRightArrow:
        // Without a selection this passes the null item, which expandItem ignores.
        expandItem(itemAtRow(m_selectedRow));
        return;
    default:
        platform::View::keyDown(event);
    }
}

void QVGroupsOutlineView::mouseDown(const Event &event)
{
    const QPointF point = convertPointFromView(event.locationInWindow(), nullptr);
    const int row = rowAtPoint(point);
    if (row < 0)
        return;
    // Tested before the selection, so a click on the triangle opens or closes the row and leaves
    // the selection alone.
    const QRectF disclosure = frameOfOutlineCellAtRow(row);
    if (!disclosure.isNull() && disclosure.contains(point)) {
        toggleRow(row);
        return;
    }
    const Item item = itemAtRow(row);
    if (m_delegate && !m_delegate->outlineViewShouldSelectItem(this, item))
        return;
    // Selecting a row tells the delegate, which switches the window's content; the view may be
    // gone when the call returns.
    QPointer<QVGroupsOutlineView> self(this);
    selectRow(row);
    if (!self)
        return;
    // A double click on a name that can change edits it where it stands.
    if (event.clickCount() == 2 && m_delegate && row == m_selectedRow
        && m_delegate->outlineViewShouldEditTableColumnItem(this, 0, item))
        editColumnRow(0, row, true);
}

platform::Menu *QVGroupsOutlineView::menuForEvent(const Event &event)
{
    if (!m_delegate)
        return nullptr;
    const QPointF point = convertPointFromView(event.locationInWindow(), nullptr);
    // A click beside or below the rows passes -1, leaving it to the delegate which menu, if any,
    // belongs there.
    return m_delegate->menuForRow(rowAtPoint(point));
}

// ---- Drags ------------------------------------------------------------------------

QString QVGroupsOutlineView::dragTypeForRow(const DraggingInfo &info, int row) const
{
    if (!info.pasteboard)
        return QString();
    const Item item = itemAtRow(row);
    QString first;
    // Prefers a type the row accepts over the first one carried. A drag holding invoice items and
    // invoices over the clients row finds no rule for the items, goes on, and returns the invoice
    // type. When nothing fits, the first carried type is returned and the caller's own rule lookup
    // refuses it.
    for (const QString &type : draggedTypes()) {
        const QString mime = mimeTypeForPasteboardType(type);
        if (!info.pasteboard->hasFormat(mime))
            continue;
        if (first.isEmpty())
            first = type;
        if (!item.isNull() && dropRule(item, type, info.pasteboard->data(mime)))
            return type;
    }
    return first;
}

// Marks the row under the drag if it would take the data, and otherwise sets -1. The marker in
// drawRect thus appears just where a rule applies, and the view is redrawn only when the marked
// row changes.
int QVGroupsOutlineView::setDraggingRow(const DraggingInfo &info)
{
    const QPointF point = convertPointFromView(info.draggingLocation, nullptr);
    const int row = rowAtPoint(point);
    const Item item = itemAtRow(row);
    int target = -1;
    if (!item.isNull() && info.pasteboard) {
        const QString type = dragTypeForRow(info, row);
        if (!type.isEmpty() && dropRule(item, type, info.pasteboard->data(mimeTypeForPasteboardType(type))))
            target = row;
    }
    if (target != m_dragRow) {
        m_dragRow = target;
        update();
    }
    return int(m_dragRow);
}

QVGroupsOutlineView::DragOperation QVGroupsOutlineView::draggingOperation(const DraggingInfo &info) const
{
    QVDocument *document = documentOfView();
    // Depends on m_dragRow from the latest setDraggingRow, not on the position in info. Nothing
    // can be dropped while the document's versions are being browsed.
    if ((document && document->isInVersionsBrowsing()) || m_dragRow < 0 || !info.pasteboard)
        return DragOperationNone;
    const int row = int(m_dragRow);
    const QString type = dragTypeForRow(info, row);
    const std::optional<DropRule> rule =
        dropRule(itemAtRow(row), type, info.pasteboard->data(mimeTypeForPasteboardType(type)));
    return rule ? rule->operation : DragOperationNone;
}

QVGroupsOutlineView::DragOperation QVGroupsOutlineView::draggingEntered(const DraggingInfo &info)
{
    QVDocument *document = documentOfView();
    if (document && document->isInVersionsBrowsing())
        return DragOperationNone;
    setDraggingRow(info);
    return draggingOperation(info);
}

QVGroupsOutlineView::DragOperation QVGroupsOutlineView::draggingUpdated(const DraggingInfo &info)
{
    QVDocument *document = documentOfView();
    if (document && document->isInVersionsBrowsing())
        return DragOperationNone;
    setDraggingRow(info);
    const Item item = itemAtRow(int(m_dragRow));
    // The rest is timed from the moment another item is marked. Small movements within a row do
    // not restart the clock, while leaving for a row that refuses the data does, because the item
    // becomes null.
    if (item != m_dragRowObject) {
        m_dragRowObject = item;
        m_dragStartDate = platform::now();
    }
    const DragOperation operation = draggingOperation(info);

    // Whole seconds are compared, so 1.9 seconds count as 1. Project rows are left out, since
    // resting there has no screen to switch to.
    if (item.isGroup() && m_dragStartDate
        && std::trunc(platform::now().secondsSince(*m_dragStartDate)) >= DragRestSeconds && info.pasteboard) {
        const QString type = dragTypeForRow(info, int(m_dragRow));
        const std::optional<DropRule> rule =
            dropRule(item, type, info.pasteboard->data(mimeTypeForPasteboardType(type)));
        QVGroupsController *groups = document ? document->groupsController() : nullptr;
        // An empty group name marks a rule whose drop acts directly, for which resting has no
        // effect.
        if (rule && !rule->switchesTo.isEmpty() && groups) {
            QPointer<QVGroupsOutlineView> self(this);
            if (rule->switchesTo == QVGroupsController::ClientsGroup)
                groups->selectClients();
            else if (rule->switchesTo == QVGroupsController::InvoicesGroup)
                groups->selectInvoices();
            else if (rule->switchesTo == QVGroupsController::RecurringGroup)
                groups->selectRecurring();
            else if (rule->switchesTo == QVGroupsController::ProjectsGroup)
                groups->selectProjects();
            if (!self)
                return operation;
        }
    }
    return operation;
}

void QVGroupsOutlineView::draggingExited(const DraggingInfo &)
{
    m_dragRow = -1;
    m_dragStartDate.reset();
    m_dragRowObject = Item();
    update();
}

void QVGroupsOutlineView::draggingEnded(const DraggingInfo &info)
{
    draggingExited(info);
}

bool QVGroupsOutlineView::performDragOperation(const DraggingInfo &info)
{
    QVDocument *document = documentOfView();
    // The drop goes to the row marked by the last movement, so it lands where the user saw the
    // marker.
    const int row = int(m_dragRow);
    const Item item = itemAtRow(row);
    if (!document || item.isNull() || !info.pasteboard)
        return true;
    const QString type = dragTypeForRow(info, row);
    const QByteArray data = info.pasteboard->data(mimeTypeForPasteboardType(type));
    if (const std::optional<DropRule> rule = dropRule(item, type, data))
        applyDropEffect(*rule, item, data);
    return true;
}

void QVGroupsOutlineView::applyDropEffect(const DropRule &rule, const Item &item, const QByteArray &data)
{
    if (rule.effect == DropEffect::None)
        return;
    // The controllers called below may close the document, so it is held by a guarded pointer and
    // checked again after they return.
    QPointer<QVDocument> document = documentOfView();
    QVDatabase *database = document ? document->database() : nullptr;
    if (!database)
        return;
    // Null for group rows. The effects that use it belong to rules for the project target, which
    // match project rows alone.
    QVProject *project = item.isProject() ? item.project : nullptr;

    // Groups the changes so that a single undo takes the whole drop back under the rule's name.
    // Each path that still has its document must reach endUndoGrouping below, so no early return
    // belongs in the switch.
    database->beginUndoGroupingWithName(platform::localized(rule.undoName));
    QList<QVInvoice *> newInvoices;
    QList<QVRecurringInvoice *> newRecurring;
    switch (rule.effect) {
    case DropEffect::InventoriesFromItems:
        if (QVInventoryController *inventory = document->inventoryController())
            inventory->addInventoriesFromItemsData(data);
        break;
    case DropEffect::InvoicesFromRecurring:
        if (QVInvoicesController *invoices = document->invoicesController())
            newInvoices = invoices->createInvoiceFromRecurringData(data);
        break;
    case DropEffect::RecurringFromInvoices:
        if (QVRecurringController *recurring = document->recurringController())
            newRecurring = recurring->createRecurringInvoiceFromInvoiceData(data);
        break;
    case DropEffect::InventoryItemsToProject:
        if (QVProjectsController *projects = document->projectsController())
            projects->addInventoryItemsToProject(project, data);
        break;
    case DropEffect::InvoiceItemsToProject:
    // Both kinds of items are added in the same way. They stay separate effects because their undo
    // names differ and because only project items reload the projects screen afterwards.
    case DropEffect::ProjectItemsToProject:
        if (QVProjectsController *projects = document->projectsController())
            projects->addItemToProject(project, data);
        break;
    case DropEffect::InvoicesToProject:
        if (QVProjectsController *projects = document->projectsController())
            projects->assignInvoicesToProject(project, data);
        break;
    case DropEffect::ClientToProject:
        if (QVProjectsController *projects = document->projectsController())
            projects->assignClientToProject(project, data);
        break;
    case DropEffect::None:
        break;
    }
    // The database was obtained from the document, so once that is gone the pointer must not be
    // used, not even to close the group.
    if (!document)
        return;
    database->endUndoGrouping();

    // What follows the group shows its result and is no part of it.
    QVGroupsController *groups = document->groupsController();
    QVController *current = groups ? groups->currentController() : nullptr;
    switch (rule.effect) {
    case DropEffect::InvoicesFromRecurring:
        // New invoices are selected only if their screen is the one shown; otherwise the drop
        // leaves the screens as they are.
        if (current && current == document->invoicesController()) {
            // The reload has to come first, so that the new invoices are in the list when they are
            // to be selected. The document is checked again in between.
            document->invoicesController()->reload();
            if (document)
                document->invoicesController()->selectInvoices(newInvoices);
        }
        break;
    case DropEffect::RecurringFromInvoices:
        if (current && current == document->recurringController()) {
            document->recurringController()->reload();
            if (document)
                document->recurringController()->selectInvoices(newRecurring);
        }
        break;
    case DropEffect::ProjectItemsToProject:
        if (current && current == document->projectsController())
            document->projectsController()->reload();
        break;
    case DropEffect::ClientToProject:
        // Reloads the rows as well as the current screen, whichever screen that is.
        if (groups)
            groups->reload();
        break;
    default:
        break;
    }
}

QVGroupsOutlineView::DraggingInfo QVGroupsOutlineView::infoFromQt(const QPointF &position, const QMimeData *data) const
{
    DraggingInfo info;
    // Qt gives the position relative to the widget, while the dragging methods expect window
    // coordinates and convert back themselves.
    info.draggingLocation = convertPointToView(viewPointFromWidget(position), nullptr);
    // Borrowed from the Qt event and not owned, so the info must not be kept beyond the call.
    info.pasteboard = data;
    return info;
}

namespace {

Qt::DropAction qtAction(QVGroupsOutlineView::DragOperation operation)
{
    switch (operation) {
    case QVGroupsOutlineView::DragOperationCopy: return Qt::CopyAction;
    case QVGroupsOutlineView::DragOperationMove: return Qt::MoveAction;
    default: return Qt::IgnoreAction;
    }
}

bool carriesOurTypes(const QMimeData *data)
{
    if (!data)
        return false;
    for (const QString &type : QVGroupsOutlineView::draggedTypes()) {
        if (data->hasFormat(QVGroupsOutlineView::mimeTypeForPasteboardType(type)))
            return true;
    }
    return false;
}

} // namespace

void QVGroupsOutlineView::dragEnterEvent(QDragEnterEvent *event)
{
    // A drag with none of the known types is ignored at the entry, which lets Qt offer it to a
    // parent widget.
    if (!carriesOurTypes(event->mimeData())) {
        event->ignore();
        return;
    }
    // Accepted as a whole so that every movement is told; each place then
    // says whether it takes the drop.
    event->accept();
    m_lastDragPosition = event->position();
    // Kept so that restingDragTick can judge the drag again without an event. The cast removes
    // const for storing; the data is only read here.
    m_lastDragData = const_cast<QMimeData *>(event->mimeData());
    const DragOperation operation = draggingEntered(infoFromQt(event->position(), event->mimeData()));
    event->setDropAction(qtAction(operation));
    m_restingTimer.start();
}

void QVGroupsOutlineView::dragMoveEvent(QDragMoveEvent *event)
{
    m_lastDragPosition = event->position();
    m_lastDragData = const_cast<QMimeData *>(event->mimeData());
    QPointer<QVGroupsOutlineView> self(this);
    const DragOperation operation = draggingUpdated(infoFromQt(event->position(), event->mimeData()));
    if (!self)
        return;
    // Refuses the drop at this place only. The drag itself was accepted on entry, so later
    // movements still arrive and may be taken.
    if (operation == DragOperationNone) {
        event->ignore();
    } else {
        // accept() keeps the action set here, whereas acceptProposedAction() would put Qt's own
        // proposal back and show the wrong cursor.
        event->setDropAction(qtAction(operation));
        event->accept();
    }
}

void QVGroupsOutlineView::dragLeaveEvent(QDragLeaveEvent *event)
{
    m_restingTimer.stop();
    m_lastDragData = nullptr;
    draggingExited(DraggingInfo());
    event->accept();
}

void QVGroupsOutlineView::dropEvent(QDropEvent *event)
{
    // Stopped before the drop is carried out, so that a tick during a long operation cannot mark
    // rows or switch screens for a drag that is over.
    m_restingTimer.stop();
    m_lastDragData = nullptr;
    const DraggingInfo info = infoFromQt(event->position(), event->mimeData());
    // Worked out before the drop, which may reload the rows and leave m_dragRow pointing at
    // something else.
    const DragOperation operation = draggingOperation(info);
    QPointer<QVGroupsOutlineView> self(this);
    performDragOperation(info);
    if (!self)
        return;
    draggingEnded(info);
    event->setDropAction(qtAction(operation));
    event->accept();
}

void QVGroupsOutlineView::restingDragTick()
{
    if (!m_lastDragData) {
        m_restingTimer.stop();
        return;
    }
    // Replays the last position, since a pointer at rest sends no movements and the resting time
    // would otherwise never be noticed. With a tick every 250 ms the switch comes at most about a
    // quarter of a second after the limit. The returned operation has no event to go to and is
    // dropped.
    draggingUpdated(infoFromQt(m_lastDragPosition, m_lastDragData.data()));
}

// ---- Drawing ------------------------------------------------------------------------

bool QVGroupsOutlineView::isKeyWindowDrawing() const
{
    platform::Window *w = window();
    return w && w->isKeyWindow();
}

void QVGroupsOutlineView::drawBackgroundInClipRect(const QRectF &clipRect)
{
    platform::GraphicsContext *context = platform::GraphicsContext::current();
    if (!context)
        return;
    QVDocument *document = documentOfView();
    platform::Window *w = window();
    // The blue tint is for the document's main window while it is key. In another window, or
    // without a document, the background is grey.
    const bool ownKey = document && w && w == document->mainWindow() && w->isKeyWindow();
    const Color color =
        ownKey ? Color::deviceRGB(0.9176, 0.9333, 0.9529, 1) : Color::deviceRGB(0.8824, 0.8824, 0.8824, 1);
    // Copy replaces the pixels instead of blending with what was drawn there before.
    context->fillRect(clipRect, color, platform::CompositingOperation::Copy);
}

void QVGroupsOutlineView::drawRow(int row, const QRectF &)
{
    const QRectF rect = rectOfRow(row);
    const Item item = itemAtRow(row);
    const bool key = isKeyWindowDrawing();
    const bool selected = isRowSelected(row);
    if (selected) {
        platform::Window *w = window();
        const bool focused = w && w->firstResponder() == static_cast<const platform::Responder *>(this);
        // Three looks: the list has the keys, another view in the key window has them, or the
        // window is not key.
        const char *name =
            key ? (focused ? "sidebarSelector.png" : "sidebarSelectorInactive.png") : "sidebarSelectorGrey.png";
        ZVGraphics::draw(Image::named(QString::fromLatin1(name)), rect, true);
    }

    if (m_delegate)
        m_delegate->outlineViewWillDisplayCellForTableColumnItem(this, &m_cell, 0, item);
    const QVariant value =
        m_dataSource ? m_dataSource->outlineViewObjectValueForTableColumnByItem(this, 0, item) : QVariant();
    // The name being edited shows only in its editor.
    m_cell.setStringValue(row == m_editedRow ? QString() : value.toString());
    m_cell.drawWithFrame(frameOfCellAtRow(row), this, selected, key);

    const QRectF disclosure = frameOfOutlineCellAtRow(row);
    if (!disclosure.isNull() && m_delegate) {
        QVGroupsController::OutlineCell outline;
        m_delegate->outlineViewWillDisplayOutlineCellForTableColumnItem(this, &outline, 0, item);
        const Image image = Image::named(isItemExpanded(item) ? outline.alternateImage : outline.image);
        if (image) {
            const QSizeF size = image.size();
            // Centres the image and rounds to whole points, as a half point would blur it. A 9
            // point wide image centred on 15 would start at 10.5 and is placed at 11.
            const QRectF place(std::round(disclosure.center().x() - size.width() / 2),
                               std::round(disclosure.center().y() - size.height() / 2), size.width(), size.height());
            ZVGraphics::draw(image, place, true);
        }
    }
}

void QVGroupsOutlineView::drawRect(const QRectF &dirtyRect)
{
    drawBackgroundInClipRect(dirtyRect);
    // Starts at the row under the top of the dirty area and stops at the first one below it, so a
    // long list costs no more than its visible part. When no row lies at the top, the -1 becomes
    // 0.
    for (int row = std::max(0, rowAtPoint(QPointF(0, dirtyRect.top()))); row < m_rows.size(); ++row) {
        if (m_rows.at(row).y >= dirtyRect.bottom())
            break;
        drawRow(row, dirtyRect);
    }

    if (m_dragRow < 0)
        return;
    platform::GraphicsContext *context = platform::GraphicsContext::current();
    if (!context)
        return;
    const QRectF row = rectOfRow(int(m_dragRow));
    // The box stays inside the row so that its outline is not cut off by the neighbours. For a row
    // 20 high and 200 wide it is 19 by 198, and the corner radius is the full 3; a box lower than
    // 6 gets half its height instead.
    const QRectF box(row.x() + 1, row.y() + 1, row.width() - 2, row.height() - 1);
    const double r = std::min(3.0, std::min(box.width(), box.height()) / 2);
    const QRectF inner = box.adjusted(r, r, -r, -r);
    // Four quarter arcs around the inset corners, as the rounded paths of
    // the other platform are made (angles run clockwise in these flipped
    // coordinates).
    QPainterPath path;
    // Starts at the left edge, at 180 degrees, and turns a quarter at each corner by way of the
    // top. arcTo joins the arcs with straight lines, which form the sides, and closing the path
    // adds the last one.
    path.arcMoveTo(QRectF(inner.left() - r, inner.top() - r, 2 * r, 2 * r), 180);
    path.arcTo(QRectF(inner.left() - r, inner.top() - r, 2 * r, 2 * r), 180, -90);
    path.arcTo(QRectF(inner.right() - r, inner.top() - r, 2 * r, 2 * r), 90, -90);
    path.arcTo(QRectF(inner.right() - r, inner.bottom() - r, 2 * r, 2 * r), 0, -90);
    path.arcTo(QRectF(inner.left() - r, inner.bottom() - r, 2 * r, 2 * r), 270, -90);
    path.closeSubpath();
    QPainter *painter = context->painter();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    // Filled first without a pen and then outlined without a brush, so the line lies on top of the
    // translucent fill.
    painter->setPen(Qt::NoPen);
    painter->setBrush(Color::calibratedRGB(0.1608, 0.4863, 0.8392, 0.2).toQColor());
    painter->drawPath(path);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(Color::calibratedRGB(0.0902, 0.3137, 0.8314, 1).toQColor(), 1.8));
    painter->drawPath(path);
    painter->restore();
}

void QVGroupsOutlineView::viewDidMoveToWindow()
{
    // The view may have moved from another window. Connections left behind would go on repainting
    // it for the old window and pile up with further moves.
    for (const QMetaObject::Connection &connection : std::as_const(m_windowConnections))
        disconnect(connection);
    m_windowConnections.clear();
    // The background, the selection and the markers follow the window's key state.
    if (platform::Window *w = window()) {
        m_windowConnections.append(connect(w, &platform::Window::didBecomeKey, this, [this] { update(); }));
        m_windowConnections.append(connect(w, &platform::Window::didResignKey, this, [this] { update(); }));
    }
    platform::View::viewDidMoveToWindow();
}

void QVGroupsOutlineView::viewDidMoveToSuperview()
{
    disconnect(m_clipConnection);
    if (platform::View *clip = superview())
        m_clipConnection = connect(clip, &platform::View::frameDidChange, this, [this] { tile(); });
    // Fits the view at once, as the new clip view may not change its frame for a long time.
    tile();
    platform::View::viewDidMoveToSuperview();
}
