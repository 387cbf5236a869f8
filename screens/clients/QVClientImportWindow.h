#pragma once

#include <QList>
#include <QPointer>
#include <QString>

#include "platform/services/AddressBook.h"
#include "platform/ui/Window.h"
#include "screens/clients/QVClientsController.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;
class QVClient;
class QVClientsController;
class QVDocument;

// Turns people of the user's address book into clients of the document: an
// outline with the address book and its groups, the people of the chosen
// one not yet imported (by display name), a filter field and Import and
// Cancel. It says where the cards are read from and what it looks for when
// it finds none, and lets the user choose another vCard file or folder. A
// card of an organisation becomes a company when the document makes new
// clients companies. Files or cards it could not read are named under the
// lists, with the reason. Imported people leave the list; they come back when their client
// is deleted. The window shows over the document's window and keeps the
// rest of the application waiting until it closes.
class QVClientImportWindow : public platform::Window {
    Q_OBJECT
public:
    // Pictures of cards larger than this (data or either side) are left out.
    static constexpr qint64 MaxPictureBytes = 8 * 1024 * 1024;
    static constexpr int MaxPictureSide = 4096;

    explicit QVClientImportWindow(const QRectF &contentRect = QRectF(0, 0, 560, 380));
    ~QVClientImportWindow() override;

    QVClientsController *clientsController() const { return m_controller.data(); }
    void setClientsController(QVClientsController *controller) { m_controller = controller; }
    // The address book read (the user's unless a test gives another).
    void setAddressBook(const platform::AddressBook *book) { m_book = book; }
    // "Choose…": asks for a vCard file or a folder of them, keeps the choice
    // for the user's address book (AddressBook::LocationKey) and lists it.
    void chooseClicked(QObject *sender = nullptr);
    // Where the cards are read from, and what the window says when it finds
    // none there (empty while it lists cards).
    QString locationText() const;
    QString nothingFoundText() const;
    // What the list says over itself while it is empty: nothingFoundText(),
    // or that every card of the chosen group is a client already; empty
    // while it lists cards or the filter leaves none.
    QString emptyListText() const;
    // What was not read and why, shown under the lists; empty when every
    // file was read whole.
    QString omissionsText() const;
    QList<platform::AddressBookOmission> omissions() const { return m_omitted; }
    // One omission as the user reads it.
    static QString omissionSentence(const platform::AddressBookOmission &omission);
    const platform::AddressBook &addressBook() const;
    QVDocument *document() const;

    void showForWindow(platform::Window *window);
    // Rebuilds the groups, clears the filter and selects the address book.
    void prepareForShowing();
    void updateContacts();
    // Places the lists, above the omissions when there are any.
    void layOutLists();
    void updateImportButton();
    void importClicked(QObject *sender = nullptr);
    void cancelClicked(QObject *sender = nullptr);
    void filterChanged(QObject *sender = nullptr);
    void closeWindow();

    // The outline: row 0 is the address book, row i + 1 the group i.
    QList<platform::AddressBookGroup> groups() const { return m_abGroups; }
    int selectedGroupRow() const;
    void selectGroupRow(int row);
    // The people listed, in the order shown, and their names.
    QList<platform::AddressBookPerson> contacts() const { return m_contacts; }
    QStringList contactNames() const;
    void setFilterText(const QString &text);
    void selectContactRows(const QList<int> &rows);
    bool isImportEnabled() const;
    // Makes clients of the people, in order; the new clients.
    QList<QVClient *> importPeople(const QList<platform::AddressBookPerson> &people);

    QString fullNameForPerson(const platform::AddressBookPerson &person) const;
    QString displayNameForPerson(const platform::AddressBookPerson &person) const;
    static QString fullNameForPerson(const platform::AddressBookPerson &person, int nameOrdering);
    static QString displayNameForPerson(const platform::AddressBookPerson &person, int nameOrdering);
    // The first address, of the parts there are: "street, ZIP, city,
    // country", or "street, city, region, ZIP, country" where it names a
    // region. The street keeps every delivery line of the card.
    static QString addressForPerson(const platform::AddressBookPerson &person);
    // The text compared by the filter: lower case, without accents.
    static QString foldedForSearch(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QPointer<QVClientsController> m_controller;
    const platform::AddressBook *m_book = nullptr;
    QList<platform::AddressBookGroup> m_abGroups;
    QList<platform::AddressBookPerson> m_people;
    QList<platform::AddressBookOmission> m_omitted;
    // Every candidate of the chosen group is a client already.
    bool m_allImported = false;
    QList<platform::AddressBookPerson> m_contacts;
    QTreeWidget *m_groupsOutlineView = nullptr;
    QListWidget *m_contactsTable = nullptr;
    QLineEdit *m_filter = nullptr;
    QPushButton *m_importButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_chooseButton = nullptr;
    QLabel *m_locationLabel = nullptr;
    QLabel *m_nothingFoundLabel = nullptr;
    QLabel *m_omissionsLabel = nullptr;
    bool m_prepared = false;
    bool m_updating = false;
};
