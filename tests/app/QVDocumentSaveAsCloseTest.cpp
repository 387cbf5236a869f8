#include "SampleDocumentFixture.h"

#include "app/QVGroupsController.h"
#include "model/QVDatabase.h"
#include "model/QVInvoice.h"
#include "screens/invoices/QVInvoicesController.h"

#include <QPointer>
#include <QWidget>

namespace {

using SaveAsThenClose = SampleDocumentFixture;

// Everything the window holds, weakly: what is still there after the window
// went was owned twice, or by nobody.
QList<QPointer<QObject>> everythingIn(QObject *window)
{
    QList<QPointer<QObject>> all;
    all.append(window);
    for (QObject *child : window->findChildren<QObject *>())
        all.append(child);
    return all;
}

// Save As, again and again, to new names with an invoice open, and then the
// window closed: every view the window had goes with it, none kept by
// another owner.
TEST_F(SaveAsThenClose, EveryViewOfTheWindowGoesOnceWithItAfterRepeatedSaveAs)
{
    QVWindow *window = document->mainWindow();
    ASSERT_NE(window, nullptr);
    window->show();
    settle();
    QVInvoicesController *invoices = document->invoicesController();
    ASSERT_NE(invoices, nullptr);
    document->groupsController()->selectInvoices();
    settle();
    const QList<QVInvoice *> all = document->database()->getInvoices();
    ASSERT_FALSE(all.isEmpty());
    invoices->switchToInvoiceInfoView(all.first());
    settle();

    QList<QPointer<QObject>> before = everythingIn(window);
    for (int round = 1; round <= 3; ++round) {
        saveAs(document, QStringLiteral("copy-%1.qvdb").arg(round));
        settle();
        ASSERT_EQ(document->mainWindow(), window) << "Save As " << round << " kept the window";
        ASSERT_NE(document->invoicesController()->openInvoice(), nullptr) << "Save As " << round;
    }
    // Every view made since is the window's too.
    for (const QPointer<QObject> &object : everythingIn(window))
        if (!before.contains(object))
            before.append(object);

    QPointer<QVDocument> closing(document);
    closeWindow(document);
    settle();
    EXPECT_TRUE(closing.isNull()) << "the document goes with its window";
    QStringList left;
    for (const QPointer<QObject> &object : std::as_const(before))
        if (object)
            left.append(QString::fromLatin1(object->metaObject()->className()));
    EXPECT_TRUE(left.isEmpty()) << left.size() << " objects of the window outlived it, among them: "
                                << left.mid(0, 8).join(QStringLiteral(", ")).toStdString();
    document = nullptr;
}

} // namespace
