// Ctrl+S with text typed into an invoice line while another program has
// committed to the file: the typing goes into the file with the save, the
// window then takes the other program's commit in place, and the invoice
// stays open on the same page, with what was typed in its line. And the
// field with the caret keeps it through a commit followed after a save.

#include "tests/journeys/MenuJourneyFixture.h"

#include "controls/QVQuantityField.h"
#include "controls/QVTaxField.h"
#include "controls/QVTextField.h"
#include "kit/ZVTextField.h"
#include "model/QVContextDatabase.h"
#include "model/QVDatabase.h"
#include "model/QVInvoice.h"
#include "model/QVInventory.h"
#include "model/QVMaterial.h"
#include "platform/ui/Alert.h"
#include "platform/ui/InPlaceEditor.h"
#include "platform/ui/StoreWorkPanel.h"
#include "controls/QVTextArea.h"
#include "controls/QVTextView.h"
#include "model/QVClient.h"
#include "screens/clients/QVClientAddWindow.h"
#include "screens/clients/QVClientView.h"
#include "screens/clients/QVClientViewItem.h"
#include "screens/clients/QVClientsController.h"
#include "screens/invoices/QVInvoiceInfoNotesView.h"
#include "screens/invoices/QVInvoiceView.h"
#include "screens/invoices/QVInvoiceViewItem.h"
#include "screens/invoices/QVInvoicesController.h"
#include "app/QVGroupsController.h"
#include "app/QVGroupsOutlineView.h"
#include "app/QVStatusBarButton.h"
#include "app/QVStatusBarController.h"
#include "kit/QVTableRowAdd.h"
#include "kit/ZVTableView.h"
#include "screens/projects/QVProjectGridViewItem.h"
#include "screens/projects/QVProjectTableView.h"
#include "controls/QVBlueTextField.h"
#include "model/QVProject.h"
#include "model/QVRecurringInvoice.h"
#include "model/QVTax.h"
#include "platform/ui/ViewTableView.h"
#include "preferences/QVPreferencesController.h"
#include "preferences/YRPrefsPanel.h"
#include "screens/invoices/QVInvoiceInfoTopView.h"
#include "screens/invoices/QVInvoiceInfoTotalView.h"
#include "screens/projects/QVProjectInfoTopView.h"
#include "screens/projects/QVEditableRowItem.h"
#include "screens/projects/QVInventoryViewItem.h"
#include "screens/projects/QVProjectViewItem.h"
#include "screens/projects/QVProjectsController.h"
#include "screens/recurring/QVRecurringController.h"
#include "screens/recurring/QVRecurringInfoTopView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QTextEdit>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>

#include <functional>
#include <tuple>
#include <utility>

#include <sqlite3.h>

namespace {

class FollowInPlaceJourney : public MenuJourneyFixture {
protected:
    // Ctrl+S reaches the save through the application's menu.
    void SetUp() override { setUpAnsweringAlerts(); }
    void TearDown() override
    {
        platform::Alert::setResponderForTesting({});
        MenuJourneyFixture::TearDown();
    }

    static QStringList column(const QString &path, const QByteArray &sql)
    {
        QStringList out;
        sqlite3 *db = nullptr;
        sqlite3_stmt *s = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
            && sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr) == SQLITE_OK)
            while (sqlite3_step(s) == SQLITE_ROW)
                out.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0))));
        sqlite3_finalize(s);
        sqlite3_close(db);
        out.sort();
        return out;
    }
    // The sample's first invoice with a material among at least `lines`
    // lines, and its last material; none when it has none.
    std::pair<QVInvoice *, QVItem *> invoiceWithAMaterial(qsizetype lines = 1) const
    {
        for (QVInvoice *candidate : document->database()->getInvoices()) {
            const QList<QVItem *> items = candidate->items();
            if (items.size() < lines)
                continue;
            QVItem *material = nullptr;
            for (QVItem *item : items)
                if (dynamic_cast<QVMaterial *>(item))
                    material = item;
            if (material)
                return {candidate, material};
        }
        return {nullptr, nullptr};
    }
    // The sample's first invoice with a material, in its editor, the watch
    // off; the material, none when the sample has none.
    QVItem *openInvoiceWithAMaterial()
    {
        const auto [invoice, line] = invoiceWithAMaterial();
        if (!invoice)
            return nullptr;
        document->setWatchInterval(0);
        document->groupsController()->selectInvoices();
        document->invoicesController()->switchToInvoiceInfoView(invoice);
        wait(50);
        return line;
    }
    // The rate's editor of the line with that key on the screen now (a
    // screen filled again makes its rows anew); none where none shows.
    QLineEdit *rateOf(qint64 lineKey) const
    {
        for (QVInvoiceViewItem *row : viewsOf<QVInvoiceViewItem>(window))
            if (row->item() && row->item()->objectID().key() == lineKey && row->price() && row->price()->field())
                return row->price()->field()->findChild<QLineEdit *>();
        return nullptr;
    }
    // Holds the store's work on its thread (a reading of the file again),
    // as a file of 100,000 invoices holds it, until `released` (for five
    // seconds at most); `started` says once it is under way. The returned
    // guard takes the hold away.
    [[nodiscard]] static auto holdStoreWork(std::atomic<bool> &released, std::atomic<bool> *started = nullptr)
    {
        platform::StoreWorkPanel::setWorkGateForTesting([&released, started] {
            if (started)
                *started = true;
            QElapsedTimer held;
            held.start();
            while (!released.load() && held.elapsed() < 5000)
                QThread::msleep(5);
        });
        return qScopeGuard([] { platform::StoreWorkPanel::setWorkGateForTesting({}); });
    }
    // The rows of the lists shown whose editors the user can open (an
    // invoice's lines, the catalogue's entries, a project's lines not
    // invoiced), from the top, as the user reads them.
    QList<QWidget *> editableRowsShown() const
    {
        QList<QWidget *> rows;
        for (QVInvoiceViewItem *row : viewsOf<QVInvoiceViewItem>(window))
            if (row->item())
                rows.append(row);
        for (QVEditableRowItem *row : viewsOf<QVEditableRowItem>(window)) {
            auto *line = qobject_cast<QVProjectViewItem *>(row);
            if (row->rowObject() && !(line && line->item() && line->item()->invoice()))
                rows.append(row);
        }
        std::sort(rows.begin(), rows.end(), [](QWidget *a, QWidget *b) {
            return a->mapToGlobal(QPoint(0, 0)).y() < b->mapToGlobal(QPoint(0, 0)).y();
        });
        return rows;
    }
    // Of rows, the place of the one holding the keyboard (none: empty) and
    // the places of those drawing their fields as fields.
    static std::pair<QString, QStringList> keyboardAndFieldRows(const QList<QWidget *> &rows)
    {
        QWidget *focus = QApplication::focusWidget();
        QString keyboard;
        QStringList drawing;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (focus && (rows.at(i) == focus || rows.at(i)->isAncestorOf(focus)))
                keyboard = QString::number(i);
            for (QVTextField *field : rows.at(i)->findChildren<QVTextField *>())
                if (field->isVisible() && field->showBorder()) {
                    drawing.append(QString::number(i));
                    break;
                }
        }
        return {keyboard, drawing};
    }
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
};

} // namespace

// A row being typed in while another program changes the other rows of its
// list (the lines of an invoice, the catalogue), the typing ended by Tab:
// once the window follows, only the row being edited draws its fields as
// fields; the others show their values plain, as before the change. Before,
// a row view the list handed out again for another row kept the look of
// the row under the mouse there.
TEST_F(FollowInPlaceJourney, AfterAFollowedChangeOfSeveralRowsOnlyTheRowBeingEditedDrawsFields)
{
    // The sample's invoice with the most lines.
    QVInvoice *invoice = nullptr;
    for (QVInvoice *candidate : document->database()->getInvoices())
        if (!invoice || candidate->items().size() > invoice->items().size())
            invoice = candidate;
    ASSERT_TRUE(invoice && invoice->items().size() >= 2);
    document->setWatchInterval(0);
    const QString path = document->filePath();
    const struct {
        const char *name;
        std::function<void()> show;
        QByteArray elsewhere;
    } lists[] = {
        {"an invoice's lines",
         [&] {
             document->groupsController()->selectInvoices();
             document->invoicesController()->switchToInvoiceInfoView(invoice);
         },
         "UPDATE Item SET name = coalesce(name, '') || '~', z_opt = z_opt + 1"},
        {"the catalogue", [&] { document->groupsController()->selectInventory(); },
         "UPDATE Inventory SET name = coalesce(name, '') || '~', z_opt = z_opt + 1"},
    };
    for (const auto &list : lists) {
        SCOPED_TRACE(list.name);
        list.show();
        showAndActivate(window);
        ASSERT_TRUE(waitFor([&] { return editableRowsShown().size() >= 2; }, 3000)) << "the list shows fewer than 2 rows";
        QPointer<QWidget> edited = editableRowsShown().constFirst();
        QVTextField *name = nullptr;
        for (QVTextField *field : edited->findChildren<QVTextField *>())
            if (!name && field->isVisible() && field->width() > 60)
                name = field;
        ASSERT_NE(name, nullptr);
        const QString shown = name->field()->text();
        click(name, QPoint(8, name->height() / 2));
        key(Qt::Key_End);
        type(QStringLiteral("Q"));
        ASSERT_TRUE(window->hasEditingUnderWay());

        // Every row but the one typed in.
        ASSERT_TRUE(commitElsewhere(path, list.elsewhere + " WHERE coalesce(name, '') <> '"
                                              + shown.toUtf8().replace('\'', "''") + "'"));
        const quint64 followed = document->followedInPlace();
        key(Qt::Key_Tab);
        document->setWatchInterval(1);
        const bool tookIt = waitFor([&] { return document->followedInPlace() > followed; }, 10000);
        document->setWatchInterval(0);
        ASSERT_TRUE(tookIt) << "the commit was not followed";
        settle();

        // The row holding the keyboard, and the rows drawing fields.
        const QList<QWidget *> rows = editableRowsShown();
        const auto [editing, drawingFields] = keyboardAndFieldRows(rows);
        EXPECT_FALSE(editing.isEmpty()) << "no row holds the keyboard after the follow";
        EXPECT_EQ(drawingFields, editing.isEmpty() ? QStringList() : QStringList{editing})
            << "rows drawing their fields as fields after the follow (of " << rows.size()
            << "; the row being edited is " << editing.toStdString() << ")";
    }
}

// The lists whose rows are editors (the catalogue, a project's lines, an
// invoice's lines), met in the order a user meets them by mouse and by
// keys: a row's field opened and left by Escape, another row's field
// opened, another program changes that row (its name and rate, its
// discount and tax taken away), the field left by opening the first row
// again (or by Tab and Return), Ctrl+S. Nothing typed: the file alone holds
// exactly the other program's rows (no NULL written back as 0, no 95 as
// 95.00, no value the row showed before the change), the row not typed in
// shows the other program's name, and only the row holding the keyboard
// draws its fields.
TEST_F(FollowInPlaceJourney, RowEditorsOpenedAndLeftUntouchedAroundAFollowWriteNothing)
{
    document->setWatchInterval(0);
    const QString path = document->filePath();
    const QString copy = QFileInfo(path).dir().filePath(QStringLiteral("rows-alone.qvdb"));
    QVDatabase *database = document->database();
    // A row of a list: its view, its record's key and its fields (the
    // description, the rate, the tax).
    struct Row {
        QPointer<QWidget> view;
        qint64 key = 0;
        QVTextField *name = nullptr;
        QList<QVTextField *> fields;
    };
    const auto rowsShown = [this]() {
        QList<Row> rows;
        for (QVInvoiceViewItem *row : viewsOf<QVInvoiceViewItem>(window))
            if (row->isVisible() && row->item() && row->name() && row->name()->isVisible())
                rows.append({row, row->item()->objectID().key(), row->name(), {row->name(), row->price(), row->tax()}});
        for (QVEditableRowItem *row : viewsOf<QVEditableRowItem>(window))
            if (row->isVisible() && row->rowObject() && row->name() && row->name()->isVisible()
                && row->name()->field()->isEditable())
                rows.append({row, row->rowObject()->objectID().key(), row->name(),
                             {row->name(), row->price(), row->tax()}});
        std::sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
            return a.view->mapToGlobal(QPoint(0, 0)).y() < b.view->mapToGlobal(QPoint(0, 0)).y();
        });
        return rows;
    };
    // Every value of every row of a table, as SQLite reads the file given.
    const auto rowsOf = [](const QString &file, const QByteArray &table) {
        QStringList rows;
        sqlite3 *db = nullptr;
        sqlite3_stmt *s = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
            && sqlite3_prepare_v2(db, "SELECT * FROM \"" + table + "\" ORDER BY z_pk", -1, &s, nullptr) == SQLITE_OK)
            while (sqlite3_step(s) == SQLITE_ROW) {
                QStringList cells;
                for (int i = 0; i < sqlite3_column_count(s); ++i)
                    cells.append(sqlite3_column_type(s, i) == SQLITE_NULL
                                     ? QStringLiteral("NULL")
                                     : u'\''
                                           + QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, i)))
                                           + u'\'');
                rows.append(cells.join(u'|'));
            }
        sqlite3_finalize(s);
        sqlite3_close(db);
        return rows;
    };
    const auto rowsOfFileAlone = [&](const QByteArray &table) {
        QFile::remove(copy);
        return QFile::copy(path, copy) ? rowsOf(copy, table) : QStringList{QStringLiteral("<no copy>")};
    };
    QVInvoice *invoice = nullptr;
    for (QVInvoice *candidate : database->getInvoices())
        if (!invoice || candidate->items().size() > invoice->items().size())
            invoice = candidate;
    QVProject *project = nullptr;
    for (QVProject *candidate : database->getProjects()) {
        qsizetype open = 0;
        for (QVItem *item : candidate->items())
            open += item->invoice() ? 0 : 1;
        if (open >= 2 && !project)
            project = candidate;
    }
    ASSERT_TRUE(invoice && project) << "the sample has an invoice and a project of two lines";
    const struct {
        const char *name;
        std::function<void()> show;
        QByteArray table;
    } lists[] = {
        {"the catalogue", [&] { document->groupsController()->selectInventory(); }, "Inventory"},
        {"a project's lines",
         [&] {
             // As the user opens it: a double click on its tile.
             document->groupsController()->selectProjects();
             document->projectsController()->switchToGridView();
             showAndActivate(window);
             for (QVProjectGridViewItem *tile : viewsOf<QVProjectGridViewItem>(window))
                 if (tile->project() == project && tile->isVisible()) {
                     doubleClick(tile);
                     break;
                 }
         },
         "Item"},
        {"an invoice's lines",
         [&] {
             document->groupsController()->selectInvoices();
             settle();
             document->invoicesController()->switchToInvoiceInfoView(invoice);
         },
         "Item"},
    };
    // How the second row's field is left: by opening the first row's again
    // and Escape (the mouse), or by Tab through the row and Return (keys).
    enum class Way { Mouse, Keys };
    const char *const fieldNames[] = {"description", "rate", "tax"};
    for (const auto &list : lists)
        for (const Way way : {Way::Mouse, Way::Keys})
            for (int fieldIndex = 0; fieldIndex < 3; ++fieldIndex) {
                const std::string what = std::string(list.name) + ", " + fieldNames[fieldIndex]
                                         + (way == Way::Mouse ? ", by mouse" : ", by keys");
                SCOPED_TRACE(what);
                list.show();
                showAndActivate(window);
                ASSERT_TRUE(waitFor([&] { return rowsShown().size() >= 2; }, 3000))
                    << "the list shows fewer than 2 rows";
                const auto open = [&](qint64 key) {
                    for (const Row &row : rowsShown())
                        if (QVTextField *field = row.fields.value(fieldIndex); row.key == key && field) {
                            if (way == Way::Mouse)
                                doubleClick(field, QPoint(8, field->height() / 2));
                            else
                                click(field, QPoint(8, field->height() / 2));
                            return true;
                        }
                    return false;
                };
                const qint64 first = rowsShown().at(1).key;
                const qint64 second = rowsShown().at(0).key;
                ASSERT_TRUE(open(first));
                key(Qt::Key_Escape);
                ASSERT_TRUE(open(second));

                // The other program renames the row, gives it another rate and
                // takes its discount and its tax away; it renames the first
                // row too, which nobody is editing.
                const QString renamed = QStringLiteral("Renamed elsewhere %1").arg(int(way) * 3 + fieldIndex);
                const QString alsoRenamed = QStringLiteral("Also renamed elsewhere %1").arg(int(way) * 3 + fieldIndex);
                // The mouse rests on the other row as the change comes.
                for (const Row &row : rowsShown())
                    if (row.key == first)
                        QTest::mouseMove(handleOf(window), inWindow(row.view, QPoint(row.view->width() - 8, 8)));
                settle();
                const quint64 followed = document->followedInPlace();
                ASSERT_TRUE(commitElsewhere(path, "BEGIN IMMEDIATE; UPDATE \"" + list.table + "\" SET name = '"
                                                      + renamed.toUtf8()
                                                      + "', price = '11.5', discount = NULL, "
                                                      + (list.table == "Inventory" ? "customTax" : "tax")
                                                      + " = NULL, z_opt = z_opt + 1 WHERE z_pk = "
                                                      + QByteArray::number(second) + "; UPDATE \"" + list.table
                                                      + "\" SET name = '" + alsoRenamed.toUtf8()
                                                      + "', z_opt = z_opt + 1 WHERE z_pk = " + QByteArray::number(first)
                                                      + "; COMMIT"));
                document->setWatchInterval(1);
                const bool took = waitFor([&] { return document->followedInPlace() > followed; }, 10000);
                document->setWatchInterval(0);
                ASSERT_TRUE(took) << "the commit was not followed";
                settle();
                // Then it leaves the list.
                QTest::mouseMove(handleOf(window), QPoint(4, window->height() - 4));
                settle();
                waitFor([&] { return rowsShown().size() >= 2; }, 3000);
                const QStringList expected = rowsOf(path, list.table);

                // Only the row holding the keyboard draws its fields.
                QWidget *focus = QApplication::focusWidget();
                QStringList drawing;
                QString holding;
                for (const Row &row : rowsShown()) {
                    if (focus && row.view->isAncestorOf(focus))
                        holding = QString::number(row.key);
                    for (QVTextField *field : row.view->findChildren<QVTextField *>())
                        if (field->isVisible() && field->showBorder()) {
                            drawing.append(QString::number(row.key));
                            break;
                        }
                }
                EXPECT_TRUE(drawing.isEmpty() || drawing == QStringList{holding})
                    << "rows drawing their fields after the follow: " << drawing.join(u' ').toStdString()
                    << "; the keyboard is in " << holding.toStdString();
                // The rows not typed in show the other program's names.
                for (const Row &row : rowsShown()) {
                    if (row.key == first) {
                        EXPECT_EQ(row.name->field()->text(), alsoRenamed) << "the name field of the row nobody edits";
                    }
                    if (row.key == second && !row.name->field()->isEditing()) {
                        EXPECT_EQ(row.name->field()->text(), renamed) << "the renamed row's name field";
                    }
                }

                if (way == Way::Mouse) {
                    ASSERT_TRUE(open(first));
                    key(Qt::Key_Escape);
                } else {
                    for (int i = 0; i < 6; ++i)
                        key(Qt::Key_Tab);
                    key(Qt::Key_Return);
                }
                EXPECT_FALSE(document->isDocumentEdited()) << "the title turned edited with nothing typed";
                key(Qt::Key_S, Qt::ControlModifier);
                QStringList alone;
                waitFor([&] { return (alone = rowsOfFileAlone(list.table)) == expected; }, 5000);
                QStringList changed;
                for (const QString &row : std::as_const(alone))
                    if (!expected.contains(row))
                        changed.append(row);
                EXPECT_TRUE(changed.isEmpty() && alone.size() == expected.size())
                    << "the file alone holds other rows than the other program left:\n  "
                    << changed.join(QStringLiteral("\n  ")).toStdString() << "\nthe other program left:\n  "
                    << expected.join(QStringLiteral("\n  ")).toStdString();
                EXPECT_TRUE(asked.isEmpty()) << asked.join(u'\n').toStdString();
                key(Qt::Key_Escape);
            }
}

TEST_F(FollowInPlaceJourney, CtrlSWithALineBeingTypedKeepsTheInvoiceOpenAndTakesTheOtherProgramsCommit)
{
    QVInvoice *invoice = invoiceWithAMaterial().first;
    ASSERT_NE(invoice, nullptr);
    document->setWatchInterval(0);
    document->groupsController()->selectInvoices();
    document->invoicesController()->switchToInvoiceInfoView(invoice);
    wait(50);
    QVInvoiceView *page = document->invoicesController()->infoView();
    ASSERT_NE(page, nullptr);
    QVInvoiceViewItem *row = nullptr;
    for (QVInvoiceViewItem *candidate : viewsOf<QVInvoiceViewItem>(window))
        if (dynamic_cast<QVMaterial *>(candidate->item()))
            row = candidate;
    ASSERT_NE(row, nullptr);
    QVItem *line = row->item();
    // The line's key, the page weakly: a whole read of the file would
    // replace both.
    const QByteArray lineKey = QByteArray::number(line->objectID().key());
    const QPointer<QVInvoiceView> shownPage(page);
    const QString path = document->filePath();
    const platform::Context *context = document->managedObjectContext();
    const quint64 followed = document->followedInPlace();

    showAndActivate(window);
    // The units: a field that offers no completions over the window.
    click(row->quantity()->unitField());
    key(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("37"));
    ASSERT_TRUE(window->hasEditingUnderWay());
    ASSERT_TRUE(commitElsewhere(path, "INSERT INTO Client(z_ent, z_opt, fullName) VALUES ((SELECT id FROM zentity "
                                      "WHERE name = 'Client'), 1, 'Added Elsewhere')"));
    key(Qt::Key_S, Qt::ControlModifier);
    wait(300);

    // The typing is in the file, with the other program's client.
    EXPECT_TRUE(column(path, "SELECT quantity FROM Item WHERE z_pk = " + lineKey).contains(QStringLiteral("37")));
    EXPECT_TRUE(column(path, "SELECT fullName FROM Client").contains(QStringLiteral("Added Elsewhere")));
    // The window took the commit in place and stayed on the invoice's page.
    ASSERT_EQ(document->managedObjectContext(), context) << "the file was read again";
    EXPECT_EQ(document->followedInPlace(), followed + 1);
    ASSERT_TRUE(shownPage) << "the invoice's page was made anew";
    EXPECT_EQ(document->invoicesController()->infoView(), page);
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(dynamic_cast<QVMaterial *>(line)->quantity(), platform::Decimal(37));
    QStringList shown;
    for (QVClient *client : QVContextDatabase::getClientsInContext(document->managedObjectContext()))
        shown.append(client->fullNameValue());
    EXPECT_TRUE(shown.contains(QStringLiteral("Added Elsewhere")));
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_TRUE(asked.isEmpty()) << asked.join(u'\n').toStdString();
}

// The caret in a field of an open invoice (a line's rate, the notes), Ctrl+S,
// then another program changes a line of that invoice: the figures follow,
// and the field keeps the keyboard with its text and caret, so that the next
// key lands where it was (not a ring around the whole editor, with the key
// lost).
TEST_F(FollowInPlaceJourney, TheFieldWithTheCaretKeepsItWhenAFollowedCommitChangesTheInvoice)
{
    QVInvoice *invoice = nullptr;
    QVItem *line = nullptr;
    std::tie(invoice, line) = invoiceWithAMaterial();
    ASSERT_NE(invoice, nullptr);
    document->setWatchInterval(0);
    document->groupsController()->selectInvoices();
    document->invoicesController()->switchToInvoiceInfoView(invoice);
    wait(50);
    // The page weakly, the line by its key: a whole read of the file would
    // replace them.
    const QPointer<QVInvoiceView> page = document->invoicesController()->infoView();
    ASSERT_NE(page, nullptr);
    const QByteArray lineKey = QByteArray::number(line->objectID().key());
    const platform::Context *context = document->managedObjectContext();
    const QString path = document->filePath();
    showAndActivate(window);

    enum class Where { Rate, Notes };
    const struct {
        const char *name;
        Where where;
    } cases[] = {{"a line's rate", Where::Rate}, {"the notes", Where::Notes}};
    // The field of the case as the window now shows it.
    auto fieldOf = [&](Where where) -> QWidget * {
        if (!page)
            return nullptr;
        if (where == Where::Notes)
            return page->notesView() && page->notesView()->notesField() ? page->notesView()->notesField()->field()
                                                                        : nullptr;
        for (QVInvoiceViewItem *row : viewsOf<QVInvoiceViewItem>(window))
            if (row->item() == line)
                return row->price() ? row->price()->field() : nullptr;
        return nullptr;
    };
    auto textOf = [](QWidget *widget) {
        if (auto *edit = qobject_cast<QLineEdit *>(widget))
            return edit->text();
        if (auto *edit = qobject_cast<QTextEdit *>(widget))
            return edit->toPlainText();
        return QString();
    };
    auto caretOf = [](QWidget *widget) {
        if (auto *edit = qobject_cast<QLineEdit *>(widget))
            return edit->cursorPosition();
        if (auto *edit = qobject_cast<QTextEdit *>(widget))
            return edit->textCursor().position();
        return -1;
    };
    auto kindOf = [](platform::Responder *responder) {
        auto *object = dynamic_cast<QObject *>(responder);
        return object ? QByteArray(object->metaObject()->className()) : QByteArray();
    };
    int quantity = 40;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget *field = fieldOf(c.where);
        ASSERT_NE(field, nullptr);
        click(field);
        // The caret one place before the end: a field filled again puts it
        // at the end.
        key(Qt::Key_End, Qt::ControlModifier);
        key(Qt::Key_Left);
        key(Qt::Key_S, Qt::ControlModifier);
        ASSERT_TRUE(waitFor([&] { return !document->isDocumentEdited(); }));
        settle();
        QWidget *typedInto = QApplication::focusWidget();
        ASSERT_TRUE(qobject_cast<QLineEdit *>(typedInto) || qobject_cast<QTextEdit *>(typedInto));
        ASSERT_TRUE(field == typedInto || field->isAncestorOf(typedInto));
        const QString before = textOf(typedInto);
        const int caret = caretOf(typedInto);
        const QByteArray responderKind = kindOf(window->firstResponder());
        ASSERT_FALSE(responderKind.isEmpty());

        // Another program changes the line; the idle watch takes it in place.
        ++quantity;
        ASSERT_TRUE(commitElsewhere(path, "UPDATE Item SET quantity = '" + QByteArray::number(quantity)
                                              + "' WHERE z_pk = " + lineKey));
        const quint64 followed = document->followedInPlace();
        document->setWatchInterval(1);
        const bool tookIt = waitFor([&] { return document->followedInPlace() > followed; }, 10000);
        document->setWatchInterval(0);
        ASSERT_TRUE(tookIt) << "the commit was not followed";
        settle();
        ASSERT_EQ(document->managedObjectContext(), context) << "the file was read again";
        EXPECT_EQ(dynamic_cast<QVMaterial *>(line)->quantity(), platform::Decimal(quantity));

        // The keyboard is where it was: in the same line's field, with its
        // text and caret as they were, and the next key lands there.
        field = fieldOf(c.where);
        ASSERT_NE(field, nullptr);
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_TRUE(field == focus || field->isAncestorOf(focus)) << "the keyboard went to another field";
        EXPECT_EQ(kindOf(window->firstResponder()), responderKind) << "the ring is around another view";
        EXPECT_EQ(textOf(focus), before);
        EXPECT_EQ(caretOf(focus), caret);
        type(QStringLiteral("7"));
        EXPECT_EQ(textOf(field == focus || field->isAncestorOf(focus) ? focus : nullptr),
                  QString(before).insert(caret, QLatin1Char('7')));
        // Taken back by the keys, so that the field stores nothing typed here.
        key(Qt::Key_Backspace);
        key(Qt::Key_Escape);
        settle();
    }
    EXPECT_TRUE(asked.isEmpty()) << asked.join(u'\n').toStdString();
}

// A line's rate typed over, Ctrl+S, another program commits a change to the
// invoice's other line, the next digit: it lands after what was typed, the
// field reads what the user typed (not the figure written back in its own
// writing, with the caret left at its old index), and the next save writes
// every digit typed. Four digits and ten alike: the refill's separators are
// what moved the caret.
TEST_F(FollowInPlaceJourney, ARateBeingTypedKeepsItsTextAndCaretThroughASaveAndAFollowedCommit)
{
    QVInvoice *invoice = nullptr;
    QVItem *line = nullptr;
    std::tie(invoice, line) = invoiceWithAMaterial(2);
    QVItem *other = nullptr;
    if (invoice)
        for (QVItem *item : invoice->items())
            if (item != line)
                other = item;
    ASSERT_NE(invoice, nullptr) << "the sample has an invoice with a material and another line";
    document->setWatchInterval(0);
    document->groupsController()->selectInvoices();
    document->invoicesController()->switchToInvoiceInfoView(invoice);
    wait(50);
    const QString path = document->filePath();
    showAndActivate(window);
    auto rateOf = [&]() -> QLineEdit * {
        for (QVInvoiceViewItem *row : viewsOf<QVInvoiceViewItem>(window))
            if (row->item() == line && row->price() && row->price()->field())
                return row->price()->field()->findChild<QLineEdit *>();
        return nullptr;
    };
    const QByteArray lineKey = QByteArray::number(line->objectID().key());
    int quantity = 60;
    for (const QString &typed : {QStringLiteral("1234567890"), QStringLiteral("1234")}) {
        SCOPED_TRACE(typed.toStdString());
        QLineEdit *rate = rateOf();
        ASSERT_NE(rate, nullptr);
        click(rate->parentWidget());
        key(Qt::Key_A, Qt::ControlModifier);
        type(typed);
        ASSERT_EQ(rate->text(), typed);
        key(Qt::Key_S, Qt::ControlModifier);
        ASSERT_TRUE(waitFor([&] { return !document->isDocumentEdited(); })) << "the save did not end";
        settle();
        EXPECT_EQ(column(path, "SELECT price FROM Item WHERE z_pk = " + lineKey), QStringList{typed});

        // Another program changes the invoice's other line; the idle watch
        // takes it in place and the invoice's figures are filled again.
        ++quantity;
        ASSERT_TRUE(commitElsewhere(path, "UPDATE Item SET quantity = '" + QByteArray::number(quantity)
                                              + "', seconds = " + QByteArray::number(quantity * 60)
                                              + " WHERE z_pk = " + QByteArray::number(other->objectID().key())));
        const quint64 followed = document->followedInPlace();
        document->setWatchInterval(1);
        const bool tookIt = waitFor([&] { return document->followedInPlace() > followed; }, 10000);
        document->setWatchInterval(0);
        ASSERT_TRUE(tookIt) << "the commit was not followed";
        settle();
        wait(200);

        rate = rateOf();
        ASSERT_NE(rate, nullptr);
        ASSERT_EQ(QApplication::focusWidget(), rate) << "the keyboard left the rate";
        EXPECT_EQ(rate->text(), typed) << "the field was filled again under the typing";
        EXPECT_EQ(rate->cursorPosition(), int(typed.size()));
        type(QStringLiteral("5"));
        EXPECT_EQ(rate->text(), typed + QLatin1Char('5'));
        key(Qt::Key_S, Qt::ControlModifier);
        ASSERT_TRUE(waitFor([&] { return !document->isDocumentEdited(); })) << "the second save did not end";
        settle();
        EXPECT_EQ(column(path, "SELECT price FROM Item WHERE z_pk = " + lineKey), QStringList{typed + QLatin1Char('5')});
        key(Qt::Key_Tab);
    }
    EXPECT_TRUE(asked.isEmpty()) << asked.join(u'\n').toStdString();
}

namespace {

// A value saved, then typed over while another program changes it: the save
// says so, whatever was typed, and leaves the other program's value in the
// file. Typed again as it was saved (12345 saved, 1234 typed, the other
// program's value, then 5), the value is as much the user's as any other:
// taken for no change, it passed the save's check, and the file went back
// to what the user typed without a word. Each editor that writes typed text
// into a record has a row.
enum class Retyped {
    LineRate,
    LineQuantity,
    LineName,
    InventoryName,
    InvoiceNumber,
    InvoiceOrder,
    InvoiceSecondTax,
    InvoiceDiscount,
    InvoiceNotes,
    ProjectName,
    ProjectLineQuantity,
    RecurringOrder,
    TaxRate,
    MyInfoEmail,
    ClientPhone,
};

struct RetypedRate {
    const char *name;
    Retyped editor;
    // Typed and saved first; typed again at the end (followed: what is
    // typed at the end but its last character).
    const char *saved;
    // Typed again at the end (its last character after the other program's
    // commit).
    const char *typed;
    // The window takes the other program's commit before the last
    // character (as its watch does while the user types): the field keeps
    // its text and caret, and a field not typed in shows the commit.
    bool followed = false;
};

void PrintTo(const RetypedRate &rate, std::ostream *os)
{
    *os << rate.name << " (saved " << rate.saved << ", typed " << rate.typed << (rate.followed ? ", followed" : "")
        << ")";
}

class RetypedRateJourney : public FollowInPlaceJourney, public ::testing::WithParamInterface<RetypedRate> {
protected:
    void TearDown() override
    {
        putPreferencesAway();
        FollowInPlaceJourney::TearDown();
    }

    // Where the row's editor is, and the value in the file it writes.
    struct Editor {
        // The control typed into, found afresh (a refresh may replace it).
        std::function<QWidget *()> field;
        // The value in the file, and another program's change of it.
        QByteArray select;
        QByteArray elsewhere;
        QString elsewhereValue;
        // Another program's earlier change, taken while the field is left
        // alone, and the value the field then shows (by its formatter).
        QByteArray before;
        QString beforeShown;
    };

    static QVInvoice *invoiceWithMaterial(QVDatabase *database, QVItem **line)
    {
        for (QVInvoice *candidate : database->getInvoices())
            for (QVItem *item : candidate->items())
                if (dynamic_cast<QVMaterial *>(item)) {
                    *line = item;
                    return candidate;
                }
        return nullptr;
    }

    static QByteArray keyOf(const platform::ManagedObject *object)
    {
        return QByteArray::number(object->objectID().key());
    }

    static QWidget *lineEditOf(platform::TextField *field)
    {
        return field ? field->findChild<QLineEdit *>() : nullptr;
    }

    void openEditor(Retyped kind, Editor *editor)
    {
        QVDatabase *database = document->database();
        switch (kind) {
        case Retyped::LineRate:
        case Retyped::LineQuantity:
        case Retyped::LineName: {
            QVItem *line = nullptr;
            QVInvoice *invoice = invoiceWithMaterial(database, &line);
            ASSERT_NE(invoice, nullptr) << "the sample has an invoice with a material";
            document->groupsController()->selectInvoices();
            document->invoicesController()->switchToInvoiceInfoView(invoice);
            settle();
            editor->field = [this, line, kind]() -> QWidget * {
                for (QVInvoiceViewItem *row : viewsOf<QVInvoiceViewItem>(window))
                    if (row->item() == line) {
                        QVTextField *field = kind == Retyped::LineRate   ? row->price()
                                             : kind == Retyped::LineName ? row->name()
                                                                         : row->quantity();
                        return field ? lineEditOf(field->field()) : nullptr;
                    }
                return nullptr;
            };
            const QByteArray value = kind == Retyped::LineRate   ? "price"
                                     : kind == Retyped::LineName ? "name"
                                                                 : "quantity";
            editor->select = "SELECT " + value + " FROM Item WHERE z_pk = " + keyOf(line);
            editor->elsewhere =
                "UPDATE Item SET " + value + " = '777', z_opt = z_opt + 1 WHERE z_pk = " + keyOf(line);
            editor->elsewhereValue = QStringLiteral("777");
            editor->before = "UPDATE Item SET " + value + " = '321', z_opt = z_opt + 1 WHERE z_pk = " + keyOf(line);
            editor->beforeShown = kind == Retyped::LineRate ? QStringLiteral("€321.00") : QStringLiteral("321");
            return;
        }
        case Retyped::InventoryName: {
            const QList<QVInventory *> entries = database->getInventories();
            ASSERT_FALSE(entries.isEmpty()) << "the sample has a catalogue entry";
            QVInventory *entry = entries.first();
            document->groupsController()->selectInventory();
            settle();
            editor->field = [this, entry]() -> QWidget * {
                for (QVInventoryViewItem *row : viewsOf<QVInventoryViewItem>(window))
                    if (row->rowObject() == entry && row->name())
                        return lineEditOf(row->name()->field());
                return nullptr;
            };
            const QByteArray where = " WHERE z_pk = " + keyOf(entry);
            editor->select = "SELECT name FROM Inventory" + where;
            editor->elsewhere = "UPDATE Inventory SET name = '777', z_opt = z_opt + 1" + where;
            editor->elsewhereValue = QStringLiteral("777");
            editor->before = "UPDATE Inventory SET name = '321', z_opt = z_opt + 1" + where;
            editor->beforeShown = QStringLiteral("321");
            return;
        }
        case Retyped::InvoiceNumber:
        case Retyped::InvoiceOrder:
        case Retyped::InvoiceDiscount:
        case Retyped::InvoiceSecondTax:
        case Retyped::InvoiceNotes: {
            QVItem *line = nullptr;
            QVInvoice *invoice = invoiceWithMaterial(database, &line);
            ASSERT_NE(invoice, nullptr);
            document->groupsController()->selectInvoices();
            document->invoicesController()->switchToInvoiceInfoView(invoice);
            settle();
            // The header's fields are open to typing once it is expanded.
            document->invoicesController()->expandInfoTopView();
            wait(400);
            const QByteArray where = " WHERE z_pk = " + keyOf(invoice);
            QVInvoicesController *invoices = document->invoicesController();
            if (kind == Retyped::InvoiceNumber) {
                editor->field = [invoices] { return lineEditOf(invoices->topView()->idField()->field()); };
                editor->select = "SELECT identification FROM Invoice" + where;
                editor->elsewhere = "UPDATE Invoice SET identification = 'ELSEWHERE-7', z_opt = z_opt + 1" + where;
                editor->elsewhereValue = QStringLiteral("ELSEWHERE-7");
            } else if (kind == Retyped::InvoiceOrder) {
                editor->field = [invoices] { return lineEditOf(invoices->topView()->orderField()->field()); };
                editor->select = "SELECT purchaseOrder FROM Invoice" + where;
                editor->elsewhere = "UPDATE Invoice SET purchaseOrder = 'PO-ELSEWHERE', z_opt = z_opt + 1" + where;
                editor->elsewhereValue = QStringLiteral("PO-ELSEWHERE");
            } else if (kind == Retyped::InvoiceDiscount) {
                editor->field = [invoices] {
                    QVInvoiceView *page = invoices->infoView();
                    return page && page->totalView() ? lineEditOf(page->totalView()->discount()->field()) : nullptr;
                };
                editor->select = "SELECT discount FROM Invoice" + where;
                editor->elsewhere = "UPDATE Invoice SET discount = '0.05', z_opt = z_opt + 1" + where;
                editor->elsewhereValue = QStringLiteral("0.05");
                editor->before = "UPDATE Invoice SET discount = '0.07', z_opt = z_opt + 1" + where;
                editor->beforeShown = QStringLiteral("7%");
            } else if (kind == Retyped::InvoiceSecondTax) {
                // The second tax tells its end as itself, not as its field.
                editor->field = [invoices] {
                    QVInvoiceView *page = invoices->infoView();
                    return page && page->totalView() ? lineEditOf(page->totalView()->tax2()->field()) : nullptr;
                };
                editor->select = "SELECT taxes FROM Invoice" + where;
                editor->elsewhere = "UPDATE Invoice SET taxes = '0.05', z_opt = z_opt + 1" + where;
                editor->elsewhereValue = QStringLiteral("0.05");
                editor->before = "UPDATE Invoice SET taxes = '0.07', z_opt = z_opt + 1" + where;
                editor->beforeShown = QStringLiteral("7%");
            } else {
                editor->field = [invoices]() -> QWidget * {
                    QVInvoiceView *page = invoices->infoView();
                    QVTextArea *area = page && page->notesView() ? page->notesView()->notesField() : nullptr;
                    return area ? area->field() : nullptr;
                };
                editor->select = "SELECT notes FROM Invoice" + where;
                editor->elsewhere = "UPDATE Invoice SET notes = 'Noted elsewhere', z_opt = z_opt + 1" + where;
                editor->elsewhereValue = QStringLiteral("Noted elsewhere");
            }
            return;
        }
        case Retyped::ProjectName:
        case Retyped::ProjectLineQuantity: {
            QVProject *project = nullptr;
            QVItem *line = nullptr;
            for (QVProject *candidate : database->getProjects())
                for (QVItem *item : candidate->items())
                    if (!line && dynamic_cast<QVMaterial *>(item) && !item->invoice()) {
                        project = candidate;
                        line = item;
                    }
            ASSERT_NE(project, nullptr) << "the sample has a project with a material not invoiced";
            document->groupsController()->selectProjects();
            settle();
            document->projectsController()->switchToProjectInfoView(project);
            settle();
            QVProjectsController *projects = document->projectsController();
            projects->expandInfoTopView();
            wait(400);
            if (kind == Retyped::ProjectName) {
                editor->field = [projects] { return lineEditOf(projects->topView()->projectNameField()->field()); };
                editor->select = "SELECT name FROM Project WHERE z_pk = " + keyOf(project);
                editor->elsewhere =
                    "UPDATE Project SET name = 'Named elsewhere', z_opt = z_opt + 1 WHERE z_pk = " + keyOf(project);
                editor->elsewhereValue = QStringLiteral("Named elsewhere");
            } else {
                editor->field = [this, line]() -> QWidget * {
                    for (QVProjectViewItem *row : viewsOf<QVProjectViewItem>(window))
                        if (row->item() == line && row->quantity())
                            return lineEditOf(row->quantity()->field());
                    return nullptr;
                };
                editor->select = "SELECT quantity FROM Item WHERE z_pk = " + keyOf(line);
                editor->elsewhere = "UPDATE Item SET quantity = '777', z_opt = z_opt + 1 WHERE z_pk = " + keyOf(line);
                editor->elsewhereValue = QStringLiteral("777");
            }
            return;
        }
        case Retyped::RecurringOrder: {
            const QList<QVRecurringInvoice *> all = database->getRecurringInvoices();
            ASSERT_FALSE(all.isEmpty()) << "the sample has a recurring invoice";
            QVRecurringInvoice *invoice = all.first();
            document->groupsController()->selectRecurring();
            document->recurringController()->switchToInvoiceInfoView(invoice);
            settle();
            QVRecurringController *recurring = document->recurringController();
            recurring->expandInfoTopView();
            wait(400);
            editor->field = [recurring] { return lineEditOf(recurring->topView()->orderField()->field()); };
            editor->select = "SELECT purchaseOrder FROM Invoice WHERE z_pk = " + keyOf(invoice);
            editor->elsewhere =
                "UPDATE Invoice SET purchaseOrder = 'PO-ELSEWHERE', z_opt = z_opt + 1 WHERE z_pk = " + keyOf(invoice);
            editor->elsewhereValue = QStringLiteral("PO-ELSEWHERE");
            return;
        }
        case Retyped::TaxRate: {
            openPreferencesPane(QVPreferencesController::TaxesPane);
            if (HasFatalFailure())
                return;
            QVPreferencesController *prefs = QVPreferencesController::sharedInstance();
            QVTax *vat = nullptr;
            for (QVTax *tax : prefs->taxes())
                if (tax->name() == QStringLiteral("VAT"))
                    vat = tax;
            ASSERT_NE(vat, nullptr) << "the sample has a VAT";
            platform::ViewTableView *table = prefs->taxesTable();
            // A click selects the row, a second one edits the cell.
            editor->field = [this, prefs, table, vat]() -> QWidget * {
                const int row = int(prefs->taxes().indexOf(vat));
                if (row < 0)
                    return nullptr;
                auto *cell = dynamic_cast<platform::TextField *>(table->viewAtColumn(1, row, false));
                if (!cell || !cell->isEditing()) {
                    const QPoint rate =
                        table->widgetPointFromView(table->frameOfCellAtColumn(1, row).center()).toPoint();
                    click(table, rate);
                    click(table, rate);
                    cell = dynamic_cast<platform::TextField *>(table->viewAtColumn(1, row, false));
                }
                return lineEditOf(cell);
            };
            editor->select = "SELECT value FROM Tax WHERE z_pk = " + keyOf(vat);
            editor->elsewhere = "UPDATE Tax SET value = '0.21', z_opt = z_opt + 1 WHERE z_pk = " + keyOf(vat);
            editor->elsewhereValue = QStringLiteral("0.21");
            editor->before = "UPDATE Tax SET value = '0.3', z_opt = z_opt + 1 WHERE z_pk = " + keyOf(vat);
            editor->beforeShown = QStringLiteral("30.00%");
            return;
        }
        case Retyped::MyInfoEmail: {
            openPreferencesPane(QVPreferencesController::MyInfoPane);
            if (HasFatalFailure())
                return;
            QVPreferencesController *prefs = QVPreferencesController::sharedInstance();
            ASSERT_GE(prefs->infoFields().size(), 4);
            editor->field = [prefs] { return lineEditOf(prefs->infoFields().at(3)); };
            editor->select = "SELECT infoEmail FROM Preferences";
            editor->elsewhere = "UPDATE Preferences SET infoEmail = 'elsewhere@example.com', z_opt = z_opt + 1";
            editor->elsewhereValue = QStringLiteral("elsewhere@example.com");
            editor->before = "UPDATE Preferences SET infoEmail = 'before@example.com', z_opt = z_opt + 1";
            editor->beforeShown = QStringLiteral("before@example.com");
            return;
        }
        case Retyped::ClientPhone: {
            document->groupsController()->selectClients();
            settle();
            QVClientView *list = document->clientsController()->clientView();
            QVClientViewItem *row = list ? viewsOf<QVClientViewItem>(list).value(0) : nullptr;
            ASSERT_NE(row, nullptr) << "the sample has a client";
            doubleClick(row, QPoint(row->width() / 2, row->height() / 2));
            const QPointer<QVClientAddWindow> bubble = document->clientsController()->clientAddWindow();
            ASSERT_TRUE(bubble && waitFor([&] { return bubble->isVisible(); })) << "the client's bubble opens";
            ASSERT_NE(bubble->client(), nullptr);
            const QByteArray where = " WHERE z_pk = " + keyOf(bubble->client());
            editor->field = [bubble]() -> QWidget * {
                return bubble && bubble->phoneField() ? lineEditOf(bubble->phoneField()->field()) : nullptr;
            };
            editor->select = "SELECT phone FROM Client" + where;
            editor->elsewhere = "UPDATE Client SET phone = '+1 777 0000', z_opt = z_opt + 1" + where;
            editor->elsewhereValue = QStringLiteral("+1 777 0000");
            editor->before = "UPDATE Client SET phone = '+1 555 0100', z_opt = z_opt + 1" + where;
            editor->beforeShown = QStringLiteral("+1 555 0100");
            return;
        }
        }
    }

    // The text the control shows.
    static QString textOf(QWidget *control)
    {
        if (auto *line = qobject_cast<QLineEdit *>(control))
            return line->text();
        if (auto *view = dynamic_cast<QVTextView *>(control))
            return view->text();
        return QString();
    }

    static int caretOf(QWidget *control)
    {
        if (auto *line = qobject_cast<QLineEdit *>(control))
            return line->cursorPosition();
        if (auto *text = qobject_cast<QTextEdit *>(control))
            return text->textCursor().position();
        return -1;
    }

    // Selects the whole text by keys: a text area has no Select All of
    // its own under Ctrl+A.
    static void selectAllOf(QWidget *control)
    {
        if (qobject_cast<QLineEdit *>(control)) {
            key(Qt::Key_A, Qt::ControlModifier);
            return;
        }
        key(Qt::Key_Home, Qt::ControlModifier);
        key(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
    }

    // Whether the keyboard is in the control.
    static bool holdsKeyboard(QWidget *control)
    {
        QWidget *focus = QApplication::focusWidget();
        return control && focus && (focus == control || control->isAncestorOf(focus));
    }
};

TEST_P(RetypedRateJourney, AValueTypedOverAnotherProgramsChangeOfItIsToldWhateverItsValue)
{
    const RetypedRate &row = GetParam();
    document->setWatchInterval(0);
    Editor editor;
    openEditor(row.editor, &editor);
    if (HasFatalFailure())
        return;
    const QString path = document->filePath();
    QWidget *field = editor.field();
    ASSERT_NE(field, nullptr) << "the editor's field";
    QWidget *top = field->window();
    showAndActivate(top);
    // The window's watch takes another program's commit (not only the
    // mark of our own save before it).
    const auto follow = [&] {
        const quint64 followed = document->followedInPlace();
        document->setWatchInterval(1);
        const bool tookIt = waitFor(
            [&] {
                const platform::Context *context = document->managedObjectContext();
                return document->followedInPlace() > followed && context && !context->fileChangedElsewhere();
            },
            10000);
        document->setWatchInterval(0);
        settle();
        return tookIt;
    };
    if (row.followed) {
        // Not typed in, the field shows what another program wrote.
        ASSERT_TRUE(commitElsewhere(path, editor.before));
        ASSERT_TRUE(follow()) << "the commit was not followed";
        field = editor.field();
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(textOf(field), editor.beforeShown) << "the field left alone kept the value from before the commit";
    }
    field = editor.field();
    ASSERT_NE(field, nullptr);
    if (!holdsKeyboard(field))
        click(field);
    ASSERT_TRUE(holdsKeyboard(field)) << "a click puts the keyboard in the field";
    selectAllOf(field);
    type(QString::fromUtf8(row.saved));
    key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return !document->isDocumentEdited(); })) << "the save did not end";
    const QStringList saved = column(path, editor.select);
    ASSERT_NE(saved, QStringList{editor.elsewhereValue});

    field = editor.field();
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(holdsKeyboard(field)) << "the keyboard left the field";
    const QString typed = QString::fromUtf8(row.typed);
    // Followed, the commit comes after the save: the window takes none
    // while typing is not saved.
    if (!row.followed) {
        selectAllOf(field);
        type(typed.chopped(1));
    }
    ASSERT_TRUE(commitElsewhere(path, editor.elsewhere));
    if (row.followed) {
        // The field being typed in keeps its text and caret through the
        // window's taking the commit.
        ASSERT_EQ(textOf(field), typed.chopped(1));
        const int caret = caretOf(field);
        ASSERT_TRUE(follow()) << "the commit was not followed";
        field = editor.field();
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(holdsKeyboard(field)) << "the keyboard left the field";
        EXPECT_EQ(textOf(field), typed.chopped(1)) << "the commit replaced the typing";
        EXPECT_EQ(caretOf(field), caret) << "the commit moved the caret";
    }
    type(typed.right(1));
    field = editor.field();
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(textOf(field), typed) << "the typing was merged with another value";
    key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return !asked.isEmpty(); })) << "the save said nothing of the other program's value";
    EXPECT_TRUE(asked.first().contains(QStringLiteral("could not be saved"))) << asked.first().toStdString();
    settle();
    EXPECT_EQ(column(path, editor.select), QStringList{editor.elsewhereValue});
}

INSTANTIATE_TEST_SUITE_P(
    SavedValues, RetypedRateJourney,
    ::testing::Values(RetypedRate{"AsTypedAfter", Retyped::LineRate, "12345", "12345"},
                      RetypedRate{"Another", Retyped::LineRate, "100", "12345"},
                      RetypedRate{"LineQuantity", Retyped::LineQuantity, "12345", "12345"},
                      RetypedRate{"InvoiceNumber", Retyped::InvoiceNumber, "12345", "12345"},
                      RetypedRate{"InvoiceOrder", Retyped::InvoiceOrder, "12345", "12345"},
                      RetypedRate{"InvoiceDiscount", Retyped::InvoiceDiscount, "12", "12"},
                      RetypedRate{"InvoiceNotes", Retyped::InvoiceNotes, "12345", "12345"},
                      RetypedRate{"ProjectName", Retyped::ProjectName, "12345", "12345"},
                      RetypedRate{"ProjectLineQuantity", Retyped::ProjectLineQuantity, "12345", "12345"},
                      RetypedRate{"RecurringOrder", Retyped::RecurringOrder, "12345", "12345"},
                      RetypedRate{"TaxRate", Retyped::TaxRate, "12", "12"},
                      RetypedRate{"MyInfoEmail", Retyped::MyInfoEmail, "me@example.com", "me@example.com"},
                      RetypedRate{"FollowedLineRate", Retyped::LineRate, "1234", "12345", true},
                      RetypedRate{"FollowedLineQuantity", Retyped::LineQuantity, "7", "73", true},
                      RetypedRate{"FollowedInvoiceDiscount", Retyped::InvoiceDiscount, "4", "45", true},
                      RetypedRate{"InvoiceSecondTax", Retyped::InvoiceSecondTax, "12", "12"},
                      RetypedRate{"FollowedInvoiceSecondTax", Retyped::InvoiceSecondTax, "4", "45", true},
                      RetypedRate{"FollowedTaxRate", Retyped::TaxRate, "2", "25", true},
                      RetypedRate{"FollowedClientPhone", Retyped::ClientPhone, "777", "7775", true},
                      RetypedRate{"FollowedMyInfoEmail", Retyped::MyInfoEmail, "me@x.or", "me@x.org", true},
                      RetypedRate{"FollowedLineName", Retyped::LineName, "Bolt", "BoltZ", true},
                      RetypedRate{"FollowedInventoryName", Retyped::InventoryName, "Bolt", "BoltZ", true}),
    [](const ::testing::TestParamInfo<RetypedRate> &info) { return std::string(info.param.name); });

} // namespace

// The client's bubble alike. What the user left alone in it shows another
// program's change once the window takes it; and a phone typed again as it
// was shown while another program changes it is told at the save rather
// than passed over as no change (the other program's phone then stayed,
// and what the user typed went without a word).
TEST_F(FollowInPlaceJourney, APhoneTypedAgainInTheClientsBubbleOverAnotherProgramsChangeIsTold)
{
    document->setWatchInterval(0);
    document->groupsController()->selectClients();
    settle();
    QVClientView *list = document->clientsController()->clientView();
    QVClientViewItem *row = list ? viewsOf<QVClientViewItem>(list).value(0) : nullptr;
    ASSERT_NE(row, nullptr);
    doubleClick(row, QPoint(row->width() / 2, row->height() / 2));
    QPointer<QVClientAddWindow> bubble = document->clientsController()->clientAddWindow();
    ASSERT_TRUE(bubble && waitFor([&] { return bubble->isVisible(); }));
    QVClient *client = bubble->client();
    ASSERT_NE(client, nullptr);
    const QString path = document->filePath();
    const QByteArray clientKey = QByteArray::number(client->objectID().key());
    const auto otherProgramSetsPhone = [&](const QByteArray &phone) {
        return commitElsewhere(path, "UPDATE Client SET phone = '" + phone + "', z_opt = z_opt + 1 WHERE z_pk = "
                                         + clientKey);
    };
    const auto follow = [&] {
        const quint64 followed = document->followedInPlace();
        document->setWatchInterval(1);
        const bool tookIt = waitFor([&] { return document->followedInPlace() > followed; }, 3000);
        document->setWatchInterval(0);
        return tookIt;
    };

    // Left alone, the phone shows the other program's.
    ASSERT_TRUE(otherProgramSetsPhone("+1 666 0000"));
    ASSERT_TRUE(follow()) << "the commit was not followed";
    QLineEdit *phone = bubble->phoneField()->field()->findChild<QLineEdit *>();
    ASSERT_NE(phone, nullptr);
    EXPECT_EQ(bubble->phoneField()->field()->text(), QStringLiteral("+1 666 0000"));

    // Typed over, and typed back to what it shows, while the other program
    // changes it again.
    click(phone);
    key(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("+1 666 000"));
    ASSERT_TRUE(otherProgramSetsPhone("+1 777 0000"));
    (void)follow();
    type(QStringLiteral("0"));
    ASSERT_EQ(phone->text(), QStringLiteral("+1 666 0000"));
    click(bubble->doneButton());
    ASSERT_TRUE(waitFor([&] { return !bubble || !bubble->isVisible(); }));
    showAndActivate(window);
    key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return !asked.isEmpty(); })) << "the save said nothing of the other program's phone";
    EXPECT_TRUE(asked.first().contains(QStringLiteral("could not be saved"))) << asked.first().toStdString();
    settle();
    EXPECT_EQ(column(path, "SELECT phone FROM Client WHERE z_pk = " + clientKey),
              QStringList{QStringLiteral("+1 777 0000")});
}

// A rate being typed when another program changes the file's tables: Ctrl+S
// reads the file again whole, and the reading takes long enough (held open
// here, as a file of 100,000 invoices holds it) for its panel to come up
// over the window, which then is no longer the active one when the screens
// are filled again. Keys typed while the panel shows (into the window that
// has the keyboard then, the panel) and after it went land after what was
// typed, in the order typed: the field comes back with its text and caret,
// not with its text selected for the next key to replace.
TEST_F(FollowInPlaceJourney, ARateBeingTypedKeepsItsCaretThroughAWholeReadingUnderItsPanel)
{
    QVItem *line = openInvoiceWithAMaterial();
    ASSERT_NE(line, nullptr) << "the sample has an invoice with a material";
    const QString path = document->filePath();
    showAndActivate(window);
    const qint64 lineKey = line->objectID().key();
    QPointer<QLineEdit> rate = rateOf(lineKey);
    ASSERT_NE(rate, nullptr);
    click(rate->parentWidget());
    key(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("11"));
    ASSERT_EQ(rate->text(), QStringLiteral("11"));

    // The reading is held until its panel has shown and a key was typed
    // meanwhile (or for five seconds at most).
    std::atomic<bool> released{false};
    const auto ungate = holdStoreWork(released);
    bool panelShown = false;
    QTimer whilePanel;
    whilePanel.setInterval(20);
    QObject::connect(&whilePanel, &QTimer::timeout, [&] {
        auto *panel = qobject_cast<QProgressDialog *>(platform::StoreWorkPanel::shownPanel());
        if (!panel || !panel->isVisible() || panelShown)
            return;
        panelShown = true;
        // Typed as the user does, into the window that has the keyboard.
        QWindow *keyboard = handleOf(panel);
        QTest::keyClick(keyboard, '2');
        QTest::keyClick(keyboard, '3');
        released = true;
    });
    ASSERT_TRUE(commitElsewhere(path, "CREATE INDEX outsideIndex ON Item(quantity)"));
    const quint64 readWhole = document->readAgainWhole();
    whilePanel.start();
    key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return document->readAgainWhole() > readWhole; }, 10000)) << "the file was not read again";
    whilePanel.stop();
    released = true;
    EXPECT_TRUE(panelShown) << "the reading's panel never showed";
    // The window comes to the front again, as the desktop gives it back.
    showAndActivate(window);
    rate = rateOf(lineKey);
    ASSERT_NE(rate, nullptr);
    ASSERT_EQ(QApplication::focusWidget(), rate.data()) << "the keyboard left the rate";
    // The keys typed under the panel landed after the typing, and so does
    // the next.
    ASSERT_TRUE(waitFor([&] { return rate && rate->text().size() >= 4; }, 3000))
        << "the keys typed under the panel were lost: " << (rate ? rate->text().toStdString() : std::string());
    type(QStringLiteral("4"));
    ASSERT_NE(rate, nullptr);
    EXPECT_EQ(rate->text(), QStringLiteral("11234")) << "the typing was replaced or its keys reordered";
    EXPECT_EQ(rate->cursorPosition(), 5);
    EXPECT_FALSE(rate->hasSelectedText());
    EXPECT_TRUE(asked.isEmpty()) << asked.join(u'\n').toStdString();
}

// The typing saved, the rate still holding the caret, another program changes
// the file's tables: the window's own watch reads the file again whole, with
// its panel up after a moment (held open here, as a file of 100,000 invoices
// holds it). Keys typed while the file is read, before its panel shows and
// while it shows, a save among them, land in the rate in the order typed:
// the save takes what was typed before it, the rate keeps its text and
// caret, and nothing is asked. Before, a key typed before the panel showed
// came back in the rate, but as typing nobody had begun: the next save threw
// it away and showed the value of before, selected.
TEST_F(FollowInPlaceJourney, KeysTypedWhileTheFileIsReadAgainLandInOrderAndSaveWhatIsTyped)
{
    QVItem *line = openInvoiceWithAMaterial();
    ASSERT_NE(line, nullptr) << "the sample has an invoice with a material";
    const QString path = document->filePath();
    const qint64 lineKey = line->objectID().key();
    const QByteArray priceInFile = "SELECT price FROM Item WHERE z_pk = " + QByteArray::number(lineKey);
    using Key = std::pair<Qt::Key, Qt::KeyboardModifiers>;
    const Key two{Qt::Key_2, Qt::NoModifier};
    const Key three{Qt::Key_3, Qt::NoModifier};
    const Key save{Qt::Key_S, Qt::ControlModifier};
    struct Case {
        const char *name;
        // Typed as the reading starts, before its panel shows; under the
        // panel; after it went.
        QList<Key> before;
        QList<Key> under;
        QList<Key> after;
        QString field;
        QString file;
    };
    const Case cases[] = {
        {"2 before the panel, Ctrl+S after it", {two}, {}, {save}, QStringLiteral("112"), QStringLiteral("112")},
        {"2, Ctrl+S before the panel", {two, save}, {}, {}, QStringLiteral("112"), QStringLiteral("112")},
        {"2, Ctrl+S under the panel", {}, {two, save}, {}, QStringLiteral("112"), QStringLiteral("112")},
        {"Ctrl+S, 2 under the panel", {}, {save, two}, {}, QStringLiteral("112"), QStringLiteral("11")},
        {"3 before, 3, Ctrl+S, 2 under the panel", {three}, {three, save, two}, {}, QStringLiteral("11332"),
         QStringLiteral("1133")},
    };
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        showAndActivate(window);
        QPointer<QLineEdit> rate = rateOf(lineKey);
        ASSERT_NE(rate, nullptr);
        click(rate->parentWidget());
        key(Qt::Key_A, Qt::ControlModifier);
        type(QStringLiteral("11"));
        key(Qt::Key_S, Qt::ControlModifier);
        ASSERT_TRUE(waitFor([&] { return column(path, priceInFile) == QStringList{QStringLiteral("11")}; }))
            << "the typing was not saved: " << column(path, priceInFile).join(u',').toStdString();
        rate = rateOf(lineKey);
        ASSERT_TRUE(rate && QApplication::focusWidget() == rate.data()) << "the save took the keyboard from the rate";

        // The reading is held until the keys under its panel were typed (or
        // for five seconds at most).
        std::atomic<bool> reading{false};
        std::atomic<bool> released{false};
        const auto ungate = holdStoreWork(released, &reading);
        bool typedBefore = false;
        bool typedUnder = false;
        bool panelBeforeKeys = false;
        QTimer whileReading;
        whileReading.setInterval(5);
        QObject::connect(&whileReading, &QTimer::timeout, [&] {
            if (!reading.load())
                return;
            auto *panel = qobject_cast<QProgressDialog *>(platform::StoreWorkPanel::shownPanel());
            const bool shown = panel && panel->isVisible();
            if (!typedBefore) {
                typedBefore = true;
                panelBeforeKeys = shown && !c.before.isEmpty();
                // Into the window the user was typing in, as the panel has
                // not come up yet.
                for (const Key &k : c.before)
                    QTest::keyClick(handleOf(window), k.first, k.second);
            }
            if (!shown || typedUnder)
                return;
            typedUnder = true;
            // Into the window that has the keyboard now, the panel.
            for (const Key &k : c.under)
                QTest::keyClick(handleOf(panel), k.first, k.second);
            released = true;
        });
        const quint64 readWhole = document->readAgainWhole();
        ASSERT_TRUE(
            commitElsewhere(path, "CREATE INDEX outsideIndex" + QByteArray::number(++round) + " ON Item(quantity)"));
        whileReading.start();
        document->setWatchInterval(1);
        const bool read = waitFor([&] { return document->readAgainWhole() > readWhole && typedUnder; }, 10000);
        document->setWatchInterval(0);
        whileReading.stop();
        released = true;
        ASSERT_TRUE(read) << "the file was not read again, or its panel never showed";
        ASSERT_FALSE(panelBeforeKeys) << "the panel showed before the first keys could be typed";
        // The window comes to the front again, as the desktop gives it back.
        showAndActivate(window);
        for (const Key &k : c.after)
            key(k.first, k.second);
        const bool landed = waitFor(
            [&] {
                rate = rateOf(lineKey);
                return rate && rate->text() == c.field && column(path, priceInFile) == QStringList{c.file};
            },
            5000);
        rate = rateOf(lineKey);
        ASSERT_NE(rate, nullptr);
        EXPECT_TRUE(landed) << "the rate holds " << rate->text().toStdString() << ", the file "
                            << column(path, priceInFile).join(u',').toStdString() << "; wanted "
                            << c.field.toStdString() << " and " << c.file.toStdString();
        EXPECT_EQ(QApplication::focusWidget(), rate.data()) << "the keyboard left the rate";
        EXPECT_EQ(rate->cursorPosition(), c.field.size());
        EXPECT_FALSE(rate->hasSelectedText());
        EXPECT_TRUE(asked.isEmpty()) << asked.join(u'\n').toStdString();
        // The typing ends before the next round.
        key(Qt::Key_Escape);
        asked.clear();
    }
}

// A project renamed by another program while the user is on its page, a
// line's quantity being typed: the window takes the commit and stays on the
// same project's page, which shows the new name, and the typing goes on in
// the line. Before, the Projects screen filled again left the page for the
// list, whichever way the user had come to the project; later still where
// the page was opened by Return on the project's tile, or by the Items
// button back from the project's invoices.
namespace {

enum class ProjectPageFrom { GridTile, GridReturn, ItemsButton, TableRow, SidebarRow };

struct ProjectPage {
    const char *name;
    ProjectPageFrom from;
};

void PrintTo(const ProjectPage &page, std::ostream *os)
{
    *os << page.name;
}

class FollowedRenameJourney : public FollowInPlaceJourney, public ::testing::WithParamInterface<ProjectPage> {
protected:
    // The Projects screen in the grid or the table, by a click on the
    // sidebar's row.
    QVProjectsController *showProjects(bool table)
    {
        QVDatabase *database = document->database();
        database->disableUndoRegistration();
        document->preferences()->setTableViewInProjects(table);
        database->enableUndoRegistration();
        QVGroupsOutlineView *sidebar = document->groupsController()->groups();
        const int row = sidebar->rowForItem(QVGroupsController::Item::group(QVGroupsController::ProjectsGroup));
        if (row < 0)
            return nullptr;
        click(sidebar, sidebar->widgetPointFromView(sidebar->rectOfRow(row).center()).toPoint());
        return document->projectsController();
    }

    // Opens the project's page as a user does.
    void openPage(QVProject *project)
    {
        QVGroupsController *groups = document->groupsController();
        switch (GetParam().from) {
        case ProjectPageFrom::GridTile:
        case ProjectPageFrom::GridReturn:
        case ProjectPageFrom::ItemsButton: {
            ASSERT_NE(showProjects(false), nullptr);
            QVProjectGridViewItem *tile = nullptr;
            for (QVProjectGridViewItem *candidate : viewsOf<QVProjectGridViewItem>(window))
                if (candidate->project() == project)
                    tile = candidate;
            ASSERT_NE(tile, nullptr) << "the grid shows the project";
            if (GetParam().from == ProjectPageFrom::GridReturn) {
                click(tile);
                key(Qt::Key_Return);
                return;
            }
            doubleClick(tile);
            if (GetParam().from == ProjectPageFrom::GridTile)
                return;
            // Its invoices by the bottom bar's button, and back to its
            // lines by the Items button.
            QVStatusBarController *bar = document->statusBarController();
            ASSERT_TRUE(bar && waitFor([&] { return bar->invoicesButton() && bar->invoicesButton()->isVisible(); }))
                << "the page shows no Invoices button";
            click(bar->invoicesButton());
            ASSERT_TRUE(waitFor([&] { return !document->projectsController()->isInProjectInfoView(); }))
                << "the Invoices button left the page";
            ASSERT_TRUE(waitFor([&] { return bar->inventoryButton() && bar->inventoryButton()->isVisible(); }))
                << "the project's invoices show no Items button";
            click(bar->inventoryButton());
            return;
        }
        case ProjectPageFrom::TableRow: {
            QVProjectsController *projects = showProjects(true);
            ASSERT_NE(projects, nullptr);
            platform::ViewTableView *rows = projects->tableView()->table();
            ASSERT_TRUE(waitFor([&] { return rows->numberOfRows() > 0; }));
            int row = 0;
            while (row < rows->numberOfRows() && projects->tableView()->projectAtRow(row) != project)
                ++row;
            ASSERT_LT(row, rows->numberOfRows()) << "the table shows the project";
            doubleClick(rows, rows->widgetPointFromView(rows->rectOfRow(row).center()).toPoint());
            return;
        }
        case ProjectPageFrom::SidebarRow: {
            QVGroupsOutlineView *sidebar = groups->groups();
            sidebar->expandItem(QVGroupsController::Item::group(QVGroupsController::ProjectsGroup));
            settle();
            const int row = sidebar->rowForItem(QVGroupsController::Item::forProject(project));
            ASSERT_GE(row, 0) << "the sidebar lists the project";
            click(sidebar, sidebar->widgetPointFromView(sidebar->rectOfRow(row).center()).toPoint());
            return;
        }
        }
    }
};

TEST_P(FollowedRenameJourney, AProjectRenamedElsewhereKeepsItsPageAndTheTypingOnIt)
{
    document->setWatchInterval(0);
    QVProject *project = nullptr;
    QVItem *line = nullptr;
    for (QVProject *candidate : document->database()->getProjects())
        for (QVItem *item : candidate->items())
            if (!line && dynamic_cast<QVMaterial *>(item) && !item->invoice()
                && candidate->status().value_or(0) != QVProjectStatusClosed) {
                project = candidate;
                line = item;
            }
    ASSERT_NE(project, nullptr) << "the sample has an open project with a material not invoiced";
    ASSERT_NO_FATAL_FAILURE(openPage(project));
    QVProjectsController *projects = document->projectsController();
    ASSERT_TRUE(waitFor([&] { return projects->isInProjectInfoView() && projects->infoProject() == project; }))
        << "the project's page opens";
    const auto quantity = [&]() -> QLineEdit * {
        for (QVProjectViewItem *row : viewsOf<QVProjectViewItem>(window))
            if (row->item() == line && row->quantity())
                return row->quantity()->field()->findChild<QLineEdit *>();
        return nullptr;
    };
    QPointer<QLineEdit> typing = quantity();
    ASSERT_NE(typing, nullptr) << "the page lists the line";
    click(typing);
    key(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("73"));
    ASSERT_EQ(typing->text(), QStringLiteral("73"));
    // Saved under the user's hands, the typing goes on in the field: the
    // window takes other programs' commits again.
    key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return !document->isDocumentEdited(); })) << "the save did not end";
    ASSERT_EQ(QApplication::focusWidget(), typing.data());
    const int caret = typing->cursorPosition();

    const quint64 followed = document->followedInPlace();
    ASSERT_TRUE(commitElsewhere(document->filePath(),
                                "UPDATE Project SET name = 'Renamed elsewhere', z_opt = z_opt + 1 WHERE z_pk = "
                                    + QByteArray::number(project->objectID().key())));
    document->setWatchInterval(1);
    const bool tookIt = waitFor([&] { return document->followedInPlace() > followed; }, 10000);
    document->setWatchInterval(0);
    settle();
    ASSERT_TRUE(tookIt) << "the commit was not followed";
    ASSERT_EQ(project->name(), QStringLiteral("Renamed elsewhere"));

    EXPECT_TRUE(projects->isInProjectInfoView()) << "the window left the project's page";
    EXPECT_EQ(projects->infoProject(), project) << "the page shows another project";
    QVProjectInfoTopView *top = projects->topView();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->projectNameField()->field()->text(), QStringLiteral("Renamed elsewhere"))
        << "the page shows the name from before";
    typing = quantity();
    ASSERT_NE(typing, nullptr) << "the line went from the page";
    EXPECT_EQ(QApplication::focusWidget(), typing.data()) << "the keyboard left the line's quantity";
    EXPECT_EQ(typing->text(), QStringLiteral("73")) << "the typing was lost";
    EXPECT_EQ(typing->cursorPosition(), caret) << "the caret moved";
    EXPECT_TRUE(asked.isEmpty()) << asked.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Ways, FollowedRenameJourney,
                         ::testing::Values(ProjectPage{"GridTile", ProjectPageFrom::GridTile},
                                           ProjectPage{"GridReturn", ProjectPageFrom::GridReturn},
                                           ProjectPage{"ItemsButton", ProjectPageFrom::ItemsButton},
                                           ProjectPage{"TableRow", ProjectPageFrom::TableRow},
                                           ProjectPage{"SidebarRow", ProjectPageFrom::SidebarRow}),
                         [](const ::testing::TestParamInfo<ProjectPage> &info) { return std::string(info.param.name); });


} // namespace

// The lists whose rows are editors (the catalogue, a project's lines, an
// invoice's lines), walked by Tab from a field of the first row past its
// last control: the row the keyboard goes into is selected, and it alone
// draws its fields as fields. Before, the keyboard went on into the next
// row while the row left stayed selected, drawing its fields though nobody
// edited it.
TEST_F(FollowInPlaceJourney, TabPastARowsLastControlTakesTheSelectionAndTheFieldsWithIt)
{
    QVInvoice *invoice = nullptr;
    for (QVInvoice *candidate : document->database()->getInvoices())
        if (!invoice && candidate->items().size() >= 2)
            invoice = candidate;
    QVProject *project = nullptr;
    for (QVProject *candidate : document->database()->getProjects()) {
        qsizetype open = 0;
        for (QVItem *item : candidate->items())
            open += item->invoice() ? 0 : 1;
        if (!project && open >= 2 && candidate->status().value_or(0) != QVProjectStatusClosed)
            project = candidate;
    }
    ASSERT_TRUE(invoice && project) << "the sample has an invoice and an open project of two lines";
    document->setWatchInterval(0);
    const struct {
        const char *name;
        std::function<void()> show;
    } lists[] = {
        {"the catalogue", [&] { document->groupsController()->selectInventory(); }},
        {"a project's lines",
         [&] {
             document->groupsController()->selectProjects();
             document->projectsController()->switchToProjectInfoView(project);
         }},
        {"an invoice's lines",
         [&] {
             document->groupsController()->selectInvoices();
             document->invoicesController()->switchToInvoiceInfoView(invoice);
         }},
    };
    for (const auto &list : lists) {
        SCOPED_TRACE(list.name);
        list.show();
        showAndActivate(window);
        ASSERT_TRUE(waitFor([&] { return editableRowsShown().size() >= 2; })) << "the list shows fewer than 2 rows";
        const QPointer<QWidget> first = editableRowsShown().constFirst();
        QVTextField *name = nullptr;
        for (QVTextField *field : first->findChildren<QVTextField *>())
            if (!name && field->isVisible() && field->width() > 60)
                name = field;
        ASSERT_NE(name, nullptr);
        click(name, QPoint(8, name->height() / 2));
        // The mouse away from the rows: only the keyboard picks them.
        QTest::mouseMove(handleOf(window), QPoint(1, 1));
        ASSERT_TRUE(waitFor([&] { return first && first->isAncestorOf(QApplication::focusWidget()); }))
            << "the first row's field does not hold the keyboard";
        for (int tabs = 0; tabs < 20 && first && first->isAncestorOf(QApplication::focusWidget()); ++tabs)
            key(Qt::Key_Tab);
        settle();

        const QList<QWidget *> rows = editableRowsShown();
        const auto [keyboard, drawingFields] = keyboardAndFieldRows(rows);
        EXPECT_EQ(keyboard, QStringLiteral("1")) << "Tab past the first row did not go into the second";
        EXPECT_EQ(drawingFields, keyboard.isEmpty() ? QStringList() : QStringList{keyboard})
            << "rows drawing their fields as fields (of " << rows.size() << "; the keyboard is in row "
            << keyboard.toStdString() << ")";
        // Away from the list before the next one shows.
        key(Qt::Key_Escape);
    }
}

// Revert, chosen while a line of one of the editable lists is being typed
// into, lets go of the typing and shows the file's lines. A row draws its
// fields as fields only while the user edits it: the line typed into stays
// the one being edited, and a line added since the last save goes with the
// revert without the keyboard falling into a row nobody edits (the window
// moving the keyboard off a control that went is no move of the user's).
TEST_F(FollowInPlaceJourney, AfterRevertOnlyTheRowTheUserEditsDrawsItsFields)
{
    QVInvoice *invoice = nullptr;
    for (QVInvoice *candidate : document->database()->getInvoices())
        if (!invoice && candidate->items().size() >= 2)
            invoice = candidate;
    QVProject *project = nullptr;
    for (QVProject *candidate : document->database()->getProjects()) {
        qsizetype open = 0;
        for (QVItem *item : candidate->items())
            open += item->invoice() ? 0 : 1;
        if (!project && open >= 2 && candidate->status().value_or(0) != QVProjectStatusClosed)
            project = candidate;
    }
    ASSERT_TRUE(invoice && project) << "the sample has an invoice and an open project of two lines";
    const QString invoiceNumber = invoice->identification();
    const QString projectName = project->name();
    document->setWatchInterval(0);
    const auto rowsShown = [this]() {
        QList<QWidget *> rows;
        for (QVInvoiceViewItem *row : viewsOf<QVInvoiceViewItem>(window))
            if (row->item())
                rows.append(row);
        for (QVEditableRowItem *row : viewsOf<QVEditableRowItem>(window)) {
            auto *line = qobject_cast<QVProjectViewItem *>(row);
            if (row->rowObject() && !(line && line->item() && line->item()->invoice()))
                rows.append(row);
        }
        std::sort(rows.begin(), rows.end(), [](QWidget *a, QWidget *b) {
            return a->mapToGlobal(QPoint(0, 0)).y() < b->mapToGlobal(QPoint(0, 0)).y();
        });
        return rows;
    };
    // Which rows hold the keyboard, and which draw their fields as fields.
    const auto rowsEditing = [&](QStringList &keyboard, QStringList &drawingFields) {
        QWidget *focus = QApplication::focusWidget();
        const QList<QWidget *> rows = rowsShown();
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (focus && (rows.at(i) == focus || rows.at(i)->isAncestorOf(focus)))
                keyboard.append(QString::number(i));
            for (QVTextField *field : rows.at(i)->findChildren<QVTextField *>())
                if (field->isVisible() && field->showBorder()) {
                    drawingFields.append(QString::number(i));
                    break;
                }
        }
    };
    const auto revert = [&] {
        // As the Revert of the question about the file does.
        const platform::InPlaceEditor::LettingGoOfTyping lettingGo;
        platform::StoreError error;
        EXPECT_TRUE(document->revertToContentsOfUrl(document->fileUrl(), &error)) << error.message().toStdString();
        settle();
        wait(200);
        settle();
    };
    // The objects are new after each revert: found again by number and name.
    const struct {
        const char *name;
        std::function<void()> show;
        bool addsLine; // Click to add makes a line at once (the catalogue asks its kind first)
    } lists[] = {
        {"the catalogue", [&] { document->groupsController()->selectInventory(); }, false},
        {"a project's lines",
         [&] {
             document->groupsController()->selectProjects();
             for (QVProject *candidate : document->database()->getProjects())
                 if (candidate->name() == projectName)
                     document->projectsController()->switchToProjectInfoView(candidate);
         },
         true},
        {"an invoice's lines",
         [&] {
             document->groupsController()->selectInvoices();
             for (QVInvoice *candidate : document->database()->getInvoices())
                 if (candidate->identification() == invoiceNumber)
                     document->invoicesController()->switchToInvoiceInfoView(candidate);
         },
         true},
    };
    for (const auto &list : lists) {
        SCOPED_TRACE(list.name);
        list.show();
        showAndActivate(window);
        ASSERT_TRUE(waitFor([&] { return rowsShown().size() >= 2; })) << "the list shows fewer than 2 rows";
        const int saved = int(rowsShown().size());
        QStringList keyboard, drawingFields;

        // A line added since the save, being typed into.
        if (list.addsLine) {
            QVTableRowAdd *addRow = firstView<QVTableRowAdd>(window);
            ASSERT_NE(addRow, nullptr) << "\"Click to add new item\" shows";
            click(addRow);
            // The new line's first field takes the keyboard.
            ASSERT_TRUE(waitFor([&] { return qobject_cast<QLineEdit *>(QApplication::focusWidget()) != nullptr; }))
                << "Click to add gave no field the keyboard";
            QTest::mouseMove(handleOf(window), QPoint(1, 1));
            type(QStringLiteral("Zed"));
            revert();
            ASSERT_TRUE(waitFor([&] { return int(rowsShown().size()) == saved; })) << "the added line is still shown";
            rowsEditing(keyboard, drawingFields);
            EXPECT_EQ(drawingFields, QStringList()) << "rows nobody edits draw their fields as fields after Revert (of "
                                                    << saved << "; the keyboard is in "
                                                    << keyboard.join(u',').toStdString() << ")";
            EXPECT_EQ(keyboard, QStringList()) << "the keyboard fell into a row nobody edits";
        }

        // The first line, being typed into: it stays the one being edited.
        list.show();
        settle();
        ASSERT_TRUE(waitFor([&] { return rowsShown().size() >= 2; })) << "the list shows fewer than 2 rows";
        const QPointer<QWidget> first = rowsShown().constFirst();
        QVTextField *name = nullptr;
        for (QVTextField *field : first->findChildren<QVTextField *>())
            if (!name && field->isVisible() && field->width() > 60)
                name = field;
        ASSERT_NE(name, nullptr);
        click(name, QPoint(8, name->height() / 2));
        QTest::mouseMove(handleOf(window), QPoint(1, 1));
        ASSERT_TRUE(waitFor([&] { return first && first->isAncestorOf(QApplication::focusWidget()); }))
            << "the first row's field does not hold the keyboard";
        type(QStringLiteral("Z"));
        revert();
        keyboard.clear();
        drawingFields.clear();
        rowsEditing(keyboard, drawingFields);
        EXPECT_EQ(drawingFields, keyboard) << "rows drawing their fields as fields after Revert (the keyboard is in "
                                           << keyboard.join(u',').toStdString() << ")";
        key(Qt::Key_Escape);
    }
}
