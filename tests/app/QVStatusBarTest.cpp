// The bottom bar: its three areas, the shared buttons sized by their titles,
// the controller that fills the areas, and the search item that drives the
// current screen's list.

#include "app/QVSearchable.h"
#include "app/QVStatusBarButton.h"
#include "app/QVStatusBarController.h"
#include "app/QVStatusBarSearchButton.h"
#include "app/QVStatusBarView.h"
#include "kit/ZVGraphics.h"
#include "kit/ZVGridList.h"
#include "kit/ZVLabel.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/TextField.h"
#include "tests/platform/ui/UiTestSupport.h"

#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>

namespace {

// A list with categories that notes every search it is asked for.
class FakeList : public platform::View, public QVSearchable {
public:
    explicit FakeList(std::optional<QStringList> categories) : m_categories(std::move(categories)) {}
    std::optional<QStringList> searchCategories() const override { return m_categories; }
    void doSearch(QVStatusBarSearchButton *sender) override
    {
        senders.append(sender);
        phrases.append(sender ? sender->searchPhrase() : QString());
        categories.append(sender ? sender->selectedCategoryIndex() : -2);
        if (searchMilliseconds > 0)
            QThread::msleep(searchMilliseconds);
    }
    QList<QVStatusBarSearchButton *> senders;
    QStringList phrases;
    QList<qint64> categories;
    // How long a search takes.
    unsigned long searchMilliseconds = 0;

private:
    std::optional<QStringList> m_categories;
};

// Labels measure a number as that many points and any other text as 10:
// sizes that need no fonts.
class Measure {
public:
    Measure()
    {
        ZVLabel::setTextMeasurer([](const QString &text, const platform::Font &) {
            bool ok = false;
            const double width = text.toDouble(&ok);
            return QSizeF(ok ? width : 10, 14);
        });
    }
    ~Measure() { ZVLabel::setTextMeasurer({}); }
};

QList<platform::View *> views(std::initializer_list<platform::View *> list)
{
    return QList<platform::View *>(list);
}

TEST(QVStatusBarView, TheAreasStandAtTheEdgesAndInTheMiddle)
{
    const struct {
        double width;
        double left, center, right;
    } rows[] = {
        {1000, 0, 300, 550},
        // 300.5 goes away from zero.
        {1001, 0, 301, 551},
        {1200, 0, 400, 750},
    };
    for (const auto &row : rows) {
        QVStatusBarView bar(QRectF(0, 0, row.width, 48));
        EXPECT_TRUE(bar.isFlipped());
        EXPECT_EQ(bar.leftGrid()->frame(), QRectF(row.left, 0, 300, 50)) << row.width;
        EXPECT_EQ(bar.centerGrid()->frame(), QRectF(row.center, 0, 400, 50)) << row.width;
        EXPECT_EQ(bar.rightGrid()->frame(), QRectF(row.right, 0, 450, 50)) << row.width;
        EXPECT_EQ(bar.leftGrid()->horizontalAlignment(), 0u);
        EXPECT_EQ(bar.centerGrid()->horizontalAlignment(), 2u);
        EXPECT_EQ(bar.rightGrid()->horizontalAlignment(), 1u);
        EXPECT_EQ(bar.leftGrid()->leftBorder(), 30);
        EXPECT_EQ(bar.centerGrid()->rightBorder(), 30);
        EXPECT_EQ(bar.rightGrid()->rightBorder(), 30);
        for (ZVGridList *grid : {bar.leftGrid(), bar.centerGrid(), bar.rightGrid()})
            EXPECT_EQ(grid->topBorder(), 2);
    }

    // While the window resizes, each keeps its edge (or the middle) and width.
    QVStatusBarView bar(QRectF(0, 0, 1000, 48));
    bar.setFrame(QRectF(0, 0, 1300, 48));
    EXPECT_EQ(bar.leftGrid()->frame(), QRectF(0, 0, 300, 50));
    EXPECT_EQ(bar.centerGrid()->frame(), QRectF(450, 0, 400, 50));
    EXPECT_EQ(bar.rightGrid()->frame(), QRectF(850, 0, 450, 50));
}

// The bar draws its three pieces itself, at the screen's pixels: the same as
// the pieces composed into one picture of its width and drawn into it.
TEST(QVStatusBarView, TheBackgroundIsItsCapsAndTheMiddleStretchedBetweenThem)
{
    for (const double scale : {1.0, 2.0}) {
        for (const double width : {640.0, 1201.0}) {
            QVStatusBarView bar(QRectF(0, 0, width, 48));
            const QImage drawn = bar.imageOfBounds(scale).convertToFormat(QImage::Format_ARGB32);

            const QImage composed = [&] {
                struct Composed : platform::View {
                    using platform::View::View;
                    bool isFlipped() const override { return true; }
                    void drawRect(const QRectF &) override
                    {
                        ZVGraphics::draw(
                            ZVGraphics::imageFromLeftImage(
                                platform::Image::named(QStringLiteral("statusBarBackgroundLeft.png")),
                                platform::Image::named(QStringLiteral("statusBarBackgroundCenter.png")),
                                platform::Image::named(QStringLiteral("statusBarBackgroundRight.png")),
                                int(bounds().width()), true),
                            this);
                    }
                } view(QRectF(0, 0, width, 48));
                return view.imageOfBounds(scale).convertToFormat(QImage::Format_ARGB32);
            }();
            ASSERT_EQ(drawn.size(), composed.size());
            ASSERT_FALSE(drawn.isNull());
            int worst = 0;
            for (int y = 0; y < drawn.height(); ++y)
                for (int x = 0; x < drawn.width(); ++x) {
                    const QRgb a = drawn.pixel(x, y);
                    const QRgb b = composed.pixel(x, y);
                    worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                      std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
                }
            EXPECT_LE(worst, 2) << "scale " << scale << ", width " << width;
            // The top line is the dark rule, the bottom the end of the gradient.
            EXPECT_LT(qGray(drawn.pixel(drawn.width() / 2, 0)), qGray(drawn.pixel(drawn.width() / 2, drawn.height() / 2)));
        }
    }
}

TEST(QVStatusBarController, TheRightAreaFillsFromTheRightEdgeAndEmptyAreasAreTwoHigh)
{
    Measure measure;
    QVStatusBarView bar(QRectF(0, 0, 1000, 48));
    QVStatusBarController controller;
    controller.setBar(&bar);
    controller.setRightViews(views({controller.addButton(), controller.payButton(), controller.printButton()}));
    // The titles are narrower than the buttons.
    EXPECT_EQ(controller.addButton()->frame(), QRectF(375, 2, 45, 45));
    EXPECT_EQ(controller.payButton()->frame(), QRectF(330, 2, 45, 45));
    EXPECT_EQ(controller.printButton()->frame(), QRectF(285, 2, 45, 45));
    EXPECT_EQ(bar.rightGrid()->frame().height(), 47);
    EXPECT_EQ(bar.centerGrid()->frame().height(), 2);

    // Search off and no views: the left area is empty and 2 high.
    controller.setSearchEnabled(false);
    controller.setLeftViews({});
    EXPECT_TRUE(bar.leftGrid()->views().isEmpty());
    EXPECT_EQ(bar.leftGrid()->frame().height(), 2);
    controller.setSearchEnabled(true);
    EXPECT_EQ(bar.leftGrid()->frame().height(), 47);
    // The search item stands at x 30 to 180, y 2 to 47.
    EXPECT_EQ(controller.searchButton()->frame(), QRectF(30, 2, 150, 45));
    EXPECT_EQ(controller.searchButton()->searchField()->frame(), QRectF(0, 0, 150, 45));

    // The centre area centres its row and leaves the views' heights where
    // they are.
    controller.setCenterViews(views({controller.projectButton(), controller.invoicesButton()}));
    EXPECT_EQ(controller.projectButton()->frame(), QRectF(150, 0, 45, 45));
    EXPECT_EQ(controller.invoicesButton()->frame(), QRectF(195, 0, 55, 45));
}

TEST(QVStatusBarButton, TheWidthFollowsTheTitle)
{
    Measure measure;
    // A label is its text's width, cut to whole points, plus one.
    const struct {
        const char *title;
        double label;
        double minimum;
        double width;
    } rows[] = {
        {"49", 50, 45, 56}, {"39", 40, 45, 45}, {"39.5", 40, 55, 55}, {"44", 45, 45, 45},
        {"45", 46, 45, 52}, {"59.9", 60, 55, 66},
    };
    for (const auto &row : rows) {
        QVStatusBarButton button;
        if (row.minimum != 45)
            button.setWidth(row.minimum);
        button.setTitle(QString::fromLatin1(row.title));
        EXPECT_EQ(button.width(), row.width) << row.title << " at least " << row.minimum;
        EXPECT_EQ(button.label()->frame().width(), row.label) << row.title;
        // Nothing moves before the button is sized.
        EXPECT_EQ(button.frame().size(), QSizeF(0, 0));
        button.sizeToFit();
        EXPECT_EQ(button.frame().size(), QSizeF(row.width, 45)) << row.title;
        // The title's line lies under the icon, across the whole button.
        EXPECT_EQ(button.label()->frame(), QRectF(0, 14, row.width, 45)) << row.title;
    }
}

TEST(QVStatusBarButton, TheIconIsCentredAndTheHeightWaitsForTheNextLayout)
{
    Measure measure;
    QVStatusBarButton wide;
    wide.setWidth(55);
    wide.setTitle(QStringLiteral("1"));
    wide.setImageFrame(QRectF(17, 5, 15, 20));
    wide.sizeToFit();
    EXPECT_EQ(wide.imageFrame(), QRectF(20, 5, 15, 20));

    QVStatusBarButton full;
    full.setTitle(QStringLiteral("1"));
    full.setImageFrame(QRectF(7, 0, 45, 45));
    full.sizeToFit();
    EXPECT_EQ(full.imageFrame(), QRectF(0, 0, 45, 45));

    // No image rectangle: nothing to centre.
    QVStatusBarButton bare;
    bare.sizeToFit();
    EXPECT_EQ(bare.imageFrame(), QRectF());

    QVStatusBarView bar(QRectF(0, 0, 1000, 48));
    QVStatusBarController controller;
    controller.setBar(&bar);
    controller.setRightViews(views({controller.addButton()}));
    controller.addButton()->setHeight(30);
    EXPECT_EQ(controller.addButton()->frame(), QRectF(375, 2, 45, 45));
    bar.sizeToFit();
    EXPECT_EQ(controller.addButton()->frame(), QRectF(375, 2, 45, 30));
}

TEST(QVStatusBarController, TheSharedButtonsAreMadeOnceWithTheirTitlesImagesAndStates)
{
    QVStatusBarController controller;
    const struct {
        QVStatusBarButton *button;
        const char *title;
        QRectF image;
        double minimum;
        bool hasDown;
        bool hasDisabled;
    } rows[] = {
        {controller.addButton(), "Add", QRectF(0, 0, 45, 45), 45, false, false},
        {controller.payButton(), "Pay", QRectF(12, 5, 19, 20), 45, false, true},
        {controller.infoButton(), "Info", QRectF(12, 5, 19, 20), 45, true, false},
        {controller.duplicateButton(), "Copy", QRectF(15, 5, 17, 20), 45, false, false},
        {controller.styleButton(), "Style", QRectF(12, 5, 18, 20), 45, false, false},
        {controller.textBoxButton(), "Text", QRectF(10, 2, 26, 27), 45, false, false},
        {controller.shapesButton(), "Shapes", QRectF(12, 4, 22, 23), 45, false, false},
        {controller.colorsButton(), "Colors", QRectF(9, 5, 26, 20), 45, false, false},
        {controller.fontsButton(), "Fonts", QRectF(10, 4, 23, 22), 45, false, false},
        {controller.printButton(), "Print", QRectF(12, 5, 18, 20), 45, false, true},
        {controller.sendButton(), "Send", QRectF(12, 5, 18, 20), 45, false, true},
        {controller.invoiceButton(), "Invoice", QRectF(14, 7, 15, 20), 45, false, false},
        {controller.clientButton(), "Client", QRectF(13, 5, 20, 20), 45, true, false},
        {controller.projectButton(), "Projects", QRectF(13, 5, 21, 20), 45, true, false},
        {controller.inventoryButton(), "Inventory", QRectF(17, 5, 20, 20), 55, true, false},
        {controller.invoicesButton(), "Invoices", QRectF(19, 5, 15, 20), 55, true, false},
        {controller.previewButton(), "Preview", QRectF(12, 5, 18, 21), 45, false, true},
    };
    ASSERT_EQ(controller.buttons().size(), 17);
    for (const auto &row : rows) {
        ASSERT_NE(row.button, nullptr) << row.title;
        EXPECT_EQ(row.button->title(), QString::fromLatin1(row.title));
        EXPECT_EQ(row.button->imageFrame(), row.image) << row.title;
        EXPECT_EQ(row.button->orgWidth(), row.minimum) << row.title;
        EXPECT_GE(row.button->width(), row.minimum) << row.title;
        EXPECT_EQ(row.button->autoresizingMask(), unsigned(platform::View::MinXMargin | platform::View::MaxYMargin));
        EXPECT_TRUE(row.button->image().isValid()) << row.title;
        EXPECT_TRUE(row.button->pressedImage().isValid()) << row.title;
        EXPECT_EQ(row.button->downImage().isValid(), row.hasDown) << row.title;
        EXPECT_EQ(row.button->disabledImage().isValid(), row.hasDisabled) << row.title;
        // Only the print button starts disabled.
        EXPECT_EQ(row.button->disabled(), row.button == controller.printButton()) << row.title;
    }
    EXPECT_TRUE(controller.infoButton()->downPressedImage().isValid());
    EXPECT_TRUE(controller.searchEnabled());
}

TEST(QVStatusBarController, FillingAnAreaEnablesTheSharedButtonsAndKeepsTheSearchItemFirst)
{
    QVStatusBarView bar(QRectF(0, 0, 1000, 48));
    QVStatusBarController controller;
    // Before the bar is connected nothing happens.
    controller.setLeftViews(views({controller.textBoxButton()}));
    EXPECT_EQ(controller.textBoxButton()->superview(), nullptr);
    controller.setBar(&bar);

    controller.setLeftViews({});
    EXPECT_EQ(bar.leftGrid()->views(), views({controller.searchButton()}));
    controller.setSearchEnabled(true);
    controller.setSearchEnabled(true);
    EXPECT_EQ(bar.leftGrid()->views(), views({controller.searchButton()}));

    // Disabled buttons come in enabled; other views keep their state.
    controller.printButton()->setDisabled(true);
    auto *preview = new platform::Control(QRectF(0, 0, 40, 40));
    preview->setEnabled(false);
    controller.setLeftViewsCenterViewsRightViews(views({controller.textBoxButton()}), views({preview}),
                                                 views({controller.printButton()}));
    EXPECT_FALSE(controller.printButton()->disabled());
    EXPECT_FALSE(preview->isEnabled());
    EXPECT_EQ(bar.leftGrid()->views(), views({controller.searchButton(), controller.textBoxButton()}));

    // Search switched off takes the item out and lets go of its list.
    FakeList list(QStringList{QStringLiteral("All")});
    controller.searchButton()->setTarget(&list);
    controller.setSearchEnabled(false);
    EXPECT_EQ(bar.leftGrid()->views(), views({controller.textBoxButton()}));
    EXPECT_EQ(controller.searchButton()->superview(), nullptr);
    EXPECT_EQ(controller.searchButton()->target(), nullptr);
    // Left views set while search is off, then search on: the item goes first.
    controller.setLeftViews(views({controller.shapesButton(), controller.colorsButton()}));
    controller.setSearchEnabled(true);
    EXPECT_EQ(bar.leftGrid()->views(),
              views({controller.searchButton(), controller.shapesButton(), controller.colorsButton()}));

    // Off while the item stands elsewhere: only the flag changes.
    controller.setLeftViews({});
    bar.leftGrid()->removeView(controller.searchButton());
    controller.searchButton()->setTarget(&list);
    controller.setSearchEnabled(false);
    EXPECT_FALSE(controller.searchEnabled());
    EXPECT_EQ(controller.searchButton()->target(), &list);

    // A view stands in one area only; a view that leaves the bar is kept.
    controller.setRightViews(views({controller.addButton()}));
    controller.setCenterViews(views({controller.addButton()}));
    EXPECT_TRUE(bar.rightGrid()->views().isEmpty());
    EXPECT_EQ(bar.centerGrid()->views(), views({controller.addButton()}));
    controller.setCenterViews({});
    EXPECT_EQ(controller.addButton()->superview(), nullptr);
}

TEST(QVStatusBarController, TheSearchTextIsKeptWithTheWindow)
{
    QVStatusBarController controller;
    QVariantMap coder;
    controller.encodeRestorableStateWithCoder(coder);
    EXPECT_EQ(coder.value(QStringLiteral("QVStatusBarController")), QVariant(QStringLiteral("")));

    controller.searchButton()->searchField()->setStringValue(QStringLiteral("harbor"));
    coder.clear();
    controller.encodeRestorableStateWithCoder(coder);
    EXPECT_EQ(coder.value(QStringLiteral("QVStatusBarController")).toString(), QStringLiteral("harbor"));

    // Anything but a text changes nothing; a text (empty too) replaces it.
    for (const QVariant &junk : {QVariant(42), QVariant(QStringList{QStringLiteral("a")}), QVariant()}) {
        controller.restoreStateWithCoder({{QStringLiteral("QVStatusBarController"), junk}});
        EXPECT_EQ(controller.searchButton()->searchPhrase(), QStringLiteral("harbor"));
    }
    controller.restoreStateWithCoder({});
    EXPECT_EQ(controller.searchButton()->searchPhrase(), QStringLiteral("harbor"));
    controller.restoreStateWithCoder({{QStringLiteral("QVStatusBarController"), QStringLiteral("")}});
    EXPECT_TRUE(controller.searchButton()->searchPhrase().isNull());
}

QStringList titlesOf(platform::Menu *menu)
{
    QStringList titles;
    if (menu)
        for (platform::MenuItem *item : menu->items())
            titles.append(item->title());
    return titles;
}

QList<int> ticksOf(platform::Menu *menu)
{
    QList<int> ticks;
    if (menu)
        for (platform::MenuItem *item : menu->items())
            ticks.append(item->state());
    return ticks;
}

TEST(QVStatusBarSearchButton, ATargetGivesTheMenuOfItsCategoriesWithTheFirstTicked)
{
    QVStatusBarSearchButton search;
    // No target: no menu, no category.
    EXPECT_EQ(search.searchMenuTemplate(), nullptr);
    EXPECT_EQ(search.selectedCategoryIndex(), -1);
    EXPECT_TRUE(search.searchPhrase().isNull());
    search.sizeToFit();
    EXPECT_EQ(search.frame().size(), QSizeF(150, 45));

    FakeList list(QStringList{QStringLiteral("All"), QStringLiteral("SKU"), QStringLiteral("Description")});
    search.searchField()->setStringValue(QStringLiteral("kept"));
    search.setTarget(&list);
    platform::Menu *menu = search.searchMenuTemplate();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), QStringLiteral("Search Menu"));
    EXPECT_EQ(titlesOf(menu),
              (QStringList{QStringLiteral("All"), QStringLiteral("SKU"), QStringLiteral("Description")}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(menu->itemAtIndex(i)->tag(), i);
        EXPECT_EQ(menu->itemAtIndex(i)->action(), QByteArray("setSearchCategory:"));
        EXPECT_EQ(menu->itemAtIndex(i)->target(), &search);
        EXPECT_TRUE(menu->itemAtIndex(i)->keyEquivalent().isEmpty());
    }
    EXPECT_EQ(ticksOf(menu), (QList<int>{1, 0, 0}));
    EXPECT_EQ(search.selectedCategoryIndex(), 0);
    // Setting a target runs no search and keeps the text.
    EXPECT_TRUE(list.senders.isEmpty());
    EXPECT_EQ(search.searchPhrase(), QStringLiteral("kept"));

    // Indexes outside the menu are ignored; one inside ticks that entry alone.
    for (qint64 bad : {qint64(3), qint64(-1), qint64(100)}) {
        search.setCategoryIndex(bad);
        EXPECT_EQ(ticksOf(menu), (QList<int>{1, 0, 0})) << bad;
        EXPECT_EQ(search.selectedCategoryIndex(), 0);
    }
    search.setCategoryIndex(2);
    EXPECT_EQ(ticksOf(menu), (QList<int>{0, 0, 1}));
    EXPECT_EQ(search.selectedCategoryIndex(), 2);
    EXPECT_TRUE(list.senders.isEmpty());

    // Choosing from the menu ticks the entry alone and searches once.
    ASSERT_TRUE(menu->performActionForItem(menu->itemAtIndex(1)));
    EXPECT_EQ(ticksOf(menu), (QList<int>{0, 1, 0}));
    ASSERT_EQ(list.senders.size(), 1);
    EXPECT_EQ(list.senders.first(), &search);
    EXPECT_EQ(list.categories.first(), 1);
    EXPECT_EQ(list.phrases.first(), QStringLiteral("kept"));

    // Emptying the text runs no search; the category stays.
    search.resetSearch();
    EXPECT_TRUE(search.searchPhrase().isNull());
    EXPECT_EQ(search.searchField()->stringValue(), QStringLiteral(""));
    EXPECT_EQ(list.senders.size(), 1);
    EXPECT_EQ(search.selectedCategoryIndex(), 1);

    // No target leaves everything, and the list is still told.
    search.setTarget(nullptr);
    EXPECT_EQ(search.searchMenuTemplate(), menu);
    EXPECT_EQ(search.selectedCategoryIndex(), 1);
    search.doSearch(nullptr);
    EXPECT_EQ(list.senders.size(), 2);

    // A new target starts at its first category.
    FakeList other(QStringList{QStringLiteral("All"), QStringLiteral("Company")});
    search.setTarget(&other);
    EXPECT_EQ(titlesOf(search.searchMenuTemplate()), (QStringList{QStringLiteral("All"), QStringLiteral("Company")}));
    EXPECT_EQ(search.selectedCategoryIndex(), 0);
    search.doSearch(nullptr);
    EXPECT_EQ(list.senders.size(), 2);
    EXPECT_EQ(other.senders.size(), 1);
}

TEST(QVStatusBarSearchButton, AListWithoutCategoriesHasNoMenuButStillSearches)
{
    QVStatusBarSearchButton search;
    FakeList withMenu(QStringList{QStringLiteral("All")});
    search.setTarget(&withMenu);
    FakeList plain(std::nullopt);
    search.setTarget(&plain);
    EXPECT_EQ(search.searchMenuTemplate(), nullptr);
    EXPECT_EQ(search.selectedCategoryIndex(), -1);
    search.setCategoryIndex(0);
    EXPECT_EQ(search.selectedCategoryIndex(), -1);
    search.doSearch(nullptr);
    EXPECT_EQ(plain.senders.size(), 1);
    EXPECT_TRUE(withMenu.senders.isEmpty());

    // A list that goes away is no longer told.
    auto *gone = new FakeList(QStringList{QStringLiteral("All")});
    search.setTarget(gone);
    delete gone;
    EXPECT_EQ(search.target(), nullptr);
    search.doSearch(nullptr);
    EXPECT_EQ(plain.senders.size(), 1);
}

// The typing pause is as long as the last search of the list took, the full
// pause at most, and the full pause before a list's first search.
TEST(QVStatusBarSearchButton, TheTypingPauseIsAsLongAsTheLastSearchTook)
{
    QVStatusBarSearchButton search(QRectF(0, 0, 150, 45));
    FakeList list(std::nullopt);
    search.setTarget(&list);
    EXPECT_EQ(search.typingPause(), QVStatusBarSearchButton::TypingPause) << "before the first search";

    const auto searchTaking = [&](unsigned long milliseconds) {
        list.searchMilliseconds = milliseconds;
        QElapsedTimer around;
        around.start();
        search.doSearch(nullptr);
        return around.elapsed();
    };
    // A search can only have taken as long as the call around it.
    const qint64 fast = searchTaking(5);
    EXPECT_GE(search.typingPause(), 5);
    EXPECT_LE(search.typingPause(), std::min<qint64>(fast, QVStatusBarSearchButton::TypingPause));
    searchTaking(2 * QVStatusBarSearchButton::TypingPause);
    EXPECT_EQ(search.typingPause(), QVStatusBarSearchButton::TypingPause) << "a slow search";
    searchTaking(0);
    FakeList other(std::nullopt);
    search.setTarget(&other);
    EXPECT_EQ(search.typingPause(), QVStatusBarSearchButton::TypingPause) << "another list";
}

TEST(QVStatusBarSearchButton, TypingClearingAndEscSearchWithTheTextOfTheMoment)
{
    platform::Window *window = uitest::makeWindow(400, 100);
    auto *root = new platform::View(QRectF(0, 0, 400, 100));
    window->setContentView(root);
    auto *search = new QVStatusBarSearchButton(QRectF(30, 2, 150, 45));
    search->sizeToFit();
    root->addSubview(search);
    ASSERT_TRUE(uitest::activate(window));
    FakeList list(QStringList{QStringLiteral("All"), QStringLiteral("Company")});
    search->setTarget(&list);

    ASSERT_TRUE(window->makeFirstResponder(search->searchField()));
    // Keys typed in quick succession make one search, once the typing pauses.
    for (QChar c : QStringLiteral("ab"))
        uitest::key(window, QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    EXPECT_TRUE(list.phrases.isEmpty());
    EXPECT_TRUE(search->isSearchPending());
    QElapsedTimer waited;
    waited.start();
    while (search->isSearchPending() && waited.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(list.phrases, (QStringList{QStringLiteral("ab")}));
    EXPECT_EQ(list.categories, (QList<qint64>{0}));

    // Esc empties the field and searches with no phrase, at once.
    ASSERT_TRUE(uitest::activate(window));
    uitest::key(window, QEvent::KeyPress, Qt::Key_Escape);
    ASSERT_EQ(list.phrases.size(), 2);
    EXPECT_TRUE(list.phrases.last().isNull());
    EXPECT_TRUE(search->searchPhrase().isNull());

    // The glass opens the category menu.
    const QPointF glass = search->searchField()->convertPointToView(QPointF(10, 22), nullptr);
    uitest::click(window, glass);
    QMenu *shown = search->searchMenuTemplate()->qMenu();
    EXPECT_TRUE(shown->isVisible());
    shown->hide();

    // The cancel button empties a field that has text, and searches.
    uitest::key(window, QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("x"));
    ASSERT_EQ(search->searchField()->stringValue(), QStringLiteral("x"));
    const QPointF cancel = search->searchField()->convertPointToView(QPointF(150 - 10.5, 22.5), nullptr);
    uitest::click(window, cancel);
    EXPECT_TRUE(search->searchPhrase().isNull());
    EXPECT_EQ(list.phrases.size(), 3);
    EXPECT_FALSE(search->isSearchPending());
    delete window;
}

} // namespace
