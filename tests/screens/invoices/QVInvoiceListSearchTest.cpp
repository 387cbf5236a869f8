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
#include "screens/invoices/QVInvoiceListSearch.h"
#include "platform/store/Context.h"
#include "platform/store/StoreValues.h"
#include "platform/store/UndoManager.h"

#include <functional>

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

    // Checks what the kept texts find, over invoices and over their stored
    // values, against the predicate over the same lists.
    static void expectSameAsPredicate(QVInvoiceListSearch &listSearch, const char *phrase, qint64 category,
                                      const QList<QVInvoice *> &invoices, const QVariantList &values,
                                      const std::string &when)
    {
        const QVInvoiceSearch search(QString::fromUtf8(phrase), category);
        EXPECT_EQ(numbers(listSearch.filter(QVInvoiceListSearch::Live, search, invoices)),
                  numbers(search.filter(invoices)))
            << when << ": \"" << phrase << "\"";
        EXPECT_EQ(numbers(listSearch.filter(QVInvoiceListSearch::Archived, search, values)),
                  numbers(search.filter(values)))
            << when << ": \"" << phrase << "\" (values)";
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

// The texts kept position by position for a list that stays the same (the
// very same list, shared) are read again after any change of its invoices,
// whether the phrase grows or not.
TEST_F(InvoiceListSearchTest, TheKeptTextsOfAnUnchangedListFollowTheChangesOfItsInvoices)
{
    QVInvoiceListSearch listSearch;
    const QList<QVInvoice *> invoices = db->getInvoices();
    QVariantList values;
    for (QVInvoice *invoice : invoices)
        values.append(platform::StoreValues::fromObject(invoice));
    QVInvoice *fourth = nullptr;
    for (QVInvoice *invoice : invoices)
        if (invoice->identification() == QLatin1String("2024-004"))
            fourth = invoice;
    ASSERT_NE(fourth, nullptr);
    const auto reportChanges = [this] {
        db->context()->processPendingChanges();
        settle();
    };
    const auto expectFound = [&](const char *phrase, qint64 category, const char *when) {
        expectSameAsPredicate(listSearch, phrase, category, invoices, values, when);
    };
    expectFound("2024", 1, "before the changes");
    fourth->setIdentification(QStringLiteral("2025-004"));
    reportChanges();
    expectFound("2025", 1, "number changed, reported");
    expectFound("2024", 0, "number changed, reported");
    beta->setCompanyValue(QStringLiteral("Gamma AG"));
    reportChanges();
    expectFound("gam", 2, "client renamed, reported");
    expectFound("ga", 0, "client renamed, reported");
    fourth->setIdentification(QStringLiteral("2026-004"));
    expectFound("2026", 0, "number changed, unreported");
    reportChanges();
    expectFound("2026", 1, "number changed, reported");
    expectFound("20", 1, "number changed, reported");
}

// Texts read ahead of a search, in slices, are the invoices' texts as they
// are at the search: a change between two slices, or after the last one,
// reported or not, is never missed. A search that finds the whole list gives
// back that very list.
TEST_F(InvoiceListSearchTest, TextsReadAheadFollowEveryChangeBeforeTheSearch)
{
    QVInvoice *fourth = nullptr;
    for (QVInvoice *invoice : db->getInvoices())
        if (invoice->identification() == QLatin1String("2024-004"))
            fourth = invoice;
    ASSERT_NE(fourth, nullptr);
    platform::UndoManager *undo = document->undoManager();
    struct Step {
        const char *what;
        std::function<void()> change;
        const char *phrase;
        qint64 category;
    };
    const Step steps[] = {
        {"nothing", [] {}, "2024", 1},
        {"a number", [&] { fourth->setIdentification(QStringLiteral("2025-004")); }, "2025", 0},
        {"a client's name", [&] { beta->setCompanyValue(QStringLiteral("Gamma AG")); }, "gam", 2},
        {"a purchase order", [&] { fourth->setPurchaseOrder(QStringLiteral("Gammon")); }, "gam", 3},
        {"an invoice's client", [&] { fourth->setClient(alpha); }, "alp", 0},
        {"undo", [&] { if (undo->canUndo()) undo->undo(); }, "alp", 0},
        {"a deletion", [&] { db->deleteObject(fourth); }, "20", 0},
        {"undo of the deletion", [&] { if (undo->canUndo()) undo->undo(); }, "20", 1},
    };
    QVInvoiceListSearch listSearch;
    for (bool reported : {true, false}) {
        for (qsizetype slice : {1, 2, 100}) {
            for (const Step &step : steps) {
                const QList<QVInvoice *> invoices = db->getInvoices();
                QVariantList values;
                for (QVInvoice *invoice : invoices)
                    values.append(platform::StoreValues::fromObject(invoice));
                // Read a slice ahead, change, read on, search.
                listSearch.prepare(QVInvoiceListSearch::Live, invoices, slice);
                listSearch.prepare(QVInvoiceListSearch::Archived, values, slice);
                db->beginUndoGroupingWithName(QString::fromLatin1(step.what));
                step.change();
                db->endUndoGrouping();
                if (reported)
                    db->context()->processPendingChanges();
                while (!listSearch.prepare(QVInvoiceListSearch::Live, invoices, slice)) {
                }
                while (!listSearch.prepare(QVInvoiceListSearch::Archived, values, slice)) {
                }
                const std::string when = std::string(step.what) + (reported ? ", reported" : ", unreported")
                    + ", slices of " + std::to_string(slice);
                for (const char *phrase : {step.phrase, "e", "20"})
                    expectSameAsPredicate(listSearch, phrase, step.category, invoices, values, when);
                settle();
            }
        }
    }
    const QList<QVInvoice *> invoices = db->getInvoices();
    const QVInvoiceSearch everything(QStringLiteral("-"), 1);
    EXPECT_TRUE(listSearch.filter(QVInvoiceListSearch::Live, everything, invoices).isSharedWith(invoices));
}
