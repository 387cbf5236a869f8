// The open invoice's rows stay where they are while keys are typed with no
// field focused: only Space, which acts as the Info button, changes the
// header's form, and the rows follow that one change.

#include "tests/journeys/JourneyFixture.h"

#include "app/QVGroupsController.h"
#include "model/QVDatabase.h"
#include "model/QVInvoice.h"
#include "screens/invoices/QVInvoiceEditorView.h"
#include "screens/invoices/QVInvoiceInfoNotesView.h"
#include "screens/invoices/QVInvoiceView.h"
#include "screens/invoices/QVInvoicesController.h"

namespace {

class EditorLayoutJourney : public JourneyFixture {
protected:
    int notesTop(QVInvoiceView *lines) const { return lines->notesView()->mapTo(window, QPoint(0, 0)).y(); }
};

TEST_F(EditorLayoutJourney, KeysTypedIntoTheListMoveNothingButSpaceTogglesTheHeader)
{
    QVInvoice *invoice = document->database()->getInvoicesSortedByDueDateInArchive(false).value(0);
    ASSERT_NE(invoice, nullptr);
    document->groupsController()->selectInvoices();
    document->invoicesController()->switchToInvoiceInfoView(invoice);
    wait(300);
    QVInvoiceView *lines = document->invoicesController()->infoView();
    QVInvoiceEditorView *page = firstView<QVInvoiceEditorView>();
    ASSERT_TRUE(lines && page && lines->notesView());
    // The list takes the keys, as after a click beside the rows.
    window->makeFirstResponder(lines);
    settle();
    const bool expanded = page->isExpanded();
    const int top = notesTop(lines);

    type(QStringLiteral("abcxyz"));
    wait(400);
    EXPECT_EQ(page->isExpanded(), expanded);
    EXPECT_EQ(notesTop(lines), top);
    wait(400);
    EXPECT_EQ(notesTop(lines), top) << "the row keeps its place from one repaint to the next";

    key(Qt::Key_Space);
    wait(400);
    EXPECT_NE(page->isExpanded(), expanded) << "Space clicks the Info button";
    const int moved = notesTop(lines);
    EXPECT_EQ(std::abs(moved - top), int(QVInvoiceEditorView::ExpandedInset - QVInvoiceEditorView::CollapsedInset));
    wait(400);
    EXPECT_EQ(notesTop(lines), moved);
    key(Qt::Key_Space);
    wait(400);
    EXPECT_EQ(page->isExpanded(), expanded);
    EXPECT_EQ(notesTop(lines), top);
}

} // namespace
