#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// A copy of a document is written beside its target (Save As, Save To; see
// Document::copyStoreFile) and renamed over it once complete. While it is
// written, its target is noted in a file of its own in
// $XDG_STATE_HOME/billwright/copies (~/.local/state when unset), which the
// process holds locked: a process killed meanwhile leaves the note, and a
// later launch removes the partial copy beside that target, also when the
// target is never opened again. A repair's note names the file it reads too
// (where its reading makes SQLite's log and index beside it) and, once it
// is stopped, says so: the next launch then takes away those and the
// copy, whole or not. Notes are only ever read and removed in the
// folder this program made and marked as its own (OwnFolder), reached
// without following a link.
class CopiesUnderWay {
public:
    // Notes the target for as long as it lives. Nothing is noted for an
    // empty target or where the note cannot be written: the copy goes ahead
    // all the same.
    class Note {
    public:
        // `read`: a file whose unused log and index (SQLite's, made by
        // reading it at rest) the copy's work may leave beside it.
        explicit Note(const QString &target, const QString &read = QString());
        ~Note();
        Note(const Note &) = delete;
        Note &operator=(const Note &) = delete;
        // The copy was stopped: whatever of it is at the target's name is
        // nobody's either.
        void setStopped();

    private:
        // The note's name in the folder open as m_folder.
        QByteArray m_path;
        int m_fd = -1;
        int m_folder = -1;
        bool m_stopped = false;
    };

    // The folder of the notes.
    static QString folder();
    // For each note of a process that has ended: the partial copies beside
    // its target go (Document::removeStaleCopies), the target too where the
    // copy was stopped, the unused log and index beside the file it read,
    // then the note. Notes of processes still running stay. Answers how
    // many copies were removed.
    static int removeLeftovers();
};

} // namespace platform
