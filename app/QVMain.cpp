#include "app/QVMain.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

#include "BuildConfig.h"
#include "app/QVApplication.h"
#include "app/QVApplicationDelegate.h"
#include "app/QVDocumentController.h"
#include "app/QVLeftovers.h"
#include "app/QVShell.h"
#include "lib/CrashReporter/ZVCrashReporter.h"
#include "platform/foundation/LargePages.h"
#include "platform/foundation/Resources.h"
#include "platform/ui/Document.h"
#include "platform/ui/SingleInstance.h"
#include "platform/ui/VectorIconEngine.h"
#include "platform/ui/WindowRestoration.h"
#include "templates/FHTemplateClasses.h"

namespace {

// The document files named on the command line, made absolute; options are
// Qt's business.
QStringList filesFromArguments(const QStringList &arguments)
{
    QStringList files;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument.isEmpty() || argument.startsWith(QLatin1Char('-')))
            continue;
        files.append(QFileInfo(argument).absoluteFilePath());
    }
    return files;
}

// A termination request (logout, kill) becomes a normal quit, so that the
// documents are saved and come back at the next launch. The handler only
// writes a byte; the quit runs on the event loop.
int g_signalPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[0], &byte, 1);
}

void quitOnTerminationSignals(QVApplication &application)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, &application);
    QObject::connect(notifier, &QSocketNotifier::activated, &application, [&application]() {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(g_signalPipe[1], &byte, 1);
        application.terminate(nullptr);
    });
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

void openFiles(QVDocumentController &controller, const QStringList &files)
{
    for (const QString &file : files)
        controller.openDocumentPresentingError(QUrl::fromLocalFile(file));
}

} // namespace

QList<QUrl> QVMain::launchOpenings(const QList<QUrl> &restored, const QStringList &files)
{
    QList<QUrl> opening;
    for (const QUrl &url : restored) {
        if (QFileInfo::exists(url.toLocalFile()))
            opening.append(url);
    }
    for (const QString &file : files)
        opening.append(QUrl::fromLocalFile(file));
    return opening;
}

void QVMain::openAtLaunch(const QList<QUrl> &opening, QVDocumentController &controller, QVApplicationDelegate &delegate)
{
    for (const QUrl &url : opening)
        controller.openDocumentPresentingError(url);
    // Nothing restored, nothing opened and no welcome window: the user would
    // see nothing at all, so the application acts as when it is reopened.
    QTimer::singleShot(0, &delegate, [&delegate]() { delegate.ensureSomethingVisible(); });
}

int QVMain::run(int argc, char **argv, const std::function<void()> &started)
{
    // Before anything fills the heap: the launch fills it in large pages.
    platform::LargePages::reserveHeap();
    QApplication qtApplication(argc, argv);
    if (started)
        started();
    QApplication::setApplicationName(QStringLiteral("Billwright"));
    QApplication::setApplicationDisplayName(QStringLiteral("Billwright"));
    QApplication::setOrganizationName(QStringLiteral("billwright"));
    QApplication::setApplicationVersion(QStringLiteral(BILLWRIGHT_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("billwright"));
    // From here on a crash leaves a log, which the next launch offers to send.
    ZVCrashReporter::installCrashHandler();

    // One application per user session: a later launch hands its files over.
    const QStringList files = filesFromArguments(QApplication::arguments());
    platform::SingleInstance instance;
    if (instance.sendToRunningInstance(files))
        return 0;
    instance.listen();
    // What killed runs left behind (partial copies beside the targets of
    // Save As and Save To, the files of new documents) goes, meanwhile.
    QVLeftovers::removeInBackground();

    // What opens: the documents open at the last quit, then the files named
    // now. Their files are read while the application sets itself up.
    platform::WindowRestoration &restoration = platform::WindowRestoration::shared();
    const QList<QUrl> opening = launchOpenings(restoration.openDocuments(), files);
    QVDocumentController::prepareLaunch(opening);

    // The icon theme has ours once installed; a build run in place draws it
    // from the artwork, when the window system first asks for it.
    const QString artwork = platform::Resources::path(QStringLiteral("icons/billwright.svg"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("billwright"), platform::VectorIconEngine::icon(artwork)));
    // Closing a window decides about quitting through the delegate.
    QGuiApplication::setQuitOnLastWindowClosed(false);

    FHTemplateClasses::registerWithDocumentModel();

    QVShell shell;
    QVApplication &application = shell.application();
    QVApplicationDelegate &delegate = shell.delegate();
    QVDocumentController &documentController = shell.documentController();
    quitOnTerminationSignals(application);

    QObject::connect(&instance, &platform::SingleInstance::filesReceived, &application,
                     [&application, &documentController](const QStringList &received) {
                         // Launching again is activating: the front window comes
                         // forward, and with none the delegate decides what opens.
                         application.activate();
                         if (received.isEmpty())
                             application.reopen();
                         else
                             openFiles(documentController, received);
                     });
    QObject::connect(&qtApplication, &QGuiApplication::lastWindowClosed, &delegate,
                     [&delegate]() { delegate.lastWindowClosed(); });

    openAtLaunch(opening, documentController, delegate);

    const int result = application.run();
    // Also when the session ended the loop without asking the delegate.
    delegate.updateWelcomeWindowStatus();

    QList<QUrl> open;
    for (platform::Document *document : documentController.documents()) {
        if (!document->isUntitled())
            open.append(document->fileUrl());
    }
    restoration.saveAll(open);
    delegate.applicationWillTerminate();
    QVDocumentController::endLaunchPreparation();
    // Closed documents go away once control returns to the loop, which has
    // ended: let them go now, while everything they use is still there.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return result;
}
