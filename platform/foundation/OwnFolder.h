#pragma once

#include <QByteArray>

namespace platform {

// A folder the program made for itself and marked as its own (a file of a
// name of ours inside, made with the folder), so that whatever clears such
// folders later (what a killed run left behind) never clears one the user
// made, or one that a link leads to. Every step goes through descriptors
// opened without following links.
class OwnFolder {
public:
    OwnFolder() = delete;

    // The mark's name inside a folder of ours.
    static const char *markName() { return ".billwright-folder"; }

    // Marks the folder open as `folder` (one just made by this program).
    static bool mark(int folder);
    // Opens `name` (a path, or a single name inside `parent`) as a folder
    // without following a link; -1 unless it is this user's, for them alone
    // (mode 0700 or narrower), and marked. The caller closes it.
    static int open(const QByteArray &name, int parent = -1);
    // Whether the open folder is this user's alone and marked.
    static bool isOwn(int folder);
    // Removes `name` from the folder when it is a plain file of this user's:
    // never a link, never what one leads to.
    static bool removeFile(int folder, const QByteArray &name);
};

} // namespace platform
