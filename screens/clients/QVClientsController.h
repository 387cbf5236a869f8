#pragma once

#include "app/QVController.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>
#include <memory>
#include <set>

class QVBlackPopUpMenu;
class QVClient;
class QVClientAddWindow;
class QVClientImportWindow;
class QVClientView;
class QVItemListHeaderView;
class QVStatusBarButton;
class QVTitleView;

namespace platform {
class Menu;
class MenuItem;
class ScrollView;
class Window;
} // namespace platform

// The clients screen of a document window: the title, the clients list with
// its column header and context menu, the dark add menu of the bottom bar,
// the address-book import window and the one client window the rows share.
// It fills the bar while it shows, carries out the list's Edit commands in
// their named undo groups, writes the client payload for the pasteboard and
// drags, takes in clients dropped from another document, gives dropped
// invoices and projects to a client, switches between one client's invoices
// and projects, and keeps the list's selection with the window.
class QVClientsController : public QVController {
    Q_OBJECT
public:
    // The general pasteboard's type of copied clients.
    static QString clientCopyType() { return QStringLiteral("ClientCopy"); }
    // The context menu's tags.
    static constexpr int NewClientTag = 101;
    static constexpr int ImportClientsTag = 102;
    static constexpr int DuplicateClientsTag = 103;
    static constexpr int RemoveClientsTag = 104;

    static QVClientsController *controllerWithNib();
    ~QVClientsController() override;

    QVTitleView *title() const;
    QVClientView *clientView() const;
    QVItemListHeaderView *header() const;
    platform::Menu *rightClickMenu() const { return m_rightClickMenu.get(); }
    QVBlackPopUpMenu *addMenu() const { return m_addMenu.get(); }
    platform::Window *importWindow() const;
    QVClientImportWindow *clientImportWindow() const;
    // The client window, made on first use.
    QVClientAddWindow *clientAddWindow() const;
    // The client window once it is made, else null.
    platform::Window *clientAddWindowController() const;

    // Shown and hidden by the sidebar.
    void switchIn() override;
    void switchOut() override {}
    void reload() override;
    void clean() override;

    // The bar's centre while one client's invoices or projects show.
    QList<platform::View *> centerMenu();
    void addClicked(QObject *sender);
    void hideAddMenu(QObject *sender);
    void importClient(QObject *sender);
    void addClient(QObject *sender);

    void switchToClientProjects(QVClient *client);
    void switchToClientInvoices(QVClient *client);
    void switchToProjects(QObject *sender = nullptr);
    void switchToInvoices(QObject *sender = nullptr);
    void switchToClient(QObject *sender = nullptr);
    // The client whose projects the projects screen was last given here.
    void setProjectsClient(QVClient *client);
    QVClient *projectsClient() const { return m_projectsClient; }
    // The client whose invoices the invoices screen was last given here.
    void setInvoicesClient(QVClient *client);
    QVClient *invoicesClient() const { return m_invoicesClient; }

    // The list's Edit commands.
    void copy(QObject *sender);
    void cut(QObject *sender);
    void paste(QObject *sender);
    void deleteClients(QObject *sender);
    void selectAll(QObject *sender);
    void actionNewClient(QObject *sender);
    void actionRemove(QObject *sender);
    void actionDuplicate(QObject *sender);
    bool validateMenuItem(platform::MenuItem *item) override;

    QList<QVClient *> selectedClients() const;
    void selectClients(const QList<QVClient *> &clients);
    QVClient *getClientByFullName(const QString &name) const;
    // The client payload: our archive of the selected clients' copy
    // dictionaries, in the order of the list.
    QByteArray dragPasteboardData() const;
    QByteArray payloadForClients(const QList<QVClient *> &clients) const;
    // New clients from a payload; the caller opens the undo group.
    QList<QVClient *> addClientsFromAnotherDocumentFromData(const QByteArray &data);
    void assignInvoicesToClient(QVClient *client, const QByteArray &data);
    void assignProjectsToClient(QVClient *client, const QByteArray &data);

    void encodeRestorableStateWithCoder(QVariantMap &coder) const override;
    void restoreStateWithCoder(const QVariantMap &coder) override;

private:
    explicit QVClientsController(QObject *parent = nullptr);
    void loadView();
    void awakeFromNib();
    void makeClientAddWindow();
    // New clients made from copy dictionaries; only dictionaries of clients
    // that pass the data access's checks make one.
    QList<QVClient *> clientsFromPayload(const QByteArray &data);

    QPointer<QVTitleView> m_title;
    QPointer<QVClientView> m_clientView;
    QPointer<QVItemListHeaderView> m_header;
    QPointer<platform::ScrollView> m_scrollView;
    std::unique_ptr<platform::Menu> m_rightClickMenu;
    std::unique_ptr<QVBlackPopUpMenu> m_addMenu;
    QPointer<QVClientImportWindow> m_importWindow;
    QPointer<QVClientAddWindow> m_clientAddWindow;
    QList<quint64> m_observers;
    QList<QVClient *> m_pendingSelection;
    QVClient *m_projectsClient = nullptr;
    QVClient *m_invoicesClient = nullptr;
    // The two above by their IDs while the document's objects are replaced.
    QUrl m_keptProjectsClient;
    QUrl m_keptInvoicesClient;
    // The client of the bubble left up while the objects were read again.
    QUrl m_keptBubbleClient;
    void takeBubbleBack();
    bool shownClient(QVClient **client) const;
    void registerWindows();
};
