// Another program writing the open document while the user works: a seeded
// random walk of gestures, each through the window system (switching
// screens with a click in the sidebar, coming back to the window from
// another program's, opening a report and picking its type from its menu,
// adding a client through its bubble, Ctrl+S, Save As, reverting from the
// alert that offers it, leaving the window alone), with the application's
// own idle watch running as it runs it, and commits of a connection of its
// own to the document's file between them (a client added, a project line's
// units changed, an invoice deleted with its lines and payments, a client
// renamed). After each gesture only the event loop runs; then every figure
// shown (the invoices header, the clients, the projects' figures) must be
// the file's as plain SQL reads it, with the user's own changes not saved
// yet on top, unless the window said it keeps its own version; after each
// save the file alone (copied without its log) holds what the file does;
// and nothing crashed.

#include "tests/journeys/MenuJourneyFixture.h"

#include "bench/GeneratedDocument.h"
#include "bench/OutsideWritesRace.h"

#include "app/QVGroupsController.h"
#include "app/QVGroupsOutlineView.h"
#include "model/QVClient.h"
#include "model/QVContextDatabase.h"
#include "model/QVInvoice.h"
#include "model/QVProject.h"
#include "controls/QVBluePopUp.h"
#include "platform/ui/Alert.h"
#include "platform/ui/SavePanel.h"
#include "screens/reports/QVReportsTopView.h"
#include "screens/invoices/QVInvoiceGridView.h"
#include "screens/invoices/QVInvoiceGridViewTitle.h"
#include "screens/invoices/QVInvoicesController.h"
#include "screens/reports/QVReportsController.h"

#include <QElapsedTimer>
#include <QMenu>
#include <QWheelEvent>
#include <QWidget>

#include <random>

#include <sqlite3.h>

namespace {

// Another program: a connection of its own, opened for each commit on the
// file the document has now (as the sqlite3 shell is run on it).
QString commitElsewhere(const QString &path, std::mt19937 &random, QString *what)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return QStringLiteral("the other program cannot open the file");
    }
    sqlite3_busy_timeout(db, 10000);
    auto exec = [db](const QByteArray &sql) {
        char *message = nullptr;
        const int rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, &message);
        const QString failure = rc == SQLITE_OK ? QString() : QString::fromUtf8(message ? message : "?") + u' ' + QString::fromUtf8(sql);
        sqlite3_free(message);
        return failure;
    };
    auto pick = [db, &random](const QByteArray &from) -> qint64 {
        std::vector<qint64> keys;
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(db, ("SELECT z_pk FROM " + from + " ORDER BY z_pk").constData(), -1, &s, nullptr) == SQLITE_OK)
            while (sqlite3_step(s) == SQLITE_ROW)
                keys.push_back(sqlite3_column_int64(s, 0));
        sqlite3_finalize(s);
        return keys.empty() ? 0 : keys[random() % keys.size()];
    };
    QString failure = exec("BEGIN IMMEDIATE");
    const QByteArray invoices = "Invoice WHERE z_ent = (SELECT id FROM zentity WHERE name = 'Invoice')";
    switch (random() % 4) {
    case 0:
        *what = QStringLiteral("a client added");
        failure += exec("INSERT INTO Client(z_ent, z_opt, fullName) VALUES ((SELECT id FROM zentity WHERE name = "
                        "'Client'), 1, 'Added Elsewhere " + QByteArray::number(random() % 100000) + "')");
        break;
    case 1: {
        // A line of a project alone: the stored totals of invoices stay
        // what their lines make.
        const qint64 line = pick("Item WHERE project IS NOT NULL AND invoice IS NULL AND quantity IS NOT NULL");
        *what = QStringLiteral("the units of project line %1 changed").arg(line);
        failure += exec("UPDATE Item SET quantity = '" + QByteArray::number(1 + random() % 40)
                        + "', z_opt = z_opt + 1 WHERE z_pk = " + QByteArray::number(line));
        break;
    }
    case 2: {
        const QByteArray invoice = QByteArray::number(pick(invoices));
        *what = QStringLiteral("invoice %1 deleted with its lines").arg(QString::fromLatin1(invoice));
        failure += exec("DELETE FROM Payment WHERE invoice = " + invoice);
        failure += exec("DELETE FROM Item WHERE invoice = " + invoice);
        failure += exec("DELETE FROM Invoice WHERE z_pk = " + invoice);
        break;
    }
    default: {
        const qint64 client = pick("Client");
        *what = QStringLiteral("client %1 renamed").arg(client);
        failure += exec("UPDATE Client SET fullName = 'Renamed Elsewhere " + QByteArray::number(random() % 100000)
                        + "', z_opt = z_opt + 1 WHERE z_pk = " + QByteArray::number(client));
        break;
    }
    }
    failure += failure.isEmpty() ? exec("COMMIT") : exec("ROLLBACK");
    sqlite3_close(db);
    return failure;
}

// What plain SQL reads of the figures the walk compares.
QStringList figuresOf(const outsidewrites::FileFigures &file)
{
    QStringList parts{QStringLiteral("%1 live %2, %3 archived %4")
                          .arg(file.live)
                          .arg(file.liveSum.toString())
                          .arg(file.archived)
                          .arg(file.archivedSum.toString())};
    QList<qint64> keys = file.projects.keys();
    std::sort(keys.begin(), keys.end());
    for (qint64 key : keys)
        parts.append(QStringLiteral("project %1: %2 and %3 s")
                         .arg(key)
                         .arg(file.projects.value(key).price.toString())
                         .arg(file.projects.value(key).seconds));
    return parts + file.problems;
}

// The clients' names in the file, sorted, by plain SQL.
QStringList clientsInFile(const QString &path)
{
    QStringList names;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 10000);
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT fullName FROM Client", -1, &s, nullptr) == SQLITE_OK)
            while (sqlite3_step(s) == SQLITE_ROW)
                names.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0))));
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    names.sort();
    return names;
}

class OutsideWritesWalk : public MenuJourneyFixture {
protected:
    void SetUp() override
    {
        JourneyFixture::SetUp();
        if (HasFatalFailure())
            return;
        // A small generated document (every amount in one currency, no
        // exchange rates), in place of the sample.
        closeWindow(document);
        const QString path = dir.filePath(QStringLiteral("walk.qvdb"));
        ASSERT_TRUE(benchdocument::writeReferenceDocument(path, 40));
        document = open(path);
        ASSERT_NE(document, nullptr);
        window = document->mainWindow();
        ASSERT_NE(window, nullptr);
        showAndActivate(window);
        // The menu bar's commands (Ctrl+S, Save As…) reach the delegate.
        installApplicationMenu();
        if (HasFatalFailure())
            return;
        // Another program's window, which the user switches to and back.
        other = std::make_unique<QWidget>();
        other->setWindowTitle(QStringLiteral("Another Program"));
        other->resize(200, 150);
        platform::Alert::setResponderForTesting([this](const platform::Alert &alert) {
            said.append(alert.messageText());
            // The window keeping its own version offers Keep Working, Save
            // As… and Revert: every other time the user reverts.
            return alert.informativeText().contains(QStringLiteral("revert")) && ++offers % 2 == 0
                ? platform::Alert::ThirdButtonReturn
                : platform::Alert::FirstButtonReturn;
        });
        platform::SavePanel::setResponderForTesting([this](const platform::SavePanel &) {
            return QList<QUrl>{QUrl::fromLocalFile(dir.filePath(QStringLiteral("walk-%1.qvdb").arg(++copies)))};
        });
    }
    void TearDown() override
    {
        platform::Alert::setResponderForTesting({});
        platform::SavePanel::setResponderForTesting({});
        other.reset();
        MenuJourneyFixture::TearDown();
    }

    // Only the event loop runs, a short while (the deferred look, a save's
    // fold of its log, the cache of totals a reading sets off).
    void settleAWhile(int milliseconds = 150)
    {
        QElapsedTimer waited;
        waited.start();
        do {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        } while (waited.elapsed() < milliseconds || (document && document->isUpdatingCache() && waited.elapsed() < 20000));
    }

    void clickSidebarGroup(const QString &group)
    {
        QVGroupsOutlineView *sidebar = document->groupsController()->groups();
        const int row = sidebar->rowForItem(QVGroupsController::Item::group(group));
        ASSERT_GE(row, 0) << group.toStdString();
        click(sidebar, sidebar->widgetPointFromView(sidebar->rectOfRow(row).center()).toPoint());
    }

    // The report's type picked from its menu: a click opens it, another
    // picks the type.
    void pickReportType(int type)
    {
        QVBluePopUp *popUp = document->reportsController()->topView()->reportType();
        ASSERT_NE(popUp, nullptr);
        QTest::mouseClick(handleOf(popUp), Qt::LeftButton, Qt::NoModifier, inWindow(popUp));
        ASSERT_TRUE(waitFor([] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            return menu && menu->isVisible();
        }));
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // The types in their order, 1 to 5.
        QList<QAction *> types;
        for (QAction *action : menu->actions())
            if (!action->isSeparator())
                types.append(action);
        QAction *picked = types.value(type - 1);
        ASSERT_NE(picked, nullptr) << type;
        QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(picked).center());
        ASSERT_TRUE(waitFor([] { return QApplication::activePopupWidget() == nullptr; }));
    }

    // A client added as a user adds one: the Clients screen from the
    // sidebar, a click in the list's last row, the name typed into the
    // bubble and Done clicked.
    void addClientThroughItsBubble(const QString &name)
    {
        // The user works in the document's window (a Save As panel may
        // have left none active).
        if (QApplication::activeWindow() != window) {
            window->activateWindow();
            window->windowHandle()->requestActivate();
            ASSERT_TRUE(QTest::qWaitForWindowActive(window->windowHandle(), 2000));
        }
        if (shownGroup() != QVGroupsController::ClientsGroup)
            clickSidebarGroup(QVGroupsController::ClientsGroup);
        // The user starts once the window shows the file as it is: until
        // then the idle watch may read it again under the bubble.
        ASSERT_TRUE(waitFor(
            [this] { return document && !document->managedObjectContext()->fileChangedElsewhere(); },
            2 * platform::Document::WatchMilliseconds + 1000));
        settleAWhile(20);
        QVClientView *list = document->clientsController()->clientView();
        ASSERT_TRUE(list && list->lastItem());
        // The wheel down to the list's last row.
        QWindow *handle = handleOf(list);
        // Shown where nothing covers it: a click at its middle reaches it.
        const auto lastRowShown = [&] {
            QWidget *row = list->lastItem();
            QWidget *there = QApplication::widgetAt(handle->mapToGlobal(inWindow(row)));
            return there && (there == row || row->isAncestorOf(there));
        };
        for (int turns = 0; turns < 200 && !lastRowShown(); ++turns) {
            const QPointF at(inWindow(list).x(), handle->height() / 2);
            QWheelEvent wheel(at, handle->mapToGlobal(at), QPoint(0, -120), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(handle, &wheel);
            settleAWhile(5);
        }
        settleAWhile(200);
        ASSERT_TRUE(lastRowShown());
        click(list->lastItem());
        QPointer<QVClientAddWindow> bubble = document->clientsController()->clientAddWindow();
        ASSERT_TRUE(bubble && waitFor([&] { return bubble->isVisible() && QApplication::activeWindow() == bubble; }));
        type(name);
        click(bubble->doneButton());
        ASSERT_TRUE(waitFor([&] { return !bubble || !bubble->isVisible(); }));
        // The keyboard back to the document's window, as the window manager
        // gives it once the bubble is gone.
        if (QApplication::activeWindow() != window) {
            window->windowHandle()->requestActivate();
            ASSERT_TRUE(QTest::qWaitForWindowActive(window->windowHandle(), 2000));
        }
    }

    QString shownGroup() const
    {
        const QVGroupsController::Item item = document->groupsController()->selectedItem();
        for (const QString &group : QVGroupsController::groupIdentifiers())
            if (item.isGroup(group))
                return group;
        return QString();
    }

    // What disagrees with the file now.
    QStringList disagreements(const QString &gesture)
    {
        QStringList found;
        if (!document) {
            found.append(QStringLiteral("the document went away"));
            return found;
        }
        if (document->keepsOwnState()) {
            if (said.isEmpty())
                found.append(QStringLiteral("the window keeps its own version and said nothing"));
            return found;
        }
        // Changes of the user's not saved yet are the window's own: it
        // differs from the file by them alone, and must have taken (saving
        // them alongside) whatever the other program committed.
        if (document->isDocumentEdited() && document->managedObjectContext()->fileChangedElsewhere()) {
            found.append(gesture + QStringLiteral(": unsaved changes kept on an old state of the file, nothing said"));
            return found;
        }
        // Saved, they are the file's.
        if (!document->isDocumentEdited())
            addedHere.clear();
        const outsidewrites::FileFigures file = outsidewrites::FileFigures::read(document->filePath());
        found += file.problems;
        if (shownGroup() == QVGroupsController::InvoicesGroup) {
            QVInvoiceGridView *grid = document->invoicesController()->gridView();
            const QString expected = QVInvoiceGridView::headerLine(
                0, file.live, file.archived, grid->totalNumberOfItems(),
                ZVFormatting::currencyFormatter(file.liveSum, file.defaultCode),
                file.archived > 0 ? ZVFormatting::currencyFormatter(file.archivedSum, file.defaultCode) : QString(),
                QVInvoiceGridView::leftOutNote(file.liveLeftOut), QVInvoiceGridView::leftOutNote(file.archivedLeftOut));
            if (grid->title() && grid->title()->text() != expected)
                found.append(QStringLiteral("header shown: %1, the file: %2").arg(grid->title()->text(), expected));
        }
        // The clients, as the Clients screen and every client field list them.
        QStringList shownClients;
        for (QVClient *client : QVContextDatabase::getClientsInContext(document->managedObjectContext()))
            shownClients.append(client->fullNameValue());
        shownClients.sort();
        QStringList fileClients = clientsInFile(document->filePath());
        for (const QString &name : std::as_const(addedHere))
            if (!fileClients.contains(name))
                fileClients.append(name);
        fileClients.sort();
        if (shownClients != fileClients)
            found.append(QStringLiteral("%1 clients shown, the file %2 (%3)")
                             .arg(shownClients.size())
                             .arg(fileClients.size())
                             .arg(QStringList(fileClients.size() > shownClients.size() ? fileClients : shownClients)
                                      .filter(QStringLiteral("Elsewhere"))
                                      .join(u',')));
        const QList<QVProject *> projects = QVContextDatabase::getProjectsInContext(document->managedObjectContext());
        const QHash<const QVProject *, QVProject::Figures> figures = QVProject::figuresOfProjects(projects);
        if (projects.size() != file.projects.size())
            found.append(QStringLiteral("%1 projects shown, the file %2").arg(projects.size()).arg(file.projects.size()));
        for (QVProject *project : projects) {
            const QVProject::Figures shown = figures.value(project);
            const QVProject::Figures stored = file.projects.value(project->objectID().key());
            if (shown.price.compare(stored.price) != 0 || shown.seconds != stored.seconds)
                found.append(QStringLiteral("project %1 shown: %2, the file: %3")
                                 .arg(project->objectID().key())
                                 .arg(shown.price.toString(), stored.price.toString()));
        }
        for (QString &line : found)
            line = gesture + QStringLiteral(": ") + line;
        return found;
    }

    // The file alone, as a backup or sync program copies it (without its
    // log), against the file with its log.
    QStringList fileAloneDisagreement(const QString &gesture)
    {
        const QString path = document->filePath();
        const QString alone = dir.filePath(QStringLiteral("alone.qvdb"));
        // Promptly: within a second of the save, the event loop running.
        QStringList inFile;
        QStringList inAlone;
        QElapsedTimer waited;
        waited.start();
        do {
            for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
                QFile::remove(alone + suffix);
            if (!QFile::copy(path, alone))
                return {gesture + QStringLiteral(": the file cannot be copied")};
            inFile = figuresOf(outsidewrites::FileFigures::read(path));
            inAlone = figuresOf(outsidewrites::FileFigures::read(alone));
            if (inFile == inAlone)
                return {};
            settleAWhile(50);
        } while (waited.elapsed() < 1000);
        QStringList differences;
        for (qsizetype i = 0; i < std::max(inFile.size(), inAlone.size()); ++i)
            if (inFile.value(i) != inAlone.value(i))
                differences.append(QStringLiteral("%1 alone, %2 with its log").arg(inAlone.value(i), inFile.value(i)));
        return {gesture + QStringLiteral(": the file alone lacks what its log holds: ") + differences.join(QStringLiteral("; "))};
    }

    // Plays one seed; answers what disagreed with the file.
    QStringList walk(unsigned seed, int steps)
    {
        QStringList found;
        std::mt19937 random(seed);
        for (int step = 0; step < steps && found.size() < 10; ++step) {
            if (random() % 3 != 0) {
                QString what;
                const QString failure = commitElsewhere(document->filePath(), random, &what);
                if (!failure.isEmpty())
                    found.append(QStringLiteral("step %1: the other program failed: %2").arg(step).arg(failure));
                trail.append(what);
            }
            QString gesture;
            bool saved = false;
            switch (random() % 8) {
            case 0: {
                static const QStringList screens{QVGroupsController::InvoicesGroup, QVGroupsController::ProjectsGroup,
                                                 QVGroupsController::ReportsGroup, QVGroupsController::ClientsGroup};
                QString to = screens.at(int(random() % screens.size()));
                if (to == shownGroup())
                    to = to == QVGroupsController::InvoicesGroup ? QVGroupsController::ProjectsGroup
                                                                 : QVGroupsController::InvoicesGroup;
                gesture = QStringLiteral("switch to %1").arg(to);
                clickSidebarGroup(to);
                break;
            }
            case 1:
                gesture = QStringLiteral("activate the window again");
                other->show();
                other->activateWindow();
                other->windowHandle()->requestActivate();
                (void)QTest::qWaitForWindowActive(other->windowHandle(), 2000);
                window->activateWindow();
                window->windowHandle()->requestActivate();
                (void)QTest::qWaitForWindowActive(window->windowHandle(), 2000);
                break;
            case 2:
            case 3: {
                const int type = 1 + int(random() % 5);
                if (shownGroup() != QVGroupsController::ReportsGroup) {
                    gesture = QStringLiteral("open report %1").arg(type);
                    clickSidebarGroup(QVGroupsController::ReportsGroup);
                } else {
                    gesture = QStringLiteral("change the report to %1").arg(type);
                }
                settleAWhile(20);
                pickReportType(type);
                break;
            }
            case 4: {
                // An edit of the user's, compared as it stands, not saved
                // yet or saved alongside by the look that followed.
                const QString name = QStringLiteral("Added Here %1").arg(step);
                gesture = QStringLiteral("add the client %1").arg(name);
                addClientThroughItsBubble(name);
                addedHere.append(name);
                // Nothing of the edit looks at the file: the idle watch does.
                settleAWhile(2 * platform::Document::WatchMilliseconds + 200);
                break;
            }
            case 5:
                gesture = QStringLiteral("Ctrl+S");
                saved = true;
                key(Qt::Key_S, Qt::ControlModifier);
                break;
            case 6:
                gesture = QStringLiteral("Save As");
                saved = true;
                // Often straight after a save, in the same turn of the event
                // loop: the save's deferred look and the move meet.
                if (random() % 2) {
                    gesture = QStringLiteral("Ctrl+S, then Save As at once");
                    QTest::keyClick(activeHandle(), Qt::Key_S, Qt::ControlModifier);
                }
                QTest::keyClick(activeHandle(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
                break;
            default:
                gesture = QStringLiteral("wait with the window left alone");
                settleAWhile(2 * platform::Document::WatchMilliseconds + 200);
                break;
            }
            trail.append(gesture);
            settleAWhile();
            if (!document) {
                found.append(QStringLiteral("step %1 (%2): the document went away").arg(step).arg(gesture));
                break;
            }
            const QString label = QStringLiteral("step %1 (%2)").arg(step).arg(gesture);
            found += disagreements(label);
            if (saved && !document->keepsOwnState())
                found += fileAloneDisagreement(label);
        }
        if (!found.isEmpty())
            found.append(QStringLiteral("the walk: ") + trail.join(QStringLiteral(" / ")));
        return found;
    }

    std::unique_ptr<QWidget> other;
    // The clients the user added that the file may not hold yet.
    QStringList addedHere;
    QStringList said;
    QStringList trail;
    int offers = 0;
    int copies = 0;
};

} // namespace

TEST_F(OutsideWritesWalk, EveryFigureShownIsTheFilesAfterEveryGestureWhateverAnotherProgramCommits)
{
    const QString start = document->filePath();
    const QString reference = dir.filePath(QStringLiteral("reference.qvdb"));
    ASSERT_TRUE(QFile::copy(start, reference));
    for (const unsigned seed : {11u, 12u, 13u, 14u}) {
        SCOPED_TRACE(seed);
        if (seed != 11u) {
            // Each seed from the same document, opened afresh.
            QPointer<QVDocument> done = document;
            closeWindow(document);
            ASSERT_TRUE(waitFor([&done] { return done.isNull() || done->isClosed(); }));
            const QString path = dir.filePath(QStringLiteral("walk-seed-%1.qvdb").arg(seed));
            ASSERT_TRUE(QFile::copy(reference, path));
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
            document = open(path);
            ASSERT_NE(document, nullptr);
            window = document->mainWindow();
            showAndActivate(window);
        }
        said.clear();
        trail.clear();
        addedHere.clear();
        const QStringList found = walk(seed, 30);
        EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
    }
}
