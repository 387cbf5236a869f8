// The element views' own behaviour: sample texts stored on assignment, the
// business block with the document's custom fields, editing in place from
// the stored text, whole-text formatting, shapes, copying and selection
// handles.

#include "TemplateEditorTestSupport.h"

#include "templates/FHDraggableShapeContainer.h"
#include "templates/FHDraggableTextView.h"
#include "templates/FHDraggableTextViewContainer.h"
#include "templates/FHTemplateDescriptions.h"

#include "platform/foundation/Pasteboard.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>

using namespace editortest;

namespace {

// The subclass adds nothing to EditorTest; it gives these tests a suite name of their own while
// keeping the shared fixture.
class ElementViewsTest : public EditorTest {};

TEST_F(ElementViewsTest, InvoiceFieldsStoreTheirSampleInOneFont)
{
    FHInvoiceTemplateClass *t = newTemplate(1);
    FHInvoiceElementClass *number = addElement(pageOf(t, 0), FHInvoiceElementClass::InvoiceNumber, QRectF(10, 10, 250, 22), 0);
    FHInvoiceElementClass *pageNumber = addElement(pageOf(t, 0), FHInvoiceElementClass::PageNumber, QRectF(10, 50, 50, 22), 1);
    FHInvoiceElementClass *address = addElement(pageOf(t, 0), FHInvoiceElementClass::YourAddress, QRectF(10, 90, 150, 80), 2);
    // The samples are written to the elements when the template is shown, so the checks below read
    // the elements and not their views.
    show(t);
    EXPECT_EQ(number->attributedString().string(), QStringLiteral("INVOICE NUMBER: [INVOICE NUMBER]"));
    const platform::Font font = number->attributedString().attributesAt(0).font;
    EXPECT_FALSE(font.isNull());
    // One font is expected from the first character on, at 12 points.
    EXPECT_EQ(font.pointSize(), 12);
    EXPECT_EQ(pageNumber->attributedString().string(), QStringLiteral("1 of 2"));
    // The address element is the exception: showing it leaves its stored text empty.
    EXPECT_TRUE(address->valueForKey(QStringLiteral("text")).toByteArray().isEmpty());
}

TEST_F(ElementViewsTest, YourInfoEndsWithOneLinePerCustomField)
{
    // The fields are added before the template is shown, in time for the text that is stored then.
    // The sample uses their names in upper case, in the order they were added, and not their
    // values North and DE00.
    document.settings->addCustomWithColumn(QStringLiteral("Bank"), QStringLiteral("North"));
    document.settings->addCustomWithColumn(QStringLiteral("Iban"), QStringLiteral("DE00"));
    FHInvoiceTemplateClass *t = newTemplate(1);
    FHInvoiceElementClass *info = addElement(pageOf(t, 0), FHInvoiceElementClass::YourInfo, QRectF(10, 10, 140, 112));
    show(t);
    EXPECT_TRUE(info->attributedString().string().endsWith(QStringLiteral("[YOUR ADDRESS]\n[CUSTOM BANK]\n[CUSTOM IBAN]")))
        << info->attributedString().string().toStdString();
}

TEST_F(ElementViewsTest, EditingStartsFromTheStoredTextSoFormattingSurvives)
{
    FHInvoiceTemplateClass *t = newTemplate(1);
    FHInvoiceElementClass *text = addElement(pageOf(t, 0), FHInvoiceElementClass::CustomText, QRectF(10, 10, 150, 80));
    text->setAttributedString(platform::StyledText(QStringLiteral("Thank you")));
    show(t);
    auto *view = dynamic_cast<FHDraggableTextViewContainer *>(viewOf(text));
    ASSERT_NE(view, nullptr);
    // Colour and alignment are set while the view is not being edited, so they have to reach the
    // stored text first. Editing then starts from that text, and the final checks find both again
    // on the replaced string.
    view->setColor(platform::Color::fromBytes(200, 0, 0));
    view->setAlignment(platform::TextAlignment::Center);
    view->doubleClickAction();
    ASSERT_TRUE(view->isEditing());
    // The double click also hands the keyboard focus to the text view. That matters because
    // editing ends when the focus moves on.
    EXPECT_EQ(window->firstResponder(), view->textView());
    view->textView()->setString(QStringLiteral("Thank you very much"));
    window->makeFirstResponder(canvas()); // editing ends by clicking elsewhere
    EXPECT_FALSE(view->isEditing());
    // Fetched only after the focus has moved, since ending the edit is what brings the typed text
    // into the element.
    const platform::StyledText stored = text->attributedString();
    EXPECT_EQ(stored.string(), QStringLiteral("Thank you very much"));
    EXPECT_EQ(stored.attributesAt(0).color.toQColor(), QColor(200, 0, 0));
    EXPECT_EQ(stored.attributesAt(0).alignment, platform::TextAlignment::Center);
}

// A text element one line high shows its whole line while edited: no
// scroll bar of the editor takes a part of its width.
TEST_F(ElementViewsTest, AOneLineElementBeingEditedShowsNoScrollBar)
{
    FHInvoiceTemplateClass *t = newTemplate(1);
    FHInvoiceElementClass *text = addElement(pageOf(t, 0), FHInvoiceElementClass::CustomText, QRectF(10, 10, 150, 16));
    text->setAttributedString(platform::StyledText(QStringLiteral("Thank you")));
    show(t);
    // On the screen, where the editor lays its text out.
    window->show();
    // A window is laid out and exposed asynchronously, so the test waits here before it looks at
    // visibility and geometry.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    auto *view = dynamic_cast<FHDraggableTextViewContainer *>(viewOf(text));
    ASSERT_NE(view, nullptr);
    view->doubleClickAction();
    ASSERT_TRUE(view->isEditing());
    QTextEdit *editor = view->textView()->editor();
    ASSERT_NE(editor, nullptr);
    // A second line makes the text taller than the element's 16 points, the situation in which a
    // text editor would normally bring up a vertical scroll bar.
    editor->moveCursor(QTextCursor::End);
    editor->insertPlainText(QStringLiteral("\nfor your order"));
    QApplication::processEvents();
    // Children of a hidden widget count as not visible, so without this the two scroll bar checks
    // would pass even if the editor had never appeared.
    ASSERT_TRUE(editor->isVisible());
    EXPECT_FALSE(editor->verticalScrollBar()->isVisible());
    EXPECT_FALSE(editor->horizontalScrollBar()->isVisible());
    // The viewport's geometry is given in the editor's coordinates, so equal right edges mean that
    // neither a bar nor a margin takes width there.
    EXPECT_EQ(editor->viewport()->geometry().right(), editor->rect().right()) << "the text runs to the element's edge";
    // Editing is ended before the window leaves the screen.
    window->makeFirstResponder(canvas());
    window->orderOut();
}

TEST_F(ElementViewsTest, FontChangesApplyToTheWholeText)
{
    FHInvoiceTemplateClass *t = newTemplate(1);
    FHInvoiceElementClass *client = addElement(pageOf(t, 0), FHInvoiceElementClass::ClientInfo, QRectF(10, 10, 200, 80));
    show(t);
    viewOf(client)->changeFont([](const platform::Font &font) { return font.withSize(17); });
    const platform::StyledText stored = client->attributedString();
    // The size is checked on each run, since a change applied to a selection or to the first run
    // alone would leave other sizes behind.
    for (const platform::StyledText::Run &run : stored.runs())
        EXPECT_EQ(run.attributes.font.pointSize(), 17);
    // Four line breaks, so five lines, show that the text was there to be formatted. With no runs
    // at all the loop above would pass without checking anything.
    EXPECT_EQ(stored.string().count(QLatin1Char('\n')), 4);
}

TEST_F(ElementViewsTest, TheLineOffersOnlyItsSideHandlesAndNoBorder)
{
    FHInvoiceTemplateClass *t = newTemplate(1);
    FHInvoiceElementClass *line = addElement(pageOf(t, 0), FHInvoiceElementClass::Line, QRectF(10, 10, 200, 6));
    FHInvoiceElementClass *oval = addElement(pageOf(t, 0), FHInvoiceElementClass::Oval, QRectF(10, 100, 50, 50), 1);
    show(t);
    auto *lineView = dynamic_cast<FHDraggableShapeContainer *>(viewOf(line));
    ASSERT_NE(lineView, nullptr);
    // Handles 6 and 8 are the right and left edges, so a line can change its length but not its
    // height.
    EXPECT_EQ(lineView->availableCorners(), (QSet<int>{6, 8}));
    EXPECT_FALSE(lineView->drawBorder());
    // For the 50 by 50 oval the inside rectangle is (2, 2, 45, 45), and 1 point less on each side
    // gives (3, 3, 43, 43).
    EXPECT_EQ(viewOf(oval)->getInsideRectNoBorder(), QRectF(3, 3, 43, 43));
    dynamic_cast<FHDraggableShapeContainer *>(viewOf(oval))->setColor(platform::Color::fromBytes(0, 0, 255));
    EXPECT_EQ(oval->bgColor().toQColor(), QColor(0, 0, 255));
    // The band one point thick, 2 to 3 points below the top.
    const QImage picture = lineView->imageOfBounds();
    // The column at 100 is the middle of the 200 point line. Row 2 lies in the band and is opaque;
    // row 4 is below it and must stay fully transparent.
    EXPECT_EQ(picture.pixelColor(100, 2).alpha(), 255);
    EXPECT_EQ(picture.pixelColor(100, 4).alpha(), 0);
}

TEST_F(ElementViewsTest, CopyPutsTheElementOnTheClipboard)
{
    FHInvoiceTemplateClass *t = newTemplate(1);
    FHInvoiceElementClass *oval = addElement(pageOf(t, 0), FHInvoiceElementClass::Oval, QRectF(100, 100, 80, 80));
    show(t);
    viewOf(oval)->copy();
    platform::Pasteboard pasteboard(QGuiApplication::clipboard()->mimeData());
    // The clipboard data is read through the same check that pasting uses, so the test also shows
    // that what copying writes is accepted by it.
    const std::optional<QVariantMap> description =
        FHTemplateDescriptions::elementDescriptionFromData(pasteboard.data(FHTemplateDescriptions::ElementCopyType));
    ASSERT_TRUE(description.has_value());
    EXPECT_EQ(description->value(QStringLiteral("type")).toInt(), FHInvoiceElementClass::Oval);
    // The frame travels as text, with origin and size in nested braces, the form the description
    // check parses.
    EXPECT_EQ(description->value(QStringLiteral("frame")).toString(), QStringLiteral("{{100, 100}, {80, 80}}"));
}

TEST_F(ElementViewsTest, TheFirstPressOnAnUnselectedElementGrabsTheBody)
{
    FHInvoiceTemplateClass *t = newTemplate(1);
    FHInvoiceElementClass *shape = addElement(pageOf(t, 0), FHInvoiceElementClass::Rectangle, QRectF(50, 50, 100, 60));
    show(t);
    // Over the top-left handle's place, but nothing was drawn selected yet.
    drag(QPointF(51, 51), QPointF(61, 61));
    // The whole frame moves by 10 and keeps its size. Had the press taken handle 1, which covers
    // 50 to 55 in both directions, the bottom right corner would have stayed and the frame would
    // be (60, 60, 90, 50).
    EXPECT_EQ(shape->frame(), QRectF(60, 60, 100, 60));
}

} // namespace
