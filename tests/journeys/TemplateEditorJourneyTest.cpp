// The template editor as the user meets it in the sample document: the page
// of the chosen template with its page list and inspector, covers that show
// the templates, an element dragged with the mouse that lands in the
// template and in its page's thumbnail, and the File menu's Page Setup, Print
// and Save on the page shown, with the palette marking what shows on it.

#include "tests/journeys/MenuJourneyFixture.h"
#include "tests/journeys/FileAlone.h"

#include "PdfTools.h"

#include "app/QVApplication.h"
#include "app/QVApplicationDelegate.h"
#include "app/QVGroupsController.h"
#include "app/QVGroupsOutlineView.h"
#include "app/QVMainMenu.h"
#include "app/QVWindow.h"
#include "kit/ZVButton.h"
#include "screens/invoices/QVInvoiceTitleView.h"
#include "screens/invoices/QVInvoicesController.h"
#include "screens/recurring/QVRecurringController.h"
#include "model/QVInvoice.h"
#include "templates/FHDraggableContainer.h"
#include "templates/FHDraggableInvoiceTextContainer.h"
#include "templates/FHDraggableTextView.h"
#include "templates/FHDraggableTextViewContainer.h"
#include "templates/FHDraggableView.h"
#include "templates/FHInvoiceElementsView.h"
#include "templates/FHInvoiceElementClass.h"
#include "templates/FHInvoicePagesTableView.h"
#include "templates/FHGeometry.h"
#include "templates/FHInvoiceTemplateClass.h"
#include "templates/FHInvoiceTemplatePageClass.h"
#include "templates/FHInvoiceTemplateView.h"
#include "templates/QVTemplateEditorController.h"
#include "templates/QVTemplateEditorInspector.h"
#include "templates/QVTemplateMatrix.h"

#include "platform/printing/PageLayoutPanel.h"
#include "platform/printing/PrintInfo.h"
#include "platform/printing/PrintOperation.h"
#include "platform/ui/Menu.h"
#include "platform/ui/ScrollView.h"

#include <QCryptographicHash>
#include <QFile>

#include <sqlite3.h>
#include <utility>
#include <vector>

namespace {

// Each template of the file alone, as "name|size", read from a copy of it.
QStringList templatePapersInFile(const QString &path, const QString &copy)
{
    QStringList rows =
        rowsOfFileAlone(path, copy, "SELECT name || '|' || IFNULL(size, '') FROM InvoiceTemplate");
    rows.sort();
    return rows;
}

class TemplateEditorJourney : public MenuJourneyFixture {
protected:
    void SetUp() override
    {
        MenuJourneyFixture::SetUp();
        if (HasFatalFailure())
            return;
        sharedPrintInfo = platform::PrintInfo::sharedPrintInfo();
        // The application's own main menu and its commands.
        installApplicationMenu();
        if (HasFatalFailure())
            return;
        settle();
    }

    void TearDown() override
    {
        platform::PageLayoutPanel::setResponderForTesting({});
        platform::PrintOperation::setPrintPanelRunner({});
        MenuJourneyFixture::TearDown();
        platform::PrintInfo::setSharedPrintInfo(sharedPrintInfo);
    }

    platform::PrintInfo sharedPrintInfo;

    // Whether the picture holds more than its white page and frame.
    static bool showsSomething(const platform::Image &image)
    {
        const QImage pixels = image.toQImage().convertToFormat(QImage::Format_ARGB32);
        int inked = 0;
        for (int y = 2; y < pixels.height() - 2; ++y)
            for (int x = 2; x < pixels.width() - 2; ++x)
                inked += qGray(pixels.pixel(x, y)) < 200;
        return inked > 20;
    }

    // Clicks the row of a menu of the window's menu bar; false when the row
    // is not there or not enabled.
    bool chooseFromMenuBar(const QString &menuTitle, const QString &rowTitle)
    {
        QMenu *menu = openMenuBarMenu(window, menuTitle);
        if (!menu)
            return false;
        for (QAction *row : menu->actions())
            if (row->text() == rowTitle) {
                if (!row->isEnabled())
                    break;
                QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, menu->actionGeometry(row).center());
                settle();
                return true;
            }
        QTest::keyClick(menu->windowHandle(), Qt::Key_Escape);
        settle();
        return false;
    }

    static FHInvoiceTemplateClass *templateNamed(QVTemplateEditorController *editor, const QString &name)
    {
        for (platform::ManagedObject *object : editor->templates().arrangedObjects())
            if (object->valueForKey(QStringLiteral("name")).toString() == name)
                return dynamic_cast<FHInvoiceTemplateClass *>(object);
        return nullptr;
    }

    // Each element of the template's pages in order: its kind, place and
    // visibility, and each run of its text with the run's font and colour.
    static QStringList elementsOf(FHInvoiceTemplateClass *shown)
    {
        QStringList lines;
        for (FHInvoiceTemplatePageClass *page : shown->getSortedPages())
            for (FHInvoiceElementClass *element : page->getSortedElements()) {
                const QRectF frame = element->frame();
                QString line = QStringLiteral("%1 [%2 %3 %4 %5] hidden %6:")
                                   .arg(element->type())
                                   .arg(frame.x())
                                   .arg(frame.y())
                                   .arg(frame.width())
                                   .arg(frame.height())
                                   .arg(element->isHidden());
                const platform::StyledText text = element->attributedString();
                for (const platform::StyledText::Run &run : text.runs())
                    line += QStringLiteral(" \"%1\" %2 %3 %4;")
                                .arg(text.string().mid(run.start, run.length), run.attributes.font.fontName())
                                .arg(run.attributes.font.pointSize())
                                .arg(run.attributes.color.toQColor().name());
                lines << line;
            }
        return lines;
    }

};

TEST_F(TemplateEditorJourney, TheEditorShowsTheTemplateAndADraggedElementMovesInItsThumbnail)
{
    document->groupsController()->selectInvoices();
    document->invoicesController()->switchToTemplateEditor();
    settle();
    QVTemplateEditorController *editor = document->templateEditorController();
    ASSERT_NE(editor, nullptr);
    FHInvoiceTemplateView *canvas = editor->templateView();
    FHInvoiceTemplateClass *shown = editor->currentTemplate();
    ASSERT_NE(shown, nullptr);

    // The page, the page list and the inspector are on screen, the page at its size.
    for (QWidget *part : std::initializer_list<QWidget *>{canvas, editor->pagesTableView(), editor->inspector()}) {
        ASSERT_TRUE(part->isVisible());
        EXPECT_FALSE(part->visibleRegion().isEmpty());
    }
    EXPECT_EQ(canvas->frame().size(), shown->pageSize());
    EXPECT_EQ(editor->pagesTableView()->numberOfRows(), int(shown->getSortedPages().size()));
    // Every template's cover shows its page, not a blank sheet.
    for (platform::ManagedObject *object : editor->templates().arrangedObjects())
        EXPECT_TRUE(showsSomething(dynamic_cast<FHInvoiceTemplateClass *>(object)->coverImage()))
            << object->valueForKey(QStringLiteral("name")).toString().toStdString();

    // Drag the first fixed text in sight 30 points across and 20 down,
    // towards the middle of the page.
    FHDraggableContainer *dragged = nullptr;
    for (FHDraggableContainer *view : canvas->elementViews())
        if (view->element()->type() == FHInvoiceElementClass::CustomText
            && view->visibleRegion().contains(view->rect().center())) {
            dragged = view;
            break;
        }
    ASSERT_NE(dragged, nullptr);
    FHInvoiceElementClass *element = dragged->element();
    const QRectF before = element->frame();
    FHInvoiceTemplatePageClass *page = shown->getSortedPages().constFirst();
    const QByteArray thumbnailBefore = page->valueForKey(QStringLiteral("previewImageData")).toByteArray();
    const int across = before.center().x() < canvas->frame().width() / 2 ? 30 : -30;
    QWindow *handle = handleOf(canvas);
    const QPoint start = inWindow(dragged, dragged->rect().center());
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, start);
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(handle, start + QPoint(across * step / 10, 2 * step));
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, start + QPoint(across, 20));
    settle();

    EXPECT_EQ(canvas->selectedElementView(), dragged);
    EXPECT_EQ(element->frame().topLeft(), before.topLeft() + QPointF(across, 20));
    EXPECT_EQ(dragged->frame().topLeft(), before.topLeft() + QPointF(across, 20));
    const QByteArray thumbnailAfter = page->valueForKey(QStringLiteral("previewImageData")).toByteArray();
    EXPECT_NE(thumbnailAfter, thumbnailBefore) << "the page's thumbnail is drawn again";
    EXPECT_TRUE(showsSomething(page->previewImageFlipped(false)));
}

// Page Setup chooses the paper of the template shown and nothing else: after
// File > Page Setup > A4 and Save, the template read back from the file has
// every element as it came, each text with the same runs in the same fonts.
TEST_F(TemplateEditorJourney, PageSetupChangesThePaperOnly)
{
    QVTemplateEditorController *editor = document->templateEditorController();
    ASSERT_NE(editor, nullptr);
    FHInvoiceTemplateClass *wave = templateNamed(editor, QStringLiteral("Wave"));
    ASSERT_NE(wave, nullptr);
    const QStringList before = elementsOf(wave);
    ASSERT_FALSE(before.isEmpty());
    document->groupsController()->selectInvoices();
    document->invoicesController()->switchToTemplateEditor();
    editor->templates().setSelectedObjects({wave});
    settle();
    ASSERT_EQ(editor->currentTemplate(), wave);

    platform::PageLayoutPanel::setResponderForTesting([](platform::PageLayoutPanel &panel) {
        platform::PrintInfo info = panel.printInfo();
        info.setPaperSize(QSizeF(595, 842));
        panel.setPrintInfo(info);
        return int(platform::PageLayoutPanel::OK);
    });
    EXPECT_TRUE(chooseFromMenuBar(QStringLiteral("File"), QStringLiteral("Page Setup…")));
    platform::PageLayoutPanel::setResponderForTesting({});
    ASSERT_EQ(wave->pageSize(), QSizeF(595, 842));
    EXPECT_TRUE(chooseFromMenuBar(QStringLiteral("File"), QStringLiteral("Save")));
    ASSERT_FALSE(document->isDocumentEdited());

    const QString path = document->filePath();
    closeWindow(document);
    document = open(path);
    ASSERT_NE(document, nullptr);
    FHInvoiceTemplateClass *reopened = templateNamed(document->templateEditorController(), QStringLiteral("Wave"));
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->pageSize(), QSizeF(595, 842));
    const QStringList after = elementsOf(reopened);
    ASSERT_EQ(after.size(), before.size());
    for (int i = 0; i < before.size(); ++i)
        EXPECT_EQ(after.at(i), before.at(i));
}

// File > Print… with the editor shown prints the editor's page: the print
// panel is offered for a printer, and a job pointed at a PDF file holds the
// page of the template shown, on its paper.
TEST_F(TemplateEditorJourney, FilePrintPrintsTheEditorsPage)
{
    QVTemplateEditorController *editor = document->templateEditorController();
    ASSERT_NE(editor, nullptr);
    FHInvoiceTemplateClass *wave = templateNamed(editor, QStringLiteral("Wave"));
    ASSERT_NE(wave, nullptr);
    document->groupsController()->selectInvoices();
    document->invoicesController()->switchToTemplateEditor();
    editor->templates().setSelectedObjects({wave});
    settle();
    ASSERT_EQ(editor->currentTemplate(), wave);

    platform::PrintInfo toPrinter;
    toPrinter.setPaperSize(wave->pageSize());
    document->setTemplatePrintInfo(toPrinter);
    int panels = 0;
    platform::PrintOperation::setPrintPanelRunner([&panels](QPrinter &, QWidget *) {
        ++panels;
        return false;
    });
    EXPECT_TRUE(chooseFromMenuBar(QStringLiteral("File"), QStringLiteral("Print…")));
    EXPECT_EQ(panels, 1);

    const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
    platform::PrintInfo toFile = toPrinter;
    toFile.setJobDisposition(platform::PrintInfo::JobDisposition::Save);
    toFile.setSavePath(pdf);
    document->setTemplatePrintInfo(toFile);
    EXPECT_TRUE(chooseFromMenuBar(QStringLiteral("File"), QStringLiteral("Print…")));
    const testsupport::PdfInfo info = testsupport::pdfInfo(pdf);
    EXPECT_EQ(info.pages, 1);
    EXPECT_EQ(info.pageSize, wave->pageSize());
    EXPECT_EQ(info.title, QStringLiteral("Wave"));
    const QString text = testsupport::runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("Thank you for your business."))) << text.toStdString();
    // The page is the one sheet of the job, whatever its sample number says.
    EXPECT_TRUE(text.contains(QStringLiteral("Page 1 of 1"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("1 of 2"))) << text.toStdString();
}

// Page Setup on one template leaves every other template's paper as it was:
// Wave, which has no size of its own in the sample, keeps the paper it was
// laid out for, and its invoice prints on it with every word.
TEST_F(TemplateEditorJourney, PageSetupOnOneTemplateLeavesTheOthersPaper)
{
    QVTemplateEditorController *editor = document->templateEditorController();
    ASSERT_NE(editor, nullptr);
    FHInvoiceTemplateClass *wave = templateNamed(editor, QStringLiteral("Wave"));
    FHInvoiceTemplateClass *rainbow = templateNamed(editor, QStringLiteral("Rainbow"));
    ASSERT_NE(wave, nullptr);
    ASSERT_NE(rainbow, nullptr);
    QVInvoice *invoice = nullptr;
    for (platform::ManagedObject *object : wave->relatedObjects(QStringLiteral("invoices")))
        if ((invoice = dynamic_cast<QVInvoice *>(object)))
            break;
    ASSERT_NE(invoice, nullptr) << "the sample has an invoice of Wave";
    const QString pdf = dir.filePath(QStringLiteral("wave.pdf"));
    ASSERT_TRUE(document->printInvoiceToPdf(invoice, pdf));
    const QSizeF paper = wave->pageSize();
    QStringList before;
    for (const testsupport::PdfWord &word : testsupport::pdfWords(pdf))
        before << word.text;
    ASSERT_GT(before.size(), 20);
    // As the sample has it: no size of its own.
    wave->setValueForKey(QString(), QStringLiteral("size"));
    const QSizeF a5(420, 595);
    ASSERT_NE(paper, a5);

    document->groupsController()->selectInvoices();
    document->invoicesController()->switchToTemplateEditor();
    editor->templates().setSelectedObjects({rainbow});
    settle();
    ASSERT_EQ(editor->currentTemplate(), rainbow);
    platform::PageLayoutPanel::setResponderForTesting([a5](platform::PageLayoutPanel &panel) {
        platform::PrintInfo info = panel.printInfo();
        info.setPaperSize(a5);
        panel.setPrintInfo(info);
        return int(platform::PageLayoutPanel::OK);
    });
    EXPECT_TRUE(chooseFromMenuBar(QStringLiteral("File"), QStringLiteral("Page Setup…")));
    platform::PageLayoutPanel::setResponderForTesting({});
    EXPECT_EQ(rainbow->pageSize(), a5);
    EXPECT_EQ(wave->pageSize(), paper);

    ASSERT_TRUE(document->printInvoiceToPdf(invoice, pdf));
    EXPECT_EQ(testsupport::pdfInfo(pdf).pageSize, paper);
    QStringList after;
    for (const testsupport::PdfWord &word : testsupport::pdfWords(pdf))
        after << word.text;
    EXPECT_EQ(after, before);
}

// Page Setup anywhere but the template editor works on the print settings
// alone: on every screen of the sidebar, on the invoices with an invoice of
// Wave selected, and there again once the editor showed Wave and was left,
// the sheet opens on the paper the print settings have (the one accepted
// last), the print settings take the paper chosen, and the file saved holds
// every template's paper as it was.
TEST_F(TemplateEditorJourney, PageSetupOutsideTheEditorChangesOnlyThePrintSettings)
{
    QVTemplateEditorController *editor = document->templateEditorController();
    ASSERT_NE(editor, nullptr);
    FHInvoiceTemplateClass *wave = templateNamed(editor, QStringLiteral("Wave"));
    ASSERT_NE(wave, nullptr);
    QVInvoice *waveInvoice = nullptr;
    for (platform::ManagedObject *object : wave->relatedObjects(QStringLiteral("invoices")))
        if ((waveInvoice = dynamic_cast<QVInvoice *>(object)))
            break;
    ASSERT_NE(waveInvoice, nullptr) << "the sample has an invoice of Wave";
    const QString path = document->filePath();
    const QString copy = dir.filePath(QStringLiteral("alone.sqlite"));
    // The paper each template is laid out on now (a template without a size
    // of its own keeps the one it is read with).
    QStringList papersBefore;
    for (platform::ManagedObject *object : editor->templates().arrangedObjects()) {
        auto *each = dynamic_cast<FHInvoiceTemplateClass *>(object);
        ASSERT_NE(each, nullptr);
        papersBefore << each->name() + QLatin1Char('|') + FHGeometry::stringFromSize(each->pageSize());
    }
    papersBefore.sort();
    ASSERT_GT(papersBefore.size(), 1);

    // The moments, taken from the sidebar itself: each of its screens.
    QVGroupsController *groups = document->groupsController();
    QVGroupsOutlineView *sidebar = groups->groups();
    sidebar->expandItem(QVGroupsController::Item::group(QVGroupsController::ProjectsGroup));
    settle();
    std::vector<std::pair<std::string, std::function<void()>>> moments;
    for (int row = 0; row < sidebar->numberOfRows(); ++row) {
        const QVGroupsController::Item item = sidebar->itemAtRow(row);
        if (!item.isGroup() && !item.isProject())
            continue;
        moments.emplace_back(item.isProject() ? "project " + item.project->name().toStdString()
                                              : item.identifier.toStdString(),
                             [this, sidebar, row] {
                                 click(sidebar, sidebar->widgetPointFromView(sidebar->rectOfRow(row).center()).toPoint());
                             });
    }
    ASSERT_GE(moments.size(), 6u);
    moments.emplace_back("invoices, an invoice of Wave selected", [this, waveInvoice] {
        document->groupsController()->selectInvoices();
        settle();
        document->invoicesController()->setSelectedInvoice(waveInvoice);
        settle();
    });
    moments.emplace_back("invoices, after the editor showed Wave", [this, editor, wave, waveInvoice] {
        document->groupsController()->selectInvoices();
        document->invoicesController()->switchToTemplateEditor();
        editor->templates().setSelectedObjects({wave});
        settle();
        document->invoicesController()->goBackFromTemplateEditor();
        settle();
        document->invoicesController()->setSelectedInvoice(waveInvoice);
        settle();
    });

    const QSizeF papers[] = {{420, 595}, {612, 1008}, {595, 842}, {842, 595}};
    platform::PrintInfo start = platform::PrintInfo::sharedPrintInfo();
    start.setPaperSize(QSizeF(612, 1008));
    platform::PrintInfo::setSharedPrintInfo(start);
    QSizeF accepted = start.paperSize();
    size_t turn = 0;
    for (const auto &[moment, reach] : moments) {
        SCOPED_TRACE(moment);
        reach();
        ASSERT_FALSE(document->isTemplateEditorShown());
        const QSizeF chosen = papers[turn++ % std::size(papers)];
        QSizeF offered;
        platform::PageLayoutPanel::setResponderForTesting([&offered, chosen](platform::PageLayoutPanel &panel) {
            platform::PrintInfo info = panel.printInfo();
            offered = info.paperSize();
            info.setOrientation(chosen.width() > chosen.height() ? platform::PrintInfo::Orientation::Landscape
                                                                 : platform::PrintInfo::Orientation::Portrait);
            info.setPaperSize(chosen);
            panel.setPrintInfo(info);
            return int(platform::PageLayoutPanel::OK);
        });
        EXPECT_TRUE(chooseFromMenuBar(QStringLiteral("File"), QStringLiteral("Page Setup…")));
        platform::PageLayoutPanel::setResponderForTesting({});
        EXPECT_EQ(offered, accepted) << "the sheet opens on the print settings";
        EXPECT_EQ(platform::PrintInfo::sharedPrintInfo().paperSize(), chosen);
        EXPECT_EQ(document->printInfo().paperSize(), chosen);
        accepted = chosen;
    }

    EXPECT_TRUE(chooseFromMenuBar(QStringLiteral("File"), QStringLiteral("Save")));
    ASSERT_FALSE(document->isDocumentEdited());
    EXPECT_EQ(templatePapersInFile(path, copy), papersBefore);
}

// Page Setup opens on the paper of the template shown, and its Cancel leaves
// every template as it was: after A5 for Rainbow, Wave's sheet shows Wave's
// paper and its Cancel keeps it (its invoice prints on it with every word),
// and back on Rainbow the sheet shows A5 and its Cancel keeps that.
TEST_F(TemplateEditorJourney, PageSetupOpensOnTheTemplateShownAndCancelChangesNothing)
{
    QVTemplateEditorController *editor = document->templateEditorController();
    ASSERT_NE(editor, nullptr);
    FHInvoiceTemplateClass *wave = templateNamed(editor, QStringLiteral("Wave"));
    FHInvoiceTemplateClass *rainbow = templateNamed(editor, QStringLiteral("Rainbow"));
    ASSERT_NE(wave, nullptr);
    ASSERT_NE(rainbow, nullptr);
    QVInvoice *invoice = nullptr;
    for (platform::ManagedObject *object : wave->relatedObjects(QStringLiteral("invoices")))
        if ((invoice = dynamic_cast<QVInvoice *>(object)))
            break;
    ASSERT_NE(invoice, nullptr) << "the sample has an invoice of Wave";
    const QString pdf = dir.filePath(QStringLiteral("wave.pdf"));
    auto wordsOfInvoice = [&]() {
        QStringList words;
        EXPECT_TRUE(document->printInvoiceToPdf(invoice, pdf));
        for (const testsupport::PdfWord &word : testsupport::pdfWords(pdf))
            words << word.text;
        return words;
    };
    const QStringList before = wordsOfInvoice();
    ASSERT_GT(before.size(), 20);
    const QSizeF paper = wave->pageSize();
    const QSizeF a5(420, 595);
    ASSERT_NE(paper, a5);

    document->groupsController()->selectInvoices();
    document->invoicesController()->switchToTemplateEditor();
    const struct {
        FHInvoiceTemplateClass *shown;
        bool ok;
        QSizeF offered;
    } steps[] = {
        {rainbow, true, rainbow->pageSize()},
        {wave, false, paper},
        {rainbow, false, a5},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.shown->name().toStdString());
        editor->templates().setSelectedObjects({step.shown});
        settle();
        ASSERT_EQ(editor->currentTemplate(), step.shown);
        QSizeF offered;
        platform::PageLayoutPanel::setResponderForTesting([&offered, a5, &step](platform::PageLayoutPanel &panel) {
            platform::PrintInfo info = panel.printInfo();
            offered = info.paperSize();
            // Another paper picked in the sheet before its button.
            info.setPaperSize(step.ok ? a5 : QSizeF(612, 1008));
            panel.setPrintInfo(info);
            return int(step.ok ? platform::PageLayoutPanel::OK : platform::PageLayoutPanel::Cancel);
        });
        EXPECT_TRUE(chooseFromMenuBar(QStringLiteral("File"), QStringLiteral("Page Setup…")));
        platform::PageLayoutPanel::setResponderForTesting({});
        EXPECT_EQ(offered, step.offered);
        EXPECT_EQ(rainbow->pageSize(), a5);
        EXPECT_EQ(wave->pageSize(), paper);
        EXPECT_EQ(editor->templateView()->frame().size(), step.shown->pageSize());
    }

    EXPECT_EQ(wordsOfInvoice(), before);
    EXPECT_EQ(testsupport::pdfInfo(pdf).pageSize, paper);
}

// The palette marks an element type placed only where it shows on the page.
// Blue Simple on A5 leaves its page number below the paper's edge: the item
// is not marked, and its click brings the element onto the page (the same
// element, in one view) instead of taking it away.
TEST_F(TemplateEditorJourney, ThePaletteMarksOnlyWhatShowsOnThePage)
{
    QVTemplateEditorController *editor = document->templateEditorController();
    ASSERT_NE(editor, nullptr);
    FHInvoiceTemplateClass *blue = templateNamed(editor, QStringLiteral("Blue Simple"));
    ASSERT_NE(blue, nullptr);
    document->groupsController()->selectInvoices();
    document->invoicesController()->switchToTemplateEditor();
    editor->templates().setSelectedObjects({blue});
    settle();
    ASSERT_EQ(editor->currentTemplate(), blue);
    FHInvoiceElementsView *palette = editor->elementsView();
    FHInvoiceTemplateView *canvas = editor->templateView();
    ASSERT_NE(palette, nullptr);
    FHDraggableView *pageNumberItem = palette->itemWithTag(FHInvoiceElementClass::PageNumber);
    ASSERT_NE(pageNumberItem, nullptr);
    EXPECT_TRUE(pageNumberItem->isActive());

    const QSizeF a5(420, 595);
    platform::PageLayoutPanel::setResponderForTesting([a5](platform::PageLayoutPanel &panel) {
        platform::PrintInfo info = panel.printInfo();
        info.setPaperSize(a5);
        panel.setPrintInfo(info);
        return int(platform::PageLayoutPanel::OK);
    });
    ASSERT_TRUE(chooseFromMenuBar(QStringLiteral("File"), QStringLiteral("Page Setup…")));
    ASSERT_EQ(blue->pageSize(), a5);
    const auto viewsOfType = [canvas](int type) {
        QList<FHDraggableContainer *> found;
        for (FHDraggableContainer *view : canvas->elementViews())
            if (view->tag() == type)
                found.append(view);
        return found;
    };
    ASSERT_EQ(viewsOfType(FHInvoiceElementClass::PageNumber).size(), 1);
    FHInvoiceElementClass *pageNumber = viewsOfType(FHInvoiceElementClass::PageNumber).constFirst()->element();
    ASSERT_NE(pageNumber, nullptr);
    ASSERT_GT(pageNumber->frame().top(), a5.height());
    // Each item is marked exactly when an element of its type shows.
    for (FHDraggableView *item : palette->items()) {
        bool shows = false;
        for (FHDraggableContainer *view : viewsOfType(item->tag()))
            shows |= view->frame().intersects(QRectF(QPointF(0, 0), a5));
        EXPECT_EQ(item->isActive(), shows) << item->getTitle().toStdString();
    }
    EXPECT_FALSE(pageNumberItem->isActive());

    click(pageNumberItem);
    const QList<FHDraggableContainer *> after = viewsOfType(FHInvoiceElementClass::PageNumber);
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(after.constFirst()->element(), pageNumber);
    EXPECT_FALSE(pageNumber->isHidden());
    EXPECT_TRUE(pageNumber->frame().intersects(QRectF(QPointF(0, 0), a5)));
    EXPECT_LE(pageNumber->frame().bottom(), a5.height() + 4);
    EXPECT_TRUE(pageNumberItem->isActive());
}

// Save As with the editor shown (the sample's first save, File > Save) goes
// on to the copy: the editor shows the same template's page from the file
// saved, the old file's elements are nowhere on show, and Back leaves.
TEST_F(TemplateEditorJourney, SaveAsKeepsTheEditorsPage)
{
    QVTemplateEditorController *editor = document->templateEditorController();
    ASSERT_NE(editor, nullptr);
    document->groupsController()->selectInvoices();
    document->invoicesController()->switchToTemplateEditor();
    editor->templates().setSelectedObjects({templateNamed(editor, QStringLiteral("Wave"))});
    settle();
    const int shown = int(editor->templateView()->elementViews().size());
    ASSERT_GT(shown, 0);

    const QString path = saveAs(document, QStringLiteral("copy.qvdb"));
    settle();
    ASSERT_EQ(document->filePath(), path);
    FHInvoiceTemplateClass *current = editor->currentTemplate();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->valueForKey(QStringLiteral("name")).toString(), QStringLiteral("Wave"));
    EXPECT_EQ(current->managedObjectContext(), document->managedObjectContext());
    const QList<FHDraggableContainer *> views = editor->templateView()->elementViews();
    EXPECT_EQ(int(views.size()), shown);
    for (FHDraggableContainer *view : views)
        EXPECT_EQ(view->element() ? view->element()->managedObjectContext() : nullptr, document->managedObjectContext());
    // Back still leaves the editor.
    click(document->invoicesController()->title()->backButton());
    EXPECT_FALSE(document->invoicesController()->isInTemplateEditor());
}

// The invoices and recurring screens show the one editor of the document:
// whichever screen opens it, and however often the user goes between them,
// Invoice (or Recurring) > Template Editor shows the page, the strip of
// templates and the inspector, not an empty tab.
class TemplateEditorJourneyScreens : public TemplateEditorJourney, public ::testing::WithParamInterface<bool> {};

TEST_P(TemplateEditorJourneyScreens, EachScreenShowsTheWholeEditor)
{
    QVGroupsOutlineView *sidebar = document->groupsController()->groups();
    ASSERT_NE(sidebar, nullptr);
    const auto rowOfGroup = [sidebar](const QString &identifier) {
        for (int row = 0; row < sidebar->numberOfRows(); ++row)
            if (sidebar->itemAtRow(row).isGroup(identifier))
                return row;
        return -1;
    };
    struct Screen {
        QString group;
        QString menu;
        QVInvoiceScreenController *controller;
    };
    const Screen invoices{QVGroupsController::InvoicesGroup, QStringLiteral("Invoice"), document->invoicesController()};
    const Screen recurring{QVGroupsController::RecurringGroup, QStringLiteral("Recurring"),
                           document->recurringController()};
    const bool recurringFirst = GetParam();
    const Screen &first = recurringFirst ? recurring : invoices;
    const Screen &second = recurringFirst ? invoices : recurring;
    for (const Screen *screen : {&first, &second, &first, &second}) {
        SCOPED_TRACE(screen->menu.toStdString());
        const int row = rowOfGroup(screen->group);
        ASSERT_GE(row, 0);
        click(sidebar, sidebar->widgetPointFromView(sidebar->rectOfRow(row).center()).toPoint());
        ASSERT_EQ(document->groupsController()->currentController(), screen->controller);
        ASSERT_TRUE(chooseFromMenuBar(screen->menu, QStringLiteral("Template Editor")));
        ASSERT_TRUE(screen->controller->isInTemplateEditor());

        QVTemplateEditorController *editor = document->templateEditorController();
        ASSERT_NE(editor, nullptr);
        for (QWidget *part : std::initializer_list<QWidget *>{editor->templateView(), editor->templateMatrix(),
                                                              editor->pagesTableView(), editor->inspector()}) {
            ASSERT_NE(part, nullptr);
            EXPECT_EQ(part->window(), window);
            EXPECT_TRUE(part->isVisible());
            EXPECT_FALSE(part->visibleRegion().isEmpty());
        }
        ASSERT_NE(editor->currentTemplate(), nullptr);
        EXPECT_EQ(editor->templateView()->frame().size(), editor->currentTemplate()->pageSize());
    }
}

INSTANTIATE_TEST_SUITE_P(InvoicesOrRecurringFirst, TemplateEditorJourneyScreens, ::testing::Bool());

// The editor in a new document's window, at the size it first gets on a
// desktop's screen and larger: the page list, the row of templates, the page
// and the inspector lie side by side, none over another; every template of
// the row shows whole with its name, and the page shows whole across.
TEST_F(TemplateEditorJourney, AtTheFirstWindowSizeNothingIsCutOrCovered)
{
    const QRectF first = QVWindow::firstContentRect(QRect(0, 0, 1600, 1000));
    for (const QSizeF &size : {first.size(), first.size() + QSizeF(300, 200)}) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()).toStdString());
        window->setContentSize(size);
        document->groupsController()->selectInvoices();
        settle();
        ASSERT_TRUE(chooseFromMenuBar(QStringLiteral("Invoice"), QStringLiteral("Template Editor")));
        QVTemplateEditorController *editor = document->templateEditorController();
        ASSERT_NE(editor, nullptr);
        platform::View *root = editor->view();
        FHInvoiceTemplateView *page = editor->templateView();
        QVTemplateMatrix *row = editor->templateMatrix();
        ASSERT_TRUE(root && page && row && editor->pagesTableView() && editor->inspector());
        ASSERT_TRUE(waitFor([root] { return root->isVisible() && root->width() > 0; }));
        platform::ScrollView *pageScroll = platform::ScrollView::enclosingScrollView(page);
        platform::ScrollView *rowScroll = platform::ScrollView::enclosingScrollView(row);
        ASSERT_TRUE(pageScroll && rowScroll);

        // Side by side inside the editor.
        const std::pair<const char *, platform::View *> parts[] = {{"page list", editor->pagesTableView()},
                                                                   {"row of templates", rowScroll},
                                                                   {"page", pageScroll},
                                                                   {"inspector", editor->inspector()}};
        for (const auto &part : parts) {
            const QRectF frame = root->convertRectFromView(part.second->bounds(), part.second);
            EXPECT_TRUE(root->bounds().contains(frame)) << part.first << " lies inside the editor";
            for (const auto &other : parts) {
                if (other.second == part.second)
                    continue;
                const QRectF otherFrame = root->convertRectFromView(other.second->bounds(), other.second);
                EXPECT_FALSE(frame.intersects(otherFrame)) << part.first << " lies over " << other.first;
            }
        }
        EXPECT_FALSE(editor->pagesTableView()->visibleRegion().isEmpty());

        // Every template of the row whole, its cover and name.
        ASSERT_GE(row->numberOfColumns(), 5) << "the sample's templates";
        for (int column = 0; column < row->numberOfColumns(); ++column)
            EXPECT_TRUE(row->visibleRect().contains(row->cellFrame(column))) << "template " << column;

        // The page whole across, however far down it goes.
        const QRectF shown = page->visibleRect();
        EXPECT_EQ(shown.left(), page->bounds().left());
        EXPECT_EQ(shown.right(), page->bounds().right()) << "the page is cut at the right";

        click(document->invoicesController()->title()->backButton());
        ASSERT_FALSE(document->invoicesController()->isInTemplateEditor());
    }
}

// A fixed text of the page, double-clicked and typed over, then saved with
// the typing under way, or its window closed: the file alone holds the text
// typed, and a save leaves the typing going on where it was.
class TemplateTextWayOutJourney : public TemplateEditorJourney, public ::testing::WithParamInterface<bool> {};

TEST_P(TemplateTextWayOutJourney, TheTextTypedOnThePageIsInTheFileAlone)
{
    const bool closing = GetParam();
    document->groupsController()->selectInvoices();
    document->invoicesController()->switchToTemplateEditor();
    settle();
    QVTemplateEditorController *editor = document->templateEditorController();
    ASSERT_NE(editor, nullptr);
    // A fixed text in sight, at a point of it nothing else covers (the
    // inspector stands beside the page).
    FHDraggableTextViewContainer *text = nullptr;
    QPoint at;
    for (FHDraggableContainer *view : editor->templateView()->elementViews()) {
        auto *candidate = dynamic_cast<FHDraggableTextViewContainer *>(view);
        if (text || !candidate || dynamic_cast<FHDraggableInvoiceTextContainer *>(view) || !candidate->isVisible()
            || !candidate->element() || candidate->element()->attributedString().string().isEmpty())
            continue;
        candidate->scrollRectToVisible(candidate->bounds());
        settle();
        for (int y = 1; y < 4 && !text; ++y)
            for (int x = 1; x < 8 && !text; ++x) {
                const QPoint point(candidate->width() * x / 8, candidate->height() * y / 4);
                if (window->childAt(inWindow(candidate, point)) == candidate) {
                    text = candidate;
                    at = point;
                }
            }
    }
    ASSERT_NE(text, nullptr) << "the page shows a fixed text";
    doubleClick(text, at);
    QPointer<FHDraggableTextView> typing = dynamic_cast<FHDraggableTextView *>(window->firstResponder());
    ASSERT_TRUE(typing && typing->isEditable()) << "the double click edits the text";
    key(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("Zebra Crossing"));
    const QString path = document->filePath();
    const auto inFile = [&] {
        return rowsOfFileAlone(path, dir.filePath(QStringLiteral("text.sqlite")),
                               "SELECT count(*) FROM InvoiceElement WHERE instr(text, CAST('Zebra Crossing' AS BLOB)) > 0")
            .join(u',');
    };
    ASSERT_EQ(inFile(), QStringLiteral("0"));
    if (closing) {
        QPointer<QVDocument> closed(document);
        keyThatMayClose(window, Qt::Key_W, Qt::ControlModifier);
        ASSERT_TRUE(waitFor([&] { return !closed || closed->isClosed(); }));
        document = nullptr;
        EXPECT_EQ(inFile(), QStringLiteral("1"));
        return;
    }
    keyThatMayClose(window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(inFile(), QStringLiteral("1"));
    EXPECT_FALSE(document->isDocumentEdited());
    ASSERT_TRUE(typing && typing->isEditable());
    EXPECT_EQ(window->firstResponder(), typing.data()) << "the typing goes on";
    EXPECT_EQ(typing->string(), QStringLiteral("Zebra Crossing"));
}

INSTANTIATE_TEST_SUITE_P(SavedOrClosed, TemplateTextWayOutJourney, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "CloseKey" : "SaveKey");
                         });

} // namespace

// One click on the page's "INVOICE" text selects it and nothing else: the
// document stays unedited, the page's stored preview stays as it was, Back
// and Ctrl+S leave the file alone as it was. A preview drawn while an
// element is selected (here after it is moved) shows no handle or edge of
// the editor: it is the picture of the page with nothing selected.
TEST_F(TemplateEditorJourney, SelectingAnElementChangesNothingAndNoPreviewShowsTheSelection)
{
    QVInvoice *invoice = nullptr;
    for (QVInvoice *candidate : document->database()->getInvoices())
        if (candidate->identification() == QStringLiteral("INV-0005"))
            invoice = candidate;
    ASSERT_NE(invoice, nullptr);
    document->groupsController()->selectInvoices();
    document->invoicesController()->switchToInvoiceInfoView(invoice);
    settle();
    platform::StoreError error;
    ASSERT_TRUE(document->save(&error)) << error.message().toStdString();
    ASSERT_FALSE(document->isDocumentEdited());
    const QString path = document->filePath();
    // The previews of the file alone, as one digest.
    const auto previewsInFile = [&](const QString &copy) {
        const QStringList rows = rowsOfFileAlone(
            path, dir.filePath(copy), "SELECT hex(previewImageData) FROM InvoiceTemplatePage ORDER BY z_pk");
        return QCryptographicHash::hash(rows.join(u'|').toLatin1(), QCryptographicHash::Sha256).toHex();
    };
    const QByteArray previewsBefore = previewsInFile(QStringLiteral("before.sqlite"));

    // Style > Template Editor, on the invoice shown.
    document->invoicesController()->actionTemplateEditor(nullptr);
    settle();
    QVTemplateEditorController *editor = document->templateEditorController();
    ASSERT_NE(editor, nullptr);
    FHInvoiceTemplateView *canvas = editor->templateView();
    ASSERT_NE(canvas, nullptr);
    FHInvoiceTemplatePageClass *page = canvas->selectedPage();
    ASSERT_NE(page, nullptr);
    ASSERT_FALSE(document->isDocumentEdited()) << "showing the editor changed the document";
    FHDraggableContainer *title = nullptr;
    for (FHDraggableContainer *view : canvas->elementViews())
        if (view->element() && view->element()->attributedString().string().contains(QStringLiteral("INVOICE"))
            && view->visibleRegion().contains(view->rect().center()))
            title = view;
    ASSERT_NE(title, nullptr) << "the page of "
                              << (editor->currentTemplate() ? editor->currentTemplate()->name().toStdString() : "")
                              << " shows its INVOICE text";
    const QRectF frame = title->element()->frame();
    const QByteArray stored = page->valueForKey(QStringLiteral("previewImageData")).toByteArray();
    const QImage unselected = canvas->renderedImage();

    click(title, title->rect().center());
    EXPECT_EQ(canvas->selectedElementView(), title);
    EXPECT_FALSE(document->isDocumentEdited()) << "the click that selected edited the document";
    EXPECT_TRUE(page->valueForKey(QStringLiteral("previewImageData")).toByteArray() == stored)
        << "the click wrote the page's preview";
    EXPECT_EQ(title->element()->frame(), frame);
    EXPECT_TRUE(canvas->renderedImage() == unselected) << "a picture of the page shows the selection";

    // The lines' table, whose style differs from the totals' here: selected,
    // it shows its style and gives it to no other table.
    FHDraggableContainer *lines = nullptr;
    QStringList styles;
    for (FHDraggableContainer *view : canvas->elementViews()) {
        if (!view->element())
            continue;
        if (view->element()->type() == FHInvoiceElementClass::InvoiceItems)
            lines = view;
        styles << QString::number(view->element()->style());
    }
    ASSERT_NE(lines, nullptr);
    click(lines, QPoint(lines->width() / 2, std::min(lines->height() / 2, 30)));
    EXPECT_EQ(canvas->selectedElementView(), lines);
    EXPECT_FALSE(document->isDocumentEdited()) << "selecting the lines' table edited the document";
    QStringList stylesAfter;
    for (FHDraggableContainer *view : canvas->elementViews())
        if (view->element())
            stylesAfter << QString::number(view->element()->style());
    EXPECT_EQ(stylesAfter, styles) << "selecting a table restyled the page's tables";

    click(document->invoicesController()->title()->backButton());
    key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_EQ(previewsInFile(QStringLiteral("after.sqlite")), previewsBefore) << "the file's previews changed";

    // Moved while selected: the preview written is the page's picture with
    // nothing selected.
    // Style > Template Editor, on the invoice shown.
    document->invoicesController()->actionTemplateEditor(nullptr);
    settle();
    canvas = editor->templateView();
    ASSERT_NE(canvas, nullptr);
    FHDraggableContainer *moved = nullptr;
    for (FHDraggableContainer *view : canvas->elementViews())
        if (view->element() && view->element()->attributedString().string().contains(QStringLiteral("INVOICE")))
            moved = view;
    ASSERT_NE(moved, nullptr);
    click(moved, moved->rect().center());
    ASSERT_EQ(canvas->selectedElementView(), moved);
    QWindow *handle = handleOf(canvas);
    const QPoint start = inWindow(moved, moved->rect().center());
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, start);
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(handle, start + QPoint(0, 2 * step));
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, start + QPoint(0, 20));
    settle();
    ASSERT_EQ(canvas->selectedElementView(), moved);
    ASSERT_NE(moved->element()->frame(), frame) << "the drag did not move the text";
    const QByteArray written = canvas->selectedPage()->valueForKey(QStringLiteral("previewImageData")).toByteArray();
    ASSERT_NE(written, stored);
    canvas->updateSelection(nullptr);
    const QImage clean = FHInvoiceTemplateView::thumbnailFromImage(canvas->renderedImage());
    EXPECT_TRUE(platform::Image::fromData(written).toQImage().convertToFormat(clean.format()) == clean)
        << "the stored preview shows the selection";
}
