/*
 * Shows one row of the client list and turns clicks on it into selection or editing. The list
 * binds a row through setRowItem, which stores the list, the index and the client, and reload then
 * copies the client's values into the subviews. A row may have no client: it stays blank until
 * createObject makes one in the database and puts it in the list's placeholder, as happens when a
 * photo is set on it. Selection is kept by the list, not here, so drawing and clicks ask the list
 * about the stored index. Calls that change the list or the database may destroy the row, hence
 * the QPointer guards.
 */
#include "screens/clients/QVClientViewItem.h"

#include <cmath>

#include "app/QVDocument.h"
#include "app/QVGlobal.h"
#include "kit/QVTableRowView.h"
#include "kit/ZVFonts.h"
#include "kit/ZVFunctions.h"
#include "kit/ZVLabel.h"
#include "model/QVClient.h"
#include "model/QVCurrency.h"
#include "model/QVDatabase.h"
#include "model/QVPreferences.h"
#include "platform/foundation/StringTable.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/store/StoreValues.h"
#include "platform/ui/Event.h"
#include "platform/ui/Window.h"
#include "screens/clients/QVClientAddWindow.h"
#include "screens/clients/QVClientPhoto.h"
#include "screens/clients/QVClientView.h"
#include "screens/clients/QVClientViewItemLinks.h"
#include "screens/clients/QVClientsController.h"

using platform::Color;

namespace {

const Color kTextColor = Color::deviceRGB(59 / 255.0, 59 / 255.0, 59 / 255.0, 1);
const Color kSelectedColor = Color::deviceRGB(237 / 255.0, 242 / 255.0, 247 / 255.0, 1);
const Color kLineColor = Color::deviceRGB(213 / 255.0, 218 / 255.0, 223 / 255.0, 1);

ZVLabel *makeLabel(const QRectF &frame, const platform::Font &font)
{
    auto *label = new ZVLabel(frame);
    label->setFont(font);
    label->setColor(kTextColor);
    label->setShadowColor(Color::white());
    label->setHorizontalAlignment(0);
    label->setLeftSpacing(10);
    label->setAutoresizingMask(platform::View::MaxXMargin | platform::View::MaxYMargin);
    return label;
}

// False when there is no document, no preferences or no stored choice.
bool newClientAsCompany(QVDocument *document)
{
    QVPreferences *preferences = document ? document->preferences() : nullptr;
    return preferences && preferences->newClientAsCompany().value_or(false);
}

} // namespace

QVClientViewItem::QVClientViewItem(const QRectF &frame) : ZVView(frame)
{
    setFlipped(true);
    // The four balance labels start in one and the same frame, so they overlap until they are
    // given their columns' places.
    m_displayName = makeLabel(QRectF(119, 0, 134, 49), ZVFonts::helveticaBoldWithSize(14));
    m_uninvoiced = makeLabel(QRectF(274, 0, 134, 49), ZVFonts::helveticaWithSize(12));
    m_overdue = makeLabel(QRectF(274, 0, 134, 49), ZVFonts::helveticaWithSize(12));
    m_paid = makeLabel(QRectF(274, 0, 134, 49), ZVFonts::helveticaWithSize(12));
    m_unpaid = makeLabel(QRectF(274, 0, 134, 49), ZVFonts::helveticaWithSize(12));
    // The link bar sticks to the right edge: in a row 900 wide it starts at 617, and the flexible
    // left margin keeps it there when the row is resized.
    m_links = new QVClientViewItemLinks(QRectF(frame.width() - 283, 0, 283, 49));
    m_links->setAutoresizingMask(MinXMargin | MaxYMargin);
    m_photo = new QVClientPhoto(QRectF(67, 3, 44, 44));
    m_photo->setAutoresizingMask(MaxXMargin | MaxYMargin);
    m_photo->imageChanged()->addTarget(this, &QVClientViewItem::photoChanged);
    for (platform::View *view : {static_cast<platform::View *>(m_displayName), static_cast<platform::View *>(m_uninvoiced),
                                 static_cast<platform::View *>(m_overdue), static_cast<platform::View *>(m_paid),
                                 static_cast<platform::View *>(m_unpaid), static_cast<platform::View *>(m_links),
                                 static_cast<platform::View *>(m_photo)})
        addSubview(view);
    m_links->setClientItem(this);
}

QVClientViewItem::~QVClientViewItem() = default;

QVClientView *QVClientViewItem::tableView() const
{
    return m_tableView.data();
}

void QVClientViewItem::setTableView(QVClientView *tableView)
{
    m_tableView = tableView;
}

// Falls back to the list's document when none is found through the view itself.
QVDocument *QVClientViewItem::document() const
{
    if (QVDocument *doc = QVGlobal::documentForView(this))
        return doc;
    return m_tableView ? m_tableView->document() : nullptr;
}

// The list and index are stored before the client, because setClient reloads at once and a blank
// row's reload looks up the document, perhaps through the list. An item that holds no QVClient
// gives a blank row.
void QVClientViewItem::setRowItem(const QVariant &item, QVTableView *table, int row)
{
    m_tableView = qobject_cast<QVClientView *>(table);
    m_tableIndex = row;
    setClient(dynamic_cast<QVClient *>(platform::StoreValues::toObject(item)));
}

void QVClientViewItem::setClient(QVClient *client)
{
    m_client = client;
    reload();
}

void QVClientViewItem::updateStatus()
{
    setNeedsDisplay(true);
}

void QVClientViewItem::reload()
{
    if (!m_client) {
        // With no client to ask, the photo follows the preference that createObject will apply to
        // the new client.
        m_photo->setIsCompany(newClientAsCompany(document()));
        m_photo->setImage(platform::Image());
        m_links->setClientItem(this);
        for (ZVLabel *label : {m_displayName, m_uninvoiced, m_overdue, m_paid, m_unpaid})
            label->setText(QString());
        return;
    }
    m_photo->setIsCompany(m_client->isCompanyValue().value_or(false));
    m_photo->setImage(m_client->photoValue());
    m_links->setClientItem(this);
    m_displayName->setText(m_client->displayName());
    QVCurrency *currency = m_client->currencyRelationship();
    // A client without a currency has its amounts formatted with an empty code.
    const QString code = currency ? currency->code() : QString();
    m_uninvoiced->setText(ZVFunctions::currencyFormatter(m_client->uninvoiced(), code));
    m_overdue->setText(ZVFunctions::currencyFormatter(m_client->overdue(), code));
    m_paid->setText(ZVFunctions::currencyFormatter(m_client->paid(), code));
    m_unpaid->setText(ZVFunctions::currencyFormatter(m_client->unpaid(), code));
}

// Does nothing when the row already has a client, so a second call makes no duplicate.
void QVClientViewItem::createObject()
{
    if (m_client)
        return;
    QVDocument *doc = document();
    QVDatabase *database = doc ? doc->database() : nullptr;
    if (!database)
        return;
    QPointer<QVClientView> list = m_tableView;
    int index = int(m_tableIndex);
    if (list) {
        // The list's pending row index takes precedence over the row's own stored index, and is
        // cleared before the client is created.
        if (list->newlyAddedRowIndex() != QVTableView::NotFound)
            index = int(list->newlyAddedRowIndex());
        list->setNewlyAddedRowIndex(QVTableView::NotFound);
    }
    QVClient *client = database->createClient();
    if (!client)
        return;
    // Set before the reload below, so that the photo already shows the right kind.
    if (newClientAsCompany(doc))
        client->setIsCompanyValue(true);
    m_client = client;
    QPointer<QVClientViewItem> self(this);
    if (m_reloadOnCreateObject)
        reload();
    // Just an invalid item, the placeholder of a new row, is replaced, so a client already listed
    // is never overwritten. With 4 items, index 3 can pass and index 4 is refused.
    if (list && index >= 0 && index < list->displayItems().size() && !list->displayItems().at(index).isValid())
        list->replaceObjectAtIndex(index, platform::StoreValues::fromObject(client));
    if (self)
        m_links->setClientItem(this);
}

void QVClientViewItem::photoChanged(QObject *)
{
    QPointer<QVClientViewItem> self(this);
    if (!m_client) {
        // A reload here would replace the image just chosen with the new client's own photo before
        // it is read and stored below.
        m_reloadOnCreateObject = false;
        createObject();
        m_reloadOnCreateObject = true;
    }
    QVDocument *doc = document();
    QVDatabase *database = doc ? doc->database() : nullptr;
    if (!m_client || !database)
        return;
    // Grouped so that the change of photo is undone as one named step.
    database->beginUndoGroupingWithName(platform::localized(QStringLiteral("Client Image Changed")));
    m_client->setPhotoValue(m_photo->image());
    database->endUndoGrouping();
    if (self)
        reload();
}

// The row's top left corner in window coordinates, moved by the window's corner and down half the
// row: a required height of 49 adds 25, as 24.5 rounds up.
QPointF QVClientViewItem::editPoint() const
{
    const QPointF inWindow = convertPointToView(QPointF(0, 0), nullptr);
    const QPointF origin = window() ? window()->frame().topLeft() : QPointF();
    return QPointF(inWindow.x() + origin.x(), inWindow.y() + origin.y() + std::round(requiredHeight() * 0.5));
}

void QVClientViewItem::showEdit()
{
    QVDocument *doc = document();
    QVClientsController *screen = doc ? doc->clientsController() : nullptr;
    QVClientAddWindow *clientWindow = screen ? screen->clientAddWindow() : nullptr;
    if (!clientWindow)
        return;
    const QPointF point = editPoint();
    clientWindow->setClientViewItem(this);
    // A blank row passes a null client; the row itself is handed over as well.
    clientWindow->setClient(m_client);
    clientWindow->showAtPoint(point);
}

void QVClientViewItem::select(QObject *)
{
    if (m_tableView)
        m_tableView->selectRowIndexes({int(m_tableIndex)}, false);
}

void QVClientViewItem::setHover(bool hover)
{
    m_hover = hover;
    setNeedsDisplay(true);
}

bool QVClientViewItem::isSelectedInList() const
{
    return m_tableView && m_tableView->isRowSelected(int(m_tableIndex));
}

void QVClientViewItem::mouseDown(const platform::Event &event)
{
    const QPointF point = convertPointFromView(event.locationInWindow(), nullptr);
    // Tested before the link bar, so a double click there opens the client window too, while a
    // single press on the bar stops here and does not reach the base class.
    if (event.clickCount() == 2 && bounds().contains(point)) {
        showEdit();
        return;
    }
    if (m_links->frame().contains(point))
        return;
    ZVView::mouseDown(event);
}

// Selection changes on release. With rows 2 and 5 selected, a plain click on 5 leaves 5 alone, and
// a Command or Shift click on 5 leaves 2.
void QVClientViewItem::mouseUp(const platform::Event &event)
{
    QPointer<QVClientViewItem> self(this);
    if (m_tableView) {
        const bool command = event.modifierFlags() & platform::Event::CommandKeyMask;
        const bool shift = event.modifierFlags() & platform::Event::ShiftKeyMask;
        const int row = int(m_tableIndex);
        if (isSelectedInList()) {
            if (command || shift)
                m_tableView->deselectRow(row);
            else
                m_tableView->selectRowIndexes({row}, false);
        } else {
            // Shift adds this one row, as Command does, and not the range up to it.
            m_tableView->selectRowIndexes({row}, command || shift);
        }
    }
    if (self)
        ZVView::mouseUp(event);
}

void QVClientViewItem::drawRect(const QRectF &)
{
    platform::GraphicsContext *context = platform::GraphicsContext::current();
    if (!context)
        return;
    const QRectF b = bounds();
    context->fillRect(b, isSelectedInList() ? kSelectedColor : Color::white(),
                      platform::CompositingOperation::SourceOver);
    // Hover uses the selection's colour, so a hovered row looks like a selected one.
    if (m_hover)
        context->fillRect(b, kSelectedColor, platform::CompositingOperation::SourceOver);
    // The lines come after the fills, which would otherwise cover them.
    context->fillRect(QRectF(0, 0, b.width(), 1), kLineColor, platform::CompositingOperation::SourceOver);
    context->fillRect(QRectF(0, b.height() - 1, b.width(), 1), kLineColor, platform::CompositingOperation::SourceOver);
}
