#pragma once

#include <QList>

namespace platform {

class Document;

// While another program reads a document's file (a backup tool, the sqlite3
// shell), the saves it holds out of the file wait in the file's log, and go
// in as soon as it lets go (see Document::savesWaitForReader). Before a
// document closes, or the application quits, this waits for that with the
// user: a sheet on the document's window says what it waits for, and its one
// button lets the user go back to the window instead. The application goes
// on drawing and answering meanwhile.
class ReaderWaitPanel {
public:
    enum class Purpose { Quit, Close };

    // True at once when no document's saves wait, once every one's are in
    // its file (or the document is gone), and once the wait has lasted
    // MostWaitMilliseconds, whatever the other program does: the saves are
    // safe in the log beside the file meanwhile, and whoever uses the file
    // next (that program as it lets go, the next opening) folds them in. A
    // program that never stops writing, or a read held for minutes, would
    // otherwise keep the application from quitting for as long. False when
    // the user chose to go back, or the wait was broken off.
    static bool run(const QList<Document *> &documents, Purpose purpose);
    // How often the documents are asked again, in milliseconds.
    static constexpr int PollMilliseconds = 250;
    // The longest the quit or close waits for the other program.
    static constexpr int MostWaitMilliseconds = 3000;
    // For tests: another longest wait (0: MostWaitMilliseconds again).
    static void setMostWaitForTesting(int milliseconds);
};

} // namespace platform
