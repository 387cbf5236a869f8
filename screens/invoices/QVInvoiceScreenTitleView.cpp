/*
 * Builds the view buttons, the previous/next pair and the back button, and turns a click on a view
 * button into a stored setting followed by a switch of list. Both click handlers end in
 * viewClicked, which leaves the setting's name and the screen to the subclass's two overrides.
 * addListControls has to run before a click can be handled, as viewClicked uses the buttons it
 * makes.
 */
#include "screens/invoices/QVInvoiceScreenTitleView.h"

#include <QPointer>

#include "app/QVDocument.h"
#include "app/QVGlobal.h"
#include "kit/QVBackButton.h"
#include "kit/QVPreviousNextButtons.h"
#include "kit/QVViewButton.h"
#include "kit/ZVGridList.h"
#include "model/QVDatabase.h"
#include "model/QVPreferences.h"
#include "screens/invoices/QVInvoiceArtwork.h"

namespace {

QVViewButton *makeListButton(const char *image, const char *pressedImage)
{
    auto *button = new QVViewButton(QRectF(0, 0, 1, 1));
    button->setInnerImage(QVInvoiceArtwork::imageNamed(QString::fromLatin1(image)));
    button->setInnerPressedImage(QVInvoiceArtwork::imageNamed(QString::fromLatin1(pressedImage)));
    return button;
}

} // namespace

QVInvoiceScreenTitleView::QVInvoiceScreenTitleView(const QRectF &frame) : QVTitleView(frame) {}

QVInvoiceScreenTitleView::~QVInvoiceScreenTitleView() = default;

void QVInvoiceScreenTitleView::addListControls()
{
    const double width = frame().width();
    const double height = frame().height();

    // The right edge sits 21 points from the bar's: in a bar 600 wide the list runs from 479 to
    // 579. The flexible left margin keeps that distance when the bar is resized.
    m_viewButtons = new ZVGridList(QRectF(width - 100 - 21, 0, 100, height));
    m_viewButtons->setLeftBorder(15);
    m_viewButtons->setTopBorder(8);
    m_viewButtons->setHorizontalSpacing(5);
    m_viewButtons->setAutoresizingMask(MinXMargin | HeightSizable);
    addSubview(m_viewButtons);

    m_tableButton = makeListButton("tableViewImage.png", "tableViewImagePressed.png");
    m_tableButton->clickActions()->addTarget(this, &QVInvoiceScreenTitleView::tableClicked);
    m_gridButton = makeListButton("gridViewImage.png", "gridViewImagePressed.png");
    m_gridButton->clickActions()->addTarget(this, &QVInvoiceScreenTitleView::gridClicked);

    // The pair makes itself 49 points wide, so its right edge sits 15 points
    // from the bar's.
    m_previousNextButtons = new QVPreviousNextButtons(QRectF(width - 49 - 15, 6, 100, height));
    m_previousNextButtons->setAutoresizingMask(MinXMargin | HeightSizable);
    addSubview(m_previousNextButtons);

    m_backButton = new QVBackButton(QRectF(6, 6, 54, 21));
    m_backButton->setHidden(true);
    addSubview(m_backButton);

    // Sized last, so that the fit counts both buttons.
    m_viewButtons->addView(m_tableButton);
    m_viewButtons->addView(m_gridButton);
    m_viewButtons->sizeToFit();
}

void QVInvoiceScreenTitleView::tableClicked(QObject *)
{
    viewClicked(true);
}

void QVInvoiceScreenTitleView::gridClicked(QObject *)
{
    viewClicked(false);
}

void QVInvoiceScreenTitleView::viewClicked(bool table)
{
    (table ? m_gridButton : m_tableButton)->unpress();
    // Without a document nothing is stored or switched, though the other button is released by
    // then.
    QVDocument *document = QVGlobal::documentForView(this);
    if (!document)
        return;
    // The choice of list is a setting of the document, not an edit.
    QPointer<QVInvoiceScreenTitleView> self(this);
    // Storing may run code that deletes this view; the guarded pointer then keeps the virtual call
    // below from reaching a deleted object.
    document->changeViewSettings([this, table](QVPreferences *preferences) { rememberTableMode(preferences, table); });
    if (self)
        switchScreenList(document, table);
}
