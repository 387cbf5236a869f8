#pragma once

#include <QString>
#include <memory>

#include "controls/QVTableViewPopUp.h"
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
class QVClientsPopUp : public QVTableViewPopUp {
    Q_OBJECT
public:
    static QVClientsPopUp *sharedInstance();
    QVClientsPopUp();
    ~QVClientsPopUp() override;

    QString filterByString() const { return m_filterByString; }
    void setFilterByString(const QString &filter);
    QVClient *currentClient() const { return m_currentClient; }
    void setCurrentClient(QVClient *client) { m_currentClient = client; }
    // Held until the chooser hides; the header gives it again when it opens it.
    QVDocumentService *document() const { return m_document; }
    void setDocument(QVDocumentService *document) { m_document = document; }
    ZVActionList *selectionActions() const { return m_selectionActions.get(); }
    QVClientsPopUpTableView *clientsTable() const;

    void reload();
    void show();
    void hide();
    bool keyDown(const platform::Event &event) override;
    void sendAction();
    void selectionDidChange();
    QVClient *selectedClient() const;

private:
    QString m_filterByString;
    QVClient *m_currentClient = nullptr;
    QVDocumentService *m_document = nullptr;
    std::unique_ptr<ZVActionList> m_selectionActions;
};
