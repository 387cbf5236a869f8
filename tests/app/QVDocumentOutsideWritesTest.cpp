// Another program writing the open document at random moments (during the
// opening's reads, just after the first paint, during a screen switch, a
// report and a save): once settled, the window shows the file as it is, in
// its invoices header, every report's totals and the projects' figures.
// A few seeds on a small document here; bench/OutsideWritesBench plays more
// on a large one.

#include "bench/OutsideWritesRace.h"
#include "tests/app/QVDocumentTestFixture.h"

#include <gtest/gtest.h>

namespace {

class DocumentOutsideWritesRace : public QVDocumentFixture {};

} // namespace

TEST_F(DocumentOutsideWritesRace, EveryScreenEndsOnTheFilesStateWhateverMomentAnotherProgramCommitsAt)
{
    const QString reference = dir.filePath(QStringLiteral("reference.qvdb"));
    ASSERT_TRUE(benchdocument::writeReferenceDocument(reference, 60));
    for (const unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        const QString path = dir.filePath(QStringLiteral("race-%1.qvdb").arg(seed));
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(reference, path));
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        int commits = 0;
        const QStringList found = outsidewrites::play(controller.get(), path, seed, &commits);
        EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
        EXPECT_EQ(commits, 5) << "every commit of the other program went in";
        controller->closeAllDocuments();
        settle();
    }
}
