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
// target is never opened again. Notes are only ever read and removed in the
// folder this program made and marked as its own (OwnFolder), reached
// without following a link.
class CopiesUnderWay {
public:
    // Notes the target for as long as it lives. Nothing is noted for an
    // empty target or where the note cannot be written: the copy goes ahead
    // all the same.
    class Note {
    public:
        explicit Note(const QString &target);
        ~Note();
        Note(const Note &) = delete;
        Note &operator=(const Note &) = delete;

    private:
        // The note's name in the folder open as m_folder.
        QByteArray m_path;
        int m_fd = -1;
        int m_folder = -1;
    };

    // The folder of the notes.
    static QString folder();
    // For each note of a process that has ended: the partial copies beside
    // its target go (Document::removeStaleCopies), then the note. Notes of
    // processes still running stay. Answers how many copies were removed.
    static int removeLeftovers();
};

} // namespace platform
