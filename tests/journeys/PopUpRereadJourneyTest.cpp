// Every pop-up, menu and list a screen of the sample opens, met while the
// document is read again as a whole (another program's commit the log
// cannot tell, a revert): the objects it showed go with the state before,
// so nothing of it may stay on the screen, and a list kept for the next
// time must have let go of what it listed, so that opening it again (the
// client field taking the keyboard) lists the objects there are now. The
// screens are walked as a user walks them: the sidebar's rows by the
// arrows, each screen's stops by Tab, a stop that can be pressed by Space;
// what a stop opens, whatever its kind, joins by itself.

#include "tests/journeys/JourneyFixture.h"
#include "tests/journeys/MachineKeptAway.h"
#include "tests/journeys/MenuJourneyFixture.h"

#include "app/QVGroupsController.h"
#include "app/QVGroupsOutlineView.h"
#include "controls/QVClientsPopUp.h"
#include "controls/QVClientsPopUpTableView.h"
#include "controls/QVFilteredTablePopUp.h"
#include "controls/QVItemPopUpTableView.h"
#include "controls/QVItemsPopUp.h"
#include "controls/QVBlueTextField.h"
#include "kit/ZVTextField.h"
#include "model/QVDatabase.h"
#include "model/QVInvoice.h"
#include "screens/invoices/QVInvoiceInfoTopView.h"
#include "model/QVInventory.h"
#include "model/QVClient.h"
#include "platform/ui/Application.h"
#include "platform/ui/TextView.h"
#include "screens/invoices/QVInvoicesController.h"

#include <QSet>

#include <functional>
#include <QTimer>

#include <iostream>
#include <map>

#include <sqlite3.h>

namespace {

using platform::View;
using platform::Window;

QString rereadStopName(const QWidget *view)
{
    if (!view)
        return QStringLiteral("(none)");
    const QRect at(view->mapTo(view->window(), QPoint(0, 0)), view->size());
    return QStringLiteral("%1@%2,%3").arg(QString::fromLatin1(view->metaObject()->className())).arg(at.x()).arg(at.y());
}

class PopUpReread : public JourneyFixture {
protected:
    void SetUp() override
    {
        JourneyFixture::SetUp();
        if (HasFatalFailure())
            return;
        // Only the reads this test asks for: the idle watch stays out.
        document->setWatchInterval(0);
    }

    static View *keyViewOf(Window *in) { return dynamic_cast<View *>(in->firstResponder()); }

    void press(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(handleOf(window), k, modifiers);
        settle();
    }

    // The stops of the window now, by their names (kind and place).
    std::map<QString, QPointer<View>> stops() const
    {
        std::map<QString, QPointer<View>> found;
        for (View *view : window->findChildren<View *>())
            if (view->window() == window && view->isVisible() && view->width() > 0 && view->height() > 0
                && view->canBecomeKeyView())
                found.emplace(rereadStopName(view), view);
        return found;
    }

    // Tab (Shift-Tab past a text view that types Tab) to the view.
    bool keysTo(View *view)
    {
        Qt::KeyboardModifiers way = Qt::NoModifier;
        for (int i = 0; i < 300 && view && keyViewOf(window) != view; ++i) {
            View *from = keyViewOf(window);
            press(Qt::Key_Tab, way);
            auto *text = dynamic_cast<platform::TextView *>(from);
            if (way == Qt::NoModifier && keyViewOf(window) == from && text && text->isEditable())
                way = Qt::ShiftModifier;
        }
        return view && keyViewOf(window) == view;
    }

    static QSet<Window *> shownWindows()
    {
        QSet<Window *> shown;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *in = qobject_cast<Window *>(top); in && in->isVisible())
                shown.insert(in);
        return shown;
    }

    // What is open now that was not before: windows of ours, a menu, a
    // list under a field.
    static QStringList openedSince(const QSet<Window *> &before)
    {
        QStringList opened;
        for (Window *shown : shownWindows())
            if (!before.contains(shown))
                opened << QString::fromLatin1(shown->metaObject()->className());
        if (QWidget *menu = QApplication::activePopupWidget())
            opened << QString::fromLatin1(menu->metaObject()->className());
        for (QVFilteredTablePopUp *list : QVFilteredTablePopUp::allLists())
            if (list->isVisible())
                opened << QString::fromLatin1(list->metaObject()->className());
        opened.removeDuplicates();
        return opened;
    }

    // The file read again as a whole, as another program's commit that the
    // log cannot tell has it read.
    void readAgain(const QString &where)
    {
        platform::StoreError error;
        EXPECT_TRUE(document->revertToContentsOfUrl(document->fileUrl(), &error))
            << where.toStdString() << ": " << error.message().toStdString();
        settle();
    }

    // Nothing opened before the reading stays, and every list has let go:
    // a list open now (the field the keyboard went back to opened it)
    // lists objects read now.
    void expectNothingOfBefore(const QSet<Window *> &before, const QString &where)
    {
        // The document's own panels (one on an invoice, which takes the
        // keyboard) find their objects again themselves, and may stay.
        QSet<Window *> stay = before;
        for (Window *own : document->windows())
            stay.insert(own);
        for (Window *shown : shownWindows())
            if (shown->canBecomeKeyWindow())
                stay.insert(shown);
        QStringList left = openedSince(stay);
        for (QVFilteredTablePopUp *list : QVFilteredTablePopUp::allLists()) {
            const char *kind = list->metaObject()->className();
            if (!list->isVisible()) {
                EXPECT_EQ(list->document(), nullptr) << where.toStdString() << ": " << kind << " still holds the document";
                continue;
            }
            left.removeAll(QString::fromLatin1(kind));
            QList<platform::ManagedObject *> listed;
            if (auto *clients = qobject_cast<QVClientsPopUp *>(list))
                for (QVClient *client : clients->clientsTable()->tableViewItems())
                    listed.append(client);
            if (auto *items = qobject_cast<QVItemsPopUp *>(list))
                for (QVInventory *entry : items->itemsTable()->tableViewItems())
                    listed.append(entry);
            for (platform::ManagedObject *object : std::as_const(listed))
                EXPECT_EQ(object->managedObjectContext(), document->managedObjectContext())
                    << where.toStdString() << ": " << kind << " lists an object of the state before";
        }
        // The window a list opened in goes with the list.
        if (left.size() == 1 && left.contains(QStringLiteral("QVWhitePopUpWindow")))
            for (QVFilteredTablePopUp *list : QVFilteredTablePopUp::allLists())
                if (list->isVisible())
                    left.clear();
        EXPECT_TRUE(left.isEmpty()) << where.toStdString() << ": still open after the file was read again: "
                                    << left.join(u' ').toStdString();
        QVClientsPopUp *clients = QVClientsPopUp::sharedInstance();
        if (!clients->isVisible()) {
            EXPECT_TRUE(clients->clientsTable()->tableViewItems().isEmpty())
                << where.toStdString() << ": the clients list still lists clients of the state before";
        }
    }

    // On the screen shown: each stop reached by Tab, and pressed by Space
    // when it can be and Tab opened nothing. Whatever opens is met by a
    // reading of the file; then the keyboard goes back to the same stop,
    // which opens what it opens again from the objects there are now.
    void walkScreen(const QString &where, QStringList *opened, QSet<QString> *done,
                    const std::function<void()> &showAgain = {})
    {
        const std::map<QString, QPointer<View>> here = stops();
        for (const auto &entry : here) {
            const QString name = entry.first;
            if (done->contains(name))
                continue;
            done->insert(name);
            std::map<QString, QPointer<View>> now = stops();
            if (showAgain && now.find(name) == now.end()) {
                showAgain();
                settle();
                now = stops();
            }
            const auto found = now.find(name);
            if (found == now.end() || !found->second)
                continue;
            QPointer<View> stop = found->second;
            const QString at = where + QStringLiteral(", ") + name;
            const QSet<Window *> before = shownWindows();
            keysTo(stop);
            QStringList open = openedSince(before);
            if (open.isEmpty() && stop && keyViewOf(window) == stop && stop->canBePressed()) {
                QTest::keyClick(handleOf(window), Qt::Key_Space);
                settle();
                waitFor([&] { return !openedSince(before).isEmpty(); }, 60);
                open = openedSince(before);
            }
            if (open.isEmpty())
                continue;
            opened->append(open);
            readAgain(at);
            expectNothingOfBefore(before, at);
            // The same stop again, on the objects read now (a screen that
            // showed objects the file lacks is shown again first).
            std::map<QString, QPointer<View>> after = stops();
            if (showAgain && after.find(name) == after.end()) {
                showAgain();
                settle();
                after = stops();
            }
            if (const auto again = after.find(name); again != after.end() && again->second) {
                keysTo(again->second);
                settle();
            }
            // Whatever that opened goes by Escape and a click away.
            for (int i = 0; i < 3 && !openedSince(before).isEmpty(); ++i) {
                if (QWidget *menu = QApplication::activePopupWidget())
                    QTest::keyClick(handleOf(menu), Qt::Key_Escape);
                else
                    press(Qt::Key_Escape);
                settle();
            }
            for (Window *shown : shownWindows())
                if (!before.contains(shown) && shown->isTransient())
                    shown->closeForAnotherState();
            showAndActivate(window);
            settle();
        }
    }
};

} // namespace

TEST_F(PopUpReread, EveryPopUpAScreenOpensGoesWhenTheFileIsReadAgain)
{
    MachineKeptAway away;
    QStringList opened;
    QSet<QString> done;
    QVGroupsController *groups = document->groupsController();
    QVGroupsOutlineView *sidebar = groups->groups();
    ASSERT_NE(sidebar, nullptr);
    // Each row of the sidebar from the first, a group opened on its rows
    // (the projects) as it comes.
    int screens = 0;
    keysTo(sidebar);
    ASSERT_EQ(keyViewOf(window), sidebar) << "Tab reaches the sidebar";
    for (int i = 0; i < 40; ++i)
        press(Qt::Key_Up);
    for (int step = 0; step < 40; ++step) {
        const int at = sidebar->selectedRow();
        ++screens;
        walkScreen(QStringLiteral("sidebar row %1").arg(at), &opened, &done);
        // Back to the sidebar, on the row it was on, on to the next row.
        keysTo(sidebar);
        ASSERT_EQ(keyViewOf(window), sidebar) << "Tab reaches the sidebar again";
        for (int i = 0; i < 40 && sidebar->selectedRow() > at; ++i)
            press(Qt::Key_Up);
        for (int i = 0; i < 40 && sidebar->selectedRow() < at; ++i)
            press(Qt::Key_Down);
        press(Qt::Key_Right);
        press(Qt::Key_Down);
        if (sidebar->selectedRow() == at)
            break;
    }
    // A new invoice, whose client field lists every client.
    groups->selectInvoices();
    const auto newInvoice = [this] {
        document->groupsController()->selectInvoices();
        document->invoicesController()->actionNewInvoice(nullptr);
    };
    newInvoice();
    settle();
    walkScreen(QStringLiteral("a new invoice"), &opened, &done, newInvoice);
    EXPECT_GE(screens, 6) << "every screen was walked";
    opened.removeDuplicates();
    // The kinds the sample's screens are known to open, at least.
    EXPECT_TRUE(opened.contains(QStringLiteral("QVClientsPopUp"))) << opened.join(u' ').toStdString();
    EXPECT_GE(opened.size(), 4) << opened.join(u' ').toStdString();
    std::cout << "[ met      ] " << opened.join(QStringLiteral(", ")).toStdString() << std::endl;
}

// Another program renames a client while the list under the client field
// is open: the window takes the commit in place, and the list lists the
// client by the name the file holds.
TEST_F(PopUpReread, TheOpenClientsListListsAgainWhatAFollowedCommitChanged)
{
    document->groupsController()->selectInvoices();
    document->invoicesController()->actionNewInvoice(nullptr);
    settle();
    QVClientsPopUp *list = QVClientsPopUp::sharedInstance();
    View *clientField = nullptr;
    for (const auto &entry : stops()) {
        keysTo(entry.second);
        if (list->isVisible()) {
            clientField = entry.second;
            break;
        }
    }
    ASSERT_NE(clientField, nullptr) << "a field opens the clients list";
    ASSERT_FALSE(list->clientsTable()->tableViewItems().isEmpty());
    QVClient *client = list->clientsTable()->tableViewItems().first();
    const qint64 key = client->objectID().key();
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(document->filePath()).constData(), &db, SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    sqlite3_busy_timeout(db, 10000);
    const QByteArray sql = "UPDATE Client SET fullName = 'Renamed Elsewhere', company = NULL WHERE z_pk = "
        + QByteArray::number(key);
    EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    const quint64 followed = document->followedInPlace();
    document->lookForOutsideChanges();
    ASSERT_TRUE(waitFor([&] { return document->followedInPlace() > followed; })) << "the commit is followed in place";
    settle();
    QStringList listed;
    if (list->isVisible())
        for (int row = 0; row < list->clientsTable()->numberOfRows(); ++row)
            listed << list->clientsTable()->textForRow(row);
    EXPECT_TRUE(!list->isVisible() || listed.contains(QStringLiteral("Renamed Elsewhere")))
        << listed.join(u' ').toStdString();
    EXPECT_TRUE(list->isVisible()) << "the list stays open under the field";
}

// An invoice open with its number being typed when another program changes
// the file's tables (an index added): the window reads the file again as a
// whole, and the user stays where they were, on the same invoice, with what
// they typed, the keyboard still in the number.

namespace {

class WholeRereadJourney : public MenuJourneyFixture {
protected:
    // Ctrl+S reaches the save through the application's menu.
    void SetUp() override { setUpAnsweringAlerts(); }
    static bool commitElsewhere(const QString &path, const QByteArray &sql)
    {
        sqlite3 *db = nullptr;
        bool ok = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
        if (ok) {
            sqlite3_busy_timeout(db, 10000);
            ok = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
        }
        sqlite3_close(db);
        return ok;
    }
    static QStringList valuesOfFileAlone(const QString &path, const QString &copy, const QByteArray &sql)
    {
        QFile::remove(copy);
        QStringList out;
        if (!QFile::copy(path, copy))
            return {QStringLiteral("<no copy>")};
        sqlite3 *db = nullptr;
        sqlite3_stmt *s = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(copy).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
            && sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr) == SQLITE_OK)
            while (sqlite3_step(s) == SQLITE_ROW)
                out.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0))));
        sqlite3_finalize(s);
        sqlite3_close(db);
        return out;
    }
};

} // namespace

TEST_F(WholeRereadJourney, AnInvoiceWhoseNumberIsBeingTypedStaysOpenThroughAWholeReread)
{
    QVInvoice *invoice = invoiceWithLines();
    ASSERT_NE(invoice, nullptr);
    const qint64 invoiceKey = invoice->objectID().key();
    const QString path = document->filePath();
    document->groupsController()->selectInvoices();
    settle();
    QVInvoicesController *invoices = document->invoicesController();
    invoices->switchToInvoiceInfoView(invoice);
    settle();
    ASSERT_TRUE(invoices->isInInvoicesInfoView());
    // The header open, as its disclosure opens it, for the number to be typed.
    invoices->expandInfoTopView();
    showAndActivate(window);
    wait(300);
    ZVTextField *number = invoices->topView()->idField()->field();
    ASSERT_TRUE(invoices->topView()->idField()->editable());
    click(number);
    wait(50);
    key(Qt::Key_A, Qt::ControlModifier);
    ASSERT_TRUE(window->firstResponder() == number) << "the number did not take the keyboard";

    // Another program adds an index while the number has the keyboard, and
    // again while a number is typed in it (which waits for the typing to
    // end: Tab).
    const struct {
        const char *how;
        const char *index;
        const char *typedBefore;
        const char *typedAfter;
    } steps[] = {
        {"the number holding the keyboard", "CREATE INDEX theirs_reread_1 ON Invoice(z_opt)", "", "INV-REREAD"},
        {"a number being typed", "CREATE INDEX theirs_reread_2 ON Invoice(z_ent, z_opt)", "7", ""},
    };
    QString expected;
    for (const auto &step : steps) {
        SCOPED_TRACE(step.how);
        const quint64 readWhole = document->readAgainWhole();
        type(QString::fromLatin1(step.typedBefore));
        expected += QString::fromLatin1(step.typedBefore);
        ASSERT_TRUE(commitElsewhere(path, step.index));
        if (*step.typedBefore) {
            // The typing is the user's: the window waits for it.
            wait(1200);
            EXPECT_EQ(document->readAgainWhole(), readWhole) << "read again under the typing";
            key(Qt::Key_Tab);
            key(Qt::Key_Tab, Qt::ShiftModifier);
        }
        // The window's own watch sees it, as in a session.
        ASSERT_TRUE(waitFor([&] { return document->readAgainWhole() > readWhole; }, 5000)) << "the file was not read again";
        wait(300);

        // The same screen, the same invoice, with the keyboard in its number.
        ASSERT_TRUE(invoices->isInInvoicesInfoView()) << "the window left the invoice";
        QVInvoice *open = invoices->openInvoice();
        ASSERT_NE(open, nullptr);
        EXPECT_EQ(open->objectID().key(), invoiceKey);
        number = invoices->topView()->idField()->field();
        EXPECT_EQ(window->firstResponder(), number) << "the number lost the keyboard";
        if (!expected.isEmpty()) {
            EXPECT_EQ(number->stringValue(), expected);
        }
        // The next key goes on the number, and Ctrl+S writes it.
        type(QString::fromLatin1(step.typedAfter));
        expected += QString::fromLatin1(step.typedAfter);
        key(Qt::Key_S, Qt::ControlModifier);
        wait(200);
        open = invoices->openInvoice();
        ASSERT_NE(open, nullptr);
        EXPECT_EQ(open->identification(), expected);
        const QStringList numbers =
            valuesOfFileAlone(path, path + QStringLiteral(".alone"),
                              "SELECT identification FROM Invoice WHERE z_pk = " + QByteArray::number(invoiceKey));
        EXPECT_EQ(numbers, QStringList{expected});
    }
    EXPECT_TRUE(asked.isEmpty()) << asked.join(u'\n').toStdString();
}
