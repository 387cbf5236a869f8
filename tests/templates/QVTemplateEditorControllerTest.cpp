// The template editor's controller: the current template, names of new
// templates, duplicates, deletion and the template chosen afterwards, the
// undo step of a new template, observation around undo, default sizes and
// the import of stock templates; a page of many texts shows, is painted on
// screen and closes with work that grows with their number, and opened
// again is built once what Qt had queued is delivered.

#include "TemplateEditorTestSupport.h"

#include "templates/FHDraggableTextViewContainer.h"
#include "templates/FHStockTemplates.h"
#include "templates/QVTemplateEditorInspector.h"

#include "model/QVInvoice.h"
#include "platform/ui/Alert.h"

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QWindow>

using namespace editortest;

namespace {

class ControllerTest : public EditorTest {
protected:
    QStringList names() const
    {
        QStringList list;
        for (platform::ManagedObject *object : controller->templates().arrangedObjects())
            list << object->valueForKey(QStringLiteral("name")).toString();
        return list;
    }
};

TEST_F(ControllerTest, OneTemplateIsCurrentWheneverTemplatesExist)
{
    FHInvoiceTemplateClass *first = newTemplate(1, QStringLiteral("A"));
    newTemplate(1, QStringLiteral("B"));
    controller->templates().setManagedObjectContext(context.get());
    EXPECT_EQ(controller->currentTemplate(), first);
    controller->templates().setSelectedObjects({});
    EXPECT_EQ(controller->currentTemplate(), first);
    controller->templates().setManagedObjectContext(nullptr);
    EXPECT_EQ(controller->currentTemplate(), nullptr);
    EXPECT_TRUE(controller->templates().arrangedObjects().isEmpty());
}

TEST_F(ControllerTest, NewTemplateNamesTakeTheFirstFreeNumber)
{
    const struct {
        QStringList existing;
        QString expected;
    } cases[] = {
        {{}, QStringLiteral("New Template")},
        {{QStringLiteral("New Template")}, QStringLiteral("New Template 1")},
        {{QStringLiteral("New Template"), QStringLiteral("New Template 1")}, QStringLiteral("New Template 2")},
        {{QStringLiteral("New Template 1")}, QStringLiteral("New Template")},
        {{QStringLiteral("new template")}, QStringLiteral("New Template")},
        {{QStringLiteral("New Template"), QStringLiteral("New Template 2")}, QStringLiteral("New Template 1")},
    };
    for (const auto &c : cases) {
        for (platform::ManagedObject *object : controller->templates().arrangedObjects())
            context->deleteObject(object);
        context->processPendingChanges();
        for (const QString &name : c.existing)
            newTemplate(1, name);
        controller->templates().setManagedObjectContext(context.get());
        EXPECT_EQ(controller->newTemplateName(), c.expected) << c.existing.join(QLatin1Char(',')).toStdString();
    }
}

TEST_F(ControllerTest, AddTemplateIsOneUndoStepAndBecomesCurrent)
{
    newTemplate(1, QStringLiteral("A"));
    controller->templates().setManagedObjectContext(context.get());
    context->processPendingChanges();
    context->undoManager()->removeAllActions();
    controller->addNewTemplate();
    FHInvoiceTemplateClass *added = controller->currentTemplate();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->name(), QStringLiteral("New Template"));
    EXPECT_EQ(added->getSortedPages().size(), 1);
    EXPECT_EQ(added->valueForKey(QStringLiteral("size")).toString(), QStringLiteral("{595, 842}"));
    EXPECT_EQ(controller->templates().arrangedObjects().size(), 2);
    EXPECT_EQ(context->undoManager()->undoActionName(), QStringLiteral("Add Template"));
    controller->disable();
    context->undoManager()->undo();
    context->processPendingChanges();
    controller->templates().setManagedObjectContext(context.get());
    controller->enable();
    EXPECT_FALSE(context->undoManager()->canUndo()) << "one step";
    EXPECT_EQ(names(), QStringList{QStringLiteral("A")});
}

TEST_F(ControllerTest, NoListReactionDuringAnUndoAndOneRefetchAfter)
{
    FHInvoiceTemplateClass *a = newTemplate(1, QStringLiteral("A"));
    controller->templates().setManagedObjectContext(context.get());
    controller->templates().setSelectedObjects({a});
    context->processPendingChanges();
    context->undoManager()->removeAllActions();
    controller->addNewTemplate();
    const int before = controller->selectionChangeCount();
    controller->disable();
    context->undoManager()->undo();
    context->processPendingChanges();
    controller->templates().setManagedObjectContext(context.get());
    EXPECT_EQ(controller->selectionChangeCount(), before) << "nothing while disabled";
    controller->enable();
    EXPECT_EQ(controller->selectionChangeCount(), before + 1) << "one refetch after";
    EXPECT_EQ(controller->currentTemplate(), a);
}

TEST_F(ControllerTest, DuplicatesAreIndependentAndNamedCopy)
{
    FHInvoiceTemplateClass *source = newTemplate(2, QStringLiteral("Plain"));
    FHInvoiceElementClass *items = addElement(pageOf(source, 1), FHInvoiceElementClass::InvoiceItems, QRectF(10, 10, 400, 75));
    items->getColsArray();
    show(source);
    controller->duplicate();
    FHInvoiceTemplateClass *copy = controller->currentTemplate();
    ASSERT_NE(copy, source);
    EXPECT_EQ(copy->name(), QStringLiteral("Plain copy"));
    ASSERT_EQ(copy->getSortedPages().size(), 2);
    FHInvoiceElementClass *copiedItems = pageOf(copy, 1)->getSortedElements().value(0);
    ASSERT_NE(copiedItems, nullptr);
    EXPECT_NE(copiedItems, items);
    EXPECT_EQ(copiedItems->getColsArray().size(), items->getColsArray().size());
    copiedItems->setFrame(QRectF(1, 1, 50, 50));
    EXPECT_EQ(items->frame(), QRectF(10, 10, 400, 75));
    source->setName(QString());
    show(source);
    controller->duplicate();
    EXPECT_EQ(controller->currentTemplate()->name(), QStringLiteral(" copy"));
}

TEST_F(ControllerTest, DeletingChoosesTheTemplateBefore)
{
    const struct {
        int deleted;
        QString current;
    } cases[] = {{0, QStringLiteral("B")}, {2, QStringLiteral("B")}, {4, QStringLiteral("D")}};
    for (const auto &c : cases) {
        for (platform::ManagedObject *object : controller->templates().arrangedObjects())
            context->deleteObject(object);
        context->processPendingChanges();
        for (const char *name : {"A", "B", "C", "D", "E"})
            newTemplate(1, QString::fromLatin1(name));
        controller->templates().setManagedObjectContext(context.get());
        controller->templates().setSelectionIndex(c.deleted);
        const QString doomed = controller->currentTemplate()->name();
        controller->removeTemplate();
        EXPECT_EQ(names().size(), 4);
        EXPECT_FALSE(names().contains(doomed));
        EXPECT_EQ(controller->currentTemplate()->name(), c.current) << "deleted " << c.deleted;
    }
    // The last one stays.
    while (controller->templates().arrangedObjects().size() > 1)
        controller->removeTemplate();
    controller->removeTemplate();
    EXPECT_EQ(controller->templates().arrangedObjects().size(), 1);
}

TEST_F(ControllerTest, ATemplateInUseIsDeletedOnlyAfterTheSheetSaysDelete)
{
    newTemplate(1, QStringLiteral("A"));
    FHInvoiceTemplateClass *used = newTemplate(1, QStringLiteral("B"));
    auto *invoice = insert<QVInvoice>("Invoice");
    invoice->setRelatedObject(used, QStringLiteral("template"));
    context->processPendingChanges();
    show(used);
    int answer = platform::Alert::SecondButtonReturn;
    QStringList shown;
    platform::Alert::setResponderForTesting([&](const platform::Alert &alert) {
        shown << alert.messageText();
        return answer;
    });
    controller->removeTemplate();
    EXPECT_EQ(shown, QStringList{QStringLiteral("Deleting Template")});
    EXPECT_EQ(names().size(), 2) << "Cancel keeps it";
    answer = platform::Alert::FirstButtonReturn;
    controller->removeTemplate();
    platform::Alert::setResponderForTesting({});
    EXPECT_EQ(names(), QStringList{QStringLiteral("A")});
    EXPECT_TRUE(used->isDeleted());
    EXPECT_EQ(invoice->relatedObject(QStringLiteral("template")), nullptr);
}

TEST_F(ControllerTest, DefaultTemplateSizes)
{
    const struct {
        QSizeF paper;
        QSizeF size;
    } cases[] = {{{90, 800}, {612, 792}}, {{595, 842}, {595, 842}}, {{800, 99}, {612, 792}}, {{100, 100}, {100, 100}}};
    for (const auto &c : cases)
        EXPECT_EQ(QVTemplateEditorController::defaultTemplateSizeForPaper(c.paper), c.size) << c.paper.width();
    platform::PrintInfo narrow;
    narrow.setPaperSize(QSizeF(90, 800));
    document.setTemplatePrintInfo(narrow);
    controller->templates().setManagedObjectContext(context.get());
    EXPECT_EQ(controller->getDefaultTemplateSize(), QSizeF(612, 792));
}

TEST_F(ControllerTest, AddedPagesFollowTheSelectedOne)
{
    FHInvoiceTemplateClass *t = newTemplate(3);
    FHInvoiceTemplatePageClass *last = pageOf(t, 2);
    show(t);
    controller->pagesTableView()->selectRow(1);
    controller->addPage();
    context->processPendingChanges();
    ASSERT_EQ(t->getSortedPages().size(), 4);
    EXPECT_EQ(last->tag(), 3);
}

TEST_F(ControllerTest, ImportedStockTemplatesAreIndependentCopies)
{
    ASSERT_FALSE(FHStockTemplates::storePath(FHStockTemplates::TemplatesStoreName).isEmpty());
    QTemporaryDir temp;
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    controller->templates().setManagedObjectContext(context.get());
    FHInvoiceTemplateClass *first = controller->importTemplateNamed(QStringLiteral("Sky"));
    FHInvoiceTemplateClass *second = controller->importTemplateNamed(QStringLiteral("Sky"));
    const QStringList left = QDir(temp.path()).entryList(QDir::Files | QDir::NoDotAndDotDot);
    if (oldTemp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTemp);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(controller->currentTemplate(), second);
    EXPECT_EQ(first->name(), QStringLiteral("Sky"));
    ASSERT_FALSE(first->getSortedPages().isEmpty());
    QList<FHInvoiceElementClass *> a = first->getSortedPages().constFirst()->getSortedElements();
    QList<FHInvoiceElementClass *> b = second->getSortedPages().constFirst()->getSortedElements();
    ASSERT_FALSE(a.isEmpty());
    ASSERT_EQ(a.size(), b.size());
    const QRectF before = b.constFirst()->frame();
    a.constFirst()->setFrame(QRectF(1, 2, 3, 4));
    EXPECT_EQ(b.constFirst()->frame(), before);
    EXPECT_EQ(controller->importTemplateNamed(QStringLiteral("No Such Template")), nullptr);
}

TEST_F(ControllerTest, TheDeleteCommandFollowsTheNumberOfTemplates)
{
    newTemplate(1, QStringLiteral("A"));
    controller->templates().setManagedObjectContext(context.get());
    EXPECT_FALSE(controller->inspector()->isDeleteEnabled());
    controller->addNewTemplate();
    EXPECT_TRUE(controller->inspector()->isDeleteEnabled());
    controller->removeTemplate();
    EXPECT_FALSE(controller->inspector()->isDeleteEnabled());
}


// A page of many texts in the editor's window on screen: built, painted
// there once as the event loop would paint it and closed (tearDown), as a
// user opens the editor on it, looks and closes the document; or built and
// closed at once, before the event loop ran, as a document closed as it
// opens closes its editor, with Qt still holding the events of every view.
// What it costs is counted in the work that grows with the square of the
// views when it goes wrong:
struct BigPageWork {
    // entries passed over in searches of the canvas's list of views and of
    // Qt's list of its children,
    quint64 searched = 0;
    // widgets that Qt checks each view against that asked to be drawn for
    // itself rather than through the canvas,
    quint64 siblings = 0;
    // paints of element views,
    quint64 draws = 0;
    // and the events still queued for the page's objects that Qt searches
    // past for each of them that goes while it holds an event of its own.
    quint64 queueSearched = 0;
};

struct BigPageCosts {
    BigPageWork shown; // built, and painted when it is
    BigPageWork closed;
};

// Counts the paints of element views.
class BigPageDraws : public QObject {
public:
    BigPageDraws() { QCoreApplication::instance()->installEventFilter(this); }
    ~BigPageDraws() override { QCoreApplication::instance()->removeEventFilter(this); }
    quint64 draws = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && dynamic_cast<FHDraggableContainer *>(watched))
            ++draws;
        return false;
    }
};

// The events Qt holds queued for an object, a count it keeps in the object's
// data (QObjectData, of Qt's public headers): it searches its whole queue for
// them when the object is deleted with some.
struct BigPageQueue : QObject {
    static int queuedFor(QObject *object) { return (object->*(&BigPageQueue::d_ptr))->postedEvents.loadRelaxed(); }
};

// Watches every object under `root` go: each that goes with events of its
// own still queued has Qt search the queue, which holds at least the events
// of the page's objects still there.
class BigPageTakedown {
public:
    explicit BigPageTakedown(QObject *root)
    {
        const QList<QObject *> all = root->findChildren<QObject *>();
        for (QObject *object : all) {
            m_left.insert(object);
            QObject::connect(object, &QObject::destroyed, &m_watching, [this](QObject *gone) { goes(gone); });
        }
    }
    quint64 queueSearched = 0;

private:
    void goes(QObject *gone)
    {
        m_left.remove(gone);
        if (BigPageQueue::queuedFor(gone) == 0)
            return;
        queueSearched += quint64(BigPageQueue::queuedFor(gone));
        for (QObject *left : std::as_const(m_left))
            queueSearched += quint64(BigPageQueue::queuedFor(left));
    }
    QSet<QObject *> m_left;
    QObject m_watching;
};

// The counts of the views' own work since it was made.
class BigPageCounts {
public:
    BigPageWork since() const
    {
        BigPageWork work;
        work.searched = platform::View::subviewEntriesSearched() - m_searched;
        work.siblings = platform::View::ownDrawRequestSiblings() - m_siblings;
        return work;
    }

private:
    quint64 m_searched = platform::View::subviewEntriesSearched();
    quint64 m_siblings = platform::View::ownDrawRequestSiblings();
};

class BigPageTest : public EditorTest {
protected:
    static constexpr int kinds[] = {FHInvoiceElementClass::CustomText, FHInvoiceElementClass::InvoiceNumber,
                                    FHInvoiceElementClass::PageNumber, FHInvoiceElementClass::ClientInfo};

    // A template of one page of `count` texts overlapping their neighbours
    // all over the page, some of them beyond what the window shows of it.
    FHInvoiceTemplateClass *bigTemplate(int count)
    {
        FHInvoiceTemplateClass *t = newTemplate(1, QStringLiteral("Big %1").arg(count));
        FHInvoiceTemplatePageClass *page = pageOf(t, 0);
        for (int i = 0; i < count; ++i)
            addElement(page, kinds[i % 4], QRectF(10 + (i * 37) % 400, 10 + (i * 53) % 760, 160, 40), i);
        context->processPendingChanges();
        return t;
    }

    // An editor of the document's templates in place of the invoices in
    // the window, on `shown`, the window on the screen and its events
    // delivered.
    std::unique_ptr<QVTemplateEditorController> editorInTheWindow(FHInvoiceTemplateClass *shown)
    {
        std::unique_ptr<QVTemplateEditorController> editor(QVTemplateEditorController::controllerWithNib());
        editor->setDocument(&document);
        controller->view()->setHidden(true);
        window->contentView()->addSubview(editor->view());
        editor->view()->setFrame(QRectF(0, 0, 1100, 900));
        editor->templates().setManagedObjectContext(context.get());
        editor->templates().setSelectedObjects({shown});
        window->makeKeyAndOrderFront();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QCoreApplication::processEvents();
        return editor;
    }

    // The editor (closed) out of the window, the invoices back in its place.
    void takeOutOfTheWindow(std::unique_ptr<QVTemplateEditorController> &editor)
    {
        editor->view()->removeFromSuperview();
        editor.reset();
        controller->view()->setHidden(false);
    }

    BigPageCosts showAndClose(int count, bool painted)
    {
        FHInvoiceTemplateClass *blank = newTemplate(1, QStringLiteral("Blank"));
        FHInvoiceTemplateClass *t = bigTemplate(count);
        std::unique_ptr<QVTemplateEditorController> editor = editorInTheWindow(blank);
        // The blank page, for the check that the big one was painted.
        const QImage before = painted ? screenImage() : QImage();
        BigPageCosts costs;
        {
            const BigPageCounts counts;
            BigPageDraws draws;
            editor->templates().setSelectedObjects({t});
            if (painted) {
                // What the event loop does next: the views' queued requests,
                // then the window's paint into its backing store and its flush
                // to the screen, at once rather than on the next frame.
                QCoreApplication::sendPostedEvents();
                window->repaint();
            }
            costs.shown = counts.since();
            costs.shown.draws = draws.draws;
        }
        EXPECT_EQ(editor->templateView()->elementViews().size(), count);
        if (painted) {
            EXPECT_NE(screenImage(), before) << "the page of " << count << " texts was not painted on screen";
        }
        {
            const BigPageCounts counts;
            BigPageTakedown takedown(editor->templateView());
            editor->tearDown();
            costs.closed = counts.since();
            costs.closed.queueSearched = takedown.queueSearched;
        }
        EXPECT_TRUE(editor->templateView()->elementViews().isEmpty());
        takeOutOfTheWindow(editor);
        context->deleteObject(t);
        context->deleteObject(blank);
        context->processPendingChanges();
        return costs;
    }

    // Delivered to it, the number of views the canvas of `editor` held
    // then; -1 while it was not.
    class QueueProbe : public QObject {
    public:
        const FHInvoiceTemplateView *canvas = nullptr;
        qsizetype viewsAtDelivery = -1;
        bool event(QEvent *event) override
        {
            if (event->type() != QEvent::User)
                return QObject::event(event);
            viewsAtDelivery = canvas->elementViews().size();
            return true;
        }
    };

    // The editor on the page of `count` texts, shown and painted, hidden
    // and opened again as the invoices screen does when the user comes back
    // to it: shown with the old page, the templates let go and taken again
    // from the document, the template reselected and the paper reloaded.
    // Qt keeps the places of the events it delivered in its queue until the
    // queue is delivered whole, and every view shown has Qt search past
    // them: the page must be built on a queue delivered first, which an
    // event queued before the opening tells by the views it finds. Returns
    // the views the canvas held when that event came, -1 when it had not
    // come by the end of the opening.
    qsizetype reopen(int count)
    {
        FHInvoiceTemplateClass *t = bigTemplate(count);
        std::unique_ptr<QVTemplateEditorController> editor = editorInTheWindow(t);
        // Back to the invoices: the editor is hidden with its page.
        editor->view()->setHidden(true);
        QCoreApplication::processEvents();
        QueueProbe probe;
        probe.canvas = editor->templateView();
        // Its tab shows again, every view of the old page with it, and the
        // screen reloads the editor.
        editor->view()->setHidden(false);
        QCoreApplication::postEvent(&probe, new QEvent(QEvent::User));
        editor->templates().setManagedObjectContext(nullptr);
        editor->templates().setManagedObjectContext(context.get());
        editor->templates().setSelectedObjects({t});
        editor->reload();
        const qsizetype views = probe.viewsAtDelivery;
        QCoreApplication::sendPostedEvents();
        window->repaint();
        EXPECT_EQ(editor->templateView()->elementViews().size(), count);
        editor->tearDown();
        takeOutOfTheWindow(editor);
        context->deleteObject(t);
        context->processPendingChanges();
        return views;
    }

    QImage screenImage() const
    {
        QScreen *screen = window->windowHandle()->screen();
        return screen->grabWindow(window->winId()).toImage();
    }
};

// Eight times the texts may take eight times the work, and one unit more for
// each text; work that grows with the square takes sixty-four times.
void expectBigPageWorkGrowsWithItsTexts(const BigPageWork &small, const BigPageWork &large, quint64 texts,
                                        const char *what)
{
    const auto within = [texts](quint64 a, quint64 b) { return b <= 8 * a + texts; };
    EXPECT_TRUE(within(small.searched, large.searched))
        << what << ": " << small.searched << " and " << large.searched << " entries searched";
    EXPECT_TRUE(within(small.siblings, large.siblings))
        << what << ": views that asked to be drawn for themselves checked against " << small.siblings << " and "
        << large.siblings << " siblings";
    EXPECT_TRUE(within(small.draws, large.draws)) << what << ": " << small.draws << " and " << large.draws << " paints";
    EXPECT_TRUE(within(small.queueSearched, large.queueSearched))
        << what << ": " << small.queueSearched << " and " << large.queueSearched << " queued events searched";
}

TEST_F(BigPageTest, BuildingPaintingAndClosingAPageGrowWithItsElements)
{
    constexpr int Small = 250;
    constexpr int Large = 8 * Small;
    for (const bool painted : {true, false}) {
        SCOPED_TRACE(painted ? "painted" : "not painted");
        const BigPageCosts small = showAndClose(Small, painted);
        const BigPageCosts large = showAndClose(Large, painted);
        expectBigPageWorkGrowsWithItsTexts(small.shown, large.shown, Large, "shown");
        expectBigPageWorkGrowsWithItsTexts(small.closed, large.closed, Large, "closed");
        if (painted) {
            EXPECT_GT(large.shown.draws, 0u) << "no element view was painted";
        }
    }
}

TEST_F(BigPageTest, OpeningTheEditorAgainBuildsThePageOnADeliveredQueue)
{
    // Built on a queue still holding the old page's delivered places, a
    // page of 20,000 texts opened again took about twice the processor time
    // of its first opening, the cost growing with the old page times the new.
    EXPECT_EQ(reopen(200), 0) << "the page was built before what was queued had been delivered";
}

} // namespace
