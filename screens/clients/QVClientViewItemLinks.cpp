/*
 * Builds the controls of a row's link strip once, then shows or hides them together according to
 * whether the row has a client. Clicks are answered through the row's document: its sidebar
 * controller brings the other screen in, that screen's controller is given the client, and the
 * clients controller is told which client was given. The adding commands run the matching showing
 * command first, so that the new object is made on a screen already set to the client. The row is
 * held by a weak pointer, and so is the document across calls that may take either of them away.
 */
#include "screens/clients/QVClientViewItemLinks.h"

#include "app/QVDocument.h"
#include "app/QVGroupsController.h"
#include "kit/QVAddItemView.h"
#include "kit/QVMinusButton.h"
#include "kit/ZVFonts.h"
#include "kit/ZVGraphics.h"
#include "kit/ZVLabel.h"
#include "model/QVClient.h"
#include "platform/foundation/StringTable.h"
#include "platform/graphics/Image.h"
#include "screens/clients/QVClientView.h"
#include "screens/clients/QVClientViewItem.h"
#include "screens/clients/QVClientsController.h"
#include "screens/invoices/QVInvoicesController.h"
#include "screens/projects/QVProjectsController.h"

using platform::Color;

namespace {

// Takes the untranslated text and looks it up itself, so callers pass the plain key. The link
// keeps its size and its place at the left, whatever width the strip gets.
ZVLabel *makeLink(const QRectF &frame, const QString &text, unsigned long alignment)
{
    auto *label = new ZVLabel(frame);
    label->setText(platform::localized(text));
    label->setHorizontalAlignment(alignment);
    label->setFont(ZVFonts::myriadProRegularWithSize(12));
    label->setColor(Color::deviceRGB(0.4, 0.47058823529411764, 0.5411764705882353, 1));
    label->setOverColor(Color::deviceRGB(0.2823529411764706, 0.35294117647058826, 0.4196078431372549, 1));
    label->setShadowColor(Color::white());
    label->setAutoresizingMask(platform::View::MaxXMargin | platform::View::MaxYMargin);
    return label;
}

} // namespace

QVClientViewItemLinks::QVClientViewItemLinks(const QRectF &frame) : platform::View(frame)
{
    const double width = frame.width();
    // Placed from the right edge: in a strip 300 wide it covers x 254 to 270 and leaves 30 points
    // beyond it. The flexible left margin keeps that distance when the strip is widened.
    m_minusButton = new QVMinusButton(QRectF(width - 46, 17, 16, 16));
    m_minusButton->setAutoresizingMask(MinXMargin | MaxYMargin);
    m_minusButton->clickActions()->addTarget(this, &QVClientViewItemLinks::deleteClicked);
    addSubview(m_minusButton);

    // The two plus links are stacked at the left, this one from y 9 to 23 and the invoice one from
    // 28 to 42. The label is tested before use because the item may have none.
    m_addProjectItem = new QVAddItemView(QRectF(0, 9, 80, 14));
    if (m_addProjectItem->label())
        m_addProjectItem->label()->setText(platform::localized(QStringLiteral("Project")));
    m_addProjectItem->clickActions()->addTarget(this, &QVClientViewItemLinks::addProject);
    addSubview(m_addProjectItem);

    m_addInvoiceItem = new QVAddItemView(QRectF(0, 28, 80, 14));
    if (m_addInvoiceItem->label())
        m_addInvoiceItem->label()->setText(platform::localized(QStringLiteral("Invoice")));
    m_addInvoiceItem->clickActions()->addTarget(this, &QVClientViewItemLinks::addInvoice);
    addSubview(m_addInvoiceItem);

    // Ends at x 162, ten points before the "Projects" link begins at 172.
    m_invoicesLabel = makeLink(QRectF(90, 15, 72, 21), QStringLiteral("Invoices"), 1);
    m_invoicesLabel->clickActions()->addTarget(this, &QVClientViewItemLinks::showInvoices);
    addSubview(m_invoicesLabel);

    m_projectsLabel = makeLink(QRectF(172, 15, 52, 21), QStringLiteral("Projects"), 0);
    m_projectsLabel->clickActions()->addTarget(this, &QVClientViewItemLinks::showProjects);
    addSubview(m_projectsLabel);
}

QVClientViewItemLinks::~QVClientViewItemLinks() = default;

// Asks the row afresh at each call, so a row that has been destroyed, or one without a client,
// gives null.
QVClient *QVClientViewItemLinks::client() const
{
    return m_clientItem ? m_clientItem->client() : nullptr;
}

// Hidden state and link fonts are worked out here and nowhere else in this class. When the row's
// client appears or changes, or its first invoice or project is made, this has to be called again,
// even with the same row, for the strip to follow.
void QVClientViewItemLinks::setClientItem(QVClientViewItem *item)
{
    m_clientItem = item;
    QVClient *c = client();
    const bool empty = c == nullptr;
    // The casts give the list one element type; without them the initializer list of different
    // pointer types would not compile.
    for (platform::View *control : {static_cast<platform::View *>(m_minusButton),
                                    static_cast<platform::View *>(m_addProjectItem),
                                    static_cast<platform::View *>(m_addInvoiceItem),
                                    static_cast<platform::View *>(m_invoicesLabel),
                                    static_cast<platform::View *>(m_projectsLabel)})
        control->setHidden(empty);
    const bool invoices = c && c->isLinkedWithInvoice();
    const bool projects = c && !c->projectsRelationships().isEmpty();
    m_invoicesLabel->setFont(invoices ? ZVFonts::myriadProSemiboldWithSize(12) : ZVFonts::myriadProRegularWithSize(12));
    m_projectsLabel->setFont(projects ? ZVFonts::myriadProSemiboldWithSize(12) : ZVFonts::myriadProRegularWithSize(12));
    setNeedsDisplay(true);
}

// Does nothing unless the row has both a document and a client. The order is: bring the screen in,
// give it the client, then reload it, so that the reload already works with that client.
void QVClientViewItemLinks::showInvoices(QObject *)
{
    QVDocument *document = m_clientItem ? m_clientItem->document() : nullptr;
    QVClient *c = client();
    if (!document || !c)
        return;
    // The row may go while the other screen comes in; its document stays.
    QPointer<QVDocument> guard(document);
    if (QVGroupsController *groups = document->groupsController())
        groups->selectInvoicesInBackground();
    if (!guard)
        return;
    if (QVInvoicesController *invoices = document->invoicesController()) {
        invoices->setClient(c);
        // The clients controller answers from this note when the user later switches between the
        // projects and invoices of the shown client. Without it the switch would take along the
        // client noted before.
        if (QVClientsController *clients = document->clientsController())
            clients->setInvoicesClient(c);
        invoices->reload();
    }
}

// The same steps as showInvoices(), with the projects screen and the separate note kept for it.
void QVClientViewItemLinks::showProjects(QObject *)
{
    QVDocument *document = m_clientItem ? m_clientItem->document() : nullptr;
    QVClient *c = client();
    if (!document || !c)
        return;
    QPointer<QVDocument> guard(document);
    if (QVGroupsController *groups = document->groupsController())
        groups->selectProjectsInBackground();
    if (!guard)
        return;
    if (QVProjectsController *projects = document->projectsController()) {
        projects->setClient(c);
        if (QVClientsController *clients = document->clientsController())
            clients->setProjectsClient(c);
        projects->reload();
    }
}

void QVClientViewItemLinks::addInvoice(QObject *sender)
{
    // Taken before the screen changes, since afterwards the row, and with it the way to the
    // document, may be gone.
    QPointer<QVDocument> document = m_clientItem ? m_clientItem->document() : nullptr;
    if (!document || !client())
        return;
    showInvoices(sender);
    // The pointer is tested a second time because showing the screen can end the document.
    if (document && document->invoicesController())
        document->invoicesController()->actionNewInvoice(sender);
}

void QVClientViewItemLinks::addProject(QObject *sender)
{
    QPointer<QVDocument> document = m_clientItem ? m_clientItem->document() : nullptr;
    if (!document || !client())
        return;
    showProjects(sender);
    // The screen's own add, not the menu's New Project: that one selects the
    // Projects row of the sidebar, which lists every client's projects, and
    // the project would be made of nobody.
    if (document && document->projectsController())
        document->projectsController()->addClicked(sender);
}

// The row, its list and its document are fetched into locals first. Removing the client may
// destroy the row together with this strip, so nothing after the removal touches a member.
void QVClientViewItemLinks::deleteClicked(QObject *)
{
    QPointer<QVClientViewItem> item = m_clientItem;
    if (!item || !item->client())
        return;
    QPointer<QVDocument> document = item->document();
    QVClientView *list = item->tableView();
    if (!document || !list)
        return;
    // The list takes a set of row indexes; a row at index 3 passes {3}. The index has to be the
    // row's present place in the list, or another client would be removed.
    list->removeClientsAtIndexes({int(item->tableIndex())});
    if (document && document->clientsController())
        document->clientsController()->reload();
}

void QVClientViewItemLinks::drawRect(const QRectF &)
{
    if (!client())
        return;
    const platform::Image bar = platform::Image::named(QStringLiteral("linksBar2.png"));
    if (bar.isNull())
        return;
    // The strip's y axis runs downwards, so the image must be flipped as well to stand upright.
    if (!bar.isFlipped())
        bar.setFlipped(true);
    const QSizeF size = bar.size();
    // Aligned to the right edge: an image 250 wide in a strip 300 wide starts at x 50. One wider
    // than the strip starts at a negative x and loses its left part.
    ZVGraphics::draw(bar, QPointF(bounds().width() - size.width(), 13), true);
}
