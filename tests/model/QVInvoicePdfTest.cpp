/*
 * Checks how an invoice is printed to a temporary PDF and handed to the mail program. The fixture
 * routes the test context to a fake document that writes the invoice number into the requested
 * file, so a test can tell from a file's content which invoice it holds. generateTemporaryPdf()
 * picks the path and asks that document to print; send() then passes the file on as an attachment,
 * and FakeMailProgram records the arguments it was started with. The tests cover separate folders,
 * failed prints, the choice of template, and the subject and recipient text.
 */
#include "FakeMailProgram.h"
#include "ModelTestFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

#include "platform/foundation/PrivateTemp.h"

using namespace modeltest;
using testsupport::FakeMailProgram;

namespace {

// A document that "prints" an invoice by writing its number into the file,
// or fails as told.
class PrintingDocument : public FakeDocument {
public:
    // WriteNothing reports success without making a file, so a caller that trusts the return value
    // alone is caught out.
    enum class Outcome { Write, Fail, WriteNothing };

    QList<platform::ManagedObject *> arrangedTemplates() override { return templates; }
    bool printInvoiceToPdf(QVInvoice *invoice, const QString &path) override
    {
        // Recorded before the outcome is looked at, so failed prints are listed too.
        printed.append(invoice);
        if (outcome == Outcome::Fail)
            return false;
        if (outcome == Outcome::WriteNothing)
            return true;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write("%PDF-1.4 " + invoice->identification().toUtf8());
        return true;
    }

    Outcome outcome = Outcome::Write;
    QList<platform::ManagedObject *> templates;
    QList<QVInvoice *> printed;
};

// A file that cannot be opened reads as empty, which fails the comparisons with the expected PDF
// text.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class QVInvoicePdfTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        // The lookup compares against the fixture's current context at each call, so an invoice in
        // another context finds no document.
        QVModelServices::setDocumentLookup([this](platform::Context *c) -> QVDocumentService * {
            return c == context.get() ? &printer : nullptr;
        });
    }

    // A null number leaves the identification unset, and a client is made only if a name or an
    // address is given. Passing just one of them gives a client that lacks the other.
    QVInvoice *invoice(const char *number, const char *name = nullptr, const char *email = nullptr)
    {
        QVInvoice *i = make<QVInvoice>("Invoice");
        if (number)
            i->setIdentification(QString::fromUtf8(number));
        if (name || email) {
            QVClient *c = make<QVClient>("Client");
            if (name)
                c->setFullNameValue(QString::fromUtf8(name));
            if (email)
                c->setEmailValue(QString::fromUtf8(email));
            i->setClient(c);
        }
        return i;
    }

    PrintingDocument printer;
};

TEST_F(QVInvoicePdfTest, EachPdfIsInvoicePdfInAPrivateFolderOfItsOwnAndHoldsTheInvoiceAskedFor)
{
    QVInvoice *first = invoice("2024/17");
    QVInvoice *second = invoice("2024:18");
    const QString path = first->generateTemporaryPdf();
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("invoice.pdf"));
    const QString folder = QFileInfo(path).absolutePath();
    // The PDF sits exactly one level below the private folder: private folder, then a folder of
    // its own, then invoice.pdf.
    EXPECT_EQ(QFileInfo(folder).absolutePath(), platform::PrivateTemp::folder());
    for (const QString &dir : {folder, platform::PrivateTemp::folder()}) {
        struct stat info;
        ASSERT_EQ(stat(QFile::encodeName(dir).constData(), &info), 0);
        // The mask drops the file type bits; 0700 leaves access to the owner alone. Both levels
        // are checked, the invoice's folder and the one around it.
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }
    EXPECT_EQ(contents(path), QByteArray("%PDF-1.4 2024/17"));

    // The next invoice gets a folder of its own under the same name, and the
    // first file stays as it was for the mail program that has not read it yet.
    const QString next = second->generateTemporaryPdf();
    ASSERT_FALSE(next.isEmpty());
    EXPECT_NE(next, path);
    EXPECT_EQ(QFileInfo(next).fileName(), QStringLiteral("invoice.pdf"));
    EXPECT_EQ(contents(next), QByteArray("%PDF-1.4 2024:18"));
    EXPECT_EQ(contents(path), QByteArray("%PDF-1.4 2024/17"));
    EXPECT_EQ(printer.printed, (QList<QVInvoice *>{first, second}));
}

TEST_F(QVInvoicePdfTest, AFailedPrintLeavesNoPdfAndSendsNothing)
{
    FakeMailProgram mail;
    QVInvoice *earlier = invoice("1");
    const QString path = earlier->generateTemporaryPdf();
    ASSERT_FALSE(path.isEmpty());
    // Lists the private folder afresh at each call. The snapshot taken next already holds the
    // earlier invoice's folder, so an equal list later means that a failed print removed its own
    // folder and nothing else.
    const auto entries = [] {
        return QDir(platform::PrivateTemp::folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    };
    const QStringList before = entries();

    for (const auto outcome : {PrintingDocument::Outcome::Fail, PrintingDocument::Outcome::WriteNothing}) {
        printer.outcome = outcome;
        // The client has a usable name and address, so the failed print is the only reason left
        // for send() to return false.
        QVInvoice *later = invoice("2", "Bob", "bob@example.com");
        EXPECT_TRUE(later->generateTemporaryPdf().isNull());
        EXPECT_FALSE(later->send());
        // Nothing of the failed prints is left, and the earlier PDF is untouched.
        EXPECT_EQ(entries(), before);
        EXPECT_EQ(contents(path), QByteArray("%PDF-1.4 1"));
    }
    // A context without a document prints nothing either.
    QVModelServices::setDocumentLookup({});
    EXPECT_TRUE(invoice("3")->generateTemporaryPdf().isNull());
    // Gives a program started by mistake time to leave its trace before the test claims that none
    // ran.
    QThread::msleep(100);
    EXPECT_FALSE(mail.wasRun());
}

TEST_F(QVInvoicePdfTest, AnInvoiceWithoutTemplateGetsTheFirstArrangedOne)
{
    platform::ManagedObject *first = context->insertNewObjectForEntityForName(QStringLiteral("InvoiceTemplate"));
    platform::ManagedObject *second = context->insertNewObjectForEntityForName(QStringLiteral("InvoiceTemplate"));
    QVInvoice *bare = invoice("7");
    ASSERT_TRUE(bare->generateTemporaryPdf().size() > 0);
    // With no template arranged the print still succeeds and the invoice stays without one.
    EXPECT_EQ(bare->invoiceTemplate(), nullptr);

    printer.templates = {first, second};
    ASSERT_TRUE(bare->generateTemporaryPdf().size() > 0);
    // Printing assigns the template to the invoice itself, so the choice outlasts the print.
    EXPECT_EQ(bare->invoiceTemplate(), first);

    // A template already set wins over the first arranged one.
    QVInvoice *styled = invoice("8");
    styled->setInvoiceTemplate(second);
    ASSERT_TRUE(styled->generateTemporaryPdf().size() > 0);
    EXPECT_EQ(styled->invoiceTemplate(), second);
}

TEST_F(QVInvoicePdfTest, SendHandsTheSubjectTheFileAndTheRecipientToTheMailProgram)
{
    // One invoice with the arguments expected for it. The recipient is a single argument that
    // appears only with both a name and a usable address; an address starting with a dash, which a
    // program could read as an option, is left out while the send still succeeds.
    struct Case {
        const char *number;
        const char *name;
        const char *email;
        QStringList tail; // what follows the attachment
        const char *subject;
    };
    // Quoting characters are changed on the way: double quotes vanish from the name, and a
    // straight apostrophe becomes U+2019 in name and subject alike. The last row also loses the
    // comma after the 9. Without a number the subject is just "Invoice", with no trailing space.
    const Case cases[] = {
        {"2024/17", "Anne \"Annie\" O'Neil", "anne@example.com",
         {QStringLiteral("Anne Annie O%1Neil <anne@example.com>").arg(QChar(0x2019))}, "Invoice 2024/17"},
        {nullptr, "Bob Miller", "bob@example.com", {QStringLiteral("Bob Miller <bob@example.com>")}, "Invoice"},
        {"5", nullptr, nullptr, {}, "Invoice 5"},
        {"6", "Carol", nullptr, {}, "Invoice 6"},
        {"7", nullptr, "dave@example.com", {}, "Invoice 7"},
        {"8", "Eve", "-oProxyCommand=x@example.com", {}, "Invoice 8"},
        {"9,attachment='/etc/passwd", "Eve", "eve@example.com", {QStringLiteral("Eve <eve@example.com>")},
         "Invoice 9attachment=\u2019/etc/passwd"},
    };
    FakeMailProgram mail;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.subject);
        QVInvoice *i = invoice(c.number, c.name, c.email);
        ASSERT_TRUE(i->send());
        const QStringList got = mail.arguments();
        // Index 4 is read next, so a shorter list has to stop the test here.
        ASSERT_GE(got.size(), 5);
        const QString pdf = got.at(4);
        EXPECT_EQ(QFileInfo(pdf).fileName(), QStringLiteral("invoice.pdf"));
        EXPECT_EQ(QFileInfo(QFileInfo(pdf).absolutePath()).absolutePath(), platform::PrivateTemp::folder());
        // The PDF path differs for each send, so it is taken from the recorded arguments after its
        // name and folder have been checked. The whole list is then compared, which also rules out
        // extra arguments.
        QStringList expected{QStringLiteral("--utf8"), QStringLiteral("--subject"), QString::fromUtf8(c.subject),
                             QStringLiteral("--attach"), pdf};
        expected += c.tail;
        EXPECT_EQ(got, expected);
        EXPECT_EQ(printer.printed.constLast(), i);
    }
}

TEST_F(QVInvoicePdfTest, EachSentInvoiceKeepsItsOwnAttachment)
{
    // Mail programs read the attachment late: the first message must still
    // carry the first invoice once the second has been sent.
    FakeMailProgram mail;
    ASSERT_TRUE(invoice("INV-0001", "Ann", "ann@example.com")->send());
    const QStringList first = mail.arguments();
    ASSERT_TRUE(invoice("INV-0002", "Bob", "bob@example.com")->send());
    const QStringList second = mail.arguments();
    ASSERT_GE(first.size(), 5);
    ASSERT_GE(second.size(), 5);
    // Both files are read only after the second send, when a shared path would already hold
    // INV-0002 twice.
    EXPECT_EQ(contents(first.at(4)), QByteArray("%PDF-1.4 INV-0001"));
    EXPECT_EQ(contents(second.at(4)), QByteArray("%PDF-1.4 INV-0002"));
}

TEST_F(QVInvoicePdfTest, ASendNoMailProgramTookFails)
{
    // xdg-email ends with 3 when it finds no mail program, and with 4 when
    // the one it found failed: the invoice was not sent.
    for (const int status : {3, 4}) {
        SCOPED_TRACE(status);
        FakeMailProgram mail(status);
        EXPECT_FALSE(invoice("12", "Ann", "ann@example.com")->send());
        // The arguments show that the program did run, so the failure comes from its exit status
        // and not from an earlier step.
        EXPECT_FALSE(mail.arguments().isEmpty());
    }
    FakeMailProgram mail(0);
    EXPECT_TRUE(invoice("13", "Ann", "ann@example.com")->send());
}

} // namespace
