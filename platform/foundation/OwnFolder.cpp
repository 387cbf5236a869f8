/*
 * Marks a directory with an empty regular file and later recognises it by that mark together with
 * its owner and mode. Both open and the already-marked case of mark rest on isOwn, while
 * removeFile checks just the entry it deletes, not the folder.
 */
#include "platform/foundation/OwnFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool OwnFolder::mark(int folder)
{
    if (folder < 0)
        return false;
    // O_EXCL fails on an existing entry, even a link; EEXIST then goes to isOwn, so marking twice
    // succeeds.
    const int fd = ::openat(folder, markName(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == EEXIST && isOwn(folder);
    ::close(fd);
    return true;
}

int OwnFolder::open(const QByteArray &name, int parent)
{
    const int fd = ::openat(parent < 0 ? AT_FDCWD : parent, name.constData(),
                            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (!isOwn(fd)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool OwnFolder::isOwn(int folder)
{
    struct stat info = {};
    // Mode 0700 & 0077 is 0; 0750 leaves 0050 and is refused.
    if (folder < 0 || ::fstat(folder, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()
        || (info.st_mode & 0077) != 0)
        return false;
    struct stat marked = {};
    return ::fstatat(folder, markName(), &marked, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(marked.st_mode)
        && marked.st_uid == ::geteuid();
}

bool OwnFolder::removeFile(int folder, const QByteArray &name)
{
    // A slash could lead out of the folder; without its mark, isOwn would refuse it.
    if (folder < 0 || name.isEmpty() || name.contains('/') || name == markName())
        return false;
    struct stat info = {};
    if (::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)
        || info.st_uid != ::geteuid())
        return false;
    return ::unlinkat(folder, name.constData(), 0) == 0;
}

} // namespace platform
