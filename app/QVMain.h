#pragma once

#include <QList>
#include <QStringList>
#include <QUrl>
#include <functional>

class QVApplicationDelegate;
class QVDocumentController;

// The application's life from its start to its quit, as main() runs it: the
// process set up, the documents open at the last quit and those named on the
// command line opened (or the welcome window), the event loop, and what a
// quit saves. The launch and session benchmarks run it too, so that they
// time the program's own path and not a copy of it.
class QVMain {
public:
    QVMain() = delete;

    // `started`, when given, runs once the Qt application object exists and
    // before anything is set up or opened (a benchmark watches the paints
    // from there). The result is the process's exit status.
    static int run(int argc, char **argv, const std::function<void()> &started = {});

    // What a launch opens: the documents open at the last quit (`restored`)
    // whose files are still there, then the files named on the command line.
    static QList<QUrl> launchOpenings(const QList<QUrl> &restored, const QStringList &files);
    // Opens them, each failure told (a damaged file's repair offered), and
    // once the loop runs sees that something is on show.
    static void openAtLaunch(const QList<QUrl> &opening, QVDocumentController &controller,
                             QVApplicationDelegate &delegate);
};
