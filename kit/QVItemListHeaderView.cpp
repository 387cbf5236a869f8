/*
 * Shows a list's columns as a row of titles, each followed by its separator, and lets the user
 * sort, hide, move and resize them. m_preferences has a record for hidden columns too, while
 * views() has only the shown ones, so the two are matched by identifier and not by index. reload
 * builds the views from the records; a drag changes both, and mouseUp saves the records to the
 * document's settings. Much of the code relies on a separator standing directly after its title.
 * Listeners may delete the header, hence the guarded pointers.
 */
#include "kit/QVItemListHeaderView.h"

#include <QRegularExpression>
#include <cmath>

#include "kit/QVDocumentSettingsService.h"
#include "kit/QVItemListColumnRecord.h"
#include "kit/QVItemListHeaderItem.h"
#include "kit/QVItemListHeaderSeparator.h"
#include "kit/ZVGUI.h"
#include "kit/ZVGraphics.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/PartImages.h"
#include "platform/ui/Application.h"
#include "platform/ui/ClipView.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Event.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TrackingArea.h"
#include "platform/ui/Window.h"

using platform::Event;
using platform::Image;
using platform::View;
using R = QVItemListColumnRecord;

namespace {

// Flexible right and bottom margins: the titles stay where the row puts them.
constexpr unsigned kTitleAutoresizing = View::MaxXMargin | View::MaxYMargin;

QString formatNumber(double v)
{
    // As the other platform writes a rectangle's numbers ("%g").
    return QString::asprintf("%g", v);
}

} // namespace

QVItemListHeaderView::QVItemListHeaderView(const QRectF &frame) : ZVGridList(frame)
{
    initialize();
    // Made in code: the height is the header's from the start.
    setFrame(QRectF(frame.x(), frame.y(), frame.width(), headerHeight()));
}

QVItemListHeaderView::~QVItemListHeaderView()
{
    disableNots();
    if (m_trackingArea)
        removeTrackingArea(m_trackingArea.get());
}

void QVItemListHeaderView::initialize()
{
    // The lists and the menu are made here because other methods use them without a null check.
    m_columnWidthChanged = std::make_unique<ZVActionList>();
    m_columnVisibilityChanged = std::make_unique<ZVActionList>();
    m_sortDescriptorChanged = std::make_unique<ZVActionList>();
    m_menu = std::make_unique<platform::Menu>();
    setLeftBorder(7);
    setHorizontalSpacing(5);
    // The menu items built in updateMenu name this action by its text, so the two strings must
    // stay the same.
    registerAction("visibilityChanged:", [this](QObject *sender) {
        visibilityChanged(qobject_cast<platform::MenuItem *>(sender));
    });
    updateTrackings();
}

void QVItemListHeaderView::awakeFromNib()
{
    // No rubber-banding at the ends of the header's own scroll view.
    if (platform::ScrollView *own = platform::ScrollView::enclosingScrollView(this)) {
        own->setHorizontalScrollElasticity(platform::ScrollView::Elasticity::None);
        own->setVerticalScrollElasticity(platform::ScrollView::Elasticity::None);
    }
}

// Takes only the origin from the caller; the size is replaced by headerWidth and headerHeight.
void QVItemListHeaderView::setFrame(const QRectF &frame)
{
    // Wider than any list: the header's own scroll view clips it.
    ZVGridList::setFrame(QRectF(frame.topLeft(), QSizeF(headerWidth(), headerHeight())));
    updateTrackings();
}

void QVItemListHeaderView::sizeToFit()
{
    // The base class's fit may leave another height, so the header's own is set afterwards.
    ZVGridList::sizeToFit();
    ZVGUI::setHeight(float(headerHeight()), this);
}

// --- records ----------------------------------------------------------------------

void QVItemListHeaderView::setDefaultPreferences(const QVariantList &defaults)
{
    // Stored before reload, which merges these defaults with what the document holds.
    m_defaultPreferences = defaults;
    clearSorts();
    m_sortLabelDown = nullptr;
    reload();
}

QVariantMap QVItemListHeaderView::recordWithIdentifier(const QString &identifier) const
{
    const int index = R::indexOfRecordWithIdentifier(m_preferences, identifier);
    // An empty map makes a later value() lookup return an invalid QVariant, which sortDescriptors
    // reads as having no descriptor.
    return index < 0 ? QVariantMap() : m_preferences.at(index).toMap();
}

bool QVItemListHeaderView::taxesEnabled() const
{
    // Without a document this is false, and the tax column is left out of the row and the menu.
    QVDocumentSettingsService *document = QVDocumentSettingsService::forView(this);
    return document && document->settingsValueForKeyPath(QStringLiteral("taxesEnabled")).toBool();
}

// Rebuilds the row from nothing. Whatever points at old titles is cleared first, and with an empty
// key or no records the header stays empty.
void QVItemListHeaderView::reload()
{
    QVDocumentSettingsService *document = QVDocumentSettingsService::forView(this);
    const QList<View *> old = views();
    removeAllViews();
    // deleteLater keeps the old views alive until control is back in the event loop, so code
    // further up the call stack that still holds one can finish.
    for (View *view : old)
        view->deleteLater();
    m_sortLabels.clear();
    m_sortLabelDown = nullptr;

    m_preferences.clear();
    if (m_preferencesKey.isEmpty())
        return;
    QByteArray stored;
    if (document) {
        const QVariant value = document->settingsValueForKeyPath(m_preferencesKey);
        // A missing document or a value of another type leaves stored empty, which makes
        // recordsFromStoredData use the defaults.
        if (value.typeId() == QMetaType::QByteArray)
            stored = value.toByteArray();
    }
    m_preferences = R::recordsFromStoredData(stored, m_defaultPreferences);
    if (m_preferences.isEmpty())
        return;

    const bool taxes = taxesEnabled();
    clearSorts();
    for (const QVariant &value : std::as_const(m_preferences)) {
        const QVariantMap record = value.toMap();
        const QString identifier = record.value(R::Identifier).toString();
        // Skipped columns, here and just below, stay in m_preferences, so the next save keeps
        // their place and settings.
        if (!taxes && identifier == QStringLiteral("tax"))
            continue;
        if (record.value(R::Hidden).toBool())
            continue;
        auto *label = new QVItemListHeaderItem(QRectF());
        label->setText(record.value(R::Name).toString());
        // The label starts with an empty frame. Its stored width goes in as the minimum size,
        // ahead of the sizeToFit that follows the loop.
        label->setMinSize(QSizeF(record.value(R::Width).toDouble(), 21));
        label->setMinWidth(record.value(R::MinWidth).toDouble());
        label->setIdentifier(identifier);
        label->setHorizontalAlignment(record.value(R::Alignment).toULongLong());
        // A record without a maximum keeps the label's practically unlimited one; reading the
        // missing key would give 0.
        if (record.contains(R::MaxWidth))
            label->setMaxWidth(record.value(R::MaxWidth).toDouble());
        if (record.contains(R::RightInset))
            label->setRightInset(record.value(R::RightInset).toDouble());
        if (record.contains(R::LeftInset))
            label->setLeftInset(record.value(R::LeftInset).toDouble());
        label->setHasSort(R::sortDescriptorFromValue(record.value(R::SortDescriptor)).has_value());
        // The presence of the key marks a sorted column and its value gives the direction: absent
        // is unsorted, false is descending.
        if (record.contains(R::Sort)) {
            label->setSortVisible(true);
            label->setAsc(record.value(R::Sort).toBool());
            m_sortLabels.append(label);
        }
        if (record.contains(R::Fixed))
            label->setFixed(record.value(R::Fixed).toBool());
        label->setAutoresizingMask(kTitleAutoresizing);
        label->sortChangedAction()->addTarget(this, &QVItemListHeaderView::sortChanged);
        label->mouseDownActions()->addTarget(this, &QVItemListHeaderView::labelMouseDown);
        label->mouseUpActions()->addTarget(this, &QVItemListHeaderView::labelMouseUp);
        addView(label);
        auto *separator = new QVItemListHeaderSeparator(QRectF());
        separator->setAutoresizingMask(kTitleAutoresizing);
        addView(separator);
    }
    updateMenu();
    sizeToFit();
    update();
    // The cursor rectangles follow the separators' frames, and those separators have just been
    // replaced.
    if (platform::Window *w = window())
        w->invalidateCursorRectsForView(this);
}

void QVItemListHeaderView::savePreferences()
{
    // Nothing is written without a key, without a document or when the records cannot be archived;
    // the settings then stay as they were.
    if (m_preferencesKey.isEmpty())
        return;
    QVDocumentSettingsService *document = QVDocumentSettingsService::forView(this);
    if (!document)
        return;
    const QByteArray data = R::archivedRecords(m_preferences);
    if (data.isNull())
        return;
    document->setSettingsValueWithoutUndo(QVariant(data), m_preferencesKey);
}

// --- scrolling along with the list ----------------------------------------------------

void QVItemListHeaderView::setScrollView(platform::ScrollView *scrollView)
{
    disableNots();
    m_scrollView = scrollView;
    enableNots();
}

void QVItemListHeaderView::enableNots()
{
    // Disconnecting first means that repeated calls leave a single connection, so frameUp runs
    // once per scroll. With no scroll view none is left.
    disableNots();
    if (!m_scrollView || !m_scrollView->contentView())
        return;
    m_scrollConnection =
        connect(m_scrollView->contentView(), &View::boundsDidChange, this, [this](View *) { frameUp(); });
}

void QVItemListHeaderView::disableNots()
{
    disconnect(m_scrollConnection);
    m_scrollConnection = QMetaObject::Connection();
}

void QVItemListHeaderView::frameUp()
{
    // Two scroll views are involved: the one around this header and the list's, held in
    // m_scrollView. Only the list's horizontal offset is copied over; vertically the header stays
    // at 0.
    platform::ScrollView *own = platform::ScrollView::enclosingScrollView(this);
    if (!own || !own->contentView() || !m_scrollView || !m_scrollView->contentView())
        return;
    const double x = m_scrollView->contentView()->documentVisibleRect().x();
    own->contentView()->scrollToPoint(QPointF(x, 0));
    own->reflectScrolledClipView(own->contentView());
}

// --- sorting -------------------------------------------------------------------------

QList<platform::SortDescriptor> QVItemListHeaderView::sortDescriptors() const
{
    QList<platform::SortDescriptor> descriptors;
    // The result keeps the order of m_sortLabels, so the title that was added first sorts first.
    for (QVItemListHeaderItem *label : m_sortLabels) {
        if (!label)
            continue;
        const auto descriptor =
            R::sortDescriptorFromValue(recordWithIdentifier(label->identifier()).value(R::SortDescriptor));
        if (!descriptor)
            continue;
        // The record's descriptor supplies the key and a direction, the title the direction
        // wanted. An ascending descriptor under a title whose asc is false is reversed; when both
        // agree it is used as it is.
        descriptors.append(descriptor->ascending() == label->asc() ? *descriptor
                                                                     : descriptor->reversedSortDescriptor());
    }
    return descriptors;
}

void QVItemListHeaderView::setSortByIdentifier(const QString &identifier, bool ascending)
{
    // The title is looked up first, so an unknown or hidden column leaves the current sort alone.
    // Unlike sortChanged, this method neither saves nor informs anyone.
    QVItemListHeaderItem *found = nullptr;
    for (View *view : views()) {
        auto *label = qobject_cast<QVItemListHeaderItem *>(view);
        if (label && label->identifier() == identifier) {
            found = label;
            break;
        }
    }
    if (!found)
        return;
    // clearSorts reaches only the titles in m_sortLabels; the loop after it hides the mark on the
    // rest.
    clearSorts();
    for (View *view : views()) {
        if (auto *label = qobject_cast<QVItemListHeaderItem *>(view))
            label->setSortVisible(false);
    }
    m_sortLabels.append(found);
    found->setAsc(ascending);
    found->setSortVisible(true);
    update();
}

void QVItemListHeaderView::clearSorts()
{
    for (QVItemListHeaderItem *label : std::as_const(m_sortLabels)) {
        if (label)
            label->setSortVisible(false);
    }
    m_sortLabels.clear();
}

void QVItemListHeaderView::saveSortInPreferences()
{
    // Copies the sort state from the titles to the records. Sorted columns get their direction,
    // the others lose the key, and so reload can restore the same set.
    for (QVariant &value : m_preferences) {
        QVariantMap record = value.toMap();
        const QString identifier = record.value(R::Identifier).toString();
        bool sorted = false;
        for (QVItemListHeaderItem *label : std::as_const(m_sortLabels)) {
            if (label && !identifier.isEmpty() && label->identifier() == identifier) {
                record.insert(R::Sort, label->asc());
                sorted = true;
                break;
            }
        }
        if (!sorted)
            record.remove(R::Sort);
        value = record;
    }
    savePreferences();
}

void QVItemListHeaderView::sortChanged(QVItemListHeaderItem *label)
{
    if (!label)
        return;
    for (View *view : views()) {
        auto *title = qobject_cast<QVItemListHeaderItem *>(view);
        if (title && !m_sortLabels.contains(title))
            title->setSortVisible(false);
    }
    const platform::Application *app = platform::Application::existing();
    // With the Alternate key down the title joins the current sort; otherwise it becomes the only
    // one. Without an application object the flags are 0, which counts as a plain click.
    const unsigned flags = app ? app->currentEvent().modifierFlags() : 0;
    if (!(flags & Event::AlternateKeyMask))
        clearSorts();
    // If the title was already sorted, clearSorts has just hidden its mark, so it is shown again
    // here.
    label->setSortVisible(true);
    if (!m_sortLabels.contains(label))
        m_sortLabels.append(label);
    saveSortInPreferences();
    update();
    // Comes last, after the save: listeners find the records up to date, and no member is used
    // once they have run.
    m_sortDescriptorChanged->inform(this);
}

void QVItemListHeaderView::labelMouseDown(QVItemListHeaderItem *label)
{
    // drawRect reads this to paint the held-down background behind the title.
    m_sortLabelDown = label;
    update();
}

void QVItemListHeaderView::labelMouseUp(QVItemListHeaderItem *)
{
    m_sortLabelDown = nullptr;
    update();
}

// --- geometry for the rows ---------------------------------------------------------------

QString QVItemListHeaderView::stringFromRect(const QRectF &rect)
{
    // The four-argument arg fills all markers in one pass, so digits of one value cannot be
    // mistaken for a marker. A rectangle at 2, 0 of size 110 by 21 becomes {{2, 0}, {110, 21}}.
    return QStringLiteral("{{%1, %2}, {%3, %4}}")
        .arg(formatNumber(rect.x()), formatNumber(rect.y()), formatNumber(rect.width()), formatNumber(rect.height()));
}

QRectF QVItemListHeaderView::rectFromString(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\{\{\s*([-+0-9.eE]+)\s*,\s*([-+0-9.eE]+)\s*\}\s*,\s*\{\s*([-+0-9.eE]+)\s*,\s*([-+0-9.eE]+)\s*\}\}$)"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return QRectF();
    double v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = match.captured(i + 1).toDouble(&ok);
        // The pattern checks characters only, so texts such as 1-2 or 1e999 get this far and are
        // turned down here. One bad number makes the whole result an empty rectangle.
        if (!ok || !std::isfinite(v[i]))
            return QRectF();
    }
    return QRectF(v[0], v[1], v[2], v[3]);
}

QVariantMap QVItemListHeaderView::columnPositions() const
{
    QVariantMap positions;
    for (View *view : views()) {
        auto *label = qobject_cast<QVItemListHeaderItem *>(view);
        if (!label)
            continue;
        const QRectF f = label->frame();
        // A column reaches 5 points past its title on both sides. A title at 7, 100 wide, gives x
        // 2 and width 110, ending at 112, where its separator starts.
        positions.insert(label->identifier(), stringFromRect(QRectF(f.x() - 5, f.y(), f.width() + 10, f.height())));
    }
    return positions;
}

double QVItemListHeaderView::minWidth() const
{
    if (views().isEmpty())
        return leftBorder();
    // The row's right edge is that of its last view, which reload makes a separator.
    const QRectF last = views().last()->frame();
    return last.x() + last.width();
}

bool QVItemListHeaderView::widenColumn(const QString &identifier, double more)
{
    // Written as a negation so that NaN also leaves here, along with zero and negative amounts.
    if (!(more > 0))
        return true;
    int index = -1;
    for (int k = 0; k < m_views.size() && index < 0; ++k) {
        auto *label = qobject_cast<QVItemListHeaderItem *>(m_views.at(k));
        if (label && label->identifier() == identifier)
            index = k;
    }
    if (index < 0)
        return true;
    auto *label = static_cast<QVItemListHeaderItem *>(m_views.at(index));
    // Rounded up to whole points: a request for 3.2 widens the column by 4.
    const float d = float(std::ceil(more));
    // A maximum below the new width is raised with it. Otherwise the next drag of the separator
    // would clamp the column back to the old limit.
    if (label->maxWidth() > 0 && label->maxWidth() < label->frame().width() + double(d))
        label->setMaxWidth(label->frame().width() + double(d));
    // Only the views change. The record keeps its width, so a later reload returns to the stored
    // one.
    ZVGUI::setWidth(float(label->frame().width()) + d, label);
    for (int k = index + 1; k < m_views.size(); ++k)
        ZVGUI::setX(float(m_views.at(k)->frame().x()) + d, m_views.at(k));
    update();
    // False tells the caller that a listener deleted the header. The early returns give true
    // because nobody was informed.
    return informVisibilityChanged(this);
}

QString QVItemListHeaderView::draggedIdentifier() const
{
    // Also empty while a separator is being dragged, and when the dragged view has been deleted.
    auto *label = qobject_cast<QVItemListHeaderItem *>(m_dragView.data());
    return label ? label->identifier() : QString();
}

// --- the visibility menu --------------------------------------------------------------------

platform::Menu *QVItemListHeaderView::menuForEvent(const Event &)
{
    return m_menu.get();
}

void QVItemListHeaderView::updateMenu()
{
    // Built from the records and not from the titles, so hidden columns are listed and can be
    // switched on again.
    m_menu->removeAllItems();
    const bool taxes = taxesEnabled();
    for (const QVariant &value : std::as_const(m_preferences)) {
        const QVariantMap record = value.toMap();
        const QString identifier = record.value(R::Identifier).toString();
        if (!taxes && identifier == QStringLiteral("tax"))
            continue;
        if (record.value(R::AlwaysVisible).toBool())
            continue;
        auto *item = new platform::MenuItem(record.value(R::Name).toString(), "visibilityChanged:", QString());
        item->setTarget(this);
        item->setRepresentedObject(identifier);
        item->setState(record.value(R::Hidden).toBool() ? platform::MenuItem::OffState
                                                         : platform::MenuItem::OnState);
        m_menu->addItem(item);
    }
}

void QVItemListHeaderView::visibilityChanged(platform::MenuItem *item)
{
    if (!item || !item->representedObject().isValid())
        return;
    const QString identifier = item->representedObject().toString();
    // The item's state is flipped: on means that the column is to be shown, which is why Hidden is
    // stored as its opposite.
    const bool on = item->state() != platform::MenuItem::OnState;
    item->setState(on ? platform::MenuItem::OnState : platform::MenuItem::OffState);
    const int index = R::indexOfRecordWithIdentifier(m_preferences, identifier);
    if (index >= 0) {
        QVariantMap record = m_preferences.at(index).toMap();
        record.insert(R::Hidden, !on);
        m_preferences[index] = record;
    }
    // Has to come before reload, which reads the records back from the document; the other way
    // round the change would be lost.
    savePreferences();
    // The menu item goes with the rebuilt menu; nothing of it is used below.
    reload();
    // The sender names the column: its object name is the identifier.
    QObject sender;
    sender.setObjectName(identifier);
    // By now the new row is in place. The sender lives on the stack, so listeners can use it only
    // during this call.
    m_columnVisibilityChanged->inform(&sender);
}

// --- tracking and cursors ------------------------------------------------------------------

void QVItemListHeaderView::addTracking()
{
    m_trackingArea = std::make_shared<platform::TrackingArea>(
        bounds(),
        platform::TrackingArea::MouseEnteredAndExited | platform::TrackingArea::MouseMoved
            | platform::TrackingArea::ActiveAlways,
        this);
    addTrackingArea(m_trackingArea);
    if (platform::Window *w = window())
        w->invalidateCursorRectsForView(this);
}

void QVItemListHeaderView::updateTrackings()
{
    // The area is built with the bounds of the moment, so a change of frame replaces it instead of
    // adjusting it.
    if (m_trackingArea)
        removeTrackingArea(m_trackingArea.get());
    addTracking();
}

void QVItemListHeaderView::resetCursorRects()
{
    const QList<View *> &row = views();
    for (int i = 0; i < row.size(); ++i) {
        auto *separator = qobject_cast<QVItemListHeaderSeparator *>(row.at(i));
        if (!separator)
            continue;
        auto *label = i > 0 ? qobject_cast<QVItemListHeaderItem *>(row.at(i - 1)) : nullptr;
        QCursor cursor = platform::Cursor::resizeLeftRight();
        if (label) {
            const double width = label->width();
            if (label->minWidth() == label->maxWidth())
                continue; // the column cannot change width
            // The cursor shows which ways the column can still go. With limits 40 and 200, a width
            // of 40 points right, 200 points left and 120 both ways.
            if (width == label->minWidth() && width < label->maxWidth())
                cursor = platform::Cursor::resizeRight();
            else if (width == label->maxWidth() && width > label->minWidth())
                cursor = platform::Cursor::resizeLeft();
        }
        addCursorRect(separator->frame(), cursor);
    }
}

// --- moving and resizing columns ---------------------------------------------------------------

View *QVItemListHeaderView::viewAfter(View *view) const
{
    // Null for the last view and for one that is not in the row. For a title this is its
    // separator.
    const int index = views().indexOf(view);
    return index >= 0 && index + 1 < views().size() ? views().at(index + 1) : nullptr;
}

bool QVItemListHeaderView::informVisibilityChanged(QObject *sender)
{
    // The pointer is a local, so it can still be read after listeners have deleted the header.
    // Callers that go on afterwards must check the result or a guarded pointer of their own.
    QPointer<QVItemListHeaderView> self(this);
    m_columnVisibilityChanged->inform(sender);
    return bool(self);
}

void QVItemListHeaderView::mouseDown(const Event &event)
{
    platform::Window *w = window();
    if (w)
        w->makeFirstResponder(nullptr);
    m_dragging = true;
    m_recordsChanged = false;
    // The press point, the hit view and its frame are the start values from which mouseDragged
    // works out every later position.
    m_downPoint = convertPointFromView(event.locationInWindow(), nullptr);
    m_dragView = nullptr;
    const QList<View *> &subs = subviews();
    // Searched from last to first, so where subviews overlap the one drawn on top is hit.
    for (auto it = subs.crbegin(); it != subs.crend(); ++it) {
        if (View *hit = (*it)->hitTest(m_downPoint)) {
            m_dragView = hit;
            break;
        }
    }
    m_pressedOnColumn = m_dragView != nullptr;
    if (m_dragView) {
        m_originalRect = m_dragView->frame();
        addSubview(m_dragView); // a moving title is drawn above the others
    }
    m_fixedFrames.clear();
    const QList<View *> &row = views();
    for (int i = 0; i < row.size(); ++i) {
        auto *label = qobject_cast<QVItemListHeaderItem *>(row.at(i));
        // The margin is one point less than the 15 between titles. A fixed title at 100, 50 wide,
        // blocks 86 to 164, so a neighbour resting at 165 does not touch it.
        if (label && label->fixed())
            m_fixedFrames.push_back({label->frame().adjusted(-14, 0, 14, 0), i});
    }
    // mouseUp switches the cursor rectangles on again, so the two calls must stay paired.
    if (w)
        w->disableCursorRects();
}

void QVItemListHeaderView::mouseDragged(const Event &event)
{
    // Scrolling of the list does not reach the header while columns move and listeners react;
    // enableNots at the end connects it again.
    disableNots();
    const QPointF p = convertPointFromView(event.locationInWindow(), nullptr);
    // Whole points, cut towards zero: a move of -3.7 counts as -3.
    const double dx = std::trunc(p.x() - m_downPoint.x());
    QPointer<QVItemListHeaderView> self(this);
    if (View *view = m_dragView.data()) {
        if (auto *label = qobject_cast<QVItemListHeaderItem *>(view)) {
            if (!label->fixed())
                moveTitle(label, dx);
        } else if (auto *separator = qobject_cast<QVItemListHeaderSeparator *>(view)) {
            resizeColumn(separator, dx);
        }
    }
    // When a listener has deleted the header, its connection went with it and there is nothing to
    // restore.
    if (!self)
        return;
    update();
    enableNots();
}

// Puts the title under the pointer, lets it jump over titles it has passed, then reorders the
// views and records to match. m_originalRect is the slot the title will drop into. On a jump,
// m_downPoint shifts by the same amount as the slot, so the next drag step still places the title
// under the pointer.
void QVItemListHeaderView::moveTitle(QVItemListHeaderItem *label, double dx)
{
    QPointer<QVItemListHeaderView> self(this);
    const int i = m_views.indexOf(label);
    if (i < 0)
        return;
    label->setAlphaValue(0.5);
    const QRectF start = m_originalRect;
    double x = start.x() + dx;
    const double right = x + start.width();

    bool blocked = false;
    // Loops over a copy, because a listener informed in the body may delete the header and its
    // vector.
    for (const FixedFrame &fixed : std::vector<FixedFrame>(m_fixedFrames)) {
        // A title may not cross a fixed column from either side. With a blocked range of 86 to
        // 164, one from the right is stopped as soon as its left edge is below 164; it returns to
        // its slot and its separator follows.
        if ((x < fixed.frame.right() && i > fixed.index) || (right > fixed.frame.x() && i < fixed.index)) {
            blocked = true;
            label->setFrame(start);
            if (View *after = viewAfter(label))
                ZVGUI::setX(float(label->frame().x() + label->frame().width() + 5), after);
            if (!informVisibilityChanged(this))
                return;
        }
    }
    if (blocked)
        return;

    // The 10 points leave room for the 5-point gap and the 5-point separator behind the title. A
    // header 600 wide without a right border stops a title of 100 at 490.
    const double limit = frame().width() - rightBorder() - 10 - start.width();
    if (x < leftBorder())
        x = leftBorder();
    else if (x > limit)
        x = limit;
    ZVGUI::setX(float(x), label);
    if (View *after = viewAfter(label))
        ZVGUI::setX(float(label->frame().x() + label->frame().width() + 5), after);
    const QRectF d = label->frame();

    // A title counts as passed when the dragged left edge has reached its left edge, or when at
    // least half of it is covered. One at 122, 60 wide, is passed from the left once the dragged
    // right edge reaches 152.
    const auto passes = [&d](const QRectF &o, double startX) {
        const QRectF meet = o.intersected(d);
        return (o.x() > startX && d.x() >= o.x()) || (o.x() < startX && d.x() <= o.x())
            || 2 * (meet.isValid() ? meet.width() : 0.0) >= o.width();
    };
    int moved = 0;
    int swaps = 0;
    QVItemListHeaderItem *farthest = nullptr;
    for (int k = 0; k < m_views.size(); ++k) {
        auto *other = qobject_cast<QVItemListHeaderItem *>(m_views.at(k));
        if (!other || other == label)
            continue;
        const QRectF o = other->frame();
        if (!passes(o, m_originalRect.x()) || !(o.x() > m_originalRect.x()))
            continue;
        // The 15 is two gaps of 5 and a separator of 5. If a title of 100 in slot 7 passes one at
        // 122 that is 60 wide, the passed title moves by 115 to 7 and the slot by 75 to 82.
        const float shift = float(m_originalRect.width() + 15);
        ZVGUI::setX(float(o.x()) - shift, other);
        View *after = k + 1 < m_views.size() ? m_views.at(k + 1) : nullptr;
        if (after)
            ZVGUI::setX(float(after->frame().x()) - shift, after);
        m_originalRect.moveLeft(m_originalRect.x() + o.width() + 15);
        m_downPoint.setX(m_downPoint.x() + o.width() + 15);
        farthest = other;
        // Counts views, not columns: normally a title and its separator. The reordering below
        // needs that number.
        moved += after ? 2 : 1;
        ++swaps;
    }
    // One step jumps in one direction only. This loop mirrors the one above, from the right end so
    // that the nearest title on the left comes first, and counts swaps downwards so that the sign
    // tells the direction.
    if (swaps == 0) {
        for (int k = int(m_views.size()) - 1; k >= 0; --k) {
            auto *other = qobject_cast<QVItemListHeaderItem *>(m_views.at(k));
            if (!other || other == label)
                continue;
            const QRectF o = other->frame();
            if (!passes(o, m_originalRect.x()) || !(o.x() < m_originalRect.x()))
                continue;
            const float shift = float(m_originalRect.width() + 15);
            ZVGUI::setX(float(o.x()) + shift, other);
            View *after = k + 1 < m_views.size() ? m_views.at(k + 1) : nullptr;
            if (after)
                ZVGUI::setX(float(after->frame().x()) + shift, after);
            m_originalRect.moveLeft(m_originalRect.x() - (o.width() + 15));
            m_downPoint.setX(m_downPoint.x() - (o.width() + 15));
            farthest = other;
            moved += after ? 2 : 1;
            --swaps;
        }
    }

    if (moved > 0 && farthest) {
        // Looked up before the title is taken out, while it still has a place in the row.
        View *separator = viewAfter(label);
        m_views.removeAt(i);
        // The separator has moved up into index i, so the same index is removed again.
        if (separator)
            m_views.removeAt(i);
        // In the row A, a, B, b, C, c, title A passing B gives moved 2. With A and a taken out,
        // index 0 + 2 lies just behind b. C passing B leftwards goes in at 4 - 2, just before B.
        const int target = swaps > 0 ? i + moved : i - moved;
        m_views.insert(std::clamp(target, 0, int(m_views.size())), label);
        if (separator)
            m_views.insert(m_views.indexOf(label) + 1, separator);

        // Hidden columns make record indexes differ from view indexes, so the record goes to the
        // place of the farthest title passed. With records A, h, B, moving A past B takes it from
        // 0 and inserts it at 2, giving h, B, A.
        const int from = R::indexOfRecordWithIdentifier(m_preferences, label->identifier());
        const int to = R::indexOfRecordWithIdentifier(m_preferences, farthest->identifier());
        if (from >= 0 && to >= 0) {
            const QVariant record = m_preferences.takeAt(from);
            m_preferences.insert(std::clamp(to, 0, int(m_preferences.size())), record);
            m_recordsChanged = true;
        }
    }
    if (!self)
        return;
    informVisibilityChanged(this);
}

void QVItemListHeaderView::resizeColumn(QVItemListHeaderSeparator *separator, double dx)
{
    const int index = m_views.indexOf(separator);
    // A separator resizes the title directly before it; without one there is nothing to do.
    auto *label = index > 0 ? qobject_cast<QVItemListHeaderItem *>(m_views.at(index - 1)) : nullptr;
    if (!label)
        return;
    const double x = m_originalRect.x() + dx;
    // A separator stands 5 points behind its title, so the width limits become limits for its x. A
    // title at 7 with a minimum of 40 lets it go no further left than 52.
    const double lowest = label->frame().x() + label->minWidth() + 5;
    const double highest = label->frame().x() + label->maxWidth() + 5;
    const double before = separator->frame().x();
    double placed = x;
    if (placed < lowest)
        placed = lowest;
    else if (placed > highest)
        placed = highest;
    ZVGUI::setX(float(placed), separator);
    // The distance really covered since the previous step, after clamping; dx counts from the
    // press. The title grows by it and the views behind the separator move by it.
    const float d = float(separator->frame().x() - before);
    ZVGUI::setWidth(float(label->frame().width()) + d, label);
    for (int k = index + 1; k < m_views.size(); ++k)
        ZVGUI::setX(float(m_views.at(k)->frame().x()) + d, m_views.at(k));

    const int record = R::indexOfRecordWithIdentifier(m_preferences, label->identifier());
    if (record >= 0) {
        QVariantMap changed = m_preferences.at(record).toMap();
        const qint64 width = qint64(std::trunc(label->frame().width()));
        const QVariant old = changed.value(R::Width);
        // Widths are stored as 64-bit whole numbers, so 120.6 is kept as 120. The same number in
        // another type is rewritten; an equal one does not mark the records as changed.
        if (!(old.typeId() == QMetaType::LongLong && old.toLongLong() == width)) {
            changed.insert(R::Width, width);
            m_preferences[record] = changed;
            m_recordsChanged = true;
        }
    }
    informVisibilityChanged(this);
}

void QVItemListHeaderView::mouseUp(const Event &event)
{
    QPointer<QVItemListHeaderView> self(this);
    if (auto *label = qobject_cast<QVItemListHeaderItem *>(m_dragView.data())) {
        label->setAlphaValue(1);
        // How far the title hangs from its slot. Released at 95 over slot 82, it snaps back and
        // its separator moves 13 to the left.
        const float e = float(label->frame().x() - m_originalRect.x());
        label->setFrame(m_originalRect);
        if (View *after = viewAfter(label))
            ZVGUI::setX(float(after->frame().x()) - e, after);
    }
    // Copied out because the drag state is cleared before listeners run, so draggedIdentifier is
    // already empty for them.
    const bool pressedOnColumn = m_pressedOnColumn;
    const bool changed = m_recordsChanged;
    m_dragging = false;
    m_dragView = nullptr;
    m_downPoint = QPointF();
    m_originalRect = QRectF();
    m_pressedOnColumn = false;
    m_recordsChanged = false;

    const QPointF p = convertPointFromView(event.locationInWindow(), nullptr);
    // The pointer may have entered or left during the drag, so the hover handling is settled from
    // the release point.
    if (mouseInRect(p, bounds()))
        mouseEntered(event);
    else
        mouseExited(event);
    if (!self)
        return;
    if (platform::Window *w = window()) {
        w->enableCursorRects();
        w->invalidateCursorRectsForView(this);
    }
    // Only a real change of the records is written (and marks the document
    // edited); a click on a title that moved nothing writes nothing.
    if (changed)
        savePreferences();
    // The menu lists columns in record order, which the drag may have changed.
    updateMenu();
    // A press that hit no subview informs nobody.
    if (pressedOnColumn && !informVisibilityChanged(this))
        return;
    update();
}

// --- drawing ----------------------------------------------------------------------------------------

void QVItemListHeaderView::drawRect(const QRectF &)
{
    // Painted from back to front: the plain background, the look behind sorted titles, then the
    // held-down look, which covers the sorted one where both apply.
    const QRectF b = bounds();
    const Image background = Image::named(QStringLiteral("cTableViewHeaderBackground.png"));
    if (background)
        platform::drawThreePartImage(QRectF(0, 0, b.width(), headerHeight()), background, background, background,
                                     false, platform::CompositingOperation::SourceOver, 1.0, isFlipped());
    const Image pressed = Image::named(QStringLiteral("cTableViewHeaderBackgroundPressed.png"));
    for (QVItemListHeaderItem *label : std::as_const(m_sortLabels)) {
        if (!label || !pressed)
            continue;
        // Reaches 7 points into the gap on both sides: a title at 122, 60 wide, is backed from 115
        // to 189.
        const QRectF f = label->frame().adjusted(-7, 0, 7, 0);
        platform::drawThreePartImage(QRectF(f.x(), 0, f.width(), headerHeight()), pressed, pressed, pressed, false,
                                     platform::CompositingOperation::SourceOver, 1.0, isFlipped());
    }
    if (QVItemListHeaderItem *down = m_sortLabelDown.data()) {
        const QRectF f = down->frame().adjusted(-7, 0, 7, 0);
        const Image image = Image::named(QStringLiteral("cTableViewHeaderBackgroundDown.png"));
        if (image)
            platform::drawThreePartImage(QRectF(f.x(), 0, f.width(), headerHeight()), image, image, image, false,
                                         platform::CompositingOperation::SourceOver, 1.0, isFlipped());
        const Image separator = Image::named(QStringLiteral("cTableViewHeaderSeperator.png"));
        if (separator) {
            separator.setFlipped(true);
            QRectF from = ZVGraphics::imageRect(separator);
            // Drops the last point of the source's height, where the separator view drops the
            // first. The x matches that view's own drawing: for a title at 122 it is 114, and the
            // separator at 112 draws 2 points in.
            from.setHeight(from.height() - 1);
            separator.drawAtPoint(QPointF(f.x() - 1, 0), from, platform::CompositingOperation::SourceOver, 1.0);
        }
    }
}
