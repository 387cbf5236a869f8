#pragma once

#include <QString>
#include <memory>

#include "controls/QVFilteredTablePopUp.h"
#include "kit/ZVActionList.h"
#include "platform/ui/Window.h"

class QVClient;
class QVClientsPopUpTableView;
class QVDocumentService;

// The list that opens under the client field of the invoice, project and
// recurring headers while the user types a name: the document's clients
// whose shown name contains the text (ignoring case and accents, compared in
// memory), and a last row "Create New Client". Up and Down move through the
// rows and wrap; Return, Enter or a click takes a row and tells
// selectionActions (selectedClient answers the client, none for the create
// row). It stays shut while the field shows exactly the name of the header's
// current client and that client is the only match. One chooser serves the
// whole process.
class QVClientsPopUp : public QVFilteredTablePopUp {
    Q_OBJECT
public:
    static QVClientsPopUp *sharedInstance();
    QVClientsPopUp();
    ~QVClientsPopUp() override;

    QVClient *currentClient() const { return m_currentClient; }
    void setCurrentClient(QVClient *client) { m_currentClient = client; }
    QVClientsPopUpTableView *clientsTable() const;

    void reload() override;
    void show();
    void hide() override;
    QVClient *selectedClient() const;
    // The client a header's object keeps once the typing in its client
    // field ends, `had` being the one it has: none for an emptied field;
    // `had` while the field still shows its name; the row taken in the list
    // while it shows (its first match unless the user moved); else `had`
    // again, so that a text naming no client drops nobody.
    QVClient *clientAfterTyping(QVClient *had, const QString &typed) const;

private:
    QVClient *m_currentClient = nullptr;
};
