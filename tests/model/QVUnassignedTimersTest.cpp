// The clean-up of timers on neither a project nor an invoice, which every
// opening runs: saved timers of every combination, unsaved changes of either
// link, and materials, which it never touches; for the document's data
// access and for a context's.
#include "DatabaseTestFixture.h"

using namespace databasetest;

namespace {

class UnassignedTimersTest : public DatabaseTest {
protected:
    struct Lines {
        QVTimer *loose, *onProject, *onInvoice, *onBoth, *losesProject, *getsProject;
        QVMaterial *looseMaterial;
    };

    // Saved lines of every combination, then unsaved changes of two of them.
    Lines makeLines()
    {
        QVProject *project = make<QVProject>("Project");
        QVInvoice *bill = make<QVInvoice>("Invoice");
        Lines l{};
        l.loose = make<QVTimer>("Timer");
        l.onProject = make<QVTimer>("Timer");
        l.onProject->setProject(project);
        l.onInvoice = make<QVTimer>("Timer");
        l.onInvoice->setInvoice(bill);
        l.onBoth = make<QVTimer>("Timer");
        l.onBoth->setProject(project);
        l.onBoth->setInvoice(bill);
        l.losesProject = make<QVTimer>("Timer");
        l.losesProject->setProject(project);
        l.getsProject = make<QVTimer>("Timer");
        l.looseMaterial = make<QVMaterial>("Material");
        EXPECT_TRUE(context->save());
        l.losesProject->setProject(nullptr);
        l.getsProject->setProject(project);
        return l;
    }

    void expectOnlyTheUnassignedDeleted(const Lines &l)
    {
        EXPECT_TRUE(l.loose->isDeleted());
        EXPECT_TRUE(l.losesProject->isDeleted());
        EXPECT_FALSE(l.onProject->isDeleted());
        EXPECT_FALSE(l.onInvoice->isDeleted());
        EXPECT_FALSE(l.onBoth->isDeleted());
        EXPECT_FALSE(l.getsProject->isDeleted());
        EXPECT_FALSE(l.looseMaterial->isDeleted());
    }
};

} // namespace

TEST_F(UnassignedTimersTest, TheDocumentDeletesExactlyTheUnassignedTimers)
{
    const Lines lines = makeLines();
    db.deleteUnassignedTimers();
    expectOnlyTheUnassignedDeleted(lines);
}

TEST_F(UnassignedTimersTest, AContextDeletesExactlyTheUnassignedTimers)
{
    const Lines lines = makeLines();
    QVContextDatabase::deleteUnassignedTimersInContext(context.get());
    expectOnlyTheUnassignedDeleted(lines);
}
