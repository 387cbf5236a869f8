#include "controls/QVClientsPopUp.h"

#include <QPointer>

#include "controls/QVClientsPopUpTableView.h"
#include "controls/QVItemsPopUp.h"
#include "kit/QVSmallScrollView.h"
#include "model/QVClient.h"
#include "model/QVDatabase.h"
#include "model/QVDocumentService.h"
#include "platform/ui/Event.h"

using platform::Event;

namespace {

QVClientsPopUp *sharedClientsPopUp = nullptr;

} // namespace

QVClientsPopUp *QVClientsPopUp::sharedInstance()
{
    if (!sharedClientsPopUp)
        sharedClientsPopUp = new QVClientsPopUp();
    return sharedClientsPopUp;
}

QVClientsPopUp::QVClientsPopUp() : m_selectionActions(std::make_unique<ZVActionList>())
{
    if (!sharedClientsPopUp)
        sharedClientsPopUp = this;
    const QRectF bounds = popUpScrollView()->bounds();
    auto *table = new QVClientsPopUpTableView(QRectF(0, 0, bounds.width(), bounds.height()));
    setTableView(table);
    QPointer<QVClientsPopUp> self(this);
    table->setClickAction([self] {
        if (self)
            self->selectionDidChange();
    });
    setHeaderVisible(false);
    setAutoHeight(true);
}

QVClientsPopUp::~QVClientsPopUp()
{
    if (sharedClientsPopUp == this)
        sharedClientsPopUp = nullptr;
}

QVClientsPopUpTableView *QVClientsPopUp::clientsTable() const
{
    return qobject_cast<QVClientsPopUpTableView *>(tableView());
}

void QVClientsPopUp::setFilterByString(const QString &filter)
{
    m_filterByString = filter;
    reload();
}

void QVClientsPopUp::reload()
{
    QVClientsPopUpTableView *table = clientsTable();
    if (!table)
        return;
    QVDatabase *database = m_document ? m_document->database() : nullptr;
    if (!database) {
        table->setClients({});
        QVTableViewPopUp::reload();
        updateFrames();
        return;
    }
    QList<QVClient *> clients = database->getClients();
    clients.removeAll(nullptr);
    if (!m_filterByString.isEmpty()) {
        const QString wanted = QVItemsPopUp::foldedForSearch(m_filterByString);
        QList<QVClient *> kept;
        for (QVClient *client : std::as_const(clients)) {
            if (QVItemsPopUp::foldedForSearch(client->displayName()).contains(wanted))
                kept.append(client);
        }
        clients = kept;
    }
    table->setClients(clients);
    setBlocked(false);
    selectFirst();
    if (clients.size() == 1 && clients.first()->displayName() == m_filterByString &&
        clients.first() == m_currentClient) {
        // The field shows exactly the client it already has.
        setBlocked(true);
        hide();
    }
    if (table->numberOfRows() > 0) {
        QRectF f = table->frame();
        f.setHeight(f.height() + 1);
        table->setFrame(f);
    }
    table->reloadData();
    updateFrames();
}

void QVClientsPopUp::show()
{
    if (!isVisible()) {
        QVClientsPopUpTableView *table = clientsTable();
        if (table && table->numberOfRows() == 1)
            table->selectRowIndexes({0}, false);
        else if (table)
            table->deselectAll();
    }
    QVTableViewPopUp::show();
}

void QVClientsPopUp::hide()
{
    QPointer<QVClientsPopUp> self(this);
    QVTableViewPopUp::hide();
    if (!self)
        return;
    m_currentClient = nullptr;
    m_document = nullptr;
    if (QVClientsPopUpTableView *table = clientsTable())
        table->setClients({});
}

bool QVClientsPopUp::keyDown(const Event &event)
{
    if (event.type() != Event::KeyDown)
        return true;
    switch (event.keyCode()) {
    case Event::KeyReturn:
    case Event::KeyEnter: {
        QPointer<QVClientsPopUp> self(this);
        sendAction();
        if (self)
            hide();
        return false;
    }
    case Event::KeyUpArrow:
        selectPreviuos();
        return false;
    case Event::KeyDownArrow:
        selectNext();
        return false;
    default:
        return true;
    }
}

QVClient *QVClientsPopUp::selectedClient() const
{
    QVClientsPopUpTableView *table = clientsTable();
    if (!table)
        return nullptr;
    const int row = table->selectedRow();
    const QList<QVClient *> &shown = table->tableViewItems();
    return row >= 0 && row < shown.size() ? shown.at(row) : nullptr;
}

void QVClientsPopUp::sendAction()
{
    m_selectionActions->inform(this);
}

void QVClientsPopUp::selectionDidChange()
{
    QPointer<QVClientsPopUp> self(this);
    sendAction();
    if (self)
        hide();
}
