// Each kind of pop-up window drawn off screen: the pictures must be found and
// put together into a finished look. With BILLWRIGHT_RENDER_DIR set, the
// pictures are also written there as PNG files for a person to look at.
#include <QDir>
#include <QImage>
#include <gtest/gtest.h>
#include <memory>

#include "PopUpTestSupport.h"
#include "controls/DWUndoWindow.h"
#include "controls/QVBlackPopUpMenu.h"
#include "controls/QVBlackPopUpMenuItem.h"
#include "controls/QVBlackPopUpWindow.h"
#include "controls/QVBlueSquareWindow.h"
#include "controls/QVConfirmWindow.h"
#include "controls/QVPopUpWindow.h"
#include "controls/QVPopUpWindowButton.h"
#include "controls/QVTextView.h"
#include "controls/QVPopUpWithArrow.h"
#include "controls/QVTableViewPopUp.h"
#include "controls/QVWhitePopUpTableView.h"
#include "controls/QVWhitePopUpTableViewOnelineCell.h"
#include "controls/QVWhitePopUpWindow.h"
#include "kit/ZVAnimation.h"
#include "kit/ZVFonts.h"
#include "kit/ZVLabel.h"
#include "kit/ZVVerticalList.h"
#include "kit/ZVView.h"
#include "platform/ui/TableColumn.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/Window.h"

namespace {

// Draws the window's content view into an image and returns it, whether or not a file is written.
// The windows need not be on screen for this. The name is used only for the file.
QImage render(platform::Window *window, const char *name)
{
    // Two pixels for each point. The helpers at and countPixels multiply by the same 2, so the
    // three have to change together.
    const QImage image = window->contentView()->imageOfBounds(2.0);
    const QString folder = qEnvironmentVariable("BILLWRIGHT_RENDER_DIR");
    if (!folder.isEmpty()) {
        // Creates the folder along with missing parents, and does no harm when it is already
        // there.
        QDir().mkpath(folder);
        image.save(QDir(folder).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
    }
    return image;
}

// The colour at a point in points (the image is drawn at twice the size).
QColor at(const QImage &image, double x, double y)
{
    // The product is cut down to a whole pixel: the point (180, 0.5) reads pixel (360, 1). The
    // point has to lie inside the image.
    return image.pixelColor(int(x * 2), int(y * 2));
}

// Takes a rectangle in points but counts in pixels, so a rectangle of 100 by 20 points covers 200
// by 40, or 8000 pixels. The right and bottom edges are left out. Thresholds in the tests are
// pixel counts for this reason.
int countPixels(const QImage &image, const QRectF &points, const std::function<bool(const QColor &)> &test)
{
    int n = 0;
    for (int y = int(points.top() * 2); y < int(points.bottom() * 2); ++y)
        for (int x = int(points.left() * 2); x < int(points.right() * 2); ++x)
            if (test(image.pixelColor(x, y)))
                ++n;
    return n;
}

// The alpha test matters: a fully transparent pixel is usually stored as black and would otherwise
// pass as dark. Lightness from 110 to 230 counts as neither dark nor light.
bool dark(const QColor &c)
{
    return c.alpha() > 200 && c.lightness() < 110;
}

bool light(const QColor &c)
{
    return c.alpha() > 200 && c.lightness() > 230;
}

TEST(QVPopUpRenderingTest, TheConfirmationPanel)
{
    QVConfirmWindow confirm;
    confirm.setMessage(QStringLiteral(
        "Are you sure you want to delete this invoice and its items? If you would like to adjust the items in the "
        "future or use them in a new invoice, click Restore to restore them in the related project."));
    confirm.setButtonsTitles({{QStringLiteral("option1"), QStringLiteral("Restore")},
                              {QStringLiteral("option2"), QStringLiteral("Delete")},
                              {QStringLiteral("option3"), QStringLiteral("Cancel")}});
    // Called once the message and titles are in place and before the picture is taken, because the
    // frames of the field and the button are read back below.
    confirm.updateHeight();
    const QImage image = render(confirm.popUpWindow(), "confirmation");
    // The panel's light face, its rim at the edge, and dark words in the message.
    EXPECT_TRUE(light(at(image, 200, 20)));
    // Half a point down is the second row of pixels. The rim there has to be darker than the face,
    // which passed as light with a value above 230.
    EXPECT_LT(at(image, 180, 0.5).lightness(), 200);
    const QRectF message = confirm.messageField()->frame();
    EXPECT_GT(countPixels(image, message, dark), 200);
    // Each button's title.
    const QRectF restore = confirm.option1Button()->frame();
    EXPECT_GT(countPixels(image, restore, dark), 20);
}

TEST(QVPopUpRenderingTest, TheUndoNotice)
{
    DWUndoWindow::displayString(QStringLiteral("Undo Create Invoice"), QPointF(400, 300));
    DWUndoWindow *window = DWUndoWindow::window();
    // Stopping the animation and then setting its progress to the end gives the fully opened
    // state, so the picture does not depend on how much time has passed.
    window->openingAnimation()->stopAnimation();
    window->openingAnimation()->setCurrentProgress(1.0f);
    const QImage image = render(window, "undo-notice");
    const QSizeF size = window->noticeFrame().size();
    // A dark box with rounded corners and white words.
    EXPECT_EQ(at(image, 0.5, 0.5).alpha(), 0);
    // 204 is 80 percent of 255, so the box lets some of what is behind it through. It also lies
    // just above the limit of 200 used for the words below, so it is their lightness that tells
    // them from the box.
    EXPECT_NEAR(at(image, 4, size.height() / 2).alpha(), 204, 3);
    EXPECT_GT(countPixels(image, QRectF(QPointF(0, 0), size), [](const QColor &c) { return c.lightness() > 200 && c.alpha() > 200; }),
              40);
    // The notice is reached through static calls and does not go away with a local variable, so
    // the test ends it explicitly.
    DWUndoWindow::finishFading();
}

// Serves as data source and delegate at once. It gives the number of rows and builds or refills
// the cell for a row.
class Names : public platform::TableViewDataSource, public platform::TableViewDelegate {
public:
    int numberOfRowsInTableView(platform::ViewTableView *) override { return int(names.size()); }
    platform::View *tableViewViewForTableColumn(platform::ViewTableView *table, platform::TableColumn *,
                                                int row) override
    {
        // Asks for a cell to use again under the same string that a new cell gets as its object
        // name below. The two strings have to match, or no cell would be found again.
        auto *cell = qobject_cast<QVWhitePopUpTableViewCell *>(table->makeViewWithIdentifier(QStringLiteral("name")));
        if (!cell) {
            cell = new QVWhitePopUpTableViewOnelineCell();
            cell->setObjectName(QStringLiteral("name"));
            cell->setFont(ZVFonts::myriadProRegularWithSize(12));
            cell->setTextColor(platform::Color::fromBytes(59, 59, 59));
        }
        // Set for new and reused cells alike, since a reused one still shows the text of another
        // row. The row must be from 0 to 6, because the index is not checked.
        cell->setStringValue(names[size_t(row)]);
        return cell;
    }
    std::vector<QString> names{QStringLiteral("Website redesign"), QStringLiteral("Logo sketches"),
                               QStringLiteral("Hosting, one year"), QStringLiteral("Support hours"),
                               QStringLiteral("Domain renewal"), QStringLiteral("Newsletter template"),
                               QStringLiteral("Photography")};
};

TEST(QVPopUpRenderingTest, TheTableDropDown)
{
    // Declared before the pop-up, so it is destroyed after it. The table is given its address
    // twice and must not outlive it.
    Names names;
    QVTableViewPopUp list;
    auto *table = new QVWhitePopUpTableView(QRectF(0, 0, 240, 100));
    table->addTableColumn(QStringLiteral("name"), 230);
    table->setRowHeight(17);
    table->setDataSource(&names);
    table->setDelegate(&names);
    table->reloadData();
    list.setHeaderTitle(QStringLiteral("Inventory"));
    list.setFrame(QRectF(0, 0, 260, 200));
    list.setTableView(table);
    list.selectNext();
    list.selectNext();
    const QImage image = render(list.popUpWindow(), "table-drop-down");
    // The title in the header, the list's text, and the arrow at the top left.
    EXPECT_GT(countPixels(image, QRectF(15, 16, 100, 20), [](const QColor &c) { return c.alpha() > 200 && c.blue() < 200; }), 20);
    // The rectangle starts at 40, below the title's area, which ends at 36, so the header cannot
    // add to this count.
    EXPECT_GT(countPixels(image, QRectF(12, 40, 200, 110), dark), 100);
    EXPECT_TRUE(light(at(image, 34.5, 4)));
    // Beside the arrow the window is see-through; a filled corner here would mean that the arrow
    // sits inside a plain box.
    EXPECT_EQ(at(image, 5, 2).alpha(), 0);
}

TEST(QVPopUpRenderingTest, TheDarkMenuWithTheRowUnderTheMouse)
{
    QVBlackPopUpMenu menu;
    for (const char *title : {"New Invoice", "From Timers", "From Project Items"}) {
        auto *row = new QVBlackPopUpMenuItem(QString::fromLatin1(title), ZVAction::Selector());
        menu.addPopUpMenuItem(row);
        if (QString::fromLatin1(title) == QStringLiteral("From Project Items"))
            row->setDisabled(true);
    }
    platform::Window owner(QRectF(100, 400, 300, 200));
    auto *content = new ZVView(QRectF(0, 0, 300, 200));
    owner.setContentView(content);
    auto *button = new ZVView(QRectF(120, 150, 40, 30));
    content->addSubview(button);
    popuptest::showAndWait(&owner);
    menu.showForView(button);
    auto *first = qobject_cast<QVBlackPopUpMenuItem *>(menu.popUp()->documentView()->views().first());
    // The point is half way down a row of 34 points. Converting to no view gives window
    // coordinates, which the simulated mouse move needs to light this row.
    uitest::move(menu.popUp(), first->convertPointToView(QPointF(70, 17), nullptr));
    const QImage image = render(menu.popUp(), "dark-menu");
    // 14 points above the rows, three rows of 34 and 22 below make 138 points, or 276 pixels. The
    // width of 326 pixels is 163 points.
    EXPECT_EQ(image.size(), QSize(326, 2 * (14 + 3 * 34 + 22)));
    // The lit row is blue, the next one dark, and white words on both.
    const QColor lit = at(image, 10, 14 + 17);
    EXPECT_GT(lit.blue(), lit.red() + 60);
    // The second row starts at 14 + 34 = 48, and 17 more is its middle. Being dark here shows that
    // the light did not spread from the first row.
    EXPECT_TRUE(dark(at(image, 10, 48 + 17)));
    EXPECT_GT(countPixels(image, QRectF(4, 48, 155, 34), [](const QColor &c) { return c.lightness() > 200; }), 30);
    // The arrow points down at the middle, below the box.
    EXPECT_GT(at(image, 82.5, 14 + 3 * 34 + 22 - 6).alpha(), 150);
    EXPECT_EQ(at(image, 40, 14 + 3 * 34 + 22 - 4).alpha(), 0);
    // The menu is closed while the owner window and the button it was shown for still exist.
    menu.hide();
}

TEST(QVPopUpRenderingTest, TheArrowAndBlueSquareWindows)
{
    QVPopUpWithArrow arrow(QRectF(0, 0, 220, 90));
    arrow.setArrowPosition(3);
    auto *label = new ZVLabel(QRectF(0, 0, 180, 20));
    label->setText(QStringLiteral("Reminder sent"));
    label->setMinSize(QSizeF(0, 20));
    label->setFont(ZVFonts::myriadProBoldWithSize(13));
    label->setColor(platform::Color::fromBytes(59, 59, 59));
    arrow.documentView()->addView(label);
    arrow.documentView()->sizeToFit();
    const QImage arrowImage = render(&arrow, "arrow-window");
    // Read after sizeToFit, because the window takes its size from the list.
    const double w = arrow.frame().width();
    EXPECT_TRUE(light(at(arrowImage, w / 2, 12))) << "the arrow above the panel";
    EXPECT_EQ(at(arrowImage, 5, 5).alpha(), 0);
    // The text starts at 28: 18 points for the arrow and 10 for the list's border.
    EXPECT_GT(countPixels(arrowImage, QRectF(10, 28, 180, 20), dark), 30);

    QVBlueSquareWindow blue(QSizeF(260, 160));
    auto *title = new ZVLabel(QRectF(20, 20, 220, 24));
    title->setText(QStringLiteral("Timer"));
    title->setFont(ZVFonts::myriadProBoldWithSize(16));
    title->setColor(platform::Color::white());
    blue.documentView()->addSubview(title);
    const QImage blueImage = render(&blue, "blue-square-window");
    // The sample at 100 lies well below the title, which ends at 44, so no white letter can be
    // hit.
    const QColor middle = at(blueImage, 130, 100);
    EXPECT_GT(middle.blue(), middle.red() + 80);
    EXPECT_EQ(at(blueImage, 0.2, 0.2).alpha(), 0) << "rounded corners";
}

} // namespace
