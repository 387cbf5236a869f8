/*
 * Lays out a document's main window and saves and restores its state. The constructor stacks
 * bottom bar, split view and menu bar in a content view whose y grows upwards, with the lock
 * screen over the first two; connectControllers then hands these views to the controllers that
 * fill them. Saving and restoring find the document through the window, pass one shared map to its
 * controllers, and keep the frame under the window's own key. Without a document, only the frame
 * is saved or restored. Restoring depends on order: sidebar and bottom bar first, then the reload,
 * then the screens.
 */
#include "app/QVWindow.h"

#include "app/QVController.h"
#include "app/QVDocument.h"
#include "app/QVGlobal.h"
#include "app/QVGroupsController.h"
#include "app/QVGroupsOutlineView.h"
#include "app/QVGroupsSplitView.h"
#include "app/QVMainWindowContentView.h"
#include "app/QVStatusBarController.h"
#include "app/QVStatusBarView.h"
#include "controls/QVPasswordProtectedView.h"
#include "model/QVDatabase.h"
#include "platform/graphics/Color.h"
#include "platform/ui/MenuBarView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TabView.h"
#include "platform/ui/View.h"
#include "screens/clients/QVClientsController.h"
#include "screens/invoices/QVInvoicesController.h"
#include "screens/projects/QVInventoryController.h"
#include "screens/projects/QVProjectsController.h"
#include "screens/recurring/QVRecurringController.h"
#include "screens/reports/QVReportsController.h"
#include "templates/QVTemplateEditorController.h"

#include <algorithm>
#include <cmath>

namespace {

// Saving and restoring must use the same key; with another one, frames already stored would be
// ignored.
const QString WindowKey = QStringLiteral("QVWindow");

// A stored frame is used only when it is a sane one: it came from a file.
bool isSaneFrame(const QRectF &frame)
{
    // Rejects NaN, infinities and anything 100000 or more from zero. Negative positions pass, so a
    // window at x = -1500, on a screen to the left, keeps its place; a width of 199 is refused by
    // the test below.
    auto finite = [](double value) { return std::isfinite(value) && std::abs(value) < 100000; };
    return finite(frame.x()) && finite(frame.y()) && finite(frame.width()) && finite(frame.height())
           && frame.width() >= 200 && frame.height() >= 150;
}

} // namespace

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid. The constructor makes one tab item per entry and then selects "Empty", which must
// therefore stay in the list.
const QStringList &QVWindow::tabIdentifiers()
{
    static const QStringList identifiers = {
        QStringLiteral("Invoices"), QStringLiteral("Recurring"), QStringLiteral("Inventory"),
        QStringLiteral("Projects"), QStringLiteral("Clients"),   QStringLiteral("Reports"),
        QStringLiteral("Empty"),
    };
    return identifiers;
}

QRectF QVWindow::firstContentRect(const QRect &available)
{
    const QRectF least(100, 100, 1100, 720);
    // A Letter page, the widest the editor starts on; 1 for the sidebar's divider.
    const double wanted = SidebarWidth + 1 + QVTemplateEditorController::widthShowingPage(612);
    const double width = std::min(wanted, double(available.width()));
    // Covers both a small screen and a page that needs no more than the default; this rectangle is
    // not shifted by the free area's origin.
    if (width <= least.width())
        return least;
    // The offset is 100 or, if less, what centres the window. If 1500 is wanted on a free area of
    // 1366 x 768 at (0, 0), the width becomes 1366, x is 0 and y is 24; on 1920 x 1080 the width
    // stays 1500 and both offsets are 100.
    const double x = available.x() + std::min(least.x(), std::floor((available.width() - width) / 2));
    // On a free area lower than 720 the centring offset would be negative; the inner maximum makes
    // it 0, so the window starts at the area's own y.
    const double y = available.y() + std::min(least.y(), std::max(0.0, std::floor((available.height() - least.height()) / 2)));
    // Rounding up cannot pass the free area's width, which is a whole number.
    return QRectF(x, y, std::ceil(width), least.height());
}

QVWindow::QVWindow(const QRectF &contentRect) : platform::Window(contentRect)
{
    setMinimumSize(MinimumWidth, MinimumHeight);
    // The views are laid out for at least the minimum size, even if a smaller rectangle was asked
    // for: 500 x 400 becomes 700 x 480.
    const QSizeF size = contentRect.size().expandedTo(QSizeF(MinimumWidth, MinimumHeight));
    auto *content = new QVMainWindowContentView(QRectF(QPointF(0, 0), size));
    content->setAutoresizesSubviews(true);

    // The content view is not flipped: y grows upwards from the bottom bar.
    m_bottomBar = new QVStatusBarView(QRectF(0, 0, size.width(), BottomBarHeight));
    m_bottomBar->setAutoresizingMask(platform::View::WidthSizable | platform::View::MaxYMargin);
    content->addSubview(m_bottomBar);

    // The application's main menu stands along the top edge.
    m_menuBar = new platform::MenuBarView();
    const double barHeight = m_menuBar->preferredHeight();
    m_menuBar->setFrame(QRectF(0, size.height() - barHeight, size.width(), barHeight));
    // The flexible margin is below the menu bar, which holds it to the top edge on resizing; the
    // bottom bar has its flexible margin above instead.
    m_menuBar->setAutoresizingMask(platform::View::WidthSizable | platform::View::MinYMargin);
    content->addSubview(m_menuBar);

    // What remains between the two bars: with a height of 720 and a menu bar of 24, the split view
    // starts at y = 48 and is 648 high.
    const double upper = qMax(0.0, size.height() - BottomBarHeight - barHeight);
    m_split = new QVGroupsSplitView(QRectF(0, BottomBarHeight, size.width(), upper));
    m_split->setAutoresizingMask(platform::View::WidthSizable | platform::View::HeightSizable);
    m_split->awakeFromNib();

    // The sidebar scrolls its rows; its colour is the outline view's own.
    m_sidebar = new platform::ScrollView(QRectF(0, 0, SidebarWidth, upper));
    m_sidebar->setHasHorizontalScroller(false);
    m_sidebar->setHasVerticalScroller(true);
    m_sidebar->setAutohidesScrollers(true);
    m_sidebar->setBackgroundColor(platform::Color::deviceRGB(0.9176, 0.9333, 0.9529, 1));
    m_groups = new QVGroupsOutlineView(QRectF(0, 0, SidebarWidth, upper));
    m_sidebar->setDocumentView(m_groups);

    m_tabs = new platform::TabView(QRectF(0, 0, qMax(0.0, size.width() - SidebarWidth), upper));
    // Each item starts with an empty view; the window itself builds no screen.
    for (const QString &identifier : tabIdentifiers())
        m_tabs->addTabViewItem(identifier, new platform::View());
    m_tabs->selectTabViewItemWithIdentifier(QStringLiteral("Empty"));
    m_split->setPanes(m_sidebar, m_tabs);
    m_split->setPositionOfDividerAtIndex(SidebarWidth, 0);
    content->addSubview(m_split);

    // The lock screen lies over everything but the main menu (whose Close
    // and application items stay at hand) and shows only while the
    // document is locked.
    m_lockScreen = new QVPasswordProtectedView(QRectF(0, 0, size.width(), qMax(0.0, size.height() - barHeight)));
    m_lockScreen->setAutoresizingMask(platform::View::WidthSizable | platform::View::HeightSizable);
    m_lockScreen->setTabs(m_tabs);
    m_lockScreen->setHidden(true);
    // Added after the bottom bar and the split view, so it lies above them once it is shown.
    content->addSubview(m_lockScreen);

    setContentView(content);
}

QVWindow::~QVWindow() = default;

platform::View *QVWindow::sidebarView() const
{
    return m_sidebar;
}

platform::View *QVWindow::lockScreenView() const
{
    return m_lockScreen;
}

platform::View *QVWindow::bottomBarView() const
{
    return m_bottomBar;
}

void QVWindow::connectControllers(QVGroupsController *groups, QVStatusBarController *bar)
{
    // Either controller may be null and is then left out.
    if (bar)
        bar->setBar(m_bottomBar);
    if (groups) {
        groups->setGroups(m_groups);
        groups->setTabs(m_tabs);
        groups->setPasswordView(m_lockScreen);
        // Must come last, so that the controller's set-up finds its outline view, tabs and lock
        // screen in place.
        groups->awakeFromNib();
    }
}

void QVWindow::encodeRestorableStateWithCoder(QVariantMap &coder) const
{
    if (QVDocument *document = QVGlobal::documentForWindow(this)) {
        if (QVGroupsController *groups = document->groupsController())
            groups->encodeRestorableStateWithCoder(coder);
        if (QVStatusBarController *bar = document->statusBarController())
            bar->encodeRestorableStateWithCoder(coder);
        // Without a sidebar controller this is null; each qobject_cast below then gives null too,
        // and no screen is saved.
        QVController *current = document->groupsController() ? document->groupsController()->currentController()
                                                              : nullptr;
        // Only the current screen has something to keep.
        if (auto *invoices = qobject_cast<QVInvoicesController *>(current))
            invoices->encodeRestorableStateWithCoder(coder);
        else if (auto *recurring = qobject_cast<QVRecurringController *>(current))
            recurring->encodeRestorableStateWithCoder(coder);
        else if (auto *inventory = qobject_cast<QVInventoryController *>(current))
            inventory->encodeRestorableStateWithCoder(coder);
        else if (auto *clients = qobject_cast<QVClientsController *>(current))
            clients->encodeRestorableStateWithCoder(coder);
        else if (auto *projects = qobject_cast<QVProjectsController *>(current))
            projects->encodeRestorableStateWithCoder(coder);
        else if (auto *reports = qobject_cast<QVReportsController *>(current))
            reports->encodeRestorableStateWithCoder(coder);
    }
    const QRectF f = frame();
    // The order x, y, width, height is the format: restoreStateWithCoder reads the four values by
    // position.
    coder.insert(WindowKey, QVariantMap{{QStringLiteral("frame"), QVariantList{f.x(), f.y(), f.width(), f.height()}}});
}

void QVWindow::restoreStateWithCoder(const QVariantMap &coder, bool screens)
{
    // Leaves `emptied` at false, so the reload keeps the screen already shown.
    if (screens)
        restoreScreensWithCoder(coder);
    // A missing or mistyped entry ends as an empty list, and the window keeps its present frame.
    const QVariantList values = coder.value(WindowKey).toMap().value(QStringLiteral("frame")).toList();
    if (values.size() == 4) {
        const QRectF stored(values[0].toDouble(), values[1].toDouble(), values[2].toDouble(), values[3].toDouble());
        // Values that are no numbers were read as 0, so a damaged width or height fails this test.
        if (isSaneFrame(stored))
            setFrame(stored);
    }
}

void QVWindow::restoreScreensWithCoder(const QVariantMap &coder, bool emptied)
{
    if (QVDocument *document = QVGlobal::documentForWindow(this)) {
        if (QVDatabase *database = document->database())
            database->getTemplates();
        // Comes before the reload and the screens, because restoring the sidebar's selection may
        // build the screen whose state is restored last.
        if (QVGroupsController *groups = document->groupsController())
            groups->restoreStateWithCoder(coder);
        if (QVStatusBarController *bar = document->statusBarController())
            bar->restoreStateWithCoder(coder);
        // The screen shown was filled as the window loaded, or as the
        // sidebar's selection above switched to it, from the same data;
        // one emptied for another context has nothing until it reloads.
        if (QVGroupsController *groups = document->groupsController()) {
            if (emptied)
                groups->reload();
            else
                groups->reloadKeepingScreen();
        }
        // Every screen built looks; only the one that was current finds its
        // entry, and the sidebar's selection has just built that one.
        // A locked document brings back no selection of its data.
        using Screen = QVDocument::Screen;
        // A screen not built yet gives null below and is passed over. A new screen needs an entry
        // here and a branch in encodeRestorableStateWithCoder, or its state is not carried over.
        const Screen screens[] = {Screen::Invoices, Screen::Recurring, Screen::Inventory,
                                  Screen::Clients,  Screen::Projects,  Screen::Reports};
        if (!document->isLockedWithPassword())
            for (Screen screen : screens)
                if (QVController *controller = document->loadedScreen(screen))
                    controller->restoreStateWithCoder(coder);
    }
}
