#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// The application's resource folders (string tables, images, fonts, stock
// stores), searched in this order:
//   1. each folder of the environment variable BILLWRIGHT_RESOURCES
//      (colon-separated; tests and alternative installs point it elsewhere),
//   2. <folder of the executable>/resources,
//   3. for an installed copy, the installed resources (<prefix>/share/billwright
//      beside <prefix>/bin); an installed copy stops there, so that a build
//      tree left on the computer never mixes into what it shows,
//   4. otherwise the resources made by the build (fonts copied from the
//      system, generated stores),
//   5. and the resources of the source tree, for builds run in place.
// A later folder fills in what an earlier one lacks, file by file.
class Resources {
public:
    // The folders above that exist, in search order, without duplicates.
    static QStringList folders();
    // The same for a program started from `executableFolder`.
    static QStringList foldersForExecutableIn(const QString &executableFolder);
    // Where an installed program in `executableFolder` keeps its resources
    // (whether or not it is there).
    static QString installedFolderFor(const QString &executableFolder);

    // Searches only these folders instead (tests that must not see the
    // build's resources); an empty list goes back to the usual search.
    static void setSearchFoldersOverride(const QStringList &folders);

    // The absolute path of the first existing file or folder named by
    // `relative` ("strings/en/Localizable.strings", "fonts"), or a null
    // string. Names that are absolute or climb out with ".." are refused.
    static QString path(const QString &relative);

    // The absolute path of an image by name, looked for in each folder's
    // "images" subfolder and then in the folder itself. "addButton.png" finds
    // that PNG or else an SVG of the same base name; a name without an image
    // extension tries .png, .tiff, .pdf and .svg in that order. Null when
    // nothing is found.
    static QString imagePath(const QString &name);
    // Forgets which files the folders were found to hold (imagePath reads each
    // folder's names once, and asks the file system only for a name not there).
    static void forgetListings();

private:
    static bool isSafeRelative(const QString &relative);
};

} // namespace platform
