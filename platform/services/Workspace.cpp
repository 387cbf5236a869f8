#include "platform/services/Workspace.h"

#include "platform/services/DesktopProgram.h"

#include <QFileInfo>

namespace platform {

namespace {

QString &openerOverride()
{
    static QString program;
    return program;
}

} // namespace

QString Workspace::openerProgram()
{
    return openerOverride().isEmpty() ? QStringLiteral("xdg-open") : openerOverride();
}

void Workspace::setOpenerProgram(const QString &program)
{
    openerOverride() = program;
}

bool Workspace::openURL(const QUrl &url, int waitMilliseconds)
{
    // Only a page for the browser: anything else could make xdg-open run a
    // program or open a file of somebody else's choosing.
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != QStringLiteral("https") && url.scheme() != QStringLiteral("http")))
        return false;
    return DesktopProgram::run(openerProgram(), {url.toString(QUrl::FullyEncoded)}, waitMilliseconds);
}

bool Workspace::openFile(const QString &path, int waitMilliseconds, std::function<void()> foundNoProgramLater)
{
    const QFileInfo file(path);
    if (path.isEmpty() || !file.isFile())
        return false;
    // A program that took the file may keep the opener until it closes and
    // then end with any status: only the opener's own "nothing takes it"
    // counts once the wait is over.
    std::function<void(int)> endedLate;
    if (foundNoProgramLater)
        endedLate = [foundNoProgramLater](int status) {
            if (status == OpenerFoundNoProgramStatus)
                foundNoProgramLater();
        };
    // As a file URL: a name starting with "-" or holding a scheme is never
    // read as an option or an address.
    return DesktopProgram::run(openerProgram(), {QUrl::fromLocalFile(file.absoluteFilePath()).toString(QUrl::FullyEncoded)},
                               waitMilliseconds, std::move(endedLate));
}

} // namespace platform
