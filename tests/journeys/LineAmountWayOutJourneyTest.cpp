// A line's rate being typed when the document is saved, copied, closed or
// the application quits: whichever way it goes out, the file alone holds the
// rate typed with the totals its lines then make, as Save does, and the
// window shows those totals too. Before, Save As, closing and quitting wrote
// the new rate beside the totals of before (the totals are worked out on the
// cache queue a moment after a line changes, and those ways did not wait).

#include "tests/journeys/FileAlone.h"
#include "tests/journeys/FileTotals.h"
#include "tests/journeys/MenuJourneyFixture.h"

#include "app/QVGroupsController.h"
#include "model/QVItem.h"
#include "model/QVRecurringInvoice.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/SavePanel.h"
#include "screens/invoices/QVInvoiceView.h"
#include "screens/invoices/QVInvoiceViewItem.h"
#include "screens/invoices/QVInvoicesController.h"
#include "screens/recurring/QVRecurringController.h"
#include "controls/QVTextField.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <cstdio>
#include <string>
#include <tuple>

namespace {

enum class AmountWay { SaveKey, SaveAs, SaveTo, CloseKey, Quit, AutosaveAtQuit, FollowedMove, ReturnAfterMove, SaveWhereItWas };
enum class AmountInvoice { Invoice, Recurring };

using AmountCase = std::tuple<AmountInvoice, AmountWay>;

class LineAmountWayOutJourney : public MenuJourneyFixture, public ::testing::WithParamInterface<AmountCase> {
protected:
    void SetUp() override
    {
        if (!setUpAnsweringAlerts())
            return;
        platform::SavePanel::setResponderForTesting([this](const platform::SavePanel &) {
            return QList<QUrl>{QUrl::fromLocalFile(dir.filePath(QStringLiteral("Rate Copy.qvdb")))};
        });
    }

    void TearDown() override
    {
        platform::SavePanel::setResponderForTesting({});
        MenuJourneyFixture::TearDown();
    }

    // The sample's line and what typing the new rate over its own makes of
    // the invoice: INV-0005's PR-FA, 5 at $18.00 among lines of $240.00 and
    // 8% tax; the recurring invoice's one line of $150.00.
    struct Line {
        const char *sku;
        const char *typed;
        const char *subTotal;
        const char *total;
    };
    static Line lineOf(AmountInvoice invoice)
    {
        return invoice == AmountInvoice::Invoice ? Line{"PR-FA", "17", "325", "351.00"}
                                                 : Line{"WEB-MNT", "42", "42", "45.36"};
    }

    // Opens the invoice as a user does from its screen, and double-clicks
    // the line's rate.
    void startTypingTheRate()
    {
        const bool recurring = std::get<0>(GetParam()) == AmountInvoice::Recurring;
        QVInvoiceView *lines = nullptr;
        if (recurring) {
            QVRecurringInvoice *invoice = document->database()->getRecurringInvoices().value(0);
            ASSERT_NE(invoice, nullptr);
            document->groupsController()->selectRecurring();
            settle();
            document->recurringController()->switchToInvoiceInfoView(invoice);
            settle();
            lines = document->recurringController()->infoView();
            invoiceID = invoice->objectID();
        } else {
            QVInvoice *invoice = nullptr;
            for (QVInvoice *each : document->database()->getInvoices())
                if (each->identification() == QStringLiteral("INV-0005"))
                    invoice = each;
            ASSERT_NE(invoice, nullptr);
            document->groupsController()->selectInvoices();
            settle();
            document->invoicesController()->switchToInvoiceInfoView(invoice);
            settle();
            lines = document->invoicesController()->infoView();
            invoiceID = invoice->objectID();
        }
        ASSERT_NE(lines, nullptr);
        QVInvoiceViewItem *row = nullptr;
        for (QVInvoiceViewItem *each : viewsOf<QVInvoiceViewItem>(lines))
            if (each->item() && each->item()->sku() == QLatin1String(lineOf(std::get<0>(GetParam())).sku))
                row = each;
        ASSERT_NE(row, nullptr) << "the sample's line is on show";
        QWidget *rate = row->price();
        ASSERT_NE(rate, nullptr);
        doubleClick(rate);
        key(Qt::Key_A, Qt::ControlModifier);
        type(QString::fromLatin1(lineOf(std::get<0>(GetParam())).typed));
        auto *typing = dynamic_cast<platform::TextField *>(window->firstResponder());
        ASSERT_TRUE(typing && typing->isEditing()) << "the rate is being typed";
    }

    // The user turns to another program's window and comes back to the
    // document's: the window system takes the keyboard away and gives it
    // back, and the document meets its file as it now is.
    void leaveAndReturn()
    {
        QWidget other;
        other.setWindowTitle(QStringLiteral("Another program"));
        other.resize(300, 200);
        showAndActivate(&other);
        other.hide();
        showAndActivate(window);
    }

    QString fileRows(const QString &path, const char *query)
    {
        return rowsOfFileAlone(path, dir.filePath(QStringLiteral("rows-%1.sqlite").arg(++copies)), query).join(u',');
    }

    int copies = 0;
    platform::ObjectID invoiceID;
};

TEST_P(LineAmountWayOutJourney, TheFileAloneHoldsTheTypedRateWithTheTotalsItsLinesMake)
{
    ASSERT_NO_FATAL_FAILURE(startTypingTheRate());
    const Line line = lineOf(std::get<0>(GetParam()));
    QString path = document->filePath();
    switch (std::get<1>(GetParam())) {
    case AmountWay::SaveKey:
        keyThatMayClose(window, Qt::Key_S, Qt::ControlModifier);
        break;
    case AmountWay::SaveAs:
        keyThatMayClose(window, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        path = dir.filePath(QStringLiteral("Rate Copy.qvdb"));
        EXPECT_EQ(document->filePath(), path);
        break;
    case AmountWay::SaveTo: {
        // No command of the menus makes a copy and stays; the document's own
        // operation is the way out all the same.
        path = dir.filePath(QStringLiteral("Rate Copy.qvdb"));
        platform::StoreError error;
        EXPECT_TRUE(document->saveToUrl(QUrl::fromLocalFile(path), platform::Document::SaveOperation::SaveTo, &error))
            << error.message().toStdString();
        break;
    }
    case AmountWay::CloseKey: {
        QPointer<QVDocument> closing(document);
        keyThatMayClose(window, Qt::Key_W, Qt::ControlModifier);
        ASSERT_TRUE(waitFor([&] { return !closing || closing->isClosed(); }));
        document = nullptr;
        break;
    }
    case AmountWay::Quit:
        EXPECT_EQ(delegate->applicationShouldTerminate(application), platform::Application::TerminateNow);
        EXPECT_TRUE(asked.isEmpty()) << asked.join(u'\n').toStdString();
        break;
    case AmountWay::AutosaveAtQuit:
        controller->saveAllDocuments();
        settle();
        break;
    case AmountWay::FollowedMove: {
        const QString moved = dir.filePath(QStringLiteral("moved/Sample.qvdb"));
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("moved"))));
        ASSERT_EQ(std::rename(QFile::encodeName(path).constData(), QFile::encodeName(moved).constData()), 0);
        keyThatMayClose(window, Qt::Key_S, Qt::ControlModifier);
        path = moved;
        EXPECT_EQ(document->filePath(), moved);
        break;
    }
    // Neither saves: the document follows the file, or writes it where it
    // was, as the user comes back to its window.
    case AmountWay::ReturnAfterMove: {
        const QString moved = dir.filePath(QStringLiteral("moved/Sample.qvdb"));
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("moved"))));
        ASSERT_EQ(std::rename(QFile::encodeName(path).constData(), QFile::encodeName(moved).constData()), 0);
        leaveAndReturn();
        EXPECT_TRUE(waitFor([&] { return document->filePath() == moved; }));
        path = moved;
        break;
    }
    case AmountWay::SaveWhereItWas:
        ASSERT_TRUE(QFile::remove(path));
        leaveAndReturn();
        EXPECT_TRUE(waitFor([&] { return QFileInfo::exists(path) && !document->isDocumentEdited(); }));
        EXPECT_EQ(asked, QStringList{QStringLiteral("The document “Sample” can no longer be found.")});
        break;
    }
    const QString key = QString::number(invoiceID.key());
    EXPECT_EQ(fileRows(path, QStringLiteral("SELECT price FROM Item WHERE invoice = %1 AND sku = '%2'")
                                 .arg(key, QString::fromLatin1(line.sku))
                                 .toUtf8()
                                 .constData()),
              QString::fromLatin1(line.typed));
    EXPECT_EQ(fileRows(path, QStringLiteral("SELECT subTotal || ' / ' || total FROM Invoice WHERE z_pk = %1")
                                 .arg(key)
                                 .toUtf8()
                                 .constData()),
              QStringLiteral("%1 / %2").arg(QString::fromLatin1(line.subTotal), QString::fromLatin1(line.total)));
    const QStringList misfits = totalsTheLinesDoNotMake(path, dir.filePath(QStringLiteral("totals.sqlite")));
    EXPECT_TRUE(misfits.isEmpty()) << misfits.join(u'\n').toStdString();
    // A window still up shows what the file holds, and says it is saved.
    if (document && !document->isClosed() && std::get<1>(GetParam()) != AmountWay::Quit
        && std::get<1>(GetParam()) != AmountWay::SaveTo) {
        auto *invoice = dynamic_cast<QVInvoice *>(document->managedObjectContext()->existingObjectWithID(invoiceID));
        ASSERT_NE(invoice, nullptr);
        EXPECT_EQ(invoice->total().value_or(platform::Decimal()).toString(), QString::fromLatin1(line.total));
        EXPECT_FALSE(document->isDocumentEdited());
    }
}

std::string amountCaseName(const ::testing::TestParamInfo<AmountCase> &info)
{
    static const char *const invoices[] = {"Invoice", "Recurring"};
    static const char *const ways[] = {"SaveKey",        "SaveAs",       "SaveTo",          "CloseKey",      "Quit",
                                       "AutosaveAtQuit", "FollowedMove", "ReturnAfterMove", "SaveWhereItWas"};
    return std::string(invoices[int(std::get<0>(info.param))]) + "_" + ways[int(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(EveryWayOut, LineAmountWayOutJourney,
                         ::testing::Combine(::testing::Values(AmountInvoice::Invoice, AmountInvoice::Recurring),
                                            ::testing::Values(AmountWay::SaveKey, AmountWay::SaveAs, AmountWay::SaveTo,
                                                              AmountWay::CloseKey, AmountWay::Quit,
                                                              AmountWay::AutosaveAtQuit, AmountWay::FollowedMove,
                                                              AmountWay::ReturnAfterMove, AmountWay::SaveWhereItWas)),
                         amountCaseName);

} // namespace
