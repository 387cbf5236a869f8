/*
 * Builds the projects title bar and turns clicks on its tabs and view buttons into calls on the
 * controller. The constructor creates the controls, connects the tabs and view buttons and lays
 * them out in two grid lists. A tab click first settles which tab is down and then passes the
 * filter number on; a view button click releases the other button, stores the mode and then asks
 * for the switch. setFilter goes the other way and changes only the tabs. The controller is
 * checked before each use, so without one a click changes just the buttons.
 */
#include "screens/projects/QVProjectTitleView.h"

#include "app/QVDocument.h"
#include "kit/QVBackButton.h"
#include "kit/QVFilterButton.h"
#include "kit/QVPreviousNextButtons.h"
#include "kit/QVViewButton.h"
#include "kit/ZVGridList.h"
#include "kit/ZVLabel.h"
#include "model/QVDatabase.h"
#include "model/QVPreferences.h"
#include "platform/foundation/StringTable.h"
#include "screens/projects/QVProjectArtwork.h"
#include "screens/projects/QVProjectsController.h"

QVProjectTitleView::QVProjectTitleView(const QRectF &frame) : QVTitleView(frame)
{
    // The constructor's parameter hides the frame method, hence the qualified call.
    const double w = QVTitleView::frame().width();
    const double h = QVTitleView::frame().height();

    m_filterButtons = new ZVGridList(QRectF(0, 0, 350, h));
    m_filterButtons->setLeftBorder(15);
    m_filterButtons->setTopBorder(8);
    m_filterButtons->setHorizontalSpacing(5);
    m_filterButtons->setAutoresizingMask(MaxXMargin | HeightSizable);
    addSubview(m_filterButtons);

    // Placed from the right edge: at a bar width of 1000 the list starts at 879. The flexible left
    // margin keeps its distance from that edge when the bar is resized.
    m_viewButtons = new ZVGridList(QRectF(w - 121, 0, 100, h));
    m_viewButtons->setLeftBorder(15);
    m_viewButtons->setTopBorder(8);
    m_viewButtons->setHorizontalSpacing(5);
    m_viewButtons->setAutoresizingMask(MinXMargin | HeightSizable);
    addSubview(m_viewButtons);

    const auto makeTab = [](const char *title) {
        auto *tab = new QVFilterButton(QRectF());
        tab->label()->setText(platform::localized(QString::fromLatin1(title)));
        return tab;
    };
    m_allButton = makeTab("All");
    m_draftButton = makeTab("Draft");
    m_activeButton = makeTab("Active");
    m_closedButton = makeTab("Closed");
    m_allButton->clickActions()->addTarget(this, &QVProjectTitleView::allClicked);
    m_draftButton->clickActions()->addTarget(this, &QVProjectTitleView::draftClicked);
    m_activeButton->clickActions()->addTarget(this, &QVProjectTitleView::activeClicked);
    m_closedButton->clickActions()->addTarget(this, &QVProjectTitleView::closedClicked);

    m_tableButton = new QVViewButton(QRectF(0, 0, 1, 1));
    m_tableButton->setInnerImage(QVProjectArtwork::imageNamed(QStringLiteral("tableViewImage.png")));
    m_tableButton->setPressedImage(QVProjectArtwork::imageNamed(QStringLiteral("tableViewImagePressed.png")));
    m_tableButton->clickActions()->addTarget(this, &QVProjectTitleView::tableClicked);
    m_gridButton = new QVViewButton(QRectF(0, 0, 1, 1));
    m_gridButton->setInnerImage(QVProjectArtwork::imageNamed(QStringLiteral("gridViewImage.png")));
    m_gridButton->setPressedImage(QVProjectArtwork::imageNamed(QStringLiteral("gridViewImagePressed.png")));
    m_gridButton->clickActions()->addTarget(this, &QVProjectTitleView::gridClicked);

    m_backButton = new QVBackButton(QRectF(6, 6, 54, 21));
    // Starts hidden and is not shown by this class; others reach it through backButton().
    m_backButton->setHidden(true);
    addSubview(m_backButton);

    m_previousNextButtons = new QVPreviousNextButtons(QRectF(w - 64, 6, 49, 21));
    m_previousNextButtons->setAutoresizingMask(MinXMargin | HeightSizable);
    addSubview(m_previousNextButtons);

    for (QVFilterButton *tab : {m_allButton, m_draftButton, m_activeButton, m_closedButton})
        m_filterButtons->addView(tab);
    // Sized only after the last tab is added, so that the fit takes in all four.
    m_filterButtons->sizeToFit();
    m_viewButtons->addView(m_tableButton);
    m_viewButtons->addView(m_gridButton);
    m_viewButtons->sizeToFit();

    ZVLabel *title = label();
    title->setAutosizeToSize(12);
    const QRectF labelFrame = title->frame();
    // Leaves 275 points free on either side: a bar 1000 wide gives a title 450 wide, centred in
    // the bar.
    title->setFrame(QRectF(275, labelFrame.y(), w - 550, labelFrame.height()));
    title->setAutoresizingMask(WidthSizable | HeightSizable);
}

QVProjectTitleView::~QVProjectTitleView() = default;

// The click handlers pass these same numbers to the controller, so both must change together.
QVFilterButton *QVProjectTitleView::filterButton(qint32 filter) const
{
    switch (filter) {
    case 0:
        return m_allButton;
    case 1:
        return m_draftButton;
    case 2:
        return m_activeButton;
    case 3:
        return m_closedButton;
    default:
        return nullptr;
    }
}

// The list hands back plain views, so each is cast and whatever is not a filter tab is skipped. A
// null button leaves every tab up.
void QVProjectTitleView::filterButtonsUnpressExcept(QVFilterButton *button)
{
    for (platform::View *view : m_filterButtons->views()) {
        auto *tab = qobject_cast<QVFilterButton *>(view);
        if (tab && tab != button)
            tab->unpress();
    }
    if (button)
        button->press();
}

void QVProjectTitleView::setFilter(qint32 filter)
{
    QVFilterButton *tab = filterButton(filter);
    if (!tab)
        return;
    tab->press();
    filterButtonsUnpressExcept(tab);
}

// The tabs are updated before the controller hears of the filter. A sender that is not a filter
// tab casts to null, which releases all tabs while the filter is still passed on.
void QVProjectTitleView::filterClicked(QObject *sender, qint32 filter)
{
    filterButtonsUnpressExcept(qobject_cast<QVFilterButton *>(sender));
    if (QVProjectsController *projects = controller())
        projects->setFilter(filter);
}

void QVProjectTitleView::allClicked(QObject *sender)
{
    filterClicked(sender, 0);
}

void QVProjectTitleView::draftClicked(QObject *sender)
{
    filterClicked(sender, 1);
}

void QVProjectTitleView::activeClicked(QObject *sender)
{
    filterClicked(sender, 2);
}

void QVProjectTitleView::closedClicked(QObject *sender)
{
    filterClicked(sender, 3);
}

void QVProjectTitleView::storeTableView(bool table)
{
    // The mode is a view setting, no step of the undo history.
    if (QVProjectsController *projects = controller())
        projects->changeViewPreferences(
            [table](QVPreferences *preferences) { preferences->setTableViewInProjects(table); });
}

void QVProjectTitleView::tableClicked(QObject *)
{
    // Releases only the other button; the pressed state of the clicked one is not touched here.
    m_gridButton->unpress();
    storeTableView(true);
    if (QVProjectsController *projects = controller())
        projects->switchToTableView();
}

void QVProjectTitleView::gridClicked(QObject *)
{
    m_tableButton->unpress();
    storeTableView(false);
    if (QVProjectsController *projects = controller())
        projects->switchToGridView();
}
