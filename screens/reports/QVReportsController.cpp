/*
 * Runs the reports screen: builds its views, creates the report object for the chosen type and
 * decides when an existing one can be shown again. A change of type goes through
 * setCurrentReport() to reload(), which checks m_built and m_reportStale against the criteria bar,
 * the document's context and the calendar day, then reuses the report or has reloadReport()
 * install another. The observer on the context just sets m_reportStale; the rebuilding waits for
 * the next reload(). The report works on m_reportView and the header, so it is ordered out and
 * destroyed before the views go.
 */
#include "screens/reports/QVReportsController.h"

#include <QDateTime>

#include "app/QVDocument.h"
#include "app/QVStatusBarButton.h"
#include "app/QVStatusBarController.h"
#include "controls/QVBlueDatePicker.h"
#include "controls/QVBluePopUp.h"
#include "kit/QVItemListHeaderView.h"
#include "kit/QVItemListHeaderViewBackground.h"
#include "kit/QVTitleView.h"
#include "kit/ZVDate.h"
#include "kit/ZVFunctions.h"
#include "kit/ZVLabel.h"
#include "kit/ZVView.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/StringTable.h"
#include "platform/store/Context.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/ScrollView.h"
#include "screens/reports/QVBilledCollectedReport.h"
#include "screens/reports/QVClientsSummaryReport.h"
#include "screens/reports/QVInvoicesReport.h"
#include "screens/reports/QVPaymentsReport.h"
#include "screens/reports/QVProjectsReport.h"
#include "screens/reports/QVReportsTopView.h"
#include "screens/reports/QVReportsView.h"

using platform::Date;

namespace {

// This screen's state is nested as one map under this key, in the coder that is also passed to the
// base class.
const QString StateKey = QStringLiteral("QVReportsController");
constexpr double kTitleHeight = 35;
constexpr double kCriteriaHeight = 60;
constexpr double kHeaderHeight = 22;

// The number travels as the item's tag, so setCurrentReport() can look a type up by tag and does
// not depend on its position in the menu.
platform::MenuItem *menuItem(const QString &title, int tag)
{
    auto *item = new platform::MenuItem(title, QByteArray(), QString());
    item->setTag(tag);
    return item;
}

// Position counts: sorting by name and then date is not the same order as date and then name. The
// sizes are compared first, which keeps b[i] in range; two empty lists are equal.
bool sameOrder(const QList<platform::SortDescriptor> &a, const QList<platform::SortDescriptor> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].key() != b[i].key() || a[i].ascending() != b[i].ascending() || a[i].comparison() != b[i].comparison())
            return false;
    }
    return true;
}

} // namespace

QVReportsController::QVReportsController(QObject *parent) : QVController(parent)
{
    buildView();
}

QVReportsController::~QVReportsController()
{
    // Unregistered first, so that no change notice is delivered for this controller while its
    // report is taken down.
    stopObservingDocumentChanges();
    // The header's lists hold the report; it goes before the views do.
    if (m_report)
        m_report->orderOut();
    m_report.reset();
}

QVReportsController *QVReportsController::controllerWithNib()
{
    return new QVReportsController();
}

void QVReportsController::buildView()
{
    // The parts are stacked from the top: title 0 to 35, criteria 35 to 95, column header 95 to
    // 117, list 117 to 500. All of them stretch in width, but the list alone takes up a change in
    // height.
    const double width = 900;
    const double height = 500;
    auto *root = new ZVView(QRectF(0, 0, width, height));
    root->setFlipped(true);
    root->setAutoresizesSubviews(true);

    m_titleView = new QVTitleView(QRectF(0, 0, width, kTitleHeight));
    m_titleView->setAutoresizingMask(platform::View::WidthSizable);
    root->addSubview(m_titleView);

    m_topView = new QVReportsTopView(QRectF(0, kTitleHeight, width, kCriteriaHeight));
    m_topView->setAutoresizingMask(platform::View::WidthSizable);
    root->addSubview(m_topView);

    const double headerTop = kTitleHeight + kCriteriaHeight;
    m_headerBackground = new QVItemListHeaderViewBackground(QRectF(0, headerTop, width, kHeaderHeight));
    m_headerBackground->setAutoresizingMask(platform::View::WidthSizable);
    root->addSubview(m_headerBackground);
    // The header lies in a scroll view of its own that has no scrollers and draws no background,
    // leaving m_headerBackground in the same place visible behind it.
    auto *headerScroll = new platform::ScrollView(QRectF(0, headerTop, width, kHeaderHeight));
    headerScroll->setHasHorizontalScroller(false);
    headerScroll->setHasVerticalScroller(false);
    headerScroll->setDrawsBackground(false);
    headerScroll->setAutoresizingMask(platform::View::WidthSizable);
    root->addSubview(headerScroll);
    m_header = new QVItemListHeaderView(QRectF(0, 0, width, kHeaderHeight));
    headerScroll->setDocumentView(m_header);

    const double top = headerTop + kHeaderHeight;
    m_scrollView = new platform::ScrollView(QRectF(0, top, width, height - top));
    m_scrollView->setHasVerticalScroller(true);
    m_scrollView->setHasHorizontalScroller(true);
    m_scrollView->setAutohidesScrollers(true);
    m_scrollView->setAutoresizingMask(platform::View::WidthSizable | platform::View::HeightSizable);
    root->addSubview(m_scrollView);
    m_reportView = new QVReportsView(QRectF(0, 0, width, height - top));
    m_reportView->setHeader(m_header);
    m_scrollView->setDocumentView(m_reportView);
    m_reportView->observeScrollView();
    m_header->awakeFromNib();

    m_rightClickMenu = std::make_unique<platform::Menu>();
    // The items name their actions by string and registerAction() below ties the same strings to
    // the methods, so both spellings must agree, colon included. The tags are the ones
    // validateMenuItem() accepts.
    auto *print = new platform::MenuItem(platform::localized(QStringLiteral("Print…")), "printAction:");
    print->setTag(6010);
    print->setTarget(this);
    m_rightClickMenu->addItem(print);
    auto *send = new platform::MenuItem(platform::localized(QStringLiteral("Send…")), "sendAction:");
    send->setTag(6011);
    send->setTarget(this);
    m_rightClickMenu->addItem(send);
    registerAction("printAction:", [this](QObject *sender) { printAction(sender); });
    registerAction("sendAction:", [this](QObject *sender) { sendAction(sender); });

    // This month, its first and its last day.
    m_topView->dateFrom()->setDate(ZVDate::thisMonthStartDate());
    // The end date is moved back by one day: from April 1 at midnight it becomes March 31. The
    // step is made in local time, so it is a calendar day even where a clock change makes that day
    // 23 or 25 hours long.
    m_topView->dateTo()->setDate(Date::fromDateTime(ZVDate::thisMonthEndDate().toDateTime().toLocalTime().addDays(-1)));
    m_topView->setReportsController(this);
    // Assigned directly, because setCurrentReport() would go on to reload(); switchIn() later
    // passes this value on and so loads the first report.
    m_currentReport = 1;
    setView(root);
    m_topView->adjustPositions();
}

QList<platform::MenuItem *> QVReportsController::reportsTypesMenuItems()
{
    QList<platform::MenuItem *> items;
    for (int type = 1; type <= 5; ++type)
        items.append(menuItem(reportTypeString(type), type));
    return items;
}

QString QVReportsController::reportTypeString(int type)
{
    switch (type) {
    case 1: return platform::localized(QStringLiteral("Projects"));
    case 2: return platform::localized(QStringLiteral("Invoices"));
    case 3: return platform::localized(QStringLiteral("Payments"));
    case 4: return platform::localized(QStringLiteral("Billed & Collected"));
    case 5: return platform::localized(QStringLiteral("Clients Summary"));
    // The empty name means there is no such type; prettyReportName() replaces it with a text of
    // its own.
    default: return QString();
    }
}

QList<platform::MenuItem *> QVReportsController::periodsMenuItems()
{
    QList<platform::MenuItem *> items;
    for (int period = 0; period <= 11; ++period)
        items.append(menuItem(ZVDate::datePeriodString(period), period));
    return items;
}

// Keeps the pop-up and m_currentReport in step. Asked for type 3 while the pop-up shows 1, the
// first pass selects the item tagged 3 and returns; the call that comes back finds the types
// equal, stores 3 and reloads, so the report is loaded once. If no item carries the tag, the type
// is stored and reloaded with the pop-up left as it is.
void QVReportsController::setCurrentReport(int type)
{
    if (m_topView->selectedReportType() != type) {
        platform::Menu *menu = m_topView->reportType()->menu();
        for (int index = 0; index < menu->numberOfItems(); ++index) {
            if (menu->itemAtIndex(index)->tag() == type) {
                // The bar reads the choice back and comes here again.
                m_topView->reportType()->setSelectedIndex(index);
                m_topView->reportChanged(this);
                return;
            }
        }
    }
    m_currentReport = type;
    reload();
}

QString QVReportsController::prettyReportName() const
{
    const QString name = reportTypeString(m_currentReport);
    if (ZVFunctions::isEmptyString(name))
        return platform::localized(QStringLiteral("No Reports Selected"));
    return platform::localized(QStringLiteral("Report: %1")).arg(name);
}

QString QVReportsController::printedPeriod() const
{
    if (!m_topView)
        return QString();
    return QStringLiteral("%1 - %2").arg(ZVDate::dateFormatter(m_topView->dateFrom()->date()),
                                         ZVDate::dateFormatter(m_topView->dateTo()->date()));
}

// Ties the change observer to the document's present context. reload() calls this each time, so it
// must cost nothing while the context stays the same. A different context, or the loss of one,
// drops the old observer and marks the report stale, since its figures came from other data.
void QVReportsController::observeDocumentChanges()
{
    QVDocument *doc = document();
    const void *context = doc ? static_cast<const void *>(doc->managedObjectContext()) : nullptr;
    // Two cases need no work: the context is already observed, or there was none and there still
    // is none.
    if (context == m_observedContext && (m_changeObserver != 0 || !context))
        return;
    stopObservingDocumentChanges();
    // Set after stopObservingDocumentChanges(), which clears this field.
    m_observedContext = context;
    m_reportStale = true;
    if (!context)
        return;
    // The callback holds a weak pointer, so a notice after the controller's end does nothing. It
    // only raises a flag: a hundred changes in a row lead to one rebuild, at the next reload().
    QPointer<QVReportsController> self(this);
    m_changeObserver = platform::NotificationCenter::defaultCenter().addObserver(
        static_cast<const void *>(this), platform::Context::ObjectsDidChangeNotification, context,
        [self](const platform::NotificationCenter::Notification &) {
            if (self)
                self->m_reportStale = true;
        });
}

void QVReportsController::stopObservingDocumentChanges()
{
    // Zero stands for no observer, so a repeated call removes nothing.
    if (m_changeObserver != 0)
        platform::NotificationCenter::defaultCenter().removeObserver(m_changeObserver);
    m_changeObserver = 0;
    m_observedContext = nullptr;
}

bool QVReportsController::reportIsCurrent() const
{
    QVDocument *doc = document();
    platform::Context *context = doc ? doc->managedObjectContext() : nullptr;
    // The contexts are compared before their serials, because a serial from one context says
    // nothing about another. Either the stale flag or a serial that has moved on is enough to
    // reject the report.
    if (!m_report || m_reportStale || !context || m_built.context != context
        || m_built.changeSerial != context->changeSerial())
        return false;
    // Overdue amounts follow the calendar day.
    return m_built.type == m_currentReport && m_built.from == m_topView->dateFrom()->date()
        && m_built.to == m_topView->dateTo()->date()
        && m_built.day == platform::Clock::now().toDateTime().toLocalTime().date();
}

// Takes ownership of the new report and loads it. Document, view and both days are set before
// orderIn() and reload(), so that the load finds them in place.
void QVReportsController::reloadReport(std::unique_ptr<QVReport> report)
{
    m_report = std::move(report);
    m_report->setDocument(document());
    m_report->setReportView(m_reportView);
    m_report->setFromDate(m_topView->dateFrom()->date());
    // The whole of the last day belongs to the report.
    m_report->setToDate(ZVDate::dateToDayEnd(m_topView->dateTo()->date()));
    // Thousands of rows come and go: placing each one while the list shows
    // would make every placement weigh against all its visible siblings.
    const bool wasHidden = m_reportView->isHidden();
    m_reportView->setHidden(true);
    m_report->orderIn();
    m_report->reload();
    // The earlier state is put back, so a view that was already hidden stays hidden.
    m_reportView->setHidden(wasHidden);
}

// Shows the chosen report, reusing the present one if type, days, data and header order still
// match. Outside changes are looked for and the observer is settled before reportIsCurrent() is
// asked, so that what they find counts in its answer.
void QVReportsController::reload()
{
    // A report about to show figures: whether another program changed the
    // file is looked at (the report itself reads the state the window holds).
    if (QVDocument *doc = document())
        doc->lookForOutsideChanges();
    m_titleView->label()->setText(prettyReportName());
    observeDocumentChanges();
    // A report of unchanged data is shown again as it was built; it only
    // takes the column header back. A change of the header's order builds
    // it anew, as a click on a column title does.
    QVItemListHeaderView *header = m_reportView->header();
    bool current = false;
    if (reportIsCurrent()) {
        // Must come before the orders are compared: the header's sort descriptors are this
        // report's own once it has taken the header back.
        m_report->orderIn();
        current = !header || sameOrder(header->sortDescriptors(), m_built.order);
        if (current)
            m_report->updateViewFrames();
    }
    if (!current) {
        QVDocument *doc = document();
        platform::Context *context = doc ? doc->managedObjectContext() : nullptr;
        // Cleared before the build: a change notice that arrives during loading raises it again,
        // and the next reload() then builds anew.
        m_reportStale = false;
        // The days are recorded as the pickers hold them, because reportIsCurrent() compares them
        // with the pickers; the shift to the end of the day goes to the report alone. Serial and
        // order are placeholders here and are filled in after the build.
        m_built = Built{m_currentReport,
                        m_topView->dateFrom()->date(),
                        m_topView->dateTo()->date(),
                        platform::Clock::now().toDateTime().toLocalTime().date(),
                        0,
                        context,
                        {}};
        switch (m_currentReport) {
        case 1: reloadReport(std::make_unique<QVProjectsReport>()); break;
        case 2: reloadReport(std::make_unique<QVInvoicesReport>()); break;
        case 3: reloadReport(std::make_unique<QVPaymentsReport>()); break;
        case 4: reloadReport(std::make_unique<QVBilledCollectedReport>()); break;
        case 5: reloadReport(std::make_unique<QVClientsSummaryReport>()); break;
        // A type outside 1 to 5 builds nothing, and the flag keeps this record from passing as
        // current.
        default: m_reportStale = true; break;
        }
        // Reading the data may have made what a document always has (the
        // default currency): the report shows the data after that.
        if (context)
            m_built.changeSerial = context->changeSerial();
        // Read after the build, when the new report has taken over the header, so that the order
        // kept is the one it was shown in.
        if (header)
            m_built.order = header->sortDescriptors();
    }
    if (QVDocument *doc = document()) {
        if (QVStatusBarController *bar = doc->statusBarController()) {
            if (QVStatusBarButton *send = bar->sendButton())
                send->setDisabled(false);
            if (QVStatusBarButton *print = bar->printButton())
                print->setDisabled(false);
        }
    }
    m_reportView->setNeedsDisplay();
}

// Gives the status bar this screen's buttons and then passes the current type to
// setCurrentReport(), which brings the pop-up into line and ends in reload(). Without a document
// or a bar the report is still loaded.
void QVReportsController::switchIn()
{
    QPointer<QVReportsController> self(this);
    QVDocument *doc = document();
    QVStatusBarController *bar = doc ? doc->statusBarController() : nullptr;
    if (bar) {
        QVStatusBarButton *send = bar->sendButton();
        QVStatusBarButton *print = bar->printButton();
        QList<platform::View *> right;
        // While versions are browsed the bar gets neither button, just as validateMenuItem() turns
        // the menu items down.
        if (!doc->isInVersionsBrowsing()) {
            if (send)
                right.append(send);
            if (print)
                right.append(print);
        }
        bar->setLeftViewsCenterViewsRightViews({}, {}, right);
        if (send) {
            send->setDisabled(false);
            // Earlier targets are cleared first; otherwise each switchIn() would add one more and
            // a single click would send several times.
            send->clickActions()->clearActions();
            send->clickActions()->addTarget(this, &QVReportsController::sendAction);
        }
        if (print) {
            print->setDisabled(false);
            print->clickActions()->clearActions();
            print->clickActions()->addTarget(this, &QVReportsController::printAction);
        }
        bar->setSearchEnabled(false);
    }
    // The weak pointer is null if the work on the bar led to this controller's end.
    if (self)
        setCurrentReport(m_currentReport);
}

void QVReportsController::switchOut()
{
    // The report is ordered out but kept, so that coming back can show it again without a rebuild;
    // clean() is what discards it.
    if (m_report)
        m_report->orderOut();
}

void QVReportsController::printAction(QObject *sender)
{
    m_reportView->print(sender);
}

void QVReportsController::sendAction(QObject *sender)
{
    m_reportView->send(sender);
}

// A missing item is refused before its tag is read, and no item is enabled while versions are
// browsed.
bool QVReportsController::validateMenuItem(platform::MenuItem *item)
{
    if (!item)
        return false;
    if (QVDocument *doc = document(); doc && doc->isInVersionsBrowsing())
        return false;
    const int tag = item->tag();
    return tag == 6010 || tag == 6011 || tag == 3131;
}

// Discards the report and its rows. As in the destructor, orderOut() precedes reset(), because the
// header's lists hold the report; the views are removed once it is gone.
void QVReportsController::clean()
{
    m_reportStale = true;
    if (m_report)
        m_report->orderOut();
    m_report.reset();
    m_reportView->removeAllViews();
}

void QVReportsController::encodeRestorableStateWithCoder(QVariantMap &coder) const
{
    QVariantMap state;
    // Stored as picked, without the shift to the end of the day that the report receives, so
    // restoring puts the same values back.
    state.insert(QStringLiteral("fromDate"), QVariant::fromValue(m_topView->dateFrom()->date()));
    state.insert(QStringLiteral("toDate"), QVariant::fromValue(m_topView->dateTo()->date()));
    state.insert(QStringLiteral("reportType"), m_currentReport);
    coder.insert(StateKey, state);
    QVController::encodeRestorableStateWithCoder(coder);
}

// Each entry is optional, and a missing one leaves the present value alone. The days go back
// before the type, because setCurrentReport() reloads and reads them from the pickers.
void QVReportsController::restoreStateWithCoder(const QVariantMap &coder)
{
    const auto entry = coder.constFind(StateKey);
    if (entry != coder.constEnd()) {
        const QVariantMap state = entry->toMap();
        if (state.contains(QStringLiteral("fromDate")))
            m_topView->dateFrom()->setDate(state.value(QStringLiteral("fromDate")).value<Date>());
        if (state.contains(QStringLiteral("toDate")))
            m_topView->dateTo()->setDate(state.value(QStringLiteral("toDate")).value<Date>());
        if (state.contains(QStringLiteral("reportType"))) {
            const int type = state.value(QStringLiteral("reportType")).toInt();
            // A number such as 0 or 6, or text that toInt() turns into 0, leaves the current type
            // in place and starts no reload here.
            if (type >= 1 && type <= 5)
                setCurrentReport(type);
        }
    }
    QVController::restoreStateWithCoder(coder);
}
