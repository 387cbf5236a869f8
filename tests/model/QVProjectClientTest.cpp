/*
 * Tests what projects and clients work out from the records linked to them: time, prices, names,
 * currency, and the invoiced, paid, unpaid and overdue sums. Each test builds a small set of
 * linked invoices, timers, materials and payments, then compares the results with amounts worked
 * out by hand. Rounding runs through most of it, because amounts are rounded to the currency's
 * decimals as they are added, so the currency of the client changes the result. Overdue states
 * depend on the current time, which those tests hold fixed. One test also stores its data and
 * reopens the document, to compare sums over stored rows with sums over loaded objects.
 */
#include "ModelTestFixture.h"

#include <QImage>

#include <algorithm>
#include <limits>

using namespace modeltest;
using platform::Decimal;

namespace {

// Provides the euro as the currency that clients and projects fall back to when none is set for
// them. The expected amounts with two decimals depend on it.
class ProjectClientTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        euro = currency("EUR", true);
    }

    // Makes an invoice with its total set directly, so no lines are needed. The client and the
    // project are independent: an invoice may belong to a project of one client and be addressed
    // to another. The recurring kind comes back through the base type and can be passed on like
    // the others.
    QVInvoice *invoice(QVClient *client, const char *total, QVProject *project = nullptr, bool recurring = false)
    {
        QVInvoice *i = recurring ? make<QVRecurringInvoice>("RecurringInvoice") : make<QVInvoice>("Invoice");
        i->setClient(client);
        i->setProject(project);
        i->setTotal(dec(total));
        return i;
    }

    QVCurrency *euro = nullptr;
};

} // namespace

TEST_F(ProjectClientTest, ProjectStatusNameAndDefaults)
{
    platform::ScopedFixedClock clock(platform::Date(1'700'000'000));
    QVProject *project = make<QVProject>("Project");
    EXPECT_EQ(project->status(), 1);
    // A new project is due at the moment it is made. It is not overdue at that same instant, only
    // once the clock has moved on, here by 86400 seconds or one day.
    EXPECT_EQ(project->dueDate(), platform::Date(1'700'000'000));
    EXPECT_FALSE(project->overdue());
    clock.advance(86400);
    EXPECT_TRUE(project->overdue());
    // 0 and 4 lie just outside the valid statuses 1 to 3. They and an absent value read as 1
    // through projectStatus, while the stored value stays as it was.
    for (const std::optional<qint64> stored : {std::optional<qint64>(0), std::optional<qint64>(4), std::optional<qint64>()}) {
        project->setStatus(stored);
        EXPECT_EQ(project->projectStatus(), 1);
        EXPECT_EQ(project->status(), stored); // not rewritten
    }
    project->setProjectStatus(3);
    EXPECT_EQ(project->projectStatus(), 3);
    EXPECT_EQ(project->stringValue(), QStringLiteral("(No Name)"));
    project->setName(QStringLiteral("Website"));
    EXPECT_EQ(project->valueForKey(QStringLiteral("stringValue")).toString(), QStringLiteral("Website"));
}

TEST_F(ProjectClientTest, ProjectTimePriceAndConversion)
{
    QVProject *project = make<QVProject>("Project");
    for (int i = 0; i < 3; ++i)
        material("0.333")->setProject(project);
    // Each line is rounded before it is added: 0.333 gives 0.33, and three of them 0.99. Rounding
    // only the sum of 0.999 would give 1.00.
    EXPECT_EQ(project->projectPrice(), dec("0.99"));

    QVTimer *invoiced = make<QVTimer>("Timer");
    // The price is per hour, so 600 seconds at 60 cost 10 and the 60 seconds of the other timer
    // cost 1. With the materials that makes 0.99 + 10 + 1 = 11.99.
    invoiced->setPrice(dec("60"));
    invoiced->setSecondsIntegerValue(600);
    invoiced->setProject(project);
    invoiced->setInvoice(make<QVInvoice>("Invoice"));
    QVTimer *open = make<QVTimer>("Timer");
    open->setPrice(dec("60"));
    open->setSecondsIntegerValue(60);
    open->setProject(project);
    // Time and price include the timer that is already invoiced. Only the two lists below leave it
    // out: three materials and the open timer make four items.
    EXPECT_EQ(project->projectTime(), 660);
    EXPECT_EQ(project->projectPrice(), dec("11.99"));
    EXPECT_EQ(project->valueForKey(QStringLiteral("projectTime")).toLongLong(), 660);

    EXPECT_EQ(project->notInvoicedItems().size(), 4);
    EXPECT_EQ(project->activeProjectTimers(), QList<QVTimer *>{open});
    EXPECT_TRUE(project->hasActiveTimers());
    // A timer stops being active once it has an invoice, although it stays in the project.
    open->setInvoice(make<QVInvoice>("Invoice"));
    EXPECT_FALSE(project->hasActiveTimers());

    // The price in another currency goes through the pair's rate record.
    QVCurrency *jpy = currency("JPY");
    EXPECT_EQ(project->projectPriceInCurrency(euro), dec("11.99"));
    // A null currency means the project's own, so nothing is converted.
    EXPECT_EQ(project->projectPriceInCurrency(nullptr), dec("11.99"));
    EXPECT_EQ(project->projectPriceInCurrency(jpy), dec("11.99")); // a new record without a rate
    QVContextDatabase::getCurrencyRateFromCurrency(euro, jpy, context.get())->setOneFromInTo(dec("160.5"));
    // 11.99 times 160.5 is 1924.395, which is rounded to whole yen. Until the rate was set, the
    // amount passed through unchanged.
    EXPECT_EQ(project->projectPriceInCurrency(jpy), dec("1924"));
    EXPECT_EQ(project->projectPriceInDefault(), dec("11.99"));

    // A client's currency is the project's.
    QVClient *client = make<QVClient>("Client");
    project->setClient(client);
    EXPECT_EQ(project->currency(), euro);
    // Changing the client's currency converts nothing. The timers still count 10 and 1, now taken
    // as yen.
    client->setCurrencyRelationship(jpy);
    EXPECT_EQ(project->currency(), jpy);
    EXPECT_EQ(project->projectPrice(), dec("11")); // each 0.333 rounds away in whole yen
}

// A file may hold any time on a line (a damaged or hostile one the largest
// a file stores): a project's time spent is then held at that longest time
// (or the shortest), never a sum that went round to its opposite, whether
// it is added up from the lines read one by one or from the stored rows.
TEST_F(ProjectClientTest, TimesBeyondWhatAFileStoresAddUpToTheLongestTime)
{
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    constexpr qint64 smallest = std::numeric_limits<qint64>::min();
    struct Case {
        std::vector<qint64> lines;
        qint64 spent;
    };
    // The expected value is what adding in the listed order gives when the sum is held at the
    // limit after each step. In the second case the longest time plus 60 stays at the limit, and
    // taking off 120 leaves largest - 120; the exact sum would be largest - 60. The last case
    // reaches the limit exactly without going over.
    const std::vector<Case> cases = {
        {{largest, largest}, largest},
        {{largest, 60, -120}, largest - 120},
        {{smallest, smallest}, smallest},
        {{smallest, -1, 5}, smallest + 5},
        {{largest - 1, 1}, largest},
    };
    for (size_t n = 0; n < cases.size(); ++n) {
        SCOPED_TRACE(n);
        QVProject *project = make<QVProject>("Project");
        // The name carries the case number, because the object pointers are not used again after
        // the reopening and each project has to be matched to its case.
        project->setName(QStringLiteral("P%1").arg(n));
        for (const qint64 seconds : cases[n].lines) {
            QVTimer *line = make<QVTimer>("Timer");
            line->setSecondsIntegerValue(seconds);
            line->setProject(project);
        }
    }
    reopen();
    QList<QVProject *> projects = QVContextDatabase::getProjectsInContext(context.get());
    // Sorting by name restores the order of the cases. The names compare as text, so this holds
    // for up to ten cases; P10 would sort before P2.
    std::sort(projects.begin(), projects.end(),
              [](QVProject *a, QVProject *b) { return a->name() < b->name(); });
    ASSERT_EQ(projects.size(), qsizetype(cases.size()));
    // From the stored rows first, while no line is read as an object.
    const QHash<const QVProject *, QVProject::Figures> figures = QVProject::figuresOfProjects(projects);
    for (size_t n = 0; n < cases.size(); ++n) {
        SCOPED_TRACE(n);
        // The sum over stored rows and the sum over loaded lines have to agree, as both show the
        // same project's time.
        EXPECT_EQ(figures.value(projects[qsizetype(n)]).seconds, cases[n].spent);
        EXPECT_EQ(projects[qsizetype(n)]->projectTime(), cases[n].spent);
    }
    // Minutes or hours typed onto the longest time keep it.
    QVTimer *longest = make<QVTimer>("Timer");
    longest->setSecondsIntegerValue(largest);
    // The longest time ends in 30 minutes and 7 seconds, so putting 59 minutes in their place
    // would go past the limit. The hours below overflow already when turned into seconds. Both
    // results are held at the limit.
    longest->setMinutes(59);
    EXPECT_EQ(longest->secondsIntegerValue(), largest);
    longest->setHours(largest);
    EXPECT_EQ(longest->secondsIntegerValue(), largest);
}

TEST_F(ProjectClientTest, ClientNames)
{
    struct Case {
        const char *fullName;
        const char *company;
        bool isCompany;
        const char *display;
        const char *shortName;
        const char *secondary;
    };
    // The company is shown first only if the client is marked as one and the company name is not
    // empty, or if there is no full name. The short form cuts the first name to an initial, but
    // not when that name or the rest has just two letters: Ab Cdefg and Abcdefg Hi stay whole,
    // while Abc De Fgh becomes A. De Fgh. A client marked as a company is never shortened, even
    // when its full name is shown. The secondary name is whichever of the two is not displayed.
    const Case cases[] = {
        {"Frank Miller", "Acme", false, "Frank Miller", "F. Miller", "Acme"},
        {"Frank Miller", "Acme", true, "Acme", "Acme", "Frank Miller"},
        {"Frank Miller", "", true, "Frank Miller", "Frank Miller", ""},
        {"Abcdefg Hijkl", nullptr, false, "Abcdefg Hijkl", "A. Hijkl", ""},
        {"Ab Cdefg", nullptr, false, "Ab Cdefg", "Ab Cdefg", ""},
        {"Abcdefg Hi", nullptr, false, "Abcdefg Hi", "Abcdefg Hi", ""},
        {"Abc De Fgh", nullptr, false, "Abc De Fgh", "A. De Fgh", ""},
        {nullptr, "Acme", false, "Acme", "Acme", ""},
        {nullptr, nullptr, false, "", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.display);
        QVClient *client = make<QVClient>("Client");
        // A null entry in the table becomes a null string, so a name that was never given is
        // tested apart from an empty one.
        client->setFullNameValue(c.fullName ? QString::fromUtf8(c.fullName) : QString());
        client->setCompanyValue(c.company ? QString::fromUtf8(c.company) : QString());
        client->setIsCompanyValue(c.isCompany);
        EXPECT_EQ(client->displayName(), QString::fromUtf8(c.display));
        EXPECT_EQ(client->shortDisplayName(), QString::fromUtf8(c.shortName));
        EXPECT_EQ(client->secondaryName(), QString::fromUtf8(c.secondary));
        EXPECT_EQ(client->valueForKey(QStringLiteral("displayName")).toString(), QString::fromUtf8(c.display));
    }
}

TEST_F(ProjectClientTest, ClientPhotoAndCurrency)
{
    QVClient *client = make<QVClient>("Client");
    // 0 stands for a person without a picture, 1 for a company without one and 2 for a picture of
    // the client's own, which takes precedence over the company mark.
    EXPECT_EQ(client->photoType(), 0);
    client->setIsCompanyValue(true);
    EXPECT_EQ(client->photoType(), 1);
    QImage wide(200, 100, QImage::Format_ARGB32);
    wide.fill(Qt::red);
    client->setPhotoValue(platform::Image::fromQImage(wide));
    EXPECT_EQ(client->photoType(), 2);
    // The picture is scaled to fit 64 by 64 and keeps its proportions, so 200 by 100 becomes 64 by
    // 32.
    EXPECT_EQ(client->photoValue().toQImage().size(), QSize(64, 32));
    // An invalid image removes the stored picture, and the type falls back to that of a company.
    client->setPhotoValue(platform::Image());
    EXPECT_FALSE(client->valueForKey(QStringLiteral("photo")).isValid());
    EXPECT_EQ(client->photoType(), 1);

    EXPECT_EQ(client->currencyRelationship(), euro);
    QVCurrency *usd = currency("USD");
    client->setCurrencyRelationship(usd);
    // Setting the currency on the client also fills the list on the currency's side. The euro,
    // which the client reported before, holds no link to it.
    EXPECT_EQ(usd->clientsRelationships(), QList<QVClient *>{client});
    EXPECT_TRUE(euro->clientsRelationships().isEmpty());
}

TEST_F(ProjectClientTest, ClientBalances)
{
    platform::ScopedFixedClock clock(platform::Date(1'700'000'000));
    QVClient *client = make<QVClient>("Client");
    QVClient *other = make<QVClient>("Client");
    QVProject *project = make<QVProject>("Project");
    project->setClient(client);
    QVInvoice *a = invoice(client, "100.00");
    QVInvoice *b = invoice(client, "50.00", project); // its own and its project's: counts once
    invoice(client, "999", nullptr, true);            // recurring: never counts
    QVInvoice *c = invoice(other, "20.00", project);  // its project's, addressed to another client
    // The client's invoices are its own together with those of its projects, each taken once: a, b
    // and c. Their totals make 100 + 50 + 20 = 170.
    EXPECT_EQ(client->allInvoices().size(), 3);
    EXPECT_EQ(client->invoiced(), dec("170.00"));
    EXPECT_TRUE(client->isLinkedWithInvoice());

    payment(a, "40");
    // Status 3 makes b count as paid in full without any payment, so the paid sum is 40 + 50 = 90.
    // That leaves 60 on a and 20 on c unpaid.
    b->setStatus(3);
    c->setDueDate(platform::Date(1'700'000'000 - 3 * 86400));
    EXPECT_EQ(client->paid(), dec("90.00"));
    EXPECT_EQ(client->unpaid(), dec("80.00"));
    // Only c has a due date in the past, three days before the fixed clock. The open 60 on a is
    // unpaid but not overdue.
    EXPECT_EQ(client->overdue(), dec("20.00"));
    EXPECT_EQ(client->balance(), dec("80.00"));

    material("5", "2")->setProject(project);
    QVMaterial *invoicedLine = material("7");
    invoicedLine->setProject(project);
    invoicedLine->setInvoice(a);
    // Two pieces at 5 make 10. The line of 7 belongs to the same project but already has an
    // invoice, so it is left out.
    EXPECT_EQ(client->uninvoiced(), dec("10"));

    // Date ranges include both limits.
    a->setDate(platform::Date(1000));
    b->setDate(platform::Date(2000));
    c->setDate(platform::Date(3000));
    EXPECT_EQ(client->invoicesFromDate(platform::Date(1000), platform::Date(2000)).size(), 2);
    // The range leaves out a, dated 1000, and adds b and c: 50 + 20 = 70.
    EXPECT_EQ(client->invoicedFromDate(platform::Date(1500), platform::Date(3000)), dec("70.00"));
    // Work not yet invoiced has no invoice date, so the project's due date decides. 5000 falls on
    // the end of the first range and just outside the second.
    project->setDueDate(platform::Date(5000));
    EXPECT_EQ(client->uninvoicedFromDate(platform::Date(4000), platform::Date(5000)), dec("10"));
    EXPECT_EQ(client->uninvoicedFromDate(platform::Date(0), platform::Date(4999)), Decimal());

    // Sums are rounded in the client's currency and never converted.
    QVClient *yenClient = make<QVClient>("Client");
    yenClient->setCurrencyRelationship(currency("JPY"));
    QVProject *yenProject = make<QVProject>("Project");
    yenProject->setClient(yenClient);
    // Addressed to another client, but counted for the yen client because the project is its own.
    // Rounded as they are added, the two amounts make 20; a single rounding of 20.80 would give
    // 21.
    invoice(other, "10.40", yenProject);
    invoice(other, "10.40", yenProject);
    EXPECT_EQ(yenClient->invoiced(), dec("20"));
    EXPECT_EQ(make<QVClient>("Client")->invoiced(), Decimal());
    EXPECT_TRUE(other->isLinkedWithInvoice());
}

// The four date-range sums over one set of invoices in every state, for
// ranges that take in each invoice alone, its limits, and none.
TEST_F(ProjectClientTest, DateRangeSumsOfAClient)
{
    using platform::Date;
    const double now = 1'700'000'000;
    platform::ScopedFixedClock clock((Date(now)));
    const Date past(now - 3 * 86400);
    QVClient *client = make<QVClient>("Client");
    QVClient *other = make<QVClient>("Client");
    QVProject *project = make<QVProject>("Project");
    project->setClient(client);
    // Returns the invoice so that the call can be wrapped in a payment or followed by a status
    // change. Without a due date argument the due date is cleared, and such an invoice cannot
    // become overdue.
    const auto dated = [](QVInvoice *i, double date, std::optional<Date> due = std::nullopt) {
        i->setDate(Date(date));
        i->setDueDate(due);
        return i;
    };
    payment(dated(invoice(client, "100.00"), 1000, past), "40");              // part paid, overdue
    payment(dated(invoice(client, "50.00"), 2000, past), "70");               // overpaid
    dated(invoice(client, "10.00"), 2500, past)->setStatus(QVInvoiceStatusPaid); // marked paid
    dated(invoice(client, "30.00"), 3000, Date(now + 10 * 86400));           // open, not yet due
    dated(invoice(other, "8.00", project), 3500, past);                        // its project's, overdue
    dated(invoice(client, "25.00"), 4000, past);                               // overdue
    invoice(client, "1000.00");                                                // no date: in no range
    dated(invoice(client, "999.00", nullptr, true), 2000, past);              // recurring: never

    struct Case {
        double from, to;
        const char *balance, *paid, *unpaid, *overdue;
    };
    // Over the full range the totals are 223 and the paid amounts 40 + 70 + 10 = 120, which leaves
    // a balance of 103. Unpaid is 60 + 30 + 8 + 25 = 123, because the 20 paid too much on the
    // second invoice lowers the balance but not what others owe. Overdue drops the 30 that is not
    // yet due, giving 93. The third row shows the overpayment alone as a balance of -20 with
    // nothing unpaid.
    const Case cases[] = {
        {0, 10000, "103.00", "120.00", "123.00", "93.00"},
        {1000, 2000, "40.00", "110.00", "60.00", "60.00"}, // both limits included
        {1001, 2999, "-20.00", "80.00", "0", "0"},
        {2500, 2500, "0", "10.00", "0", "0"},
        {3000, 3500, "38.00", "0", "38.00", "8.00"},
        {3999.5, 4000, "25.00", "0", "25.00", "25.00"},
        {4000.5, 9000, "0", "0", "0", "0"},
        {2000, 1000, "0", "0", "0", "0"}, // an end before the start holds nothing
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
        const Date from(c.from);
        const Date to(c.to);
        EXPECT_EQ(client->balanceFromDate(from, to), dec(c.balance));
        EXPECT_EQ(client->paidFromDate(from, to), dec(c.paid));
        EXPECT_EQ(client->unpaidFromDate(from, to), dec(c.unpaid));
        EXPECT_EQ(client->overdueFromDate(from, to), dec(c.overdue));
    }

    // Each sum is rounded in the client's currency after every invoice: two
    // amounts of 10.40 in euros make 20 yen, not 21.
    QVClient *yenClient = make<QVClient>("Client");
    yenClient->setCurrencyRelationship(currency("JPY"));
    QVProject *yenProject = make<QVProject>("Project");
    yenProject->setClient(yenClient);
    // Each round adds one invoice paid in full and one left open past its due date. The open pair
    // therefore makes up the unpaid, overdue and balance sums, and the paid pair the paid sum.
    for (int i = 0; i < 2; ++i) {
        payment(dated(invoice(other, "10.40", yenProject), 1000), "10.40");
        dated(invoice(other, "10.40", yenProject), 1000, past);
    }
    EXPECT_EQ(yenClient->paidFromDate(Date(0), Date(1000)), dec("20"));
    EXPECT_EQ(yenClient->unpaidFromDate(Date(0), Date(1000)), dec("20"));
    EXPECT_EQ(yenClient->overdueFromDate(Date(0), Date(1000)), dec("20"));
    EXPECT_EQ(yenClient->balanceFromDate(Date(0), Date(1000)), dec("20"));
}

TEST_F(ProjectClientTest, PaymentsAndAccounts)
{
    QVInvoice *i = invoice(nullptr, "100");
    QVPayment *p = payment(i, "50", "2");
    // A payment does not take a currency from its invoice here; it has none until a code is set.
    // The code is then matched to the existing euro record.
    EXPECT_EQ(p->currency(), nullptr);
    p->setCurrencyCode(QStringLiteral("EUR"));
    EXPECT_EQ(p->currency(), euro);
    EXPECT_EQ(p->invoiceRelationship(), i);
    // The second number given to the payment multiplies the amount: 50 times 2 covers the 100 in
    // full.
    EXPECT_EQ(i->paid(), dec("100"));

    QVAccount *account = make<QVAccount>("Account");
    account->addInvoiceRelationship(i);
    EXPECT_EQ(i->account(), account);
    // A null invoice is ignored, so the list keeps its single entry.
    account->addInvoiceRelationship(nullptr);
    EXPECT_EQ(account->invoiceRelationships().size(), 1);
    account->removeInvoiceRelationship(i);
    // Removing the invoice from the account also clears the link on the invoice's side.
    EXPECT_EQ(i->account(), nullptr);
}
