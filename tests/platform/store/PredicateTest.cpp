/*
 * Checks predicates parsed from format strings, and sort descriptors, on plain variant maps and
 * against a real store. A table of formats is evaluated on one sample map, and malformed formats
 * must throw. The store test takes evaluation in memory as the reference: a fetch with the same
 * predicate must return the same objects, first with everything saved and then with changes
 * pending. Sorting is checked on maps alone.
 */
#include "TestModel.h"

#include "platform/store/FetchRequest.h"
#include "platform/store/Predicate.h"
#include "platform/store/SortDescriptor.h"
#include "platform/store/StoreValues.h"

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace platform;
using namespace storetest;

namespace {

// Builds the decimal from its text, so that a value such as 10.49 does not pass through a double
// first.
QVariant d(const char *text)
{
    return QVariant::fromValue(Decimal::fromString(QString::fromLatin1(text)));
}

// The object the format table is evaluated on, so a value changed here changes expected results
// there. It must not gain a key called "missing", which the nil cases rely on, and client is a
// nested map so that client.displayName has a path to follow.
QVariantMap sample()
{
    return {
        {QStringLiteral("name"), QStringLiteral("Café Müller")},
        {QStringLiteral("sku"), QStringLiteral("AB-12")},
        {QStringLiteral("status"), 2},
        {QStringLiteral("archived"), false},
        {QStringLiteral("price"), d("10.50")},
        {QStringLiteral("ratio"), 0.5},
        {QStringLiteral("date"), QVariant::fromValue(Date(500.0))},
        {QStringLiteral("client"), QVariantMap{{QStringLiteral("displayName"), QStringLiteral("Acme Ltd")}}},
        {QStringLiteral("tags"), QVariantList{QStringLiteral("a"), QStringLiteral("b")}},
    };
}

} // namespace

// Neighbouring rows pin down the finer rules. A missing key equals nil, yet "missing < 5" is
// false. BETWEEN takes in both ends, as 0.5 in {0.1, 0.5} shows. LIKE must cover the whole text,
// so 'Caf' fails where BEGINSWITH 'Caf' holds. "cafe" is found in "Café Müller" only with both c
// and d; [c] alone finds "CAFÉ" and [d] alone finds "Cafe".
TEST(Predicate, FormatsTheSystemWritesEvaluateAsExpected)
{
    struct Case {
        const char *format;
        // Fills the placeholders in order, keys and values alike: "sku" and "AB-12" turn "%K ==
        // %@" into a comparison of the sku key with that text.
        QVariantList args;
        bool expected;
    };
    // An invalid QVariant passed as an argument stands for nil.
    const QVariant none;
    const QList<Case> cases = {
        {"status == %@", {2}, true},
        {"status = %@", {d("2")}, true},
        {"status == %@ && archived == NO", {2}, true},
        {"status != 2", {}, false},
        {"status == %@ || status == 3", {1}, false},
        {"NOT status == 1", {}, true},
        {"!(status == 2)", {}, false},
        {"status < 3 AND status >= 2 AND status <= 2 AND status > 1", {}, true},
        {"status =< 2 AND status => 2 AND status <> 1", {}, true},
        {"price == %@", {10.5}, true},
        {"price > %@", {d("10.49")}, true},
        {"ratio BETWEEN {0.1, 0.5}", {}, true},
        {"SELF.date BETWEEN {%@, %@}", {QVariant::fromValue(Date(400.0)), QVariant::fromValue(Date(500.0))}, true},
        {"date > %@ AND date < %@", {QVariant::fromValue(Date(400.0)), QVariant::fromValue(Date(500.0))}, false},
        {"missing == nil", {}, true},
        {"missing == %@", {none}, true},
        {"name == nil", {}, false},
        {"name != NULL", {}, true},
        {"missing < 5", {}, false},
        {"status IN %@", {QVariant(QVariantList{1, 2})}, true},
        {"status IN {1, 3}", {}, false},
        {"'b' IN tags", {}, true},
        {"tags CONTAINS 'a'", {}, true},
        {"name CONTAINS[cd] %@", {QStringLiteral("cafe")}, true},
        {"name CONTAINS %@", {QStringLiteral("cafe")}, false},
        {"name CONTAINS[c] %@", {QStringLiteral("CAFÉ")}, true},
        {"name CONTAINS[d] %@", {QStringLiteral("Cafe")}, true},
        {"name BEGINSWITH 'Caf'", {}, true},
        {"name ENDSWITH[c] 'MÜLLER'", {}, true},
        {"name LIKE 'C?f* M*r'", {}, true},
        {"name LIKE[cd] 'cafe*'", {}, true},
        {"name LIKE 'Caf'", {}, false},
        {"sku MATCHES '[A-Z]+-[0-9]+'", {}, true},
        {"client.displayName CONTAINS[cd] %@", {QStringLiteral("acme")}, true},
        {"sku CONTAINS[cd] %@ OR name CONTAINS[cd] %@", {QStringLiteral("zz"), QStringLiteral("müll")}, true},
        {"archived == YES", {}, false},
        {"archived == FALSE", {}, true},
        {"TRUEPREDICATE", {}, true},
        {"FALSEPREDICATE OR (status == 2 AND (archived == NO))", {}, true},
        {"%K == %@", {QStringLiteral("sku"), QStringLiteral("AB-12")}, true},
        {"name == %@", {QStringLiteral("x' OR '1'='1")}, false},
        {"status == $param1", {}, false}, // unbound variable: false, never an error
    };
    const QVariantMap object = sample();
    for (const Case &c : cases) {
        // Some formats hold letters such as Ü, which would be misread as two characters if decoded
        // as Latin-1.
        PredicatePtr p = Predicate::predicateWithFormat(QString::fromUtf8(c.format), c.args);
        // Stops the test on a null predicate, which the next line would dereference.
        ASSERT_TRUE(p) << c.format;
        EXPECT_EQ(p->evaluateWithObject(object), c.expected) << c.format << " read as " << qPrintable(p->predicateFormat());
    }
    // Substitution puts values in without touching the text.
    PredicatePtr templ = Predicate::predicateWithFormat(QStringLiteral("status == $param1 AND archived == $param2"));
    EXPECT_TRUE(templ->hasVariables());
    // Bound to 2 and false, the template matches the sample's status and archived values.
    PredicatePtr bound = templ->predicateWithSubstitutionVariables({{QStringLiteral("param1"), 2}, {QStringLiteral("param2"), false}});
    EXPECT_FALSE(bound->hasVariables());
    EXPECT_TRUE(bound->evaluateWithObject(object));
}

// A refusal is an exception from the parsing itself, not a null predicate or one that evaluates to
// false.
TEST(Predicate, MalformedFormatsAreRefused)
{
    for (const char *bad : {"", "status ==", "== 2", "status == 2 AND", "(status == 2", "status ~ 2", "name == 'open",
                            "status == %@ %@", "ANY items.name == 'x'", "status BETWEEN {1}", "name CONTAINS[x] 'a'"}) {
        EXPECT_THROW(Predicate::predicateWithFormat(QString::fromLatin1(bad), {1}), std::invalid_argument) << bad;
    }
    // Arguments must match the placeholders in number: one too few throws here, one too many on
    // the next line.
    EXPECT_THROW(Predicate::predicateWithFormat(QStringLiteral("status == %@")), std::invalid_argument);
    EXPECT_THROW(Predicate::predicateWithFormat(QStringLiteral("status == 1"), {1}), std::invalid_argument);
}

// Whatever part of a fetch runs in SQL, its answer is the in-memory one.
TEST(Predicate, StoreFetchesAgreeWithEvaluationInMemory)
{
    TestStore t;
    ManagedObject *acme = t.insert(QStringLiteral("Client"));
    ManagedObject *other = t.insert(QStringLiteral("Client"));
    for (int i = 0; i < 40; ++i) {
        // Invoices 0, 7, 14, 21, 28 and 35 are of the other entity; the plain Invoice fetch below
        // must still count 40, so it has to take them in.
        ManagedObject *inv = t.insert(i % 7 == 0 ? QStringLiteral("RecurringInvoice") : QStringLiteral("Invoice"));
        // Multiples of 5 get no identification and multiples of 6 no dueDate, so comparisons and
        // their negations also meet unset values; invoice 30 lacks both.
        if (i % 5)
            inv->setValueForKey(QStringLiteral("N%1").arg(i), QStringLiteral("identification"));
        inv->setValueForKey(i % 4, QStringLiteral("status"));
        inv->setValueForKey(i % 3 == 0, QStringLiteral("archived"));
        if (i % 6)
            inv->setValueForKey(QVariant::fromValue(Date(1000.0 + i * 10)), QStringLiteral("dueDate"));
        // One number in two spellings, to catch a fetch that compares stored text where evaluation
        // compares values.
        inv->setValueForKey(d(i % 2 ? "1.10" : "1.1"), QStringLiteral("total"));
        // Numbers that 3 does not divide get acme; of the rest, odd ones such as 3 and 9 get
        // other, and even ones such as 0 and 6 get no client.
        inv->setRelatedObject(i % 3 ? acme : (i % 2 ? other : nullptr), QStringLiteral("client"));
    }
    ASSERT_TRUE(t.context->save());
    const QVariant acmeV = StoreValues::fromObject(acme);
    const QVariant date = QVariant::fromValue(Date(1200.0));
    const QList<QPair<const char *, QVariantList>> formats = {
        {"status == %@", {2}},
        {"status != %@", {2}},
        {"status > 1 AND archived == NO", {}},
        {"NOT (status >= 2)", {}},
        {"status IN %@", {QVariant(QVariantList{0, 3})}},
        {"status BETWEEN {1, 2}", {}},
        {"status == 2.5", {}},
        {"client == %@", {acmeV}},
        {"client != %@", {acmeV}},
        {"client == nil", {}},
        {"NOT client == nil", {}},
        {"client IN %@", {QVariant(QVariantList{acmeV, QVariant()})}},
        {"dueDate > %@", {date}},
        {"NOT dueDate > %@", {date}},
        {"dueDate == nil OR dueDate <= %@", {date}},
        {"identification == %@", {QStringLiteral("N3")}},
        {"identification != %@", {QStringLiteral("N3")}},
        {"identification IN {'N1', 'N2', nil}", {}},
        {"identification BEGINSWITH 'N1'", {}},
        {"identification CONTAINS[cd] 'n2'", {}},
        {"total == 1.1", {}},
        {"SELF == %@", {QVariant()}},
        {"archived == NO AND client == %@", {acmeV}},
    };
    ObjectList everything = t.context->executeFetchRequest(FetchRequest(QStringLiteral("Invoice")));
    ASSERT_EQ(everything.size(), 40);
    for (int pass = 0; pass < 2; ++pass) {
        // Pass 1 leaves an edited value, a cleared relationship, a deletion and an insertion
        // unsaved, so a fetch answered from the file's rows alone would differ from evaluation.
        if (pass == 1) {
            // Unsaved changes must count the same way.
            everything[1]->setValueForKey(3, QStringLiteral("status"));
            everything[2]->setRelatedObject(nullptr, QStringLiteral("client"));
            t.context->deleteObject(everything[4]);
            t.insert(QStringLiteral("Invoice"))->setRelatedObject(acme, QStringLiteral("client"));
            // Fetched again so that the reference list drops the deleted invoice and gains the new
            // one.
            everything = t.context->executeFetchRequest(FetchRequest(QStringLiteral("Invoice")));
        }
        for (const auto &[format, args] : formats) {
            PredicatePtr p = Predicate::predicateWithFormat(QString::fromLatin1(format), args);
            ObjectList expected;
            for (ManagedObject *o : everything) {
                if (p->evaluateWithObject(o))
                    expected.append(o);
            }
            FetchRequest r(QStringLiteral("Invoice"));
            r.setPredicate(p);
            ObjectList got = t.context->executeFetchRequest(r);
            // The request names no order, so both lists are sorted by pointer and compared as
            // sets. That relies on the context giving the same object for the same row in both
            // fetches.
            std::sort(got.begin(), got.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(got, expected) << format << " pass " << pass;
        }
    }
}

TEST(SortDescriptor, OrdersLikeTheirComparisons)
{
    QVariantList values;
    for (const char *name : {"item 10", "Item 9", "apple", "Éclair", "banana"})
        values.append(QVariantMap{{QStringLiteral("name"), QString::fromUtf8(name)}});
    // A map without a name, shown as "" by the lambda below; it comes first in ascending order and
    // last in descending.
    values.append(QVariantMap{});
    auto names = [&] {
        QStringList out;
        for (const QVariant &v : values)
            out.append(v.toMap().value(QStringLiteral("name")).toString());
        return out;
    };
    SortDescriptor::sortValues(values, {SortDescriptor(QStringLiteral("name"), true, SortDescriptor::Comparison::LocalizedStandard)});
    // Runs of digits compare as numbers here, putting 9 before 10, and É sorts among the e's.
    EXPECT_EQ(names(), (QStringList{"", "apple", "banana", QStringLiteral("Éclair"), "Item 9", "item 10"}));
    SortDescriptor::sortValues(values, {SortDescriptor(QStringLiteral("name"), false, SortDescriptor::Comparison::CaseInsensitive)});
    // Digits now compare one by one, so in descending order "Item 9" precedes "item 10" because 9
    // is above 1; É ranks above the ASCII letters.
    EXPECT_EQ(names(), (QStringList{QStringLiteral("Éclair"), "Item 9", "item 10", "banana", "apple", ""}));
    SortDescriptor::sortValues(values, {SortDescriptor(QStringLiteral("name"))});
    EXPECT_EQ(names(), (QStringList{"", "Item 9", "apple", "banana", "item 10", QStringLiteral("Éclair")}));

    // Numbers of different kinds compare by value; ties keep their order.
    QVariantList mixed{QVariantMap{{"v", d("2.5")}, {"k", 1}}, QVariantMap{{"v", 2}, {"k", 2}},
                       QVariantMap{{"v", 2.0}, {"k", 3}}, QVariantMap{{"v", QVariant()}, {"k", 4}}};
    // Descending by value gives 2.5, then the integer 2 and the double 2.0 as a tie, then the
    // null. The tied pair must stay as 2, 3 in k, which an unstable sort could swap.
    SortDescriptor::sortValues(mixed, {SortDescriptor(QStringLiteral("v"), false)});
    QList<int> order;
    for (const QVariant &m : mixed)
        order.append(m.toMap().value("k").toInt());
    EXPECT_EQ(order, (QList<int>{1, 2, 3, 4}));
}
