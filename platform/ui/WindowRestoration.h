#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <functional>

namespace platform {

// The restorable state of document windows, kept across launches under
// $XDG_STATE_HOME/billwright/state/ (~/.local/state when unset).
//
// Each document file has one map, keyed by the class name of each part that
// takes part (the window, the sidebar, the bottom bar, the screens). A part
// registers an encoder and a restorer; when it says its state changed
// (invalidate), the document's map is written once control returns to the
// event loop; at quit every map is written, with the list of documents that
// were open. Files are written atomically and read strictly: anything that is
// not our archive, is too large, or belongs to another path is ignored.
class WindowRestoration : public QObject {
    Q_OBJECT
public:
    using Encoder = std::function<QVariant()>;
    using Restorer = std::function<void(const QVariant &)>;

    static constexpr qint64 MaximumFileSize = 4 * 1024 * 1024;

    // The process's instance, over the default folder.
    static WindowRestoration &shared();
    static QString defaultFolder();

    // `folder` null: the default folder.
    explicit WindowRestoration(const QString &folder = QString(), QObject *parent = nullptr);
    ~WindowRestoration() override;

    QString folder() const { return m_folder; }
    // The file that keeps the map of the document; null for a document without a file.
    QString stateFileFor(const QUrl &document) const;

    // Parts of a document's window. Answers an id for unregistering.
    int registerParticipant(const QUrl &document, const QString &className, Encoder encode, Restorer restore);
    void unregisterParticipant(int id);
    // Every part of the document (when its window closes), after writing its map.
    void unregisterDocument(const QUrl &document);

    // Hands each registered part of the document its stored entry (parts
    // without an entry are not called).
    void restoreState(const QUrl &document) const;
    // Writes the document's map soon (coalesced).
    void invalidateRestorableState(const QUrl &document);
    // Writes the maps that wait now; true when all were written.
    bool flush();

    // The stored map of the document (empty when there is none or it is unreadable).
    QVariantMap readState(const QUrl &document) const;
    bool writeState(const QUrl &document, const QVariantMap &state) const;
    void removeState(const QUrl &document) const;
    // The document moved (Save As): its parts and stored map follow it.
    void moveDocument(const QUrl &from, const QUrl &to);

    // At quit: every registered document's map, and the list of open documents.
    bool saveAll(const QList<QUrl> &openDocuments);
    QList<QUrl> openDocuments() const;

private:
    struct Participant {
        int id = 0;
        QString document; // canonical path
        QString className;
        Encoder encode;
        Restorer restore;
    };
    static QString keyFor(const QUrl &document);
    QVariantMap collect(const QString &document) const;
    bool writeFile(const QString &path, const QVariant &value) const;
    QVariant readFile(const QString &path) const;
    QString stateFileForKey(const QString &key) const;
    bool writeKey(const QString &key);

    QString m_folder;
    QList<Participant> m_participants;
    QSet<QString> m_dirty;
    bool m_flushScheduled = false;
    int m_nextId = 1;
};

} // namespace platform
