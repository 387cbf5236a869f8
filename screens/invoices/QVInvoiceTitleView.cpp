/*
 * Builds the invoices bar and links its filter tabs to the invoices controller in both directions.
 * A click goes through the tab's own slot to filterClicked, which puts the other tabs up and hands
 * the filter value to the controller of the view's document. setFilter works the other way,
 * showing a given value on the tabs without calling the controller itself. The last two methods
 * store the choice between table and grid and have the controller switch.
 */
#include "screens/invoices/QVInvoiceTitleView.h"

#include "app/QVDocument.h"
#include "app/QVGlobal.h"
#include "kit/QVFilterButton.h"
#include "kit/ZVGridList.h"
#include "kit/ZVLabel.h"
#include "model/QVPreferences.h"
#include "platform/foundation/StringTable.h"
#include "screens/invoices/QVInvoicesController.h"

#include <QPointer>
#include <algorithm>

namespace {

QVFilterButton *makeFilterTab(const char *text)
{
    // The text is the key handed to platform::localized, and the label shows what that returns.
    auto *tab = new QVFilterButton(QRectF());
    tab->label()->setText(platform::localized(QString::fromLatin1(text)));
    return tab;
}

} // namespace

QVInvoiceTitleView::QVInvoiceTitleView(const QRectF &frame) : QVInvoiceScreenTitleView(frame)
{
    const double height = this->frame().height();

    // The filter tabs lie below the shared controls, the back button among them.
    m_filterButtons = new ZVGridList(QRectF(0, 0, 350, height));
    m_filterButtons->setLeftBorder(15);
    m_filterButtons->setTopBorder(8);
    m_filterButtons->setHorizontalSpacing(4);
    m_filterButtons->setAutoresizingMask(MaxXMargin | HeightSizable);
    addSubview(m_filterButtons);
    addListControls();

    m_allButton = makeFilterTab("All");
    m_allButton->clickActions()->addTarget(this, &QVInvoiceTitleView::allClicked);
    m_draftButton = makeFilterTab("Draft");
    m_draftButton->clickActions()->addTarget(this, &QVInvoiceTitleView::draftClicked);
    m_sentButton = makeFilterTab("Sent");
    m_sentButton->clickActions()->addTarget(this, &QVInvoiceTitleView::sentClicked);
    m_paidButton = makeFilterTab("Paid");
    m_paidButton->clickActions()->addTarget(this, &QVInvoiceTitleView::paidClicked);
    m_overdueButton = makeFilterTab("Overdue");
    m_overdueButton->clickActions()->addTarget(this, &QVInvoiceTitleView::overdueClicked);
    for (QVFilterButton *tab : {m_allButton, m_draftButton, m_sentButton, m_paidButton, m_overdueButton})
        m_filterButtons->addView(tab);
    // Follows the loop so that the list is fitted with all five tabs in it.
    m_filterButtons->sizeToFit();

    label()->setAutosizeToSize(12);
    // The stored mode is 0 already; the call is needed to give the label its frame and resizing
    // mask.
    setTitleMode(0);
}

QVInvoiceTitleView::~QVInvoiceTitleView() = default;

void QVInvoiceTitleView::setTitleMode(qint32 mode)
{
    m_titleMode = mode;
    ZVLabel *title = label();
    if (!title)
        return;
    // In a bar 1000 points wide, mode 0 places the label from 320 to 680 and mode 1 from 0 to 792.
    // At 640 or less, mode 0 leaves a width of 0.
    const QRectF b = bounds();
    const QRectF f = title->frame();
    // A bar narrower than the room the mode leaves gets an empty label, not
    // one of a negative width.
    if (mode == 0)
        title->setFrame(QRectF(320, f.y(), std::max(0.0, b.width() - 640), f.height()));
    else if (mode == 1)
        title->setFrame(QRectF(0, f.y(), std::max(0.0, b.width() - 208), f.height()));
    else
        return;
    title->setAutoresizingMask(WidthSizable | HeightSizable);
}

void QVInvoiceTitleView::buttonsUnpressExcept(platform::View *view)
{
    // A copy: unpressing redraws, and nothing may change the list meanwhile.
    const QList<platform::View *> tabs = m_filterButtons->subviews();
    for (platform::View *subview : tabs) {
        // A null view matches no tab, so all of them go up; subviews that are not filter buttons
        // are passed over.
        if (subview == view)
            continue;
        if (auto *tab = qobject_cast<QVFilterButton *>(subview))
            tab->unpress();
    }
}

void QVInvoiceTitleView::setFilter(qint64 filter)
{
    // The order must agree with the values the click slots send: filter 3 takes index 2, the Sent
    // tab, and sentClicked sends 3. The range check below keeps the index between 0 and 4.
    QVFilterButton *tabs[] = {m_allButton, m_draftButton, m_sentButton, m_paidButton, m_overdueButton};
    if (filter < 1 || filter > 5)
        return;
    QVFilterButton *tab = tabs[filter - 1];
    tab->press();
    buttonsUnpressExcept(tab);
}

void QVInvoiceTitleView::filterClicked(QObject *sender, qint64 filter)
{
    // Notices if the bar is deleted while the tabs are being put up. The document is looked up
    // beforehand, while the view surely still exists.
    QPointer<QVInvoiceTitleView> self(this);
    QVDocument *document = QVGlobal::documentForView(this);
    // A sender that is not a view casts to null, which puts every tab up, the clicked one
    // included.
    buttonsUnpressExcept(qobject_cast<platform::View *>(sender));
    if (!self || !document)
        return;
    if (QVInvoicesController *invoices = document->invoicesController())
        invoices->setFilter(filter);
}

void QVInvoiceTitleView::allClicked(QObject *sender)
{
    filterClicked(sender, 1);
}

void QVInvoiceTitleView::draftClicked(QObject *sender)
{
    filterClicked(sender, 2);
}

void QVInvoiceTitleView::sentClicked(QObject *sender)
{
    filterClicked(sender, 3);
}

void QVInvoiceTitleView::paidClicked(QObject *sender)
{
    filterClicked(sender, 4);
}

void QVInvoiceTitleView::overdueClicked(QObject *sender)
{
    filterClicked(sender, 5);
}

void QVInvoiceTitleView::rememberTableMode(QVPreferences *preferences, bool table)
{
    preferences->setTableViewInInvoices(table);
}

void QVInvoiceTitleView::switchScreenList(QVDocument *document, bool table)
{
    // Without an invoices controller the list stays as it is; the document itself must not be
    // null.
    QVInvoicesController *invoices = document->invoicesController();
    if (!invoices)
        return;
    if (table)
        invoices->switchToTableView();
    else
        invoices->switchToGridView();
}
