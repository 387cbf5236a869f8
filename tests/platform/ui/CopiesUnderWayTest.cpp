// A copy beside its target is noted while it is written: a process killed
// meanwhile leaves the note, and a later launch removes the partial copy,
// whether or not that target is ever opened again.

#include "platform/ui/CopiesUnderWay.h"

#include "platform/foundation/OwnFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdlib>
#include <optional>
#include <unistd.h>

using platform::CopiesUnderWay;

namespace {

void writeCopy(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("partial");
}

// The partial copy and its journal as a copy to `target` writes them.
QStringList partialCopiesBeside(const QString &target, const char *digits)
{
    const QFileInfo info(target);
    const QString copy = info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.')
                         + QString::fromLatin1(digits) + QStringLiteral(".tmp");
    return {copy, copy + QStringLiteral("-journal")};
}

// The notes in the notes' folder (not the mark that makes it ours).
QStringList notesIn(const QDir &folder)
{
    QStringList notes = folder.entryList(QDir::Files | QDir::Hidden);
    notes.removeAll(QString::fromLatin1(platform::OwnFolder::markName()));
    return notes;
}

} // namespace

TEST(CopiesUnderWayTest, TheCopyOfAKilledProcessGoesAtTheNextLaunchOneUnderWayStays)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs this test again from its start, with a temporary folder
    // of its own: the notes' folder and the target come from the environment
    // the parent set before starting it.
    if (!qEnvironmentVariableIsSet("COPIES_UNDER_WAY_TEST_FOLDER")) {
        const QString folder = QDir::temp().filePath(QStringLiteral("copies-under-way"));
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/state")));
        qputenv("COPIES_UNDER_WAY_TEST_FOLDER", QFile::encodeName(folder));
    }
    const QString folder = qEnvironmentVariable("COPIES_UNDER_WAY_TEST_FOLDER");
    const QByteArray stateHome = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", QFile::encodeName(folder + QStringLiteral("/state")));
    const QString killedTarget = folder + QStringLiteral("/killed.qvdb");
    const QString runningTarget = folder + QStringLiteral("/running.qvdb");

    // A process killed while its copy is written: no destructor runs.
    EXPECT_EXIT(
        {
            CopiesUnderWay::Note note(killedTarget);
            ::_exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    const QStringList killedCopies = partialCopiesBeside(killedTarget, "00112233445566778899aabbccddeeff");
    for (const QString &copy : killedCopies)
        writeCopy(copy);
    // A copy under way in a process that runs (this one).
    std::optional<CopiesUnderWay::Note> running(std::in_place, runningTarget);
    const QStringList runningCopies = partialCopiesBeside(runningTarget, "ffeeddccbbaa99887766554433221100");
    for (const QString &copy : runningCopies)
        writeCopy(copy);

    EXPECT_EQ(CopiesUnderWay::removeLeftovers(), 2);
    for (const QString &copy : killedCopies)
        EXPECT_FALSE(QFileInfo::exists(copy)) << copy.toStdString();
    for (const QString &copy : runningCopies)
        EXPECT_TRUE(QFileInfo::exists(copy)) << copy.toStdString();
    // The killed process's note went with its copies; the running one's stays.
    const QDir notes(CopiesUnderWay::folder());
    EXPECT_EQ(notesIn(notes).size(), 1);

    // A copy that ends takes its note with it.
    running.reset();
    EXPECT_TRUE(notesIn(notes).isEmpty());
    EXPECT_EQ(CopiesUnderWay::removeLeftovers(), 0);

    qputenv("XDG_STATE_HOME", stateHome);
    if (stateHome.isNull())
        qunsetenv("XDG_STATE_HOME");
    QDir(folder).removeRecursively();
    qunsetenv("COPIES_UNDER_WAY_TEST_FOLDER");
}

// The launch removes only what this program noted, in the folder it made
// and marked as its own: where "copies" is a link to a folder, or a folder
// of the user's, nothing in it goes, not even a file that reads like a note.
TEST(CopiesUnderWayTest, ALinkOrAFolderOfTheUsersInPlaceOfTheNotesLosesNothing)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QByteArray stateHome = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", QFile::encodeName(temp.filePath(QStringLiteral("state"))));
    const QString notes = CopiesUnderWay::folder();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(notes).absolutePath()));
    // A partial copy of a target, and a file that reads like a note of it.
    const QString target = temp.filePath(QStringLiteral("doc.qvdb"));
    const QStringList copies = partialCopiesBeside(target, "00112233445566778899aabbccddeeff");
    for (const QString &copy : copies)
        writeCopy(copy);
    const QString users = temp.filePath(QStringLiteral("mine"));
    ASSERT_TRUE(QDir().mkdir(users));
    ASSERT_TRUE(QFile::setPermissions(users, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    const QStringList files = {QStringLiteral("0123456789abcdef0123456789abcdef"), QStringLiteral("letter.txt")};
    for (const QString &name : files) {
        QFile file(users + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QFile::encodeName(target));
    }
    for (const bool link : {true, false}) {
        SCOPED_TRACE(link ? "a link to a folder" : "a folder of the user's");
        if (link) {
            ASSERT_TRUE(QFile::link(users, notes));
        } else {
            ASSERT_TRUE(QDir().rename(users, notes));
        }
        const QString folder = link ? users : notes;
        EXPECT_EQ(CopiesUnderWay::removeLeftovers(), 0);
        {
            // Nor is a note written there.
            CopiesUnderWay::Note note(target);
            EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), files.size());
        }
        for (const QString &name : files)
            EXPECT_TRUE(QFileInfo::exists(folder + QLatin1Char('/') + name)) << name.toStdString();
        for (const QString &copy : copies)
            EXPECT_TRUE(QFileInfo::exists(copy)) << copy.toStdString();
        if (link) {
            ASSERT_TRUE(QFile::remove(notes));
        }
    }
    qputenv("XDG_STATE_HOME", stateHome);
    if (stateHome.isNull())
        qunsetenv("XDG_STATE_HOME");
}

// A repair's process ended while its thread still wrote (a quit ends the
// thread where it stands): the next launch takes away every partial copy
// beside the target (the store's new file of it and their journals too),
// the empty log and index the reading made beside the damaged file, and,
// where the repair had been stopped, the copy that got its name before the
// end. The damaged file stays, and so does the copy of a repair that was
// not stopped.
TEST(CopiesUnderWayTest, WhatARepairEndedByAQuitLeftGoesAtTheNextLaunch)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (!qEnvironmentVariableIsSet("COPIES_ENDED_REPAIR_TEST_FOLDER")) {
        const QString folder = QDir::temp().filePath(QStringLiteral("copies-ended-repair"));
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/state")));
        qputenv("COPIES_ENDED_REPAIR_TEST_FOLDER", QFile::encodeName(folder));
    }
    const QString folder = qEnvironmentVariable("COPIES_ENDED_REPAIR_TEST_FOLDER");
    const QByteArray stateHome = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", QFile::encodeName(folder + QStringLiteral("/state")));
    for (const bool stopped : {true, false}) {
        SCOPED_TRACE(stopped ? "stopped, then a quit" : "a quit while it ran");
        const QString damaged = folder + (stopped ? QStringLiteral("/stopped.qvdb") : QStringLiteral("/ran.qvdb"));
        const QString target = folder + (stopped ? QStringLiteral("/stopped (repaired).qvdb")
                                                 : QStringLiteral("/ran (repaired).qvdb"));
        EXPECT_EXIT(
            {
                CopiesUnderWay::Note note(target, damaged);
                if (stopped)
                    note.setStopped();
                ::_exit(0);
            },
            ::testing::ExitedWithCode(0), "");
        const QString copy = partialCopiesBeside(target, "00112233445566778899aabbccddeeff").first();
        const QString made = copy + QStringLiteral(".new-ffeeddccbbaa99887766554433221100");
        const QStringList partial = {copy, copy + QStringLiteral("-journal"), made, made + QStringLiteral("-journal")};
        for (const QString &file : partial)
            writeCopy(file);
        writeCopy(target);
        writeCopy(damaged);
        writeCopy(damaged + QStringLiteral("-wal"));
        ASSERT_TRUE(QFile::resize(damaged + QStringLiteral("-wal"), 0));
        writeCopy(damaged + QStringLiteral("-shm"));
        ASSERT_TRUE(QFile::resize(damaged + QStringLiteral("-shm"), 32768));

        CopiesUnderWay::removeLeftovers();
        for (const QString &file : partial)
            EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
        EXPECT_FALSE(QFileInfo::exists(damaged + QStringLiteral("-wal"))) << "the log beside the damaged file";
        EXPECT_FALSE(QFileInfo::exists(damaged + QStringLiteral("-shm"))) << "the log's index";
        EXPECT_TRUE(QFileInfo::exists(damaged));
        EXPECT_EQ(QFileInfo::exists(target), !stopped) << "the copy that got its name";
    }
    qputenv("XDG_STATE_HOME", stateHome);
    if (stateHome.isNull())
        qunsetenv("XDG_STATE_HOME");
    QDir(folder).removeRecursively();
    qunsetenv("COPIES_ENDED_REPAIR_TEST_FOLDER");
}
