// The reports screen: the criteria bar's periods, order of dates and layout;
// the five reports' rows, groups and totals over a document with three
// currencies; the pagination of the printed form; the PDF and its hand-off.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include "app/QVDocument.h"
#include "platform/ui/MenuItem.h"
#include "app/QVApplication.h"
#include "kit/ZVConvert.h"
#include "app/QVGroupsController.h"
#include "controls/QVBlueDatePicker.h"
#include "controls/QVBluePopUp.h"
#include "controls/QVTextView.h"
#include "kit/QVGrayLabel.h"
#include "kit/QVItemListHeaderView.h"
#include "kit/ZVDate.h"
#include "kit/ZVFonts.h"
#include "kit/ZVFunctions.h"
#include "kit/ZVLabel.h"
#include "model/QVClient.h"
#include "model/QVCurrency.h"
#include "model/QVCurrencyRate.h"
#include "model/QVDatabase.h"
#include "model/QVInvoice.h"
#include "model/QVMaterial.h"
#include "model/QVPayment.h"
#include "model/QVRecurringInvoice.h"
#include "model/QVPreferences.h"
#include "model/QVProject.h"
#include "model/QVTimer.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/PrivateTemp.h"
#include "platform/printing/PrintInfo.h"
#include "platform/store/Context.h"
#include "platform/store/UndoManager.h"
#include "platform/ui/Menu.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "screens/reports/QVReport.h"
#include "screens/reports/QVReportsClientsSummaryItemView.h"
#include "screens/reports/QVReportsController.h"
#include "screens/reports/QVReportsFields.h"
#include "screens/reports/QVReportsItemView.h"
#include "screens/reports/QVReportsPagination.h"
#include "screens/reports/QVReportsTopView.h"
#include "screens/reports/QVReportsTotalView.h"
#include "screens/reports/QVReportsView.h"
#include "tests/app/QVDocumentTestFixture.h"
#include "tests/support/FakeMailProgram.h"
#include "tests/support/PdfPrintPanel.h"
#include "tests/support/PdfTools.h"

using platform::Date;
using platform::Decimal;

// Readable failures.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

Date day(int year, int month, int dayOfMonth, int hour = 0)
{
    return Date::fromDateTime(QDateTime(QDate(year, month, dayOfMonth), QTime(hour, 0)));
}

Decimal dec(const char *text)
{
    return Decimal::fromString(QString::fromLatin1(text));
}

QString money(const char *amount, const char *code)
{
    return ZVFunctions::currencyFormatter(dec(amount), QString::fromLatin1(code));
}

// What a row or total row shows, field by field ("Total (EUR):" first for
// total rows).
QStringList texts(platform::View *view)
{
    QStringList all;
    if (auto *row = qobject_cast<QVReportsItemView *>(view)) {
        for (const auto &[id, field] : row->fields()) {
            if (auto *label = qobject_cast<ZVLabel *>(field))
                all.append(label->text());
            else if (auto *text = qobject_cast<QVTextView *>(field))
                all.append(text->text());
        }
    } else if (auto *total = qobject_cast<QVReportsTotalView *>(view)) {
        all.append(total->totalLabel()->text());
        for (const auto &[id, field] : total->amountFields())
            all.append(field->text());
    }
    return all;
}

// A document in its window with the reports screen current, in March 2024,
// US dollars the default currency, euros at 1.10 and yen at 0.0067 dollars.
class ReportsFixture : public QVDocumentFixture {
protected:
    void SetUp() override
    {
        clock = std::make_unique<platform::ScopedFixedClock>(day(2024, 3, 15, 12));
        QVDocumentFixture::SetUp();
        document = newDocument(true);
        ASSERT_NE(document, nullptr);
        db = document->database();
        usd = db->getDefaultCurrency();
        ASSERT_NE(usd, nullptr);
        usd->setCode(QStringLiteral("USD"));
        eur = currency("EUR", "1.10");
        jpy = currency("JPY", "0.0067");
        reports = document->reportsController();
        ASSERT_NE(reports, nullptr);
        document->groupsController()->selectReports();
        settle();
        period(day(2024, 3, 1), day(2024, 3, 31));
    }
    void TearDown() override
    {
        QVDocumentFixture::TearDown();
        clock.reset();
    }
    QVCurrency *currency(const char *code, const char *inDollars)
    {
        QVCurrency *made = db->createCurrency();
        made->setCode(QString::fromLatin1(code));
        db->getCurrencyRateFromCurrency(made, usd)->setOneFromInTo(dec(inDollars));
        return made;
    }
    QVClient *client(const QString &name, QVCurrency *currency = nullptr)
    {
        QVClient *made = db->createClient();
        made->setCompanyValue(name);
        made->setIsCompanyValue(true);
        made->setCurrencyRelationship(currency);
        return made;
    }
    QVInvoice *invoice(const QString &number, const Date &date, QVClient *owner, const char *amount,
                       qint64 status = QVInvoiceStatusSent)
    {
        QVInvoice *made = db->createInvoice();
        made->setIdentification(number);
        made->setDate(date);
        made->setStatusValue(status);
        made->setClient(owner);
        QVMaterial *line = db->createMaterial();
        line->setPrice(dec(amount));
        line->setQuantity(dec("1"));
        line->setInvoice(made);
        made->updateCachedValues();
        return made;
    }
    QVPayment *payment(const Date &date, const char *amount, const QString &code, QVInvoice *of = nullptr)
    {
        QVPayment *made = db->createPayment();
        made->setDate(date);
        made->setAmount(dec(amount));
        made->setCurrencyCode(code);
        made->setInvoiceRelationship(of);
        return made;
    }
    void period(const Date &from, const Date &to)
    {
        reports->topView()->dateFrom()->setDate(from);
        reports->topView()->dateTo()->setDate(to);
    }
    QList<QStringList> show(int type)
    {
        reports->setCurrentReport(type);
        return rowsNow();
    }
    // Sorted by the column, rebuilt as a click on its title does.
    QList<QStringList> sortedBy(int type, const QString &identifier)
    {
        reports->setCurrentReport(type);
        reports->header()->setSortByIdentifier(identifier, true);
        reports->report()->sortChanged(nullptr);
        return rowsNow();
    }
    QList<QStringList> rowsNow()
    {
        QList<QStringList> rows;
        QVReport *report = reports->report();
        for (int i = 0; i < report->rowCount(); ++i)
            rows.append(texts(report->rowView(i)));
        return rows;
    }
    QStringList column(int type, int field)
    {
        QStringList values;
        for (const QStringList &row : show(type))
            values.append(row.value(field));
        return values;
    }

    std::unique_ptr<platform::ScopedFixedClock> clock;
    QVDocument *document = nullptr;
    QVDatabase *db = nullptr;
    QVCurrency *usd = nullptr;
    QVCurrency *eur = nullptr;
    QVCurrency *jpy = nullptr;
    QVReportsController *reports = nullptr;
};

using Reports = ReportsFixture;

} // namespace

// ---- Criteria bar ----------------------------------------------------------------------

TEST_F(Reports, FirstDisplayShowsTheProjectsReportOfThisMonthToItsLastDay)
{
    EXPECT_EQ(reports->prettyReportName(), QStringLiteral("Report: Projects"));
    QVReportsTopView *bar = reports->topView();
    QVReportsController *fresh = QVReportsController::controllerWithNib();
    EXPECT_EQ(fresh->topView()->dateFrom()->date(), day(2024, 3, 1));
    EXPECT_EQ(fresh->topView()->dateTo()->date(), day(2024, 3, 31)) << "the last day, not 1 April";
    delete fresh;
    EXPECT_EQ(bar->selectedReportType(), 1);
    EXPECT_EQ(bar->selectedTimePeriod(), 0);
}

// The screen's part of the window's state: both dates and the report type,
// written and read back through the archive the window keeps it in. A type
// outside 1 to 5, or none, leaves the type shown; the period pop-up is not kept.
TEST_F(Reports, TheWindowKeepsThePeriodAndTheReportType)
{
    const auto saved = [this] {
        QVariantMap coder;
        reports->encodeRestorableStateWithCoder(coder);
        return ZVConvert::unarchiveObjectFromData(ZVConvert::archiveObjectToData(coder)).toMap();
    };
    period(day(2023, 11, 5), day(2024, 2, 20));
    reports->setCurrentReport(4);
    const QVariantMap state = saved();
    ASSERT_TRUE(state.contains(QStringLiteral("QVReportsController")));

    std::unique_ptr<QVReportsController> fresh(QVReportsController::controllerWithNib());
    fresh->restoreStateWithCoder(state);
    EXPECT_EQ(fresh->topView()->dateFrom()->date(), day(2023, 11, 5));
    EXPECT_EQ(fresh->topView()->dateTo()->date(), day(2024, 2, 20));
    EXPECT_EQ(fresh->currentReport(), 4);
    EXPECT_EQ(fresh->topView()->selectedReportType(), 4);
    EXPECT_EQ(fresh->topView()->selectedTimePeriod(), 0);

    for (const QVariant &type : {QVariant(0), QVariant(6), QVariant()}) {
        QVariantMap mine = state.value(QStringLiteral("QVReportsController")).toMap();
        if (type.isValid())
            mine.insert(QStringLiteral("reportType"), type);
        else
            mine.remove(QStringLiteral("reportType"));
        mine.insert(QStringLiteral("fromDate"), QVariant::fromValue(day(2022, 1, 1)));
        reports->setCurrentReport(2);
        reports->restoreStateWithCoder({{QStringLiteral("QVReportsController"), mine}});
        EXPECT_EQ(reports->currentReport(), 2) << type.toString().toStdString();
        EXPECT_EQ(reports->topView()->dateFrom()->date(), day(2022, 1, 1));
    }
}

// The menu items of the screen: 6010, 6011 and 3131 only, and none while the
// document is shown in the versions browser.
TEST_F(Reports, OnlyItsThreeMenuItemsAreEnabledAndNoneInTheVersionsBrowser)
{
    QVApplication *application = QVApplication::sharedApplication();
    ASSERT_NE(application, nullptr);
    for (const bool versions : {false, true}) {
        application->setInVersions(versions);
        for (const int tag : {6010, 6011, 3131, 0, 13, 18, 6012, 3130, 101}) {
            platform::MenuItem item(QStringLiteral("Item"));
            item.setTag(tag);
            const bool mine = tag == 6010 || tag == 6011 || tag == 3131;
            EXPECT_EQ(reports->validateMenuItem(&item), mine && !versions) << tag << (versions ? " in versions" : "");
        }
    }
    application->setInVersions(false);
    EXPECT_FALSE(reports->validateMenuItem(nullptr));
}

TEST_F(Reports, NamedPeriodsPutTheirFirstAndLastDayIntoThePickers)
{
    QVReportsTopView *bar = reports->topView();
    struct Case {
        int tag;
        Date from;
        Date to;
    };
    // Friday 15 March 2024; weeks start on Sunday in the en_US locale.
    const Case cases[] = {
        {1, day(2023, 1, 1), day(2023, 12, 31)}, {2, day(2024, 2, 1), day(2024, 2, 29)},
        {3, day(2024, 3, 3), day(2024, 3, 9)},   {4, day(2024, 3, 14), day(2024, 3, 14)},
        {5, day(2024, 3, 15), day(2024, 3, 15)}, {6, day(2024, 3, 10), day(2024, 3, 16)},
        {7, day(2024, 3, 1), day(2024, 3, 31)},  {8, day(2024, 1, 1), day(2024, 12, 31)},
        {10, day(2024, 4, 1), day(2024, 4, 30)}, {11, day(2025, 1, 1), day(2025, 12, 31)},
    };
    for (const Case &c : cases) {
        bar->timePeriod()->setSelectedIndex(c.tag);
        bar->timePeriodChanged(bar->timePeriod());
        EXPECT_EQ(bar->dateFrom()->date(), c.from) << "period " << c.tag;
        EXPECT_EQ(bar->dateTo()->date(), c.to) << "period " << c.tag;
    }
    // The report takes the whole last day and nothing of the next.
    bar->timePeriod()->setSelectedIndex(7);
    bar->timePeriodChanged(bar->timePeriod());
    EXPECT_EQ(reports->report()->fromDate(), day(2024, 3, 1));
    EXPECT_EQ(reports->report()->toDate(), day(2024, 4, 1));
    // Custom Date leaves the dates as they are.
    bar->timePeriod()->setSelectedIndex(0);
    bar->timePeriodChanged(bar->timePeriod());
    EXPECT_EQ(bar->dateTo()->date(), day(2024, 3, 31));
}

TEST_F(Reports, DatesStayInOrder)
{
    QVReportsTopView *bar = reports->topView();
    period(day(2024, 2, 1), day(2024, 3, 1));
    bar->dateFrom()->setDate(day(2024, 3, 15));
    bar->dateFromChanged(nullptr);
    EXPECT_EQ(bar->dateTo()->date(), day(2024, 4, 14));
    period(day(2024, 3, 20), day(2024, 3, 25));
    bar->dateTo()->setDate(day(2024, 3, 10));
    bar->dateToChanged(nullptr);
    EXPECT_EQ(bar->dateFrom()->date(), day(2024, 2, 11));
    period(day(2024, 3, 5), day(2024, 3, 5));
    bar->dateFromChanged(nullptr);
    EXPECT_EQ(bar->dateTo()->date(), day(2024, 3, 5)) << "equal dates are left alone";
}

TEST_F(Reports, TheCriteriaRowIsCentredAndItsFieldsWidenWithTheBar)
{
    QVReportsTopView bar(QRectF(0, 0, 1000, 60));
    bar.adjustPositions();
    EXPECT_EQ(bar.typeLabel()->frame().x(), 47);
    EXPECT_EQ(bar.reportType()->frame().x(), 101);
    EXPECT_EQ(bar.timeLabel()->frame().x(), 261);
    EXPECT_EQ(bar.dateTo()->frame().x(), 743);
    EXPECT_EQ(bar.dateTo()->frame().right(), 893);

    const auto widths = [&bar]() {
        return std::vector<double>{bar.reportType()->frame().width(), bar.timePeriod()->frame().width(),
                                   bar.dateFrom()->frame().width(), bar.dateTo()->frame().width()};
    };
    bar.doResize(1000.0 / 800.0);
    EXPECT_EQ(widths(), (std::vector<double>{188, 188, 190, 190}));
    QVReportsTopView shrinking(QRectF(0, 0, 800, 60));
    shrinking.doResize(800.0 / 1000.0);
    EXPECT_EQ(shrinking.reportType()->frame().width(), 120);
    EXPECT_EQ(shrinking.dateFrom()->frame().width(), 118);
}

// However narrow the window, every caption and field stays inside the bar:
// the row keeps clear of the left edge, and breaks in two when it cannot fit.
TEST_F(Reports, TheCriteriaRowStaysInsideANarrowBar)
{
    for (const double width : {740.0, 500.0}) {
        // As a window narrowed from 1000 points would have it.
        QVReportsTopView bar(QRectF(0, 0, width, 60));
        bar.doResize(width / 1000.0);
        bar.adjustPositions();
        const QList<platform::View *> views = {bar.typeLabel(), bar.reportType(), bar.timeLabel(),
                                               bar.timePeriod(), bar.dateFrom(),  bar.dateTo()};
        for (platform::View *view : views) {
            EXPECT_GE(view->frame().left(), 10) << width;
            EXPECT_LE(view->frame().right(), width - 10) << width;
            EXPECT_GE(view->frame().y(), 0) << width;
            EXPECT_LE(view->frame().y() + view->frame().height(), 60) << width;
        }
        const bool broken = width < 700;
        EXPECT_EQ(bar.dateFrom()->frame().y() < bar.reportType()->frame().y(), broken) << width;
        EXPECT_EQ(bar.reportType()->frame().y(), bar.timePeriod()->frame().y()) << width;
        EXPECT_EQ(bar.dateFrom()->frame().y(), bar.dateTo()->frame().y()) << width;
        EXPECT_LT(bar.reportType()->frame().right(), bar.timeLabel()->frame().left()) << width;
        EXPECT_LT(bar.dateFrom()->frame().right(), bar.dateTo()->frame().left()) << width;
    }
}

// ---- Reports ---------------------------------------------------------------------------

TEST_F(Reports, InvoicesGroupByCurrencyWithTheDefaultFirstAndAnOverallTotal)
{
    QVClient *acme = client(QStringLiteral("Acme"));
    QVClient *berlin = client(QStringLiteral("Berlin GmbH"), eur);
    QVClient *tokyo = client(QStringLiteral("Tokyo KK"), jpy);
    invoice(QStringLiteral("1"), day(2024, 3, 2), acme, "100.10");
    invoice(QStringLiteral("2"), day(2024, 3, 3), berlin, "50.05");
    invoice(QStringLiteral("3"), day(2024, 3, 4), tokyo, "1001");
    invoice(QStringLiteral("4"), day(2024, 3, 5), acme, "0.45", QVInvoiceStatusDraft);
    reports->header()->clearSorts();
    const QList<QStringList> rows = show(2);
    ASSERT_EQ(rows.size(), 8);
    // The default currency, then the currency of the last remaining invoice.
    EXPECT_EQ(rows[0].value(0), QStringLiteral("1"));
    EXPECT_EQ(rows[1].value(0), QStringLiteral("4")) << "drafts count";
    EXPECT_EQ(rows[2].value(0), QStringLiteral("Total (USD):"));
    EXPECT_EQ(rows[2].value(3), money("100.55", "USD"));
    EXPECT_EQ(rows[3].value(0), QStringLiteral("3"));
    EXPECT_EQ(rows[4].value(3), money("1001", "JPY"));
    EXPECT_EQ(rows[5].value(0), QStringLiteral("2"));
    EXPECT_EQ(rows[6].value(0), QStringLiteral("Total (EUR):"));
    // 100.55 + 1001 × 0.0067 (6.71) + 50.05 × 1.10 (55.06): the yen group
    // takes no cents away from the others.
    EXPECT_EQ(rows[7].value(0), QStringLiteral("Total (USD):"));
    EXPECT_EQ(rows[7].value(3), money("162.32", "USD"));

    const QString folder = qEnvironmentVariable("BILLWRIGHT_RENDER_DIR");
    if (!folder.isEmpty()) {
        document->mainWindow()->setContentSize(QSizeF(1100, 620));
        settle();
        document->mainWindow()->grab().toImage().save(QDir(folder).filePath(QStringLiteral("reports.png")));
        show(5);
        settle();
        document->mainWindow()->grab().toImage().save(QDir(folder).filePath(QStringLiteral("reportsClients.png")));
        period(day(2025, 3, 1), day(2025, 3, 31));
        show(3);
        settle();
        document->mainWindow()->grab().toImage().save(QDir(folder).filePath(QStringLiteral("reportsEmpty.png")));
    }
}

TEST_F(Reports, ThePeriodIncludesItsStartAndEndsBeforeTheDayAfterItsLastDay)
{
    QVClient *acme = client(QStringLiteral("Acme"));
    invoice(QStringLiteral("at-start"), day(2024, 3, 1), acme, "1");
    invoice(QStringLiteral("last-evening"), day(2024, 3, 31, 23), acme, "2");
    invoice(QStringLiteral("at-end"), day(2024, 4, 1), acme, "4");
    invoice(QStringLiteral("before"), day(2024, 2, 29, 23), acme, "8");
    payment(day(2024, 3, 1), "1", QStringLiteral("USD"));
    payment(day(2024, 4, 1), "2", QStringLiteral("USD"));
    QVProject *due = db->createProject();
    due->setName(QStringLiteral("due at start"));
    due->setDueDate(day(2024, 3, 1));
    QVProject *late = db->createProject();
    late->setName(QStringLiteral("due at end"));
    late->setDueDate(day(2024, 4, 1));
    reports->header()->clearSorts();

    EXPECT_EQ(column(2, 0), QStringList({"at-start", "last-evening", "Total (USD):"}));
    EXPECT_EQ(show(3).size(), 2) << "one payment and its total";
    EXPECT_EQ(column(1, 0), QStringList({"due at start", "Total (USD):"}));
    // Billed & Collected: the same bounds.
    const QList<QStringList> billed = show(4);
    ASSERT_EQ(billed.size(), 2);
    EXPECT_EQ(billed[0], QStringList({"USD", money("3", "USD"), money("1", "USD")}));
    // Clients Summary: the client's invoiced figure over the same period.
    const QList<QStringList> clients = show(5);
    ASSERT_FALSE(clients.isEmpty());
    EXPECT_EQ(clients[0].value(1), money("3", "USD"));
}

TEST_F(Reports, PaymentsWithoutAKnownCurrencyCountInTheDefaultOne)
{
    payment(day(2024, 3, 2), "10", QStringLiteral("EUR"));
    payment(day(2024, 3, 3), "5", QString());
    payment(day(2024, 3, 4), "7", QStringLiteral("XYZ"));
    reports->header()->clearSorts();
    const QList<QStringList> rows = show(3);
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(rows[0].value(3), money("5", "USD"));
    EXPECT_EQ(rows[2], QStringList({"Total (USD):", money("12", "USD")}));
    EXPECT_EQ(rows[4], QStringList({"Total (EUR):", money("10", "EUR")}));
    EXPECT_EQ(rows[5], QStringList({"Total (USD):", money("23", "USD")}));
}

TEST_F(Reports, ProjectsShowTheirTimeAsHoursAndMinutes)
{
    QVProject *site = db->createProject();
    site->setName(QStringLiteral("Website"));
    site->setDueDate(day(2024, 3, 10));
    QVTimer *timer = db->createTimer();
    timer->setSeconds(7559);
    timer->setProject(site);
    const QList<QStringList> rows = show(1);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].value(0), QStringLiteral("Website"));
    EXPECT_EQ(rows[0].value(2), QStringLiteral("2:05"));
}

TEST_F(Reports, EveryClientHasFiveFiguresAndTheOverallRowCountsAnInvoiceOnce)
{
    QVClient *owner = client(QStringLiteral("Owner"));
    QVClient *addressee = client(QStringLiteral("Addressee"));
    client(QStringLiteral("Idle"));
    QVProject *work = db->createProject();
    work->setClient(owner);
    // One client's project, addressed to the other: both client rows count it.
    QVInvoice *shared = invoice(QStringLiteral("1"), day(2024, 3, 5), addressee, "100");
    shared->setProject(work);
    const QList<QStringList> rows = sortedBy(5, QStringLiteral("client"));
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0], QStringList({"Addressee", money("100", "USD"), money("0", "USD"), money("0", "USD"),
                                     money("100", "USD"), money("0", "USD")}));
    EXPECT_EQ(rows[1].value(0), QStringLiteral("Idle"));
    EXPECT_EQ(rows[1].value(1), money("0", "USD")) << "zeros included";
    EXPECT_EQ(rows[2].value(1), money("100", "USD"));
    EXPECT_EQ(rows[3].value(1), money("200", "USD")) << "the group total keeps both client rows";

    // With a second currency the overall row appears and counts the invoice once.
    client(QStringLiteral("Euro client"), eur);
    const QList<QStringList> withOverall = sortedBy(5, QStringLiteral("client"));
    ASSERT_EQ(withOverall.size(), 7);
    EXPECT_EQ(withOverall.last().value(0), QStringLiteral("Total (USD):"));
    EXPECT_EQ(withOverall.last().value(1), money("100", "USD"));
}

TEST_F(Reports, BilledAndCollectedHasOneRowPerCurrencyAndAnOverallRowAlways)
{
    QVClient *berlin = client(QStringLiteral("Berlin"), eur);
    invoice(QStringLiteral("1"), day(2024, 3, 2), berlin, "10");
    payment(day(2024, 3, 3), "4", QStringLiteral("USD"));
    reports->header()->clearSorts();
    const QList<QStringList> rows = show(4);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[2], QStringList({"Total (USD):", money("11", "USD"), money("4", "USD")}));
    invoice(QStringLiteral("2"), day(2024, 3, 4), berlin, "5", QVInvoiceStatusDraft);
    EXPECT_EQ(show(4)[0].value(1), money("10", "EUR")) << "drafts bill nothing";
}

// A currency without a stored rate is not added as if it were dollars: the
// overall rows leave it out and say so.
TEST_F(Reports, OverallRowsLeaveOutAndNameACurrencyWithoutARate)
{
    QVCurrency *chf = db->createCurrency();
    chf->setCode(QStringLiteral("CHF"));
    QVClient *acme = client(QStringLiteral("Acme"));
    QVClient *zurich = client(QStringLiteral("Zurich AG"), chf);
    invoice(QStringLiteral("1"), day(2024, 3, 2), acme, "100");
    invoice(QStringLiteral("2"), day(2024, 3, 3), zurich, "2927.40");
    reports->header()->clearSorts();
    const QString title = QStringLiteral("Total (USD, without CHF: no rate):");
    const QList<QStringList> invoices = show(2);
    ASSERT_FALSE(invoices.isEmpty());
    EXPECT_EQ(invoices.last().value(0), title);
    EXPECT_EQ(invoices.last().value(3), money("100", "USD"));
    const QList<QStringList> billed = show(4);
    ASSERT_FALSE(billed.isEmpty());
    EXPECT_EQ(billed.last().value(0), title);
    EXPECT_EQ(billed.last().value(1), money("100", "USD"));
    // Its label is wider than the room left of the amounts: it is cut
    // short there rather than written over them.
    QVReport *report = reports->report();
    auto *total = qobject_cast<QVReportsTotalView *>(report->rowView(report->rowCount() - 1));
    ASSERT_NE(total, nullptr);
    const QRectF label = total->totalLabel()->frame();
    EXPECT_GE(label.left(), 0);
    EXPECT_LT(label.right(), total->amountField(QStringLiteral("billed"))->frame().x());
}

// A recurring invoice is what invoices are made from: no report bills it.
TEST_F(Reports, ARecurringInvoiceIsNeitherListedNorBilled)
{
    QVClient *acme = client(QStringLiteral("Acme"));
    invoice(QStringLiteral("1"), day(2024, 3, 2), acme, "10");
    QVRecurringInvoice *recurring = db->createRecurringInvoice();
    recurring->setDate(day(2024, 3, 3));
    recurring->setStatusValue(QVInvoiceStatusSent);
    recurring->setClient(acme);
    QVMaterial *line = db->createMaterial();
    line->setPrice(dec("162"));
    line->setQuantity(dec("1"));
    line->setInvoice(recurring);
    recurring->updateCachedValues();
    reports->header()->clearSorts();
    const QList<QStringList> invoices = show(2);
    ASSERT_EQ(invoices.size(), 2);
    EXPECT_EQ(invoices[0].value(0), QStringLiteral("1"));
    EXPECT_EQ(invoices[1].value(3), money("10", "USD"));
    const QList<QStringList> billed = show(4);
    ASSERT_FALSE(billed.isEmpty());
    EXPECT_EQ(billed.last().value(1), money("10", "USD"));
}

TEST_F(Reports, SortingByIdComparesNumbersByValueAndHiddenColumnsHideTheirFields)
{
    QVClient *acme = client(QStringLiteral("Acme"));
    invoice(QStringLiteral("INV-10"), day(2024, 3, 2), acme, "1");
    invoice(QStringLiteral("INV-9"), day(2024, 3, 3), acme, "1");
    QStringList ids;
    for (const QStringList &row : sortedBy(2, QStringLiteral("id")))
        ids.append(row.value(0));
    EXPECT_EQ(ids, QStringList({"INV-9", "INV-10", "Total (USD):"}));

    // The layout places every field under its column, the total label left
    // of the first amount.
    QVReport *report = reports->report();
    auto *row = qobject_cast<QVReportsItemView *>(report->rowView(0));
    auto *total = qobject_cast<QVReportsTotalView *>(report->rowView(report->rowCount() - 1));
    ASSERT_TRUE(row && total);
    const QRectF amountColumn =
        QVItemListHeaderView::rectFromString(reports->header()->columnPositions().value(QStringLiteral("amount")).toString());
    EXPECT_EQ(row->field(QStringLiteral("amount"))->frame().x(), amountColumn.x() + 4);
    EXPECT_LT(total->totalLabel()->frame().right(), total->amountField(QStringLiteral("discount"))->frame().x());
    EXPECT_FALSE(row->field(QStringLiteral("tax"))->isHidden());

    // With taxes off the header has no tax column, and the rows no tax.
    document->preferences()->setTaxesEnabled(false);
    reports->reload();
    auto *untaxed = qobject_cast<QVReportsItemView *>(reports->report()->rowView(0));
    EXPECT_TRUE(untaxed->field(QStringLiteral("tax"))->isHidden());
}

TEST_F(Reports, OnlyTheRowsInSightAreMadeAndScrollingMakesTheOthersInPlace)
{
    QVClient *acme = client(QStringLiteral("Acme"));
    QVClient *longName = client(QStringLiteral("The Very Long Name Of A Client That Cannot Fit In One Line Of Its Column"));
    for (int i = 0; i < 400; ++i)
        invoice(QStringLiteral("N%1").arg(i, 3, 10, QLatin1Char('0')), day(2024, 3, 1 + i % 28), i % 50 == 7 ? longName : acme, "1");
    reports->header()->clearSorts();
    reports->setCurrentReport(2);
    settle();
    QVReportsView *list = reports->reportView();
    ASSERT_EQ(list->itemCount(), 401);
    EXPECT_LT(list->madeViews().size(), 120) << "rows far out of sight have no views";

    // Every item lies below the one before, a wrapped client making its row taller.
    double tallest = 0;
    for (int i = 1; i < list->itemCount(); ++i) {
        EXPECT_EQ(list->itemFrame(i).top(), list->itemFrame(i - 1).bottom() + 1) << i;
        tallest = std::max(tallest, list->itemFrame(i).height());
    }
    EXPECT_GT(tallest, list->itemFrame(0).height());

    // Scrolled to the end, the last rows are there, where the layout put
    // them, filled with their own entries and as high as their fields need.
    platform::ScrollView::enclosingScrollView(list)->scrollToEndOfDocument();
    settle();
    const QList<platform::View *> made = list->madeViews();
    EXPECT_LT(made.size(), 120);
    auto *last = qobject_cast<QVReportsItemView *>(list->viewAt(399));
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(made.contains(last)) << "made while in sight, not on demand";
    EXPECT_EQ(last->frame(), list->itemFrame(399));
    EXPECT_EQ(QVReportsFields::textOf(last->field(QStringLiteral("id"))), QStringLiteral("N399"));
    for (int i = 340; i < 400; ++i) {
        auto *row = qobject_cast<QVReportsItemView *>(list->viewAt(i));
        ASSERT_NE(row, nullptr);
        const QRectF shown = row->frame();
        row->sizeToFit();
        EXPECT_EQ(row->frame(), shown) << "row " << i << " measured before it was made";
    }
}

// ---- Printing ------------------------------------------------------------------------

TEST(ReportsPagination, NoRowIsCutAndEveryStripIsBelowTheOneBefore)
{
    // Rows of mixed heights, groups of ten ending in a 48-point total.
    std::vector<double> heights;
    for (int i = 0; i < 140; ++i)
        heights.push_back(i % 11 == 10 ? 48 : (i % 7 == 3 ? 45 : 32));
    for (double page = 120; page <= 900; page += 7) {
        const std::vector<int> starts = QVReportsPagination::pageStarts(heights, page);
        // Lay the list out as the view does and check every page.
        double y = 150 + 1;
        double pageTop = 0;
        double limit = page - 5;
        std::vector<double> strips{y};
        y += 40 + 1;
        size_t next = 0;
        int previousStart = -1;
        for (int i = 0; i < int(heights.size()); ++i) {
            if (next < starts.size() && starts[next] == i) {
                ASSERT_GT(i, previousStart) << "page " << page;
                previousStart = i;
                pageTop = y;
                limit = pageTop + page;
                strips.push_back(y);
                y += 40 + 1;
                ++next;
            }
            const bool alone = strips.back() + 41 == y;
            EXPECT_TRUE(y + heights[size_t(i)] <= limit || alone) << "row " << i << " cut at page height " << page;
            y += heights[size_t(i)] + 1;
        }
        for (const QRectF &rect : QVReportsPagination::pageRects(strips, y, 500, page))
            EXPECT_LE(rect.height(), page);
    }
}

TEST_F(Reports, ThePrintedReportHasItsHeadingTitlesOnEveryPageAndPageNumbers)
{
    QVClient *acme = client(QStringLiteral("Acme"));
    for (int i = 0; i < 60; ++i)
        invoice(QStringLiteral("N%1").arg(i), day(2024, 3, 1 + i % 28), acme, "10");
    reports->setCurrentReport(2);
    const int rows = reports->report()->rowCount();
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    ASSERT_TRUE(reports->reportView()->writePdf(path));
    const testsupport::PdfInfo info = testsupport::pdfInfo(path);
    ASSERT_GT(info.pages, 1);
    const QString text = testsupport::runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!qEnvironmentVariableIsEmpty("BILLWRIGHT_RENDER_DIR"))
        QFile::copy(path, QDir(qEnvironmentVariable("BILLWRIGHT_RENDER_DIR")).filePath(QStringLiteral("report.pdf")));
    EXPECT_TRUE(text.contains(QStringLiteral("Report: Invoices")));
    EXPECT_TRUE(text.contains(QStringLiteral("Total (USD):")));
    EXPECT_EQ(text.count(QStringLiteral("Invoice ID")), info.pages) << "a title strip on every page";
    EXPECT_TRUE(text.contains(QStringLiteral("Page %1 of %1").arg(info.pages)));
    // The page number is set in 10 points and sits whole on the page.
    const QString boxes = testsupport::runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    const QRegularExpressionMatch sheet =
        QRegularExpression(QStringLiteral("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\"")).match(boxes);
    const QRegularExpressionMatch word = QRegularExpression(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">Page</word>"))
                                             .match(boxes);
    ASSERT_TRUE(sheet.hasMatch() && word.hasMatch()) << boxes.left(400).toStdString();
    const double height = word.captured(4).toDouble() - word.captured(2).toDouble();
    EXPECT_GT(height, 5);
    EXPECT_LT(height, 16) << "the footer's font was scaled twice";
    EXPECT_LE(word.captured(4).toDouble(), sheet.captured(2).toDouble());
    EXPECT_LE(word.captured(3).toDouble(), sheet.captured(1).toDouble());
    // Every row made it onto paper once.
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ(text.count(QRegularExpression(QStringLiteral("\\bN%1\\b").arg(i))), 1) << i;
    // The screen is as it was.
    EXPECT_EQ(reports->reportView()->itemCount(), rows);
}

// Printed through the print panel on another paper than the one the settings
// hold, a report is laid out for the paper chosen there: its columns share
// out the width within the margins, its texts print whole and at their print
// size (12 points, as on screen), and the page number stands in the middle of
// the bottom margin. A report shorter than a page prints on one sheet, even
// where the window makes its list taller than a page. While the panel is open
// the window keeps its own look; the job is named after the report and its
// period.
TEST_F(Reports, APrintedReportIsLaidOutForThePaperChosenInThePanel)
{
    struct SharedSettings {
        platform::PrintInfo before = platform::PrintInfo::sharedPrintInfo();
        ~SharedSettings() { platform::PrintInfo::setSharedPrintInfo(before); }
    } shared;
    platform::PrintInfo letter = shared.before;
    letter.setOrientation(platform::PrintInfo::Orientation::Portrait);
    letter.setPaperSize(QSizeF(612, 792));
    platform::PrintInfo::setSharedPrintInfo(letter);

    QVClient *acme = client(QStringLiteral("Acme"));
    invoice(QStringLiteral("B-1"), day(2024, 3, 4), client(QStringLiteral("Brightline Architects"), eur), "1200");
    invoice(QStringLiteral("K-1"), day(2024, 3, 5), client(QStringLiteral("Studio Kähler GmbH"), eur), "840.50");
    invoice(QStringLiteral("A-1"), day(2024, 3, 6), acme, "99");
    QVProject *site = db->createProject();
    site->setName(QStringLiteral("Website"));
    site->setDueDate(day(2024, 3, 10));
    site->setClient(acme);

    // A tall window: on screen the short list fills it, higher than a page.
    document->mainWindow()->setContentSize(QSizeF(1100, 1100));
    settle();

    const struct {
        int type;
        const char *name;
        QPageSize::PageSizeId paper;
        QStringList texts;
    } cases[] = {
        {1, "Projects", QPageSize::A4, {"Price (excl. tax)", "Website"}},
        {4, "Billed & Collected", QPageSize::A4, {"EUR", "USD"}},
        {5, "Clients Summary", QPageSize::A4, {"Brightline Architects", "Studio Kähler GmbH"}},
        {5, "Clients Summary", QPageSize::Letter, {"Brightline Architects", "Studio Kähler GmbH"}},
    };
    for (const auto &c : cases) {
        const QSizeF sheet(QPageSize(c.paper).sizePoints());
        SCOPED_TRACE(QStringLiteral("%1 on %2").arg(QString::fromUtf8(c.name), QPageSize(c.paper).name()).toStdString());
        reports->setCurrentReport(c.type);
        QVReportsView *list = reports->reportView();
        const int rows = list->itemCount();
        ASSERT_GT(rows, 1);
        const QRectF onScreen = list->frame();
        ASSERT_GT(onScreen.height(), sheet.height());
        const QString path = dir.filePath(QStringLiteral("report-%1-%2.pdf").arg(c.type).arg(int(c.paper)));
        {
            testsupport::PdfPrintPanel panel(path, c.paper);
            panel.whileOpen = [&] {
                EXPECT_EQ(list->itemCount(), rows) << "no printed heading nor title strips on screen";
                EXPECT_TRUE(platform::View::isDrawingToScreen());
                auto *row = qobject_cast<QVReportsItemView *>(list->viewAt(0));
                ASSERT_NE(row, nullptr);
                EXPECT_NE(QVReportsFields::fontOf(row->fields().first().second), ZVFonts::georgiaWithSize(12));
            };
            list->print(nullptr);
            ASSERT_EQ(panel.shown, 1);
            EXPECT_EQ(panel.offered, QSizeF(612, 792)) << "the panel starts on the paper of the settings";
            EXPECT_EQ(panel.title, QString::fromUtf8(c.name) + QStringLiteral(", Mar 1, 2024 - Mar 31, 2024"));
        }
        const testsupport::PdfInfo info = testsupport::pdfInfo(path);
        ASSERT_EQ(info.pages, 1) << "no sheet without rows";
        EXPECT_EQ(info.pageSize, sheet);
        EXPECT_EQ(info.title, QString::fromUtf8(c.name) + QStringLiteral(", Mar 1, 2024 - Mar 31, 2024"));

        const std::vector<testsupport::PdfWord> words = testsupport::pdfWords(path);
        QStringList all;
        QStringList footerWords;
        QRectF footer;
        double footerHeight = 0;
        double rowHeight = 0;
        for (const testsupport::PdfWord &word : words) {
            all.append(word.text);
            // The page number, in the bottom margin; everything else within the margins.
            if (word.box.top() > sheet.height() - 20 - 1) {
                footer = footer.isNull() ? word.box : footer.united(word.box);
                footerWords.append(word.text);
                if (word.text == QStringLiteral("Page"))
                    footerHeight = word.box.height();
                continue;
            }
            EXPECT_GE(word.box.left(), 10 - 0.5) << word.text.toStdString();
            EXPECT_LE(word.box.right(), sheet.width() - 10 + 0.5) << word.text.toStdString();
            EXPECT_GE(word.box.top(), 20 - 0.5) << word.text.toStdString();
            if (word.text == c.texts.last().section(QLatin1Char(' '), 0, 0))
                rowHeight = word.box.height();
        }
        const QString text = QStringLiteral(" %1 ").arg(all.join(QLatin1Char(' ')));
        for (const QString &whole : c.texts)
            EXPECT_TRUE(text.contains(QStringLiteral(" %1 ").arg(whole))) << whole.toStdString() << " in" << text.toStdString();
        EXPECT_FALSE(text.contains(QChar(0x2026))) << "a text was cut:" << text.toStdString();
        EXPECT_EQ(footerWords.join(QLatin1Char(' ')), QStringLiteral("Page 1 of 1"));
        EXPECT_NEAR(footer.center().x(), sheet.width() / 2, 1.5);
        EXPECT_LE(footer.bottom(), sheet.height());
        // A row's Georgia 12 against the footer's Georgia 10, both as printed.
        ASSERT_GT(footerHeight, 0);
        EXPECT_NEAR(rowHeight / footerHeight, 1.2, 0.08) << "rows print at their print size";
        EXPECT_EQ(list->itemCount(), rows) << "the screen is back as it was";
        EXPECT_EQ(list->frame(), onScreen);
    }
}

// The mail program's answer is Send's: one that takes the message (0) or
// finds no way to send it (xdg-email's 3) gets the written report either way.
TEST_F(Reports, SendHandsTheWrittenReportToTheMailProgram)
{
    invoice(QStringLiteral("1"), day(2024, 3, 2), client(QStringLiteral("Acme")), "10");
    reports->setCurrentReport(3);
    for (const int status : {0, 3}) {
        SCOPED_TRACE(status);
        testsupport::FakeMailProgram mail(status);
        EXPECT_EQ(reports->reportView()->send(nullptr), status == 0);
        const QStringList arguments = mail.arguments();
        ASSERT_TRUE(arguments.contains(QStringLiteral("--subject")));
        EXPECT_EQ(arguments.value(arguments.indexOf(QStringLiteral("--subject")) + 1), QStringLiteral("Report: Payments"));
        const QString attached = arguments.value(arguments.indexOf(QStringLiteral("--attach")) + 1);
        EXPECT_TRUE(attached.endsWith(QStringLiteral("/report.pdf")));
        EXPECT_GT(QFileInfo(attached).size(), 0);
    }
}

TEST_F(Reports, AJobThatWritesNoReportMailsNothing)
{
    invoice(QStringLiteral("1"), day(2024, 3, 2), client(QStringLiteral("Acme")), "10");
    reports->setCurrentReport(2);
    const int rows = reports->report()->rowCount();
    // A report sent before lies in the temporary folder.
    const QString old = platform::PrivateTemp::createFile(QStringLiteral("report.pdf"), true);
    ASSERT_FALSE(old.isEmpty());
    const platform::PrintInfo before = platform::PrintInfo::sharedPrintInfo();
    platform::PrintInfo tiny = before;
    // No room between the margins: the job prints nothing.
    tiny.setPaperSize(QSizeF(30, 30));
    platform::PrintInfo::setSharedPrintInfo(tiny);
    testsupport::FakeMailProgram mail;
    EXPECT_FALSE(reports->reportView()->send(nullptr));
    platform::PrintInfo::setSharedPrintInfo(before);
    EXPECT_FALSE(mail.wasRun());
    // The screen is back as it was.
    EXPECT_EQ(reports->reportView()->itemCount(), rows);
}

// ---- A report shown again ---------------------------------------------------------------

// Going back to the reports screen shows the report built before while
// nothing changed; every change of the document, and the next day, shows
// at the very next display, exactly as a report built afresh shows it.
TEST_F(Reports, AnUnchangedReportIsShownAgainAndAChangedOneIsNeverShownStale)
{
    QVClient *acme = client(QStringLiteral("Acme"));
    QVClient *berlin = client(QStringLiteral("Berlin GmbH"), eur);
    QVInvoice *first = invoice(QStringLiteral("1"), day(2024, 3, 5), acme, "100");
    first->setDueDate(day(2024, 3, 15, 18));
    QVInvoice *second = invoice(QStringLiteral("2"), day(2024, 3, 6), berlin, "50");
    second->setDueDate(day(2024, 3, 1));
    payment(day(2024, 3, 7), "20", QStringLiteral("EUR"), second);

    const QList<QStringList> summary = show(5);
    QVReport *built = reports->report();
    document->groupsController()->selectInvoices();
    settle();
    document->groupsController()->selectReports();
    settle();
    EXPECT_EQ(reports->report(), built) << "nothing changed: not built again";
    EXPECT_EQ(rowsNow(), summary);

    // What a report built afresh shows now.
    const auto fresh = [this](int type) {
        reports->clean();
        return show(type);
    };
    struct Case {
        const char *change;
        int type;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"a payment", 5, [&] { payment(day(2024, 3, 8), "30", QStringLiteral("USD"), first); }},
        {"a payment's amount", 3, [&] { second->payments().value(0)->setAmount(dec("25")); }},
        {"an invoice's total", 2, [&] { first->setTotal(dec("120")); }},
        {"a client's name", 5, [&] { acme->setCompanyValue(QStringLiteral("Acme Inc.")); }},
        {"a client's currency", 4, [&] { acme->setCurrencyRelationship(jpy); }},
        {"a rate", 2, [&] { db->getCurrencyRateFromCurrency(eur, usd)->setOneFromInTo(dec("1.20")); }},
        {"an invoice's status", 4, [&] { second->setStatusValue(QVInvoiceStatusDraft); }},
        {"the next day", 5, [&] {
             clock.reset();
             clock = std::make_unique<platform::ScopedFixedClock>(day(2024, 3, 16, 12));
         }},
    };
    for (const Case &c : cases) {
        const QList<QStringList> before = show(c.type);
        c.make();
        // Shown again at once, in the same event as the change.
        const QList<QStringList> after = show(c.type);
        EXPECT_NE(after, before) << c.change << " shows";
        EXPECT_EQ(after, fresh(c.type)) << c.change;
        // And once the document has told its change.
        settle();
        EXPECT_EQ(show(c.type), fresh(c.type)) << c.change << ", told";
    }
}

// ---- Figures read for all invoices at once -------------------------------------------

// The clients summary, the projects report and the invoice totals read the
// saved payments and lines of many invoices and projects in one pass instead
// of object by object. On a saved document whose objects are not loaded,
// with partial payments, overpayments, payments at a rate, a paid invoice
// without payments, overdue, just overdue, not yet due and undated invoices,
// each figure is the one the objects' own functions give, to the cent; and
// a new payment, a deleted invoice and its undo show the next time the
// report is shown.
TEST_F(Reports, ProjectFiguresReadFromTheStoreLeaveOutLinesDeletedAndNotSaved)
{
    QVProject *site = db->createProject();
    site->setName(QStringLiteral("Site"));
    QList<QVItem *> lines;
    for (const char *price : {"10.005", "20", "30.5"}) {
        QVMaterial *line = db->createMaterial();
        line->setPrice(dec(price));
        line->setQuantity(dec("2"));
        line->setProject(site);
        lines.append(line);
    }
    QVTimer *hours = db->createTimer();
    hours->setPrice(dec("60"));
    hours->setSeconds(5430);
    hours->setProject(site);
    QVTimer *onNothing = db->createTimer();
    onNothing->setSeconds(60);
    platform::Context *context = db->context();
    ASSERT_TRUE(context->save());

    const auto same = [&](const char *step) {
        const QVProject::Figures figures = QVProject::figuresOfProjects({site}).value(site);
        EXPECT_EQ(figures.price.compare(site->projectPrice()), 0) << step;
        EXPECT_EQ(figures.seconds, site->projectTime()) << step;
    };
    context->reset();
    context->deleteObject(onNothing);
    context->processPendingChanges();
    same("a line on nothing deleted");
    context->deleteObject(lines.at(1));
    context->deleteObject(hours);
    context->processPendingChanges();
    same("the project's own lines deleted");
    EXPECT_EQ(site->projectTime(), 0);
    QVMaterial *added = db->createMaterial();
    added->setPrice(dec("7"));
    added->setQuantity(dec("1"));
    added->setProject(site);
    context->processPendingChanges();
    same("a line added");
    if (platform::UndoManager *undo = context->undoManager(); undo && undo->canUndo()) {
        undo->undo();
        same("undone");
    }
}

TEST_F(Reports, FiguresReadAtOnceAreEachObjectsOwnAndFollowEveryChange)
{
    QVClient *acme = client(QStringLiteral("Acme"));
    QVClient *berlin = client(QStringLiteral("Berlin GmbH"), eur);
    QVClient *tokyo = client(QStringLiteral("Tokyo KK"), jpy);
    QVProject *site = db->createProject();
    site->setName(QStringLiteral("Site"));
    site->setClient(acme);
    site->setDueDate(day(2024, 3, 20));
    QVMaterial *open = db->createMaterial();
    open->setPrice(dec("10.005"));
    open->setQuantity(dec("3"));
    open->setProject(site);
    QVTimer *hours = db->createTimer();
    hours->setPrice(dec("60"));
    hours->setSeconds(5430);
    hours->setProject(site);

    struct Made {
        const char *number;
        QVClient *owner;
        const char *amount;
        qint64 status;
        std::optional<Date> due;
        std::vector<std::pair<const char *, const char *>> payments; // amount, rate
    };
    const Made made[] = {
        {"1", acme, "100.10", QVInvoiceStatusSent, day(2024, 3, 1), {{"30.05", nullptr}}},      // partly paid, overdue
        {"2", acme, "50", QVInvoiceStatusSent, day(2024, 3, 14, 18), {{"60", nullptr}}},        // overpaid
        {"3", berlin, "80.33", QVInvoiceStatusSent, day(2024, 3, 14, 9), {{"20", "1.0999"}}},   // at a rate, just overdue
        {"4", berlin, "19.99", QVInvoiceStatusPaid, day(2024, 2, 1), {}},                        // paid without payments
        {"5", tokyo, "12345", QVInvoiceStatusSent, day(2024, 3, 15, 23), {{"100", "0.5"}}},     // due later today
        {"6", tokyo, "999", QVInvoiceStatusDraft, std::nullopt, {}},                             // undated
        {"7", berlin, "40", QVInvoiceStatusSent, day(2024, 1, 2), {{"15.5", nullptr}, {"3.333", "1.5"}}},
    };
    QList<QVInvoice *> invoices;
    for (const Made &m : made) {
        QVInvoice *one = invoice(QString::fromLatin1(m.number), day(2024, 3, 2), m.owner, m.amount, m.status);
        one->setDueDate(m.due);
        for (const auto &[amount, rate] : m.payments) {
            QVPayment *paid = payment(day(2024, 3, 3), amount, QStringLiteral("USD"), one);
            if (rate)
                paid->setRate(dec(rate));
        }
        invoices.append(one);
    }
    // An invoice of Acme's project addressed to Tokyo counts in both rows;
    // one addressed to Acme itself counts once.
    invoices.last()->setProject(site);
    invoices.first()->setProject(site);
    platform::Context *context = db->context();
    ASSERT_TRUE(context->save());
    period(day(2024, 3, 1), day(2024, 3, 31));
    reports->header()->clearSorts();

    // What each client's own functions give, row by row, as the report shows them.
    const Date from = day(2024, 3, 1);
    const Date to = Date::fromSecondsSinceEpoch(std::nextafter(day(2024, 4, 1).secondsSinceEpoch(), -HUGE_VAL));
    const auto expected = [&] {
        QList<QStringList> rows;
        for (QVClient *one : {acme, berlin, tokyo}) {
            const QString code = one->currencyRelationship()->code();
            const auto shown = [&code](const Decimal &amount) { return ZVFunctions::currencyFormatter(amount, code); };
            rows.append({one->displayName(), shown(one->invoicedFromDate(from, to)), shown(one->uninvoicedFromDate(from, to)),
                         shown(one->paidFromDate(from, to)), shown(one->unpaidFromDate(from, to)),
                         shown(one->overdueFromDate(from, to))});
        }
        return rows;
    };
    // The client rows (between them stand the currencies' totals).
    const auto summary = [&] {
        QList<QStringList> rows;
        for (const QStringList &row : sortedBy(5, QStringLiteral("client"))) {
            if (!row.value(0).startsWith(QStringLiteral("Total")))
                rows.append(row);
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    };

    // Nothing loaded: everything is read from the store.
    context->reset();
    const std::vector<QVInvoice::Amounts> amounts = QVInvoice::amountsOfInvoices(invoices);
    const QHash<const QVProject *, QVProject::Figures> figures = QVProject::figuresOfProjects({site});
    for (qsizetype i = 0; i < invoices.size(); ++i) {
        const QVInvoice::Amounts &a = amounts[size_t(i)];
        EXPECT_EQ(a.total.compare(invoices[i]->total().value_or(Decimal())), 0) << i;
        EXPECT_EQ(a.paid.compare(invoices[i]->paid()), 0) << i;
        EXPECT_EQ(a.unpaid.compare(invoices[i]->unpaid()), 0) << i;
        EXPECT_EQ(a.overdue.compare(invoices[i]->overdue()), 0) << i;
    }
    EXPECT_EQ(figures.value(site).price.compare(site->projectPrice()), 0);
    EXPECT_EQ(figures.value(site).seconds, site->projectTime());
    EXPECT_FALSE(amounts[0].overdue.isZero()) << "overdue";
    EXPECT_FALSE(amounts[2].overdue.isZero()) << "overdue since today";
    EXPECT_TRUE(amounts[4].overdue.isZero()) << "due later today";
    EXPECT_TRUE(amounts[5].overdue.isZero()) << "undated";
    context->reset();
    const QList<QStringList> stored = summary();
    EXPECT_EQ(stored, expected());
    // Each invoice's totals, recomputed from its stored lines, are those it has.
    context->reset();
    for (QVInvoice *one : invoices)
        one->updateCachedValues();
    EXPECT_FALSE(context->hasChanges());

    // Changes show at the next showing, whichever way the figures are read.
    context->reset();
    EXPECT_EQ(summary(), stored);
    payment(day(2024, 3, 9), "25", QStringLiteral("USD"), invoices[0]);
    const QList<QStringList> paid = summary();
    EXPECT_NE(paid, stored) << "a new payment";
    EXPECT_EQ(paid, expected());
    ASSERT_TRUE(context->save());
    context->reset();
    EXPECT_EQ(summary(), paid) << "saved and read again";
    db->deleteObject(invoices[2]);
    settle();
    const QList<QStringList> deleted = summary();
    EXPECT_NE(deleted, paid) << "a deleted invoice";
    EXPECT_EQ(deleted, expected());
    context->undoManager()->undo();
    settle();
    EXPECT_EQ(summary(), paid) << "the deletion undone";
}

// In the store's order the invoices report reads the invoices' stored values
// and loads only the invoices it shows. Its rows and totals are those the
// loaded invoices give, to the cent, whether the invoices are loaded or
// faults, also in a window just opened: with an invoice without a client, a
// client without a currency (the default one), two currencies of one code
// (one group), a total with more digits than its currency keeps (each step
// of the sum rounded), archived invoices, a partial payment in another
// currency, a recurring invoice and an invoice after the period.
TEST_F(Reports, InvoicesReadFromTheStoreShowWhatTheLoadedInvoicesShow)
{
    QVClient *acme = client(QStringLiteral("Acme"));
    QVClient *berlin = client(QStringLiteral("Berlin GmbH"), eur);
    QVClient *tokyo = client(QStringLiteral("Tokyo KK"), jpy);
    QVClient *paris = client(QStringLiteral("Paris SA"), currency("EUR", "1.10"));
    QList<QVInvoice *> invoices = {
        invoice(QStringLiteral("1"), day(2024, 3, 2), acme, "100.10"),
        invoice(QStringLiteral("2"), day(2024, 3, 3), nullptr, "7.77"),
        invoice(QStringLiteral("3"), day(2024, 3, 4), berlin, "50.05"),
        invoice(QStringLiteral("4"), day(2024, 3, 5), tokyo, "1000.5"),
        invoice(QStringLiteral("5"), day(2024, 3, 6), paris, "19.99"),
        invoice(QStringLiteral("6"), day(2024, 3, 7), tokyo, "10.5"),
        invoice(QStringLiteral("7"), day(2024, 3, 8), acme, "0.45", QVInvoiceStatusDraft),
        invoice(QStringLiteral("8"), day(2024, 4, 2), acme, "99"),
    };
    invoices[1]->setArchived(true);
    invoices[3]->setArchived(true);
    payment(day(2024, 3, 9), "20", QStringLiteral("JPY"), invoices[2]);
    QVRecurringInvoice *recurring = db->createRecurringInvoice();
    recurring->setDate(day(2024, 3, 10));
    recurring->setClient(acme);
    recurring->setTotal(dec("162"));
    platform::Context *context = db->context();
    ASSERT_TRUE(context->save());
    reports->header()->clearSorts();
    const auto fresh = [this] {
        reports->clean();
        return show(2);
    };

    // What the invoices give as objects: a change the report does not show
    // has it fetch them.
    invoices[0]->setNotes(QStringLiteral("unsaved"));
    const QList<QStringList> loaded = fresh();
    context->rollback();
    ASSERT_EQ(loaded.size(), 11) << "seven invoices, three currencies and the overall total";
    EXPECT_EQ(loaded[8].value(0), QStringLiteral("5")) << "both euros in one group";
    EXPECT_EQ(loaded[9].value(0), QStringLiteral("Total (EUR):"));
    EXPECT_EQ(loaded[6].value(3), money("1012", "JPY")) << "1000.5 and 10.5, each step rounded in yen";

    struct Case {
        const char *invoices;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"loaded", [] {}},
        {"faults", [&] { context->reset(); }},
        {"some loaded", [&] {
             context->reset();
             invoices[3]->total();
             invoices[4]->client();
         }},
    };
    for (const Case &c : cases) {
        c.make();
        EXPECT_EQ(fresh(), loaded) << c.invoices;
    }
    context->reset();
    fresh();
    EXPECT_TRUE(recurring->isFault()) << "an invoice not shown is not loaded";
    EXPECT_TRUE(invoices[7]->isFault());

    // A copy opened: the report made first in its new window.
    const QString copy = dir.filePath(QStringLiteral("copy.qvdb"));
    platform::StoreError error;
    ASSERT_TRUE(document->saveToUrl(QUrl::fromLocalFile(copy), platform::Document::SaveOperation::SaveTo, &error))
        << error.message().toStdString();
    QVDocument *again = open(copy);
    ASSERT_NE(again, nullptr);
    QVReportsController *other = again->reportsController();
    again->groupsController()->selectReports();
    other->topView()->dateFrom()->setDate(day(2024, 3, 1));
    other->topView()->dateTo()->setDate(day(2024, 3, 31));
    other->header()->clearSorts();
    other->setCurrentReport(2);
    QList<QStringList> shown;
    for (int i = 0; i < other->report()->rowCount(); ++i)
        shown.append(texts(other->report()->rowView(i)));
    EXPECT_EQ(shown, loaded) << "a copy opened";
}

// Billed & Collected reads the stored invoices and payments of the period,
// without an object made, while the document has no unsaved change of them.
// Its rows are those the objects give, to the cent, whether they are loaded
// or faults: with an invoice without a client (the default currency), a
// client without a currency, drafts (never billed), a recurring invoice,
// invoices and payments on the period's edges and after it, a total with
// more digits than its currency keeps, and payments in a currency of the
// document, in one it does not know and without a code (both counted in the
// default one).
TEST_F(Reports, BilledAndCollectedReadFromTheStoreShowWhatTheObjectsShow)
{
    QVClient *acme = client(QStringLiteral("Acme"));
    QVClient *berlin = client(QStringLiteral("Berlin GmbH"), eur);
    QVClient *tokyo = client(QStringLiteral("Tokyo KK"), jpy);
    QList<QVInvoice *> invoices = {
        invoice(QStringLiteral("1"), day(2024, 3, 1), acme, "100.10"),
        invoice(QStringLiteral("2"), day(2024, 3, 3), nullptr, "7.77", QVInvoiceStatusPaid),
        invoice(QStringLiteral("3"), day(2024, 3, 4), berlin, "50.05"),
        invoice(QStringLiteral("4"), day(2024, 3, 31, 23), tokyo, "1001", QVInvoiceStatusPaid),
        invoice(QStringLiteral("5"), day(2024, 3, 6), berlin, "19.99", QVInvoiceStatusDraft),
        invoice(QStringLiteral("6"), day(2024, 4, 1), acme, "99"),
        invoice(QStringLiteral("7"), day(2024, 2, 29, 23), acme, "13"),
    };
    invoices[3]->setTotal(dec("1000.5"));
    QVRecurringInvoice *recurring = db->createRecurringInvoice();
    recurring->setDate(day(2024, 3, 10));
    recurring->setClient(acme);
    recurring->setStatusValue(QVInvoiceStatusSent);
    recurring->setTotal(dec("162"));
    payment(day(2024, 3, 1), "20", QStringLiteral("JPY"), invoices[3]);
    payment(day(2024, 3, 9), "30.015", QStringLiteral("EUR"), invoices[2]);
    payment(day(2024, 3, 9), "5", QString(), invoices[0]);
    payment(day(2024, 3, 31, 22), "7", QStringLiteral("XYZ"));
    payment(day(2024, 4, 1), "1000", QStringLiteral("USD"));
    platform::Context *context = db->context();
    ASSERT_TRUE(context->save());
    reports->header()->clearSorts();
    const auto fresh = [this] {
        reports->clean();
        return show(4);
    };

    // What the objects give: an unsaved change the report does not show
    // sends it to them.
    invoices[0]->setNotes(QStringLiteral("unsaved"));
    const QList<QStringList> objects = fresh();
    context->rollback();
    ASSERT_EQ(objects.size(), 4) << "three currencies and the overall total";
    EXPECT_EQ(objects[0], QStringList({"EUR", money("50.05", "EUR"), money("30.02", "EUR")}));
    EXPECT_EQ(objects[1], QStringList({"JPY", money("1001", "JPY"), money("20", "JPY")}));
    EXPECT_EQ(objects[2], QStringList({"USD", money("107.87", "USD"), money("12", "USD")}));

    const std::pair<const char *, std::function<void()>> cases[] = {
        {"loaded", [] {}},
        {"faults", [&] { context->reset(); }},
        {"some loaded", [&] {
             context->reset();
             invoices[3]->total();
             invoices[2]->payments();
         }},
    };
    for (const auto &[objectsAre, make] : cases) {
        make();
        EXPECT_EQ(fresh(), objects) << objectsAre;
    }
    context->reset();
    fresh();
    EXPECT_TRUE(invoices[0]->isFault()) << "no invoice is loaded for the sums";
}
