#include "platform/ui/Document.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PrivateTemp.h"
#include "platform/foundation/StringTable.h"
#include "platform/foundation/WorkPool.h"
#include "platform/store/Connection.h"
#include "platform/store/Context.h"
#include "platform/store/StorePreparation.h"
#include "platform/store/Statement.h"
#include "platform/store/StoreRepair.h"
#include "platform/store/StoreValues.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/ManagedObject.h"
#include "platform/ui/StoreRepairPanel.h"
#include "platform/ui/StoreWorkPanel.h"
#include "platform/store/UndoManager.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/CopiesUnderWay.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/InPlaceEditor.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <QScopeGuard>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>
#include <dirent.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform {

const QString Document::FileIsOpenDomain = QStringLiteral("FileIsOpen");

namespace {

// The longest a shown document's check waits for its window's first paint.
constexpr int IntegrityCheckHoldMilliseconds = 2000;
// How soon a look put off (the opening's check of every page not answered
// yet, another program's write under way) is taken again.
constexpr int LookAgainMilliseconds = 50;
// A look that met another program's write under way waits for its lock a
// moment each time: while a long write lasts, the window answers most of
// the time in between.
constexpr int WriteUnderWayLookMilliseconds = 250;
// Our own background readers (the totals' pass, the read-ahead, the
// opening's check) hold their state for a few pages only: a fold that needs
// them gone looks again for this long.
constexpr qint64 OwnReadersLetGoMilliseconds = 40;
// A revert opens the file now at the path, and its index beside it: a
// connection of ours still on that index for the file replaced would share
// its locks (they are the process's, one set for all its descriptors of
// the index) and drop them as it closes. The revert waits longer for a
// reader of ours on another thread (a total being worked out) to let go.
constexpr qint64 RevertWaitsForOwnReadersMilliseconds = 2000;
// How long the question about another file at the path waits for readers
// of ours to let go of the log beside it (see lookAtFileOnDisk).
constexpr qint64 QuestionWaitsForOwnReadersMilliseconds = 1500;
// A save waits for another program's write until it lets go or the user
// cancels: a save given up by a clock would be said to have failed while
// the program that held it up may let go a moment later.
constexpr int WriteWaitWithoutLimit = -1;

QString canonical(const QUrl &url)
{
    if (!url.isLocalFile())
        return QString();
    const QString path = url.toLocalFile();
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return resolved.isEmpty() ? QFileInfo(path).absoluteFilePath() : resolved;
}

QString newUntitledPath()
{
    return PrivateTemp::filePath(
        QStringLiteral("untitled-%1.billwright").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
}

QDateTime modificationDateOf(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() ? info.lastModified() : QDateTime();
}

// Where the process's open file of that device and inode is now, as the
// kernel names it (" (deleted)" after it when unlinked); empty when none is
// open. Each descriptor is looked at through its link in /proc, which opens
// nothing: closing a descriptor of the document would drop SQLite's locks.
QString openFileLocation(quint64 device, quint64 inode)
{
    QString found;
    DIR *listing = ::opendir("/proc/self/fd");
    if (!listing)
        return found;
    while (const dirent *each = ::readdir(listing)) {
        if (each->d_name[0] == '.')
            continue;
        const QByteArray link = QByteArrayLiteral("/proc/self/fd/") + each->d_name;
        struct stat info = {};
        if (::stat(link.constData(), &info) != 0 || !S_ISREG(info.st_mode) || quint64(info.st_dev) != device
            || quint64(info.st_ino) != inode)
            continue;
        char target[4096];
        const ssize_t length = ::readlink(link.constData(), target, sizeof target - 1);
        if (length > 0) {
            found = QFile::decodeName(QByteArray(target, int(length)));
            break;
        }
    }
    ::closedir(listing);
    return found;
}

// What is up over the windows for a moment without the keyboard (a list
// under a field, a calendar, a cover) goes before a question about the
// document is asked over them: it would stay drawn over the question,
// showing a state the answer may take away.
void closePopUpsBeforeAsking()
{
    for (int open = 0; open < 16; ++open) {
        QWidget *menu = QApplication::activePopupWidget();
        if (!menu)
            break;
        menu->close();
    }
    QList<QPointer<Window>> shown;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<Window *>(widget); window && window->isVisible() && window->isTransient()
            && !window->canBecomeKeyWindow() && (window->kind() == Window::Kind::PopUp || window->ownerView()))
            shown.append(window);
    for (const QPointer<Window> &window : std::as_const(shown))
        if (window && window->isVisible())
            window->closeForAnotherState();
}

// After the typing was ended for a copy or a revert: the keyboard goes back
// to `focused` (a field of the window), as a click into it puts it, when
// ending the typing left the window's keyboard nowhere.
void giveKeyboardBack(QWidget *focused)
{
    if (!focused || !focused->isVisible() || !focused->isEnabled() || focused->window()->focusWidget() == focused)
        return;
    if (QWidget *now = focused->window()->focusWidget(); now && now != focused->window())
        return;
    Window *window = qobject_cast<Window *>(focused->window());
    QPointer<QWidget> guard(focused);
    for (QWidget *each = focused; window && each && each != window; each = each->parentWidget())
        if (auto *view = dynamic_cast<View *>(each); view && view->acceptsFirstResponder()) {
            if (window->firstResponder() != view)
                window->makeFirstResponder(view);
            break;
        }
    // In a window not active yet (the panel in front of it goes), the
    // keyboard is there as the window comes back.
    if (guard && guard->window()->focusWidget() != guard)
        guard->setFocus(Qt::OtherFocusReason);
}

} // namespace

Document::Document(std::shared_ptr<const Model> model, QObject *parent) : QObject(parent), m_model(std::move(model))
{
    m_autosaveTimer.setSingleShot(true);
    m_autosaveTimer.setInterval(5000);
    connect(&m_autosaveTimer, &QTimer::timeout, this, &Document::autosaveTimerFired);
    m_foldTimer.setSingleShot(true);
    connect(&m_foldTimer, &QTimer::timeout, this, [this] { foldLogIntoFile(m_foldAttempt); });
    connect(&m_watchTimer, &QTimer::timeout, this, &Document::watchFile);
    // Typed text the file lacks shows as an edit from the first key on.
    NotificationCenter::defaultCenter().addObserver(
        this, QString::fromLatin1(InPlaceEditor::typingDidChangeNotification), nullptr,
        [this](const Notification &) {
            if (!m_closed)
                refreshEditedMark();
        });
}

Document::~Document()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    m_autosaveTimer.stop();
    m_foldTimer.stop();
    m_watchTimer.stop();
    if (m_store) {
        m_store->forgetIntegrityNotice();
        m_store->whenDamaged(nullptr, nullptr);
    }
    m_context.reset();
    m_store.reset();
    // Its windows are gone with it: nothing shows the objects let go.
    for (Context::ObjectsLetGo &each : m_objectsLetGo)
        Context::freeMeanwhile(std::move(each));
    m_objectsLetGo.clear();
    removeTemporaryFile();
}

namespace {
std::function<void(Document *, qsizetype)> &objectsLetGoHook()
{
    static std::function<void(Document *, qsizetype)> hook;
    return hook;
}
} // namespace

void Document::setObjectsLetGoHookForTesting(std::function<void(Document *, qsizetype)> hook)
{
    objectsLetGoHook() = std::move(hook);
}

void Document::letGoOfState(std::unique_ptr<Context> context)
{
    // The context goes now, with its connections and observers; its objects
    // stay alive until no view or editor can still reach one. Every change
    // of state passes here, and the windows are refilled or closed by the
    // rest of it (the screens brought back on the new state, the editor of
    // a line closed): the objects are freed only once it is over, from the
    // event loop, after the work that changed the state (a revert, Save As)
    // has ended, and never from inside the gesture that set it going, whose
    // handlers may still hold an object of the state before. A view that
    // keeps one longer (a menu never rebuilt, a list not yet refilled)
    // holds them itself (ObjectsHold): they go with the last hold.
    Context::ObjectsLetGo objects = Context::letGo(std::move(context));
    if (!objects.kept || objects.count == 0)
        return;
    m_objectsLetGo.push_back(std::move(objects));
    if (std::exchange(m_freeLetGoPosted, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_freeLetGoPosted = false;
            freeObjectsLetGo();
        },
        Qt::QueuedConnection);
}

void Document::freeObjectsLetGo()
{
    // Work on the store under way (its wait runs the event loop) is still
    // changing the state: the end of that work frees them (StoreWork).
    if (m_storeWork > 0 || m_objectsLetGo.empty())
        return;
    std::vector<Context::ObjectsLetGo> objects = std::exchange(m_objectsLetGo, {});
    for (Context::ObjectsLetGo &each : objects) {
        if (const auto &hook = objectsLetGoHook())
            hook(this, each.count);
        Context::freeMeanwhile(std::move(each));
    }
}

PersistentStore::Options Document::storeOptions(const QString &path, bool createIfMissing, bool checkMeanwhile)
{
    PersistentStore::Options options;
    options.createIfMissing = createIfMissing;
    // Files come from outside: damage is refused when the file opens, not
    // met halfway through an edit.
    options.verifyIntegrity = true;
    options.checkIntegrityMeanwhile = checkMeanwhile;
    // The flush of a file made now starts once its window has first painted
    // (see showWindows). The check of a file opened starts at once, while
    // its window is built and shown; what the answer means for the window
    // is the opener's (see DocumentController::openDocumentWithContentsOfUrl).
    options.holdIntegrityCheck = createIfMissing;
    // Another copy of the program (of an earlier version, say) may be what
    // has the file open: its log's triggers then stay as they are.
    options.replaceEarlierLogTriggers = !isOpenInAnotherProcess(path);
    // A file we may not write, or one marked immutable, opens for reading
    // only. So does a file whose mode gives nobody write access: the
    // superuser could write it, but its owner plainly meant it to stay.
    const QFileInfo info(path);
    const bool writeProtected =
        info.exists()
        && (!info.isWritable()
            || !(info.permissions() & (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther)));
    // Nothing else makes a file read-only: what another program holds at
    // the moment of the opening is gone a moment later, and a writable file
    // opened read-only for it would refuse every save for the whole
    // session. A lock it holds for a moment is waited out; saves beside its
    // commits go alongside them (new records take keys the file has free).
    if (!createIfMissing && (isFileImmutable(path) || writeProtected))
        options.readOnly = true;
    // A new file is a copy of a pristine one kept in the user's cache, made
    // the first time: far quicker than making every table anew.
    if (createIfMissing) {
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        if (!cache.isEmpty())
            options.newFileTemplateFolder = cache + QStringLiteral("/new-documents");
    }
    return options;
}

void Document::prepareToRead(const QUrl &url, std::function<std::shared_ptr<const Model>()> model)
{
    if (!url.isLocalFile())
        return;
    const QString path = url.toLocalFile();
    StorePreparation::prepare(path, std::move(model), storeOptions(path, false, true));
}

void Document::prepareUntitled(std::function<std::shared_ptr<const Model>()> model)
{
    const QString path = newUntitledPath();
    if (!path.isEmpty())
        StorePreparation::prepareUntitled(path, std::move(model), storeOptions(path, true, false));
}

std::shared_ptr<PersistentStore> Document::openStoreFile(const QString &path, bool createIfMissing, StoreError *error,
                                                         bool checkMeanwhile)
{
    PersistentStore::Options options = storeOptions(path, createIfMissing, checkMeanwhile);
    configureStoreOptions(options);
    if (std::optional<StorePreparation::Opened> prepared = StorePreparation::take(path, m_model, options)) {
        if (!prepared->store && error)
            *error = prepared->error;
        return std::move(prepared->store);
    }
    return PersistentStore::open(path, m_model, options, error);
}

bool Document::openStore(const QString &path, bool createIfMissing, StoreError *error, bool checkMeanwhile,
                         std::shared_ptr<PersistentStore> opened)
{
    std::shared_ptr<PersistentStore> store =
        opened ? std::move(opened) : openStoreFile(path, createIfMissing, error, checkMeanwhile);
    return store && adoptStore(std::move(store), error);
}

bool Document::isOpenInAnotherProcess(const QString &path)
{
    return sqliteLockHeldElsewhere(path, false);
}

bool Document::isWrittenByAnotherProcess(const QString &path)
{
    return sqliteLockHeldElsewhere(path, true);
}

bool Document::sqliteLockHeldElsewhere(const QString &path, bool writerOnly)
{
    // Only the locks SQLite takes count, which are POSIX record locks on
    // bytes of its own: on the file, its pending, reserved and shared bytes
    // (from 1 GiB on, which a file of ours never reaches), and on the log's
    // index (`-shm`), its lock slots and the byte that says it is in use.
    // The lock a backup tool takes on the whole file while it copies it
    // (flock, or a record lock from its first byte) is no writer's.
    constexpr qint64 FileLocksFirst = 0x40000000;
    constexpr qint64 FileLocksLast = FileLocksFirst + 1 + 1 + 510 - 1;
    constexpr qint64 IndexLocksFirst = 120;
    constexpr qint64 IndexLocksLast = 128;
    struct FileId {
        unsigned major;
        unsigned minor;
        quint64 inode;
        qint64 first;
        qint64 last;
    };
    std::vector<FileId> files;
    // The writer's lock is the first of the index's slots, taken for
    // writing for as long as a write transaction lasts.
    constexpr qint64 WriterLock = IndexLocksFirst;
    for (const char *suffix : {"", "-shm"}) {
        if (writerOnly && *suffix == 0)
            continue;
        struct stat info = {};
        const bool index = *suffix != 0;
        if (::stat(QFile::encodeName(path + QLatin1String(suffix)).constData(), &info) == 0 && S_ISREG(info.st_mode))
            files.push_back({unsigned(::major(info.st_dev)), unsigned(::minor(info.st_dev)), quint64(info.st_ino),
                             index ? IndexLocksFirst : FileLocksFirst,
                             writerOnly ? WriterLock : index ? IndexLocksLast : FileLocksLast});
    }
    if (files.empty())
        return false;
    QFile table(QStringLiteral("/proc/locks"));
    if (!table.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const qint64 self = qint64(::getpid());
    // "1: POSIX  ADVISORY  READ 1234 08:02:5678 1073741826 1073742335"; a
    // line with "->" is a request waiting for a lock, not a lock held.
    for (const QByteArray &line : table.readAll().split('\n')) {
        if (line.contains("->"))
            continue;
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 8 || fields[1] != "POSIX" || (writerOnly && fields[3] != "WRITE"))
            continue;
        bool pidOk = false;
        const qint64 pid = fields[4].toLongLong(&pidOk);
        if (!pidOk || pid == self)
            continue;
        const QList<QByteArray> id = fields[5].split(':');
        if (id.size() != 3)
            continue;
        bool ok1 = false, ok2 = false, ok3 = false, ok4 = false, ok5 = false;
        const unsigned major = id[0].toUInt(&ok1, 16);
        const unsigned minor = id[1].toUInt(&ok2, 16);
        const quint64 inode = id[2].toULongLong(&ok3, 10);
        const qint64 first = fields[6].toLongLong(&ok4);
        // "EOF": up to the end of the file, whatever it grows to.
        const qint64 last = fields[7] == "EOF" ? std::numeric_limits<qint64>::max() : fields[7].toLongLong(&ok5);
        if (!ok1 || !ok2 || !ok3 || !ok4 || (!ok5 && fields[7] != "EOF"))
            continue;
        for (const FileId &file : files)
            if (file.major == major && file.minor == minor && file.inode == inode && first >= file.first
                && last <= file.last)
                return true;
    }
    return false;
}

Window *Document::firstWindow() const
{
    for (const QPointer<Window> &each : m_windows)
        if (each)
            return each;
    return nullptr;
}

bool Document::adoptStore(std::shared_ptr<PersistentStore> store, StoreError *error)
{
    // A context made as the file was read again holds the state read, and
    // what was read ahead through it.
    const bool readAlong = m_contextRead && m_contextRead->persistentStore() == store.get();
    std::unique_ptr<Context> context =
        readAlong ? std::move(m_contextRead) : Context::create(store, Context::ConcurrencyType::MainQueue, error);
    if (!context)
        return false;
    // The windows show one state of the file, whatever another program
    // commits meanwhile; the document decides when they take the file's.
    context->setHoldsFileState(true);
    // What the objects gained while Save As took the copy goes in before
    // the windows show them.
    if (m_carrying)
        m_carriedAny = carryChanges(*context, *store, *m_carrying);
    takeStore(std::move(store));
    m_adoptingContextRead = readAlong;
    setManagedObjectContext(std::move(context));
    m_adoptingContextRead = false;
    return true;
}

void Document::takeStore(std::shared_ptr<PersistentStore> store)
{
    m_keepingOwnState = false;
    m_unreadableAtCommits.reset();
    m_outsideChangesPresented = false;
    ++m_storeGeneration;
    m_commitsFolded = 0;
    m_savesHeldByReader = false;
    // A save still awaiting its fold awaits it from the store that opens
    // the same file again (a revert): that store's first fold takes the
    // log in. Another file (Save As) is complete as it was written.
    m_commitsSaved = 0;
    if (!store || store->path() != m_foldAwaitedPath) {
        m_saveAwaitsFold = false;
        m_userChangesAwaitFold = false;
    }
    if (m_store) {
        m_store->forgetIntegrityNotice();
        m_store->whenDamaged(nullptr, nullptr);
    }
    m_store = std::move(store);
    m_damagePresented = false;
    const PersistentStore *damaged = m_store.get();
    m_store->whenDamaged(this, [this, damaged] {
        // Damage found by the opening's check is the opener's to tell (the
        // window closes, or says it); this is damage met afterwards by a read
        // of the file still open (a Save As may have moved on from it
        // meanwhile).
        if (!m_closed && m_store.get() == damaged && m_store->integrityKnown() && m_store->checkedIntact(nullptr))
            presentDamage();
    });
}

void Document::rememberFileIdentity()
{
    struct stat info = {};
    m_fileIdentityKnown = !m_fileUrl.isEmpty() && ::stat(QFile::encodeName(m_fileUrl.toLocalFile()).constData(), &info) == 0;
    m_fileDevice = m_fileIdentityKnown ? quint64(info.st_dev) : 0;
    m_fileInode = m_fileIdentityKnown ? quint64(info.st_ino) : 0;
    m_fileChangeNoticed = false;
    if (std::exchange(m_fileTakenAway, false))
        refreshEditedMark();
}

QString Document::fileIdentity() const
{
    return m_fileIdentityKnown ? QStringLiteral("%1:%2").arg(m_fileDevice).arg(m_fileInode) : QString();
}

QString Document::fileIdentityOf(const QString &path)
{
    struct stat info = {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return QString();
    return QStringLiteral("%1:%2").arg(quint64(info.st_dev)).arg(quint64(info.st_ino));
}

bool Document::isFileGoneOrReplaced() const
{
    const FileChange change = fileChangeOnDisk(nullptr);
    return change == FileChange::Gone || change == FileChange::Replaced;
}

bool Document::isFileGone() const
{
    return fileChangeOnDisk(nullptr) == FileChange::Gone;
}

Document::FileChange Document::fileChangeOnDisk(QString *movedTo) const
{
    if (isUntitled() || !m_fileIdentityKnown || !m_store)
        return FileChange::None;
    struct stat info = {};
    const bool exists = ::stat(QFile::encodeName(m_fileUrl.toLocalFile()).constData(), &info) == 0;
    if (exists && quint64(info.st_dev) == m_fileDevice && quint64(info.st_ino) == m_fileInode)
        return FileChange::None;
    const QString where = openFileLocation(m_fileDevice, m_fileInode);
    if (where.isEmpty() || where.endsWith(QLatin1String(" (deleted)")) || !QFileInfo(where).isAbsolute())
        return exists ? FileChange::Replaced : FileChange::Gone;
    if (movedTo)
        *movedTo = where;
    return FileChange::Moved;
}

bool Document::reconcileWithFileOnDisk(bool ask, StoreError *error)
{
    QString movedTo;
    const FileChange change = fileChangeOnDisk(&movedTo);
    if (change == FileChange::None)
        return true;
    if (change == FileChange::Moved)
        return followMovedFile(movedTo, error);
    if (change == FileChange::Replaced)
        letGoOfFileReplaced(OwnReadersLetGoMilliseconds);
    // Saved or not, nothing of the window's is in the file at the path.
    if (!m_fileTakenAway) {
        m_fileTakenAway = true;
        refreshEditedMark();
    }
    const QString name = displayName();
    const QString refusal = change == FileChange::Replaced
        ? QStringLiteral("The document \"%1\" was replaced by another program; it was not saved.").arg(name)
        : QStringLiteral("The document \"%1\" can no longer be found; it was not saved.").arg(name);
    // Asked once per change unless the user saves or closes: autosave does
    // not nag.
    if (!ask && m_fileChangeNoticed)
        return StoreError::report(error, StoreError::Cancelled, refusal);
    m_fileChangeNoticed = true;
    QPointer<Document> asking(this);
    closePopUpsBeforeAsking();
    if (!asking)
        return StoreError::report(error, StoreError::Cancelled, refusal);
    Alert alert;
    alert.setAlertStyle(Alert::Critical);
    if (change == FileChange::Replaced) {
        alert.setMessageText(localized(QStringLiteral("The document “%1” was replaced by another program.")).arg(name));
        alert.setInformativeText(localized(QStringLiteral(
            "Another program (a sync or backup program, or another copy of Billwright) put a different file in its "
            "place. Keep your version to save it over the other file, save it as a new file and leave the other "
            "file as it is, or revert to the version on disk and lose the changes made here.")));
        alert.addButtonWithTitle(localized(QStringLiteral("Keep My Version")));
        alert.addButtonWithTitle(localized(QStringLiteral("Revert")));
        alert.addButtonWithTitle(localized(QStringLiteral("Save As…")));
    } else {
        alert.setMessageText(localized(QStringLiteral("The document “%1” can no longer be found.")).arg(name));
        alert.setInformativeText(localized(QStringLiteral(
            "It was deleted, or moved to another disk, while it was open. What it held, and the changes made here, "
            "are only in this window now: save it where it was, or somewhere else.")));
        alert.addButtonWithTitle(localized(QStringLiteral("Save Where It Was")));
        alert.addButtonWithTitle(localized(QStringLiteral("Save As…")));
        alert.addButtonWithTitle(localized(QStringLiteral("Cancel")));
    }
    QPointer<Document> self(this);
    const int answer = alert.runModal();
    if (!self)
        return false;
    if (answer == Alert::FirstButtonReturn)
        return writeOwnVersionInPlace(error);
    if (change == FileChange::Replaced && answer == Alert::SecondButtonReturn) {
        StoreError reverting;
        const InPlaceEditor::LettingGoOfTyping lettingGo;
        if (!revertToContentsOfUrl(m_fileUrl, &reverting))
            return StoreError::report(error, reverting.code(), reverting.message());
        return true;
    }
    if ((change == FileChange::Gone && answer == Alert::SecondButtonReturn)
        || (change == FileChange::Replaced && answer == Alert::ThirdButtonReturn)) {
        QTimer::singleShot(0, this, [self] {
            if (self && Application::existing())
                Application::existing()->sendAction("saveAsAction:", nullptr, self);
        });
    }
    // The user has answered: the save panel, or nothing, follows; a second
    // message that the save did not happen would only stand in the way.
    return StoreError::report(error, StoreError::Cancelled, refusal);
}

bool Document::reopenAt(const QString &path, StoreError *error)
{
    releaseStore();
    if (!openStore(path, false, error)) {
        presentError(error ? error->message() : QString());
        return false;
    }
    m_fileUrl = QUrl::fromLocalFile(path);
    m_fileModificationDate = modificationDateOf(path);
    rememberFileIdentity();
    return true;
}

bool Document::followMovedFile(const QString &path, StoreError *error)
{
    if (!commitEditingBeforeSwap(error))
        return false;
    // What is unsaved goes first to the log beside the old name, which the
    // closing connection folds into the file where it is now.
    if (!writeContents(error))
        return false;
    const QString oldPath = m_fileUrl.toLocalFile();
    if (!reopenAt(path, error))
        return false;
    // The emptied log and its index stay by the old name when SQLite could
    // not remove them as the last connection closed; where no file of that
    // name is left, they belong to nothing.
    const QFileInfo oldLog(oldPath + QStringLiteral("-wal"));
    if (!QFileInfo::exists(oldPath) && oldLog.exists() && oldLog.size() == 0) {
        QFile::remove(oldLog.filePath());
        QFile::remove(oldPath + QStringLiteral("-shm"));
    }
    changesWritten();
    emit fileUrlChanged(m_fileUrl);
    if (m_controller)
        m_controller->noteNewRecentDocumentURL(m_fileUrl);
    return true;
}

void Document::commitEditing()
{
    const QList<QPointer<Window>> windows = m_windows;
    for (const QPointer<Window> &window : windows)
        if (window)
            window->commitEditing();
}

bool Document::commitEditingBeforeSave(StoreError *error, bool givingWayToTyping)
{
    QPointer<Document> self(this);
    const bool all = !givingWayToTyping || !hasEditingUnderWay();
    QList<QPointer<Window>> editing;
    for (Window *window : editingWindows())
        editing.append(window);
    // A window that is not up shows no typing. A save that gives way to
    // typing still takes what makes a new object whole (a new client's
    // name), rather than write it half made.
    for (const QPointer<Window> &window : std::as_const(editing))
        if (window && window->isVisible()) {
            if (all)
                window->commitEditingInPlace();
            else
                window->commitTypingOfNewObjects();
        }
    if (!self)
        return false;
    if (all)
        m_typingHeldBack = false;
    if (m_closed || !m_context)
        return StoreError::report(error, StoreError::CannotOpen, QStringLiteral("The document is closed."));
    // Counted now: the edited mark, and whoever asks next whether there is
    // anything to save, know of it.
    m_context->processPendingChanges();
    if (self && m_context)
        settleWorkedOutValues();
    return self && m_context;
}

bool Document::hasEditingUnderWay() const
{
    const QList<Window *> editing = editingWindows();
    return std::any_of(editing.begin(), editing.end(),
                       [](const Window *window) { return window && window->isVisible() && window->hasEditingUnderWay(); });
}

bool Document::commitEditingBeforeSwap(StoreError *error)
{
    QPointer<Document> self(this);
    // What holds the keyboard in the window the user works in: the
    // window's own place of it, whether the window is active or a panel
    // (Save As's) is still in front of it.
    QPointer<QWidget> focused;
    {
        Window *keyboardWindow = nullptr;
        for (Window *window : editingWindows())
            if (window && window == QApplication::activeWindow())
                keyboardWindow = window;
        if (!keyboardWindow)
            keyboardWindow = firstWindow();
        focused = keyboardWindow ? keyboardWindow->focusWidget() : nullptr;
    }
    m_committingBeforeSwap = true;
    commitEditing();
    if (self)
        m_committingBeforeSwap = false;
    // Ending the typing took the keyboard out of its field, and the window
    // would come back with it nowhere (or in whatever field Qt picks): it
    // goes back at once, before anything else can run, as a click into the
    // field would put it, and the typing goes on there after the copy.
    giveKeyboardBack(focused);
    if (self && m_context) {
        m_context->processPendingChanges();
        settleWorkedOutValues();
    }
    if (!self || !m_context)
        return StoreError::report(error, StoreError::CannotOpen, QStringLiteral("The document is closed."));
    return true;
}

bool Document::writeOwnVersionInPlace(StoreError *error)
{
    // The log beside the path is the other file's now: the window's version
    // goes whole into a file of its own put in its place, as Save As
    // writes it (what is typed taken along), and the document goes on there.
    if (fileChangeOnDisk(nullptr) == FileChange::Replaced) {
        m_writingOwnVersion = true;
        m_placingIntoReplacedFile = true;
        QPointer<Document> self(this);
        const bool saved = saveToUrl(m_fileUrl, SaveOperation::SaveAs, error);
        if (self)
            m_placingIntoReplacedFile = false;
        return saved;
    }
    if (!commitEditingBeforeSwap(error))
        return false;
    const QString path = m_fileUrl.toLocalFile();
    if (!writeContents(error) || !m_store->writeCopyAsRead(path, error) || !reopenAt(path, error))
        return false;
    changesWritten();
    return true;
}

bool Document::isStoreDamaged() const
{
    return m_store && m_store->isDamaged();
}

void Document::presentDamage()
{
    if (m_damagePresented)
        return;
    m_damagePresented = true;
    log(QStringLiteral("ERROR: the document \"%1\" is damaged: some of its data can no longer be read.").arg(displayName()));
    Window *window = firstWindow();
    auto *alert = new Alert(this);
    alert->setAlertStyle(Alert::Critical);
    alert->setMessageText(localized(QStringLiteral("The document “%1” is damaged.")).arg(displayName()));
    alert->setInformativeText(localized(QStringLiteral(
        "Some of its data can no longer be read, so it cannot be saved. Totals that would need what cannot be read "
        "keep the values they had. Choose File > Save As… to save everything that can still be read, with your "
        "changes, to a new file.")));
    alert->addButtonWithTitle(localized(QStringLiteral("OK")));
    alert->beginSheetModalForWindow(window, [alert](int) { alert->deleteLater(); });
}

QString Document::tablesInPlainWords(const QStringList &tables) const
{
    return tables.join(QStringLiteral(", "));
}

QString Document::deletedRowsInPlainWords(const StoreRepair::Result &copied) const
{
    QStringList said;
    if (copied.deletedRowsLeftOut > 0)
        said.append(localized(QStringLiteral("Where the file was damaged, it still held %1 entries of %2 that had been "
                                             "deleted or replaced; they were left out."))
                        .arg(copied.deletedRowsLeftOut)
                        .arg(tablesInPlainWords(copied.tablesWithDeletedRows)));
    if (copied.uncertainRowsKept > 0)
        said.append(localized(QStringLiteral("%1 entries of %2 were kept from where the file was damaged, though they "
                                             "may be ones that had been deleted or replaced."))
                        .arg(copied.uncertainRowsKept)
                        .arg(tablesInPlainWords(copied.tablesWithUncertainRows)));
    return said.join(u' ');
}

void Document::releaseStore(bool meanwhile)
{
    if (m_store) {
        m_store->forgetIntegrityNotice();
        m_store->whenDamaged(nullptr, nullptr);
    }
    setManagedObjectContext(nullptr);
    if (meanwhile) {
        PersistentStore::closeMeanwhile(std::move(m_store));
    } else {
        // A store let go of before (a file read again) closes first: this
        // closing is then the last, and leaves the file whole. Whatever
        // work still holds a share of the store, its connections close
        // here (or are waited for, for a while): nothing of ours is left
        // live beside the file, whatever is put at its path next.
        if (m_store) {
            PersistentStore::waitForClosingsMeanwhile();
            m_store->close();
        }
        m_store.reset();
    }
    ++m_storeGeneration;
    m_savesHeldByReader = false;
}

void Document::removeTemporaryFile()
{
    if (m_temporaryPath.isEmpty())
        return;
    QFile::remove(m_temporaryPath);
    QFile::remove(m_temporaryPath + QStringLiteral("-wal"));
    QFile::remove(m_temporaryPath + QStringLiteral("-shm"));
    m_temporaryPath.clear();
}

bool Document::initUntitledCopyOf(Document &original, StoreError *error)
{
    const QString path = newUntitledPath();
    if (path.isEmpty())
        return StoreError::report(error, StoreError::CannotOpen,
                                  QStringLiteral("No temporary folder for a new document."));
    if (!original.saveToUrl(QUrl::fromLocalFile(path), SaveOperation::SaveTo, error))
        return false;
    m_temporaryPath = path;
    if (!openStore(path, false, error)) {
        removeTemporaryFile();
        return false;
    }
    m_fileUrl = QUrl();
    // A copy is new work: it counts as changed until it is saved.
    m_changeCount = 1;
    m_changesSinceMade = 1;
    refreshEditedMark();
    return true;
}

bool Document::initUntitled(StoreError *error)
{
    PersistentStore::Options options = storeOptions(QString(), true, false);
    configureStoreOptions(options);
    std::shared_ptr<PersistentStore> store;
    if (std::optional<StorePreparation::Opened> prepared = StorePreparation::takeUntitled(m_model, options)) {
        m_temporaryPath = prepared->path;
        store = std::move(prepared->store);
    } else {
        const QString path = newUntitledPath();
        if (path.isEmpty())
            return StoreError::report(error, StoreError::CannotOpen,
                                      QStringLiteral("No temporary folder for a new document."));
        m_temporaryPath = path;
        store = PersistentStore::open(path, m_model, options, error);
    }
    if (!store || !adoptStore(std::move(store), error)) {
        removeTemporaryFile();
        return false;
    }
    m_fileUrl = QUrl();
    m_changeCount = 0;
    m_changesSinceMade = 0;
    refreshEditedMark();
    return true;
}

bool Document::readFromUrl(const QUrl &url, StoreError *error)
{
    if (!url.isLocalFile())
        return StoreError::report(error, StoreError::CannotOpen,
                                  QStringLiteral("\"%1\" is not a local file.").arg(url.toString()));
    const QString path = url.toLocalFile();
    if (!openStore(path, false, error, true))
        return false;
    m_fileUrl = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    m_fileModificationDate = modificationDateOf(path);
    rememberFileIdentity();
    m_changeCount = 0;
    m_changesSinceMade = 0;
    refreshEditedMark();
    // Partial copies that a killed Save As or Save To left beside the file
    // are of no use to anyone.
    removeStaleCopies(path);
    return true;
}

bool Document::integrityKnown() const
{
    return !m_store || m_store->integrityKnown();
}

void Document::whenIntegrityKnown(std::function<void()> then)
{
    if (m_store)
        m_store->whenIntegrityKnown(this, std::move(then));
    else
        QMetaObject::invokeMethod(this, std::move(then), Qt::QueuedConnection);
}

bool Document::checkedIntact(StoreError *error)
{
    return !m_store || m_store->checkedIntact(error);
}

QString Document::displayName() const
{
    if (m_fileUrl.isEmpty()) {
        const QString untitled = localized(QStringLiteral("Untitled"));
        return m_untitledNumber > 1 ? QStringLiteral("%1 %2").arg(untitled).arg(m_untitledNumber) : untitled;
    }
    return QFileInfo(m_fileUrl.toLocalFile()).completeBaseName();
}

void Document::configureStoreOptions(PersistentStore::Options &) const {}

void Document::setManagedObjectContext(std::unique_ptr<Context> context)
{
    NotificationCenter &center = NotificationCenter::defaultCenter();
    if (m_context) {
        center.removeObserver(this, Context::ObjectsDidChangeNotification, m_context.get());
        center.removeObserver(this, Context::DidSaveNotification, m_context.get());
    }
    // The context let go (a revert, Save As, a close) frees its objects
    // on a thread of its own: the window goes on meanwhile.
    letGoOfState(std::exchange(m_context, std::move(context)));
    m_savesGivenUp = false;
    if (m_context) {
        QPointer<Document> self(this);
        m_context->setWriteWait([self](const std::function<bool()> &tryAgain) {
            return self && self->waitForAnotherProgramsWrite(tryAgain);
        });
        center.addObserver(this, Context::ObjectsDidChangeNotification, m_context.get(),
                           [this](const Notification &) { contextChanged(); });
        // A save meets whatever another program committed: the windows then
        // take the file as it is.
        center.addObserver(this, Context::DidSaveNotification, m_context.get(),
                           [this](const Notification &) { lookForOutsideChanges(); });
    }
}

void Document::contextChanged()
{
    if (m_following)
        return;
    const UndoManager *undo = m_context ? m_context->undoManager() : nullptr;
    // Changes processed while undo registration is off are none the user
    // could undo: derived values, view state, what the document is set up
    // with. They go into the file with the next save but leave the edited
    // mark alone; a change of the user's made that way is marked by whoever
    // made it (updateChangeCount).
    if (undo && !undo->isUndoRegistrationEnabled()) {
        m_quietChanges = true;
        if (!m_closed)
            scheduleAutosaving();
        return;
    }
    if (undo && undo->isUndoing())
        updateChangeCount(ChangeType::Undone);
    else if (undo && undo->isRedoing())
        updateChangeCount(ChangeType::Redone);
    else
        updateChangeCount(ChangeType::Done);
}

void Document::updateChangeCount(ChangeType change)
{
    switch (change) {
    case ChangeType::Done:
    case ChangeType::Redone:
        m_savesGivenUp = false;
        ++m_changeCount;
        ++m_changesSinceMade;
        ++m_usersChanges;
        break;
    case ChangeType::Undone:
        m_savesGivenUp = false;
        --m_changeCount;
        --m_changesSinceMade;
        ++m_usersChanges;
        break;
    case ChangeType::Cleared:
        m_changeCount = 0;
        m_changesSinceMade = 0;
        m_quietChanges = false;
        m_typingHeldBack = false;
        break;
    }
    refreshEditedMark();
    if (change != ChangeType::Cleared && !m_closed)
        scheduleAutosaving();
}

bool Document::isDocumentEdited() const
{
    if (isUntitled())
        return m_changesSinceMade != 0 || m_typingHeldBack || hasEditingUnderWay();
    // Saves the file alone lacks yet show as an edit only where they hold
    // the user's own changes (the document's quiet upkeep is no edit of
    // the user's), and only while no other program writes the file: its
    // commits sit in the log beside ours, the file alone lacks them as
    // much, and that program, which folds the log itself, may go on
    // writing for as long as it likes. Ours are as safe there meanwhile.
    const bool heldOutOfFile = (m_savesHeldByReader || saveAwaitsFold()) && m_userChangesAwaitFold
        && !m_savesHeldByWriter;
    return m_changeCount != 0 || m_typingHeldBack || heldOutOfFile || m_fileTakenAway || hasEditingUnderWay();
}

void Document::changesWritten()
{
    m_saveFailurePresented = false;
    if (m_changeCount != 0 || m_typingHeldBack)
        m_userChangesAwaitFold = true;
    m_changeCount = 0;
    m_quietChanges = false;
    // The temporary file of an untitled document is no place the user can
    // come back to: what it holds still counts as changed.
    if (!isUntitled())
        m_changesSinceMade = 0;
    // Every save of the document's file comes here. The save is in the
    // file's log so far: a copy of the file alone (a backup, a sync tool, a
    // mail, a program that ignores the log) lacks it until the log is
    // folded in, and the window shows the document as edited until then.
    // A log that cannot be folded in yet stays safe beside the file, and
    // the fold is tried again until it is in.
    if (!isUntitled() && m_store && !m_closed) {
        // Every write waits for the answer of the opening's check of the
        // file: a store still waiting for it holds no save in its log (the
        // file was just put in place whole, or the closing of the store
        // before folded the save in).
        if (m_store->integrityKnown()) {
            m_saveAwaitsFold = true;
            m_commitsSaved = m_store->commitsMade();
            m_foldAwaitedPath = m_store->path();
        }
        // The save that a follow makes first leaves its fold to the
        // follow's, which runs on a thread of its own.
        if (m_savingToFollow)
            foldLogIntoFile(0);
        else
            foldLogIntoFileNow();
    }
    refreshEditedMark();
}

bool Document::saveAwaitsFold() const
{
    // A damaged file takes no fold: its saves stay in its log, and what the
    // window says of it is the damage.
    return m_saveAwaitsFold && !isStoreDamaged();
}

void Document::noteLogFolded(quint64 commits)
{
    // A fold that began before the last save (its answer may come after a
    // later fold's) does not hold that save.
    m_commitsFolded = std::max(m_commitsFolded, commits);
    if (commits < m_commitsSaved)
        return;
    m_saveAwaitsFold = false;
    m_userChangesAwaitFold = false;
    noteWhoHoldsSaves(false);
    m_savesHeldByReader = false;
    refreshEditedMark();
}

void Document::refreshEditedMark()
{
    const bool edited = isDocumentEdited();
    for (const QPointer<Window> &window : std::as_const(m_windows))
        showEditedMark(window, edited);
    if (edited != m_editedMark) {
        m_editedMark = edited;
        emit documentEditedChanged(edited);
    }
}

bool Document::isFileImmutable() const
{
    return !m_fileUrl.isEmpty() && isFileImmutable(m_fileUrl.toLocalFile());
}

bool Document::isFileImmutable(const QString &path)
{
    if (path.isEmpty())
        return false;
    // Asked of the path, never through a descriptor of our own: closing any
    // descriptor of a file drops every POSIX lock the process holds on it,
    // SQLite's among them, and another program's connection would then take
    // the file for unused and delete the log our saves go to.
    struct statx info = {};
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_STATX_SYNC_AS_STAT, STATX_TYPE, &info) != 0)
        return false;
    return (info.stx_attributes_mask & STATX_ATTR_IMMUTABLE) && (info.stx_attributes & STATX_ATTR_IMMUTABLE);
}

bool Document::isStoreReadOnly() const
{
    return m_store && m_store->isReadOnly();
}

bool Document::isLockedOrInReadOnlyMode() const
{
    return isFileImmutable() || isInViewingMode() || (!m_fileUrl.isEmpty() && isStoreReadOnly());
}

void Document::setAutosaveDelay(int milliseconds)
{
    m_autosaveTimer.setInterval(qMax(0, milliseconds));
}

void Document::scheduleAutosaving()
{
    if (hasUnautosavedChanges())
        m_autosaveTimer.start();
}

void Document::autosaveTimerFired()
{
    // A copy under way (its check runs the event loop) has the store in
    // hand: the autosave comes once it is over.
    if (m_storeWork > 0) {
        m_autosaveTimer.start();
        return;
    }
    autosaveWithImplicitCancellability(true, [this](const StoreError &error) {
        if (error)
            presentSaveError(error, true);
    });
}

void Document::autosaveWithImplicitCancellability(bool cancellable,
                                                  const std::function<void(const StoreError &)> &completion)
{
    StoreError error;
    QPointer<Document> self(this);
    // The timer's autosave leaves a save the user gave up alone; closing
    // and quitting try again (and say what came of it).
    if (!cancellable)
        m_savesGivenUp = false;
    // What is typed counts before anything asks whether there is something
    // to save; the timer's autosave gives way to typing under way.
    const bool open = !m_closed && m_context && commitEditingBeforeSave(nullptr, cancellable);
    bool saving = false;
    // A damaged file takes no save; the user was told, and closing asks. So
    // does quitting for a file replaced or gone (the autosave of a timer
    // asks about it).
    if (open && hasUnautosavedChanges() && !isLockedOrInReadOnlyMode() && !isStoreReadOnly() && !isStoreDamaged()
        && (cancellable || !isFileGoneOrReplaced()) && !m_savesGivenUp) {
        saving = true;
        saveToUrl(m_fileUrl, SaveOperation::Autosave, &error);
    }
    // Typing a save left out keeps the document edited, and a later
    // autosave looks again once it may have ended.
    if (self && open && !m_closed) {
        const bool held = cancellable && (saving || m_typingHeldBack) && hasEditingUnderWay();
        if (held != m_typingHeldBack) {
            m_typingHeldBack = held;
            refreshEditedMark();
        }
        if (held)
            m_autosaveTimer.start();
    }
    if (completion)
        completion(error);
}

bool Document::writeContents(StoreError *error)
{
    if (!m_context)
        return StoreError::report(error, StoreError::CannotOpen, QStringLiteral("The document is closed."));
    m_context->processPendingChanges();
    if (!m_context->hasChanges())
        return true;
    // The store is in hand while the context writes (nothing else looks at
    // it or saves); another program's write is met by the context's wait.
    const StoreWork working(this);
    return m_context->save(error);
}

bool Document::waitForAnotherProgramsWrite(const std::function<bool()> &tryAgain)
{
    const StoreWork working(this);
    const bool ended = StoreWorkPanel::waitFor(
        localized(QStringLiteral("Waiting for another program to finish writing to “%1”…")).arg(displayName()),
        tryAgain, WriteWaitWithoutLimit);
    if (!ended)
        m_savesGivenUp = true;
    return ended;
}

bool Document::validateSaveUrl(const QUrl &url, QString *message) const
{
    if (m_controller) {
        Document *other = m_controller->documentForUrl(url);
        if (other && other != this) {
            if (message)
                *message = localized(
                    QStringLiteral("Another file saved in this location is already opened. Please close it and try again."));
            return false;
        }
    }
    return true;
}

bool Document::saveToUrl(const QUrl &url, SaveOperation operation, StoreError *error)
{
    // Read once: a save the window runs while this one copies is its own.
    const bool ownVersionInPlace = std::exchange(m_writingOwnVersion, false);
    const StoreWork working(this);
    if (!m_context)
        return StoreError::report(error, StoreError::CannotOpen, QStringLiteral("The document is closed."));
    const bool inPlace = !ownVersionInPlace
                         && ((url.isEmpty() && operation != SaveOperation::SaveTo && operation != SaveOperation::SaveAs)
                             || (!m_fileUrl.isEmpty() && canonical(url) == canonical(m_fileUrl)));
    if (!inPlace && !url.isLocalFile())
        return StoreError::report(error, StoreError::CannotOpen,
                                  QStringLiteral("\"%1\" is not a local file.").arg(url.toString()));
    // The user saves again: whatever was given up before is tried anew.
    if (operation != SaveOperation::Autosave)
        m_savesGivenUp = false;
    if (operation != SaveOperation::Autosave && !commitEditingBeforeSave(error))
        return false;
    // Typing the save leaves untold (a value asked about once its typing
    // ends) says why, where it is typed: the user asked for a save, and
    // the title stays edited for it.
    if (operation != SaveOperation::Autosave)
        for (Window *window : editingWindows())
            if (window && window->isVisible() && window->tellWhyTypingWaits())
                break;
    // The file on disk must still be the one open: a save into a file that
    // was replaced, moved or deleted would be seen by nobody.
    if (inPlace && !isUntitled() && !reconcileWithFileOnDisk(operation != SaveOperation::Autosave, error))
        return false;
    if (!m_context)
        return StoreError::report(error, StoreError::CannotOpen, QStringLiteral("The document is closed."));
    QString refusal;
    if (!inPlace && !validateSaveUrl(url, &refusal))
        return StoreError::report(error, StoreError::CannotOpen, refusal);
    // A copy takes what is being typed too (and Save As then moves the
    // document's objects to it).
    if (!inPlace && !commitEditingBeforeSwap(error))
        return false;
    const quint64 usersChangesBefore = m_usersChanges;
    const quint64 changesBefore = m_context->changeSerial();
    const int changeCountBefore = m_changeCount;
    // Which new objects this copy takes is this copy's alone.
    m_insertedInCopy.clear();
    const auto forgetInsertedInCopy = qScopeGuard([this] { m_insertedInCopy.clear(); });

    const QString target = inPlace ? QString() : QFileInfo(url.toLocalFile()).absoluteFilePath();
    if (!inPlace && QFileInfo(target).isDir())
        return StoreError::report(error, StoreError::CannotOpen,
                                  QStringLiteral("\"%1\" is a folder: a document cannot take its name.").arg(target));
    // The tables the copy of a damaged file lacks rows of.
    QStringList lacking;
    m_copyLeftOut.clear();
    // Save As writes the windows' version to the new file whatever the file
    // it came from now holds or refuses: through that file while it holds
    // the state the windows show and takes their changes, else as they show
    // it (the state their context holds, with the changes).
    // Save To (and Duplicate) of a file that no longer reads as ours write
    // the windows' version too: a copy of that file would be refused alike.
    // A file moved, replaced or gone meanwhile no longer reads by its name
    // (whatever the window's checks run meanwhile may do about it): the
    // copy is the window's version too.
    bool ownCopy = !inPlace
                   && ((operation == SaveOperation::SaveAs
                        && (m_context->fileChangedElsewhere() || isStoreReadOnly()
                            || (!isUntitled() && fileChangeOnDisk(nullptr) != FileChange::None)))
                       || (operation == SaveOperation::SaveTo && m_unreadableAtCommits));
    if (!inPlace && isStoreDamaged()) {
        // The damaged file gets no save: the copy is made of what still
        // reads of it, and carries the changes it could not take.
        if (!writeReadableCopy(target, error, &lacking))
            return false;
    } else if (!ownCopy && (!isStoreReadOnly() || m_context->hasChanges())) {
        // Everything goes to the current file first: a copy is taken of it.
        if (isStoreReadOnly())
            return StoreError::report(error, StoreError::ReadOnly,
                                      QStringLiteral("The document \"%1\" cannot be written.").arg(displayName()));
        StoreError refused;
        if (!writeContents(&refused)) {
            if ((operation != SaveOperation::SaveAs && operation != SaveOperation::SaveTo)
                || refused.code() == StoreError::Cancelled || !m_context)
                return StoreError::report(error, refused.code(), refused.message());
            log(QStringLiteral("WARNING: the document \"%1\" took no save (%2); the copy holds the window's version.")
                    .arg(displayName(), refused.message()));
            ownCopy = true;
        }
    }
    if (inPlace) {
        changesWritten();
        m_autosaveTimer.stop();
        if (!m_fileUrl.isEmpty())
            m_fileModificationDate = modificationDateOf(m_fileUrl.toLocalFile());
        // Also a save with nothing to write is a moment the user expects
        // the window to show the file as it is.
        lookForOutsideChanges();
        return true;
    }

    bool foundDamage = false;
    // Save As of the window's version: a copy of the state the context
    // reads, the changes left out, is the context's to go on over.
    bool changesLeftOut = false;
    bool *leaveChangesOut = operation == SaveOperation::SaveAs ? &changesLeftOut : nullptr;
    // Where the file's log ends as the copy is about to be taken, while
    // the context holds the file's state: a copy whose log ends there took
    // no commit of another program's, whatever lands in the file after it.
    // (The log is read before the look, so that a commit landing between
    // the two is seen by the look.)
    qint64 logBeforeCopy = -1;
    if (!ownCopy && !isStoreDamaged() && m_context) {
        logBeforeCopy = m_context->logEndNow().value_or(-1);
        if (m_context->fileChangedElsewhere())
            logBeforeCopy = -1;
    }
    if (!isStoreDamaged()) {
        StoreError copying;
        QPointer<Document> self(this);
        const std::shared_ptr<PersistentStore> store = m_store;
        bool copied =
            ownCopy ? writeCopyAsShown(target, &copying, &lacking, leaveChangesOut)
                    : copyStoreFile(m_store->path(), target, &copying);
        // The window ran while the copy was checked: the document may be
        // gone, or closed.
        if (!self || !m_context)
            return StoreError::report(error, StoreError::Cancelled, QStringLiteral("The document was closed."));
        // A file put at the path meanwhile may be what the copy read, and a
        // file moved away no longer reads by its name: the copy is the
        // window's own version instead.
        if (!ownCopy && m_store == store && fileChangeOnDisk(nullptr) != FileChange::None) {
            log(QStringLiteral("WARNING: the document \"%1\" was moved or replaced while it was copied; the copy holds "
                               "the window's version.")
                    .arg(displayName()));
            ownCopy = true;
            copied = writeCopyAsShown(target, &copying, &lacking, leaveChangesOut);
            if (!self || !m_context)
                return StoreError::report(error, StoreError::Cancelled, QStringLiteral("The document was closed."));
        }
        if (m_store != store)
            return StoreError::report(error, StoreError::CannotOpen, storeChangedWhileCopying());
        if (!copied) {
            if (copying.code() != StoreError::Corrupt)
                return StoreError::report(error, copying.code(), copying.message());
            // Damage the session never read: the file takes no save from
            // now on, and the copy is made of what still reads of it.
            // Whatever comes of it is said once, by the caller.
            m_damagePresented = true;
            m_store->markDamaged();
            log(QStringLiteral("ERROR: %1").arg(copying.message()));
            foundDamage = true;
            if (!writeReadableCopy(target, error, &lacking))
                return false;
        }
    }
    // What the copy lacks is said once it is saved, also when the damage
    // was told before: that the file is damaged did not say what the copy
    // would lose. Damage found by this save is news, and said as such.
    const QString damagedName = displayName();
    const QString leftOut = m_copyLeftOut;
    auto tellWhatIsLacking = [this, foundDamage, &lacking, &damagedName, &target, &leftOut] {
        if (lacking.isEmpty() && leftOut.isEmpty())
            return;
        auto *alert = new Alert(this);
        alert->setAlertStyle(Alert::Critical);
        const QString check = localized(QStringLiteral("Check its invoices, clients and projects before you rely on them."));
        QString lacks =
            lacking.isEmpty()
            ? localized(QStringLiteral("The file “%1” holds everything that could still be read, with your changes."))
                  .arg(QFileInfo(target).fileName())
            : localized(QStringLiteral("The file “%1” holds everything that could still be read, with your changes, but "
                                       "lacks what could not be read of: %2."))
                  .arg(QFileInfo(target).fileName(), tablesInPlainWords(lacking));
        if (!leftOut.isEmpty())
            lacks += u' ' + leftOut;
        lacks += u' ' + check;
        if (foundDamage) {
            alert->setMessageText(localized(QStringLiteral("The document “%1” is damaged.")).arg(damagedName));
            alert->setInformativeText(localized(QStringLiteral("Some of its data could no longer be read.")) + u' '
                                      + lacks);
        } else {
            alert->setMessageText(localized(QStringLiteral("Some data of “%1” could not be read.")).arg(damagedName));
            alert->setInformativeText(lacks);
        }
        alert->addButtonWithTitle(localized(QStringLiteral("OK")));
        Window *window = firstWindow();
        alert->beginSheetModalForWindow(window, [alert](int) { alert->deleteLater(); });
    };
    if (operation == SaveOperation::SaveTo) {
        tellWhatIsLacking();
        return true;
    }
    // The document now stands at the copy, by either way of getting there.
    auto nowAtTheCopy = [this, &tellWhatIsLacking] {
        m_autosaveTimer.stop();
        emit fileUrlChanged(m_fileUrl);
        if (m_controller)
            m_controller->noteNewRecentDocumentURL(m_fileUrl);
        tellWhatIsLacking();
    };

    // Save As: the document now is the copy. What was typed meanwhile goes
    // into the objects, and what they gained meanwhile (the window answered
    // while the copy was taken and checked) goes on in the copy's context.
    if (hasEditingUnderWay() && !commitEditingBeforeSave(error))
        return false;
    if (m_context) {
        m_context->processPendingChanges();
        settleWorkedOutValues();
    }
    if (!m_context)
        return StoreError::report(error, StoreError::CannotOpen, QStringLiteral("The document is closed."));
    // A copy of the file with every change of the context's in is the
    // state the context reads: the context goes on over it, with its undo
    // steps. Another program's commit that landed in the file after the
    // copy was taken (while it was checked, say) is no part of the copy:
    // it stays in the file the document leaves. One the copy took before
    // is news of the copy's, as a commit to the file the document reads
    // is: its rows are followed into the objects, and the next save checks
    // the changes and the new records' keys against them (never writing a
    // record of ours over one of that program's).
    // (A copy of the window's own version, or of what still reads of a
    // damaged file, holds the changes the context has not saved: those
    // copies are read into a context of their own, carrying over what
    // changed meanwhile.)
    if (!ownCopy && !isStoreDamaged()) {
        const bool othersInCopy = m_context->fileChangedElsewhere()
            && (logBeforeCopy < 0 || Context::logEndOf(target).value_or(-1) != logBeforeCopy);
        if (!moveContextToCopy(target, error, othersInCopy))
            return false;
        // A document made with New leaves its temporary file behind.
        removeTemporaryFile();
        // What the user changed meanwhile is not in the copy yet: the next
        // save writes it, and the document shows edited until then.
        // Changes made with undo registration off are saved with it but
        // are no edit of the user's.
        const int meanwhile = m_changeCount - changeCountBefore;
        updateChangeCount(ChangeType::Cleared);
        m_changeCount = meanwhile;
        m_changesSinceMade = meanwhile;
        m_quietChanges = meanwhile == 0 && m_context && m_context->hasChanges();
        refreshEditedMark();
        nowAtTheCopy();
        return true;
    }
    if (ownCopy && changesLeftOut) {
        // The copy is the state the context reads, whatever the file now
        // holds of another program's or refused: the context goes on over
        // it with its undo steps, and its changes (those made while the
        // copy was checked too) go in by a save of its own, which nothing
        // of another program's can meet in a file just made.
        if (!moveContextToCopy(target, error, false))
            return false;
        removeTemporaryFile();
        const int unsaved = m_changeCount;
        const bool quiet = m_quietChanges;
        StoreError saving;
        const bool saved = writeContents(&saving);
        updateChangeCount(ChangeType::Cleared);
        if (saved) {
            changesWritten();
        } else {
            // The changes stay the window's, unsaved, for the next save.
            m_changeCount = unsaved;
            m_changesSinceMade = unsaved;
            m_quietChanges = quiet || (unsaved == 0 && m_context && m_context->hasChanges());
        }
        refreshEditedMark();
        nowAtTheCopy();
        return saved || StoreError::report(error, saving.code(), saving.message());
    }
    const std::vector<CarriedObject> carried = changesToCarry(changesBefore);
    const bool usersChangesMeanwhile = m_usersChanges != usersChangesBefore;
    const QString oldTemporary = m_temporaryPath;
    m_carrying = &carried;
    m_carriedAny = false;
    const bool moved = moveToCopy(target, error);
    m_carrying = nullptr;
    if (!moved)
        return false;
    const bool carriedAny = std::exchange(m_carriedAny, false);
    m_temporaryPath = oldTemporary;
    removeTemporaryFile();
    updateChangeCount(ChangeType::Cleared);
    if (carriedAny) {
        // Not in the copy yet: the next save writes them, and a change of
        // the user's shows the document edited until then.
        if (usersChangesMeanwhile)
            updateChangeCount(ChangeType::Done);
        else
            m_quietChanges = true;
    }
    nowAtTheCopy();
    return true;
}

void Document::foldLogIntoFile(int attempt)
{
    m_foldTimer.stop();
    if (!m_store || m_closed)
        return;
    // Nothing goes into the file before the opening's check of every page
    // has answered, and the window does not wait for that answer either.
    if (!m_store->integrityKnown()) {
        m_foldAttempt = attempt;
        m_foldTimer.start(100);
        return;
    }
    // One fold at a time: one asked for meanwhile comes once it is done,
    // and folds what the saves made since added to the log.
    if (m_foldUnderWay) {
        m_foldAgain = true;
        return;
    }
    // Copying the log's pages into the file and flushing it to the disk
    // takes as long as the log is long (the first fold of a session meets
    // the opening's writes too): it runs on a thread of its own, and the
    // window goes on answering. It never waits for readers either: what a
    // reader still needs goes in at a later attempt.
    m_foldUnderWay = true;
    m_foldAgain = false;
    const quint64 commits = m_store->commitsMade();
    const quint64 generation = m_storeGeneration;
    QPointer<Document> self(this);
    m_store->checkpointMeanwhile(this, [self, commits, generation, attempt](bool folded, const StoreError &busy) {
        if (self)
            self->logFolded(generation, commits, attempt, folded, busy);
    });
}

void Document::logFolded(quint64 generation, quint64 commits, int attempt, bool folded, const StoreError &busy)
{
    m_foldUnderWay = false;
    // Another store now (a Save As, a revert): its own folds are its own.
    if (!m_store || m_closed || generation != m_storeGeneration) {
        if (std::exchange(m_foldAgain, false) && m_store && !m_closed)
            foldLogIntoFile(0);
        return;
    }
    if (folded) {
        noteLogFolded(commits);
        if (std::exchange(m_foldAgain, false))
            foldLogIntoFile(0);
        return;
    }
    m_foldAgain = false;
    // The path names another file now (moved, replaced or deleted under the
    // window): nothing went into it, and trying again soon changes nothing.
    // The window tells the user as it does for any such file, at the next
    // save or activation; the watch asks for the fold again meanwhile.
    if (busy.code() == StoreError::ChangedElsewhere)
        return;
    // Held by another program, the file alone lacks what the window shows:
    // the window says so until it has let go.
    if (!m_savesHeldByReader && isOpenInAnotherProcess(m_store->path()))
        noteSavesHeldByReader(true);
    noteWhoHoldsSaves(m_savesHeldByReader);
    // A reader of this thread holds an older state until the event loop
    // runs again, another program's (a backup tool, the sqlite3 shell) for
    // as long as it likes: soon at first, then once a second for as long as
    // the log holds saves the file lacks, whatever the user does meanwhile.
    constexpr int QuickAttempts = 20;
    if (attempt + 1 == QuickAttempts)
        log(QStringLiteral("WARNING: %1 It goes into the file once the program reading the file lets go.")
                .arg(busy.message()));
    m_foldAttempt = attempt + 1;
    m_foldTimer.start(m_foldAttempt < QuickAttempts ? 100 : 1000);
}

void Document::foldLogMeanwhile()
{
    // As the watch asks for it: one waiting to be tried again keeps its
    // own time, and one under way folds again once it is done.
    if (!m_closed && m_store && !isUntitled() && !m_foldTimer.isActive() && m_store->integrityKnown()
        && m_store->commitsMade() != m_commitsFolded)
        foldLogIntoFile(0);
}

void Document::foldLogIntoFileNow()
{
    // A save's own fold: the file alone holds the save once it returns (a
    // fold under way on its thread is waited for). What a reader holds
    // back goes in at later attempts, made as foldLogIntoFile makes them.
    m_foldTimer.stop();
    if (!m_store || m_closed)
        return;
    // Nothing goes into the file before the opening's check of every page
    // has answered, and the window does not wait for that answer either.
    if (!m_store->integrityKnown()) {
        m_foldAttempt = 0;
        m_foldTimer.start(100);
        return;
    }
    StoreError busy;
    const quint64 commits = m_store->commitsMade();
    if (foldOwnReadersLetGo(&busy)) {
        noteLogFolded(commits);
        return;
    }
    // The file alone lacks the save, whoever holds it back (another
    // program, or a reader of our own that has not let go yet): the window
    // shows the document as edited until a later attempt has folded it in.
    noteSavesHeldByReader(true);
    noteWhoHoldsSaves(m_savesHeldByReader);
    m_foldAttempt = 1;
    m_foldTimer.start(100);
}

bool Document::foldOwnReadersLetGo(StoreError *busy)
{
    if (m_store->checkpoint(busy))
        return true;
    // Another program's reader lets go whenever it likes: never waited for.
    // Our own background readers (the totals' pass, the read-ahead, the
    // opening's check) hold their state for a few pages only: the save
    // looks again for a short while, so that the window rarely shows the
    // document edited after a save for their sake.
    if (isOpenInAnotherProcess(m_store->path()))
        return false;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < OwnReadersLetGoMilliseconds) {
        QThread::msleep(2);
        if (m_store->checkpoint(busy))
            return true;
    }
    return false;
}

bool Document::savesWaitForReader()
{
    // Nothing goes into a file whose check has not answered yet.
    if (m_closed || !m_store || isUntitled() || !m_store->integrityKnown())
        return false;
    const quint64 commits = m_store->commitsMade();
    if (m_store->checkpoint(nullptr)) {
        noteLogFolded(commits);
        return false;
    }
    // Only another program holding the file keeps saves out of it for long.
    const bool held = isOpenInAnotherProcess(m_store->path());
    noteSavesHeldByReader(held);
    noteWhoHoldsSaves(held);
    return held;
}

void Document::takeFileStateBeforeGoing()
{
    // A save or revert under way takes the file's state itself once over.
    if (m_closed || !m_context || m_storeWork > 0 || !m_context->fileChangedElsewhere())
        return;
    actOnOutsideChanges();
}

void Document::noteWhoHoldsSaves(bool held)
{
    // Another program's commits in the time the saves wait (the file's log
    // changed, and not by a save of ours), or its write under way: it
    // writes, whether or not it also reads. Looked at from the outside, so
    // that the look holds no state of the file that would keep the saves
    // out itself.
    std::optional<LogLook> look;
    if (held && m_store) {
        const QFileInfo log(m_store->path() + QStringLiteral("-wal"));
        look = LogLook{log.size(), log.lastModified(), m_store->commitsMade()};
    }
    const bool logMoved = look && m_lastLogLook && m_lastLogLook->commits == look->commits
        && (m_lastLogLook->size != look->size || m_lastLogLook->modified != look->modified);
    // Seen writing a moment ago counts as writing still: between two looks
    // close together (or around a save of ours) its commits may not show,
    // and the edited mark would flicker with each look.
    constexpr int WriterSeenMilliseconds = 3000;
    const bool seenNow = held && m_store && (logMoved || isWrittenByAnotherProcess(m_store->path()));
    if (seenNow)
        m_writerSeen.start();
    else if (!held)
        m_writerSeen.invalidate();
    const bool writer = seenNow || (held && m_writerSeen.isValid() && m_writerSeen.elapsed() < WriterSeenMilliseconds);
    m_lastLogLook = look;
    if (writer != m_savesHeldByWriter) {
        m_savesHeldByWriter = writer;
        refreshEditedMark();
    }
}

void Document::noteSavesHeldByReader(bool held)
{
    if (held == m_savesHeldByReader)
        return;
    m_savesHeldByReader = held;
    refreshEditedMark();
}

std::vector<std::shared_ptr<const Model>> Document::readableModels() const
{
    PersistentStore::Options options;
    configureStoreOptions(options);
    std::vector<std::shared_ptr<const Model>> models{m_model};
    for (auto it = options.olderModels.rbegin(); it != options.olderModels.rend(); ++it)
        models.push_back(*it);
    return models;
}

bool Document::writeReadableCopy(const QString &target, StoreError *error, QStringList *incomplete)
{
    removeStaleCopies(target);
    const CopiesUnderWay::Note underWay(target);
    QPointer<Document> self(this);
    const std::shared_ptr<PersistentStore> store = m_store;
    const QString finished = Connection::temporaryPathBeside(target);
    const std::optional<StoreRepair::Result> copied =
        StoreRepairPanel::run(store->path(), finished, readableModels(), error, StoreRepair::Checked::Later);
    if (!copied)
        return false;
    // The window ran meanwhile: the document may be gone, or closed.
    if (!self || !m_context || m_store != store) {
        PersistentStore::removeFileAndLogs(finished);
        return StoreError::report(error, StoreError::Cancelled, QStringLiteral("The document was closed."));
    }
    if (!placeFinishedCopy(finished, target, copied->incompleteTables, error))
        return false;
    if (incomplete)
        *incomplete = copied->incompleteTables;
    m_copyLeftOut = deletedRowsInPlainWords(*copied);
    return true;
}

bool Document::writeCopyAsShown(const QString &target, StoreError *error, QStringList *lacking, bool *changesLeftOut)
{
    if (changesLeftOut)
        *changesLeftOut = false;
    removeStaleCopies(target);
    const CopiesUnderWay::Note underWay(target);
    // The state the windows hold first goes whole into a hidden file of our
    // own: the file itself may be in another state by now.
    const QString held = Connection::temporaryPathBeside(target);
    // Checked once, with the changes in (placeFinishedCopy).
    if (!m_context->writeCopyAsRead(held, error, Connection::checkedLater()))
        return false;
    // Only a state this program would open as it is is copied as it is.
    // Tables or indexes another program altered are taken for nothing: the
    // rows go into a file made by our own code, and the objects the windows
    // hold of a table it could not take whole go in too.
    std::shared_ptr<PersistentStore> probe;
    {
        PersistentStore::Options options;
        configureStoreOptions(options);
        options.readOnly = true;
        options.verifyIntegrity = false;
        probe = PersistentStore::open(held, m_model, options, nullptr);
    }
    const bool asItIs = probe != nullptr;
    probe.reset();
    QString finished = held;
    QStringList incomplete;
    if (!asItIs) {
        // The state is the windows': its rows are read with their model,
        // whatever version the file now claims to be of.
        if (std::unique_ptr<Connection> own = Connection::open(held, Connection::Mode::ReadWrite, nullptr)) {
            if (Statement *version = own->cached("UPDATE zmeta SET value = ? WHERE key = 'modelVersion'")) {
                version->bindText(1, m_model->versionName());
                version->step();
                version->reset();
            }
        }
        QPointer<Document> self(this);
        const std::shared_ptr<PersistentStore> store = m_store;
        finished = Connection::temporaryPathBeside(target);
        const std::optional<StoreRepair::Result> copied =
            StoreRepairPanel::run(held, finished, readableModels(), error, StoreRepair::Checked::Later);
        PersistentStore::removeFileAndLogs(held);
        if (!copied)
            return false;
        // The window ran meanwhile: the document may be gone, or closed.
        if (!self || !m_context || m_store != store) {
            PersistentStore::removeFileAndLogs(finished);
            return StoreError::report(error, self && m_context ? StoreError::CannotOpen : StoreError::Cancelled,
                                      self && m_context ? storeChangedWhileCopying()
                                                        : QStringLiteral("The document was closed."));
        }
        incomplete = copied->incompleteTables;
        m_copyLeftOut = deletedRowsInPlainWords(*copied);
    }
    // The state as the context reads it is one the context can go on over,
    // its unsaved changes and undo steps with it.
    const bool leaveChangesOut = changesLeftOut && asItIs;
    if (!placeFinishedCopy(finished, target, incomplete, error, !leaveChangesOut))
        return false;
    if (changesLeftOut)
        *changesLeftOut = leaveChangesOut;
    if (lacking)
        *lacking = incomplete;
    return true;
}

QString Document::storeChangedWhileCopying() const
{
    return localized(QStringLiteral("The document “%1” was read again from its file while the copy was made, so the "
                                    "copy was not saved. This window keeps your version: save it again."))
        .arg(displayName());
}

bool Document::placeFinishedCopy(const QString &finished, const QString &target, const QStringList &incomplete,
                                 StoreError *error, bool withChanges)
{
    // Half a copy is no copy of the window: nothing takes the name before
    // the changes are in and the whole passes the full check.
    auto fail = [&finished, error](const StoreError &why) {
        PersistentStore::removeFileAndLogs(finished);
        return StoreError::report(error, why.code(), why.message());
    };
    StoreError e;
    m_insertedInCopy.clear();
    if (withChanges) {
        for (const ManagedObject *object : m_context->insertedObjects())
            m_insertedInCopy.insert({object->entity(), object->objectID().key()});
        if (!m_context->writeChangesInto(finished, &e, incomplete))
            return fail(e);
    }
    {
        QPointer<Document> self(this);
        const std::shared_ptr<PersistentStore> store = m_store;
        QString complaint;
        const Connection::CheckAnswer answer = checkedAway(target)(finished, &complaint);
        // The window ran meanwhile: the document may be gone, or closed.
        if (!self || !m_context || m_store != store)
            return fail(self && m_context ? StoreError(StoreError::CannotOpen, storeChangedWhileCopying())
                                          : StoreError(StoreError::Cancelled, QStringLiteral("The document was closed.")));
        if (answer != Connection::CheckAnswer::Intact) {
            log(QStringLiteral("ERROR: the copy for \"%1\" failed its check (%2); it was not saved.").arg(target, complaint));
            // Said as it is (see saveFailureReason): no disk is at fault.
            return fail(StoreError(StoreError::CannotOpen,
                                   localized(QStringLiteral("The copy “%1” did not pass the check of its data, so it was "
                                                            "not saved. This window keeps your version."))
                                       .arg(QFileInfo(target).fileName())));
        }
    }
    QString failure;
    // The file another program put at the path may be in its use right now,
    // with its log: the window's version goes into that very file, through
    // SQLite, as one commit that program meets like any other. A copy
    // renamed over it would meet the log that program goes on writing for
    // the file it opened, and its commits would read as pages of ours.
    const Connection::PlacedInto into = m_placingIntoReplacedFile
        ? Connection::writeCopyInto(finished, target, &failure)
        : Connection::PlacedInto::NotTaken;
    if (into == Connection::PlacedInto::Failed)
        return fail(StoreError(StoreError::WriteFailed,
                               QStringLiteral("The document could not be written to \"%1\": %2").arg(target, failure)));
    if (into == Connection::PlacedInto::NotTaken && !Connection::placeCopy(finished, target, &failure))
        return fail(StoreError(StoreError::WriteFailed,
                               QStringLiteral("The document could not be copied to \"%1\": %2").arg(target, failure)));
    if (!incomplete.isEmpty())
        log(QStringLiteral("ERROR: the copy \"%1\" lacks what could not be read of: %2")
                .arg(target, incomplete.join(QStringLiteral(", "))));
    return true;
}

bool Document::moveToCopy(const QString &path, StoreError *error)
{
    PersistentStore::Options options = storeOptions(path, false, false);
    configureStoreOptions(options);
    // The copy passed the full check as it took its name: a copy is
    // checked once, and a check more here would hold the window.
    options.verifyIntegrity = false;
    std::shared_ptr<PersistentStore> store = PersistentStore::open(path, m_model, options, error);
    if (!store) {
        // A copy that does not open is no copy: nothing stays at the name.
        PersistentStore::removeFileAndLogs(path);
        return false;
    }
    const QString own = m_store ? m_store->path() : QString();
    releaseStore();
    if (!adoptStore(std::move(store), error)) {
        PersistentStore::removeFileAndLogs(path);
        m_carrying = nullptr;
        if (!own.isEmpty())
            openStore(own, false, nullptr);
        return false;
    }
    m_fileUrl = QUrl::fromLocalFile(path);
    m_fileModificationDate = modificationDateOf(path);
    rememberFileIdentity();
    return true;
}

bool Document::moveContextToCopy(const QString &path, StoreError *error, bool othersInCopy)
{
    PersistentStore::Options options = storeOptions(path, false, false);
    configureStoreOptions(options);
    // The copy passed the full check as it took its name.
    options.verifyIntegrity = false;
    std::shared_ptr<PersistentStore> store = PersistentStore::open(path, m_model, options, error);
    if (!store || !m_context || !m_context->moveToStore(store, error, othersInCopy)) {
        // A copy the document cannot go on over is no copy: nothing stays
        // at the name, and the document stays on its own file.
        store.reset();
        PersistentStore::removeFileAndLogs(path);
        return false;
    }
    takeStore(std::move(store));
    m_fileUrl = QUrl::fromLocalFile(path);
    m_fileModificationDate = modificationDateOf(path);
    rememberFileIdentity();
    return true;
}

std::vector<Document::CarriedObject> Document::changesToCarry(quint64 since) const
{
    std::vector<CarriedObject> carried;
    if (!m_context)
        return carried;
    m_context->processPendingChanges();
    using Key = std::pair<const EntityDescription *, qint64>;
    auto keyOf = [](const ManagedObject *object) { return Key(object->entity(), object->objectID().key()); };
    QSet<Key> gone;
    auto goes = [this, &carried, &gone, &keyOf](const ManagedObject *object) {
        // An object made and deleted again while the copy was taken has no
        // row of its own in the copy (unless the copy took it unsaved): the
        // copy's row of its key is another's.
        if (gone.contains(keyOf(object))
            || (!object->hasRowInStore() && !m_insertedInCopy.contains(keyOf(object))))
            return;
        gone.insert(keyOf(object));
        CarriedObject each;
        each.entity = object->entity();
        each.key = object->objectID().key();
        each.deleted = true;
        carried.push_back(std::move(each));
    };
    for (ManagedObject *object : m_context->deletedObjects())
        goes(object);
    // A new object the copy took unsaved, then deleted meanwhile, is no
    // longer anywhere in the context: the copy still holds it.
    std::vector<const ManagedObject *> touched;
    if (m_context->objectsChangedSince(since, touched))
        for (const ManagedObject *object : touched)
            if (object->isDeleted() || !m_context->objectRegisteredForID(object->objectID()))
                goes(object);
    const ObjectList inserted = m_context->insertedObjects();
    const ObjectList updated = m_context->updatedObjects();
    for (const ObjectList *list : {&inserted, &updated}) {
        for (ManagedObject *object : *list) {
            if (object->isDeleted())
                continue;
            CarriedObject each;
            each.entity = object->entity();
            each.key = object->objectID().key();
            each.inserted = object->isInserted();
            each.inCopy = each.inserted && m_insertedInCopy.contains(keyOf(object));
            for (const AttributeDescription *attribute : object->entity()->attributes())
                if (!attribute->isTransient())
                    each.attributes.emplace_back(attribute, object->attributeValue(attribute));
            for (const RelationshipDescription *relationship : object->entity()->relationships()) {
                if (!relationship->isToMany()) {
                    const ManagedObject *target = object->toOneValue(relationship);
                    each.toOnes.emplace_back(relationship, target ? std::optional<Key>(keyOf(target)) : std::nullopt);
                    continue;
                }
                // A to-many whose other end is a to-one comes with that end.
                const RelationshipDescription *inverse = relationship->inverseRelationship();
                if (inverse && !inverse->isToMany())
                    continue;
                QList<Key> members;
                for (const ManagedObject *member : object->relatedObjects(relationship->name()))
                    members.append(keyOf(member));
                each.toManys.emplace_back(relationship, members);
            }
            carried.push_back(std::move(each));
        }
    }
    return carried;
}

bool Document::carryChanges(Context &context, const PersistentStore &into, const std::vector<CarriedObject> &carried)
{
    if (carried.empty())
        return false;
    using Key = std::pair<const EntityDescription *, qint64>;
    QHash<Key, ManagedObject *> found;
    const QString store = into.identifier();
    auto existing = [&context, &store](const EntityDescription *entity, qint64 key) -> ManagedObject * {
        ManagedObject *object = context.existingObjectWithID(ObjectID(entity, key, store));
        return object && !object->isDeleted() ? object : nullptr;
    };
    auto find = [&found, &existing](const Key &key) -> ManagedObject * {
        if (const auto at = found.constFind(key); at != found.constEnd())
            return *at;
        return existing(key.first, key.second);
    };
    // The steps that made these changes were the old context's: the copy
    // is read as a new state, with no undo history (one step without a
    // name, taking back all of them at once, would be no step of the
    // user's).
    UndoManager *undo = context.undoManager();
    if (undo)
        undo->disableUndoRegistration();
    const auto registering = qScopeGuard([&context, undo] {
        context.processPendingChanges();
        if (undo)
            undo->enableUndoRegistration();
    });
    bool changed = false;
    // The objects first, so that relationships can name the new ones.
    for (const CarriedObject &each : carried) {
        if (each.deleted)
            continue;
        // A new object the copy does not hold is never taken for the
        // copy's row of the same key: that row is another's (a program's
        // that wrote the file before it was copied).
        ManagedObject *object = each.inserted && !each.inCopy ? nullptr : existing(each.entity, each.key);
        if (!object && each.inserted) {
            object = context.insertNewObjectForEntityForName(each.entity->name());
            changed = changed || object;
        }
        if (object)
            found.insert(Key(each.entity, each.key), object);
    }
    for (const CarriedObject &each : carried) {
        if (each.deleted)
            continue;
        ManagedObject *object = found.value(Key(each.entity, each.key));
        if (!object)
            continue;
        for (const auto &[attribute, value] : each.attributes) {
            if (StoreValues::equals(object->attributeValue(attribute), value))
                continue;
            // Told as any change is, so that what shows it shows it now.
            object->willChangeValueForKey(attribute->name());
            object->setPrimitiveValueForKey(value, attribute->name());
            object->didChangeValueForKey(attribute->name());
            changed = true;
        }
        for (const auto &[relationship, target] : each.toOnes) {
            ManagedObject *now = object->toOneValue(relationship);
            ManagedObject *wanted = target ? find(*target) : nullptr;
            if (target && !wanted)
                continue;
            if (now == wanted)
                continue;
            object->setRelatedObject(wanted, relationship->name());
            changed = true;
        }
    }
    for (const CarriedObject &each : carried) {
        if (each.deleted)
            continue;
        ManagedObject *object = found.value(Key(each.entity, each.key));
        if (!object)
            continue;
        for (const auto &[relationship, members] : each.toManys) {
            QSet<ManagedObject *> wanted;
            for (const Key &member : members)
                if (ManagedObject *m = find(member))
                    wanted.insert(m);
            const ObjectList now = object->relatedObjects(relationship->name());
            if (QSet<ManagedObject *>(now.begin(), now.end()) == wanted)
                continue;
            object->setRelatedObjects(ObjectList(wanted.begin(), wanted.end()), relationship->name());
            changed = true;
        }
    }
    for (const CarriedObject &each : carried) {
        if (!each.deleted)
            continue;
        if (ManagedObject *object = existing(each.entity, each.key)) {
            context.deleteObject(object);
            changed = true;
        }
    }
    if (changed)
        context.processPendingChanges();
    return changed;
}

bool Document::copyStoreFile(const QString &source, const QString &destination, StoreError *error)
{
    removeStaleCopies(destination);
    const CopiesUnderWay::Note underWay(destination);
    // Writing the copy takes as long as the file is long, and its full
    // check longer: both run on a thread of their own, through a
    // connection of that thread's, while the windows go on drawing and
    // answering, and a bar shows it past a moment. What the window changes
    // meanwhile stays in its objects for the caller to carry on.
    StoreError failure;
    bool copied = false;
    StoreWorkPanel::run(
        localized(QStringLiteral("Checking the copy “%1”…")).arg(QFileInfo(destination).fileName()),
        [&failure, &copied, source, destination](const StoreWorkPanel::Progress &progress) {
            std::unique_ptr<Connection> from = Connection::open(source, Connection::Mode::ReadOnly, &failure);
            if (!from)
                return false;
            copied = Connection::backupInto(*from, destination, &failure,
                                            [&progress](const QString &copy, QString *complaint) {
                                                return Connection::copyIntegrity(copy, complaint, progress);
                                            });
            return copied;
        });
    if (!copied && error)
        *error = failure;
    return copied;
}

Connection::CopyCheck Document::checkedAway(const QString &target)
{
    return [target](const QString &copy, QString *complaint) {
        // The full check of a large copy takes seconds: the windows go on
        // drawing meanwhile, and a bar shows it is under way.
        Connection::CheckAnswer answer = Connection::CheckAnswer::NotRun;
        QString said;
        StoreWorkPanel::run(localized(QStringLiteral("Checking the copy “%1”…")).arg(QFileInfo(target).fileName()),
                            [&copy, &answer, &said](const StoreWorkPanel::Progress &progress) {
                                answer = Connection::copyIntegrity(copy, &said, progress);
                                return answer == Connection::CheckAnswer::Intact;
                            });
        if (complaint)
            *complaint = said;
        return answer;
    };
}

namespace {

// A partial copy for a target named `name`: "." + name + "." + 32 lowercase
// hexadecimal digits + ".tmp"; the new file the store makes of it before it
// takes that name (".new-" + 32 hexadecimal digits after it); and SQLite's
// files beside either ("-journal", "-wal", "-shm" after it).
bool isHexDigits(QStringView text)
{
    for (QChar c : text)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    return true;
}

// The SQLite file `entry` is beside ("-journal", "-wal", "-shm"): its length.
qsizetype sqliteCompanionSuffix(QStringView entry)
{
    for (const QLatin1String suffix : {QLatin1String("-journal"), QLatin1String("-wal"), QLatin1String("-shm")})
        if (entry.endsWith(suffix))
            return suffix.size();
    return 0;
}

bool isCopyNameFor(const QString &entry, const QString &name)
{
    const QString prefix = QLatin1Char('.') + name + QLatin1Char('.');
    if (!entry.startsWith(prefix))
        return false;
    QStringView rest = QStringView(entry).mid(prefix.size());
    rest.chop(sqliteCompanionSuffix(rest));
    constexpr qsizetype Made = 5 + 32;
    if (rest.size() == 32 + 4 + Made && rest.sliced(32 + 4).startsWith(QLatin1String(".new-"))
        && isHexDigits(rest.last(32)))
        rest.chop(Made);
    return rest.size() == 32 + 4 && rest.endsWith(QLatin1String(".tmp")) && isHexDigits(rest.first(32));
}

// Whether another process holds a lock on the file: SQLite locks the copy
// it is writing, so a copy locked elsewhere is still being made.
bool lockedElsewhere(int fd)
{
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    if (::fcntl(fd, F_GETLK, &lock) != 0)
        return true;
    return lock.l_type != F_UNLCK;
}

} // namespace

int Document::removeStaleCopies(const QString &destination)
{
    const QFileInfo target(destination);
    const QString name = target.fileName();
    if (name.isEmpty())
        return 0;
    const QDir folder = target.absoluteDir();
    // Opened without following a link: only a plain file of our own, which
    // nobody is writing, is a leftover.
    auto leftover = [](const QByteArray &path) {
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        struct stat info = {};
        const bool stale = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid()
                           && !lockedElsewhere(fd);
        ::close(fd);
        return stale;
    };
    // The names alone, read as they come: a folder of many files is not
    // looked at file by file, nor sorted, for the rare copy among them.
    QStringList entries;
    const QByteArray start = QFile::encodeName(QLatin1Char('.') + name + QLatin1Char('.'));
    if (DIR *listing = ::opendir(QFile::encodeName(folder.absolutePath()).constData())) {
        while (const dirent *each = ::readdir(listing)) {
            if (std::strncmp(each->d_name, start.constData(), size_t(start.size())) != 0)
                continue;
            const QString entry = QFile::decodeName(each->d_name);
            if (isCopyNameFor(entry, name))
                entries.append(entry);
        }
        ::closedir(listing);
    }
    int removed = 0;
    for (const QString &entry : std::as_const(entries)) {
        const QByteArray path = QFile::encodeName(folder.filePath(entry));
        if (!leftover(path))
            continue;
        // SQLite locks the copy, not its journal (nor, from other
        // processes, its log): these go only with a copy that is gone or
        // itself a leftover.
        if (const qsizetype suffix = sqliteCompanionSuffix(entry)) {
            const QByteArray copy = QFile::encodeName(folder.filePath(entry.chopped(suffix)));
            if (::access(copy.constData(), F_OK) == 0 && !leftover(copy))
                continue;
        }
        if (::unlink(path.constData()) == 0)
            ++removed;
    }
    return removed;
}

bool Document::letGoOfFileReplaced(qint64 wait)
{
    if (m_closed || !m_store || isUntitled())
        return false;
    if (!m_store->hasLetGoOfLogAtPath()) {
        if (!m_store->fileReplacedAtPath())
            return false;
        // The state the window's context holds is a snapshot of the log,
        // which keeps it from being emptied; the file it came from changes
        // no more once let go of.
        if (m_context)
            m_context->setHoldsFileState(false);
        QElapsedTimer waited;
        waited.start();
        while (!m_store->letGoOfLogAtPath() && waited.elapsed() < wait)
            QThread::msleep(2);
        if (!m_store->hasLetGoOfLogAtPath())
            return false;
    }
    if (m_context)
        m_context->readHeldFileOnly();
    // A context of ours on another thread lets go at its next read, or as
    // its work ends.
    QElapsedTimer waited;
    waited.start();
    while (m_store->logAtPathStillUsed() && waited.elapsed() < wait)
        QThread::msleep(2);
    return !m_store->logAtPathStillUsed();
}

void Document::lookForOutsideChanges()
{
    // Commits at a path another file took are that file's, never news of
    // the document's: the look itself would read the other file's index.
    if (!m_closed && m_store && m_store->fileReplacedAtPath()) {
        letGoOfFileReplaced();
        return;
    }
    if (m_closed || !m_context || m_outsideActionPending || !m_context->fileChangedElsewhere())
        return;
    // Never inside the caller's work (a screen being switched, a report
    // being built, a save): the state held serves it until then.
    m_outsideActionPending = true;
    QPointer<Document> self(this);
    const quint64 generation = m_storeGeneration;
    QTimer::singleShot(0, this, [self, generation] {
        if (!self)
            return;
        self->m_outsideActionPending = false;
        // What was seen belongs to the store the document had then: after
        // a Save As, a revert or a close in between it is no news of the
        // store there is now, which is looked at afresh.
        if (generation != self->m_storeGeneration) {
            self->lookForOutsideChanges();
            return;
        }
        if (self->freeToActOnNews())
            self->actOnOutsideChanges();
    });
}

bool Document::freeToActOnNews()
{
    // A save, revert or Save As still under way (an alert or a panel of its
    // own runs the event loop) has the store in hand: the look is taken
    // again once it is over. Nor is the window changed under a modal panel
    // (a Save As panel about to move the document): closing it activates
    // the window, which looks again, as the idle watch does.
    if (m_storeWork > 0) {
        m_lookAfterStoreWork = true;
        return false;
    }
    return !QApplication::activeModalWidget() && !StoreWorkPanel::shownPanel();
}

Document::StoreWork::StoreWork(Document *document) : m_document(document)
{
    ++document->m_storeWork;
}

Document::StoreWork::~StoreWork()
{
    Document *document = m_document.data();
    if (!document || --document->m_storeWork > 0)
        return;
    // Never inside the caller's work, which may start another.
    QTimer::singleShot(0, document, [self = QPointer<Document>(document)] {
        if (!self || self->m_storeWork != 0)
            return;
        self->freeObjectsLetGo();
        if (!self->m_closed)
            self->storeWorkEnded();
    });
    if (!document->m_lookAfterStoreWork)
        return;
    document->m_lookAfterStoreWork = false;
    document->lookForOutsideChanges();
    document->lookAtFileOnDisk(false);
}

void Document::windowDidActivate()
{
    lookForOutsideChanges();
    // Coming back to the window is also when a user meets a file that
    // another program replaced, moved or deleted meanwhile.
    lookAtFileOnDisk(true);
}

void Document::lookAtFileOnDisk(bool anyChange)
{
    if (m_closed || m_fileChangeNoticed || m_fileLookPending || isUntitled())
        return;
    const FileChange change = fileChangeOnDisk(nullptr);
    if (change == FileChange::None || (change != FileChange::Replaced && !anyChange))
        return;
    // Before the other file's first reader takes the log beside the path
    // for its own, what the log holds of ours goes into our own file.
    const bool letGo = change != FileChange::Replaced || !m_store || !m_store->fileReplacedAtPath()
                       || letGoOfFileReplaced(OwnReadersLetGoMilliseconds);
    // Saved or not, nothing of the window's is in the file at the path:
    // closing and quitting ask from now on, whenever the user is told.
    if (change != FileChange::Moved && !m_fileTakenAway) {
        m_fileTakenAway = true;
        refreshEditedMark();
    }
    // The question waits while a reader of ours on another thread (a total
    // being worked out, a reading ahead) still holds the log: it lets go
    // at its next read, and the look is taken again in a moment. Past a
    // while, the user is asked all the same.
    if (!letGo) {
        if (!m_replacedSeen.isValid())
            m_replacedSeen.start();
        if (m_replacedSeen.elapsed() < QuestionWaitsForOwnReadersMilliseconds) {
            m_fileLookPending = true;
            QPointer<Document> self(this);
            QTimer::singleShot(50, this, [self, anyChange] {
                if (!self)
                    return;
                self->m_fileLookPending = false;
                self->lookAtFileOnDisk(anyChange);
            });
            return;
        }
    }
    m_replacedSeen.invalidate();
    m_fileLookPending = true;
    QPointer<Document> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        self->m_fileLookPending = false;
        if (!self->m_closed && self->freeToActOnNews())
            self->reconcileWithFileOnDisk(false, nullptr);
    });
}

void Document::setWatchInterval(int milliseconds)
{
    m_watchInterval = qMax(0, milliseconds);
    m_watchTimer.stop();
    if (m_watchInterval > 0 && !m_closed && !m_windows.isEmpty())
        m_watchTimer.start(m_watchInterval);
}

void Document::watchFile()
{
    if (m_closed || !m_store)
        return;
    bool shown = false;
    for (const QPointer<Window> &window : std::as_const(m_windows))
        shown = shown || (window && window->isVisible());
    if (!shown)
        return;
    lookForOutsideChanges();
    // A file put in the document's place is said within a moment of it,
    // also to a window the user only looks at. A move alone is followed,
    // and a file gone (perhaps for a moment, as some sync programs replace
    // a file) is said, at the next save or activation.
    lookAtFileOnDisk(false);
    // Commits of the document's other contexts (values worked out in the
    // background) reach the file alone too, not only the log.
    if (!m_closed && m_store && !isUntitled() && !m_foldTimer.isActive() && !m_foldUnderWay
        && m_store->integrityKnown()
        && (m_store->commitsMade() != m_commitsFolded || m_saveAwaitsFold))
        foldLogIntoFile(0);
}

bool Document::isEditing() const
{
    // Text typed and not yet in the objects, in a shown window (a window
    // put away, such as a closed bubble, keeps its field for the next time
    // and types nothing). A field merely holding the keyboard is typed in
    // by nobody: the window follows the file, as the autosave saves.
    return hasEditingUnderWay();
}

Document::OutsideChangeAction Document::outsideChangeAction() const
{
    // An untitled document's file is a private one of this program's.
    if (m_closed || !m_context || isUntitled() || !m_context->fileChangedElsewhere())
        return OutsideChangeAction::None;
    // Once another file stands at the path, the commits seen through the
    // log beside it are that file's, not changes of the file the window
    // has open: nothing of them is taken (nor anything saved to take
    // them). The question about the file put there decides.
    if (fileChangeOnDisk(nullptr) == FileChange::Replaced)
        return OutsideChangeAction::None;
    // What is being typed is the user's: the windows wait for it (its save
    // decides once it is done).
    if (isEditing())
        return OutsideChangeAction::KeepOwnState;
    // A file that did not read again is not read again before the other
    // program commits anew (it may put back what it changed).
    if (m_unreadableAtCommits && *m_unreadableAtCommits == m_context->outsideCommitsSeen())
        return OutsideChangeAction::KeepOwnState;
    if (!m_context->hasChanges())
        return OutsideChangeAction::TakeFileState;
    // Changes of the user's that the file cannot take, or that clashed with
    // the other program's at the last save, stay in the windows. Changes of
    // no user's (values worked out from others, view state) are saved when
    // they can be, and else worked out again from the file's state.
    const bool usersChanges = m_changeCount != 0;
    if (usersChanges
        && (m_keepingOwnState || isLockedOrInReadOnlyMode() || isStoreReadOnly() || isStoreDamaged()
            || isFileGoneOrReplaced()))
        return OutsideChangeAction::KeepOwnState;
    if (isLockedOrInReadOnlyMode() || isStoreReadOnly() || isStoreDamaged() || isFileGoneOrReplaced())
        return OutsideChangeAction::TakeFileState;
    return OutsideChangeAction::SaveThenTakeFileState;
}

void Document::actOnOutsideChanges()
{
    m_outsideActionPending = false;
    const OutsideChangeAction action = outsideChangeAction();
    if (action == OutsideChangeAction::None)
        return;
    ++m_actedOn;
    if (action == OutsideChangeAction::KeepOwnState) {
        // Typing only puts the file's state off: the next look (the idle
        // watch's, at the latest) decides again once it is over.
        if (isEditing())
            return;
        m_keepingOwnState = true;
        // A file that takes no save at all is said at once; a save that
        // clashes says so itself, and typing is not interrupted.
        if (!m_outsideChangesPresented && !isEditing() && m_context->hasChanges()
            && (isLockedOrInReadOnlyMode() || isStoreReadOnly()) && !isStoreDamaged()) {
            m_outsideChangesPresented = true;
            presentOutsideChanges(StoreError());
        }
        return;
    }
    QPointer<Document> self(this);
    if (action == OutsideChangeAction::SaveThenTakeFileState) {
        // A save waits for the answer of the opening's check of every page
        // (the first look of a session often finds the opening's own
        // changes unsaved): until it has answered, the window goes on with
        // the state it shows, and looks again, instead of waiting for it.
        if (m_store && !m_store->integrityKnown()) {
            lookAgainShortly(LookAgainMilliseconds);
            return;
        }
        // A save the user gave up stays given up: the window goes on with
        // its own state, and a later look decides again.
        if (m_savesGivenUp)
            return;
        StoreError error;
        const bool usersChanges = m_changeCount != 0;
        m_savingToFollow = true;
        const bool saved = saveToUrl(m_fileUrl, SaveOperation::Autosave, &error);
        if (self)
            m_savingToFollow = false;
        if (!saved) {
            if (!self || m_closed || !m_context)
                return;
            if (usersChanges) {
                m_keepingOwnState = true;
                presentSaveError(error, true);
                return;
            }
        } else if (!self || m_closed || !m_context || m_context->hasChanges()) {
            return;
        }
    }
    // What the other program changed comes into the objects on show, which
    // stay: the windows keep their screens, selections and scroll positions.
    StoreError following;
    if (followOutsideChanges(&following)) {
        if (self && !m_closed)
            foldLogIntoFile(0);
        return;
    }
    if (!self || m_closed || !m_context)
        return;
    // The rows being read on their own thread bring the next look.
    if (m_followReadUnderWay)
        return;
    // Another program's write still under way tells nothing yet, however
    // long it takes: the window goes on with the state it shows and follows
    // once the write is over.
    if (following.code() == StoreError::CannotOpen) {
        lookAgainShortly(WriteUnderWayLookMilliseconds);
        return;
    }
    log(QStringLiteral("WARNING: the document \"%1\" was changed by another program; it is read again.")
            .arg(displayName()));
    ++m_readWhole;
    StoreError error;
    if (!revertToContentsOfUrl(m_fileUrl, &error) || !self || m_closed)
        return;
    // The state the window held kept the other program's commits out of
    // the file alone; now that it lets go, they go in with the saves.
    foldLogIntoFile(0);
}

void Document::lookAgainShortly(int milliseconds)
{
    if (m_lookAgainScheduled)
        return;
    m_lookAgainScheduled = true;
    QTimer::singleShot(milliseconds, this, [self = QPointer<Document>(this)] {
        if (!self)
            return;
        self->m_lookAgainScheduled = false;
        self->lookForOutsideChanges();
    });
}

bool Document::followOutsideChanges(StoreError *error)
{
    if (!m_context)
        return false;
    if (m_followReadUnderWay)
        return StoreError::report(error, StoreError::CannotOpen,
                                  QStringLiteral("the rows of another program's commit are being read"));
    // The rows of a large commit are read on a thread of their own first:
    // the window takes them in once they are in, and meanwhile goes on
    // showing the state before and answering. A reading of another store,
    // or from where the context no longer stands, is read again.
    // The reading opens the file by its path: while the path names another
    // file (replaced or moved under the window), or did as the reading
    // ended, the rows are read here instead, through the connections that
    // have the document's own file open.
    std::shared_ptr<const Context::FollowRead> read = std::exchange(m_followRead, nullptr);
    const bool pathNamesFile = fileChangeOnDisk(nullptr) == FileChange::None;
    if (read && (m_followReadGeneration != m_storeGeneration || !pathNamesFile))
        read.reset();
    if (std::optional<Context::FollowStart> start =
            pathNamesFile ? m_context->followReadAheadStart(m_followReadAheadEntries) : std::nullopt;
        start && (!read || read->logSeen != start->logSeen || read->schemaSeen != start->schemaSeen)) {
        readAheadForFollow(std::move(*start));
        return StoreError::report(error, StoreError::CannotOpen,
                                  QStringLiteral("the rows of another program's commit are being read"));
    }
    Context::FileChanges changes;
    if (!m_context->followFile(&changes, error, read.get()))
        return false;
    ++m_followed;
    m_keepingOwnState = false;
    m_unreadableAtCommits.reset();
    m_outsideChangesPresented = false;
    if (m_fileUrl.isLocalFile())
        m_fileModificationDate = modificationDateOf(m_fileUrl.toLocalFile());
    QPointer<Document> self(this);
    // The file's own changes: no edit of the user's, nothing to save.
    QVariantMap info;
    info.insert(Context::InsertedObjectsKey, QVariant::fromValue(changes.inserted));
    info.insert(Context::UpdatedObjectsKey, QVariant::fromValue(changes.updated));
    info.insert(Context::DeletedObjectsKey, QVariant::fromValue(changes.deleted));
    m_following = true;
    NotificationCenter::defaultCenter().postNotificationName(Context::ObjectsDidChangeNotification, m_context.get(),
                                                             info);
    if (!self)
        return true;
    m_following = false;
    if (m_closed)
        return true;
    didFollowFile(changes);
    return true;
}

void Document::didFollowFile(const Context::FileChanges &) {}

namespace {
std::function<void()> &followReadGate()
{
    static std::function<void()> gate;
    return gate;
}
} // namespace

void Document::setFollowReadGateForTesting(std::function<void()> gate)
{
    followReadGate() = std::move(gate);
}

void Document::readAheadForFollow(Context::FollowStart start)
{
    // On a pool of our own: never on the one Qt's painting waits on.
    WorkPool *pool = WorkPool::reading();
    if (!pool)
        return;
    m_followReadUnderWay = true;
    QPointer<Document> self(this);
    const quint64 generation = m_storeGeneration;
    pool->start([self, generation, start = std::move(start), gate = followReadGate()]() mutable {
        std::shared_ptr<const Context::FollowRead> read = Context::readAheadForFollow(start);
        if (gate)
            gate();
        QCoreApplication *application = QCoreApplication::instance();
        if (!application)
            return;
        QMetaObject::invokeMethod(
            application,
            [self, generation, read = std::move(read)]() mutable {
                if (!self)
                    return;
                self->m_followReadUnderWay = false;
                if (self->m_closed || generation != self->m_storeGeneration)
                    return;
                if (self->fileChangeOnDisk(nullptr) == FileChange::None)
                    self->m_followRead = std::move(read);
                self->m_followReadGeneration = generation;
                self->lookForOutsideChanges();
            },
            Qt::QueuedConnection);
    });
}

void Document::presentOutsideChanges(const StoreError &why)
{
    m_outsideChangesPresented = true;
    Window *window = firstWindow();
    auto *alert = new Alert(this);
    alert->setAlertStyle(Alert::Critical);
    if (why) {
        alert->setMessageText(localized(QStringLiteral("The document “%1” could not be saved.")).arg(displayName()));
        alert->setInformativeText(
            saveFailureReason(why) + QLatin1Char(' ')
            + localized(QStringLiteral("This window keeps your changes: save them to a new file with Save As, or revert "
                                       "to the file's version and lose them.")));
    } else {
        alert->setMessageText(
            localized(QStringLiteral("The document “%1” was changed by another program.")).arg(displayName()));
        alert->setInformativeText(localized(QStringLiteral(
            "This window goes on showing it as it was, with your changes, which cannot be saved to this file. Save them "
            "to a new file with Save As, or revert to the file's version and lose them.")));
    }
    alert->addButtonWithTitle(localized(QStringLiteral("Keep Working")));
    alert->addButtonWithTitle(localized(QStringLiteral("Save As…")));
    alert->addButtonWithTitle(localized(QStringLiteral("Revert")));
    QPointer<Document> self(this);
    alert->beginSheetModalForWindow(window, [self, alert](int answer) {
        alert->deleteLater();
        if (!self || self->m_closed)
            return;
        if (answer == Alert::SecondButtonReturn) {
            QTimer::singleShot(0, self, [self] {
                if (self && Application::existing())
                    Application::existing()->sendAction("saveAsAction:", nullptr, self);
            });
        } else if (answer == Alert::ThirdButtonReturn) {
            StoreError reverting;
            // The user lets go of the changes, what is being typed included.
            const InPlaceEditor::LettingGoOfTyping lettingGo;
            if (!self->revertToContentsOfUrl(self->m_fileUrl, &reverting) && self
                && reverting.code() != StoreError::Cancelled)
                self->presentError(reverting.message());
        }
    });
}

bool Document::readFileAgainFirst(const QUrl &url, StoreError *error)
{
    if (m_readAgain)
        Context::destroyMeanwhile(std::move(m_readAgain->context));
    m_readAgain.reset();
    const QUrl target = url.isEmpty() ? m_fileUrl : url;
    if (target.isEmpty() || !target.isLocalFile())
        return StoreError::report(error, StoreError::CannotOpen, QStringLiteral("The document has no file to revert to."));
    const QString path = QFileInfo(target.toLocalFile()).absoluteFilePath();
    // The file read shares the log beside the path with the store there is
    // now, and a store of this process opening it builds the log's index
    // afresh from the log itself: none of that store's pages may stay in
    // it to be read as the file's, and no connection of that store may
    // still use the index, whose locks a connection of ours to the file
    // read would share (see RevertWaitsForOwnReadersMilliseconds).
    if (m_store && m_store->fileReplacedAtPath())
        letGoOfFileReplaced(RevertWaitsForOwnReadersMilliseconds);
    StoreError failure;
    // What the objects gain while the file is read goes along into the
    // context read (see revertToContentsOfUrl).
    const quint64 changesBefore = m_context ? m_context->changeSerial() : 0;
    const quint64 usersChangesBefore = m_usersChanges;
    std::shared_ptr<PersistentStore> store;
    std::unique_ptr<Context> context;
    PersistentStore::Options options = storeOptions(path, false, false);
    configureStoreOptions(options);
    if (std::optional<StorePreparation::Opened> prepared = StorePreparation::take(path, m_model, options)) {
        store = std::move(prepared->store);
        failure = prepared->error;
    } else {
        // Reading a large file takes seconds: the windows go on drawing and
        // answering meanwhile, showing the state before, and a bar comes up
        // after a moment. The reading touches nothing of the document's.
        // The windows' context is made there too, holding the state read,
        // and what the subclass reads ahead is read through it.
        QPointer<Document> self(this);
        const quint64 generation = m_storeGeneration;
        StoreWorkPanel::run(localized(QStringLiteral("Reading “%1” again…")).arg(displayName()),
                            [&store, &failure, &context, path, model = m_model, options,
                             along = readAlongWithFile()](const StoreWorkPanel::Progress &) {
                                store = PersistentStore::open(path, model, options, &failure);
                                if (!store)
                                    return false;
                                store->prepareConnection();
                                if (along) {
                                    // One that cannot be made here is made as the store is
                                    // adopted, which says why.
                                    context = Context::create(store, Context::ConcurrencyType::MainQueue);
                                    if (context) {
                                        context->setHoldsFileState(true);
                                        along(*context);
                                    }
                                }
                                return true;
                            });
        // Its objects, should it not be taken, are freed elsewhere.
        auto dropContext = [&context] { Context::destroyMeanwhile(std::move(context)); };
        if (!self) {
            dropContext();
            return StoreError::report(error, StoreError::CannotOpen, QStringLiteral("The document is closed."));
        }
        if (m_closed) {
            dropContext();
            store.reset();
            return StoreError::report(error, StoreError::CannotOpen, QStringLiteral("The document is closed."));
        }
        // The document took another store meanwhile (Save As moved it to a
        // copy, another reading of the file ended first): what was read is
        // no longer the state to take, and what the objects gained goes
        // with the store they now have.
        if (m_storeGeneration != generation) {
            dropContext();
            store.reset();
            return StoreError::report(error, StoreError::Cancelled,
                                      QStringLiteral("The document took another state while its file was read again."));
        }
    }
    if (!store) {
        // Whatever another program made of the file, the windows go on with
        // the version they show, which Save As writes whole.
        log(QStringLiteral("WARNING: the document \"%1\" could not be read again (%2); the window keeps its version.")
                .arg(displayName(), failure.message()));
        if (!m_closed && m_context && !isUntitled() && canonical(target) == canonical(m_fileUrl)) {
            m_keepingOwnState = true;
            m_unreadableAtCommits = m_context->outsideCommitsSeen();
            if (!m_outsideChangesPresented)
                presentUnreadableFile(failure);
        }
        if (error)
            *error = failure;
        return false;
    }
    // Taken as the reading ends: what the revert's own steps change after
    // it (a field ending its editing as the screens let go) goes with the
    // old context as before.
    std::vector<CarriedObject> carried;
    if (m_context && m_context->changeSerial() != changesBefore)
        carried = changesToCarry(changesBefore);
    m_readAgain = ReadAgain{path, std::move(store), std::move(carried), m_usersChanges != usersChangesBefore,
                            std::move(context)};
    return true;
}

void Document::presentUnreadableFile(const StoreError &why)
{
    m_outsideChangesPresented = true;
    auto *alert = new Alert(this);
    alert->setAlertStyle(Alert::Critical);
    alert->setMessageText(
        localized(QStringLiteral("The document “%1” was changed by another program in a way this window cannot follow."))
            .arg(displayName()));
    alert->setInformativeText(
        why.message() + QLatin1Char(' ')
        + localized(QStringLiteral("This window keeps the document as it showed it, with any changes made here, "
                                   "and saves nothing to that file. Save it to a new file with Save As.")));
    alert->addButtonWithTitle(localized(QStringLiteral("Keep Working")));
    alert->addButtonWithTitle(localized(QStringLiteral("Save As…")));
    QPointer<Document> self(this);
    alert->beginSheetModalForWindow(firstWindow(), [self, alert](int answer) {
        alert->deleteLater();
        if (!self || self->m_closed || answer != Alert::SecondButtonReturn)
            return;
        QTimer::singleShot(0, self, [self] {
            if (self && Application::existing())
                Application::existing()->sendAction("saveAsAction:", nullptr, self);
        });
    });
}

bool Document::revertToContentsOfUrl(const QUrl &url, StoreError *error)
{
    const QUrl target = url.isEmpty() ? m_fileUrl : url;
    if (target.isEmpty() || !target.isLocalFile())
        return StoreError::report(error, StoreError::CannotOpen, QStringLiteral("The document has no file to revert to."));
    const StoreWork working(this);
    const QString path = QFileInfo(target.toLocalFile()).absoluteFilePath();
    // The file is read again before the state the windows show goes: a
    // file that no longer reads leaves the document as it was.
    if ((!m_readAgain || m_readAgain->path != path) && !readFileAgainFirst(target, error))
        return false;
    std::shared_ptr<PersistentStore> store = std::move(m_readAgain->store);
    // What was changed while the file was read (the window went on
    // answering) is no part of what the revert lets go: it goes into the
    // new context before the windows show it.
    const std::vector<CarriedObject> carried = std::move(m_readAgain->carried);
    const bool usersChangesMeanwhile = m_readAgain->usersChangesMeanwhile;
    std::unique_ptr<Context> contextRead = std::move(m_readAgain->context);
    m_readAgain.reset();
    m_autosaveTimer.stop();
    // The unsaved changes of before go with the old context, which is let
    // go whole: nothing of it is read again.
    if (m_context)
        m_context->rollback(Context::RollbackFor::LettingGo);
    // The old store's closing folds its log into the file, as long as the
    // log is long: on a thread of its own, the window answering. Not where
    // another file has taken the path: the log and its index are found by
    // the path's name, so a closing still under way would reach into those
    // of the file read now; that store closes first, here.
    releaseStore(!(m_store && m_store->fileReplacedAtPath()));
    m_carrying = carried.empty() ? nullptr : &carried;
    m_carriedAny = false;
    m_contextRead = std::move(contextRead);
    const bool opened = openStore(path, false, error, false, std::move(store));
    m_carrying = nullptr;
    Context::destroyMeanwhile(std::move(m_contextRead));
    const bool carriedAny = std::exchange(m_carriedAny, false);
    if (!opened)
        return false;
    m_fileUrl = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    m_fileModificationDate = modificationDateOf(path);
    rememberFileIdentity();
    updateChangeCount(ChangeType::Cleared);
    if (carriedAny) {
        // Not in the file yet: the next save writes them.
        if (usersChangesMeanwhile)
            updateChangeCount(ChangeType::Done);
        else
            m_quietChanges = true;
    }
    return true;
}

void Document::close()
{
    if (m_closed)
        return;
    if (m_context) {
        QPointer<Document> self(this);
        commitEditingBeforeSave();
        if (!self || m_closed)
            return;
    }
    // A file that proved damaged when it was read is never written to: there
    // is no save to try (the refusal says why).
    if (m_context && !isUntitled() && hasUnautosavedChanges() && !isLockedOrInReadOnlyMode() && !isStoreReadOnly()
        && checkedIntact(nullptr) && !isStoreDamaged() && !isFileGoneOrReplaced()) {
        StoreError error;
        if (!saveToUrl(m_fileUrl, SaveOperation::Autosave, &error))
            presentSaveError(error);
    }
    m_closed = true;
    m_autosaveTimer.stop();
    m_watchTimer.stop();
    releaseStore();
    removeTemporaryFile();
    for (const QPointer<Window> &window : std::as_const(m_windows))
        if (window && window->documentResponder() == this)
            window->setDocumentResponder(nullptr);
    m_windows.clear();
    emit documentClosed();
    if (m_controller)
        m_controller->removeDocument(this);
}

void Document::showWindows()
{
    Window *first = nullptr;
    for (const QPointer<Window> &window : std::as_const(m_windows)) {
        if (!window)
            continue;
        if (!first)
            first = window;
        window->show();
        window->raise();
        window->activateWindow();
    }
    if (!m_store)
        return;
    if (!first || first->hasBeenPainted()) {
        releaseIntegrityCheck();
        return;
    }
    auto release = [this] { releaseIntegrityCheck(); };
    connect(first, &Window::didFinishFirstPaint, this, release, Qt::SingleShotConnection);
    // A window shown minimised, or on a display that never asks it to
    // paint, does not hold the check back for long.
    QTimer::singleShot(IntegrityCheckHoldMilliseconds, this, release);
}

void Document::releaseIntegrityCheck()
{
    if (m_store)
        m_store->releaseIntegrityCheck();
}

void Document::addWindow(Window *window)
{
    if (!window)
        return;
    for (const QPointer<Window> &known : std::as_const(m_windows))
        if (known == window)
            return;
    m_windows.append(window);
    window->setDocumentResponder(this);
    // Every activation of the window, whether it was key before or not.
    connect(window, &Window::didActivate, this, &Document::windowDidActivate);
    // The edited mark counts what is being typed in the document's windows:
    // a window that lets go of the keyboard (a bubble put away) may take
    // the last of it along, and the mark is looked at again once it has.
    connect(window, &Window::didResignKey, this, [this] {
        QTimer::singleShot(0, this, [this] {
            if (!m_closed)
                refreshEditedMark();
        });
    });
    // A window the user only looks at follows the file too.
    if (!m_closed && !m_watchTimer.isActive() && m_watchInterval > 0)
        m_watchTimer.start(m_watchInterval);
    showEditedMark(window, isDocumentEdited());
}

void Document::showEditedMark(Window *window, bool edited)
{
    // The mark stands where the title keeps its place ("[*]"); the
    // document's other windows (panels with a title of their own) show none.
    if (window && window->windowTitle().contains(QLatin1String("[*]")))
        window->setWindowModified(edited);
}

void Document::removeWindow(Window *window)
{
    m_windows.removeIf([window](const QPointer<Window> &known) { return !known || known == window; });
    if (window && window->documentResponder() == this)
        window->setDocumentResponder(nullptr);
}

QList<Window *> Document::windows() const
{
    QList<Window *> result;
    for (const QPointer<Window> &window : m_windows)
        if (window)
            result.append(window.data());
    return result;
}

QString Document::willPresentError(const QString &error)
{
    log(QStringLiteral("ERROR: %1").arg(error));
    return error;
}

void Document::presentError(const QString &error)
{
    emit errorPresented(willPresentError(error));
}

QString Document::saveFailureReason(const StoreError &error)
{
    switch (error.code()) {
    case StoreError::DiskFull:
        return localized(QStringLiteral("The disk is full. Make room on it, or save the document on another disk with "
                                        "Save As."));
    case StoreError::WriteFailed:
        return localized(QStringLiteral("The disk could not be written to. Check that it is still connected, or save "
                                        "the document on another disk with Save As."));
    case StoreError::ReadOnly:
        return localized(QStringLiteral("The file cannot be written to. Save the document somewhere else with Save "
                                        "As."));
    case StoreError::CannotOpen:
    case StoreError::Conflict:
    case StoreError::Cancelled:
    case StoreError::Corrupt:
    case StoreError::ChangedElsewhere:
        // Messages of our own, already in the user's words.
        return error.message();
    default:
        return localized(QStringLiteral("An unexpected error occurred (%1).")).arg(error.message());
    }
}

QString Document::saveFailureText(const StoreError &error) const
{
    return localized(QStringLiteral("The document “%1” could not be saved.")).arg(displayName()) + QLatin1Char(' ')
           + saveFailureReason(error);
}

void Document::presentSaveError(const StoreError &error, bool autosave)
{
    if (!error || error.code() == StoreError::Cancelled)
        return;
    if (autosave && m_saveFailurePresented) {
        log(QStringLiteral("ERROR: %1").arg(error.message()));
        return;
    }
    m_saveFailurePresented = true;
    log(QStringLiteral("ERROR: %1").arg(error.message()));
    // The changes stay in the window; where they can go is offered. Changes
    // of no user's are worked out again from the file's state instead.
    if (error.code() == StoreError::ChangedElsewhere) {
        if (m_changeCount == 0) {
            m_saveFailurePresented = false;
            lookForOutsideChanges();
            return;
        }
        m_keepingOwnState = true;
        presentOutsideChanges(error);
        return;
    }
    presentError(saveFailureText(error));
}

} // namespace platform
