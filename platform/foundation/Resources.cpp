/*
 * Finds resource files and images by relative name in an ordered list of folders, where the first
 * folder that holds the name wins. folders() works the list out from the override, the environment
 * and the program's folder; path() and imagePath() check the name and then walk that list.
 * imagePath() consults a process-wide cache of folder listings before it asks the disk, so
 * forgetListings() is needed after a listed file is removed, or when a new file should win over
 * one already listed. The override, the listings and the folder list each have their own mutex.
 */
#include "platform/foundation/Resources.h"

#include "BuildConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QHash>
#include <QFileInfo>
#include <QSet>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace platform {

namespace {

QString executableFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Before the application object exists (or in tools without one) the
    // kernel still knows where we were started from.
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    // The canonical path follows the link to the program itself; without that the folder would
    // come out as /proc/self. An empty result makes foldersForExecutableIn() leave out the places
    // found relative to the program.
    return self.exists() ? QFileInfo(self.canonicalFilePath()).absolutePath() : QString();
}

bool isImageExtension(const QString &suffix)
{
    static const QStringList known = {QStringLiteral("png"), QStringLiteral("tiff"), QStringLiteral("tif"),
                                      QStringLiteral("pdf"), QStringLiteral("svg"), QStringLiteral("jpg"),
                                      QStringLiteral("jpeg"), QStringLiteral("gif"), QStringLiteral("icns")};
    return known.contains(suffix.toLower());
}

bool isFile(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

QMutex &listingsMutex()
{
    static QMutex mutex;
    return mutex;
}

QHash<QString, QSet<QString>> &listings()
{
    static QHash<QString, QSet<QString>> known;
    return known;
}

// Whether the folder held a file of the name when its names were read: they
// are read once, since a window names a hundred pictures, each looked for
// under several names in several folders.
bool folderHoldsFile(const QString &folder, const QString &name)
{
    // A listing holds the bare names of one folder, so a name with a part such as "icons/add.png"
    // could not be in it and is looked up on disk.
    if (name.contains(QLatin1Char('/')))
        return isFile(folder + QLatin1Char('/') + name);
    // Held while the directory is read and until the answer is taken, because an insert or a
    // clear() from another thread would invalidate `found`.
    QMutexLocker lock(&listingsMutex());
    auto found = listings().constFind(folder);
    if (found == listings().constEnd()) {
        // Read straight from the directory: Qt's listing would sort the
        // names and look at each file, for a set that needs neither.
        QSet<QString> files;
        const QByteArray encoded = QFile::encodeName(folder);
        if (DIR *directory = ::opendir(encoded.constData())) {
            while (const dirent *entry = ::readdir(directory)) {
                bool regular = entry->d_type == DT_REG;
                // The entry type says nothing about a link's target, and some file systems report
                // no type at all. fstatat without flags follows the link, so a link to a file
                // counts, and one to a folder or to nothing does not.
                if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
                    struct stat info = {};
                    regular = ::fstatat(::dirfd(directory), entry->d_name, &info, 0) == 0 && S_ISREG(info.st_mode);
                }
                if (regular)
                    files.insert(QFile::decodeName(entry->d_name));
            }
            ::closedir(directory);
        }
        // A folder that could not be opened is kept as an empty set, so it is not opened again
        // before forgetListings().
        found = listings().insert(folder, files);
    }
    return found->contains(name);
}

QStringList &searchOverride()
{
    static QStringList folders;
    return folders;
}

QMutex &searchOverrideMutex()
{
    static QMutex mutex;
    return mutex;
}

} // namespace

void Resources::setSearchFoldersOverride(const QStringList &folders)
{
    QMutexLocker lock(&searchOverrideMutex());
    // Nothing has to be invalidated here: folders() compares the override on its next call and
    // works the list out anew when it differs.
    searchOverride() = folders;
}

namespace {

QStringList overrideFolders()
{
    QMutexLocker lock(&searchOverrideMutex());
    return searchOverride();
}

} // namespace

QStringList Resources::folders()
{
    // A window names a hundred pictures, each looked for through these
    // folders: which of the places exist is learned once for each set of
    // places (the override, the environment's list, the program's folder).
    struct Known {
        bool valid = false;
        QString executable;
        QStringList override;
        QString environment;
        QStringList folders;
    };
    static QMutex mutex;
    static Known known;
    const QString executable = executableFolder();
    const QStringList override = overrideFolders();
    const QString environment = qEnvironmentVariable("BILLWRIGHT_RESOURCES");
    // foldersForExecutableIn() takes the override's mutex while this one is held, so code that
    // holds the override's mutex must not call folders().
    QMutexLocker lock(&mutex);
    // Only the latest set of places is remembered; going back to an earlier override looks at the
    // disk again.
    if (!known.valid || known.executable != executable || known.override != override
        || known.environment != environment)
        known = Known{true, executable, override, environment, foldersForExecutableIn(executable)};
    return known.folders;
}

QString Resources::installedFolderFor(const QString &executableFolder)
{
    // The setting is taken relative to the program's folder and cleanPath folds any "..": with
    // "../share/x", "/usr/bin" gives "/usr/share/x".
    return QDir::cleanPath(executableFolder + QLatin1Char('/') + QString::fromUtf8(BILLWRIGHT_INSTALLED_RESOURCES));
}

QStringList Resources::foldersForExecutableIn(const QString &executableFolder)
{
    QStringList candidates = overrideFolders();
    // An override replaces the other places altogether. If none of its folders exists the result
    // is empty, with no return to the usual search.
    if (!candidates.isEmpty()) {
        QStringList result;
        for (const QString &folder : std::as_const(candidates))
            if (QFileInfo(folder).isDir())
                result << QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
        return result;
    }
    const QString fromEnvironment = qEnvironmentVariable("BILLWRIGHT_RESOURCES");
    for (const QString &folder : fromEnvironment.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        candidates << folder;
    const QString installed = executableFolder.isEmpty() ? QString() : installedFolderFor(executableFolder);
    if (!executableFolder.isEmpty())
        candidates << executableFolder + QStringLiteral("/resources");
    if (!installed.isEmpty() && QFileInfo(installed).isDir())
        candidates << installed;
    else
        candidates << QString::fromUtf8(BILLWRIGHT_BUILD_RESOURCES) << QString::fromUtf8(BILLWRIGHT_SOURCE_RESOURCES);

    QStringList result;
    QSet<QString> seen;
    for (const QString &candidate : std::as_const(candidates)) {
        const QFileInfo info(candidate);
        if (!info.isDir())
            continue;
        // Duplicates are told by the cleaned absolute path and the first one keeps its rank:
        // "/opt/x" and "/opt/y/../x" count once. Links are not resolved, so one folder reached
        // under two names stays in twice.
        const QString absolute = QDir::cleanPath(info.absoluteFilePath());
        if (seen.contains(absolute))
            continue;
        seen.insert(absolute);
        result << absolute;
    }
    return result;
}

void Resources::forgetListings()
{
    QMutexLocker lock(&listingsMutex());
    listings().clear();
}

// Judges the text alone, without looking at the disk. Any part equal to ".." is refused, even in
// "a/../b", which would stay inside the folder, while "a..b" passes.
bool Resources::isSafeRelative(const QString &relative)
{
    if (relative.isEmpty() || relative.startsWith(QLatin1Char('/')) || relative.contains(QChar(0)))
        return false;
    const QStringList parts = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        if (part == QLatin1String(".."))
            return false;
    }
    return !parts.isEmpty();
}

QString Resources::path(const QString &relative)
{
    if (!isSafeRelative(relative))
        return QString();
    // Does not use the listings, since they hold only files and a folder such as "fonts" is a
    // valid answer here.
    for (const QString &folder : folders()) {
        const QString candidate = folder + QLatin1Char('/') + relative;
        if (QFileInfo::exists(candidate))
            return QDir::cleanPath(candidate);
    }
    return QString();
}

QString Resources::imagePath(const QString &name)
{
    if (!isSafeRelative(name))
        return QString();

    QStringList names;
    const QFileInfo asGiven(name);
    const QString suffix = asGiven.suffix();
    if (!suffix.isEmpty() && isImageExtension(suffix)) {
        names << name;
        if (suffix.toLower() != QLatin1String("svg"))
            names << name.left(name.size() - suffix.size()) + QStringLiteral("svg");
    } else {
        // A suffix that is no image extension is treated as part of the name, so "icon.large" is
        // tried as "icon.large.png" first.
        for (const char *extension : {".png", ".tiff", ".pdf", ".svg"})
            names << name + QLatin1String(extension);
    }

    const QStringList searched = folders();
    for (const QString &folder : searched) {
        // The folder counts before the subfolder and the subfolder before the extension, so an SVG
        // in an earlier folder wins over a PNG in a later one.
        for (const QString &subfolder : {QStringLiteral("/images"), QString()}) {
            for (const QString &candidate : std::as_const(names)) {
                if (folderHoldsFile(folder + subfolder, candidate))
                    return QDir::cleanPath(folder + subfolder + QLatin1Char('/') + candidate);
            }
        }
    }
    // Not among the names read: asked of the file system itself, so that a
    // file added since is found all the same.
    for (const QString &folder : searched) {
        for (const QString &subfolder : {QStringLiteral("/images/"), QStringLiteral("/")}) {
            for (const QString &candidate : std::as_const(names)) {
                const QString full = folder + subfolder + candidate;
                if (isFile(full))
                    return QDir::cleanPath(full);
            }
        }
    }
    return QString();
}

} // namespace platform
