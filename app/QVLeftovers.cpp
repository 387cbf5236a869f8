#include "app/QVLeftovers.h"

#include "platform/foundation/BeforeExit.h"
#include "platform/foundation/OwnFolder.h"
#include "platform/foundation/PrivateTemp.h"
#include "platform/ui/CopiesUnderWay.h"

#include <QFile>
#include <QList>
#include <QRegularExpression>

#include <dirent.h>
#include <unistd.h>

#include <future>
#include <memory>

bool QVLeftovers::isWorkingFileName(const QString &name)
{
    // A new document's file ("untitled-<UUID>.billwright", with SQLite's
    // companions), and the hidden partial copy a Save To into one leaves.
    if (name.startsWith(QLatin1String("untitled-")) || name.startsWith(QLatin1String(".untitled-")))
        return true;
    // The copies named by ZVFunctions::generateTemporaryFilePath, with the
    // endings their users and SQLite add.
    static const QRegularExpression temporary(QStringLiteral(
        "^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}(\\.qvdb)?(-wal|-shm|-journal)?$"));
    if (temporary.match(name).hasMatch())
        return true;
    // What QFile::copy writes before it gives a copy its name.
    return name.startsWith(QLatin1String("qt_temp."));
}

int QVLeftovers::removeLeftoversOfEndedRuns()
{
    int removed = platform::CopiesUnderWay::removeLeftovers();
    for (const QString &path : platform::PrivateTemp::foldersOfEndedProcesses()) {
        // Through the folder opened without following a link, and checked
        // again as a run's own: only plain files of ours in it go.
        const int folder = platform::OwnFolder::open(QFile::encodeName(path));
        if (folder < 0)
            continue;
        QList<QByteArray> names;
        const int listed = ::dup(folder);
        if (DIR *listing = listed >= 0 ? ::fdopendir(listed) : nullptr) {
            while (const dirent *each = ::readdir(listing)) {
                if (isWorkingFileName(QFile::decodeName(each->d_name)))
                    names.append(QByteArray(each->d_name));
            }
            ::closedir(listing);
        } else if (listed >= 0) {
            ::close(listed);
        }
        for (const QByteArray &name : std::as_const(names))
            if (platform::OwnFolder::removeFile(folder, name))
                ++removed;
        ::close(folder);
    }
    return removed;
}

void QVLeftovers::removeInBackground()
{
    auto removing = std::make_shared<std::future<int>>(std::async(std::launch::async, [] {
        return removeLeftoversOfEndedRuns();
    }));
    platform::BeforeExit::add([removing] { removing->wait(); });
}
