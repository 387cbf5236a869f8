/*
 * Lists the people of an address book made of vCard files, narrows them by group and search text,
 * and makes clients of the selected ones. prepareForShowing reads groups and people into
 * m_abGroups and m_people; a change of group or search text runs updateContacts, which picks
 * m_contacts from that copy without reading the files again. Row n of the table stands for entry n
 * of m_contacts, and importClicked relies on this to turn rows back into people. Closing goes
 * through closeEvent, which clears m_prepared so that the next showing reads the book afresh.
 */
#include "screens/clients/QVClientImportWindow.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QShowEvent>
#include <QTreeWidget>
#include <algorithm>

#include "app/QVDocument.h"
#include "app/QVGlobal.h"
#include "app/QVGroupsController.h"
#include "kit/ZVGraphics.h"
#include "model/QVClient.h"
#include "model/QVDatabase.h"
#include "model/QVPreferences.h"
#include "platform/foundation/StringTable.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/OpenPanel.h"
#include "platform/graphics/Image.h"
#include "platform/ui/View.h"
#include "screens/clients/QVClientsController.h"

using platform::AddressBook;
using platform::AddressBookPerson;

namespace {

// Gives an empty image for data that is missing, too large or not decodable, so the caller needs
// just one isNull test.
platform::Image pictureFromData(const QByteArray &data)
{
    if (data.isEmpty() || data.size() > QVClientImportWindow::MaxPictureBytes)
        return platform::Image();
    QBuffer buffer;
    // QBuffer takes new data only while it is closed, so this comes before open.
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The reader takes the size from the header without decoding the pixels. A small file can
    // declare a huge picture, and checking first avoids allocating memory for it. A format that
    // does not tell its size is refused as well.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > QVClientImportWindow::MaxPictureSide
        || size.height() > QVClientImportWindow::MaxPictureSide)
        return platform::Image();
    const QImage image = reader.read();
    return image.isNull() ? platform::Image() : platform::Image::fromQImage(image);
}

} // namespace

QVClientImportWindow::QVClientImportWindow(const QRectF &contentRect)
    : platform::Window(contentRect, Titled | Closable)
{
    setTitle(platform::localized(QStringLiteral("Import Clients")));
    platform::View *content = contentView();
    const QRectF b = contentRect;
    m_filter = new QLineEdit(content);
    m_filter->setPlaceholderText(platform::localized(QStringLiteral("Search")));
    // Positions count from the right edge with a margin of 16. At a width of 600 the search field
    // runs from 384 to 584, Cancel from 384 to 480 and Import from 488 to 584.
    m_filter->setGeometry(QRect(int(b.width()) - 216, 12, 200, 24));
    connect(m_filter, &QLineEdit::textChanged, this, [this] { filterChanged(nullptr); });

    m_groupsOutlineView = new QTreeWidget(content);
    m_groupsOutlineView->setHeaderHidden(true);
    m_groupsOutlineView->setGeometry(QRect(16, 48, 170, int(b.height()) - 100));
    connect(m_groupsOutlineView, &QTreeWidget::itemSelectionChanged, this, [this] {
        // While prepareForShowing rebuilds the tree, m_updating holds this back, since groups and
        // people may not match yet.
        if (!m_updating)
            updateContacts();
    });

    m_contactsTable = new QListWidget(content);
    m_contactsTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_contactsTable->setGeometry(QRect(196, 48, int(b.width()) - 212, int(b.height()) - 100));
    connect(m_contactsTable, &QListWidget::itemSelectionChanged, this, [this] { updateImportButton(); });

    m_cancelButton = new QPushButton(platform::localized(QStringLiteral("Cancel")), content);
    m_cancelButton->setGeometry(QRect(int(b.width()) - 216, int(b.height()) - 40, 96, 28));
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { cancelClicked(nullptr); });
    // The window's Cancel: Escape presses it.
    m_cancelButton->setShortcut(QKeySequence(Qt::Key_Escape));
    m_importButton = new QPushButton(platform::localized(QStringLiteral("Import")), content);
    m_importButton->setGeometry(QRect(int(b.width()) - 112, int(b.height()) - 40, 96, 28));
    m_importButton->setDefault(true);
    connect(m_importButton, &QPushButton::clicked, this, [this] { importClicked(nullptr); });

    // Cards may lie anywhere: the window says where it reads them and lets
    // the user point it elsewhere.
    m_locationLabel = new QLabel(content);
    m_locationLabel->setGeometry(QRect(16, 12, int(b.width()) - 248, 24));
    // Paths and file names appear in this label and the two below. Qt would otherwise guess the
    // format and could take a name containing tags for rich text.
    m_locationLabel->setTextFormat(Qt::PlainText);
    m_chooseButton = new QPushButton(platform::localized(QStringLiteral("Choose…")), content);
    m_chooseButton->setGeometry(QRect(16, int(b.height()) - 40, 96, 28));
    // In a Qt dialog an auto-default button takes over the Return key while it has the focus. With
    // this off, Return stays with Import.
    m_chooseButton->setAutoDefault(false);
    connect(m_chooseButton, &QPushButton::clicked, this, [this] { chooseClicked(nullptr); });
    m_nothingFoundLabel = new QLabel(content);
    m_nothingFoundLabel->setGeometry(QRect(212, 64, int(b.width()) - 244, int(b.height()) - 132));
    m_nothingFoundLabel->setTextFormat(Qt::PlainText);
    m_nothingFoundLabel->setWordWrap(true);
    m_nothingFoundLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The label lies over the contacts table; clicks pass through it to the list.
    m_nothingFoundLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_nothingFoundLabel->hide();
    m_omissionsLabel = new QLabel(content);
    m_omissionsLabel->setTextFormat(Qt::PlainText);
    m_omissionsLabel->setWordWrap(true);
    m_omissionsLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_omissionsLabel->hide();
    layOutLists();
    updateImportButton();
}

void QVClientImportWindow::layOutLists()
{
    const QRectF b = contentView()->bounds();
    // Two lines of the note fit between the lists and the buttons.
    const int noteHeight = omissionsText().isEmpty() ? 0 : 36;
    // At a height of 400 the lists are 300 high without a note and 264 with one. In the second
    // case they end at 312, the note runs from 316 to 348, and the buttons start at 360.
    const int listHeight = int(b.height()) - 100 - noteHeight;
    m_groupsOutlineView->setGeometry(QRect(16, 48, 170, listHeight));
    m_contactsTable->setGeometry(QRect(196, 48, int(b.width()) - 212, listHeight));
    m_nothingFoundLabel->setGeometry(QRect(212, 64, int(b.width()) - 244, listHeight - 32));
    m_omissionsLabel->setGeometry(QRect(16, 48 + listHeight + 4, int(b.width()) - 32, noteHeight - 4));
}

QVClientImportWindow::~QVClientImportWindow() = default;

const AddressBook &QVClientImportWindow::addressBook() const
{
    // m_book stands in for the shared book while it is set; chooseClicked resets it to null.
    return m_book ? *m_book : AddressBook::sharedAddressBook();
}

QVDocument *QVClientImportWindow::document() const
{
    // The document tied to this window comes first; the controller's is the fallback when there is
    // none.
    if (QVDocument *doc = QVGlobal::documentForWindow(this))
        return doc;
    return m_controller ? m_controller->document() : nullptr;
}

// ---- Names -------------------------------------------------------------------------

QString QVClientImportWindow::fullNameForPerson(const AddressBookPerson &person, int nameOrdering)
{
    // Empty parts are skipped, so a card with one name gets no stray space in either order.
    // Without both names the result is empty, which displayNameForPerson and importPeople test
    // for.
    QStringList parts = {person.firstName, person.lastName};
    if (nameOrdering == AddressBook::LastNameFirstOrdering)
        std::swap(parts[0], parts[1]);
    QString name;
    for (const QString &part : std::as_const(parts)) {
        if (part.isEmpty())
            continue;
        if (!name.isEmpty())
            name.append(u' ');
        name.append(part);
    }
    return name;
}

QString QVClientImportWindow::displayNameForPerson(const AddressBookPerson &person, int nameOrdering)
{
    const QString fullName = fullNameForPerson(person, nameOrdering);
    // The first two tests follow the card's company flag. The next two ignore it and take
    // whichever name exists, so a person's card with just an organisation is listed under that
    // organisation.
    if (person.isCompany && !person.organization.isEmpty())
        return person.organization;
    if (!person.isCompany && !fullName.isEmpty())
        return fullName;
    if (!person.organization.isEmpty())
        return person.organization;
    if (!fullName.isEmpty())
        return fullName;
    // A card that names no one is still told apart by how it is reached.
    return person.emails.isEmpty() ? person.phones.value(0) : person.emails.constFirst();
}

QString QVClientImportWindow::fullNameForPerson(const AddressBookPerson &person) const
{
    // The book's own name order is used, so the names in the list and those stored in new clients
    // are put together alike.
    return fullNameForPerson(person, addressBook().defaultNameOrdering());
}

QString QVClientImportWindow::displayNameForPerson(const AddressBookPerson &person) const
{
    return displayNameForPerson(person, addressBook().defaultNameOrdering());
}

QString QVClientImportWindow::addressForPerson(const AddressBookPerson &person)
{
    if (person.addresses.isEmpty())
        return QString();
    // Further addresses of the card are ignored. Blank parts drop out together with their comma: a
    // card with just a city and a country gives "Paris, France".
    const platform::AddressBookAddress &address = person.addresses.constFirst();
    // Where an address names a state or province, its postal code follows
    // that (New York, NY, 10007); elsewhere the code comes before the city.
    const QStringList order = address.region.trimmed().isEmpty()
        ? QStringList{address.street, address.postalCode, address.city, address.country}
        : QStringList{address.street, address.city, address.region, address.postalCode, address.country};
    QStringList parts;
    for (const QString &part : order)
        if (!part.trimmed().isEmpty())
            parts.append(part);
    return parts.join(QStringLiteral(", "));
}

QString QVClientImportWindow::foldedForSearch(const QString &text)
{
    // Compatibility decomposition splits an accented letter into its base and a combining mark,
    // and the loop drops the mark: "Zoë" becomes "zoe". It also opens ligatures, so "ﬁ" is found
    // as "fi". Search text and names must both pass through here, or an accent on one side would
    // prevent a match.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        const QChar::Category category = c.category();
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
            || category == QChar::Mark_Enclosing)
            continue;
        folded.append(c);
    }
    return folded.toCaseFolded();
}

// ---- Showing -----------------------------------------------------------------------

void QVClientImportWindow::showForWindow(platform::Window *window)
{
    if (window && window != this)
        centerOver(window);
    // Called here rather than left to showEvent; it sets m_prepared, so the show event that
    // follows does not read the book a second time.
    prepareForShowing();
    if (window && window != this)
        window->addChildWindow(this);
    // Qt applies a window's modality when the window is shown, so this has to come before
    // makeKeyAndOrderFront.
    setWindowModality(Qt::ApplicationModal);
    makeKeyAndOrderFront();
    m_filter->setFocus();
}

void QVClientImportWindow::showEvent(QShowEvent *event)
{
    // The application's import command shows the window itself.
    if (!m_prepared)
        prepareForShowing();
    platform::Window::showEvent(event);
}

void QVClientImportWindow::prepareForShowing()
{
    m_prepared = true;
    // Clearing the search field and rebuilding the tree send change signals. The flag keeps them
    // from running updateContacts on half-replaced data; the call at the end does it once.
    m_updating = true;
    m_filter->clear();
    m_abGroups = addressBook().groups();
    // Emptied before the reading, so that omissions from an earlier location do not linger.
    m_omitted.clear();
    m_people = addressBook().people(&m_omitted);
    m_groupsOutlineView->clear();
    auto *root = new QTreeWidgetItem(m_groupsOutlineView, {platform::localized(QStringLiteral("Address Book"))});
    // The rows follow the order of m_abGroups, and selectedGroupRow and updateContacts count on
    // that to find a row's group.
    for (const platform::AddressBookGroup &group : std::as_const(m_abGroups))
        new QTreeWidgetItem(root, {group.name});
    root->setExpanded(true);
    m_groupsOutlineView->setCurrentItem(root);
    // The top row stands for everyone, so a freshly prepared window lists all people not yet
    // imported.
    root->setSelected(true);
    m_updating = false;
    // A long path keeps its start and its file name.
    m_locationLabel->setText(
        m_locationLabel->fontMetrics().elidedText(locationText(), Qt::ElideMiddle, m_locationLabel->width()));
    // The tooltip gives the full path, which the shortened label may have cut.
    m_locationLabel->setToolTip(QDir::toNativeSeparators(addressBook().folder()));
    // Runs after people and omissions are read, because the room for the note depends on both.
    layOutLists();
    const QString omitted = omissionsText();
    m_omissionsLabel->setText(omitted);
    m_omissionsLabel->setToolTip(omitted);
    m_omissionsLabel->setVisible(!omitted.isEmpty());
    updateContacts();
}

namespace {

// A path as the user reads it: the home folder as "~".
QString shownPath(const QString &path)
{
    const QString home = QDir::homePath();
    // Cleaning drops a trailing slash, so the home folder itself compares equal. The slash in the
    // prefix test keeps similar names apart: with the home "/home/me", "/home/me/Cards" becomes
    // "~/Cards" but "/home/melon" stays whole.
    QString shown = QDir::cleanPath(path);
    if (!home.isEmpty() && home != QStringLiteral("/") && (shown == home || shown.startsWith(home + QLatin1Char('/'))))
        shown = QLatin1Char('~') + shown.mid(home.size());
    return QDir::toNativeSeparators(shown);
}

} // namespace

QString QVClientImportWindow::locationText() const
{
    const QString location = addressBook().folder();
    // A location that does not exist is not a file, so it gets the folder wording.
    const QString format = QFileInfo(location).isFile() ? platform::localized(QStringLiteral("Cards from the file “%1”"))
                                                        : platform::localized(QStringLiteral("Cards from the folder “%1”"));
    return format.arg(shownPath(location));
}

QString QVClientImportWindow::omissionSentence(const platform::AddressBookOmission &omission)
{
    const QString name = QFileInfo(omission.path).fileName();
    // There is no default case, so compilers can warn when a new reason has no sentence; an
    // unknown value gives an empty string.
    switch (omission.reason) {
    case platform::AddressBookOmission::TooLarge:
        return platform::localized(QStringLiteral("The file “%1” was not read: it is larger than %2 MB."))
            .arg(name)
            .arg(AddressBook::MaxFileSize / (1024 * 1024));
    case platform::AddressBookOmission::Unreadable:
        return platform::localized(QStringLiteral("The file “%1” could not be opened.")).arg(name);
    case platform::AddressBookOmission::NoCards:
        return platform::localized(QStringLiteral("The file “%1” holds no cards that could be read.")).arg(name);
    case platform::AddressBookOmission::TooManyFiles:
        return platform::localized(QStringLiteral("Only the first %1 vCard files of the folder were read."))
            .arg(AddressBook::MaxFiles);
    case platform::AddressBookOmission::TooManyCards:
        return platform::localized(QStringLiteral("Only the first %1 cards were read.")).arg(AddressBook::MaxPeople);
    }
    return QString();
}

QString QVClientImportWindow::omissionsText() const
{
    // A single file that gave nothing is said over the empty list.
    if (m_people.isEmpty() && QFileInfo(addressBook().folder()).isFile())
        return QString();
    // Without omissions the text is empty, which makes layOutLists reserve no room and
    // prepareForShowing hide the note.
    QStringList sentences;
    for (const platform::AddressBookOmission &omission : m_omitted)
        sentences.append(omissionSentence(omission));
    return sentences.join(QLatin1Char(' '));
}

QString QVClientImportWindow::emptyListText() const
{
    // A search without matches or a group without members gets no message: the list just stays
    // blank.
    if (m_people.isEmpty())
        return nothingFoundText();
    if (m_allImported)
        return platform::localized(QStringLiteral("Every card here is already a client of this document."));
    return QString();
}

QString QVClientImportWindow::nothingFoundText() const
{
    if (!m_people.isEmpty())
        return QString();
    const QString location = addressBook().folder();
    // The cases run from the most specific to the least. A file left out for a reason other than
    // holding no cards gets that reason's sentence. Next come a file without cards, a folder whose
    // vCard files gave nobody, a folder without such files, and finally a location that is neither
    // a file nor a folder. Each message ends with the same hint on what to choose.
    const QFileInfo info(location);
    QString found;
    if (info.isFile() && !m_omitted.isEmpty() && m_omitted.constFirst().reason != platform::AddressBookOmission::NoCards)
        return omissionSentence(m_omitted.constFirst()) + QLatin1Char(' ')
               + platform::localized(QStringLiteral("Choose a vCard file, or a folder of vCard files, exported from your "
                                                    "address book or e-mail program."));
    if (info.isFile())
        found = platform::localized(QStringLiteral("No cards could be read from the file “%1”."));
    else if (!addressBook().files().isEmpty())
        found = platform::localized(QStringLiteral("The vCard files in the folder “%1” hold no cards."));
    else if (info.isDir())
        found = platform::localized(QStringLiteral("There are no vCard files (ending in .vcf or .vcard) in the folder “%1”."));
    else
        found = platform::localized(QStringLiteral("The folder “%1” does not exist."));
    return found.arg(shownPath(location)) + QLatin1Char(' ')
           + platform::localized(QStringLiteral("Choose a vCard file, or a folder of vCard files, exported from your "
                                                "address book or e-mail program."));
}

void QVClientImportWindow::chooseClicked(QObject *)
{
    auto *panel = new platform::OpenPanel(this);
    panel->setMessage(platform::localized(QStringLiteral("Choose a vCard file or a folder of vCard files")));
    panel->setCanChooseDirectories(true);
    panel->setAllowedFileTypes({QStringLiteral("vcf"), QStringLiteral("vcard")});
    const QFileInfo current(addressBook().folder());
    // For a single file the panel opens in the file's folder. If the start folder no longer
    // exists, it opens in the home folder.
    const QString start = current.isFile() ? current.absolutePath() : current.absoluteFilePath();
    panel->setDirectoryUrl(QUrl::fromLocalFile(QFileInfo(start).isDir() ? start : QDir::homePath()));
    // The answer arrives after this method has returned, when the window may be gone, so the
    // callback checks the guarded pointer before it touches the window.
    QPointer<QVClientImportWindow> self(this);
    panel->beginSheetModalForWindow(this, [self, panel](int response) {
        // The address is taken from the panel before the panel is scheduled for deletion. Any
        // answer but OK gives an empty choice and changes nothing.
        const QString chosen = response == platform::SavePanel::OK ? panel->url().toLocalFile() : QString();
        panel->deleteLater();
        if (!self || chosen.isEmpty())
            return;
        // Saved before prepareForShowing, which reads the book again.
        platform::UserDefaults::standardUserDefaults().setObject(QDir::cleanPath(chosen),
                                                                 AddressBook::LocationKey);
        // The choice is for the user's own book, which the window reads from now on.
        self->m_book = nullptr;
        self->prepareForShowing();
    });
}

int QVClientImportWindow::selectedGroupRow() const
{
    // Gives -1 when nothing is selected, 0 for the top row, and n for the group at n - 1 in
    // m_abGroups.
    const QList<QTreeWidgetItem *> selected = m_groupsOutlineView->selectedItems();
    if (selected.isEmpty())
        return -1;
    QTreeWidgetItem *item = selected.constFirst();
    if (!item->parent())
        return 0;
    return item->parent()->indexOfChild(item) + 1;
}

void QVClientImportWindow::selectGroupRow(int row)
{
    // A row without an item, such as -1 or one past the last group, leaves nothing selected, and
    // updateContacts then empties the list.
    QTreeWidgetItem *root = m_groupsOutlineView->topLevelItem(0);
    m_groupsOutlineView->clearSelection();
    QTreeWidgetItem *item = nullptr;
    if (root && row == 0)
        item = root;
    else if (root && row > 0)
        item = root->child(row - 1);
    if (item) {
        m_groupsOutlineView->setCurrentItem(item);
        item->setSelected(true);
    }
    // Called directly because the selection signal may not come when the same row is chosen again.
    updateContacts();
}

void QVClientImportWindow::setFilterText(const QString &text)
{
    m_filter->setText(text);
    // setText sends no signal when the text is unchanged, so the list is refreshed here in any
    // case.
    updateContacts();
}

void QVClientImportWindow::filterChanged(QObject *)
{
    if (!m_updating)
        updateContacts();
}

QStringList QVClientImportWindow::contactNames() const
{
    QStringList names;
    for (const AddressBookPerson &person : m_contacts)
        names.append(displayNameForPerson(person));
    return names;
}

void QVClientImportWindow::updateContacts()
{
    // Rebuilds the list in steps: candidates by group, minus cards already imported, minus those
    // the search text rules out, then sorted by name. Without a selected group it stays empty.
    m_contacts.clear();
    m_allImported = false;
    const int groupRow = selectedGroupRow();
    if (groupRow >= 0) {
        QList<AddressBookPerson> candidates;
        if (groupRow == 0) {
            candidates = m_people;
        } else if (groupRow - 1 < m_abGroups.size()) {
            // Groups name their members by uid; a uid that no loaded person carries is passed
            // over.
            const QStringList members = m_abGroups.at(groupRow - 1).memberUids;
            for (const AddressBookPerson &person : std::as_const(m_people))
                if (members.contains(person.uid))
                    candidates.append(person);
        }
        // A client remembers the uid of the card it came from. Clients with an empty uid are left
        // out, or a card without a uid would count as imported as soon as one of them exists.
        QSet<QString> imported;
        if (QVDocument *doc = document())
            if (QVDatabase *database = doc->database())
                for (QVClient *client : database->getClients())
                    if (!client->abUID().isEmpty())
                        imported.insert(client->abUID());
        const QString filter = foldedForSearch(m_filter->text());
        QList<QPair<QString, AddressBookPerson>> listed;
        // Starts true if there are candidates and falls at the first card not yet imported. That
        // happens before the search test, so a search that finds nothing does not claim that
        // everyone is a client already.
        m_allImported = !candidates.isEmpty();
        for (const AddressBookPerson &person : std::as_const(candidates)) {
            if (imported.contains(person.uid))
                continue;
            m_allImported = false;
            const QString name = displayNameForPerson(person).toLower();
            // The text may match anywhere in the shown name: "OE" finds "Zoë", because both are
            // folded, to "oe" and "zoe".
            if (!filter.isEmpty() && !foldedForSearch(name).contains(filter))
                continue;
            listed.append({name, person});
        }
        // A stable sort keeps people with equal names in the order the book gave them, so the list
        // does not reshuffle between refreshes.
        std::stable_sort(listed.begin(), listed.end(), [](const auto &a, const auto &b) {
            return a.first.compare(b.first, Qt::CaseInsensitive) < 0;
        });
        for (const auto &entry : std::as_const(listed))
            m_contacts.append(entry.second);
    }
    // Refilled in the order of m_contacts, which keeps row and index equal. The selection is lost
    // here, so updateImportButton runs at the end.
    m_contactsTable->clear();
    for (const AddressBookPerson &person : std::as_const(m_contacts))
        m_contactsTable->addItem(displayNameForPerson(person));
    const QString empty = emptyListText();
    m_nothingFoundLabel->setText(empty);
    m_nothingFoundLabel->setVisible(!empty.isEmpty());
    // The label shares its space with the table and has to lie above it to be seen.
    m_nothingFoundLabel->raise();
    updateImportButton();
}

void QVClientImportWindow::selectContactRows(const QList<int> &rows)
{
    m_contactsTable->clearSelection();
    // Rows outside the list have no item and are skipped.
    for (int row : rows)
        if (QListWidgetItem *item = m_contactsTable->item(row))
            item->setSelected(true);
    updateImportButton();
}

bool QVClientImportWindow::isImportEnabled() const
{
    return m_importButton->isEnabled();
}

void QVClientImportWindow::updateImportButton()
{
    m_importButton->setEnabled(!m_contactsTable->selectedItems().isEmpty());
}

// ---- Importing -----------------------------------------------------------------------

QList<QVClient *> QVClientImportWindow::importPeople(const QList<AddressBookPerson> &people)
{
    // Returns the new clients in the order of the people given. Without a database the result is
    // empty, and a client that cannot be created is left out.
    QList<QVClient *> made;
    QVDocument *doc = document();
    QVDatabase *database = doc ? doc->database() : nullptr;
    if (!database)
        return made;
    QVPreferences *preferences = database->getPreferences();
    // Missing preferences and an unset value both count as no.
    const bool asCompanies = preferences && preferences->newClientAsCompany().value_or(false);
    for (const AddressBookPerson &person : people) {
        QVClient *client = database->createClient();
        if (!client)
            continue;
        // This uid is what updateContacts compares later to leave the card out of the list.
        client->setAbUID(person.uid);
        // A card without names shows as what reaches it rather than as a blank row.
        const QString fullName = fullNameForPerson(person);
        // A card with nothing but an e-mail address gets that address as its full name. With an
        // organisation but no personal name the full name stays empty, since the company value
        // names the client.
        client->setFullNameValue(fullName.isEmpty() && person.organization.trimmed().isEmpty()
                                     ? displayNameForPerson(person)
                                     : fullName);
        client->setCompanyValue(person.organization);
        // A card that names an organisation is one when the document makes
        // new clients companies.
        client->setIsCompanyValue(person.isCompany || (asCompanies && !person.organization.trimmed().isEmpty()));
        // The photo is emptied first, so a card without a usable picture leaves the client without
        // one.
        client->setPhotoValue(platform::Image());
        const platform::Image picture = pictureFromData(person.imageData);
        if (!picture.isNull())
            client->setPhotoValue(ZVGraphics::resizeImage(picture, QSizeF(60, 60)));
        // Of several e-mail addresses, phone numbers or postal addresses, the first is taken; a
        // missing one leaves the client's field as createClient set it.
        if (!person.emails.isEmpty())
            client->setEmailValue(person.emails.constFirst());
        if (!person.phones.isEmpty())
            client->setPhoneValue(person.phones.constFirst());
        if (!person.addresses.isEmpty())
            client->setAddressValue(addressForPerson(person));
        made.append(client);
    }
    return made;
}

void QVClientImportWindow::importClicked(QObject *)
{
    QPointer<QVClientImportWindow> self(this);
    QVDocument *doc = document();
    QPointer<QVDocument> docGuard(doc);
    QList<int> rows;
    for (QListWidgetItem *item : m_contactsTable->selectedItems())
        rows.append(m_contactsTable->row(item));
    // selectedItems promises no order, so sorting makes the clients arise in the order the list
    // shows.
    std::sort(rows.begin(), rows.end());
    // The people are copied before anything else runs, because updateContacts below empties
    // m_contacts.
    QList<AddressBookPerson> people;
    for (int row : std::as_const(rows))
        if (row >= 0 && row < m_contacts.size())
            people.append(m_contacts.at(row));
    // Clearing the selection also disables Import through updateImportButton, so the same rows
    // cannot be imported by a second press.
    m_contactsTable->clearSelection();
    const QList<QVClient *> made = importPeople(people);
    if (docGuard && docGuard->groupsController())
        docGuard->groupsController()->reload();
    // Reloading the groups runs other code; if the window is gone after it, no member may be
    // touched any more.
    if (!self)
        return;
    // The cards just imported drop out of the list, as their uids now belong to clients.
    updateContacts();
    if (docGuard && docGuard->groupsController())
        docGuard->groupsController()->selectClients();
    // The document is checked before each call, since the one before may have closed it. The new
    // clients are selected last, after the groups have been reloaded and switched to clients.
    if (docGuard && docGuard->clientsController())
        docGuard->clientsController()->selectClients(made);
    if (self)
        closeWindow();
}

void QVClientImportWindow::cancelClicked(QObject *)
{
    closeWindow();
}

void QVClientImportWindow::closeWindow()
{
    // Cancel, Escape and the end of an import close the window as its close
    // button and the Close command do: one path puts it away.
    close();
}

void QVClientImportWindow::closeEvent(QCloseEvent *event)
{
    // The base class decides first. If it refuses, the window stays open and keeps its parent, its
    // modality and its prepared data.
    platform::Window::closeEvent(event);
    if (!event->isAccepted())
        return;
    // Undoes the addChildWindow of showForWindow; a window shown without a parent has nothing to
    // undo.
    if (platform::Window *parent = parentWindow())
        parent->removeChildWindow(this);
    orderOut();
    // Once hidden: a shown window keeps the modality it was shown with.
    setWindowModality(Qt::NonModal);
    // Makes the next showing read the address book again, with cleared search text and the top row
    // selected.
    m_prepared = false;
}
