#include "platform/ui/ReaderWaitPanel.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/StringTable.h"
#include "platform/ui/Document.h"
#include "platform/ui/Window.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QProgressDialog>
#include <QStringList>
#include <QTimer>

namespace platform {

namespace {

constexpr int Waited = 1;
constexpr int LabelWidth = 420;
constexpr int WentBack = 0;
int g_mostWaitForTesting = 0;

// A label whose wanted size is its text wrapped at its width: the panel
// sizes itself by it, and a wrapping label's own wish (a line as long as a
// short text, at some width of its choosing) left the panel narrower than the
// label and shorter than its lines.
class WrappedLabel : public QLabel {
public:
    explicit WrappedLabel(const QString &text) : QLabel(text)
    {
        setWordWrap(true);
        setFixedWidth(LabelWidth);
    }
    QSize sizeHint() const override { return QSize(LabelWidth, heightForWidth(LabelWidth)); }
    QSize minimumSizeHint() const override { return sizeHint(); }
};

} // namespace

void ReaderWaitPanel::setMostWaitForTesting(int milliseconds)
{
    g_mostWaitForTesting = milliseconds;
}

bool ReaderWaitPanel::run(const QList<Document *> &documents, Purpose purpose)
{
    QList<QPointer<Document>> waiting;
    for (Document *document : documents)
        if (document)
            waiting.append(document);
    // Asked of each in turn; a document gone, or closed, waits for nothing.
    // One that waits holds no older state of the file meanwhile: that
    // state alone would keep the other program's commits, and so the saves,
    // out of the file, and another copy of ours waiting likewise would wait
    // for this one.
    const auto stillWaiting = [&waiting] {
        waiting.removeIf([](const QPointer<Document> &document) {
            if (document && !document->isClosed())
                document->takeFileStateBeforeGoing();
            return !document || document->isClosed() || !document->savesWaitForReader();
        });
        return !waiting.isEmpty();
    };
    if (!stillWaiting())
        return true;

    // Nothing is typed while the application waits to quit or close: the
    // open editors finish (a floating one, the client bubble, would hide
    // the sheet), their work already saved.
    for (const QPointer<Document> &document : std::as_const(waiting))
        if (document)
            document->commitEditing();
    if (!stillWaiting())
        return true;
    QPointer<Window> window;
    QStringList names;
    for (const QPointer<Document> &document : std::as_const(waiting)) {
        names.append(localized(QStringLiteral("“%1”")).arg(document->displayName()));
        for (Window *each : document->windows())
            if (!window && each && each->isVisible())
                window = each;
    }
    const QString application = QApplication::applicationDisplayName();
    // What the other program does, as the documents last found it: one
    // that writes keeps the saves out as surely as one that reads, and is
    // named for what it does.
    const auto whatOthersDo = [&waiting, &names] {
        bool writing = false;
        for (const QPointer<Document> &document : std::as_const(waiting))
            writing = writing || (document && document->savesWaitForWriter());
        if (writing)
            return names.size() == 1
                ? localized(QStringLiteral("Another program is writing to the document %1.")).arg(names.constFirst())
                : localized(QStringLiteral("Other programs are writing to the documents %1."))
                      .arg(names.join(QStringLiteral(", ")));
        return names.size() == 1
            ? localized(QStringLiteral("Another program is reading the document %1.")).arg(names.constFirst())
            : localized(QStringLiteral("Other programs are reading the documents %1.")).arg(names.join(QStringLiteral(", ")));
    };
    QString reading = whatOthersDo();
    const QString then = purpose == Purpose::Quit
        ? localized(QStringLiteral("Your changes are saved, and go into the file as soon as that program lets go of "
                                   "it (or when the document is next opened). %1 quits within a few seconds either "
                                   "way; choose Don't Quit to go back to your work instead."))
              .arg(application)
        : localized(QStringLiteral("Your changes are saved, and go into the file as soon as that program lets go of "
                                   "it (or when the document is next opened). The document closes within a few "
                                   "seconds either way; choose Don't Close to go back to it instead."));
    log(LogLevel::Warning, QStringLiteral("WARNING: %1 waits for another program to let go of %2.")
                               .arg(purpose == Purpose::Quit ? QStringLiteral("Quitting") : QStringLiteral("Closing"),
                                    names.join(QStringLiteral(", "))));

    // On the heap: a window that goes meanwhile takes its sheet with it.
    QPointer<QProgressDialog> panel = new QProgressDialog(window.data());
    panel->setObjectName(QStringLiteral("ReaderWaitPanel"));
    panel->setWindowTitle(application);
    // A label that wraps: a sheet as wide as its sentences would run off the
    // window.
    QPointer<QLabel> label = new WrappedLabel(reading + QStringLiteral("\n\n") + then);
    panel->setLabel(label);
    panel->setCancelButtonText(purpose == Purpose::Quit ? localized(QStringLiteral("Don't Quit"))
                                                        : localized(QStringLiteral("Don't Close")));
    // No measure of how long another program reads: the bar only moves.
    panel->setRange(0, 0);
    panel->setAutoClose(false);
    panel->setAutoReset(false);
    panel->setMinimumDuration(0);
    panel->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    // Above the document's floating windows (the client bubble), which would
    // otherwise hide what it says.
    panel->setWindowFlag(Qt::WindowStaysOnTopHint, true);

    QEventLoop loop;
    QObject::connect(panel, &QProgressDialog::canceled, &loop, [&loop] { loop.exit(WentBack); });
    QTimer poll;
    poll.setInterval(PollMilliseconds);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&loop, &stillWaiting, &reading, &whatOthersDo, &then, panel] {
        if (!stillWaiting()) {
            loop.exit(Waited);
            return;
        }
        const QString now = whatOthersDo();
        if (now != reading && panel) {
            reading = now;
            // Through the panel, which grows to the new text.
            panel->setLabelText(reading + QStringLiteral("\n\n") + then);
        }
    });
    poll.start();
    // However long the other program goes on: the saves are in the log,
    // which it (or the next opening) folds in.
    QTimer enough;
    enough.setSingleShot(true);
    QObject::connect(&enough, &QTimer::timeout, &loop, [&loop] { loop.exit(Waited); });
    enough.start(g_mostWaitForTesting > 0 ? g_mostWaitForTesting : MostWaitMilliseconds);
    panel->show();
    panel->raise();
    panel->activateWindow();
    // A quit that ends the application's loop ends this one too: the wait
    // is broken off, and whoever asked goes on without it.
    const int result = loop.exec();
    poll.stop();
    enough.stop();
    if (panel) {
        panel->hide();
        panel->deleteLater();
    }
    if (window)
        window->activateWindow();
    return result == Waited;
}

} // namespace platform
