/*
 * Checks that window state, kept per document and per named participant, survives from one
 * WindowRestoration object to the next through files in a folder. Participants register a function
 * that yields their state and one that takes it back; saving calls the first, restoring the
 * second. Other tests cover the delayed write after an invalidation, moving a document's state,
 * and files that must be ignored. The documents are only URLs under a temporary folder and are
 * never created, so the state depends on their paths alone.
 */
#include "platform/ui/WindowRestoration.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::WindowRestoration;

namespace {

// Each test has a temporary folder of its own, removed with the fixture, so no state passes from
// one test to another.
class WindowRestorationTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // Several levels deep and not created here, so writing has to make the missing folders.
    QString stateFolder() const { return dir.filePath(QStringLiteral("state/billwright/state")); }
    QUrl document(const QString &name) const { return QUrl::fromLocalFile(dir.filePath(name)); }

    QTemporaryDir dir;
};

TEST_F(WindowRestorationTest, EachPartGetsBackItsOwnEntryInTheNextRun)
{
    // Declared outside the block because the saving function refers to it and the restored value
    // is compared with it at the end.
    QVariantMap sidebar{{QStringLiteral("selection"), QStringLiteral("x-qvdb://u/Project/p3")}};
    {
        WindowRestoration restoration(stateFolder());
        restoration.registerParticipant(document("a.bw"), QStringLiteral("QVGroupsController"),
                                        [&] { return QVariant(sidebar); }, {});
        restoration.registerParticipant(document("a.bw"), QStringLiteral("QVStatusBarController"),
                                        [] { return QVariant(QStringLiteral("search text")); }, {});
        restoration.registerParticipant(document("b.bw"), QStringLiteral("QVGroupsController"),
                                        [] { return QVariant(QStringLiteral("other")); }, {});
        // The empty URL stands for an untitled document; it must neither fail the save nor appear
        // among the open documents below.
        ASSERT_TRUE(restoration.saveAll({document("a.bw"), document("b.bw"), QUrl()}));
    }
    // The first object is gone by now, so everything read from here on comes from the files.
    WindowRestoration next(stateFolder());
    EXPECT_EQ(next.openDocuments(), (QList<QUrl>{document("a.bw"), document("b.bw")}));

    QVariant restoredSidebar, restoredBar, restoredNothing;
    next.registerParticipant(document("a.bw"), QStringLiteral("QVGroupsController"), {},
                             [&](const QVariant &v) { restoredSidebar = v; });
    next.registerParticipant(document("a.bw"), QStringLiteral("QVStatusBarController"), {},
                             [&](const QVariant &v) { restoredBar = v; });
    // Nothing was saved under this name, so its variable must stay invalid and not receive another
    // participant's entry.
    next.registerParticipant(document("a.bw"), QStringLiteral("QVInvoicesController"), {},
                             [&](const QVariant &v) { restoredNothing = v; });
    next.restoreState(document("a.bw"));
    EXPECT_EQ(restoredSidebar.toMap(), sidebar);
    EXPECT_EQ(restoredBar.toString(), QStringLiteral("search text"));
    EXPECT_FALSE(restoredNothing.isValid());
    // Reads the second document without registering anyone, and shows that the same participant
    // name in two documents keeps two separate entries.
    EXPECT_EQ(next.readState(document("b.bw")).value(QStringLiteral("QVGroupsController")).toString(),
              QStringLiteral("other"));
}

TEST_F(WindowRestorationTest, InvalidatedStateIsWrittenOnceTheLoopRuns)
{
    WindowRestoration restoration(stateFolder());
    int encoded = 0;
    restoration.registerParticipant(document("c.bw"), QStringLiteral("QVDocument"), [&] {
        ++encoded;
        return QVariant(qint64(7));
    }, {});
    // Invalidating twice before the event loop runs must lead to a single write: the count is 0
    // right after the calls and 1 once events are processed.
    restoration.invalidateRestorableState(document("c.bw"));
    restoration.invalidateRestorableState(document("c.bw"));
    EXPECT_EQ(encoded, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(encoded, 1);
    EXPECT_EQ(restoration.readState(document("c.bw")).value(QStringLiteral("QVDocument")).toLongLong(), 7);

    // A moved document takes its state along.
    restoration.moveDocument(document("c.bw"), document("d.bw"));
    EXPECT_TRUE(restoration.readState(document("c.bw")).isEmpty());
    EXPECT_EQ(restoration.readState(document("d.bw")).value(QStringLiteral("QVDocument")).toLongLong(), 7);
}

TEST_F(WindowRestorationTest, DamagedOrForeignStateFilesAreIgnored)
{
    WindowRestoration restoration(stateFolder());
    // Starts from a good file, so that the path exists and the later empty results come from the
    // contents put there.
    ASSERT_TRUE(restoration.writeState(document("e.bw"), {{QStringLiteral("Window"), QStringLiteral("ok")}}));
    const QString stateFile = restoration.stateFileFor(document("e.bw"));
    ASSERT_TRUE(QFile::exists(stateFile));

    // Three kinds of damage: an empty file, bytes in no known format, and a file ten bytes over
    // the size limit.
    const QList<QByteArray> contents = {
        QByteArray(),
        QByteArray("not an archive at all"),
        QByteArray(WindowRestoration::MaximumFileSize + 10, 'x'),
    };
    for (const QByteArray &content : contents) {
        QFile file(stateFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        EXPECT_TRUE(restoration.readState(document("e.bw")).isEmpty());
    }

    // The map of another path, put where this document's map would be.
    ASSERT_TRUE(restoration.writeState(document("f.bw"), {{QStringLiteral("Window"), QStringLiteral("f")}}));
    // QFile::copy doesn't overwrite, so the old file has to go first.
    QFile::remove(stateFile);
    ASSERT_TRUE(QFile::copy(restoration.stateFileFor(document("f.bw")), stateFile));
    // This file is well formed, so it can be turned away only because it belongs to another
    // document.
    EXPECT_TRUE(restoration.readState(document("e.bw")).isEmpty());

    // Documents without a file have no state.
    EXPECT_TRUE(restoration.stateFileFor(QUrl()).isNull());
    // Zero is the answer when nothing was registered.
    EXPECT_EQ(restoration.registerParticipant(QUrl(), QStringLiteral("Window"), {}, {}), 0);
}

TEST(WindowRestorationFolder, FollowsXdgStateHome)
{
    // A null result means the variable was unset, as opposed to set but empty; the end of the test
    // uses this to restore exactly what was there.
    const QByteArray saved = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", "/somewhere/state");
    EXPECT_EQ(WindowRestoration::defaultFolder(), QStringLiteral("/somewhere/state/billwright/state"));
    // The XDG rules call for an absolute path, so a relative one is ignored and the default under
    // the home folder is used.
    qputenv("XDG_STATE_HOME", "relative");
    EXPECT_EQ(WindowRestoration::defaultFolder(), QDir::home().filePath(QStringLiteral(".local/state/billwright/state")));
    if (saved.isNull())
        qunsetenv("XDG_STATE_HOME");
    else
        qputenv("XDG_STATE_HOME", saved);
}

} // namespace
