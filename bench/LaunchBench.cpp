// Launching the application with the reference document (see
// GeneratedDocument.h) of 1,000, 10,000 and 50,000 invoices, from the start
// of the process to its window on screen (offscreen platform).
//
// Each run starts this program again as a child that sets the application up
// as the real launch does, opens the document with its window and reports the
// moment the window has been shown; the time counts from just before the
// child process is started, so loading the program and its libraries counts.

#include <benchmark/benchmark.h>

#include "GeneratedDocument.h"

#include "app/QVDocument.h"
#include "app/QVShell.h"
#include "app/QVWindow.h"
#include "templates/FHTemplateClasses.h"

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

const char *const ChildOption = "--launch-child";

qint64 monotonicNanoseconds()
{
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The child: the launch of the application, up to the document's window.
int launchChild(int argc, char **argv, const char *document)
{
    QApplication qtApplication(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Billwright"));
    QApplication::setOrganizationName(QStringLiteral("billwright"));
    QGuiApplication::setQuitOnLastWindowClosed(false);
    FHTemplateClasses::registerWithDocumentModel();

    QVShell shell;
    QVDocumentController &documentController = shell.documentController();

    platform::StoreError error;
    auto *opened = qobject_cast<QVDocument *>(
        documentController.openDocumentWithContentsOfUrl(QUrl::fromLocalFile(QString::fromLocal8Bit(document)), true, &error));
    if (!opened || !opened->mainWindow() || !opened->mainWindow()->isVisible()) {
        std::fprintf(stderr, "the document did not open: %s\n", qPrintable(error.message()));
        return 1;
    }
    // The first paint of the window.
    QCoreApplication::processEvents();
    std::printf("%lld\n", static_cast<long long>(monotonicNanoseconds()));
    std::fflush(stdout);

    // As at quit: whatever the window's set-up added (the stock templates of
    // a document that had none) is saved, so the next launch finds it.
    documentController.saveAllDocuments();
    documentController.closeAllDocuments();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}

QString g_program;

// One launch; answers the seconds from the process start to the window shown,
// or a negative number when the child failed.
double launchOnce(const QString &document, const QTemporaryDir &home)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), home.filePath(QStringLiteral("state")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const qint64 started = monotonicNanoseconds();
    child.start(g_program, {QString::fromLatin1(ChildOption), document});
    if (!child.waitForFinished(60000) || child.exitCode() != 0)
        return -1;
    bool ok = false;
    const qint64 shown = QString::fromLatin1(child.readAllStandardOutput()).trimmed().toLongLong(&ok);
    return ok ? double(shown - started) / 1e9 : -1;
}

void BM_LaunchAndShowDocument(benchmark::State &state)
{
    QTemporaryDir dir;
    QTemporaryDir home;
    const QString document = benchdocument::copyOfReferenceDocument(dir.path(), int(state.range(0)));
    // The first launch gives the generated document its stock templates, as
    // every document has them after its first opening.
    if (launchOnce(document, home) < 0) {
        state.SkipWithError("the application could not open the document");
        return;
    }
    for (auto _ : state) {
        const double seconds = launchOnce(document, home);
        if (seconds < 0) {
            state.SkipWithError("the application could not open the document");
            return;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_LaunchAndShowDocument)->Arg(1000)->Arg(10000)->Arg(50000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], ChildOption) == 0)
        return launchChild(argc, argv, argv[2]);
    QCoreApplication application(argc, argv);
    g_program = QCoreApplication::applicationFilePath();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
