#include "app/QVLeftovers.h"

#include "platform/foundation/BeforeExit.h"
#include "platform/foundation/PrivateTemp.h"
#include "platform/ui/CopiesUnderWay.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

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
    for (const QString &folder : platform::PrivateTemp::foldersOfEndedProcesses()) {
        const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
        for (const QFileInfo &entry : entries) {
            if (isWorkingFileName(entry.fileName()) && QFile::remove(entry.filePath()))
                ++removed;
        }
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
