// The bottom bar's search of the invoices grid and table keeps each
// invoice's search texts and narrows the last result while the phrase
// grows: what it shows is always what the search's own predicate finds in
// the invoices as they are at that moment, also right after a change that
// the document has not reported yet.
#include <gtest/gtest.h>

#include "QVInvoicesControllerTestFixture.h"

#include "app/QVStatusBarSearchButton.h"
#include "platform/ui/TextField.h"
#include "screens/invoices/QVInvoiceSearch.h"

namespace {

class InvoiceListSearchTest : public InvoicesScreenFixture {
protected:
    void SetUp() override
    {
        InvoicesScreenFixture::SetUp();
        alpha = client(QStringLiteral("Alpha GmbH"));
        beta = client(QStringLiteral("Beta Ltd."));
        invoice(QStringLiteral("2024-001"), QVInvoiceStatusSent, 10, false, alpha);
        invoice(QStringLiteral("2024-002"), QVInvoiceStatusDraft, 20, false, beta);
        invoice(QStringLiteral("ALP-3"), QVInvoiceStatusDraft, 30, true, beta)->setPurchaseOrder(QStringLiteral("Éclair"));
        invoice(QStringLiteral("2024-004"), QVInvoiceStatusSent, 40, false);
        settle();
    }

    // Searches now, as the field's action does, and checks both lists
    // against the predicate over every invoice of the document.
    void expectSearch(const QString &phrase, qint64 category, const char *when)
    {
        QVStatusBarSearchButton *search = bar()->searchButton();
        search->setCategoryIndex(category);
        search->searchField()->setStringValue(phrase);
        search->doSearch(search->searchField());
        const QVInvoiceSearch oracle(phrase, category);
        const QList<QVInvoice *> live = screen->invoicesForList(false, !grid);
        const QList<QVInvoice *> archived = screen->invoicesForList(true, !grid);
        if (grid) {
            EXPECT_EQ(numbers(screen->gridView()->displayItems()), numbers(oracle.filter(live)))
                << when << ": \"" << phrase.toStdString() << "\" in " << category;
            EXPECT_EQ(numbers(screen->gridView()->displayArchivedItems()), numbers(oracle.filter(archived)))
                << when << ": \"" << phrase.toStdString() << "\" in " << category;
        } else {
            // The table's live rows, in the table's own order, up to the
            // archive line.
            QStringList found;
            for (QVInvoice *invoice : screen->tableView()->tableViewItems()) {
                if (!invoice)
                    break;
                found.append(invoice->identification());
            }
            QStringList expected = numbers(oracle.filter(live));
            found.sort();
            expected.sort();
            EXPECT_EQ(found, expected) << when << ": \"" << phrase.toStdString() << "\" in " << category;
        }
    }

    bool grid = true;
    QVClient *alpha = nullptr;
    QVClient *beta = nullptr;
};

} // namespace

TEST_F(InvoiceListSearchTest, AGrowingPhraseAndChangesBetweenKeysShowWhatThePredicateFinds)
{
    for (bool inGrid : {true, false}) {
        grid = inGrid;
        if (inGrid)
            screen->switchToGridView();
        else
            screen->switchToTableView();
        settle();
        const std::string list = inGrid ? "grid" : "table";
        for (qint64 category : {0, 1, 2, 3}) {
            for (const char *phrase : {"", "a", "al", "alp", "alph", "e", "ecl", "2024", "2024-00", "2024-002"})
                expectSearch(QString::fromUtf8(phrase), category, (list + " typing").c_str());
        }

        // Between two keys, a change the document has not reported yet: the
        // client that did not match now does, then the number of another.
        expectSearch(QStringLiteral("al"), 0, "before the changes");
        beta->setCompanyValue(QStringLiteral("Älbert & Co"));
        expectSearch(QStringLiteral("alb"), 0, (list + " client renamed, unreported").c_str());
        settle();
        expectSearch(QStringLiteral("alb"), 2, (list + " client renamed, reported").c_str());
        expectSearch(QStringLiteral("2024"), 1, "before the number changes");
        QVInvoice *fourth = nullptr;
        for (QVInvoice *invoice : db->getInvoices())
            if (invoice->identification() == QLatin1String("2024-004"))
                fourth = invoice;
        ASSERT_NE(fourth, nullptr);
        fourth->setIdentification(QStringLiteral("2025-004"));
        expectSearch(QStringLiteral("2024-"), 1, (list + " number changed, unreported").c_str());
        settle();
        expectSearch(QStringLiteral("2025"), 0, (list + " number changed, reported").c_str());
        fourth->setPurchaseOrder(QStringLiteral("alpine"));
        settle();
        expectSearch(QStringLiteral("alpi"), 3, (list + " order changed").c_str());
        // Back as it was for the other list.
        beta->setCompanyValue(QStringLiteral("Beta Ltd."));
        fourth->setIdentification(QStringLiteral("2024-004"));
        fourth->setPurchaseOrder(QString());
        settle();
    }
}
