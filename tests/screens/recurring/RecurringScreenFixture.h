/*
 * SetUp opens the document, brings up the recurring screen and fills the pointers that the tests
 * and helpers share; TearDown undoes the settings that outlive a test, namely the fixed clock and
 * the calendar folder. Invoices come from recurring(), dated from the current clock, and orders()
 * turns lists of them into text that can be compared. A test about calendar events calls
 * useCalendar() first, because eventUIDsInFile() reads the file of the calendar made there.
 */
#pragma once

// A new document shown in its window with the recurring screen current, a
// calendar of its own in the test's folder, and recurring invoices made to
// order (told apart by their purchase orders).

#include "tests/app/QVDocumentTestFixture.h"

#include "app/QVGroupsController.h"
#include "model/QVCurrency.h"
#include "model/QVDatabase.h"
#include "model/QVPreferences.h"
#include "model/QVRecurringInvoice.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Decimal.h"
#include "platform/services/CalendarStore.h"
#include "platform/store/Context.h"
#include "platform/store/StoreValues.h"
#include "platform/store/UndoManager.h"
#include "screens/recurring/QVRecurringController.h"
#include "templates/FHTemplateClasses.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

class RecurringScreenFixture : public QVDocumentFixture {
protected:
    void SetUp() override
    {
        FHTemplateClasses::registerWithDocumentModel();
        QVDocumentFixture::SetUp();
        // The default store is shared by the whole process, so it is pointed at the test's folder
        // before the document is made.
        platform::CalendarStore::defaultCalendarStore().setFolder(dir.filePath(QStringLiteral("calendars")));
        document = newDocument(true);
        ASSERT_NE(document, nullptr);
        db = document->database();
        screen = document->recurringController();
        // A fatal failure in SetUp makes the test framework skip the test body, so tests can use
        // these pointers without checking them.
        ASSERT_NE(screen, nullptr);
        undo = document->managedObjectContext()->undoManager();
        document->groupsController()->selectRecurring();
        settle();
        ASSERT_EQ(document->groupsController()->currentController(), screen);
    }
    void TearDown() override
    {
        platform::Clock::setFixedNow(std::nullopt);
        QVDocumentFixture::TearDown();
        // Put back after the base class has finished, so anything written while the document
        // closes still lands in the test's folder.
        platform::CalendarStore::defaultCalendarStore().setFolder(platform::CalendarStore::defaultFolder());
    }

    // Calendar events on: the document's settings choose a new calendar.
    void useCalendar()
    {
        const std::optional<platform::CalendarStoreCalendar> made =
            platform::CalendarStore::defaultCalendarStore().createCalendar(QStringLiteral("Invoices"));
        ASSERT_TRUE(made.has_value());
        calendar = *made;
        // Keeps the two settings off the undo stack, so a test that undoes reverts its own change
        // and not this preparation. The enabling call below must match it.
        db->disableUndoRegistration();
        document->preferences()->setICalSyncEnabled(true);
        document->preferences()->setICalUID(calendar.uid);
        db->enableUndoRegistration();
    }
    // The UIDs of the events the calendar's file holds, in file order.
    QStringList eventUIDsInFile() const
    {
        QFile file(calendar.path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // Calendar files fold long lines as a line break followed by a space. Joining them first
        // keeps a long UID whole: "UID:ab", break, space, "cd" becomes "UID:abcd".
        const QString text = QString::fromUtf8(file.readAll()).replace(QStringLiteral("\r\n "), QString());
        QStringList uids;
        // A UID counts only between the event markers, so one belonging to another part of the
        // file is left out.
        bool inEvent = false;
        for (const QString &line : text.split(QRegularExpression(QStringLiteral("\r?\n")))) {
            if (line == QLatin1String("BEGIN:VEVENT"))
                inEvent = true;
            else if (line == QLatin1String("END:VEVENT"))
                inEvent = false;
            else if (inEvent && line.startsWith(QLatin1String("UID:")))
                uids.append(line.mid(4));
        }
        return uids;
    }

    // A recurring invoice whose next date is `inDays` days from now.
    QVRecurringInvoice *recurring(const QString &order, int inDays = 10, int total = 100)
    {
        QVRecurringInvoice *made = db->createRecurringInvoice();
        made->setPurchaseOrder(order);
        // Read once, so both dates start from the same moment. With inDays at -3 the invoice is
        // dated three days ago and due in 27 days.
        const platform::Date now = platform::Clock::now();
        made->setDate(platform::Calendar().addingDays(now, inDays));
        made->setDueDate(platform::Calendar().addingDays(now, inDays + 30));
        made->setTotal(platform::Decimal(total));
        return made;
    }

    static QStringList orders(const QList<QVRecurringInvoice *> &invoices)
    {
        QStringList list;
        // A null entry becomes a visible word, so a wrong result shows up as a failed comparison
        // instead of a crash.
        for (QVRecurringInvoice *r : invoices)
            list.append(r ? r->purchaseOrder() : QStringLiteral("<null>"));
        return list;
    }
    static QStringList orders(const std::optional<QList<QVRecurringInvoice *>> &invoices)
    {
        // Keeps "no result" apart from an empty list, which gives an empty string list.
        return invoices ? orders(*invoices) : QStringList{QStringLiteral("<none>")};
    }

    QVDocument *document = nullptr;
    QVDatabase *db = nullptr;
    QVRecurringController *screen = nullptr;
    platform::UndoManager *undo = nullptr;
    platform::CalendarStoreCalendar calendar;
};
