#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace platform {

// One postal address of a card.
struct AddressBookAddress {
    QString street;
    QString city;
    QString postalCode;
    QString country;
};

// One card of the address book, as far as the application reads it. Values
// the card lacks are empty texts and empty lists.
struct AddressBookPerson {
    QString uid;
    QString firstName;
    QString lastName;
    QString organization;
    // The card is shown as a company rather than a person.
    bool isCompany = false;
    // The inline picture as the card carries it (PNG, JPEG, ...); pictures
    // that are only linked are never fetched.
    QByteArray imageData;
    QStringList emails;
    QStringList phones;
    QList<AddressBookAddress> addresses;
};

// The address book: vCard files (3.0 and 4.0, and the 2.1 files older
// programs write) in a folder of their own. The user's own card is the file
// that the user default "AddressBookMeCard" names (a path, absolute or
// relative to the folder); having none is a normal state.
//
// Cards come from other programs: the reader bounds what it reads and never
// follows links.
class AddressBook {
public:
    static const QString MeCardKey;
    // Files larger than this are not read.
    static constexpr qint64 MaxFileSize = 8 * 1024 * 1024;

    // The book of the user (folder $XDG_DATA_HOME/billwright/contacts).
    static AddressBook &sharedAddressBook();

    explicit AddressBook(const QString &folder);

    QString folder() const { return m_folder; }
    void setFolder(const QString &folder) { m_folder = folder; }

    // The user's own card: the first card of the file the settings name;
    // nothing when none is named or it cannot be read.
    std::optional<AddressBookPerson> me() const;

    // The cards of a file; empty when it cannot be read or is too large.
    static QList<AddressBookPerson> peopleFromFile(const QString &path);
    // The cards of vCard text, in order. Malformed lines are skipped.
    static QList<AddressBookPerson> peopleFromVCardData(const QByteArray &data);

private:
    QString m_folder;
};

} // namespace platform
