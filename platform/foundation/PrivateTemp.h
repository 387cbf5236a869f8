#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class QFile;

namespace platform {

// One private temporary folder per process (mode 0700, under the system's
// temporary folder), made on first use. The PDFs handed to mail and preview
// are written here, where no other user can read them or plant a file or link
// in their place. The folder stays after the process ends, since the mail
// program may read an attachment later; the first use in a later run clears
// the folders of earlier runs once they are a week old.
//
// The process holds its folder locked (flock) while it runs, so that a later
// run tells the folders of processes that have ended, however they ended,
// from those still in use (see foldersOfEndedProcesses).
//
// Names are single file names: a '/' in a name (an invoice number such as
// "2024/17") is replaced by '_', and ".", ".." and the empty name are refused,
// so a name can never reach outside the folder.
//
// The folder's path never holds a quote, a comma, a backslash or a control
// character: some hand-offs (xdg-email to Thunderbird) rebuild their values
// into one quoted text, where those would end a value or start another. A
// system temporary folder whose path holds one is passed over for "/tmp".
class PrivateTemp {
public:
    // The folder's absolute path; a null text when it cannot be made.
    static QString folder();

    // The path the name stands for inside the folder (nothing is created);
    // a null text for a refused name or when there is no folder.
    static QString filePath(const QString &name);

    // Creates the file exclusively (O_EXCL, mode 0600) and returns its path;
    // a null text when the name is refused, the file exists and
    // `replaceExisting` is off, or creation fails. With `replaceExisting`, an
    // earlier file of that name is removed first.
    static QString createFile(const QString &name, bool replaceExisting = false);
    // The same, handing back the new file opened for writing; null on failure.
    static std::unique_ptr<QFile> openNewFile(const QString &name, bool replaceExisting = false);

    // Creates the file exclusively (mode 0600) in a new sub-folder of its own
    // (mode 0700, a name nobody can guess) and returns its path; a null text
    // when the name is refused or creation fails. Files handed to another
    // program that reads them late (a mail program reads its attachment when
    // the message goes) get their own folder, so a later file of the same name
    // never takes their place.
    static QString createFileInNewFolder(const QString &name);

    // Removes the folder with everything in it; the next use makes a new one.
    static void removeFolder();

    // The private folders of this user's other runs whose process has ended
    // (never this process's own): what a killed run was working on is left
    // there. Only folders a run made and marked as its own (OwnFolder), not
    // a link, nor a folder of the user's of a name like theirs. Reads the
    // whole temporary folder.
    static QStringList foldersOfEndedProcesses();
};

} // namespace platform
