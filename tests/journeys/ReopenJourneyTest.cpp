// Save As and Revert put the document's objects in a new context under the
// open window: the screen on show carries on with the same invoice, and its
// buttons keep working, driven through the window system as a user does.

#include "tests/journeys/JourneyFixture.h"

#include "app/QVGroupsController.h"
#include "app/QVStatusBarButton.h"
#include "app/QVStatusBarController.h"
#include "kit/QVBackButton.h"
#include "screens/invoices/QVInvoiceGridView.h"
#include "screens/invoices/QVInvoiceGridViewItem.h"
#include "screens/invoices/QVInvoiceTitleView.h"
#include "screens/invoices/QVInvoiceView.h"
#include "screens/invoices/QVInvoicesController.h"

#include <QUrl>

#include <algorithm>
#include <utility>

namespace {

class ReopenJourney : public JourneyFixture {
protected:
    // Opens the first card's invoice with a double click; its number.
    QString openFirstInvoice()
    {
        document->groupsController()->selectInvoices();
        settle();
        QVInvoiceGridViewItem *card = firstView<QVInvoiceGridViewItem>();
        if (!card || !card->item())
            return QString();
        const QString number = card->item()->identification();
        doubleClick(card, QPoint(card->width() / 2, card->height() / 3));
        return waitFor([this] { return invoices()->isInInvoicesInfoView(); }) ? number : QString();
    }

    QVInvoicesController *invoices() const { return document->invoicesController(); }

    // The invoice numbers of the cards on show, as they read: by row, then
    // from the left.
    QStringList cardNumbers()
    {
        QList<QVInvoiceGridViewItem *> cards = viewsOf<QVInvoiceGridViewItem>(window);
        std::sort(cards.begin(), cards.end(), [this](QWidget *a, QWidget *b) {
            const QPoint pa = a->mapTo(window, QPoint()), pb = b->mapTo(window, QPoint());
            return std::make_pair(pa.y(), pa.x()) < std::make_pair(pb.y(), pb.x());
        });
        QStringList numbers;
        for (QVInvoiceGridViewItem *card : cards)
            if (card->item())
                numbers.append(card->item()->identification());
        return numbers;
    }

    bool payEnabled() const
    {
        QVStatusBarButton *pay = document->statusBarController()->payButton();
        return pay && pay->isVisible() && !pay->disabled();
    }
};

TEST_F(ReopenJourney, SaveAsKeepsTheOpenInvoiceOnShowAndBackAndTheCardsWork)
{
    const QStringList before = cardNumbers();
    const QString number = openFirstInvoice();
    ASSERT_FALSE(number.isEmpty());

    platform::StoreError error;
    ASSERT_TRUE(document->saveToUrl(QUrl::fromLocalFile(dir.filePath(QStringLiteral("Copy.qvdb"))),
                                    platform::Document::SaveOperation::SaveAs, &error))
        << error.message().toStdString();
    settle();

    // The same invoice, now the copy's, still on show.
    ASSERT_TRUE(invoices()->isInInvoicesInfoView());
    QVInvoice *open = invoices()->openInvoice();
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->managedObjectContext(), document->managedObjectContext());
    EXPECT_EQ(open->identification(), number);
    ASSERT_NE(invoices()->infoView(), nullptr);
    EXPECT_EQ(invoices()->infoView()->invoice(), open);

    // Back: every card again, the invoice left chosen.
    click(invoices()->title()->backButton());
    ASSERT_TRUE(waitFor([this] { return invoices()->isInInvoicesGridView(); }));
    EXPECT_EQ(cardNumbers(), before);
    EXPECT_EQ(invoices()->selectedInvoice(), open);
    EXPECT_TRUE(payEnabled());

    // Choosing cards still tells the bottom bar: none chosen, nothing to pay.
    QVInvoiceGridView *grid = invoices()->gridView();
    ASSERT_NE(grid, nullptr);
    const QPoint below(grid->width() - 5, grid->height() - 5);
    ASSERT_EQ(grid->childAt(below), nullptr) << "a point of the grid beside its cards";
    click(grid, below);
    EXPECT_EQ(invoices()->selectedInvoice(), nullptr);
    EXPECT_FALSE(payEnabled());
}

TEST_F(ReopenJourney, RevertGoesBackToTheCardsWhenTheOpenInvoiceIsNoLongerThere)
{
    // An invoice made after the last save, open when the file is reverted.
    document->groupsController()->selectInvoices();
    settle();
    const QStringList saved = cardNumbers();
    QVInvoice *made = document->database()->createInvoice();
    made->setIdentification(QStringLiteral("NEW-1"));
    invoices()->switchToInvoiceInfoView(made);
    settle();
    ASSERT_TRUE(invoices()->isInInvoicesInfoView());

    platform::StoreError error;
    ASSERT_TRUE(document->revertToContentsOfUrl(document->fileUrl(), &error)) << error.message().toStdString();
    settle();

    ASSERT_TRUE(invoices()->isInInvoicesGridView());
    EXPECT_EQ(invoices()->openInvoice(), nullptr);
    EXPECT_EQ(cardNumbers(), saved);
}

} // namespace
