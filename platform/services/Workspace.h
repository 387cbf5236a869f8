#pragma once

#include <QString>
#include <QUrl>

namespace platform {

// The desktop's own handling of web addresses: xdg-open hands a page to the
// user's browser. Unlike QDesktopServices, which reports success as soon as
// xdg-open starts, it tells whether a browser took the page, so that the
// user can be told when none is there.
class Workspace {
public:
    Workspace() = delete;

    // How long openURL waits for the opener's answer: xdg-open answers
    // within moments when it finds no browser.
    static constexpr int DefaultWaitMilliseconds = 2000;

    // Opens a web page (http or https) in the user's browser. True when the
    // opener handed it over (or is still busy handing it over after the
    // wait); false for another kind of address, or when no opener or no
    // browser could take it.
    static bool openURL(const QUrl &url, int waitMilliseconds = DefaultWaitMilliseconds);

    // The program that opens addresses: "xdg-open" unless set (a name along
    // PATH or an absolute path; an empty text brings xdg-open back).
    static QString openerProgram();
    static void setOpenerProgram(const QString &program);
};

} // namespace platform
