// The application's launch as the launch benchmark times it (see
// LaunchBench.cpp): this program starts as the application does
// (app/main.cpp), with the same libraries and nothing else, opens the
// document given (or a new untitled one for "--empty"), and prints the moment
// after its first paint that shows invoices (for an empty document the
// window's first paint) and its peak memory.

#include "app/QVDocument.h"
#include "app/QVDocumentController.h"
#include "app/QVGlobal.h"
#include "app/QVShell.h"
#include "app/QVWindow.h"
#include "kit/QVGridView.h"
#include "kit/ZVTableView.h"
#include "lib/CrashReporter/ZVCrashReporter.h"
#include "screens/invoices/QVInvoiceGridView.h"
#include "screens/invoices/QVInvoiceTableView.h"
#include "screens/invoices/QVInvoicesController.h"
#include "templates/FHTemplateClasses.h"

#include "platform/foundation/LargePages.h"
#include "platform/foundation/Resources.h"
#include "platform/ui/SingleInstance.h"
#include "platform/ui/VectorIconEngine.h"
#include "platform/ui/ViewTableView.h"
#include "platform/ui/Window.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

const char *const EmptyDocument = "--empty";

qint64 monotonicNanoseconds()
{
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Whether a table (the grid is one) has views for rows in sight in `window`.
bool showsRows(const platform::ViewTableView *table, const platform::Window *window)
{
    return table && table->window() == window && !table->isHiddenOrHasHiddenAncestor()
        && !table->rowsWithViews().empty();
}

// Watches the paints of the application's windows: the first one that shows
// invoices (for an empty document, the first one of its window) is noted once
// it is done, and the event loop ends.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(bool empty) : m_empty(empty) {}
    qint64 shown = 0;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || m_pending)
            return false;
        auto *window = qobject_cast<platform::Window *>(watched);
        QVDocument *document = window ? QVGlobal::documentForWindow(window) : nullptr;
        if (!document)
            return false;
        // What this paint is about to draw.
        if (!m_empty) {
            QVInvoicesController *invoices = document->invoicesController();
            const bool cards = invoices && invoices->gridView() && showsRows(invoices->gridView(), window);
            const bool rows = invoices && invoices->tableView() && showsRows(invoices->tableView()->table(), window);
            if (!cards && !rows)
                return false;
        }
        m_pending = true;
        QTimer::singleShot(0, this, [this] {
            shown = monotonicNanoseconds();
            QCoreApplication::quit();
        });
        return false;
    }

private:
    bool m_empty = false;
    bool m_pending = false;
};

// The child: the launch of the application, up to the first paint of the
// invoices screen of the document (a new untitled one for EmptyDocument).
int launchChild(int argc, char **argv, const char *document)
{
    platform::LargePages::reserveHeap();
    QApplication qtApplication(argc, argv);
    const bool empty = std::strcmp(document, EmptyDocument) == 0;
    PaintWatch watch(empty);
    qtApplication.installEventFilter(&watch);
    // What the application does before it opens anything.
    QApplication::setApplicationName(QStringLiteral("Billwright"));
    QApplication::setApplicationDisplayName(QStringLiteral("Billwright"));
    QApplication::setOrganizationName(QStringLiteral("billwright"));
    QGuiApplication::setDesktopFileName(QStringLiteral("billwright"));
    ZVCrashReporter::installCrashHandler();
    platform::SingleInstance instance;
    if (instance.sendToRunningInstance({})) {
        std::fprintf(stderr, "another instance of the application answered\n");
        return 1;
    }
    instance.listen();
    // As the application does with the document it opens at launch (a new
    // untitled one stands for the welcome window's New).
    const QUrl url = empty ? QUrl() : QUrl::fromLocalFile(QString::fromLocal8Bit(document));
    QVDocumentController::prepareLaunch(empty ? QList<QUrl>() : QList<QUrl>{url});
    const QString artwork = platform::Resources::path(QStringLiteral("icons/billwright.svg"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("billwright"), platform::VectorIconEngine::icon(artwork)));
    QGuiApplication::setQuitOnLastWindowClosed(false);
    FHTemplateClasses::registerWithDocumentModel();

    QVShell shell;
    QVDocumentController &documentController = shell.documentController();

    platform::StoreError error;
    auto *opened = qobject_cast<QVDocument *>(
        empty ? documentController.openUntitledDocumentAndDisplay(true, &error)
              : documentController.openDocumentWithContentsOfUrl(url, true, &error));
    if (!opened || !opened->mainWindow() || !opened->mainWindow()->isVisible()) {
        std::fprintf(stderr, "the document did not open: %s\n", qPrintable(error.message()));
        return 1;
    }
    // A launch that never shows its invoices fails.
    QTimer::singleShot(60000, &qtApplication, &QCoreApplication::quit);
    QApplication::exec();
    if (!watch.shown) {
        std::fprintf(stderr, "the invoices were never painted\n");
        return 1;
    }
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%lld %ld\n", static_cast<long long>(watch.shown), usage.ru_maxrss);
    std::fflush(stdout);

    // As at quit: whatever the window's set-up added (the stock templates of
    // a document that had none) is saved, so the next launch finds it.
    if (!empty)
        documentController.saveAllDocuments();
    documentController.closeAllDocuments();
    QVDocumentController::endLaunchPreparation();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DOCUMENT|--empty\n", argv[0]);
        return 2;
    }
    return launchChild(argc, argv, argv[1]);
}
