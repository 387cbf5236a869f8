#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace platform {

// One postal address of a card. The street holds every delivery line of the
// card's address (post office box, extended address, street), one a line, in
// the order the card gives them.
struct AddressBookAddress {
    QString street;
    QString city;
    QString postalCode;
    QString country;
    // The state, province or region.
    QString region;
};

// One card of the address book, as far as the application reads it. Values
// the card lacks are empty texts and empty lists. Where a card has a value
// more than once, the preferred one (PREF, TYPE=pref) counts, else the first;
// lists hold their values in that order.
struct AddressBookPerson {
    // The card's UID; for a card without one, an identifier made of what the
    // card says (contentIdentifier), the same in whatever file it sits.
    QString uid;
    // From the structured name (N); a card without one is known by its
    // formatted name (FN), which then stands as the first name, as written.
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
    // The card's CATEGORIES, each once, as written.
    QStringList categories;
};

// A group of the address book: a group card (KIND:group with its MEMBER
// entries) or a category that cards name. Members are card identifiers.
struct AddressBookGroup {
    QString name;
    QStringList memberUids;
};

// What the reader left out of the address book, and why: a file, or the
// rest of the folder once it has read as much as it reads.
struct AddressBookOmission {
    enum Reason {
        // The file is larger than AddressBook::MaxFileSize.
        TooLarge,
        // The file cannot be opened.
        Unreadable,
        // The file holds no card the reader knows.
        NoCards,
        // The folder holds more than AddressBook::MaxFiles vCard files (the
        // path is the folder's).
        TooManyFiles,
        // The file's cards past AddressBook::MaxPeople.
        TooManyCards,
    };
    QString path;
    Reason reason = NoCards;
};

// The address book: vCard files (3.0 and 4.0, and the 2.1 files older
// programs write) in a folder of their own, or one vCard file. The user's own
// card is the file that the user default "AddressBookMeCard" names (a path,
// absolute or relative to the folder); having none is a normal state.
//
// Cards come from other programs: the reader bounds what it reads and never
// follows links.
class AddressBook {
public:
    static const QString MeCardKey;
    // Files larger than this are not read.
    static constexpr qint64 MaxFileSize = 8 * 1024 * 1024;
    // The folder is read up to this many files and this many cards.
    static constexpr int MaxFiles = 10000;
    static constexpr int MaxPeople = 100000;
    // The user default that holds the name ordering, and the value that puts
    // the last name first (any other value puts the first name first).
    static const QString NameOrderingKey;
    static constexpr int LastNameFirstOrdering = 16;

    // The user default that holds where the user's book is read from: a
    // folder of vCard files or one vCard file, as the user chose it.
    static const QString LocationKey;

    // The book of the user: read from where the user default LocationKey
    // says, else from defaultFolder(); it follows the setting.
    static AddressBook &sharedAddressBook();
    // $XDG_DATA_HOME/billwright/contacts.
    static QString defaultFolder();

    // A folder of vCard files, or one vCard file.
    explicit AddressBook(const QString &folder);

    QString folder() const { return m_folder; }
    void setFolder(const QString &folder) { m_folder = folder; }
    // The vCard files read, by name (the one file when the book is a file).
    QStringList files() const;

    // The user's own card: the first card of the file the settings name;
    // nothing when none is named or it cannot be read.
    std::optional<AddressBookPerson> me() const;

    // Every card of the folder's vCard files (".vcf", ".vcard"), files by
    // name, cards in file order; links are not followed. A UID seen before
    // keeps its first card, so the same card in two files is listed once.
    QList<AddressBookPerson> people() const;
    // The same, and what was left out on the way, in file order.
    QList<AddressBookPerson> people(QList<AddressBookOmission> *omitted) const;
    // The group cards of the folder, then the categories the cards name that
    // no group card has, sorted by name without regard to case.
    QList<AddressBookGroup> groups() const;
    int defaultNameOrdering() const;

    // The cards and the group cards of vCard text (UTF-8, another character
    // set its cards name, or UTF-16 with a byte order mark), in order. A card
    // ends at its END, at the next card's BEGIN or at the end of the text.
    static void cardsFromVCardData(const QByteArray &data, QList<AddressBookPerson> *people,
                                   QList<AddressBookGroup> *groups);
    // The groups of a list of cards and group cards, as groups() makes them.
    static QList<AddressBookGroup> mergedGroups(const QList<AddressBookPerson> &people,
                                                const QList<AddressBookGroup> &groupCards);

    // The cards of a file; empty when it cannot be read or is too large.
    static QList<AddressBookPerson> peopleFromFile(const QString &path);
    // The cards of vCard text, in order. Malformed lines are skipped.
    static QList<AddressBookPerson> peopleFromVCardData(const QByteArray &data);

    // The identifier of a card without UID, made of what it says: its name,
    // organisation and e-mail address, compared without regard to case and
    // spacing (its phones and addresses only when it has none of these).
    // Exported files mostly carry no UID, and the same card exported again,
    // or downloaded twice, must be known as the card it was.
    static QString contentIdentifier(const AddressBookPerson &person);

private:
    QString m_folder;
};

} // namespace platform
