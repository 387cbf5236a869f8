/*
 * Fills a list with the document's clients that match the typed text and answers which one is
 * chosen. reload() reads the clients from the database, filters them and hands them to the table,
 * which adds the create row. hide() drops the document, the current client and the rows, so the
 * document and client must be set again before the next reload().
 */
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

QVClientsPopUp::QVClientsPopUp()
{
    // The first instance built registers itself, even when it was not made by sharedInstance();
    // the destructor clears the pointer only if it still names this instance.
    if (!sharedClientsPopUp)
        sharedClientsPopUp = this;
    installTable<QVClientsPopUpTableView>();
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

void QVClientsPopUp::reload()
{
    QVClientsPopUpTableView *table = clientsTable();
    if (!table)
        return;
    QVDatabase *database = document() ? document()->database() : nullptr;
    // Without a database the table still has one row, the create row.
    if (!database) {
        table->setClients({});
        QVTableViewPopUp::reload();
        updateFrames();
        return;
    }
    QList<QVClient *> clients = database->getClients();
    // Nulls go first, since the filter and the exact match below call displayName() on each
    // client.
    clients.removeAll(nullptr);
    if (!filterByString().isEmpty()) {
        const QString wanted = QVItemsPopUp::foldedForSearch(filterByString());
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
    // The client itself is compared as well as the name, so another client with the same name does
    // not shut the list.
    if (clients.size() == 1 && clients.first()->displayName() == filterByString() &&
        clients.first() == m_currentClient) {
        // The field shows exactly the client it already has.
        setBlocked(true);
        // hide() also empties the table and forgets the document and current client, so the steps
        // below see the create row alone.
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
        // A single row means no client matched, so the create row is selected in advance.
        if (table && table->numberOfRows() == 1)
            table->selectRowIndexes({0}, false);
        else if (table)
            table->deselectAll();
    }
    QVTableViewPopUp::show();
}

void QVClientsPopUp::hide()
{
    // The base class's hide() may lead to this object's deletion, so the guard is checked before
    // any member is touched.
    QPointer<QVClientsPopUp> self(this);
    QVTableViewPopUp::hide();
    if (!self)
        return;
    m_currentClient = nullptr;
    setDocument(nullptr);
    if (QVClientsPopUpTableView *table = clientsTable())
        table->setClients({});
}

QVClient *QVClientsPopUp::clientAfterTyping(QVClient *had, const QString &typed) const
{
    if (typed.isEmpty())
        return nullptr;
    if (had && typed == had->displayName())
        return had;
    // A hidden list is not asked. If the create row is selected, selectedClient() is null and
    // `had` is kept.
    if (QVClient *taken = isVisible() ? selectedClient() : nullptr)
        return taken;
    return had;
}

QVClient *QVClientsPopUp::selectedClient() const
{
    QVClientsPopUpTableView *table = clientsTable();
    if (!table)
        return nullptr;
    const int row = table->selectedRow();
    const QList<QVClient *> &shown = table->tableViewItems();
    // The create row lies one past the clients: with three clients it is row 3, which fails the
    // bound and gives null, as does a negative row.
    return row >= 0 && row < shown.size() ? shown.at(row) : nullptr;
}
