#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace platform {

// The desktop's own handling of web addresses and files: xdg-open hands a
// page to the user's browser and a file to the program for its type. Unlike
// QDesktopServices, which reports success as soon as xdg-open starts, it
// tells whether a program took it, so that the user can be told when none
// is there.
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

    // Opens a file of ours (a PDF made for a preview) in the desktop's
    // program for its type. True when the opener handed it over (or is still
    // busy handing it over after the wait); false for a file that is not
    // there, or when no opener or no program could take it (xdg-open's "no
    // method available"). An opener still busy after the wait that then
    // finds no program calls `foundNoProgramLater` (on the main thread).
    static bool openFile(const QString &path, int waitMilliseconds = DefaultWaitMilliseconds,
                         std::function<void()> foundNoProgramLater = {});
    // xdg-open's exit status when no program on the desktop takes what it
    // was given.
    static constexpr int OpenerFoundNoProgramStatus = 3;

    // The program that opens addresses: "xdg-open" unless set (a name along
    // PATH or an absolute path; an empty text brings xdg-open back).
    static QString openerProgram();
    static void setOpenerProgram(const QString &program);
};

} // namespace platform
