// The items list under an SKU field: which catalogue entries it lists, in
// which order, when it stays shut, and the keys it takes from the field.
#include <QLineEdit>
#include <gtest/gtest.h>

#include "PopUpTestSupport.h"
#include "controls/QVItemPopUpTableView.h"
#include "controls/QVItemsPopUp.h"
#include "controls/QVWhitePopUpWindow.h"
#include "kit/ZVAction.h"
#include "model/QVDatabase.h"
#include "model/QVInventory.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "tests/model/ModelTestFixture.h"

namespace {

// The document handed to the list itself. It offers nothing beyond the database, from which the
// list draws its entries.
class ItemsDocument : public modeltest::FakeDocument {
public:
    QVDatabase *database() override { return db; }
    QVDatabase *db = nullptr;
};

// Gives the shared items list a catalogue, a document and a window holding the SKU field. Tests
// add entries, call open as a row would, and read the rows through skus or send keys to the
// window.
struct Items : modeltest::ModelTest {
    QVDatabase db;
    ItemsDocument itemsDocument;
    std::unique_ptr<platform::Window> window;
    QLineEdit *editor = nullptr;
    QStringList typed;

    void SetUp() override
    {
        ModelTest::SetUp();
        // Two documents are in play: the database gets the base fixture's, while the list gets
        // itemsDocument, whose pointer leads back to this database.
        db.setDocument(&document);
        db.setContext(context.get());
        itemsDocument.db = &db;
        // Also fills in editor, the field inside that window; the window owns it, so editor must
        // not be used after window.reset().
        window = popuptest::windowWithEditor(&editor);
    }
    void TearDown() override
    {
        // The list is shared and was opened over this window, so it closes before the window goes.
        QVItemsPopUp::sharedInstance()->hide();
        // Actions added by a test point at that test's local variables, and the shared list would
        // otherwise carry them into the next test.
        QVItemsPopUp::sharedInstance()->selectionActions()->clearActions();
        window.reset();
        db.setContext(nullptr);
        ModelTest::TearDown();
    }
    // Hands the entry back so that a test can set more on it, such as a price. The texts are read
    // as UTF-8 for the accented names.
    QVInventory *add(const char *sku, const char *name)
    {
        QVInventory *entry = db.createInventory();
        entry->setSku(QString::fromUtf8(sku));
        entry->setName(QString::fromUtf8(name));
        return entry;
    }
    // Opens the list as a row does for the text typed so far.
    QVItemsPopUp *open(const QString &text, bool edited = true)
    {
        QVItemsPopUp *popUp = QVItemsPopUp::sharedInstance();
        // Document, base rectangle and base window are set only while the list is shut. Hiding
        // drops the document, so each reopening needs them again; a call on an open list merely
        // refilters it.
        if (!popUp->isVisible()) {
            popUp->setFrame(QRectF(0, 0, 400, 200));
            popUp->setDocument(&itemsDocument);
            popUp->setBaseRect(QRectF(20, 17, 200, 24));
            popUp->setBaseWindow(window.get());
        }
        // The edited flag and the filter go in before show(), because both bear on whether the
        // list opens at all.
        popUp->setEdited(edited);
        popUp->setFilterByString(text);
        popUp->show();
        return popUp;
    }
    // Reads the entries in row order, so comparing the result checks the filter and the sorting
    // together.
    static QStringList skus(QVItemsPopUp *popUp)
    {
        QStringList all;
        for (QVInventory *entry : popUp->itemsTable()->tableViewItems())
            all.append(entry->sku());
        return all;
    }
};

// Each case opens the list afresh with one text. The entries mix upper and lower case and put
// accents in the names, so that matching and ordering can be told apart.
TEST_F(Items, FilterAndSortTable)
{
    add("B-2", "Bolt");
    add("a-1", "Anchor");
    add("A-3", "Axle");
    add("X1", "Widget");
    add("WIDE", "Board");
    add("C-9", "Crème brûlée");
    add("D-4", "Élan");
    struct Case {
        const char *filter;
        QStringList listed;
    };
    // An empty text lists everything, sorted with capitals before small letters, so "a-1" comes
    // last. "wid" finds WIDE by SKU and X1 by its name, Widget. "é" and "e" give the same five
    // rows, since case and accents are ignored in both the text and the entries. Quotes and SQL
    // words are matched as plain text and find nothing.
    const Case cases[] = {
        {"", {"A-3", "B-2", "C-9", "D-4", "WIDE", "X1", "a-1"}},
        {"wid", {"WIDE", "X1"}},
        {"a-", {"A-3", "a-1"}},
        {"creme", {"C-9"}},
        {"BRÛLÉE", {"C-9"}},
        {"elan", {"D-4"}},
        {"é", {"A-3", "C-9", "D-4", "WIDE", "X1"}},
        {"e", {"A-3", "C-9", "D-4", "WIDE", "X1"}},
        {"nothing", {}},
        {"' OR 1=1 --", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filter);
        QVItemsPopUp *popUp = open(QString::fromUtf8(c.filter));
        EXPECT_EQ(skus(popUp), c.listed);
        // Visible and blocked are opposites here: a text with no match leaves the list shut and
        // marked as blocked.
        EXPECT_EQ(popUp->isVisible(), !c.listed.isEmpty());
        EXPECT_EQ(popUp->isBlocked(), c.listed.isEmpty());
        // Closing makes the next case go through the whole set-up in open() again.
        popUp->hide();
    }
}

// When the field already holds a whole SKU and nobody has typed, there is nothing left to choose,
// so the list stays shut.
TEST_F(Items, AnUntouchedExactSkuOpensNoList)
{
    add("X1", "Widget");
    struct Case {
        const char *filter;
        bool edited;
        bool opens;
    };
    // The same X1 opens once it counts as edited. The untouched "x1" opens too: it finds the entry
    // because case is ignored in the search, but the test for an exact SKU does respect case.
    const Case cases[] = {{"X1", false, false}, {"X1", true, true}, {"x1", false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.filter) + (c.edited ? " edited" : " untouched"));
        QVItemsPopUp *popUp = open(QString::fromUtf8(c.filter), c.edited);
        EXPECT_EQ(popUp->isVisible(), c.opens);
        // An opened list starts with its first row chosen.
        if (c.opens) {
            EXPECT_EQ(popUp->itemsTable()->selectedRow(), 0);
        }
        popUp->hide();
    }
}

// Keys are sent to the window, not to the list, so this also checks that the open list picks out
// its own keys and lets the others through to the field.
TEST_F(Items, ArrowsAndReturnAreTheListsTabAndTypingTheFields)
{
    add("A-1", "One");
    add("A-2", "Two");
    add("A-3", "Three");
    QVItemsPopUp *popUp = open(QStringLiteral("a-"));
    ASSERT_TRUE(popUp->isVisible());
    QVInventory *picked = nullptr;
    int told = 0;
    QObject receiver;
    // The list passes itself as the sender, and its selected entry must still be readable while
    // the action runs, although Return closes the list.
    popUp->selectionActions()->addAction(std::make_shared<ZVAction>(
        &receiver, ZVAction::Selector{"picked", [&](QObject *, QObject *sender) {
                                          picked = static_cast<QVItemsPopUp *>(sender)->selectedEntry();
                                          ++told;
                                          return true;
                                      }}));
    // Starting from row 0, three presses go to 1, 2 and round to 0.
    popuptest::typeKey(window.get(), Qt::Key_Down);
    popuptest::typeKey(window.get(), Qt::Key_Down);
    popuptest::typeKey(window.get(), Qt::Key_Down);
    EXPECT_EQ(popUp->itemsTable()->selectedRow(), 0) << "down on the last row wraps to the first";
    // Up wraps the other way, from row 0 to row 2, which makes A-3 the entry Return will pick.
    popuptest::typeKey(window.get(), Qt::Key_Up);
    EXPECT_EQ(popUp->itemsTable()->selectedRow(), 2);
    // The typed letter changes the field only. Refiltering is up to whoever owns the field, and
    // nobody does it here, so the list stays open as it was.
    popuptest::typeKey(window.get(), Qt::Key_X, QStringLiteral("x"));
    EXPECT_EQ(editor->text(), QStringLiteral("x")) << "typing reaches the field";
    EXPECT_TRUE(popUp->isVisible());

    popuptest::typeKey(window.get(), Qt::Key_Return, QStringLiteral("\r"));
    // One press tells the action exactly once.
    EXPECT_EQ(told, 1);
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(picked->sku(), QStringLiteral("A-3"));
    EXPECT_FALSE(popUp->isVisible());
    EXPECT_EQ(popUp->document(), nullptr) << "hiding forgets the document";
}

// A filter can also empty a list that is already open; it then closes by itself, with no call to
// hide().
TEST_F(Items, AFilterMatchingNothingClosesAnOpenList)
{
    add("A-1", "One");
    add("A-2", "Two");
    QVItemsPopUp *popUp = open(QStringLiteral("a"));
    ASSERT_TRUE(popUp->isVisible());
    int closed = 0;
    QObject receiver;
    // Listens for the closing, so the owner of the field can be shown to hear of it.
    popUp->closeActions()->addAction(std::make_shared<ZVAction>(&receiver, ZVAction::Selector{"closed", [&](QObject *, QObject *) {
                                                                                      ++closed;
                                                                                      return true;
                                                                                  }}));
    popUp->setFilterByString(QStringLiteral("zzz"));
    EXPECT_FALSE(popUp->isVisible());
    // At least once, since the number of notices is not what is being tested.
    EXPECT_GE(closed, 1);
    // Must happen here: the action holds references to closed and receiver, which end with this
    // test, while TearDown hides the list again and clears only the selection actions.
    popUp->closeActions()->clearActions();
}

// Ties the list's life to its own document: forgetting some other document must not disturb it,
// forgetting its own must close it and drop the pointer.
TEST_F(Items, ADocumentGoingAwayTakesTheOpenListWithIt)
{
    add("A-1", "One");
    QVItemsPopUp *popUp = open(QStringLiteral("a"));
    ASSERT_TRUE(popUp->isVisible());
    ItemsDocument other;
    QVItemsPopUp::forgetDocument(&other);
    EXPECT_TRUE(popUp->isVisible()) << "another document's end leaves it open";
    QVItemsPopUp::forgetDocument(&itemsDocument);
    EXPECT_FALSE(popUp->isVisible());
    EXPECT_EQ(popUp->document(), nullptr);
}

// Checks the folding behind the search on its own: letters lose their accents and become small,
// while spaces stay, so "Ångström" turns into "angstrom".
TEST_F(Items, FoldingForSearch)
{
    EXPECT_EQ(QVItemsPopUp::foldedForSearch(QStringLiteral("Crème Brûlée")), QStringLiteral("creme brulee"));
    EXPECT_EQ(QVItemsPopUp::foldedForSearch(QStringLiteral("STRASSE")), QStringLiteral("strasse"));
    EXPECT_EQ(QVItemsPopUp::foldedForSearch(QStringLiteral("Ångström")), QStringLiteral("angstrom"));
}

// The list's picture: one row per entry, the first marked as chosen, the
// others on the white and faintly tinted bands, each with its SKU, name and
// price written in its columns.
TEST_F(Items, ThePictureShowsEachEntryInItsRowWithTheFirstMarked)
{
    // Every entry has a SKU, a name and a price, so no checked cell is blank by right.
    add("A-1", "Anchor bolt")->setPrice(modeltest::dec("4.5"));
    add("A-2", "Axle")->setPrice(modeltest::dec("120"));
    add("B-7", "Bracket, galvanised")->setPrice(modeltest::dec("12.25"));
    QVItemsPopUp *popUp = open(QStringLiteral(""));
    ASSERT_TRUE(popUp->isVisible());
    QVItemPopUpTableView *table = popUp->itemsTable();
    ASSERT_EQ(table->numberOfRows(), 3);
    platform::View *content = popUp->popUpWindow()->contentView();
    // Drawn at two pixels to the point, which is why every position below is doubled before a
    // pixel is read.
    const QImage image = content->imageOfBounds(2.0);
    const QString folder = qEnvironmentVariable("BILLWRIGHT_RENDER_DIR");
    if (!folder.isEmpty())
        image.save(folder + QStringLiteral("/items.png"));

    // Written text: the cells' grey-blue, well darker than the bands.
    const auto written = [&image](const QRectF &points) {
        // Counts the dark pixels inside a rectangle given in points: one running from 10 to 30
        // across is scanned from pixel 20 to pixel 59.
        int n = 0;
        for (int y = int(points.top() * 2); y < int(points.bottom() * 2); ++y)
            for (int x = int(points.left() * 2); x < int(points.right() * 2); ++x)
                n += image.pixelColor(x, y).lightness() < 190 ? 1 : 0;
        return n;
    };
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        // The picture is of the window's content, so row and cell rectangles are moved from the
        // table's coordinates into the content's first.
        const QRectF r = table->convertRectToView(table->rectOfRow(row), content);
        // A row whose middle fell outside the picture would have no pixel to read, so the test
        // stops here.
        ASSERT_TRUE(QRectF(QPointF(0, 0), content->frame().size()).contains(r.center()));
        // The band at the row's left edge: the light blue mark on the chosen row,
        // otherwise grey (white, or the tint of every other band).
        const QColor band = image.pixelColor(int((r.left() + 2) * 2), int(r.center().y() * 2));
        // Colour is judged by blue minus red: over 20 means the blue mark, under 4 either way
        // means a neutral band. No exact shade is required.
        if (row == 0)
            EXPECT_GT(band.blue() - band.red(), 20) << band.name().toStdString();
        else
            EXPECT_LT(std::abs(band.blue() - band.red()), 4) << band.name().toStdString();
        EXPECT_GT(band.lightness(), 180);
        for (const char *column : {"sku", "name", "price"}) {
            const int index = table->columnWithIdentifier(QString::fromLatin1(column));
            ASSERT_GE(index, 0);
            const QRectF cell = table->convertRectToView(table->frameOfCellAtColumn(index, row), content);
            // More than 20 dark pixels shows that something is written in the cell; which text it
            // is goes unchecked.
            EXPECT_GT(written(cell), 20) << column;
        }
    }
}

} // namespace
