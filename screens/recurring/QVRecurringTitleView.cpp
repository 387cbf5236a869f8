#include "screens/recurring/QVRecurringTitleView.h"

#include "app/QVDocument.h"
#include "app/QVGlobal.h"
#include "kit/QVBackButton.h"
#include "kit/QVPreviousNextButtons.h"
#include "kit/QVViewButton.h"
#include "kit/ZVGridList.h"
#include "model/QVDatabase.h"
#include "model/QVPreferences.h"
#include "screens/invoices/QVInvoiceArtwork.h"
#include "screens/recurring/QVRecurringController.h"

#include <QPointer>

namespace {

QVViewButton *makeViewButton(const char *image, const char *pressedImage)
{
    auto *button = new QVViewButton(QRectF(0, 0, 1, 1));
    button->setInnerImage(QVInvoiceArtwork::imageNamed(QString::fromLatin1(image)));
    button->setInnerPressedImage(QVInvoiceArtwork::imageNamed(QString::fromLatin1(pressedImage)));
    return button;
}

} // namespace

QVRecurringTitleView::QVRecurringTitleView(const QRectF &frame) : QVTitleView(frame)
{
    const double width = this->frame().width();
    const double height = this->frame().height();

    m_viewButtons = new ZVGridList(QRectF(width - 121, 0, 100, height));
    m_viewButtons->setLeftBorder(15);
    m_viewButtons->setTopBorder(8);
    m_viewButtons->setHorizontalSpacing(5);
    m_viewButtons->setAutoresizingMask(MinXMargin | HeightSizable);
    addSubview(m_viewButtons);

    m_tableButton = makeViewButton("tableViewImage.png", "tableViewImagePressed.png");
    m_tableButton->clickActions()->addTarget(this, &QVRecurringTitleView::tableClicked);
    m_gridButton = makeViewButton("gridViewImage.png", "gridViewImagePressed.png");
    m_gridButton->clickActions()->addTarget(this, &QVRecurringTitleView::gridClicked);

    m_previousNextButtons = new QVPreviousNextButtons(QRectF(width - 64, 6, 100, height));
    m_previousNextButtons->setAutoresizingMask(MinXMargin | HeightSizable);
    addSubview(m_previousNextButtons);

    m_backButton = new QVBackButton(QRectF(6, 6, 54, 21));
    m_backButton->setHidden(true);
    addSubview(m_backButton);

    m_viewButtons->addView(m_tableButton);
    m_viewButtons->addView(m_gridButton);
    m_viewButtons->sizeToFit();
}

QVRecurringTitleView::~QVRecurringTitleView() = default;

void QVRecurringTitleView::tableClicked(QObject *)
{
    viewClicked(true);
}

void QVRecurringTitleView::gridClicked(QObject *)
{
    viewClicked(false);
}

void QVRecurringTitleView::viewClicked(bool table)
{
    QPointer<QVRecurringTitleView> self(this);
    (table ? m_gridButton : m_tableButton)->unpress();
    QVDocument *document = QVGlobal::documentForView(this);
    if (!document)
        return;
    QVDatabase *database = document->database();
    QVPreferences *preferences = document->preferences();
    // The choice of list is a setting of the document, not an edit.
    if (database && preferences) {
        database->disableUndoRegistration();
        preferences->setTableViewInRecurring(table);
        database->enableUndoRegistration();
    }
    QVRecurringController *screen = document->recurringController();
    if (!screen)
        return;
    if (table)
        screen->switchToTableView();
    else
        screen->switchToGridView();
}
