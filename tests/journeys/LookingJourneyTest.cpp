// A document only opened and looked at is left as it was: its file keeps
// every byte through the opening, the first paint, the work that follows it
// and the autosave of a pause, and its title never says edited. Before, the
// invoice drawn on the first screen stored its template's paper (worked out
// from the print settings) in the template, with undo off, so no Undo took
// it back, and the autosave wrote it into the file of a user who had changed
// nothing.

#include "tests/journeys/JourneyFixture.h"

#include "app/QVGroupsController.h"
#include "app/QVGroupsOutlineView.h"
#include "kit/QVBackButton.h"
#include "kit/QVViewButton.h"
#include "kit/ZVTableView.h"
#include "screens/invoices/QVInvoiceGridViewItem.h"
#include "screens/invoices/QVInvoiceTableView.h"
#include "screens/invoices/QVInvoiceTitleView.h"
#include "screens/invoices/QVInvoicesController.h"
#include "templates/FHStockTemplates.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace {

QByteArray fileDigest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

using LookingJourney = JourneyFixture;

TEST_F(LookingJourney, OpeningTheSampleAndTouchingNothingLeavesItsFileAsItWasAndItsTitleSaved)
{
    // The copy opened is the stock sample, byte for byte.
    const QByteArray before = fileDigest(FHStockTemplates::storePath(FHStockTemplates::SampleStoreName));
    const QString path = document->filePath();
    QStringList editedWhen;
    const auto look = [&](const QString &when) {
        if (document->isDocumentEdited() || window->isWindowModified())
            editedWhen.append(when);
    };
    look(QStringLiteral("shown"));
    // A pause long enough for the autosave, whose delay is made short, and
    // for the opening's work that waits for the first paint.
    document->setAutosaveDelay(20);
    for (int step = 0; step < 15; ++step) {
        wait(40);
        look(QStringLiteral("after %1 ms").arg(40 * (step + 1)));
    }
    // The template editor, made once the window has painted, and the
    // invoice on show, as the first screens draw them.
    ASSERT_NE(document->templateEditorController(), nullptr);
    window->repaint();
    wait(100);
    look(QStringLiteral("drawn"));
    document->autosaveWithImplicitCancellability(true, {});
    settle();
    look(QStringLiteral("autosaved"));
    EXPECT_TRUE(editedWhen.isEmpty()) << editedWhen.join(u',').toStdString();
    EXPECT_FALSE(document->hasUnautosavedChanges());
    EXPECT_EQ(fileDigest(path), before) << "the file changed";
    // Nothing waits in its log either.
    EXPECT_EQ(QFileInfo(path + QStringLiteral("-wal")).size(), 0);
}

} // namespace

namespace {

QPoint pointOf(platform::View *view, const QPointF &point)
{
    return view->widgetPointFromView(point).toPoint();
}

} // namespace

// Looking is no edit, whichever screen of the sidebar is shown, whichever of
// its lists (cards or table) is picked, and however an invoice is opened
// (a double click or the keys, from the cards or the table): the title never
// says edited and closing asks nothing. The choice of list is kept with the
// document all the same. Before, picking a list marked the document edited.
TEST_F(LookingJourney, EveryScreenItsListsAndAnInvoiceOpenedEachWayLeaveTheTitleSaved)
{
    QStringList editedAfter;
    // A step that marks the document edited is noted, and the document then
    // saved, so that every later step is judged on its own.
    const auto look = [&](const QString &after) {
        settle();
        if (!document->isDocumentEdited() && !window->isWindowModified())
            return;
        editedAfter.append(after);
        platform::StoreError error;
        EXPECT_TRUE(document->save(&error)) << error.message().toStdString();
        settle();
    };
    look(QStringLiteral("the opening"));

    // Every screen as the sidebar lists it, and every list button it shows,
    // each one pressed in turn, twice round.
    QVGroupsOutlineView *sidebar = document->groupsController()->groups();
    ASSERT_NE(sidebar, nullptr);
    int screens = 0;
    for (const QString &group : QVGroupsController::groupIdentifiers()) {
        int row = 0;
        while (row < sidebar->numberOfRows() && !sidebar->itemAtRow(row).isGroup(group))
            ++row;
        ASSERT_LT(row, sidebar->numberOfRows()) << "the sidebar lists " << group.toStdString();
        click(sidebar, pointOf(sidebar, sidebar->rectOfRow(row).center()));
        ++screens;
        look(QStringLiteral("showing ") + group);
        const QList<QVViewButton *> buttons = viewsOf<QVViewButton>(window);
        for (int round = 0; round < 2; ++round)
            for (int i = 0; i < buttons.size(); ++i) {
                if (!buttons.at(i) || !buttons.at(i)->isVisible())
                    continue;
                click(buttons.at(i));
                look(group + QStringLiteral(": list button %1").arg(i));
            }
    }
    EXPECT_EQ(screens, QVGroupsController::groupIdentifiers().size());

    // An invoice opened from the cards and from the table, by a double click
    // and by the keys, then the way back.
    document->groupsController()->selectInvoices();
    settle();
    QVInvoicesController *invoices = document->invoicesController();
    QVInvoiceTitleView *title = invoices->title();
    ASSERT_NE(title, nullptr);
    const auto back = [&] {
        if (invoices->isInInvoicesInfoView() && title->backButton())
            click(title->backButton());
        return waitFor([&] { return !invoices->isInInvoicesInfoView(); });
    };
    for (const bool table : {false, true}) {
        click(table ? title->tableButton() : title->gridButton());
        for (const bool byKeys : {false, true}) {
            const QString way = QString::fromLatin1(table ? "the table" : "the cards")
                                + QString::fromLatin1(byKeys ? " by the keys" : " by a double click");
            SCOPED_TRACE(way.toStdString());
            if (table) {
                ZVTableView *list = invoices->tableView() ? invoices->tableView()->table() : nullptr;
                ASSERT_TRUE(list && list->numberOfRows() > 0);
                const QPoint at = pointOf(list, list->rectOfRow(0).center());
                if (byKeys) {
                    click(list, at);
                    key(Qt::Key_Return);
                } else {
                    doubleClick(list, at);
                }
            } else {
                QVInvoiceGridViewItem *card = firstView<QVInvoiceGridViewItem>();
                ASSERT_NE(card, nullptr);
                const QPoint onCard(card->width() / 2, card->height() / 3);
                if (byKeys) {
                    click(card, onCard);
                    key(Qt::Key_Return);
                } else {
                    doubleClick(card, onCard);
                }
            }
            ASSERT_TRUE(waitFor([&] { return invoices->isInInvoicesInfoView(); })) << "the invoice did not open";
            wait(50);
            look(QStringLiteral("opening an invoice from ") + way);
            ASSERT_TRUE(back()) << "the way back";
            look(QStringLiteral("going back from an invoice opened from ") + way);
        }
    }
    EXPECT_TRUE(editedAfter.isEmpty()) << "the title said edited after: "
                                       << editedAfter.join(QStringLiteral("; ")).toStdString();
    // The choice of list went into the document, for the next opening.
    EXPECT_EQ(document->preferences()->tableViewInInvoices(), std::optional<bool>(true));
}
