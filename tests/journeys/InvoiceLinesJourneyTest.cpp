// Dragging the lines of an open invoice, recurring invoice or project to
// reorder them, as the user does it: a press on a line's handle and a move
// with the button held, through the window system; the drag then travels
// over the window as the window system carries it and is released over
// the first line, above its middle or below.

#include "tests/journeys/JourneyFixture.h"

#include "app/QVGroupsController.h"
#include "kit/QVTableView.h"
#include "model/QVDatabase.h"
#include "model/QVInvoice.h"
#include "model/QVItem.h"
#include "model/QVMaterial.h"
#include "model/QVProject.h"
#include "model/QVRecurringInvoice.h"
#include "platform/ui/DraggingSession.h"
#include "screens/invoices/QVInvoiceView.h"
#include "screens/invoices/QVInvoicesController.h"
#include "screens/projects/QVProjectView.h"
#include "screens/projects/QVProjectsController.h"
#include "screens/recurring/QVRecurringController.h"
#include "screens/recurring/QVRecurringView.h"

#include <QDrag>
#include <QLineEdit>
#include <QMimeData>
#include <algorithm>
#include <functional>

namespace {

enum class Lines { Invoice, Recurring, Project };

class LineDragJourney : public JourneyFixture, public ::testing::WithParamInterface<Lines> {
protected:
    // Opens the list of the given kind on something with at least two
    // movable lines; `movable` then answers those lines in their manual
    // order, and `index` the manual order's number of a line.
    QVTableView *openLines(Lines kind)
    {
        QVDatabase *db = document->database();
        switch (kind) {
        case Lines::Invoice: {
            QVInvoice *open = nullptr;
            for (QVInvoice *invoice : db->getInvoices())
                if (invoice->items().size() >= 2 && !open)
                    open = invoice;
            if (!open)
                return nullptr;
            movable = [open] { return open->items(); };
            index = [](QVItem *item) { return item->invoiceSortIndex(); };
            document->groupsController()->selectInvoices();
            document->invoicesController()->switchToInvoiceInfoView(open);
            settle();
            return document->invoicesController()->infoView();
        }
        case Lines::Recurring: {
            const QList<QVRecurringInvoice *> all = db->getRecurringInvoices();
            if (all.isEmpty())
                return nullptr;
            QVRecurringInvoice *open = all.first();
            // The sample's recurring invoice has one line; a second one joins it.
            db->disableUndoRegistration();
            qint64 next = 0;
            for (QVItem *item : open->items())
                item->setInvoiceSortIndex(next++);
            QVMaterial *added = db->createMaterial();
            added->setName(QStringLiteral("Second line"));
            added->setSku(QStringLiteral("SECOND"));
            added->setInvoice(open);
            added->setInvoiceSortIndex(next);
            db->enableUndoRegistration();
            movable = [open] { return open->items(); };
            index = [](QVItem *item) { return item->invoiceSortIndex(); };
            document->groupsController()->selectRecurring();
            document->recurringController()->switchToInvoiceInfoView(open);
            settle();
            return document->recurringController()->infoView();
        }
        case Lines::Project: {
            // Only lines not yet invoiced are reordered.
            const auto uninvoiced = [](QVProject *project) {
                QList<QVItem *> items;
                for (QVItem *item : project->items())
                    if (!item->invoice())
                        items.append(item);
                return items;
            };
            QVProject *open = nullptr;
            for (QVProject *project : db->getProjects())
                if (uninvoiced(project).size() >= 2 && !open)
                    open = project;
            if (!open)
                return nullptr;
            movable = [open, uninvoiced] { return uninvoiced(open); };
            index = [](QVItem *item) { return item->sortIndex(); };
            QVProjectsController *projects = document->projectsController();
            document->groupsController()->selectProjects();
            projects->setProject(open);
            projects->switchToProjectInfoView(open);
            settle();
            return projects->infoView();
        }
        }
        return nullptr;
    }

    QList<QVItem *> inManualOrder() const
    {
        QList<QVItem *> items = movable();
        std::stable_sort(items.begin(), items.end(), [this](QVItem *a, QVItem *b) {
            return index(a).value_or(0) < index(b).value_or(0);
        });
        return items;
    }

    // A point of the table (its own coordinates) in its window.
    static QPoint tablePointInWindow(QVTableView *table, const QPointF &point)
    {
        return table->mapTo(table->window(), table->widgetPointFromView(point).toPoint());
    }

    std::function<QList<QVItem *>()> movable;
    std::function<std::optional<qint64>(QVItem *)> index;
};

TEST_P(LineDragJourney, ALineReleasedOverAnotherGoesBeforeIt)
{
    QVTableView *lines = openLines(GetParam());
    ASSERT_NE(lines, nullptr) << "the sample has such a list with two lines";
    ASSERT_TRUE(lines->isVisible());
    QWindow *handle = handleOf(lines);
    const QRectF first = lines->rectOfRow(0);

    // Released over the first line, as the user aims at the line the
    // dragged one goes before, with the pointer over the editor of one of
    // its fields: a little above its middle, a little below, and over its
    // lower half. Each drag puts the second line first.
    for (const double offset : {-2.0, 3.0, first.height() / 4}) {
        SCOPED_TRACE(offset);
        const QList<QVItem *> before = inManualOrder();
        ASSERT_GE(before.size(), 2);
        const int y = tablePointInWindow(lines, QPointF(0, first.center().y() + offset)).y();
        QPoint target;
        for (QLineEdit *editor : lines->findChildren<QLineEdit *>()) {
            const QRect shown(editor->mapTo(lines->window(), QPoint()), editor->size());
            const QPoint at(shown.center().x(), y);
            if (target.isNull() && editor->isVisible() && editor->width() > 20 && shown.contains(at))
                target = at;
        }
        ASSERT_FALSE(target.isNull()) << "the first line has fields";
        ASSERT_TRUE(qobject_cast<QLineEdit *>(lines->window()->childAt(target)));

        int drags = 0;
        bool indicatorShown = false;
        Qt::DropAction dropped = Qt::IgnoreAction;
        // The press is on the second line's handle at the left: the middle of a
        // line holds its fields, which take a press for themselves.
        const QPoint from = tablePointInWindow(lines, QPointF(21, lines->rectOfRow(1).center().y()));
        platform::DraggingSession::setRunner([&](QDrag *drag, Qt::DropActions allowed) {
            ++drags;
            QList<QPoint> path;
            for (int step = 0; step <= 8; ++step)
                path.append(from + (target - from) * step / 8);
            dropped = carryDrag(handle, drag->mimeData(), allowed, path, [&] {
                indicatorShown = lines->isShowingDropIndicator();
            });
            return dropped;
        });
        QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, from);
        for (int step = 1; step <= 6; ++step)
            QTest::mouseMove(handle, from - QPoint(0, step));
        QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, from - QPoint(0, 6));
        settle();
        platform::DraggingSession::setRunner({});

        ASSERT_EQ(drags, 1) << "the press on the handle started a drag of the line";
        EXPECT_TRUE(indicatorShown) << "the list shows where the line would go";
        EXPECT_EQ(dropped, Qt::MoveAction);
        const QList<QVItem *> after = inManualOrder();
        ASSERT_EQ(after.size(), before.size());
        EXPECT_EQ(after.at(0), before.at(1)) << "the second line now comes first";
        EXPECT_EQ(after.at(1), before.at(0));
        for (qsizetype i = 0; i < after.size(); ++i)
            EXPECT_EQ(index(after.at(i)).value_or(-1), i) << "the manual order is numbered from 0";
    }
}

INSTANTIATE_TEST_SUITE_P(Lists, LineDragJourney, ::testing::Values(Lines::Invoice, Lines::Recurring, Lines::Project),
                         [](const ::testing::TestParamInfo<Lines> &info) {
                             switch (info.param) {
                             case Lines::Invoice: return std::string("invoice");
                             case Lines::Recurring: return std::string("recurring");
                             case Lines::Project: return std::string("project");
                             }
                             return std::string("other");
                         });

} // namespace
