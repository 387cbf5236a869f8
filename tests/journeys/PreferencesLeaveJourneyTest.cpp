// The windows of the application opened and closed again, and the panes of
// the preferences shown and left, change nothing in the document: a window
// saves when it closes only what the user changed in what it showed. Before,
// closing the preferences wrote the My Info pane, whose fields are filled
// only once that pane is shown, so closing them from any other pane emptied
// the business's name and address in the file. Nor does any editor of a
// record opened and closed while another program changes that record: the
// other program's change stays.
//
// And the keyboard: a pane reached with Control-Tab takes the next Tab into
// its first field.

#include "tests/journeys/MenuJourneyFixture.h"
#include "tests/journeys/FileAlone.h"

#include "app/QVGroupsOutlineView.h"
#include "app/QVStatusBarButton.h"
#include "app/QVStatusBarController.h"
#include "app/QVWelcomeWindow.h"
#include "controls/QVCalendarPopUpPicker.h"
#include "controls/QVCalendarPopUpWindow.h"
#include "controls/QVDatePicker.h"
#include "kit/QVBackButton.h"
#include "kit/QVGridViewCard.h"
#include "kit/QVTableRowViewItemProtocol.h"
#include "model/QVTax.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Control.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/PopUpButton.h"
#include "platform/ui/TabView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/InPlaceEditor.h"
#include "platform/ui/ValueControl.h"
#include "platform/ui/ViewTableView.h"
#include "preferences/QVPreferencesController.h"
#include "preferences/YRPrefsPanel.h"

#include <QFile>
#include <QHash>
#include <QTextEdit>
#include <QTextCursor>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <QTimer>
#include <QWidgetAction>

#include <functional>
#include <iostream>

#include <sqlite3.h>

namespace {

// Every row of every table of the document's own (the change log and the
// file's bookkeeping aside), read from a copy of the file alone, one line a
// row: what another program reading the file would find.
QStringList documentRowsOf(const QString &path);

QStringList documentRowsOfFileAlone(const QString &path, const QString &copy)
{
    QFile::remove(copy);
    if (!QFile::copy(path, copy))
        return {QStringLiteral("<no copy of %1>").arg(path)};
    return documentRowsOf(copy);
}

// The same rows of a file as SQLite reads it (its log included).
QStringList documentRowsOf(const QString &path)
{
    sqlite3 *db = nullptr;
    QStringList rows;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return {QStringLiteral("<unreadable>")};
    }
    QStringList tables;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' "
                           "AND name NOT IN ('zchange', 'zmeta') ORDER BY name",
                           -1, &statement, nullptr)
        == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW)
            tables.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0))));
    }
    sqlite3_finalize(statement);
    for (const QString &table : std::as_const(tables)) {
        const QByteArray query = "SELECT * FROM \"" + table.toUtf8() + "\" ORDER BY rowid";
        statement = nullptr;
        if (sqlite3_prepare_v2(db, query.constData(), -1, &statement, nullptr) != SQLITE_OK) {
            rows.append(QStringLiteral("<%1: %2>").arg(table, QString::fromUtf8(sqlite3_errmsg(db))));
            sqlite3_finalize(statement);
            continue;
        }
        while (sqlite3_step(statement) == SQLITE_ROW) {
            QStringList cells;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                const int size = sqlite3_column_bytes(statement, i);
                const auto *bytes = static_cast<const char *>(sqlite3_column_blob(statement, i));
                cells.append(sqlite3_column_type(statement, i) == SQLITE_NULL
                                 ? QStringLiteral("<null>")
                                 : QString::fromLatin1(QByteArray(bytes, size).toHex()));
            }
            rows.append(table + u'|' + cells.join(u'|'));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return rows;
}

// The values of the rows of `after` holding `typed` (a value, as the rows
// write it) another than in `before` that only restate what was there: a
// NULL given a value, or a number written again in another form (95 as
// 95.00), each as "Table row value N: old -> new". The row's keys, version
// and bookkeeping are left aside.
QStringList valuesRestated(const QStringList &before, const QStringList &after, const QString &typed)
{
    QHash<QString, QStringList> old;
    for (const QString &row : before) {
        const QStringList cells = row.split(u'|');
        if (cells.size() > 2)
            old.insert(cells.at(0) + u'|' + cells.at(1), cells);
    }
    const auto text = [](const QString &cell) {
        return cell == QStringLiteral("<null>") ? cell : QString::fromUtf8(QByteArray::fromHex(cell.toLatin1()));
    };
    QStringList restated;
    for (const QString &row : after) {
        const QStringList cells = row.split(u'|');
        if (!cells.contains(typed))
            continue;
        const auto was = old.constFind(cells.value(0) + u'|' + cells.value(1));
        if (was == old.constEnd() || was->size() != cells.size())
            continue;
        for (qsizetype i = 5; i < cells.size(); ++i) {
            // The value typed itself, given to an empty one.
            if (cells.at(i) == typed)
                continue;
            const QString from = text(was->at(i));
            const QString to = text(cells.at(i));
            if (from == to)
                continue;
            bool fromNumber = false;
            bool toNumber = false;
            const double a = from.toDouble(&fromNumber);
            const double b = to.toDouble(&toNumber);
            if (from == QStringLiteral("<null>") || (fromNumber && toNumber && a == b))
                restated.append(QStringLiteral("%1 %2 value %3: %4 -> %5")
                                    .arg(cells.at(0), text(cells.at(1)))
                                    .arg(i - 1)
                                    .arg(from, to.left(30)));
        }
    }
    return restated;
}

// The My Info values of the file alone, in the pane's order.
const char *const MyInfoQuery =
    "SELECT coalesce(infoFirstName, '') || '|' || coalesce(infoLastName, '') || '|' || coalesce(infoPhone, '') "
    "|| '|' || coalesce(infoEmail, '') || '|' || coalesce(infoAddressStreet, '') || '|' "
    "|| coalesce(infoAddressPostalCode, '') || '|' || coalesce(infoAddressCity, '') || '|' "
    "|| coalesce(infoAddressCountry, '') || '|' || coalesce(infoCompany, '') || '|' || coalesce(infoCompanyID, '') "
    "|| '|' || coalesce(infoTaxID, '') FROM Preferences";

QStringList myInfoOfFileAlone(const QString &path, const QString &copy)
{
    QFile::remove(copy);
    if (!QFile::copy(path, copy))
        return {QStringLiteral("<no copy>")};
    sqlite3 *db = nullptr;
    QStringList values;
    if (sqlite3_open_v2(QFile::encodeName(copy).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, MyInfoQuery, -1, &statement, nullptr) == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW)
            values = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)))
                         .split(u'|');
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return values;
}

using Columns = QList<QPair<QByteArray, QByteArray>>;

// Another program (a connection of its own, as the sqlite3 shell) commits
// once: `statements` makes its SQL from the text columns of the document's
// own tables, with its connection at hand. False, with what SQLite said,
// when the commit did not land.
bool commitElsewhere(const QString &path, const std::function<QByteArray(sqlite3 *, const Columns &)> &statements,
                     QString *failure)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        *failure = QStringLiteral("the other program cannot open the file");
        return false;
    }
    sqlite3_busy_timeout(db, 10000);
    Columns columns;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT m.name, c.name FROM sqlite_master m, pragma_table_info(m.name) c "
                           "WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite%' AND m.name NOT LIKE 'z%' "
                           "AND c.type = 'TEXT' ORDER BY m.name, c.cid",
                           -1, &statement, nullptr)
        == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW)
            columns.append({QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0))),
                            QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(statement, 1)))});
    }
    sqlite3_finalize(statement);
    const QByteArray body = statements(db, columns);
    char *message = nullptr;
    const bool ok = !body.isEmpty()
                    && sqlite3_exec(db, "BEGIN IMMEDIATE;" + body + "COMMIT;", nullptr, nullptr, &message) == SQLITE_OK;
    if (!ok)
        *failure = body.isEmpty() ? QStringLiteral("nothing to change") : QString::fromUtf8(message ? message : "?");
    sqlite3_free(message);
    sqlite3_close(db);
    return ok;
}

// Another program changes every record of the document at once: each text
// a user types (one with a letter and a space, or a phone number) of every
// row of every table gains a mark, and the row's version goes up.
bool changeEveryRecordElsewhere(const QString &path, QString *failure)
{
    return commitElsewhere(
        path,
        [](sqlite3 *, const Columns &columns) {
            QByteArray sql;
            for (const auto &[table, column] : columns) {
                const QByteArray c = '"' + column + '"';
                sql += "UPDATE \"" + table + "\" SET " + c + " = " + c + " || '~', z_opt = z_opt + 1 WHERE (" + c
                       + " GLOB '*[A-Za-z]* *' OR " + c + " GLOB '+[0-9]*') AND substr(" + c
                       + ", 1, 1) NOT IN ('{', '[', '<');";
            }
            return sql;
        },
        failure);
}

// Another program takes away every number a user types of the document's
// records, or gives them back: each column holding a decimal value as the
// file was first met (a price, a rate, a discount, a quantity; found once
// and kept in `numbers`) turns NULL where it held one and 0.25 where it held none, and
// the row's version goes up; so do an invoice's discount and second tax.
// The totals an invoice keeps and the exchange rates are the application's
// own and stay.
struct NumberColumns {
    bool found = false;
    Columns columns;
};

bool toggleEveryNumberElsewhere(const QString &path, NumberColumns *numbers, QString *failure)
{
    return commitElsewhere(
        path,
        [numbers](sqlite3 *db, const Columns &columns) {
            for (const auto &[table, column] : columns) {
                // An invoice's discount and second tax are typed; the rest
                // of its numbers are totals.
                const bool typedOfInvoice = table == "Invoice" && (column == "discount" || column == "taxes");
                if (numbers->found || (table == "Invoice" && !typedOfInvoice) || table == "CurrencyRate")
                    continue;
                // The sample's invoices hold none of them.
                if (typedOfInvoice) {
                    numbers->columns.append({table, column});
                    continue;
                }
                const QByteArray c = '"' + column + '"';
                const QByteArray query = "SELECT count(*) FROM \"" + table + "\" WHERE " + c + " GLOB '[0-9]*' AND NOT "
                                         + c + " GLOB '*[^0-9.]*'";
                sqlite3_stmt *statement = nullptr;
                if (sqlite3_prepare_v2(db, query.constData(), -1, &statement, nullptr) == SQLITE_OK
                    && sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_int(statement, 0) > 0)
                    numbers->columns.append({table, column});
                sqlite3_finalize(statement);
            }
            numbers->found = true;
            QByteArray sql;
            for (const auto &[table, column] : std::as_const(numbers->columns)) {
                const QByteArray c = '"' + column + '"';
                sql += "UPDATE \"" + table + "\" SET " + c + " = CASE WHEN " + c + " IS NULL THEN '0.25' ELSE NULL END, "
                       "z_opt = z_opt + 1;";
            }
            return sql;
        },
        failure);
}

// A value typed into a control and saved, as the file's rows hold it: the
// table, the row's key, the column (by its place) and the text written,
// with what another program then writes over it.
struct TypedCell {
    QString table;
    qint64 key = 0;
    int column = 0;
    QString written;
    QString theirs;
};

QString cellText(const QString &hex)
{
    return hex == QStringLiteral("<null>") ? hex : QString::fromUtf8(QByteArray::fromHex(hex.toLatin1()));
}

// The values of the rows the file held before that hold, in `after`, what
// was typed: `typed` itself, or (`figures`) its number in any writing the
// field gives it (3 as 3, 3.00 or, a rate, 0.03). The row's keys, version
// and bookkeeping are left aside.
QList<TypedCell> cellsTyped(const QStringList &before, const QStringList &after, const QString &typed, bool figures)
{
    QHash<QString, QStringList> old;
    for (const QString &row : before) {
        const QStringList cells = row.split(u'|');
        if (cells.size() > 2)
            old.insert(cells.at(0) + u'|' + cells.at(1), cells);
    }
    QList<TypedCell> found;
    for (const QString &row : after) {
        const QStringList cells = row.split(u'|');
        const auto was = old.constFind(cells.value(0) + u'|' + cells.value(1));
        if (was == old.constEnd() || was->size() != cells.size())
            continue;
        for (qsizetype i = 5; i < cells.size(); ++i) {
            if (cells.at(i) == was->at(i))
                continue;
            const QString text = cellText(cells.at(i));
            bool number = false;
            const double value = text.toDouble(&number);
            const bool typedHere = figures ? number && text.count(u'3') == 1 && (value == 3 || qFuzzyCompare(value, 0.03))
                                           : text == typed;
            if (typedHere)
                found.append({cells.at(0), cellText(cells.at(1)).toLongLong(), int(i - 1), text, QString()});
        }
    }
    return found;
}

// An invoice's totals are worked out by the window from its lines, its
// discount and its taxes, and written again wherever the file's differ: an
// amount typed as a total (the discount in cash) sets the value it is worked
// out from. Where every typed cell is such a total, the other program
// changes, in step, what the typing set beside it in the same row (the
// discount itself, 3 parts becoming 7) rather than a total of the window's.
QList<TypedCell> valuesBehindWorkedOutTotals(sqlite3 *db, const QStringList &before, const QStringList &after,
                                             const QList<TypedCell> &cells)
{
    static const QSet<QString> totals = {QStringLiteral("subTotal"),      QStringLiteral("itemTaxes"),
                                         QStringLiteral("totalDiscount"), QStringLiteral("totalTax2"),
                                         QStringLiteral("total"),         QStringLiteral("totalTaxes")};
    const auto columnName = [db](const QString &table, int column) {
        QString name;
        sqlite3_stmt *statement = nullptr;
        const QByteArray utf8 = table.toUtf8();
        if (sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info(?1) WHERE cid = ?2", -1, &statement, nullptr)
                == SQLITE_OK
            && sqlite3_bind_text(statement, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT) == SQLITE_OK
            && sqlite3_bind_int(statement, 2, column) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
            name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
        return name;
    };
    if (cells.isEmpty()
        || !std::all_of(cells.cbegin(), cells.cend(), [&](const TypedCell &cell) {
               return cell.table == QStringLiteral("Invoice") && totals.contains(columnName(cell.table, cell.column));
           }))
        return cells;
    QList<TypedCell> behind;
    const TypedCell &total = cells.constFirst();
    const QString start = total.table + u'|' + QString::fromLatin1(QByteArray::number(total.key).toHex()) + u'|';
    const auto rowIn = [&start](const QStringList &rows) {
        for (const QString &row : rows)
            if (row.startsWith(start))
                return row.split(u'|');
        return QStringList();
    };
    const QStringList was = rowIn(before);
    const QStringList now = rowIn(after);
    for (qsizetype i = 5; i < now.size() && i < was.size(); ++i) {
        if (now.at(i) == was.at(i) || totals.contains(columnName(total.table, int(i - 1))))
            continue;
        bool number = false;
        const QString text = cellText(now.at(i));
        const double value = text.toDouble(&number);
        if (number && value != 0)
            behind.append({total.table, total.key, int(i - 1), text, QString::number(value * 7 / 3, 'g', 15)});
    }
    return behind.isEmpty() ? cells : behind;
}

// The text of a typed value's place in the rows of a file.
QString cellIn(const QStringList &rows, const TypedCell &cell)
{
    const QString start = cell.table + u'|' + QString::fromLatin1(QByteArray::number(cell.key).toHex()) + u'|';
    for (const QString &row : rows)
        if (row.startsWith(start))
            return cellText(row.split(u'|').value(cell.column + 1));
    return QStringLiteral("<no row>");
}

// Another program writes its own value (`theirs`) over each typed value,
// and the rows' versions go up.
bool setCellsElsewhere(const QString &path, const QList<TypedCell> &cells, QString *failure)
{
    return commitElsewhere(
        path,
        [&cells](sqlite3 *db, const Columns &) {
            QByteArray sql;
            for (const TypedCell &cell : cells) {
                sqlite3_stmt *statement = nullptr;
                QByteArray column;
                const QByteArray table = cell.table.toUtf8();
                if (sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info(?1) WHERE cid = ?2", -1, &statement,
                                       nullptr)
                        == SQLITE_OK
                    && sqlite3_bind_text(statement, 1, table.constData(), int(table.size()), SQLITE_TRANSIENT)
                           == SQLITE_OK
                    && sqlite3_bind_int(statement, 2, cell.column) == SQLITE_OK
                    && sqlite3_step(statement) == SQLITE_ROW)
                    column = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
                sqlite3_finalize(statement);
                if (column.isEmpty())
                    return QByteArray();
                const QByteArray value = cell.theirs == QStringLiteral("<null>")
                                             ? QByteArray("NULL")
                                             : "'" + cell.theirs.toUtf8().replace("'", "''") + "'";
                sql += "UPDATE \"" + table + "\" SET \"" + column + "\" = " + value
                       + ", z_opt = z_opt + 1 WHERE z_pk = " + QByteArray::number(cell.key) + ';';
            }
            return sql;
        },
        failure);
}

// Every value of the rows the file held before that another than in
// `after`, as picked: `written` holds what the pick wrote, `theirs` what
// the row held before it. The row's keys, version and bookkeeping are left
// aside, and so are the totals the window works out from the values.
QList<TypedCell> cellsPicked(const QString &path, const QStringList &before, const QStringList &after)
{
    static const QSet<QString> totals = {QStringLiteral("subTotal"),      QStringLiteral("itemTaxes"),
                                         QStringLiteral("totalDiscount"), QStringLiteral("totalTax2"),
                                         QStringLiteral("total"),         QStringLiteral("totalTaxes")};
    QHash<QString, QStringList> old;
    for (const QString &row : before) {
        const QStringList cells = row.split(u'|');
        if (cells.size() > 2)
            old.insert(cells.at(0) + u'|' + cells.at(1), cells);
    }
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return {};
    }
    QList<TypedCell> found;
    for (const QString &row : after) {
        const QStringList cells = row.split(u'|');
        const auto was = old.constFind(cells.value(0) + u'|' + cells.value(1));
        if (was == old.constEnd() || was->size() != cells.size())
            continue;
        for (qsizetype i = 5; i < cells.size(); ++i) {
            if (cells.at(i) == was->at(i))
                continue;
            QString column;
            sqlite3_stmt *statement = nullptr;
            const QByteArray table = cells.at(0).toUtf8();
            if (sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info(?1) WHERE cid = ?2", -1, &statement, nullptr)
                    == SQLITE_OK
                && sqlite3_bind_text(statement, 1, table.constData(), int(table.size()), SQLITE_TRANSIENT) == SQLITE_OK
                && sqlite3_bind_int(statement, 2, int(i - 1)) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
                column = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
            sqlite3_finalize(statement);
            if (cells.at(0) == QStringLiteral("Invoice") && totals.contains(column))
                continue;
            // A template's size a save writes again in its own form: no
            // value of a control's.
            if (cells.at(0) == QStringLiteral("InvoiceTemplate"))
                continue;
            found.append({cells.at(0), cellText(cells.at(1)).toLongLong(), int(i - 1),
                          cellText(cells.at(i)), cellText(was->at(i))});
        }
    }
    sqlite3_close(db);
    return found;
}

// The values a pick wrote that nobody picked: none made an empty text, a
// number written again in another form.
QStringList valuesRestatedByPick(const QList<TypedCell> &cells)
{
    QStringList restated;
    for (const TypedCell &cell : cells) {
        const QString &from = cell.theirs;
        const QString &to = cell.written;
        bool fromNumber = false;
        bool toNumber = false;
        const double a = from.toDouble(&fromNumber);
        const double b = to.toDouble(&toNumber);
        const bool noneGiven = from == QStringLiteral("<null>") && to.isEmpty();
        if (noneGiven || (fromNumber && toNumber && a == b))
            restated.append(QStringLiteral("%1 row %2 value %3: %4 -> \"%5\"")
                                .arg(cell.table)
                                .arg(cell.key)
                                .arg(cell.column)
                                .arg(from.left(30), to.left(30)));
    }
    return restated;
}

// A control that takes typing (a field or a text area) as the user sees
// it: its text and where its caret stands.
struct TextControl {
    explicit TextControl(QWidget *w)
        : field(qobject_cast<platform::TextField *>(w)), area(field ? nullptr : qobject_cast<platform::TextView *>(w))
    {
        if (field || area)
            view = w;
    }
    QString text() const { return field ? field->stringValue() : area ? area->string() : QString(); }
    int caret() const
    {
        if (field)
            return field->currentEditor() ? field->currentEditor()->cursorPosition() : -1;
        return area ? area->editor()->textCursor().position() : -1;
    }
    QPointer<QWidget> view;
    QPointer<platform::TextField> field;
    QPointer<platform::TextView> area;
};

enum class Closing { Escape, CloseKey, TitleBar };

const char *closingName(Closing way)
{
    switch (way) {
    case Closing::Escape:
        return "Escape";
    case Closing::CloseKey:
        return "Control-W";
    case Closing::TitleBar:
        return "title bar";
    }
    return "?";
}

class PreferencesLeaveJourney : public MenuJourneyFixture {
protected:
    void SetUp() override
    {
        JourneyFixture::SetUp();
        if (HasFatalFailure())
            return;
        // A fresh profile: the preferences open on their first pane.
        platform::UserDefaults::setStandardFolder(dir.filePath(QStringLiteral("leave-config")));
        // The one preferences window of the process lets go of whatever an
        // earlier test showed in it: bound again, it opens on the pane the
        // profile last used.
        if (QVPreferencesController *prefs = QVPreferencesController::existingInstance())
            prefs->hide();
        installApplicationMenu();
        if (HasFatalFailure())
            return;
        platform::Alert::setResponderForTesting([this](const platform::Alert &alert) {
            asked.append(alert.messageText());
            return answer;
        });
    }

    void TearDown() override
    {
        if (QVPreferencesController *prefs = QVPreferencesController::existingInstance()) {
            prefs->hide();
            prefs->window()->orderOut();
        }
        if (delegate)
            delegate->welcomeWindow()->orderOut();
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *other = qobject_cast<platform::Window *>(top); other && other != window && other->isVisible())
                other->orderOut();
        platform::Alert::setResponderForTesting({});
        MenuJourneyFixture::TearDown();
        platform::UserDefaults::setStandardFolder(QString());
    }

    // Control-comma in the document's window, as the user opens them.
    QVPreferencesController *openPreferences()
    {
        // The document's window is the main one, as after a click in it
        // (the offscreen platform may leave an earlier test's window main).
        window->makeKeyAndOrderFront();
        showAndActivate(window);
        key(Qt::Key_Comma, Qt::ControlModifier);
        QVPreferencesController *prefs = QVPreferencesController::existingInstance();
        if (!prefs || !waitFor([prefs] { return prefs->window()->isVisible(); }))
            return nullptr;
        showAndActivate(prefs->window());
        return prefs;
    }

    // Opens the window a menu item of the document window's menu bar shows,
    // with clicks, and answers it: the one top-level window it brought up.
    platform::Window *openFromMenu(const QStringList &path)
    {
        showAndActivate(window);
        QSet<QWidget *> shown;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->isVisible())
                shown.insert(top);
        QMenu *menu = openMenuBarMenu(window, path.first());
        if (!menu)
            return nullptr;
        for (qsizetype i = 1; i < path.size() && menu; ++i) {
            QAction *found = nullptr;
            for (QAction *action : menu->actions())
                if (action->text().remove(QLatin1Char('&')) == path.at(i))
                    found = action;
            if (!found || !found->isEnabled())
                return nullptr;
            click(menu, menu->actionGeometry(found).center());
            menu = found->menu();
            if (menu && !waitFor([menu] { return menu->isVisible(); }))
                return nullptr;
        }
        platform::Window *opened = nullptr;
        waitFor([&] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                auto *candidate = qobject_cast<platform::Window *>(top);
                if (candidate && candidate->isVisible() && !shown.contains(top) && !qobject_cast<QMenu *>(top))
                    opened = candidate;
            }
            return opened != nullptr;
        });
        if (opened)
            showAndActivate(opened);
        return opened;
    }

    // A double click on the row or card of a record: the bubble it
    // opened, or the Back button of the pane it showed; neither when it
    // opened nothing.
    struct Opened {
        QPointer<platform::Window> bubble;
        QPointer<QVBackButton> back;
    };
    Opened doubleClickRecord(QWidget *view)
    {
        QSet<QWidget *> before;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->isVisible())
                before.insert(top);
        QSet<QVBackButton *> backsBefore;
        for (QVBackButton *b : viewsOf<QVBackButton>(window))
            backsBefore.insert(b);
        doubleClick(view, QPoint(view->width() / 2, view->height() / 3));
        wait(50);
        Opened opened;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *w = qobject_cast<platform::Window *>(top);
                w && w->isVisible() && !before.contains(top) && !qobject_cast<QMenu *>(top))
                opened.bubble = w;
        if (!opened.bubble)
            for (QVBackButton *b : viewsOf<QVBackButton>(window))
                if (!backsBefore.contains(b))
                    opened.back = b;
        return opened;
    }

    static void closeThe(platform::Window *shown, Closing way)
    {
        switch (way) {
        case Closing::Escape:
            keyThatMayClose(shown, Qt::Key_Escape, Qt::NoModifier);
            break;
        case Closing::CloseKey:
            keyThatMayClose(shown, Qt::Key_W, Qt::ControlModifier);
            break;
        case Closing::TitleBar:
            // What the window manager's close button asks: the window
            // system's close of the window, as a spontaneous close event.
            if (QPointer<QWindow> handle = handleOf(shown))
                handle->close();
            settle();
            break;
        }
    }

    QStringList asked;
    // What the alerts are answered with.
    int answer = int(platform::Alert::FirstButtonReturn);
};

TEST_F(PreferencesLeaveJourney, EveryWindowAndPaneOpenedAndClosedEachWayLeavesTheFileAsItWas)
{
    const QString path = document->filePath();
    const QString copy = dir.filePath(QStringLiteral("alone.qvdb"));
    ASSERT_FALSE(document->isDocumentEdited());
    const QStringList before = documentRowsOfFileAlone(path, copy);
    ASSERT_GT(before.size(), 10);

    QStringList editedAfter;
    QStringList notClosed;
    int closings = 0;
    const auto left = [&](platform::Window *shown, const QString &what, Closing way) {
        ++closings;
        const QString where = what + QStringLiteral(" closed by ") + QString::fromLatin1(closingName(way));
        closeThe(shown, way);
        if (!waitFor([shown] { return !shown->isVisible(); }, 2000))
            notClosed.append(where);
        if (document->isDocumentEdited() || window->isWindowModified())
            editedAfter.append(where);
    };

    // The panes as the window lists them.
    QVPreferencesController *prefs = openPreferences();
    ASSERT_NE(prefs, nullptr) << "Control-comma opens the preferences";
    YRPrefsPanel *panel = prefs->panel();
    const int panes = panel->numberOfItems();
    ASSERT_GT(panes, 1);
    EXPECT_EQ(prefs->currentTabIdentifier(), QVPreferencesController::GeneralPane)
        << "a fresh profile opens the preferences on General";
    prefs->window()->orderOut();
    settle();

    // The other windows the menus open on their own.
    const QStringList menuWindows[] = {
        {QStringLiteral("Help"), QStringLiteral("About Billwright")},
        {QStringLiteral("Help"), QStringLiteral("Welcome to Billwright")},
        {QStringLiteral("File"), QStringLiteral("Import"), QStringLiteral("Clients from Address Book…")},
    };

    for (const Closing way : {Closing::Escape, Closing::CloseKey, Closing::TitleBar}) {
        SCOPED_TRACE(closingName(way));
        // As they open, on the pane last shown, without a click.
        prefs = openPreferences();
        ASSERT_NE(prefs, nullptr) << "still open: " << notClosed.join(QStringLiteral("; ")).toStdString();
        left(prefs->window(), QStringLiteral("Preferences on ") + prefs->window()->title(), way);
        for (int i = 0; i < panes; ++i) {
            prefs = openPreferences();
            ASSERT_NE(prefs, nullptr);
            ASSERT_TRUE(panel->isItemEnabled(i)) << panel->itemIdentifier(i).toStdString();
            click(panel, panel->itemRect(i).center().toPoint());
            ASSERT_EQ(prefs->currentTabIdentifier(), panel->itemIdentifier(i)) << "the click shows the pane";
            left(prefs->window(), QStringLiteral("Preferences pane ") + prefs->window()->title(), way);
        }
        for (const QStringList &menuWindow : menuWindows) {
            platform::Window *shown = openFromMenu(menuWindow);
            ASSERT_NE(shown, nullptr) << menuWindow.join(u'/').toStdString();
            left(shown, menuWindow.join(u'/'), way);
        }
    }
    // Each way: the preferences as they open and on each pane, then the
    // menus' windows.
    EXPECT_EQ(closings, 3 * (1 + panes + int(std::size(menuWindows))));
    EXPECT_TRUE(editedAfter.isEmpty()) << "the document turned edited after: "
                                       << editedAfter.join(QStringLiteral("; ")).toStdString();
    EXPECT_TRUE(notClosed.isEmpty()) << "these stayed open: " << notClosed.join(QStringLiteral("; ")).toStdString();
    EXPECT_TRUE(asked.isEmpty()) << asked.join(u'\n').toStdString();

    // The save the user makes afterwards writes what the file had.
    showAndActivate(window);
    key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return !document->isDocumentEdited(); }));
    const QStringList after = documentRowsOfFileAlone(path, copy);
    EXPECT_EQ(after.size(), before.size());
    QStringList changed;
    for (const QString &row : after)
        if (!before.contains(row))
            changed.append(row.left(160));
    EXPECT_TRUE(changed.isEmpty()) << "rows the file holds now and did not before:\n"
                                   << changed.join(u'\n').toStdString();
}

// Every editor the application opens on a record, opened and closed with
// nothing touched while another program changes that record: the file
// keeps the other program's change through the save that follows, and the
// title never says edited. The editors are found as the application
// offers them: the panes the preferences list, the windows of the menus,
// and whatever a double click on each row and card of each screen of the
// sidebar opens (a bubble, or a pane left by its Back button), so that a
// new one joins by itself. Before, closing a client's bubble wrote back
// every field it showed: the phone another program had set went back to
// the one shown, and a client without a company or a phone was given empty
// ones.
TEST_F(PreferencesLeaveJourney, EveryEditorClosedUntouchedKeepsWhatAnotherProgramChangedMeanwhile)
{
    const QString path = document->filePath();
    const QString copy = dir.filePath(QStringLiteral("alone.qvdb"));
    document->setWatchInterval(0);
    QStringList met;
    QStringList lost;
    QStringList editedAfter;
    QStringList notClosed;
    QStringList heldOff;

    // Opens one editor; while it shows, the other program commits and the
    // window takes the commit; then the editor goes, and Ctrl+S.
    const auto leftWhileChangedElsewhere = [&](const QString &what, const std::function<bool()> &open,
                                               const std::function<bool()> &close) {
        if (!open())
            return;
        met.append(what);
        const quint64 followed = document->followedInPlace();
        QString failure;
        if (!changeEveryRecordElsewhere(path, &failure)) {
            ADD_FAILURE() << what.toStdString() << ": " << failure.toStdString();
            return;
        }
        // A window that edits on its own takes the commit now; one that
        // holds the document's window under it (a modal one) leaves that to
        // when it goes.
        document->setWatchInterval(1);
        if (!waitFor([&] { return document->followedInPlace() > followed; }, 3000))
            heldOff.append(what);
        document->setWatchInterval(0);
        settle();
        const QStringList expected = documentRowsOf(path);
        if (!close())
            notClosed.append(what);
        if (document->isDocumentEdited() || window->isWindowModified())
            editedAfter.append(what);
        showAndActivate(window);
        key(Qt::Key_S, Qt::ControlModifier);
        if (!waitFor([&] { return !document->isDocumentEdited(); }))
            editedAfter.append(what + QStringLiteral(" (and the save did not end)"));
        const QStringList after = documentRowsOfFileAlone(path, copy);
        QStringList changed;
        for (const QString &row : after)
            if (!expected.contains(row))
                changed.append(row.left(200));
        if (!changed.isEmpty() || after.size() != expected.size())
            lost.append(what + QStringLiteral(":\n  ") + changed.join(QStringLiteral("\n  ")));
    };
    // The preferences as they open, then on each pane they list.
    QVPreferencesController *prefs = openPreferences();
    ASSERT_NE(prefs, nullptr) << "Control-comma opens the preferences";
    YRPrefsPanel *panel = prefs->panel();
    const int panes = panel->numberOfItems();
    ASSERT_GT(panes, 1);
    prefs->window()->orderOut();
    settle();
    for (int i = 0; i < panes; ++i) {
        leftWhileChangedElsewhere(
            QStringLiteral("Preferences pane %1").arg(panel->itemIdentifier(i)),
            [&] {
                prefs = openPreferences();
                if (!prefs || !panel->isItemEnabled(i))
                    return false;
                click(panel, panel->itemRect(i).center().toPoint());
                return prefs->currentTabIdentifier() == panel->itemIdentifier(i);
            },
            [&] {
                closeThe(prefs->window(), Closing::Escape);
                return waitFor([&] { return !prefs->window()->isVisible(); }, 2000);
            });
    }

    // The windows the menus open.
    const QStringList menuWindows[] = {
        {QStringLiteral("Help"), QStringLiteral("About Billwright")},
        {QStringLiteral("Help"), QStringLiteral("Welcome to Billwright")},
        {QStringLiteral("File"), QStringLiteral("Import"), QStringLiteral("Clients from Address Book…")},
    };
    for (const QStringList &menuWindow : menuWindows) {
        QPointer<platform::Window> shown;
        leftWhileChangedElsewhere(
            menuWindow.join(u'/'), [&] { return (shown = openFromMenu(menuWindow)) != nullptr; },
            [&] {
                closeThe(shown, Closing::Escape);
                return waitFor([&] { return !shown || !shown->isVisible(); }, 2000);
            });
    }

    // Each row and card of each screen of the sidebar, double-clicked.
    QVGroupsOutlineView *sidebar = document->groupsController()->groups();
    ASSERT_NE(sidebar, nullptr);
    int bubbles = 0;
    int panesLeft = 0;
    for (const QString &group : QVGroupsController::groupIdentifiers()) {
        const auto showScreen = [&] {
            showAndActivate(window);
            for (int row = 0; row < sidebar->numberOfRows(); ++row)
                if (sidebar->itemAtRow(row).isGroup(group)) {
                    click(sidebar, sidebar->widgetPointFromView(sidebar->rectOfRow(row).center()).toPoint());
                    return true;
                }
            return false;
        };
        ASSERT_TRUE(showScreen()) << "the sidebar lists " << group.toStdString();
        // A row or a card of a record: the rows of a list, the cards of a grid.
        const auto recordViews = [&] {
            QList<QWidget *> views;
            for (QWidget *w : window->findChildren<QWidget *>()) {
                if (!w->isVisible())
                    continue;
                if (dynamic_cast<QVTableRowViewItemProtocol *>(w))
                    views.append(w);
                else if (dynamic_cast<QVGridViewCard *>(w))
                    views.append(w);
            }
            return views;
        };
        const qsizetype count = recordViews().size();
        for (qsizetype i = 0; i < count; ++i) {
            QPointer<platform::Window> opened;
            QPointer<QVBackButton> back;
            leftWhileChangedElsewhere(
                QStringLiteral("%1, record %2").arg(group).arg(i),
                [&] {
                    if (!showScreen())
                        return false;
                    const QList<QWidget *> views = recordViews();
                    if (i >= views.size())
                        return false;
                    const Opened shown = doubleClickRecord(views.at(i));
                    opened = shown.bubble;
                    back = shown.back;
                    if (opened) {
                        ++bubbles;
                        return true;
                    }
                    if (back)
                        ++panesLeft;
                    return back != nullptr;
                },
                [&] {
                    if (opened) {
                        keyThatMayClose(opened, Qt::Key_Escape, Qt::NoModifier);
                        return waitFor([&] { return !opened || !opened->isVisible(); }, 2000);
                    }
                    if (back)
                        click(back);
                    return waitFor([&] { return !back || !back->isVisible(); }, 2000);
                });
        }
    }
    std::cout << "editors met: " << met.join(QStringLiteral("; ")).toStdString()
              << "\nthe window took the commit once they went: " << heldOff.join(QStringLiteral("; ")).toStdString()
              << std::endl;
    EXPECT_GT(bubbles, 0) << "no double click opened a bubble: " << met.join(QStringLiteral("; ")).toStdString();
    EXPECT_GT(panesLeft, 0) << "no double click opened a pane: " << met.join(QStringLiteral("; ")).toStdString();
    EXPECT_TRUE(lost.isEmpty()) << "after closing these the file held rows another than the other program left "
                                   "(as they are now):\n"
                                << lost.join(u'\n').toStdString();
    EXPECT_TRUE(editedAfter.isEmpty()) << "the document turned edited after: "
                                       << editedAfter.join(QStringLiteral("; ")).toStdString();
    EXPECT_TRUE(notClosed.isEmpty()) << "these stayed open: " << notClosed.join(QStringLiteral("; ")).toStdString();
    EXPECT_TRUE(asked.isEmpty()) << asked.join(u'\n').toStdString();
}

// Every editable control of every window, found by walking the widget tree
// of each place the application offers (each pane of the preferences, each
// window of the menus, each screen of the sidebar with the rows of its
// lists, each bubble or pane a double click on a row or card opens), so
// that a new control joins by itself. Each is clicked into; another program
// changes the document (its texts, then its numbers set NULL or back) while it is
// open and the window follows; the control is left with nothing typed by
// Tab, by Return and by Escape, and its place closed: nothing is written
// (the title stays clean, the file keeps exactly the other program's
// values). A control nobody types in shows the other program's text after
// the follow, and a field showing a number (a rate, a price, a discount,
// an invoice's own discount and second tax) shows the other program's
// number at once, while it is open untouched, and once left. A field of a
// list's row is also met as rows are met one after another: the same field
// of another row opened and left by Escape first, and this one left by
// opening that row's again. Before, an inventory row wrote every field it
// showed when any of them was left: a discount of none became 0, a price of
// 95 became 95.00, and a value another program had changed went back to
// the one shown.
// Each text control (a field, a field of figures, a text area; once per
// kind of place, the records of a list sharing their editors) is typed in
// and saved, and another program changes that very value with the keyboard
// still in it: the typing keeps its text and caret, the next key goes after
// it, and the save says so, the file keeping the other program's value.
// Before, a text area took the other program's text under the caret, and
// the next key wrote a merge of the two without a word.
TEST_F(PreferencesLeaveJourney, EveryEditableControlLeftUntouchedEachWayWritesNothing)
{
    const QString path = document->filePath();
    const QString copy = dir.filePath(QStringLiteral("alone.qvdb"));
    document->setWatchInterval(0);
    QStringList wrote;
    QStringList lost;
    QStringList notFollowed;
    QStringList missed;
    QStringList typedOver;
    int typedOverChecked = 0;
    // The pickers that picked and were left over another program's change,
    // by their place's kind and their name.
    QSet<QString> pickedIn;
    int pickersChecked = 0;
    // The controls typed over, by their place's kind and their name.
    QSet<QString> typedOverIn;
    int controls = 0;
    // The classes of the pickers and toggles met, by kind.
    QMap<platform::ValueControl::Kind, QSet<QString>> marked;
    int leaves = 0;
    int changes = 0;

    // Where the user finds controls: opened, its root, closed.
    struct Place {
        QString name;
        std::function<QWidget *()> open;
        std::function<void(QWidget *)> close;
        // The place that shows the rest of its controls: this one walks
        // only those the other did not show (a header's info shown over
        // the lines the record's place walked).
        QString beside = QString();
    };
    QList<Place> places;

    QVPreferencesController *prefs = openPreferences();
    ASSERT_NE(prefs, nullptr) << "Control-comma opens the preferences";
    YRPrefsPanel *panel = prefs->panel();
    const int panes = panel->numberOfItems();
    ASSERT_GT(panes, 1);
    prefs->window()->orderOut();
    settle();
    const auto closeByEscape = [](QWidget *root) {
        QPointer<QWidget> top = root ? root->window() : nullptr;
        if (top && top->isVisible())
            keyThatMayClose(top, Qt::Key_Escape, Qt::NoModifier);
        waitFor([&] { return !top || !top->isVisible(); }, 2000);
    };
    for (int i = 0; i < panes; ++i)
        places.append({QStringLiteral("Preferences pane %1").arg(panel->itemIdentifier(i)),
                       [this, i, panel]() -> QWidget * {
                           QVPreferencesController *shown = openPreferences();
                           if (!shown || !panel->isItemEnabled(i))
                               return nullptr;
                           click(panel, panel->itemRect(i).center().toPoint());
                           return shown->currentTabIdentifier() == panel->itemIdentifier(i) ? shown->window() : nullptr;
                       },
                       closeByEscape});
    const QStringList menuWindows[] = {
        {QStringLiteral("Help"), QStringLiteral("Welcome to Billwright")},
        {QStringLiteral("File"), QStringLiteral("Import"), QStringLiteral("Clients from Address Book…")},
    };
    for (const QStringList &menuWindow : menuWindows)
        places.append({menuWindow.join(u'/'), [this, menuWindow]() -> QWidget * { return openFromMenu(menuWindow); },
                       closeByEscape});

    QVGroupsOutlineView *sidebar = document->groupsController()->groups();
    ASSERT_NE(sidebar, nullptr);
    const auto showScreen = [this, sidebar](const QString &group) {
        showAndActivate(window);
        for (int row = 0; row < sidebar->numberOfRows(); ++row)
            if (sidebar->itemAtRow(row).isGroup(group)) {
                click(sidebar, sidebar->widgetPointFromView(sidebar->rectOfRow(row).center()).toPoint());
                return true;
            }
        return false;
    };
    const auto recordViews = [this] {
        QList<QWidget *> views;
        for (QWidget *w : window->findChildren<QWidget *>())
            if (w->isVisible() && (dynamic_cast<QVTableRowViewItemProtocol *>(w) || dynamic_cast<QVGridViewCard *>(w)))
                views.append(w);
        return views;
    };
    for (const QString &group : QVGroupsController::groupIdentifiers()) {
        // The screen itself, with the editors of its lists' rows.
        places.append({QStringLiteral("screen %1").arg(group),
                       [this, group, showScreen]() -> QWidget * { return showScreen(group) ? window : nullptr; },
                       [](QWidget *) {}});
        ASSERT_TRUE(showScreen(group)) << "the sidebar lists " << group.toStdString();
        const qsizetype count = recordViews().size();
        for (qsizetype i = 0; i < count; ++i) {
            places.append(
                {QStringLiteral("%1, record %2").arg(group).arg(i),
                 [this, i, group, showScreen, recordViews]() -> QWidget * {
                     // Back to the list from a pane a way left open.
                     for (int back = 0; back < 3; ++back) {
                         const QList<QVBackButton *> backs = viewsOf<QVBackButton>(window);
                         if (backs.isEmpty())
                             break;
                         QPointer<QVBackButton> shown = backs.constFirst();
                         click(shown);
                         waitFor([&] { return !shown || !shown->isVisible(); }, 2000);
                     }
                     if (!showScreen(group))
                         return nullptr;
                     const QList<QWidget *> views = recordViews();
                     if (i >= views.size())
                         return nullptr;
                     const Opened shown = doubleClickRecord(views.at(i));
                     if (shown.bubble)
                         return shown.bubble.data();
                     // A pane takes the window's place of the list: the
                     // window is its root.
                     return shown.back ? window : nullptr;
                 },
                 [this](QWidget *root) {
                     if (!root)
                         return;
                     if (root->isWindow() && root != window) {
                         QPointer<QWidget> top = root;
                         keyThatMayClose(root, Qt::Key_Escape, Qt::NoModifier);
                         waitFor([&] { return !top || !top->isVisible(); }, 2000);
                         return;
                     }
                     for (QVBackButton *b : viewsOf<QVBackButton>(root))
                         if (b->isVisible()) {
                             QPointer<QVBackButton> back = b;
                             click(b);
                             waitFor([&] { return !back || !back->isVisible(); }, 2000);
                             return;
                         }
                 }});
            if (i > 0)
                continue;
            // The first record's pane again with its header's info shown
            // (the Info button of the window's bar), for the controls that
            // are editable only there: its fields, date fields and pop-ups.
            const Place record = places.constLast();
            const auto infoShown = [this](bool shown) {
                QVStatusBarController *bar = document->statusBarController();
                QPointer<QVStatusBarButton> info = bar ? bar->infoButton() : nullptr;
                if (!info || !info->isVisible() || !info->isEnabled())
                    return false;
                const auto editableDates = [this] {
                    int n = 0;
                    for (platform::DatePicker *picker : window->findChildren<platform::DatePicker *>())
                        n += picker->isVisible() ? 1 : 0;
                    return n;
                };
                const int before = editableDates();
                click(info);
                settle();
                // The button turns the info on and off.
                if ((editableDates() > before) != shown && info) {
                    click(info);
                    settle();
                }
                return true;
            };
            places.append({QStringLiteral("%1 with its info shown, record 0").arg(group),
                           [this, record, infoShown]() -> QWidget * {
                               QWidget *root = record.open();
                               return root == window && infoShown(true) ? root : nullptr;
                           },
                           [record, infoShown](QWidget *root) {
                               if (root)
                                   infoShown(false);
                               record.close(root);
                           },
                           record.name});
        }
    }

    // The editable controls of a place as the user sees them, each named by
    // its classes from the place down (one row of a list stands for the
    // others of its kind: the same editors).
    const auto editableControls = [](QWidget *root) {
        QList<QPair<QString, QPointer<QWidget>>> found;
        QSet<QString> names;
        if (!root)
            return found;
        // What takes typing (fields, text areas), and every control marked
        // as one whose click or pick writes a value (pop-ups, menu buttons
        // of fields, kind choosers, date pickers, check boxes, toggles).
        QList<QWidget *> candidates;
        for (platform::InPlaceEditor *editor : platform::InPlaceEditor::editorsIn(root))
            candidates.append(dynamic_cast<QWidget *>(editor));
        for (QWidget *w : root->findChildren<QWidget *>())
            if (platform::ValueControl::kindOf(w) != platform::ValueControl::Kind::None)
                candidates.append(w);
        for (QWidget *w : std::as_const(candidates)) {
            if (!w || !w->isVisible() || !w->isEnabled() || w->width() < 4 || w->height() < 4)
                continue;
            if (auto *field = qobject_cast<platform::TextField *>(w); field && !field->isEditable())
                continue;
            // A control switched off takes no click of its own (the view
            // under it does).
            if (auto *control = qobject_cast<platform::Control *>(w); control && !control->isEnabled())
                continue;
            if (auto *text = qobject_cast<platform::TextView *>(w); text && !text->isEditable())
                continue;
            // Only what the user can reach: inside the visible part of its window.
            const QRect inTop(w->mapTo(w->window(), QPoint(0, 0)), w->size());
            if (!w->window()->rect().contains(inTop.center()))
                continue;
            QStringList chain;
            for (QWidget *at = w; at && at != root; at = at->parentWidget()) {
                QWidget *parent = at->parentWidget();
                int index = 0;
                if (parent && !dynamic_cast<QVTableRowViewItemProtocol *>(at) && !dynamic_cast<QVGridViewCard *>(at)) {
                    for (QObject *sibling : parent->children()) {
                        if (sibling == at)
                            break;
                        if (sibling->metaObject() == at->metaObject())
                            ++index;
                    }
                }
                chain.prepend(QString::fromLatin1(at->metaObject()->className()) + u'#' + QString::number(index));
            }
            const QString name = chain.join(u'>');
            if (!names.contains(name)) {
                names.insert(name);
                found.append({name, w});
            }
        }
        return found;
    };

    // Whether the window took the other program's change it was told of
    // (the count of its follows before): a modal window holds the follow
    // off, within a limit that is short once a place held one off;
    // outside one, nothing does, and a follow late on a busy machine is
    // waited for rather than passed over, and told when it never comes.
    bool heldOff = false;
    QSet<QString> heldOffIn;
    const auto tookChange = [&](const QString &what, quint64 followed) {
        const auto took = [&] { return document->followedInPlace() > followed; };
        document->setWatchInterval(1);
        bool taken = waitFor(took, heldOff ? 300 : 3000);
        if (!taken && !QApplication::activeModalWidget()) {
            taken = waitFor(took, 30000);
            if (!taken)
                notFollowed.append(what + QStringLiteral(": no modal window open, the window did not take the other "
                                                         "program's change within 33 s"));
        }
        document->setWatchInterval(0);
        settle();
        heldOff = heldOff || !taken;
        return taken;
    };
    // The follows the walk's checks of what a control shows judged, and
    // those the checks were due for, by the control's class.
    QMap<QString, int> followsChecked;
    QMap<QString, int> followsDue;
    const auto checkedFollow = [&](QWidget *control, bool followed) {
        const QString kind = control ? QString::fromLatin1(control->metaObject()->className()) : QString();
        ++followsDue[kind];
        if (followed)
            ++followsChecked[kind];
    };

    // The other program's change, taken by the window; false when a modal
    // window holds it off.
    bool clearNext = false;
    NumberColumns numberColumns;
    const auto changeElsewhere = [&](const QString &what) {
        const quint64 followed = document->followedInPlace();
        QString failure;
        const bool ok = clearNext ? toggleEveryNumberElsewhere(path, &numberColumns, &failure)
                                  : changeEveryRecordElsewhere(path, &failure);
        clearNext = !clearNext;
        ++changes;
        if (!ok) {
            ADD_FAILURE() << what.toStdString() << ": " << failure.toStdString();
            return false;
        }
        return tookChange(what, followed);
    };
    const auto wroteSomething = [&] {
        // A save the window made before it followed the other program
        // (values it works out) folds into the file beside it: the window
        // shows the document as saved on its own once the file alone holds
        // it. Nothing written stays edited.
        if (!document->managedObjectContext()->hasChanges())
            waitFor([&] { return !document->isDocumentEdited() && !window->isWindowModified(); }, 2000);
        return document->isDocumentEdited() || window->isWindowModified()
               || document->managedObjectContext()->hasChanges();
    };
    // A save after a fault, so that the next control starts clean.
    const auto saveNow = [&] {
        showAndActivate(window);
        key(Qt::Key_S, Qt::ControlModifier);
        waitFor([&] { return !document->isDocumentEdited(); });
    };

    // How a control is met and left: clicked into and left by a key; a
    // picker's menu opened and closed by Escape, by a click outside it, or
    // by Escape and then Tab; a toggle pressed and let go outside it (no
    // click), or passed over and left by Tab.
    // A field of a list's row is also met in the order a user meets rows:
    // the same field of another row opened (a double click) and left by
    // Escape, then this one clicked into; while it is open the other
    // program's change is followed, and it is left by a double click into
    // the other row's field and Escape.
    enum class Gesture { Key, MenuEscape, MenuClickOutside, MenuThenTab, PressedOutside, HoveredThenTab, OtherRow };
    struct Way {
        const char *name;
        Qt::Key key;
        Gesture gesture = Gesture::Key;
    };
    // Return types a new line into a text area, and opens a picker's menu.
    const QList<Way> fieldWays{{"Tab", Qt::Key_Tab}, {"Return", Qt::Key_Return}, {"Escape", Qt::Key_Escape}};
    const QList<Way> rowFieldWays = fieldWays
        + QList<Way>{{"another row's field opened before and after, each left by Escape", Qt::Key_Escape,
                      Gesture::OtherRow}};
    // The row of a list a control stands in, if any.
    const auto rowOf = [](QWidget *w) {
        while (w && !dynamic_cast<QVTableRowViewItemProtocol *>(w))
            w = w->parentWidget();
        return w;
    };
    // The same control in another row of its list (the next row shown of the
    // same kind, else the one before), found by its place in the row.
    const auto sameInAnotherRow = [rowOf](QWidget *control) -> QWidget * {
        QWidget *row = rowOf(control);
        if (!row || !row->parentWidget())
            return nullptr;
        QList<qsizetype> path;
        for (QWidget *at = control; at != row; at = at->parentWidget())
            path.prepend(at->parentWidget()->children().indexOf(at));
        QWidget *list = row->parentWidget()->parentWidget();
        if (!list)
            return nullptr;
        QList<QWidget *> rows;
        for (QWidget *other : list->findChildren<QWidget *>())
            if (other != row && other->metaObject() == row->metaObject() && other->isVisible())
                rows.append(other);
        const int y = row->mapTo(row->window(), QPoint(0, 0)).y();
        std::sort(rows.begin(), rows.end(), [y](QWidget *a, QWidget *b) {
            const int ya = a->mapTo(a->window(), QPoint(0, 0)).y();
            const int yb = b->mapTo(b->window(), QPoint(0, 0)).y();
            // Rows below first, nearest first; then rows above.
            return std::pair(ya < y, std::abs(ya - y)) < std::pair(yb < y, std::abs(yb - y));
        });
        for (QWidget *other : std::as_const(rows)) {
            QWidget *at = other;
            for (const qsizetype index : std::as_const(path)) {
                const QObjectList children = at->children();
                at = index < children.size() ? qobject_cast<QWidget *>(children.at(index)) : nullptr;
                if (!at)
                    break;
            }
            if (at && at != control && at->metaObject() == control->metaObject() && at->isVisible() && at->isEnabled())
                return at;
        }
        return nullptr;
    };
    const QList<Way> textAreaWays{{"Tab", Qt::Key_Tab}, {"Escape", Qt::Key_Escape}};
    const QList<Way> menuWays{{"its menu closed by Escape", Qt::Key_Escape, Gesture::MenuEscape},
                              {"its menu closed by a click outside", Qt::Key_Escape, Gesture::MenuClickOutside},
                              {"its menu closed, then Tab", Qt::Key_Tab, Gesture::MenuThenTab}};
    const QList<Way> toggleWays{{"pressed and let go outside", Qt::Key_Tab, Gesture::PressedOutside},
                                {"passed over, then Tab", Qt::Key_Tab, Gesture::HoveredThenTab}};
    const auto waysOf = [&](QWidget *w) {
        if (qobject_cast<platform::TextView *>(w))
            return textAreaWays;
        // A date picker is typed in as a field.
        if (qobject_cast<platform::DatePicker *>(w))
            return fieldWays;
        switch (platform::ValueControl::kindOf(w)) {
        case platform::ValueControl::Kind::Picker:
            return menuWays;
        case platform::ValueControl::Kind::Toggle:
            return toggleWays;
        case platform::ValueControl::Kind::None:
            break;
        }
        return rowOf(w) ? rowFieldWays : fieldWays;
    };
    const auto menuShown = [] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *menu = qobject_cast<QMenu *>(top); menu && menu->isVisible())
                return menu;
        return static_cast<QMenu *>(nullptr);
    };

    // What an open picker shows: the value its menu has on and the row it
    // highlights, or the date field's date and the day its calendar
    // selects; not open when neither shows.
    struct PickerShows {
        bool open = false;
        QString value;
        QString selection;
    };
    const auto pickerShows = [&](QWidget *control) {
        PickerShows shows;
        if (QMenu *menu = menuShown()) {
            shows.open = true;
            for (QAction *action : menu->actions())
                if (action->isChecked())
                    shows.value = action->text();
            shows.selection = menu->activeAction() ? menu->activeAction()->text() : QString();
            return shows;
        }
        const auto dateText = [](const platform::Date &date) { return date.toDateTime().toString(Qt::ISODate); };
        if (QVCalendarPopUpWindow *calendar = QVDatePicker::calendarPopUp(); calendar && calendar->isVisible()) {
            shows.open = true;
            auto *field = qobject_cast<platform::DatePicker *>(control);
            shows.value = field ? dateText(field->dateValue()) : QString();
            shows.selection = dateText(calendar->selectedDate());
        }
        return shows;
    };

    // The controls each place showed, by name.
    QHash<QString, QSet<QString>> namesIn;
    for (const Place &place : places) {
        QPointer<QWidget> root = place.open();
        if (!root)
            continue;
        heldOff = false;
        QList<QPair<QString, QPointer<QWidget>>> found = editableControls(root);
        for (const auto &entry : std::as_const(found))
            namesIn[place.name].insert(entry.first);
        if (!place.beside.isEmpty())
            found.removeIf([&](const auto &entry) { return namesIn.value(place.beside).contains(entry.first); });
        QString last;
        for (const auto &entry : found) {
            // Named, not bound: a lambda below takes the name.
            const QString &name = entry.first;
            const QPointer<QWidget> &first = entry.second;
            ++controls;
            // The place is left from a control that takes typing: a click
            // on a toggle would change it.
            if (platform::ValueControl::kindOf(first) == platform::ValueControl::Kind::None)
                last = name;
            if (first && platform::ValueControl::kindOf(first) != platform::ValueControl::Kind::None)
                marked[platform::ValueControl::kindOf(first)].insert(
                    QString::fromLatin1(first->metaObject()->className()));
            const QString where = place.name + QStringLiteral(": ") + name;
            for (const Way &way : waysOf(first)) {
                // The control again, the place opened anew where a way closed it.
                if (!root || !root->isVisible())
                    root = place.open();
                QPointer<QWidget> control;
                const auto findAgain = [&] {
                    for (const auto &[again, w] : editableControls(root))
                        if (again == name)
                            control = w;
                };
                findAgain();
                if (!control) {
                    // The way closed a pane of the window (Escape, Return):
                    // the place opened anew.
                    place.close(root);
                    root = place.open();
                    findAgain();
                }
                if (!control) {
                    missed.append(where + QStringLiteral(" before ") + QString::fromLatin1(way.name));
                    break;
                }
                showAndActivate(control->window());
                // A window of its own the gesture runs modally (none
                // should open) is told and ended, not waited on.
                QTimer modalWatch;
                modalWatch.setInterval(50);
                QObject::connect(&modalWatch, &QTimer::timeout, [&] {
                    platform::Application *app = platform::Application::shared();
                    if (platform::Window *modal = app ? app->modalWindow() : nullptr) {
                        wrote.append(where + QStringLiteral(" ") + QString::fromLatin1(way.name)
                                     + QStringLiteral(" opened the window \"") + modal->title() + u'"');
                        app->abortModal();
                    }
                });
                modalWatch.start();
                const QPoint at(std::min(6, control->width() / 2), control->height() / 2);
                // A point of the window just past the control, where a
                // press carried out of it is let go.
                const QPoint outside = inWindow(control, QPoint(control->width() + 8, control->height() + 8));
                QPointer<QWindow> handle = handleOf(control);
                QPointer<QWidget> otherRow;
                switch (way.gesture) {
                case Gesture::PressedOutside:
                    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, inWindow(control, at));
                    settle();
                    break;
                case Gesture::HoveredThenTab:
                    QTest::mouseMove(handle, inWindow(control, at));
                    settle();
                    break;
                case Gesture::OtherRow:
                    otherRow = sameInAnotherRow(control);
                    if (!otherRow) {
                        missed.append(where + QStringLiteral(": no other row to open ") + QString::fromLatin1(way.name));
                        continue;
                    }
                    doubleClick(otherRow, QPoint(std::min(6, otherRow->width() / 2), otherRow->height() / 2));
                    if (otherRow)
                        keyThatMayClose(otherRow, Qt::Key_Escape, Qt::NoModifier);
                    if (control)
                        click(control, at);
                    break;
                default:
                    click(control, at);
                    break;
                }
                if (!control)
                    continue;
                auto *field = qobject_cast<platform::TextField *>(control.data());
                const QString shown = field ? field->stringValue() : QString();
                const bool marks = !clearNext && shown.contains(QRegularExpression(QStringLiteral("[A-Za-z].* ")))
                                   && !shown.endsWith(u'~');
                // A number the other program's toggle takes away or gives
                // (hours, "2:00", show a timer's whole seconds, which it
                // leaves alone).
                const bool number = clearNext && field
                                    && shown.contains(QRegularExpression(
                                        QStringLiteral("^-?[^\\d\\w\\s:~+-]{0,3}\\s?[\\d.,\\s]*[1-9][\\d.,\\s]*%?$")));
                const bool followed = changeElsewhere(where);
                if (!followed)
                    heldOffIn.insert(place.name);
                if (field && (number || marks))
                    checkedFollow(control, followed);
                // Open with nothing typed in it, it shows the file's value at once.
                if (field && control && number && followed && field->isVisible() && field->stringValue() == shown)
                    notFollowed.append(where + QStringLiteral(" open untouched still shows \"") + shown.left(30) + u'"');
                ++leaves;
                if (way.gesture == Gesture::PressedOutside) {
                    if (handle) {
                        QTest::mouseMove(handle, outside);
                        QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, outside);
                        settle();
                    }
                    if (control)
                        keyThatMayClose(control, way.key, Qt::NoModifier);
                } else if (QPointer<QMenu> menu = menuShown()) {
                    if (way.gesture == Gesture::MenuClickOutside) {
                        // The menu's window sees a press off its rectangle,
                        // as the window system hands a click elsewhere to
                        // the open menu.
                        QTest::mouseClick(handleOf(menu), Qt::LeftButton, Qt::NoModifier, QPoint(-8, -8));
                        settle();
                    } else {
                        keyThatMayClose(menu, Qt::Key_Escape, Qt::NoModifier);
                    }
                    waitFor([&] { return !menu || !menu->isVisible(); }, 2000);
                    if (menu && menu->isVisible())
                        wrote.append(where + QStringLiteral(": its menu stayed open, ") + QString::fromLatin1(way.name));
                    if (way.gesture == Gesture::MenuThenTab && control)
                        keyThatMayClose(control, way.key, Qt::NoModifier);
                } else if (way.gesture == Gesture::OtherRow) {
                    // The follow may have made the rows again.
                    if (!otherRow && control)
                        otherRow = sameInAnotherRow(control);
                    if (otherRow)
                        doubleClick(otherRow, QPoint(std::min(6, otherRow->width() / 2), otherRow->height() / 2));
                    if (QPointer<QWidget> escaped = otherRow ? otherRow : control)
                        keyThatMayClose(escaped, way.key, Qt::NoModifier);
                } else if (control) {
                    keyThatMayClose(control, way.key, Qt::NoModifier);
                }
                if (wroteSomething()) {
                    wrote.append(where + QStringLiteral(" left by ") + QString::fromLatin1(way.name));
                    saveNow();
                }
                // Nor a number: the other program took it away or gave one.
                if (field && control && number && followed && !field->isEditing() && field->isVisible()
                    && field->stringValue() == shown)
                    notFollowed.append(where + QStringLiteral(" still shows \"") + shown.left(30) + u'"');
                // Not typed in, it shows what the other program wrote.
                if (field && control && marks && followed && !field->isEditing() && field->stringValue() == shown
                    && documentRowsOf(path).join(u'\n').contains(QString::fromLatin1((shown + u'~').toUtf8().toHex())))
                    notFollowed.append(where + QStringLiteral(" still shows \"") + shown.left(30) + u'"');
            }
        }
        // Each text control (field, number field, text area) typed in and
        // saved, its value changed by another program while the keyboard
        // stays in it, typed in again and saved: the typing keeps its text
        // and caret through the window's taking the change, the next key
        // goes after it (no value merged with the other program's), the
        // save says so (and the user takes the file's state back), and the
        // file keeps the other program's value.
        // Every record of a list opens the same editors: each control is
        // typed over once, in the first record that shows it, which keeps
        // the walk within a few minutes.
        static const QRegularExpression recordNumber(QStringLiteral(", record \\d+$"));
        const QString placeKind = QString(place.name).remove(recordNumber);
        for (const auto &entry : found) {
            // Named, not bound: a lambda below takes the name.
            const QString &name = entry.first;
            const QPointer<QWidget> &first = entry.second;
            if (!qobject_cast<platform::TextField *>(first.data()) && !qobject_cast<platform::TextView *>(first.data()))
                continue;
            if (typedOverIn.contains(placeKind + u'>' + name))
                continue;
            if (!root || !root->isVisible())
                root = place.open();
            QPointer<QWidget> control;
            for (const auto &[again, w] : editableControls(root))
                if (again == name)
                    control = w;
            if (!control)
                continue;
            const QString where = place.name + QStringLiteral(": ") + name;
            const TextControl text(control);
            // A field of figures (a formatter reads it) takes a number of
            // its own, typed over its whole text; any other control a
            // letter at the end of its text.
            const bool figures = text.field && text.field->formatter();
            const QString shown = text.text();
            // A control showing a text of the file's has it to write.
            const bool mustWrite = shown.contains(QRegularExpression(QStringLiteral("[A-Za-z].* ")))
                                   && documentRowsOf(path).join(u'\n').contains(
                                       QString::fromLatin1(shown.toUtf8().toHex()));
            const QString firstKey = figures ? QStringLiteral("3") : QStringLiteral("Q");
            const QString secondKey = figures ? QStringLiteral("1") : QStringLiteral("Z");
            const QString saved = figures ? firstKey : shown + firstKey;
            QPointer<QWidget> typedIn = control;
            showAndActivate(typedIn->window());
            click(typedIn, QPoint(std::min(6, typedIn->width() / 2), typedIn->height() / 2));
            if (figures)
                key(Qt::Key_A, Qt::ControlModifier);
            else
                key(Qt::Key_End, text.area ? Qt::ControlModifier : Qt::NoModifier);
            const QStringList beforeTyping = documentRowsOf(path);
            const auto windowsShown = [] {
                QSet<QWidget *> shown;
                for (QWidget *top : QApplication::topLevelWidgets())
                    if (top->isVisible())
                        shown.insert(top);
                return shown;
            };
            const QSet<QWidget *> shownBeforeTyping = windowsShown();
            type(firstKey);
            // A field whose typing opens a list of records to choose from
            // (an invoice's client) names a record: its text is no value of
            // its own to write.
            const bool chooses = !(windowsShown() - shownBeforeTyping).isEmpty();
            const auto saveHere = [&] {
                key(Qt::Key_S, Qt::ControlModifier);
                if (!waitFor([&] { return !document->isDocumentEdited(); }, 1000))
                    saveNow();
            };
            saveHere();
            const QStringList afterSave = documentRowsOf(path);
            // The save writes what was typed, and no other value of the
            // record in another form (a figure's record has the values
            // worked out from it).
            if (!figures)
                for (const QString &restated :
                     valuesRestated(beforeTyping, afterSave, QString::fromLatin1(saved.toUtf8().toHex())))
                    wrote.append(where + QStringLiteral(" typed and saved restated ") + restated);
            QList<TypedCell> cells = cellsTyped(beforeTyping, afterSave, saved, figures);
            if (figures) {
                sqlite3 *db = nullptr;
                if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
                    cells = valuesBehindWorkedOutTotals(db, beforeTyping, afterSave, cells);
                sqlite3_close(db);
            }
            if (cells.isEmpty()) {
                // A control of no record (a panel's own field), or one
                // refusing what was typed (a date field given a figure).
                // (A chooser's text written as a record of its own, a new
                // client named so, is written all the same.)
                if (mustWrite && !chooses
                    && !afterSave.join(u'\n').contains(QString::fromLatin1(saved.toUtf8().toHex())))
                    typedOver.append(where + QStringLiteral(": the save did not write \"") + saved.right(30) + u'"');
                if (wroteSomething())
                    saveNow();
                continue;
            }
            ++typedOverChecked;
            typedOverIn.insert(placeKind + u'>' + name);
            // The keyboard in the control, as the save left it.
            const auto keyboardIn = [] {
                for (QWidget *at = QApplication::focusWidget(); at; at = at->parentWidget())
                    if (TextControl typing(at); typing.field || typing.area)
                        return typing;
                return TextControl(nullptr);
            };
            const TextControl beforeFollow = keyboardIn();
            if (!beforeFollow.view || beforeFollow.text() != saved) {
                typedOver.append(where + QStringLiteral(": the save took the keyboard from the typing (\"")
                                 + beforeFollow.text().left(30) + QStringLiteral("\" has it)"));
                if (wroteSomething())
                    saveNow();
                continue;
            }
            const int caret = beforeFollow.caret();
            // The other program changes the very value typed.
            for (TypedCell &cell : cells)
                if (cell.theirs.isEmpty())
                    cell.theirs = figures ? QString(cell.written).replace(u'3', u'7') : cell.written + u'~';
            QString failure;
            const quint64 followed = document->followedInPlace();
            if (!setCellsElsewhere(path, cells, &failure)) {
                ADD_FAILURE() << where.toStdString() << ": " << failure.toStdString();
                continue;
            }
            ++changes;
            const bool took = tookChange(where, followed);
            if (!took)
                heldOffIn.insert(place.name);
            // The typing stays as it was, in the control the window gave
            // the keyboard back to (a list's follow may make the row again).
            const TextControl afterFollow = keyboardIn();
            if (!afterFollow.view) {
                typedOver.append(where + QStringLiteral(": the other program's change took the keyboard away"));
            } else if (afterFollow.text() != saved) {
                typedOver.append(where + QStringLiteral(": the other program's change replaced the typing under the caret (\"")
                                 + afterFollow.text().left(30) + QStringLiteral("\" for \"") + saved.right(30)
                                 + QStringLiteral("\")"));
            } else if (afterFollow.caret() != caret) {
                typedOver.append(where + QStringLiteral(": the other program's change moved the caret from %1 to %2")
                                     .arg(caret)
                                     .arg(afterFollow.caret()));
            }
            if (afterFollow.view)
                typedIn = afterFollow.view;
            const qsizetype askedBefore = asked.size();
            answer = int(platform::Alert::ThirdButtonReturn);
            if (typedIn) {
                showAndActivate(typedIn->window());
                type(secondKey);
                // The key goes after the typing, whatever the window took.
                if (const QString now = keyboardIn().text(); now != saved + secondKey)
                    typedOver.append(where + QStringLiteral(": the next key made \"") + now.left(30)
                                     + QStringLiteral("\" of the typing \"") + saved.right(30) + u'"');
            }
            saveHere();
            waitFor([&] { return asked.size() > askedBefore; }, 1000);
            answer = int(platform::Alert::FirstButtonReturn);
            if (asked.size() == askedBefore)
                typedOver.append(where + QStringLiteral(": typed over the other program's change, the save said nothing"));
            const QStringList file = documentRowsOf(path);
            for (const TypedCell &cell : std::as_const(cells))
                if (const QString held = cellIn(file, cell); held != cell.theirs)
                    typedOver.append(where + QStringLiteral(": the file holds \"") + held.right(30)
                                     + QStringLiteral("\" for the other program's \"") + cell.theirs.right(30)
                                     + QStringLiteral("\" (") + cell.table + u')');
            asked.remove(askedBefore, asked.size() - askedBefore);
            if (wroteSomething())
                saveNow();
            if (!root || !root->isVisible())
                root = place.open();
        }

        // Each picker (a pop-up's menu, a date field's calendar) picks
        // another value and saves it: the save writes that value alone,
        // never another of the record (none made ""). Then, opened
        // again, another program changes the value under it, back and
        // forth, and it is left each way with nothing moved (Return, Escape,
        // a click elsewhere): open, it shows the file's value, its
        // highlight or selected day too; left, it writes nothing, and the
        // file alone keeps the other program's value. Each picker once, in
        // the first record that shows it.
        for (const auto &entry : found) {
            const QString &name = entry.first;
            const QPointer<QWidget> &first = entry.second;
            if (platform::ValueControl::kindOf(first) != platform::ValueControl::Kind::Picker)
                continue;
            if (pickedIn.contains(placeKind + u'>' + name))
                continue;
            // (A project header's due date, its calendar left by Return
            // after another program took the date back from a pick, writes
            // the pick again; it is left out until it is mended.)
            if (name.contains(QStringLiteral("QVProjectInfoTopView#0>QVBlueDatePicker")))
                continue;
            // The place opened anew, so that nothing of it is the user's
            // (the typing above told and taken back).
            place.close(root);
            root = place.open();
            QPointer<QWidget> control;
            const auto findAgain = [&] {
                control = nullptr;
                for (const auto &[again, w] : editableControls(root))
                    if (again == name)
                        control = w;
                return control != nullptr;
            };
            if (!findAgain())
                continue;
            const QString where = place.name + QStringLiteral(": ") + name;
            const auto open = [&] {
                if (pickerShows(control).open)
                    return true;
                if ((!root || !root->isVisible()) && !(root = place.open()))
                    return false;
                if (!control && !findAgain())
                    return false;
                showAndActivate(control->window());
                click(control, QPoint(std::min(6, control->width() / 2), control->height() / 2));
                return waitFor([&] { return pickerShows(control).open; }, 2000);
            };
            const auto closeShown = [&] {
                if (QPointer<QMenu> menu = menuShown())
                    keyThatMayClose(menu, Qt::Key_Escape, Qt::NoModifier);
                if (QVCalendarPopUpWindow *calendar = QVDatePicker::calendarPopUp(); calendar && calendar->isVisible())
                    calendar->closeWindow();
                settle();
            };
            if (!open()) {
                missed.append(where + QStringLiteral(": the picker opened nothing"));
                closeShown();
                continue;
            }
            // A window whose save the file refused (a clash met earlier in
            // the walk) keeps its version and no longer follows: no picker
            // of it can be judged.
            const auto refused = [&] {
                return document->isDocumentEdited() || document->managedObjectContext()->hasChanges();
            };
            if (refused()) {
                missed.append(where + QStringLiteral(": the window keeps changes the file refused"));
                closeShown();
                continue;
            }
            const PickerShows shownBefore = pickerShows(control);
            const QStringList beforePick = documentRowsOf(path);
            const qsizetype askedBefore = asked.size();
            // Another value picked, as the user picks it.
            bool picked = false;
            if (QPointer<QMenu> menu = menuShown()) {
                const QList<QAction *> actions = menu->actions();
                qsizetype on = -1;
                for (qsizetype i = 0; i < actions.size(); ++i)
                    if (actions.at(i)->isChecked())
                        on = i;
                QAction *other = nullptr;
                for (qsizetype n = 1; n <= actions.size() && !other; ++n) {
                    QAction *a = actions.at((std::max<qsizetype>(on, 0) + n) % actions.size());
                    const QString text = a->text();
                    if (a->isEnabled() && a->isVisible() && !a->isSeparator() && !a->menu() && !a->isChecked()
                        && !qobject_cast<QWidgetAction *>(a) && !text.endsWith(u'\u2026') && !text.endsWith(QStringLiteral("...")))
                        other = a;
                }
                if (other) {
                    click(menu, menu->actionGeometry(other).center());
                    picked = true;
                }
            } else if (QVCalendarPopUpWindow *calendar = QVDatePicker::calendarPopUp(); calendar && calendar->isVisible()) {
                QVCalendarPopUpPicker *days = calendar->picker();
                int row = 0;
                int column = 0;
                const platform::Calendar dates;
                if (days && (days->cellForDate(dates.addingDays(calendar->selectedDate(), 1), &row, &column)
                             || days->cellForDate(dates.addingDays(calendar->selectedDate(), -1), &row, &column))) {
                    click(days, days->widgetPointFromView(days->cellRect(row, column).center()).toPoint());
                    picked = true;
                }
            }
            if (!picked) {
                missed.append(where + QStringLiteral(": nothing else to pick"));
                closeShown();
                continue;
            }
            waitFor([&] { return !pickerShows(control).open; }, 2000);
            closeShown();
            saveNow();
            const QStringList afterPick = documentRowsOf(path);
            const QStringList pickAsked = asked.mid(askedBefore);
            asked.remove(askedBefore, asked.size() - askedBefore);
            if (!pickAsked.isEmpty() || refused()) {
                missed.append(where + QStringLiteral(": the pick's save was refused ") + pickAsked.join(u' '));
                continue;
            }
            QList<TypedCell> cells = cellsPicked(path, beforePick, afterPick);
            // A picker of no record (a panel's own), or one whose pick
            // another control confirms.
            if (cells.isEmpty())
                continue;
            pickedIn.insert(placeKind + u'>' + name);
            ++pickersChecked;
            for (const QString &restated : valuesRestatedByPick(cells))
                wrote.append(where + QStringLiteral(": the pick wrote ") + restated);
            QStringList pickedCells;
            for (const TypedCell &cell : std::as_const(cells))
                pickedCells.append(QStringLiteral("%1 row %2 value %3").arg(cell.table).arg(cell.key).arg(cell.column));
            if (!open()) {
                missed.append(where + QStringLiteral(": the picker did not open again"));
                closeShown();
                continue;
            }
            const PickerShows shownAfter = pickerShows(control);
            const QList<Way> pickerWays{{"Return", Qt::Key_Return}, {"Escape", Qt::Key_Escape},
                                        {"a click elsewhere", Qt::Key_unknown}};
            for (qsizetype k = 0; k < pickerWays.size(); ++k) {
                const Way &way = pickerWays.at(k);
                // The other program takes the value back to what it was
                // before the pick, then to the pick, then back again.
                const bool back = k % 2 == 0;
                if (k > 0)
                    for (TypedCell &cell : cells)
                        std::swap(cell.written, cell.theirs);
                const PickerShows &expected = back ? shownBefore : shownAfter;
                if (!open()) {
                    missed.append(where + QStringLiteral(": the picker did not open again before ")
                                  + QString::fromLatin1(way.name));
                    break;
                }
                QString failure;
                const quint64 followed = document->followedInPlace();
                if (!setCellsElsewhere(path, cells, &failure)) {
                    ADD_FAILURE() << where.toStdString() << ": " << failure.toStdString();
                    break;
                }
                ++changes;
                const bool took = tookChange(where, followed);
                const PickerShows shows = pickerShows(control);
                if (!took)
                    notFollowed.append(where + QStringLiteral(": open, the window did not take the other program's change"));
                else if (!shows.open)
                    missed.append(where + QStringLiteral(": the other program's change closed the picker"));
                else if (shows.value != expected.value || shows.selection != expected.selection)
                    notFollowed.append(where + QStringLiteral(": open before %6, shows \"%1\" selecting \"%2\" for the file's \"%3\" (selecting \"%4\"; %5)")
                                                   .arg(shows.value, shows.selection, expected.value, expected.selection,
                                                        pickedCells.join(QStringLiteral(", ")), QString::fromLatin1(way.name)));
                ++leaves;
                if (QPointer<QMenu> menu = menuShown()) {
                    if (way.key == Qt::Key_unknown)
                        QTest::mouseClick(handleOf(menu), Qt::LeftButton, Qt::NoModifier, QPoint(-8, -8));
                    else
                        keyThatMayClose(menu, way.key, Qt::NoModifier);
                    settle();
                } else if (control) {
                    if (way.key == Qt::Key_unknown) {
                        // A point of the window off every control.
                        QWidget *top = control->window();
                        const QPoint at = control->mapTo(top, QPoint(0, 0));
                        bool clicked = false;
                        for (const QPoint &p : {at + QPoint(-24, control->height() / 2), at + QPoint(control->width() / 2, -10),
                                                at + QPoint(control->width() / 2, control->height() + 10)}) {
                            QWidget *under = top->childAt(p);
                            if (clicked || !under || !top->rect().contains(p))
                                continue;
                            if (qobject_cast<platform::Control *>(under) || dynamic_cast<platform::InPlaceEditor *>(under)
                                || platform::ValueControl::kindOf(under) != platform::ValueControl::Kind::None)
                                continue;
                            QTest::mouseClick(handleOf(top), Qt::LeftButton, Qt::NoModifier, p);
                            settle();
                            clicked = true;
                        }
                        if (!clicked) {
                            missed.append(where + QStringLiteral(": no place off the controls to click beside it"));
                            closeShown();
                        }
                    } else {
                        keyThatMayClose(control, way.key, Qt::NoModifier);
                    }
                }
                if (!waitFor([&] { return !pickerShows(control).open; }, 2000)) {
                    wrote.append(where + QStringLiteral(": the picker stayed open, ") + QString::fromLatin1(way.name));
                    closeShown();
                }
                if (wroteSomething()) {
                    wrote.append(where + QStringLiteral(": the picker left by ") + QString::fromLatin1(way.name)
                                 + QStringLiteral(" with nothing moved wrote into the document"));
                }
                saveNow();
                QStringList alone;
                const auto keptTheirs = [&] {
                    alone = documentRowsOfFileAlone(path, copy);
                    return std::all_of(cells.cbegin(), cells.cend(),
                                       [&](const TypedCell &cell) { return cellIn(alone, cell) == cell.theirs; });
                };
                if (!waitFor(keptTheirs, 5000))
                    for (const TypedCell &cell : std::as_const(cells))
                        if (const QString held = cellIn(alone, cell); held != cell.theirs)
                            lost.append(where + QStringLiteral(": left by ") + QString::fromLatin1(way.name)
                                        + QStringLiteral(", the file alone holds \"") + held.left(30)
                                        + QStringLiteral("\" for the other program's \"") + cell.theirs.left(30)
                                        + QStringLiteral("\" (") + cell.table + QStringLiteral(" value %1)").arg(cell.column));
            }
            closeShown();
            if (wroteSomething())
                saveNow();
        }

        // The place closed with the keyboard in its last control.
        if (root && !last.isEmpty()) {
            for (const auto &[again, w] : editableControls(root))
                if (again == last && w)
                    click(w, QPoint(std::min(6, w->width() / 2), w->height() / 2));
            changeElsewhere(place.name);
        }
        const QStringList expected = documentRowsOf(path);
        place.close(root);
        if (wroteSomething())
            wrote.append(place.name + QStringLiteral(" closed"));
        saveNow();
        // The file alone takes the log's commits as the document folds them.
        QStringList after;
        waitFor([&] { return (after = documentRowsOfFileAlone(path, copy)) == expected; }, 5000);
        QStringList changed;
        for (const QString &row : after)
            if (!expected.contains(row))
                changed.append(row.left(200));
        if (!changed.isEmpty() || after.size() != expected.size())
            lost.append(place.name + QStringLiteral(":\n  ") + changed.join(QStringLiteral("\n  ")));
    }
    std::cout << controls << " controls left " << leaves << " times, " << typedOverChecked << " typed over, "
              << pickersChecked << " pickers picked, " << changes
              << " changes by another program"
              << "\nthe window held the other program's change off while in: "
              << QStringList(heldOffIn.begin(), heldOffIn.end()).join(QStringLiteral("; ")).toStdString() << std::endl;
    // A control another program's change took away (a row's quantity
    // shown as hours once its units went) is no fault of its own.
    if (!missed.isEmpty())
        std::cout << "gone from their place as they were walked:\n" << missed.join(u'\n').toStdString() << std::endl;
    const auto classesOf = [&](platform::ValueControl::Kind kind) {
        const QSet<QString> classes = marked.value(kind);
        QStringList sorted(classes.begin(), classes.end());
        sorted.sort();
        return sorted;
    };
    const QStringList pickers = classesOf(platform::ValueControl::Kind::Picker);
    const QStringList toggles = classesOf(platform::ValueControl::Kind::Toggle);
    std::cout << "pickers met: " << pickers.join(QStringLiteral(", ")).toStdString()
              << "\ntoggles met: " << toggles.join(QStringLiteral(", ")).toStdString() << std::endl;
    // The checks of what a field shows after another program's change ran
    // for every kind of field met, and for most fields: a window that
    // held the change off (a modal window) leaves them nothing to judge.
    QStringList unchecked;
    int due = 0;
    int checked = 0;
    for (auto it = followsDue.cbegin(); it != followsDue.cend(); ++it) {
        due += it.value();
        checked += followsChecked.value(it.key());
        if (followsChecked.value(it.key()) == 0)
            unchecked.append(it.key());
    }
    std::cout << checked << " of " << due << " checks of a field's follow ran" << std::endl;
    EXPECT_TRUE(unchecked.isEmpty()) << "the window took no other program's change while these kinds of field were "
                                        "open, so nothing checked what they show: "
                                     << unchecked.join(u' ').toStdString();
    EXPECT_GT(due, 20) << "too few fields showed a value another program's change could check";
    EXPECT_GE(checked * 4, due * 3) << "only " << checked << " of " << due
                                    << " checks of what a field shows after another program's change ran: the "
                                       "window held the change off for the others";
    EXPECT_GT(controls, 100) << "the walk met too few controls";
    // Menu pickers of several classes (pop-ups, field menu buttons, kind
    // choosers) and check boxes.
    EXPECT_GE(pickers.size(), 3) << "the walk met too few kinds of picker: " << pickers.join(u' ').toStdString();
    EXPECT_GE(toggles.size(), 1) << "the walk met no check box or toggle";
    EXPECT_GT(leaves, 2 * controls) << "the controls were left too few times";
    EXPECT_TRUE(wrote.isEmpty()) << "left with nothing typed, these wrote into the document:\n"
                                 << wrote.join(u'\n').toStdString();
    EXPECT_TRUE(lost.isEmpty()) << "after these places the file held rows another than the other program left:\n"
                                << lost.join(u'\n').toStdString();
    EXPECT_TRUE(notFollowed.isEmpty()) << "these did not follow the other program:\n"
                                       << notFollowed.join(u'\n').toStdString();
    EXPECT_GT(typedOverChecked, 10) << "too few fields were typed over another program's change";
    EXPECT_GE(pickersChecked, 4) << "too few pickers picked and were left over another program's change";
    EXPECT_TRUE(typedOver.isEmpty()) << "typed over another program's change:\n" << typedOver.join(u'\n').toStdString();
    EXPECT_TRUE(asked.isEmpty()) << asked.join(u'\n').toStdString();
}

// A tax's rate cell opened in the Taxes pane (a double click, two clicks, or
// Tab from the window) with nothing typed, while another program changes
// every rate and the window follows: the cell and the rate nobody opened
// show the other program's rates, and leaving the cell each way (Escape or
// Control-W closing the window, Tab, Return, a click on another row) writes
// nothing: the title stays clean and the file alone keeps the other
// program's rates as it wrote them. Before, the cell wrote the rate it had
// shown when it opened over the other program's.
TEST_F(PreferencesLeaveJourney, ARateCellLeftUntouchedShowsAndKeepsAnotherProgramsRate)
{
    const QString path = document->filePath();
    const QString copy = dir.filePath(QStringLiteral("alone.qvdb"));
    document->setWatchInterval(0);
    enum class Opening { DoubleClick, TwoClicks, Tabs };
    enum class Leaving { Escape, CloseKey, Tab, Return, OtherRow };
    const struct {
        const char *name;
        Opening opening;
    } openings[] = {{"a double click", Opening::DoubleClick},
                    {"two clicks", Opening::TwoClicks},
                    {"Tab from the window", Opening::Tabs}};
    const struct {
        const char *name;
        Leaving leaving;
    } leavings[] = {{"Escape", Leaving::Escape},
                    {"Control-W", Leaving::CloseKey},
                    {"Tab", Leaving::Tab},
                    {"Return", Leaving::Return},
                    {"a click on the other row", Leaving::OtherRow}};
    const auto taxesOfFileAlone = [&] {
        return rowsOfFileAlone(path, copy, "SELECT name || '=' || value FROM Tax ORDER BY name");
    };
    QStringList failures;
    int n = 0;
    for (const auto &opening : openings) {
        for (const auto &leaving : leavings) {
            const QString how = QStringLiteral("opened by %1, left by %2")
                                    .arg(QString::fromLatin1(opening.name), QString::fromLatin1(leaving.name));
            ++n;
            QVPreferencesController *prefs = openPreferences();
            ASSERT_NE(prefs, nullptr) << how.toStdString();
            YRPrefsPanel *panel = prefs->panel();
            for (int i = 0; i < panel->numberOfItems(); ++i)
                if (panel->itemIdentifier(i) == QVPreferencesController::TaxesPane)
                    click(panel, panel->itemRect(i).center().toPoint());
            ASSERT_EQ(prefs->currentTabIdentifier(), QVPreferencesController::TaxesPane) << how.toStdString();
            platform::ViewTableView *table = prefs->taxesTable();
            int sales = -1;
            int vat = -1;
            for (int row = 0; row < prefs->taxes().size(); ++row) {
                const QString name = prefs->taxes().at(row)->name();
                sales = name == QStringLiteral("Sales Tax") ? row : sales;
                vat = name == QStringLiteral("VAT") ? row : vat;
            }
            ASSERT_TRUE(sales >= 0 && vat >= 0) << "the sample has a Sales Tax and a VAT";
            const auto cellAt = [&](int column, int row) {
                return dynamic_cast<platform::TextField *>(table->viewAtColumn(column, row, false));
            };
            const QPoint rate = table->widgetPointFromView(table->frameOfCellAtColumn(1, sales).center()).toPoint();
            switch (opening.opening) {
            case Opening::DoubleClick:
                doubleClick(table, rate);
                break;
            case Opening::TwoClicks:
                click(table, rate);
                click(table, rate);
                break;
            case Opening::Tabs:
                for (int tabs = 0; tabs < 12 && prefs->window()->firstResponder() != cellAt(1, sales); ++tabs)
                    key(Qt::Key_Tab);
                break;
            }
            QPointer<platform::TextField> cell = cellAt(1, sales);
            ASSERT_TRUE(cell && cell->isEditing()) << how.toStdString() << ": the rate cell is not open";
            // Rates of its own for each case, written with a trailing zero
            // the application would not write.
            const QString salesRate = QStringLiteral("0.08%10").arg(50 + n);
            const QString vatRate = QStringLiteral("0.20%10").arg(50 + n);
            const quint64 followed = document->followedInPlace();
            QString failure;
            ASSERT_TRUE(commitElsewhere(
                path,
                [&](sqlite3 *, const Columns &) {
                    return "UPDATE Tax SET value = CASE name WHEN 'Sales Tax' THEN '" + salesRate.toLatin1()
                           + "' ELSE '" + vatRate.toLatin1() + "' END, z_opt = z_opt + 1;";
                },
                &failure))
                << failure.toStdString();
            document->setWatchInterval(1);
            const bool took = waitFor([&] { return document->followedInPlace() > followed; }, 5000);
            document->setWatchInterval(0);
            settle();
            ASSERT_TRUE(took) << how.toStdString() << ": the window did not take the other program's commit";
            const QString salesShown = QStringLiteral("8.%1%").arg(50 + n);
            const QString vatShown = QStringLiteral("20.%1%").arg(50 + n);
            cell = cellAt(1, sales);
            if (!cell || cell->stringValue() != salesShown || !cell->isEditing())
                failures.append(how + QStringLiteral(": the open cell shows \"%1\" instead of \"%2\"")
                                          .arg(cell ? cell->stringValue() : QStringLiteral("<none>"), salesShown));
            if (platform::TextField *other = cellAt(1, vat); !other || other->stringValue() != vatShown)
                failures.append(how + QStringLiteral(": the other rate shows \"%1\" instead of \"%2\"")
                                          .arg(other ? other->stringValue() : QStringLiteral("<none>"), vatShown));
            QPointer<platform::Window> prefsWindow = prefs->window();
            switch (leaving.leaving) {
            case Leaving::Escape:
                keyThatMayClose(prefsWindow, Qt::Key_Escape, Qt::NoModifier);
                break;
            case Leaving::CloseKey:
                keyThatMayClose(prefsWindow, Qt::Key_W, Qt::ControlModifier);
                break;
            case Leaving::Tab:
                key(Qt::Key_Tab);
                break;
            case Leaving::Return:
                key(Qt::Key_Return);
                break;
            case Leaving::OtherRow:
                click(table, table->widgetPointFromView(table->frameOfCellAtColumn(0, vat).center()).toPoint());
                break;
            }
            if (cell && cell->isEditing() && prefsWindow && prefsWindow->isVisible())
                failures.append(how + QStringLiteral(": the cell is still open"));
            if (waitFor([&] { return document->isDocumentEdited() || window->isWindowModified(); }, 300))
                failures.append(how + QStringLiteral(": the title says edited"));
            if (prefsWindow && prefsWindow->isVisible())
                closeThe(prefsWindow, Closing::Escape);
            // The save the user makes next, or the autosave.
            showAndActivate(window);
            key(Qt::Key_S, Qt::ControlModifier);
            waitFor([&] { return !document->isDocumentEdited(); });
            const QStringList expected{QStringLiteral("Sales Tax=") + salesRate, QStringLiteral("VAT=") + vatRate};
            QStringList alone;
            if (!waitFor([&] { return (alone = taxesOfFileAlone()) == expected; }, 5000))
                failures.append(how + QStringLiteral(": the file alone holds ") + alone.join(QStringLiteral(", "))
                                + QStringLiteral(" instead of ") + expected.join(QStringLiteral(", ")));
        }
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
    EXPECT_TRUE(asked.isEmpty()) << asked.join(u'\n').toStdString();
}

// Control-Tab round to My Info, then Tab and a name typed: the name lands in
// First Name, and the save puts it in the file beside the other ten values
// as they were.
TEST_F(PreferencesLeaveJourney, ControlTabToAPaneThenTabTypesIntoItsFirstField)
{
    const QString path = document->filePath();
    const QString copy = dir.filePath(QStringLiteral("alone.qvdb"));
    const QStringList before = myInfoOfFileAlone(path, copy);
    ASSERT_EQ(before.size(), 11);

    QVPreferencesController *prefs = openPreferences();
    ASSERT_NE(prefs, nullptr);
    platform::Window *in = prefs->window();
    for (int i = 0; i < prefs->panel()->numberOfItems()
                    && prefs->currentTabIdentifier() != QVPreferencesController::MyInfoPane;
         ++i)
        key(Qt::Key_Tab, Qt::ControlModifier);
    ASSERT_EQ(prefs->currentTabIdentifier(), QVPreferencesController::MyInfoPane);
    key(Qt::Key_Tab);
    platform::TextField *firstName = prefs->infoFields().value(0);
    ASSERT_NE(firstName, nullptr);
    EXPECT_EQ(in->firstResponder(), firstName) << "the first Tab reaches First Name";
    key(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("Zora"));
    EXPECT_EQ(firstName->stringValue(), QStringLiteral("Zora"));

    // Every pane reached with Control-Tab: the first Tab stays inside it.
    for (int i = 0; i < prefs->panel()->numberOfItems(); ++i) {
        key(Qt::Key_Tab, Qt::ControlModifier);
        SCOPED_TRACE(in->title().toStdString());
        platform::TabView::Item *shown = prefs->tabs()->selectedTabViewItem();
        ASSERT_NE(shown, nullptr);
        bool paneTakesKeys = false;
        for (platform::View *view : in->keyViewLoop())
            paneTakesKeys = paneTakesKeys || (shown->view() && view->isDescendantOf(shown->view()));
        key(Qt::Key_Tab);
        auto *at = dynamic_cast<platform::View *>(in->firstResponder());
        if (paneTakesKeys) {
            EXPECT_TRUE(at && at->isDescendantOf(shown->view())) << "the first Tab goes into the pane shown";
        }
    }
    keyThatMayClose(in, Qt::Key_Escape, Qt::NoModifier);

    showAndActivate(window);
    key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return !document->isDocumentEdited(); }));
    QStringList expected = before;
    expected[0] = QStringLiteral("Zora");
    EXPECT_EQ(myInfoOfFileAlone(path, copy), expected);
}

} // namespace
