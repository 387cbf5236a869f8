/*
 * Keeps a row of drawn buttons in step with a tab view and sends mouse presses, key presses and
 * neighbour stepping through one routine, changePanes. The tab view owns the selection; the panel
 * holds only a copy of identifiers and labels plus its own enabled flags, so mapTabsToToolbar has
 * to run again when the tabs change. setTabView must come before awake, which builds the buttons
 * and shows pane 0. A switch runs one hook, selects the tab, runs the other hook, then sizes and
 * titles the window. Since a hook may close or switch things, the tab view is read again after
 * each.
 */
#include "preferences/YRPrefsPanel.h"

#include <QPainter>
#include <cmath>

#include "platform/foundation/StringTable.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/StyledText.h"
#include "platform/ui/Event.h"
#include "platform/ui/KeyPart.h"
#include "platform/ui/TabView.h"
#include "platform/ui/Window.h"

bool YRPrefsPanel::s_animationEnabled = true;

namespace {

constexpr double IconSize = 32;

} // namespace

YRPrefsPanel::YRPrefsPanel(const QRectF &frame) : View(frame)
{
    setAutoresizingMask(WidthSizable | MaxYMargin);
    registerAction("selectNextTabViewItem:", [this](QObject *) { selectNeighbourPane(1); });
    registerAction("selectPreviousTabViewItem:", [this](QObject *) { selectNeighbourPane(-1); });
    struct Size {
        const char *label;
        double width;
        double height;
    };
    // Whole-window sizes by the panes' labels.
    const Size sizes[] = {
        {"General", 560, 250}, {"Taxes", 560, 400},      {"Calendar", 560, 160},   {"Sync", 560, 150},
        {"My Info", 560, 448}, {"Currencies", 560, 360}, {"Backup", 560, 218}, {"Security", 560, 203},
    };
    // The keys are the localized labels, because sizeForLabel is asked with the label a tab item
    // shows. A pane whose label matches none of these gets the fallback size there.
    for (const Size &size : sizes)
        m_viewSizes.insert(platform::localized(QString::fromLatin1(size.label)), QSizeF(size.width, size.height));
}

YRPrefsPanel::~YRPrefsPanel() = default;

void YRPrefsPanel::setTabView(platform::TabView *tabView)
{
    // Held weakly, so the pointer reads null once the tab view is gone. The buttons are not
    // rebuilt here; that takes mapTabsToToolbar.
    m_tabView = tabView;
}

void YRPrefsPanel::mapTabsToToolbar()
{
    m_items.clear();
    // A copy of the list, so that taking views out in the loop does not disturb the iteration.
    const QList<View *> keys = subviews();
    for (View *key : keys)
        if (dynamic_cast<platform::KeyPart *>(key)) {
            key->removeFromSuperview();
            // Deleted later rather than at once, so that a key part whose own press led here can
            // still finish its call.
            key->deleteLater();
        }
    platform::TabView *tabs = m_tabView.data();
    if (!tabs)
        return;
    for (int i = 0; i < tabs->numberOfTabViewItems(); ++i) {
        platform::TabView::Item *item = tabs->tabViewItemAtIndex(i);
        // Each rebuild starts with enabled items: what setItemEnabled set before is lost.
        m_items.append({item->identifier().toString(), item->label(), true});
        // The keyboard's way to the button: Tab stops at it, Space presses it.
        auto *key = new platform::KeyPart(
            itemRect(i), [this, i] { return isItemEnabled(i); },
            [this, i] {
                // The hooks inside changePanes may destroy the panel, so the flag is cleared only
                // if the panel is still there.
                QPointer<YRPrefsPanel> self(this);
                m_switchingByButtonKey = true;
                changePanes(i);
                if (self)
                    m_switchingByButtonKey = false;
            });
        key->setAutoresizingMask(MaxXMargin | MaxYMargin);
        addSubview(key);
    }
    if (platform::Window *window = tabs->window()) {
        platform::TabView::Item *selected = tabs->selectedTabViewItem();
        // With nothing selected yet, the title comes from the first pane, the one awake goes on to
        // show.
        if (!selected && tabs->numberOfTabViewItems() > 0)
            selected = tabs->tabViewItemAtIndex(0);
        if (selected)
            window->setTitle(selected->label());
    }
    setNeedsDisplay();
}

void YRPrefsPanel::awake()
{
    mapTabsToToolbar();
    changePanes(0);
    // Set last, so that the changePanes call above runs without the will-change hook.
    m_firstLaunchEnded = true;
}

QSizeF YRPrefsPanel::sizeForLabel(const QString &label) const
{
    // An unknown label yields a default QSizeF, which is -1 by -1, and so falls into the test
    // below.
    QSizeF size = m_viewSizes.value(label);
    if (size.width() <= 0 || size.height() <= 0)
        size = QSizeF(250, 180);
    // The table's height has room for two custom lines, and each further one adds 30. With four
    // lines, 448 + 30 * 2 gives 508.
    if (label == platform::localized(QStringLiteral("My Info")) && m_customLineCount) {
        const int lines = m_customLineCount();
        if (lines > 2)
            size.setHeight(size.height() + 30 * (lines - 2));
    }
    return size;
}

void YRPrefsPanel::changePanes(int index)
{
    platform::TabView *tabs = m_tabView.data();
    if (!tabs || index < 0 || index >= tabs->numberOfTabViewItems())
        return;
    if (m_firstLaunchEnded && m_willChangePanes)
        m_willChangePanes();
    // The hook may have closed the window; the tab view is asked again.
    tabs = m_tabView.data();
    if (!tabs)
        return;
    // Copied before the selection and the hook, since the item may be gone by the time the window
    // is titled.
    const QString label = tabs->tabViewItemAtIndex(index)->label();
    tabs->selectTabViewItemAtIndex(index);
    QPointer<YRPrefsPanel> self(this);
    if (m_didSelectPane)
        m_didSelectPane();
    // The hook may have switched to another pane itself (an unbound window
    // shows only the sync pane): that switch has sized the window.
    if (!self || !m_tabView || m_tabView->indexOfSelectedTabViewItem() != index)
        return;
    setNeedsDisplay();
    platform::Window *window = m_tabView->window();
    if (!window)
        return;
    const QRectF frame = window->frame();
    const QSizeF size = sizeForLabel(label);
    // Window frames run top-down here: the top edge stays where it is when
    // the origin does. The change is made at once, animated or not.
    window->setFrame(QRectF(std::trunc(frame.x()), std::trunc(frame.y()), size.width(), size.height()));
    window->setTitle(label);
}

void YRPrefsPanel::selectNeighbourPane(int step)
{
    const int count = int(m_items.size());
    if (!m_tabView || count == 0)
        return;
    // A negative index, meaning no selection, counts as 0, so a step forward then tries pane 1
    // first.
    const int from = std::max(0, m_tabView->indexOfSelectedTabViewItem());
    // n stops short of count, so the pane already shown is not chosen again; if the others are
    // disabled, nothing happens.
    for (int n = 1; n < count; ++n) {
        // The added count keeps the remainder from going negative: from 0 with step -1 and 8
        // panes, -1 + 8 gives 7, the last pane.
        const int index = ((from + step * n) % count + count) % count;
        if (isItemEnabled(index)) {
            changePanes(index);
            return;
        }
    }
}

QString YRPrefsPanel::itemIdentifier(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index).identifier : QString();
}

bool YRPrefsPanel::isItemEnabled(int index) const
{
    return index >= 0 && index < m_items.size() && m_items.at(index).enabled;
}

void YRPrefsPanel::setItemEnabled(int index, bool enabled)
{
    if (index < 0 || index >= m_items.size() || m_items[index].enabled == enabled)
        return;
    m_items[index].enabled = enabled;
    setNeedsDisplay();
}

QRectF YRPrefsPanel::itemRect(int index) const
{
    return QRectF(8 + index * ItemWidth, 0, ItemWidth, Height);
}

int YRPrefsPanel::itemAtPoint(const QPointF &point) const
{
    // QRectF counts its edges as inside and the first match wins, so x = 80, shared by buttons 0
    // and 1, belongs to button 0.
    for (int i = 0; i < m_items.size(); ++i) {
        if (itemRect(i).contains(point))
            return i;
    }
    return -1;
}

platform::Image YRPrefsPanel::getImageFromIdent(const QString &identifier)
{
    // Matched by prefix: an identifier with something after a known name still finds that name's
    // picture. Without a match the image is null, and drawRect leaves the icon out.
    static const char *const known[] = {"preferencesGeneral",    "preferencesTaxes",  "preferencesICal",
                                        "preferencesICloud",     "preferencesMyInfo", "preferencesCurrencies",
                                        "preferencesBackup",     "preferencesSecurity"};
    for (const char *name : known) {
        const QString start = QString::fromLatin1(name);
        if (identifier.startsWith(start))
            return platform::Image::named(start);
    }
    return platform::Image();
}

void YRPrefsPanel::mouseDown(const platform::Event &event)
{
    const int index = itemAtPoint(convertPointFromView(event.locationInWindow(), nullptr));
    // A point outside the buttons gives -1, which isItemEnabled refuses, so m_pressed is either an
    // enabled button or -1.
    m_pressed = isItemEnabled(index) ? index : -1;
}

void YRPrefsPanel::mouseUp(const platform::Event &event)
{
    // Taken and cleared before anything else, so the press is over even if a hook in changePanes
    // leads back here. Only a release on the button that was pressed switches.
    const int pressed = m_pressed;
    m_pressed = -1;
    if (pressed < 0 || pressed != itemAtPoint(convertPointFromView(event.locationInWindow(), nullptr)))
        return;
    // Asked again, as the button may have been disabled between press and release.
    if (isItemEnabled(pressed))
        changePanes(pressed);
}

void YRPrefsPanel::drawRect(const QRectF &)
{
    platform::GraphicsContext *context = platform::GraphicsContext::current();
    if (!context)
        return;
    QPainter *painter = context->painter();
    const QRectF box = bounds();
    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    fill.setColorAt(0, QColor(236, 236, 236));
    fill.setColorAt(1, QColor(214, 214, 214));
    painter->fillRect(box, fill);
    painter->fillRect(QRectF(box.x(), box.bottom() - 1, box.width(), 1), QColor(160, 160, 160));

    const int selected = m_tabView ? m_tabView->indexOfSelectedTabViewItem() : -1;
    for (int i = 0; i < m_items.size(); ++i) {
        const Item &item = m_items.at(i);
        const QRectF cell = itemRect(i);
        if (i == selected) {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(QColor(170, 170, 170));
            painter->setBrush(QColor(200, 200, 200, 160));
            painter->drawRoundedRect(cell.adjusted(2.5, 2.5, -2.5, -2.5), 4, 4);
            painter->restore();
        }
        const double fraction = item.enabled ? 1.0 : 0.35;
        const platform::Image image = getImageFromIdent(item.identifier);
        // Centred across the cell: (72 - 32) / 2 puts the icon 20 in. It ends at y 37, just above
        // the label's line at 39.
        const QRectF iconRect(cell.x() + (cell.width() - IconSize) / 2, cell.y() + 5, IconSize, IconSize);
        if (image)
            image.drawInRect(iconRect, QRectF(), platform::CompositingOperation::SourceOver, fraction, true);
        platform::TextAttributes attributes;
        attributes.font = platform::Font::systemFont(11);
        attributes.color = item.enabled ? platform::Color::black() : platform::Color::deviceWhite(0, 0.35);
        attributes.alignment = platform::TextAlignment::Center;
        attributes.lineBreakMode = platform::LineBreakMode::TruncateTail;
        platform::StyledText(item.label, attributes).drawInRect(QRectF(cell.x(), cell.y() + 39, cell.width(), 15));
    }
}
