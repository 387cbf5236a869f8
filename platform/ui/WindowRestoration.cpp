/*
 * Keeps the window state of each document in a file of its own, together with one list of the
 * documents that were open. Participants register an encoder and a restorer under a document and a
 * class name. Marking a document dirty plans a flush, which collects the encoders' values into one
 * map and replaces the document's file with it; restoring reads that map and hands each
 * participant its own entry. Participants must therefore be registered before a write or a
 * restore, or they take no part in it. Documents are matched by a key made from their resolved
 * path, not by their URL.
 */
#include "platform/ui/WindowRestoration.h"

#include "platform/foundation/Archive.h"
#include "platform/foundation/Log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimer>

namespace platform {

namespace {

// These names are stored in the files: with one changed, files written earlier would read as
// having no state.
const QString PathKey = QStringLiteral("path");
const QString StateKey = QStringLiteral("state");
const QString DocumentsKey = QStringLiteral("documents");
// Shares the folder with the documents' files, whose names are 40 hexadecimal digits, so the two
// cannot clash.
const QString OpenDocumentsFile = QStringLiteral("documents.state");

} // namespace

WindowRestoration &WindowRestoration::shared()
{
    // Never deleted, so it can still be used while other static objects are destroyed at exit.
    static WindowRestoration *instance = new WindowRestoration();
    return *instance;
}

QString WindowRestoration::defaultFolder()
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    // Only an absolute path counts, as the base directory rules say.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::home().filePath(QStringLiteral(".local/state"));
    return QDir(base).filePath(QStringLiteral("billwright/state"));
}

WindowRestoration::WindowRestoration(const QString &folder, QObject *parent)
    : QObject(parent), m_folder(folder.isNull() ? defaultFolder() : folder)
{
}

WindowRestoration::~WindowRestoration() = default;

// The identity of a document here, empty for anything that is not a local file. Symbolic links are
// resolved, so a file opened through a link and directly has one key. A file that does not exist
// has no canonical path and goes by its absolute one, so the key of the same URL can change once
// the file appears or goes.
QString WindowRestoration::keyFor(const QUrl &document)
{
    if (!document.isLocalFile())
        return QString();
    const QString path = document.toLocalFile();
    if (path.isEmpty())
        return QString();
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return resolved.isEmpty() ? QFileInfo(path).absoluteFilePath() : resolved;
}

QString WindowRestoration::stateFileForKey(const QString &key) const
{
    if (key.isEmpty())
        return QString();
    // Hashing gives a name of fixed length without separators, however long the path is. 40
    // hexadecimal digits are the first 20 of the 32 bytes; readState compares the stored path, so
    // a shared name does no more than read as no state.
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(40);
    return QDir(m_folder).filePath(QString::fromLatin1(hash) + QStringLiteral(".state"));
}

QString WindowRestoration::stateFileFor(const QUrl &document) const
{
    return stateFileForKey(keyFor(document));
}

// Returns the id to unregister with, or 0 when the document has no key or the class name is empty.
// Either function may be empty and is then skipped. Two participants with the same document and
// class name share one entry: the later one's value is kept, and both are given it on restoring.
int WindowRestoration::registerParticipant(const QUrl &document, const QString &className, Encoder encode,
                                           Restorer restore)
{
    const QString key = keyFor(document);
    if (key.isEmpty() || className.isEmpty())
        return 0;
    Participant participant;
    participant.id = m_nextId++;
    participant.document = key;
    participant.className = className;
    participant.encode = std::move(encode);
    participant.restore = std::move(restore);
    m_participants.append(std::move(participant));
    return m_participants.last().id;
}

void WindowRestoration::unregisterParticipant(int id)
{
    m_participants.removeIf([id](const Participant &participant) { return participant.id == id; });
}

void WindowRestoration::unregisterDocument(const QUrl &document)
{
    const QString key = keyFor(document);
    if (key.isEmpty())
        return;
    // Written while the participants are still listed, since writeKey asks their encoders and
    // skips a document without any. The encoders must still work when this is called.
    writeKey(key);
    m_dirty.remove(key);
    m_participants.removeIf([&key](const Participant &participant) { return participant.document == key; });
}

QVariantMap WindowRestoration::collect(const QString &document) const
{
    QVariantMap state;
    for (const Participant &participant : m_participants) {
        if (participant.document != document || !participant.encode)
            continue;
        // Runs while the list itself is being walked, so an encoder must not register or
        // unregister participants.
        const QVariant value = participant.encode();
        // An invalid value means nothing to keep: as the file is replaced whole, the entry stored
        // earlier goes too.
        if (value.isValid())
            state.insert(participant.className, value);
    }
    return state;
}

void WindowRestoration::restoreState(const QUrl &document) const
{
    const QString key = keyFor(document);
    if (key.isEmpty())
        return;
    const QVariantMap state = readState(document);
    // A copy: a restorer may register or unregister parts.
    const QList<Participant> participants = m_participants;
    for (const Participant &participant : participants) {
        if (participant.document != key || !participant.restore)
            continue;
        const auto entry = state.constFind(participant.className);
        // A participant without a stored entry is not called at all, and so keeps the state it was
        // made with.
        if (entry != state.constEnd())
            participant.restore(entry.value());
    }
}

void WindowRestoration::invalidateRestorableState(const QUrl &document)
{
    const QString key = keyFor(document);
    if (key.isEmpty())
        return;
    m_dirty.insert(key);
    // One flush serves all changes made before the event loop runs again: three calls for one
    // document in a single handler leave one key in the set, one timer and one write.
    if (!m_flushScheduled) {
        m_flushScheduled = true;
        QTimer::singleShot(0, this, [this] { flush(); });
    }
}

bool WindowRestoration::writeKey(const QString &key)
{
    bool known = false;
    for (const Participant &participant : std::as_const(m_participants))
        known = known || participant.document == key;
    // With no participants the file on disk stays as it is, instead of being replaced by an empty
    // state, and this counts as success.
    if (!known)
        return true;
    QVariantMap file;
    file.insert(PathKey, key);
    file.insert(StateKey, collect(key));
    return writeFile(stateFileForKey(key), file);
}

bool WindowRestoration::flush()
{
    // The flag and the set are reset before any encoder runs, so that a change reported meanwhile
    // plans a new flush and does not alter the set being walked.
    m_flushScheduled = false;
    const QSet<QString> dirty = std::exchange(m_dirty, {});
    bool ok = true;
    // writeKey stands first so that a failure does not keep the remaining documents from being
    // written.
    for (const QString &key : dirty)
        ok = writeKey(key) && ok;
    return ok;
}

QVariantMap WindowRestoration::readState(const QUrl &document) const
{
    const QString key = keyFor(document);
    if (key.isEmpty())
        return {};
    const QVariant value = readFile(stateFileForKey(key));
    if (value.typeId() != QMetaType::QVariantMap)
        return {};
    const QVariantMap file = value.toMap();
    // A map written for another path (a hash collision, a hand-made file) is not ours.
    if (file.value(PathKey).typeId() != QMetaType::QString || file.value(PathKey).toString() != key)
        return {};
    const QVariant state = file.value(StateKey);
    return state.typeId() == QMetaType::QVariantMap ? state.toMap() : QVariantMap();
}

// Writes the given map without asking the participants, and also for a document that has none. The
// next write that collects from participants replaces it whole.
bool WindowRestoration::writeState(const QUrl &document, const QVariantMap &state) const
{
    const QString key = keyFor(document);
    if (key.isEmpty())
        return false;
    QVariantMap file;
    file.insert(PathKey, key);
    file.insert(StateKey, state);
    return writeFile(stateFileForKey(key), file);
}

void WindowRestoration::removeState(const QUrl &document) const
{
    const QString path = stateFileFor(document);
    if (!path.isEmpty())
        QFile::remove(path);
}

void WindowRestoration::moveDocument(const QUrl &from, const QUrl &to)
{
    const QString oldKey = keyFor(from);
    const QString newKey = keyFor(to);
    if (oldKey.isEmpty() || newKey.isEmpty() || oldKey == newKey)
        return;
    // The participants change key before writeKey below, which would otherwise find none under the
    // new key and write nothing.
    for (Participant &participant : m_participants)
        if (participant.document == oldKey)
            participant.document = newKey;
    if (m_dirty.remove(oldKey))
        m_dirty.insert(newKey);
    removeState(from);
    writeKey(newKey);
}

bool WindowRestoration::saveAll(const QList<QUrl> &openDocuments)
{
    // Every document with participants is written below, dirty or not, so pending marks are
    // dropped; a flush timer still running then finds nothing to do. Clearing comes first, so that
    // marks set by encoders during the writing are kept.
    m_dirty.clear();
    m_flushScheduled = false;
    QSet<QString> keys;
    for (const Participant &participant : std::as_const(m_participants))
        keys.insert(participant.document);
    bool ok = true;
    for (const QString &key : std::as_const(keys))
        ok = writeKey(key) && ok;
    QVariantList paths;
    for (const QUrl &url : openDocuments) {
        const QString key = keyFor(url);
        if (!key.isEmpty())
            paths.append(key);
    }
    QVariantMap file;
    file.insert(DocumentsKey, paths);
    // The list is written even when a document's state failed; the result is true only if
    // everything was written.
    return writeFile(QDir(m_folder).filePath(OpenDocumentsFile), file) && ok;
}

QList<QUrl> WindowRestoration::openDocuments() const
{
    QList<QUrl> urls;
    const QVariant value = readFile(QDir(m_folder).filePath(OpenDocumentsFile));
    if (value.typeId() != QMetaType::QVariantMap)
        return urls;
    const QVariant paths = value.toMap().value(DocumentsKey);
    if (paths.typeId() != QMetaType::QVariantList)
        return urls;
    for (const QVariant &path : paths.toList()) {
        // Entries that are not absolute paths are passed over one by one, and the rest keep their
        // order. Whether a file still exists is not checked here.
        if (path.typeId() != QMetaType::QString || !QDir::isAbsolutePath(path.toString()))
            continue;
        const QUrl url = QUrl::fromLocalFile(path.toString());
        if (!urls.contains(url))
            urls.append(url);
    }
    return urls;
}

bool WindowRestoration::writeFile(const QString &path, const QVariant &value) const
{
    if (path.isEmpty())
        return false;
    const QByteArray data = Archive::encode(value);
    if (data.isNull()) {
        log(LogLevel::Warning, QStringLiteral("Window state that cannot be archived was not written."));
        return false;
    }
    if (!QDir().mkpath(m_folder)) {
        log(LogLevel::Warning, QStringLiteral("The window state folder \"%1\" cannot be made.").arg(m_folder));
        return false;
    }
    // Done at each write, as the folder may have existed before with wider permissions: only the
    // owner may list or enter it.
    QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The data goes to a temporary file that takes the place of the old one on commit, so a failed
    // or short write leaves the earlier state whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        log(LogLevel::Warning, QStringLiteral("The window state \"%1\" cannot be written: %2").arg(path, file.errorString()));
        return false;
    }
    return true;
}

QVariant WindowRestoration::readFile(const QString &path) const
{
    if (path.isEmpty())
        return QVariant();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaximumFileSize)
        return QVariant();
    // Asks for one byte more than allowed, so that a file that grew after the size check is
    // noticed: with a limit of 1000, reading 1001 bytes means too large.
    const QByteArray data = file.read(MaximumFileSize + 1);
    if (data.size() > MaximumFileSize)
        return QVariant();
    // Bounds the work and memory a damaged file can cost while decoding, by nesting and number of
    // elements as well as by size.
    Archive::Limits limits;
    limits.maxBytes = MaximumFileSize;
    limits.maxDepth = 32;
    limits.maxElements = 100000;
    return Archive::decode(data, limits);
}

} // namespace platform
