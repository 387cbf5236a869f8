#include "screens/invoices/QVInvoiceTitleView.h"

#include "app/QVDocument.h"
#include "app/QVGlobal.h"
#include "kit/QVBackButton.h"
#include "kit/QVFilterButton.h"
#include "kit/QVPreviousNextButtons.h"
#include "kit/QVViewButton.h"
#include "kit/ZVGridList.h"
#include "kit/ZVLabel.h"
#include "model/QVDatabase.h"
#include "model/QVPreferences.h"
#include "platform/foundation/StringTable.h"
#include "screens/invoices/QVInvoiceArtwork.h"
#include "screens/invoices/QVInvoicesController.h"

#include <QPointer>
#include <algorithm>

namespace {

QVFilterButton *makeFilterTab(const char *text)
{
    auto *tab = new QVFilterButton(QRectF());
    tab->label()->setText(platform::localized(QString::fromLatin1(text)));
    return tab;
}

QVViewButton *makeViewButton(const char *image, const char *pressedImage)
{
    auto *button = new QVViewButton(QRectF(0, 0, 1, 1));
    button->setInnerImage(QVInvoiceArtwork::imageNamed(QString::fromLatin1(image)));
    button->setInnerPressedImage(QVInvoiceArtwork::imageNamed(QString::fromLatin1(pressedImage)));
    return button;
}

} // namespace

QVInvoiceTitleView::QVInvoiceTitleView(const QRectF &frame) : QVTitleView(frame)
{
    const double width = this->frame().width();
    const double height = this->frame().height();

    m_filterButtons = new ZVGridList(QRectF(0, 0, 350, height));
    m_filterButtons->setLeftBorder(15);
    m_filterButtons->setTopBorder(8);
    m_filterButtons->setHorizontalSpacing(4);
    m_filterButtons->setAutoresizingMask(MaxXMargin | HeightSizable);
    addSubview(m_filterButtons);

    m_viewButtons = new ZVGridList(QRectF(width - 100 - 21, 0, 100, height));
    m_viewButtons->setLeftBorder(15);
    m_viewButtons->setTopBorder(8);
    m_viewButtons->setHorizontalSpacing(5);
    m_viewButtons->setAutoresizingMask(MinXMargin | HeightSizable);
    addSubview(m_viewButtons);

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

    m_tableButton = makeViewButton("tableViewImage.png", "tableViewImagePressed.png");
    m_tableButton->clickActions()->addTarget(this, &QVInvoiceTitleView::tableClicked);
    m_gridButton = makeViewButton("gridViewImage.png", "gridViewImagePressed.png");
    m_gridButton->clickActions()->addTarget(this, &QVInvoiceTitleView::gridClicked);

    // The pair makes itself 49 points wide, so its right edge sits 15 points
    // from the bar's.
    m_previousNextButtons = new QVPreviousNextButtons(QRectF(width - 49 - 15, 6, 100, height));
    m_previousNextButtons->setAutoresizingMask(MinXMargin | HeightSizable);
    addSubview(m_previousNextButtons);

    m_backButton = new QVBackButton(QRectF(6, 6, 54, 21));
    m_backButton->setHidden(true);
    addSubview(m_backButton);

    for (QVFilterButton *tab : {m_allButton, m_draftButton, m_sentButton, m_paidButton, m_overdueButton})
        m_filterButtons->addView(tab);
    m_filterButtons->sizeToFit();
    m_viewButtons->addView(m_tableButton);
    m_viewButtons->addView(m_gridButton);
    m_viewButtons->sizeToFit();

    label()->setAutosizeToSize(12);
    setTitleMode(0);
}

QVInvoiceTitleView::~QVInvoiceTitleView() = default;

void QVInvoiceTitleView::setTitleMode(qint32 mode)
{
    m_titleMode = mode;
    ZVLabel *title = label();
    if (!title)
        return;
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
        if (subview == view)
            continue;
        if (auto *tab = qobject_cast<QVFilterButton *>(subview))
            tab->unpress();
    }
}

void QVInvoiceTitleView::setFilter(qint64 filter)
{
    QVFilterButton *tabs[] = {m_allButton, m_draftButton, m_sentButton, m_paidButton, m_overdueButton};
    if (filter < 1 || filter > 5)
        return;
    QVFilterButton *tab = tabs[filter - 1];
    tab->press();
    buttonsUnpressExcept(tab);
}

void QVInvoiceTitleView::filterClicked(QObject *sender, qint64 filter)
{
    QPointer<QVInvoiceTitleView> self(this);
    QVDocument *document = QVGlobal::documentForView(this);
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

void QVInvoiceTitleView::viewClicked(bool table)
{
    (table ? m_gridButton : m_tableButton)->unpress();
    QVDocument *document = QVGlobal::documentForView(this);
    if (!document)
        return;
    QVDatabase *database = document->database();
    QVPreferences *preferences = document->preferences();
    if (database && preferences) {
        // The mode is a view setting, never an undoable change.
        database->disableUndoRegistration();
        preferences->setTableViewInInvoices(table);
        database->enableUndoRegistration();
    }
    QVInvoicesController *invoices = document->invoicesController();
    if (!invoices)
        return;
    if (table)
        invoices->switchToTableView();
    else
        invoices->switchToGridView();
}

void QVInvoiceTitleView::tableClicked(QObject *)
{
    viewClicked(true);
}

void QVInvoiceTitleView::gridClicked(QObject *)
{
    viewClicked(false);
}
