// Every amount the window shows, with the sample's amounts made huge (ten
// to the nineteenth): each is drawn whole, never cut short, and never in a
// size below the one amounts still read at. The amounts are found in the
// window itself, screen by screen: every label showing a number and every
// cell of the invoice lists.

#include "tests/journeys/JourneyFixture.h"

#include "app/QVGroupsController.h"
#include "kit/ZVAmountText.h"
#include "kit/ZVLabel.h"
#include "model/QVDatabase.h"
#include "model/QVInvoice.h"
#include "model/QVItem.h"
#include "model/QVMaterial.h"
#include "model/QVProject.h"
#include "model/QVRecurringInvoice.h"
#include "platform/graphics/StyledText.h"
#include "screens/invoices/QVInvoiceScreenController.h"
#include "screens/invoices/QVInvoiceTableViewCell.h"
#include "screens/invoices/QVInvoicesController.h"
#include "screens/projects/QVProjectsController.h"
#include "screens/recurring/QVRecurringController.h"
#include "screens/reports/QVReportsController.h"

#include <QRegularExpression>

#include <algorithm>
#include <functional>

namespace {

// Puts a price of ten to the nineteenth on the sample's invoice, project and recurring lines, then
// visits one screen after another and scans each until nothing on it is cut, too small or too
// wide. The scan returns its findings as text instead of asserting, so it can run again and again
// while the layout is still moving, and the last list decides. The screens share one document, and
// some rely on the group an earlier one selected, so their order matters. rectText words a
// rectangle for the messages, as in "4,2 120x18".
QString rectText(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

class AmountsShownWholeJourney : public JourneyFixture {
protected:
    // What the window shows now that is not an amount drawn whole in a size
    // that reads; one line each.
    QStringList amountsNotShownWhole()
    {
        QStringList faults;
        // A label whose own font is already below this floor is held to its own size instead: were
        // the floor 9 points, a label set at 8 would pass at 8 and fail at 7. The 0.01 and 0.5
        // used below absorb rounding in font sizes and text widths.
        const double floor = ZVAmountText::SmallestPointSize;
        // Every label showing an amount, whether it says it shows a number
        // or not: at this size each has five groups of digits at least.
        const QRegularExpression huge(QStringLiteral("\\d{1,3}(,\\d{3}){5,}"));
        for (ZVLabel *label : viewsOf<ZVLabel>(window)) {
            // Ten to the nineteenth reads 10,000,000,000,000,000,000: two digits and six groups,
            // so the pattern catches it even in a label that does not say it shows a number. The
            // pattern needs commas between the groups.
            if (label->text().isEmpty() || !(label->showsNumber() || label->text().contains(huge)))
                continue;
            const platform::StyledText shown = label->textShown();
            // The size actually drawn is the one carried by the text's first character, which
            // stands for the whole text. The label's own font serves only when the text carries
            // none.
            const platform::Font font = shown.length() > 0 && shown.attributesAt(0).font ? shown.attributesAt(0).font
                                                                                         : label->font();
            // The checks form one chain, so a label adds one fault at most. The text is compared
            // first because a shortened text may well be narrow enough to pass the width check.
            // The last check looks only at the left and right sides; a label flush with its
            // parent's right edge passes, as both right() values are the last column inside.
            if (shown.string() != label->text())
                faults << QStringLiteral("a label shows \"%1\" of \"%2\"").arg(shown.string(), label->text());
            else if (font.pointSize() < std::min(floor, label->font().pointSize()) - 0.01)
                faults << QStringLiteral("\"%1\" is drawn at %2 points").arg(label->text()).arg(font.pointSize());
            else if (shown.size().width() > label->bounds().width() + 0.5)
                faults << QStringLiteral("\"%1\" (%2 points wide) runs out of its label (%3)")
                              .arg(label->text())
                              .arg(shown.size().width())
                              .arg(label->bounds().width());
            else if (QWidget *parent = label->parentWidget();
                     parent && (label->geometry().left() < 0 || label->geometry().right() > parent->rect().right()))
                faults << QStringLiteral("\"%1\" (%2) runs out of the side of the %3 holding it (%4)")
                              .arg(label->text(), rectText(label->geometry()),
                                   QString::fromLatin1(parent->metaObject()->className()), rectText(parent->rect()));
        }
        // The lists give their text through the cell's value, so the label scan above does not
        // stand in for this one. Three digits in a row are enough to be looked at, which lets
        // other numbers in as well; they have to fit too.
        for (QVInvoiceTableViewCell *cell : viewsOf<QVInvoiceTableViewCell>(window)) {
            const platform::StyledText value = cell->objectValue();
            if (value.length() == 0 || !value.string().contains(QRegularExpression(QStringLiteral("\\d{3}"))))
                continue;
            const platform::Font font = value.attributesAt(0).font;
            // There is no full text here to compare with, so the ellipsis character is the sign of
            // a cut. A cell whose text carries no font skips the size check but still has its
            // width checked.
            if (value.string().contains(QChar(0x2026)))
                faults << QStringLiteral("a cell shows \"%1\"").arg(value.string());
            else if (font && font.pointSize() < floor - 0.01)
                faults << QStringLiteral("cell \"%1\" is drawn at %2 points").arg(value.string()).arg(font.pointSize());
            else if (value.size().width() > cell->bounds().width() + 0.5)
                faults << QStringLiteral("cell \"%1\" (%2 points wide) runs out of its column (%3)")
                              .arg(value.string())
                              .arg(value.size().width())
                              .arg(cell->bounds().width());
        }
        return faults;
    }
};

TEST_F(AmountsShownWholeJourney, EveryAmountOnScreenIsWholeAndReadableAtTenToTheNineteenth)
{
    QVDatabase *database = document->database();
    // Built from text because the number is above the largest signed 64-bit integer, about 9.22
    // times ten to the eighteenth.
    const platform::Decimal huge = platform::Decimal::fromString(QStringLiteral("10000000000000000000"));
    const QList<QVInvoice *> invoices = database->getInvoices();
    for (QVInvoice *invoice : invoices)
        for (QVItem *item : invoice->items()) {
            // The cast gives null for lines of another kind, which keep their quantity. With a
            // quantity of one, a material's amount is as large as its price and no larger.
            if (auto *material = dynamic_cast<QVMaterial *>(item))
                material->setQuantity(platform::Decimal::one());
            item->setPrice(huge);
        }
    for (QVProject *project : database->getProjects())
        for (QVItem *item : project->items()) {
            if (auto *material = dynamic_cast<QVMaterial *>(item))
                material->setQuantity(platform::Decimal::one());
            item->setPrice(huge);
        }
    for (QVRecurringInvoice *recurring : database->getRecurringInvoices())
        for (QVItem *item : recurring->items()) {
            if (auto *material = dynamic_cast<QVMaterial *>(item))
                material->setQuantity(platform::Decimal::one());
            item->setPrice(huge);
        }
    // This has to follow the price changes and come before the first screen is shown, or sums kept
    // from the old prices could be what the scan sees. It takes the same list of invoices the
    // first loop changed.
    QVInvoice::updateCachedValuesOfInvoices(invoices);
    settle();
    // The screen showing a single invoice takes the first of this list, so an empty list must stop
    // the test here.
    ASSERT_FALSE(invoices.isEmpty());
    // A project with lines of its own to show.
    QVProject *project = nullptr;
    // Keeps the first project that has lines; once one is found the remaining candidates are
    // passed over.
    for (QVProject *candidate : database->getProjects())
        if (!project && !candidate->items().isEmpty())
            project = candidate;
    ASSERT_NE(project, nullptr);

    // The functions capture by reference and run only in the loop below, when the invoices and the
    // project are already chosen. An entry that selects no group, such as a single invoice or
    // reports 2 to 5, shows its view in the group selected before it, so it cannot be moved
    // freely.
    const struct {
        const char *name;
        std::function<void()> show;
    } screens[] = {
        {"the invoice cards",
         [&] {
             document->groupsController()->selectInvoices();
             document->invoicesController()->switchToGridView();
         }},
        {"the invoice list",
         [&] {
             document->groupsController()->selectInvoices();
             document->invoicesController()->switchToTableView();
         }},
        {"an invoice", [&] { document->invoicesController()->switchToInvoiceInfoView(invoices.constFirst()); }},
        {"the recurring cards",
         [&] {
             document->groupsController()->selectRecurring();
             document->recurringController()->switchToGridView();
         }},
        {"the recurring list",
         [&] {
             document->groupsController()->selectRecurring();
             document->recurringController()->switchToTableView();
         }},
        {"the project tiles",
         [&] {
             document->groupsController()->selectProjects();
             document->projectsController()->switchToGridView();
         }},
        {"a project", [&] { document->projectsController()->switchToProjectInfoView(project); }},
        {"the billed and collected report",
         [&] {
             document->groupsController()->selectReports();
             document->reportsController()->setCurrentReport(1);
         }},
        {"the clients summary", [&] { document->reportsController()->setCurrentReport(2); }},
        {"the invoices report", [&] { document->reportsController()->setCurrentReport(3); }},
        {"the payments report", [&] { document->reportsController()->setCurrentReport(4); }},
        {"the projects report", [&] { document->reportsController()->setCurrentReport(5); }},
    };
    for (const auto &screen : screens) {
        SCOPED_TRACE(screen.name);
        screen.show();
        settle();
        // Columns and labels take the room their amounts need as they are
        // laid out; a while for that to settle.
        QStringList faults;
        // The result of the wait is not used: when time runs out, the list still holds the faults
        // of the last scan, and the check below prints them. That check is an EXPECT, so one bad
        // screen does not keep the later ones from being visited.
        waitFor([&] {
            settle();
            faults = amountsNotShownWhole();
            return faults.isEmpty();
        });
        EXPECT_TRUE(faults.isEmpty()) << screen.name << ":\n" << faults.join(u'\n').toStdString();
    }
}

} // namespace
