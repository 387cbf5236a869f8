/*
 * Gives each test a fresh document with its window on screen, and holds on to the parts of it that
 * the projects tests drive. A test makes its clients and projects straight in the document's
 * database, then calls showProjects, which stores the grid or table choice, rebuilds the sidebar
 * groups and selects the projects entry. The grid readers then turn the view's item variants back
 * into projects and reduce them to names, so expectations can be plain string lists.
 */
#pragma once

// A document window whose projects screen is shown, with helpers to make
// projects and clients and to read what the screen lists.

#include "tests/app/QVDocumentTestFixture.h"

#include "app/QVGroupsController.h"
#include "app/QVStatusBarController.h"
#include "model/QVClient.h"
#include "model/QVDatabase.h"
#include "model/QVHistory.h"
#include "model/QVPreferences.h"
#include "model/QVProject.h"
#include "platform/foundation/Clock.h"
#include "platform/store/UndoManager.h"
#include "screens/projects/QVProjectGridView.h"
#include "screens/projects/QVProjectTableView.h"
#include "screens/projects/QVProjectsController.h"

#include <QWindow>
#include <algorithm>

class ProjectsFixture : public QVDocumentFixture {
protected:
    void SetUp() override
    {
        QVDocumentFixture::SetUp();
        document = newDocument();
        ASSERT_NE(document, nullptr);
        window = document->mainWindow();
        database = document->database();
        groups = document->groupsController();
        projects = document->projectsController();
        ASSERT_TRUE(window && database && groups && projects);
        window->setFrame(QRectF(40, 40, 1100, 720));
        window->show();
        // The native window handle may not exist yet and exposure arrives as an event, so events
        // are pumped until both hold. The wait is capped at 50 rounds and ends without a failure.
        for (int i = 0; i < 50 && !(window->windowHandle() && window->windowHandle()->isExposed()); ++i)
            QCoreApplication::processEvents();
    }

    QVProject *makeProject(const QString &name, std::optional<qint64> status = QVProjectStatusActive,
                           QVClient *client = nullptr)
    {
        QVProject *project = database->createProject();
        project->setName(name);
        project->setStatus(status);
        project->setClient(client);
        return project;
    }
    QVClient *makeClient(const QString &name)
    {
        QVClient *client = database->createClient();
        client->setFullNameValue(name);
        return client;
    }
    // The projects screen as the sidebar's "Projects" row shows it.
    void showProjects(bool table = false)
    {
        // The switch is kept out of the undo stack, so a test that looks at undo finds only its
        // own steps. The two registration calls must stay paired.
        database->disableUndoRegistration();
        document->preferences()->setTableViewInProjects(table);
        database->enableUndoRegistration();
        groups->reloadGroups();
        groups->selectProjects();
        settle();
    }
    static QStringList names(const QList<QVProject *> &list)
    {
        QStringList result;
        for (QVProject *project : list)
            result.append(project->name());
        return result;
    }
    // QString order compares code units, so "Zoo" comes before "attic".
    static QStringList sortedNames(const QList<QVProject *> &list)
    {
        QStringList result = names(list);
        std::sort(result.begin(), result.end());
        return result;
    }
    // Items that stand for no project are dropped, so the result can be shorter than the input.
    static QList<QVProject *> projectsOf(const QVariantList &items)
    {
        QList<QVProject *> list;
        for (const QVariant &item : items)
            if (QVProject *project = QVProjectGridView::projectForItem(item))
                list.append(project);
        return list;
    }
    QStringList gridLive() const { return names(projectsOf(projects->projectsGridView()->items())); }
    QStringList gridArchived() const { return names(projectsOf(projects->projectsGridView()->archivedItems())); }
    QList<QVHistory *> historyOfType(QVProject *project, qint64 type) const
    {
        QList<QVHistory *> records;
        // A record without a type counts as -1 and so matches no real type.
        for (QVHistory *record : project->history())
            if (record->type().value_or(-1) == type)
                records.append(record);
        return records;
    }

    QVDocument *document = nullptr;
    QVWindow *window = nullptr;
    QVDatabase *database = nullptr;
    QVGroupsController *groups = nullptr;
    QVProjectsController *projects = nullptr;
};
