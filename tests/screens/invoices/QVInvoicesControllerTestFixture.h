/*
 * A document is opened with its invoices screen current, and small builders fill its database with
 * clients, projects and invoices that tests recognise by number. The setup runs in a fixed order:
 * template classes, base fixture, document, then the screen, which later steps read from the
 * document. Invoices are dated relative to the current time, so a test that needs exact dates has
 * to fix the clock before building them. The numbers() helpers turn the different list types of
 * the views into plain strings that can be compared and printed.
 */
#pragma once

#include "tests/app/QVDocumentTestFixture.h"

#include "app/QVGroupsController.h"
#include "kit/QVBackButton.h"
#include "kit/QVPreviousNextButtons.h"
#include "kit/ZVGridList.h"
#include "platform/store/UndoManager.h"
#include "screens/clients/QVClientsController.h"
#include "screens/invoices/QVInvoiceTitleView.h"
#include "screens/reports/QVReportsController.h"
#include "app/QVStatusBarButton.h"
#include "app/QVStatusBarController.h"
#include "model/QVClient.h"
#include "model/QVDatabase.h"
#include "model/QVInvoice.h"
#include "model/QVProject.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/Clock.h"
#include "platform/store/StoreValues.h"
#include "screens/invoices/QVInvoiceGridView.h"
#include "screens/invoices/QVInvoiceTableView.h"
#include "screens/invoices/QVInvoicesController.h"
#include "templates/FHTemplateClasses.h"

#include <QStringList>

// A new document shown in its window with the invoices screen current, and
// invoices made to order. Invoices are told apart by their numbers.
class InvoicesScreenFixture : public QVDocumentFixture {
protected:
    void SetUp() override
    {
        // Registered ahead of the base setup and the new document, so the template classes are
        // known when the document is made.
        FHTemplateClasses::registerWithDocumentModel();
        QVDocumentFixture::SetUp();
        document = newDocument(true);
        // Stops the setup here, as the database and the screen are both reached through the
        // document.
        ASSERT_NE(document, nullptr);
        db = document->database();
        screen = document->invoicesController();
        ASSERT_NE(screen, nullptr);
        makeCurrent();
    }

    void makeCurrent()
    {
        document->groupsController()->setCurrentController(screen);
        settle();
    }

    // An invoice due `dueInDays` days from now (negative: in the past).
    QVInvoice *invoice(const QString &number, qint64 status, int dueInDays, bool archived = false,
                       QVClient *client = nullptr, QVProject *project = nullptr)
    {
        QVInvoice *made = db->createInvoice();
        made->setIdentification(number);
        made->setStatusValue(status);
        const platform::Date now = platform::Clock::now();
        // Dated thirty days back, so even an invoice that is a week overdue was issued before it
        // was due.
        made->setDate(platform::Calendar().addingDays(now, -30));
        made->setDueDate(platform::Calendar().addingDays(now, dueInDays));
        made->setArchived(archived);
        // An invoice of nothing counts as paid, and paid is never overdue.
        made->setTotal(platform::Decimal(100));
        if (project) {
            made->setProject(project);
            // The client follows from the project: an invoice made for Acme's Roof is Acme's
            // without saying so.
            made->setClient(project->client());
        }
        if (client)
            made->setClient(client);
        return made;
    }

    QVClient *client(const QString &name)
    {
        QVClient *made = db->createClient();
        made->setCompanyValue(name);
        return made;
    }

    // The owner's link is set here, which invoice() later reads, so a project needs its client
    // before invoices are made for it.
    QVProject *project(const QString &name, QVClient *owner)
    {
        QVProject *made = db->createProject();
        made->setName(name);
        made->setClient(owner);
        return made;
    }

    static QStringList numbers(const QList<QVInvoice *> &invoices)
    {
        QStringList list;
        // A null entry becomes a visible mark instead of being dropped, so the list keeps its
        // length and a failed comparison shows where the gap is.
        for (QVInvoice *i : invoices)
            list.append(i ? i->identification() : QStringLiteral("<null>"));
        return list;
    }

    static QStringList numbers(const std::optional<QList<QVInvoice *>> &invoices)
    {
        // A missing list gives a mark of its own, so it cannot be mistaken for a list that is
        // there but empty.
        return invoices ? numbers(*invoices) : QStringList{QStringLiteral("<none>")};
    }

    static QStringList numbers(const QVariantList &entries)
    {
        QList<QVInvoice *> invoices;
        for (const QVariant &entry : entries)
            invoices.append(dynamic_cast<QVInvoice *>(platform::StoreValues::toObject(entry)));
        return numbers(invoices);
    }

    QVStatusBarController *bar() const { return document->statusBarController(); }

    // Set by SetUp and not deleted here. The database and the screen come from the document, so
    // they must not be used once it is gone.
    QVDocument *document = nullptr;
    QVDatabase *db = nullptr;
    QVInvoicesController *screen = nullptr;
};
