// The projects' figures worked out on another thread from the file hold for
// a document's context only while it reads that state of the file: not after
// a change of its own, and not after another program's commit.

#include "model/QVDocModel.h"
#include "model/QVProjectFiguresWork.h"
#include "platform/store/Context.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/PersistentStore.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

// Each case gets a fresh folder, store and context. The work is queued and must hold for the
// context at once; then the case's step runs and the same work is asked again. The "nothing" case
// shows that asking does not by itself end the hold.
TEST(ProjectFiguresWorkState, FiguresOfTheFileHoldOnlyForTheStateTheContextReads)
{
    const struct {
        const char *name;
        std::function<void(platform::Context *, const QString &path)> since;
        bool holds;
    } cases[] = {
        {"nothing", [](platform::Context *, const QString &) {}, true},
        {"a change of the context's own",
         [](platform::Context *context, const QString &) {
             context->insertNewObjectForEntityForName(QStringLiteral("Client"));
         },
         false},
        {"another program's commit",
         [](platform::Context *, const QString &path) {
             // A second SQLite connection stands in for the other program: the row goes into the
             // file past the context, which is told nothing. An ASSERT in here leaves only the
             // lambda, so the caller wraps it in ASSERT_NO_FATAL_FAILURE to stop the test too.
             sqlite3 *program = nullptr;
             ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &program), SQLITE_OK);
             // If the store holds a lock, SQLite retries for up to five seconds before it answers
             // SQLITE_BUSY.
             sqlite3_busy_timeout(program, 5000);
             EXPECT_EQ(sqlite3_exec(program,
                                    "INSERT INTO Client(z_ent, z_opt, fullName) VALUES ((SELECT id FROM zentity WHERE "
                                    "name = 'Client'), 1, 'Outside Client')",
                                    nullptr, nullptr, nullptr),
                       SQLITE_OK);
             sqlite3_close(program);
         },
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("figures.qvdb"));
        platform::StoreError error;
        std::shared_ptr<platform::PersistentStore> store = platform::PersistentStore::open(path, QVDocModel::model(), &error);
        ASSERT_TRUE(store) << error.message().toStdString();
        std::unique_ptr<platform::Context> context =
            platform::Context::create(store, platform::Context::ConcurrencyType::MainQueue, &error);
        ASSERT_TRUE(context) << error.message().toStdString();
        // As a document's: one state of the file, read before the work.
        context->setHoldsFileState(true);
        // The count itself is of no interest: fetching makes the context read the file, so that
        // there is a state to compare with.
        context->countForFetchRequest(platform::FetchRequest(QStringLiteral("Project")));
        const std::shared_ptr<QVProjectFiguresWork> work = QVProjectFiguresWork::queue(context.get());
        EXPECT_TRUE(work->holdsFor(context.get()));
        ASSERT_NO_FATAL_FAILURE(c.since(context.get(), path));
        EXPECT_EQ(work->holdsFor(context.get()), c.holds);
        // Forgotten while the context still exists; it is destroyed at the end of this pass,
        // before the store and the folder declared above it.
        QVProjectFiguresWork::forget(context.get());
    }
}
