#include "platform/services/Workspace.h"

#include "platform/services/DesktopProgram.h"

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

} // namespace platform
